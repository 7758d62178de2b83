/*
 * Implements the shared controls: the 0/1/2 check box, case-insensitive sorted insertion, the
 * tooltip text limiter, and a label that paints its text cut at its width. It also installs list
 * behaviour from outside. hideTails and elideItems give a list an ElidingDelegate that drops a
 * tail of characters and cuts item text. onChoose hangs a ChoiceWatch event filter and two signal
 * connections on a list or tree, so that `chosen` runs after a row is selected and made current.
 * Font, colour and sizing helpers complete the set.
 */
#include "core/controls.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace controls {

CheckBox::CheckBox(const QString &caption, QWidget *parent) : QCheckBox(caption, parent)
{
    // Starts with two states. Only setValue(2) switches tristate on, and nothing here switches it
    // off again, so from then on a click can also reach the greyed state.
    setTristate(false);
    // stateChanged fires both for clicks and for setCheckState, so valueChanged follows every real
    // change.
    connect(this, &QCheckBox::stateChanged, this, [this](int) { emit valueChanged(value()); });
}

int CheckBox::value() const
{
    switch (checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

void CheckBox::setValue(int v)
{
    if (v < 0 || v > 2 || v == value())
        return;
    if (v == 2)
        setTristate(true);
    setCheckState(v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

bool listLess(const QString &a, const QString &b)
{
    // Example: "abc" and "ABC" are equal ignoring case, so a < b decides by character codes. "ABC"
    // comes first, since 'A' (65) is below 'a' (97).
    const int c = a.compare(b, Qt::CaseInsensitive);
    if (c != 0)
        return c < 0;
    return a < b;
}

int addSorted(QStringList &list, const QString &item)
{
    // upper_bound puts the item after every equal one, so repeated texts keep the order in which
    // they arrived.
    auto it = std::upper_bound(list.begin(), list.end(), item, listLess);
    const int index = int(it - list.begin());
    list.insert(index, item);
    return index;
}

int addSorted(QListWidget *list, const QString &item)
{
    // The same binary search as upper_bound, over the widget's item texts: lo ends at the first
    // item that sorts after `item`. Example: for items "a","b","b","c" and item "b", mid 2 sends
    // lo to 3, mid 3 sends hi to 3, so it inserts at 3.
    int lo = 0, hi = list->count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (listLess(item, list->item(mid)->text()))
            hi = mid;
        else
            lo = mid + 1;
    }
    list->insertItem(lo, item);
    return lo;
}

int findNoCase(const QListWidget *list, const QString &text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString tooltipText(const QString &text)
{
    constexpr int LineLength = 80, MaxLines = 25;
    QString out;
    int lines = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Each line is cut into 80-character pieces. The extra condition lets an empty line
        // through once so blank lines survive, and the break below stops it there. Example: a
        // 170-character line becomes pieces of 80, 80 and 10.
        for (int at = 0; at < line.size() || (at == 0 && line.isEmpty()); at += LineLength) {
            // A 26th piece is never added. "..." is appended straight to the end of the 25th line,
            // with no line break.
            if (lines == MaxLines)
                return out + QStringLiteral("...");
            // A newline goes between pieces but not before the first, including between the pieces
            // of one long line.
            if (lines++ > 0)
                out += QLatin1Char('\n');
            out += line.mid(at, LineLength);
            if (line.isEmpty())
                break;
        }
    }
    return out;
}

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

bool ElidedLabel::isElided() const
{
    // Measures the whole text in the label's font against the content width; only then does
    // event() show the tooltip.
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

QSize ElidedLabel::sizeHint() const
{
    return minimumSizeHint();
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    // The hint ignores the text: room for three average characters on one line, plus the content
    // margins.
    return QSize(fontMetrics().averageCharWidth() * 3 + m.left() + m.right(),
                 fontMetrics().height() + m.top() + m.bottom());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Text is drawn inside the content rectangle, less margin() on each side.
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // One line: line breaks of the text show as blanks.
    QString line = text();
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // elidedText adds the ellipsis only when the line is wider than r. drawItemText keeps the
    // label's alignment and draws the text greyed when the label is disabled.
    const QString shown = fontMetrics().elidedText(line, Qt::ElideRight, r.width());
    style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

bool ElidedLabel::event(QEvent *event)
{
    // Only a cut text gets the limited whole-text tooltip here; any other event goes to QLabel's
    // usual handling.
    if (event->type() == QEvent::ToolTip && isElided()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tooltipText(text()), this);
        return true;
    }
    return QLabel::event(event);
}

namespace {

constexpr int NameMargin = 1;

QString withoutTail(const QString &text, int tail)
{
    // Drops the last `tail` characters, never going below an empty string; a tail of 0 or less
    // keeps the text. Example: a 5-letter group name followed by the 31-character tail keeps its 5
    // letters.
    return tail > 0 ? text.left(qMax(qsizetype(0), text.size() - tail)) : text;
}

// Items as wide as the list at most, so that the view cuts their text; the tooltip of a cut item
// holds its whole text.
class ElidingDelegate : public QStyledItemDelegate {
public:
    explicit ElidingDelegate(QListWidget *list, int tail = 0) : QStyledItemDelegate(list), list_(list), tail_(tail) {}

    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        return withoutTail(QStyledItemDelegate::displayText(value, locale), tail_);
    }

    // Lists of group names are narrow: their text keeps one pixel from the edges instead of the
    // style's margin of a few, so that names as long as "ACCOUNTING" fit.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Without a tail, the style paints the item itself, with its own margins and eliding.
        if (tail_ <= 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The background, selection and focus are drawn with the text cleared. The text is then
        // drawn separately so that the narrow NameMargin applies.
        opt.text.clear();
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        const QRect r = opt.rect.adjusted(NameMargin, 0, -NameMargin, 0);
        const QString shown = opt.fontMetrics.elidedText(text, Qt::ElideRight, r.width());
        style->drawItemText(painter, r, Qt::AlignLeft | Qt::AlignVCenter, opt.palette,
                            opt.state & QStyle::State_Enabled, shown,
                            opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Capping the width at the viewport keeps items from growing past the list, which is what
        // makes the text get cut. qMax keeps the width at least 1 pixel when the viewport has no
        // width.
        size.setWidth(qMax(1, qMin(size.width(), list_->viewport()->width())));
        return size;
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() == QEvent::ToolTip && index.isValid()) {
            const QString text = displayText(index.data(Qt::DisplayRole), QLocale());
            const QString own = index.data(Qt::ToolTipRole).toString();
            // The width taken off matches the painting: 2 pixels with the narrow margins, 8 for
            // style-painted items.
            const int margins = tail_ > 0 ? 2 * NameMargin : 8;
            // An item with its own tooltip keeps it. The text measured is the shown text, without
            // its tail.
            if (own.isEmpty() && option.fontMetrics.horizontalAdvance(text) > option.rect.width() - margins) {
                QToolTip::showText(event->globalPos(), tooltipText(text), view);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    QListWidget *list_;
    int tail_;
};

}  // namespace

void elideItems(QListWidget *list)
{
    // A tail of 0 gives plain eliding with style painting and no accessible-text handling.
    hideTails(list, 0);
}

int wholeRowsHeight(const QListWidget *list, int room)
{
    // Polishing first applies any style sheet, so frameWidth and the font read below are final.
    list->ensurePolished();   // a style sheet sets the frame
    // A row's height as the list's delegate measures a text row: the style's size of an item view
    // item holding one line of text in the list's font.
    QStyleOptionViewItem row;
    row.initFrom(list);
    row.widget = list;
    row.font = list->font();
    row.fontMetrics = QFontMetrics(row.font);
    row.features = QStyleOptionViewItem::HasDisplay;
    row.text = QStringLiteral("Xg");
    row.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    row.textElideMode = list->textElideMode();
    const int rowHeight = list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &row, QSize(), list).height();
    const int frame = 2 * list->frameWidth();
    // When the style gives no height, or not even one row fits, the room itself is returned (0 if
    // it is negative).
    if (rowHeight <= 0 || room < frame + rowHeight)
        return qMax(0, room);
    // Example: room 200, frame 2, row height 17: (198 / 17) * 17 = 187 pixels of rows, so 189 in
    // all.
    return frame + (room - frame) / rowHeight * rowHeight;
}

void hideTails(QListWidget *list, int tail)
{
    // The list is the delegate's parent, so the delegate goes when the list goes.
    list->setItemDelegate(new ElidingDelegate(list, tail));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideRight);
    list->setWordWrap(false);
    if (tail <= 0)
        return;
    // Each entry reads to a screen reader as it is shown, without its tail, whatever put the
    // entry there or changed its text.
    const auto readAsShown = [list, tail](int first, int last) {
        // Rows that already hold the shown text are left untouched, so the handlers make no
        // needless writes.
        for (int row = first; row <= last; ++row) {
            QListWidgetItem *item = list->item(row);
            const QString shown = item ? withoutTail(item->text(), tail) : QString();
            if (item && item->data(Qt::AccessibleTextRole).toString() != shown)
                item->setData(Qt::AccessibleTextRole, shown);
        }
    };
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list,
                     [readAsShown](const QModelIndex &, int first, int last) { readAsShown(first, last); });
    QObject::connect(list->model(), &QAbstractItemModel::dataChanged, list,
                     [readAsShown](const QModelIndex &first, const QModelIndex &last, const QList<int> &roles) {
                         // An empty role list means any data may have changed. Otherwise only a
                         // display change alters the shown text.
                         if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                             readAsShown(first.row(), last.row());
                     });
    // Entries already in the list before this call get their accessible text now.
    readAsShown(0, list->count() - 1);
}

int chosenRow(const QAbstractItemView *view)
{
    int row = -1;
    // selectedIndexes lists every selected cell, so a tree row with several columns gives several
    // indexes of the same row. A second row makes the answer -1.
    for (const QModelIndex &index : view->selectionModel()->selectedIndexes()) {
        if (row >= 0 && index.row() != row)
            return -1;
        row = index.row();
    }
    return row;
}

namespace {

// The column of a row's cell that is drawn first: a tree may hide its first columns.
int firstShownColumn(const QAbstractItemView *view)
{
    // Walks the header in visual order, so a moved column counts where it is shown. A list view,
    // or a tree with every column hidden, gives 0.
    if (const auto *tree = qobject_cast<const QTreeView *>(view)) {
        for (int visual = 0; visual < tree->header()->count(); ++visual) {
            const int column = tree->header()->logicalIndex(visual);
            if (!tree->isColumnHidden(column))
                return column;
        }
    }
    return 0;
}

bool inHiddenColumn(const QAbstractItemView *view, const QModelIndex &index)
{
    const auto *tree = qobject_cast<const QTreeView *>(view);
    return tree && index.isValid() && tree->isColumnHidden(index.column());
}

// Notes which row was chosen when a mouse button went down on the list. In a tree it moves the
// current cell out of a hidden column before a key acts: the keys select the row under the
// current cell's rectangle, and a hidden cell has none (the top row would be selected).
class ChoiceWatch : public QObject {
public:
    explicit ChoiceWatch(QAbstractItemView *view) : QObject(view), view_(view), viewport_(view->viewport())
    {
        view->viewport()->installEventFilter(this);
        view->installEventFilter(this);
    }
    int pressedRow = -1;

    // Compares the watched object with pointers kept from the start, as the view may be half
    // destroyed while its children send their last events.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter runs before the view handles the press, so this records the row that was
        // chosen before the click.
        if (watched == viewport_ &&
            (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
            pressedRow = chosenRow(view_);
        // Moving the current index with NoUpdate leaves the selection as it is; returning false
        // lets the key go on to the view.
        if (watched == view_ && event->type() == QEvent::KeyPress && inHiddenColumn(view_, view_->currentIndex())) {
            const QModelIndex current = view_->currentIndex();
            view_->selectionModel()->setCurrentIndex(current.siblingAtColumn(firstShownColumn(view_)),
                                                     QItemSelectionModel::NoUpdate);
        }
        return false;
    }

private:
    QAbstractItemView *view_;
    QObject *viewport_;
};

template <typename View>
void chooseOn(View *view, std::function<void()> chosen)
{
    // The watch is a child of the view and lives as long as it; the click handler holds its
    // pointer.
    auto *watch = new ChoiceWatch(view);
    QObject::connect(view, &View::itemSelectionChanged, view, [view, chosen] {
        const int row = chosenRow(view);
        // A selection of no row or of several rows chooses nothing.
        if (row < 0)
            return;
        const QModelIndex current = view->currentIndex();
        // A row selected without becoming current (by an assistive tool or by code) is made
        // current here, in a shown column, before chosen runs.
        if (current.row() != row || inHiddenColumn(view, current))
            view->selectionModel()->setCurrentIndex(view->model()->index(row, firstShownColumn(view)),
                                                    QItemSelectionModel::NoUpdate);
        chosen();
    });
    QObject::connect(view, &QAbstractItemView::clicked, view, [view, watch, chosen](const QModelIndex &index) {
        // A click chooses only when its row was already chosen at press time and still is. The
        // click that first selects a row therefore does not run chosen a second time after
        // itemSelectionChanged has run it.
        if (index.row() == watch->pressedRow && index.row() == chosenRow(view))
            chosen();
    });
}

}  // namespace

void onChoose(QListWidget *list, std::function<void()> chosen)
{
    chooseOn(list, std::move(chosen));
}

void onChoose(QTreeWidget *list, std::function<void()> chosen)
{
    chooseOn(list, std::move(chosen));
}

void setFittedText(QAbstractButton *button, const QString &text, const QFont &font)
{
    button->setText(text);
    QFont fitted = font;
    // 6 pixels are left for the button's frame. Example: a caption too wide at 10 points is tried
    // at 9.5, 9 and so on, until it fits or the size reaches 6.0.
    const int room = button->width() - 6;
    while (fitted.pointSizeF() > 6.0 && QFontMetrics(fitted).horizontalAdvance(text) > room)
        fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
    button->setFont(fitted);
}

QFont arial(double points, bool bold)
{
    QFont f(QStringLiteral("Arial"));
    // setFamilies gives the fallback faces in order when Arial is missing; the style hint covers
    // the case where none of them is installed.
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QColor fromBgr(int bgr)
{
    // The lowest byte is red. Example: 0x0000FF gives red 255, green 0, blue 0.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

}  // namespace controls
