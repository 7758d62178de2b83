#pragma once
// Small controls shared by the client's windows: a three-state check box whose value is the
// classic 0/1/2 number, sorted-list helpers with the one ordering every sorted list uses, and
// the eliding label and list look that keep any text (a peer's name) inside its control.
#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QString>
#include <QTreeWidget>
#include <QStringList>
#include <functional>

namespace controls {

// A check box holding 0 (unchecked), 1 (checked) or 2 (greyed). Changing the value, from code or
// by the user, emits valueChanged once; setting the value it already has does nothing.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString &caption = QString(), QWidget *parent = nullptr);
    int value() const;
    void setValue(int v);   // values other than 0, 1 and 2 are ignored
signals:
    void valueChanged(int value);
};

// The ordering of every sorted list of the client: letter case ignored, then by character codes
// so that the order is total and stable.
bool listLess(const QString &a, const QString &b);

// Inserts into a sorted text list at its place (after equal items); gives the index.
int addSorted(QStringList &list, const QString &item);
int addSorted(QListWidget *list, const QString &item);

// Sets a button's caption in `font`, the button's own; when it would not fit the button's width
// it is set in a smaller size of that face, down to 6 points, so that short labels of small
// buttons stay readable whole. The font is given, not inherited: a button with a style sheet
// would fall back to the application's default font, not its window's.
void setFittedText(QAbstractButton *button, const QString &text, const QFont &font);

// Arial at the given size, or a face of the same measures where Arial is not installed: the
// windows are laid out for its widths.
QFont arial(double points, bool bold = false);

// What follows a group's name in its list entry: 30 blanks and the slot digit.
inline constexpr int GroupEntryTail = 31;

// Makes a list of entries that end in a hidden tail (such as GroupEntryTail) show each entry
// without its last `tail` characters, cut with "..." at the list's width, the
// whole shown text in the tooltip while it is cut; a screen reader reads the entry without its
// tail too. Item texts are kept whole.
void hideTails(QListWidget *list, int tail);

// Runs `chosen` once each time a row of a list of single selection is chosen, after the row is
// selected and current: when the selection comes to one row (by the mouse, the keys, an assistive
// tool or code) and when a click lands on the row that was chosen already. A mouse press makes
// its row current before it selects it, so the current row alone chooses nothing; a row an
// assistive tool selects is made current. Code that blocks the list's signals chooses nothing.
// A tree's current cell is kept in a shown column, from which the keys move the selection.
void onChoose(QListWidget *list, std::function<void()> chosen);
void onChoose(QTreeWidget *list, std::function<void()> chosen);

// The row a list's selection holds, the one the user sees highlighted: -1 when it holds none or
// several. Qt's current row alone is no choice: the focus passing into a list makes a row current
// without highlighting it, and a Ctrl+click or a click on blank space leaves it current.
int chosenRow(const QAbstractItemView *view);

// A colour value in the 0xBBGGRR order of the stored files.
QColor fromBgr(int bgr);

// Places a child at a position and size given in twips (15 to a pixel at 96 dpi).
template <typename W>
W *place(W *w, int left, int top, int width, int height)
{
    w->setGeometry(left / 15, top / 15, width / 15, height / 15);
    return w;
}

// Index of the first item equal to `text` ignoring letter case, or -1.
int findNoCase(const QListWidget *list, const QString &text);

// A text as a tooltip shows it: broken into lines of at most 80 characters, at most 25 lines
// (then "..."), so that no text can make a tooltip wider or taller than a screen.
QString tooltipText(const QString &text);

// A label whose text never sizes it: shown on one line, cut with "..." at the label's width, the
// whole text in its tooltip while it is cut. text() stays the whole text. Its size hints do not
// depend on the text, so a layout never grows with it.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    bool isElided() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};

// Makes a list show each item on one line within the list's width, cut with "...", the whole
// text in the item's tooltip while it is cut; no horizontal scrolling. Item texts are kept whole.
void elideItems(QListWidget *list);

// The tallest height, at most `room` pixels, at which a list of one-line text rows (no spacing) in
// its present font shows whole rows only: its frame and as many rows as fit (the room itself when
// not even one row fits). A list scrolled by rows at that height never shows a row cut at its bottom.
int wholeRowsHeight(const QListWidget *list, int room);

}  // namespace controls
