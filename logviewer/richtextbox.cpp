#include "logviewer/richtextbox.h"

#include "logviewer/logfiles.h"
#include "platform/codec.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextOption>
#include <QWheelEvent>

#include <QScopedValueRollback>

#include <algorithm>
#include <climits>
#include <cstring>

namespace logviewer {

namespace {

// Pieces longer than this are laid out on their own, so a line of megabytes costs no more to
// show than its visible part.
constexpr qsizetype MaxPiece = 4096;
constexpr int Margin = 4;            // around the text, as a text box keeps it
constexpr qsizetype MaxLaidOut = 256 * 1024;   // characters of laid-out pieces kept between paints

// What assistive tools see of the box: read-only text with '\n' line ends, and its selection.
class RichTextBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit RichTextBoxAccessible(RichTextBox *box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    RichTextBox *box() const { return static_cast<RichTextBox *>(widget()); }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface *>(this)
                                               : QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        st.readOnly = true;
        st.multiLine = true;
        st.selectableText = true;
        return st;
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? plain() : QAccessibleWidget::text(t);
    }

    QString text(int start, int end) const override { return plain().mid(start, end - start); }
    int characterCount() const override { return int(position(box()->bytes().size())); }
    void selection(int index, int *start, int *end) const override
    {
        const auto [a, b] = box()->selectionBytes();
        *start = *end = 0;
        if (index == 0 && a != b) {
            *start = int(position(a));
            *end = int(position(b));
        }
    }
    int selectionCount() const override
    {
        const auto [a, b] = box()->selectionBytes();
        return a != b ? 1 : 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { box()->setSelectionBytes(0, 0); }
    void setSelection(int, int start, int end) override { box()->setSelectionBytes(byteOf(start), byteOf(end)); }
    int cursorPosition() const override { return int(position(box()->selectionBytes().second)); }
    void setCursorPosition(int at) override { box()->setSelectionBytes(byteOf(at), byteOf(at)); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return QString();
    }

private:
    QString plain() const { return box()->text().replace(QLatin1String("\r\n"), QLatin1String("\n")); }
    // Each CR LF of the bytes is one '\n' of the text.
    qsizetype position(qsizetype byte) const
    {
        const QByteArray &b = box()->bytes();
        byte = std::clamp<qsizetype>(byte, 0, b.size());
        return byte - std::count(b.constData(), b.constData() + byte, '\n');
    }
    qsizetype byteOf(int pos) const
    {
        const QByteArray &b = box()->bytes();
        qsizetype byte = 0;
        for (int left = std::max(0, pos); byte < b.size() && left > 0; --left)
            byte += b.at(byte) == '\r' ? 2 : 1;
        return std::min(byte, b.size());
    }
};

QAccessibleInterface *accessibleBox(const QString &, QObject *object)
{
    auto *box = qobject_cast<RichTextBox *>(object);
    return box ? new RichTextBoxAccessible(box) : nullptr;
}

QTextCharFormat markFormat()
{
    QTextCharFormat f;
    f.setForeground(QColor(255, 0, 0));
    f.setFontWeight(QFont::Bold);
    return f;
}

}  // namespace

RichTextBox::RichTextBox(QWidget *parent) : QAbstractScrollArea(parent)
{
    static const bool accessible = [] {
        QAccessible::installFactory(accessibleBox);
        return true;
    }();
    (void)accessible;
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // Black on white, as the marks assume.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    relayout();
}

RichTextBox::~RichTextBox() = default;

void RichTextBox::setLog(const QByteArray &bytes)
{
    bytes_ = logBytes(bytes);
    pattern_.reset();
    anchor_ = cursor_ = 0;
    top_ = {};
    // One piece a line, long lines cut; the last piece is the empty line after the last line end.
    starts_.clear();
    starts_.reserve(size_t(bytes_.size() / 32 + 1));
    const char *const data = bytes_.constData();
    const qsizetype n = bytes_.size();
    qsizetype line = 0;
    for (;;) {
        const auto *nl = static_cast<const char *>(std::memchr(data + line, '\n', size_t(n - line)));
        const qsizetype end = nl ? nl - data - 1 : n;
        for (qsizetype at = line;;) {
            starts_.push_back(at);
            if (end - at <= MaxPiece)
                break;
            // Cut after a blank near the limit where there is one, so that words stay whole.
            const auto *blank = static_cast<const char *>(memrchr(data + at + MaxPiece - 256, ' ', 256));
            at = blank ? blank - data + 1 : at + MaxPiece;
        }
        if (!nl)
            break;
        line = nl - data + 1;
    }
    relayout();
}

QString RichTextBox::text() const
{
    return platform::cp1252::decode(bytes_);
}

bool RichTextBox::beginsLine(qsizetype k) const
{
    const qsizetype at = starts_[size_t(k)];
    return at == 0 || bytes_.at(at - 1) == '\n';
}

qsizetype RichTextBox::pieceEnd(qsizetype k) const
{
    if (k + 1 >= pieceCount())
        return bytes_.size();
    const qsizetype next = starts_[size_t(k + 1)];
    return beginsLine(k + 1) ? next - 2 : next;
}

qsizetype RichTextBox::pieceOf(qsizetype offset) const
{
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return std::max<qsizetype>(0, (it - starts_.begin()) - 1);
}

// Marks: the leftmost matches from the start of their line, none overlapping. A search text holds
// no line end, so lines are marked independently; when two matches of the text cannot overlap,
// every match is marked and the scan may begin anywhere.
template <typename F>
void RichTextBox::eachMark(qsizetype from, qsizetype to, F found) const
{
    const char *const data = bytes_.constData();
    const qsizetype m = pattern_->size();
    // Matches that begin before `to` end before this.
    const char *const end = data + std::min(bytes_.size(), to + m - 1);
    for (const char *hit = pattern_->find(data + from, end); hit && hit - data < to;
         hit = pattern_->find(hit + m, end)) {
        if (!found(hit - data))
            return;
    }
}

QList<QTextLayout::FormatRange> RichTextBox::markRanges(qsizetype k) const
{
    QList<QTextLayout::FormatRange> ranges;
    if (!pattern_)
        return ranges;
    const qsizetype start = starts_[size_t(k)], end = pieceEnd(k), m = pattern_->size();
    qsizetype from = start;
    if (pattern_->selfOverlapping()) {
        qsizetype first = k;
        while (!beginsLine(first))
            --first;
        from = starts_[size_t(first)];
    } else {
        qsizetype first = k;
        while (first > 0 && !beginsLine(first) && start - starts_[size_t(first)] < m)
            --first;
        from = std::max(starts_[size_t(first)], start - (m - 1));
    }
    const QTextCharFormat format = markFormat();
    eachMark(from, end, [&](qsizetype at) {
        if (at + m > start) {
            const qsizetype a = std::max(at, start), b = std::min(at + m, end);
            if (b > a)
                ranges.append({int(a - start), int(b - a), format});
        }
        return true;
    });
    return ranges;
}

QTextLayout &RichTextBox::layoutOf(qsizetype k) const
{
    auto it = layouts_.find(k);
    if (it != layouts_.end())
        return *it->second;
    const qsizetype start = starts_[size_t(k)];
    laidOut_ += pieceEnd(k) - start + 1;
    if (laidOut_ > MaxLaidOut) {
        layouts_.clear();
        laidOut_ = pieceEnd(k) - start + 1;
    }
    auto layout = std::make_unique<QTextLayout>(
        platform::cp1252::decode(QByteArray::fromRawData(bytes_.constData() + start, pieceEnd(k) - start)),
        font(), viewport());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(80);
    layout->setTextOption(option);
    layout->setFormats(markRanges(k));
    layout->setCacheEnabled(true);
    const qreal width = std::max(1, viewport()->width() - 2 * Margin);
    const int height = lineHeight();
    layout->beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, qreal(i) * height));
    }
    layout->endLayout();
    return *layouts_.emplace(k, std::move(layout)).first->second;
}

int RichTextBox::lineHeight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

int RichTextBox::visibleLines() const
{
    return std::max(1, (viewport()->height() - Margin) / lineHeight());
}

RichTextBox::Place RichTextBox::lastPlace() const
{
    const qsizetype k = pieceCount() - 1;
    return {k, std::max(0, lineCount(k) - 1)};
}

RichTextBox::Place RichTextBox::moved(Place place, qsizetype lines) const
{
    while (lines > 0) {
        const int count = lineCount(place.piece);
        if (place.line + lines < count) {
            place.line += int(lines);
            break;
        }
        if (place.piece + 1 >= pieceCount()) {
            place.line = std::max(0, count - 1);
            break;
        }
        lines -= count - place.line;
        place = {place.piece + 1, 0};
    }
    while (lines < 0) {
        if (place.line + lines >= 0) {
            place.line += int(lines);
            break;
        }
        if (place.piece == 0) {
            place.line = 0;
            break;
        }
        lines += place.line + 1;
        place = {place.piece - 1, lineCount(place.piece - 1) - 1};
    }
    return place;
}

void RichTextBox::scrollTo(Place top)
{
    top_ = std::clamp(top, Place{}, maxTop_);
    const QScopedValueRollback guard(syncing_, true);
    verticalScrollBar()->setValue(int(top_.piece));
    viewport()->update();
}

void RichTextBox::relayout()
{
    layouts_.clear();
    laidOut_ = 0;
    maxTop_ = moved(lastPlace(), -(visibleLines() - 1));
    const QScopedValueRollback guard(syncing_, true);
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, int(std::min<qsizetype>(maxTop_.piece, INT_MAX)));
    bar->setPageStep(visibleLines());
    bar->setSingleStep(1);
    scrollTo(top_);
}

void RichTextBox::scrollContentsBy(int, int)
{
    if (syncing_)
        return;
    // The scroll bar counts pieces; at its end the last page is shown whole.
    const int value = verticalScrollBar()->value();
    top_ = value >= verticalScrollBar()->maximum() ? maxTop_ : Place{value, 0};
    viewport()->update();
}

void RichTextBox::ensureVisible(qsizetype offset)
{
    const qsizetype k = pieceOf(offset);
    const Place target{k, layoutOf(k).lineForTextPosition(int(offset - starts_[size_t(k)])).lineNumber()};
    if (target < top_)
        scrollTo(target);
    else if (moved(top_, visibleLines() - 1) < target)
        scrollTo(moved(target, -(visibleLines() - 1)));
}

bool RichTextBox::mark(const QString &what)
{
    const bool hadMarks = pattern_ != nullptr;
    pattern_.reset();
    auto pattern = std::make_unique<CaselessPattern>(what);
    const char *last = nullptr;
    if (pattern->canMatch() && !what.contains(QLatin1Char('\n')) && !what.contains(QLatin1Char('\r')))
        last = pattern->findLast(bytes_.constData(), bytes_.constData() + bytes_.size());
    if (!last) {
        if (hadMarks)
            relayout();
        return false;
    }
    pattern_ = std::move(pattern);
    qsizetype at = last - bytes_.constData();
    if (pattern_->selfOverlapping()) {
        // The last occurrence may overlap a mark before it: the last mark of its line is the one.
        const qsizetype line = starts_[size_t([&] {
            qsizetype k = pieceOf(at);
            while (!beginsLine(k))
                --k;
            return k;
        }())];
        eachMark(line, at + 1, [&](qsizetype hit) {
            at = hit;
            return true;
        });
    }
    relayout();
    ensureVisible(at + pattern_->size());
    return true;
}

void RichTextBox::removeMarks()
{
    if (!pattern_)
        return;
    pattern_.reset();
    relayout();
}

QList<Span> RichTextBox::marks() const
{
    QList<Span> spans;
    if (!pattern_)
        return spans;
    const char *const data = bytes_.constData();
    qsizetype lineEnds = 0, counted = 0;   // line ends before `counted`
    for (qsizetype k = 0; k < pieceCount(); ++k) {
        if (!beginsLine(k))
            continue;
        qsizetype next = k + 1;
        while (next < pieceCount() && !beginsLine(next))
            ++next;
        eachMark(starts_[size_t(k)], next < pieceCount() ? starts_[size_t(next)] : bytes_.size(),
                 [&](qsizetype at) {
                     lineEnds += std::count(data + counted, data + at, '\n');
                     counted = at;
                     const int pos = int(at - lineEnds);
                     if (!spans.isEmpty() && spans.last().pos + spans.last().length == pos)
                         spans.last().length += int(pattern_->size());
                     else
                         spans.append({pos, int(pattern_->size())});
                     return true;
                 });
    }
    return spans;
}

QString RichTextBox::selectedText() const
{
    const qsizetype a = std::min(anchor_, cursor_), b = std::max(anchor_, cursor_);
    return platform::cp1252::decode(bytes_.mid(a, b - a)).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

void RichTextBox::setSelectionBytes(qsizetype anchor, qsizetype cursor)
{
    anchor_ = std::clamp<qsizetype>(anchor, 0, bytes_.size());
    cursor_ = std::clamp<qsizetype>(cursor, 0, bytes_.size());
    viewport()->update();
}

void RichTextBox::selectAll()
{
    anchor_ = 0;
    cursor_ = bytes_.size();
    viewport()->update();
}

void RichTextBox::copy() const
{
    if (anchor_ != cursor_)
        QGuiApplication::clipboard()->setText(selectedText());
}

void RichTextBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().base());
    painter.setPen(palette().text().color());
    const int height = lineHeight();
    const int bottom = viewport()->height();
    const qsizetype selStart = std::min(anchor_, cursor_), selEnd = std::max(anchor_, cursor_);
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    int y = Margin;
    for (qsizetype k = top_.piece; k < pieceCount() && y < bottom; ++k) {
        QTextLayout &layout = layoutOf(k);
        const int first = k == top_.piece ? top_.line : 0;
        const qsizetype start = starts_[size_t(k)], end = pieceEnd(k);
        QList<QTextLayout::FormatRange> selections;
        if (selStart < end && selEnd > start) {
            const qsizetype a = std::max(selStart, start), b = std::min(selEnd, end);
            selections.append({int(a - start), int(b - a), selected});
        }
        const QPointF origin(Margin, y - first * height);
        layout.draw(&painter, origin, selections, QRectF(0, 0, viewport()->width(), bottom));
        y += (layout.lineCount() - first) * height;
    }
}

void RichTextBox::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void RichTextBox::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
}

void RichTextBox::wheelEvent(QWheelEvent *event)
{
    if (event->angleDelta().y() == 0) {
        event->ignore();
        return;
    }
    // A notch is 120; touchpads send fractions of one, which add up.
    wheelDelta_ += event->angleDelta().y() * QApplication::wheelScrollLines();
    const int lines = wheelDelta_ / 120;
    wheelDelta_ -= lines * 120;
    scrollByLines(-lines);
    event->accept();
}

void RichTextBox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else {
        switch (event->key()) {
        case Qt::Key_Down: scrollByLines(1); break;
        case Qt::Key_Up: scrollByLines(-1); break;
        case Qt::Key_PageDown: scrollByLines(visibleLines() - 1); break;
        case Qt::Key_PageUp: scrollByLines(-(visibleLines() - 1)); break;
        case Qt::Key_Home: scrollTo({}); break;
        case Qt::Key_End: scrollTo(maxTop_); break;
        default: QAbstractScrollArea::keyPressEvent(event); return;
        }
    }
    event->accept();
}

qsizetype RichTextBox::offsetAt(const QPoint &point) const
{
    const int height = lineHeight();
    const qsizetype line = point.y() < Margin ? -1 : (point.y() - Margin) / height;
    Place place = moved(top_, line < 0 ? -1 : line);
    if (line > 0 && place == moved(top_, line - 1))
        return bytes_.size();   // below the last line
    const QTextLine textLine = layoutOf(place.piece).lineAt(place.line);
    const int at = textLine.isValid() ? textLine.xToCursor(point.x() - Margin) : 0;
    return std::min(starts_[size_t(place.piece)] + at, pieceEnd(place.piece));
}

void RichTextBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    cursor_ = offsetAt(event->position().toPoint());
    if (!(event->modifiers() & Qt::ShiftModifier))
        anchor_ = cursor_;
    viewport()->update();
}

void RichTextBox::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint at = event->position().toPoint();
    if (at.y() < 0)
        scrollByLines(-1);
    else if (at.y() > viewport()->height())
        scrollByLines(1);
    cursor_ = offsetAt(QPoint(at.x(), std::clamp(at.y(), 0, viewport()->height() - 1)));
    viewport()->update();
}

void RichTextBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copyAction = menu.addAction(tr("&Copy"), this, &RichTextBox::copy);
    copyAction->setEnabled(anchor_ != cursor_);
    menu.addAction(tr("Select All"), this, &RichTextBox::selectAll);
    menu.exec(event->globalPos());
}

}  // namespace logviewer
