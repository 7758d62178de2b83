#pragma once
// The box that shows a log: read-only text in which every match of a search text is marked red
// and bold. It keeps the log's bytes (Windows-1252, CR LF line ends) and an index of its lines,
// and lays out only the lines in view, so that a log of any size or line length shows at once and
// a new search text costs one scan of the bytes. Positions count each line end as one character.
#include <QAbstractScrollArea>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace logviewer {

class CaselessPattern;

struct Span {
    int pos = 0;
    int length = 0;
    bool operator==(const Span &) const = default;
};

class RichTextBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit RichTextBox(QWidget *parent = nullptr);
    ~RichTextBox() override;

    // Shows a log: each of its lines followed by CR LF (a LF or a lone CR ends a line too), without
    // marks, from its first line.
    void setLog(const QByteArray &bytes);
    void clear() { setLog(QByteArray()); }
    // The text with CR LF line ends, and its bytes.
    QString text() const;
    const QByteArray &bytes() const { return bytes_; }
    bool isEmpty() const { return bytes_.isEmpty(); }

    // Marks every match of `what`, case ignored, from the first character on, none overlapping
    // another, and brings the last one into view; false, with no marks, when there is none.
    bool mark(const QString &what);
    // Every character black and not bold.
    void removeMarks();
    // The marked spans in text order; touching spans read as one.
    QList<Span> marks() const;

    // The selected text (line ends as '\n'), selecting all of it, and copying it to the clipboard.
    QString selectedText() const;
    void selectAll();
    void copy() const;
    // The text as assistive tools count it, each line end one character, answered from the line
    // index without walking the text: the number of characters, the position of a byte offset,
    // the byte offset of a position (both kept within the text), and the text between two byte
    // offsets with '\n' line ends and U+FFFD for a NUL byte (which the accessibility bus cannot
    // carry).
    qsizetype characterCount() const;
    qsizetype positionOf(qsizetype byte) const;
    qsizetype byteAt(qsizetype position) const;
    QString plainText(qsizetype fromByte, qsizetype toByte) const;
    // The byte offset at which the line `lines` lines after (before, when negative) the line that
    // holds `byte` begins, kept within the text.
    qsizetype lineStart(qsizetype byte, qsizetype lines) const;
    // The characters around a byte offset that are drawn alike, as byte offsets, and whether they
    // are marked. A run ends where a mark begins or ends and at the end of a piece of the text (a
    // line, with its line end, or a part of a long line).
    struct Run {
        qsizetype begin = 0, end = 0;
        bool marked = false;
    };
    Run runAt(qsizetype byte) const;

    // The selection as byte offsets, first to last.
    std::pair<qsizetype, qsizetype> selectionBytes() const { return std::minmax(anchor_, cursor_); }
    void setSelectionBytes(qsizetype anchor, qsizetype cursor);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // A line on screen: a piece of the text and a line of its wrapped layout. Pieces are the
    // text's lines, a long line cut into pieces of at most MaxPiece characters.
    struct Place {
        qsizetype piece = 0;
        int line = 0;
        auto operator<=>(const Place &) const = default;
    };

    qsizetype pieceCount() const { return qsizetype(starts_.size()); }
    // Line ends before the piece's start: its line's number.
    qsizetype lineOf(qsizetype k) const;
    qsizetype pieceEnd(qsizetype k) const;   // end of the piece's text, before its line end
    bool beginsLine(qsizetype k) const;
    qsizetype pieceOf(qsizetype offset) const;
    QTextLayout &layoutOf(qsizetype k) const;
    int lineCount(qsizetype k) const { return std::max(1, layoutOf(k).lineCount()); }
    // The marked ranges of a piece, relative to its start.
    QList<QTextLayout::FormatRange> markRanges(qsizetype k) const;
    // Calls found(start) for each marked match from `from` (a line start) whose start is before
    // `to`; stops early when found returns false.
    template <typename F>
    void eachMark(qsizetype from, qsizetype to, F found) const;

    int lineHeight() const;
    int visibleLines() const;
    // `place` moved by `lines` screen lines, kept within the text.
    Place moved(Place place, qsizetype lines) const;
    Place lastPlace() const;
    void scrollTo(Place top);
    void scrollByLines(qsizetype lines) { scrollTo(moved(top_, lines)); }
    void ensureVisible(qsizetype offset);
    // Layouts, the scroll range and the screen after a change of text, marks or width.
    void relayout();
    qsizetype offsetAt(const QPoint &point) const;

    QByteArray bytes_;
    std::vector<qsizetype> starts_{0};   // byte offset of each piece
    std::vector<qsizetype> cuts_;        // the pieces that continue a long line, ascending
    std::unique_ptr<CaselessPattern> pattern_;
    Place top_;
    Place maxTop_;
    qsizetype anchor_ = 0, cursor_ = 0;   // the selection, as byte offsets
    bool syncing_ = false;
    int wheelDelta_ = 0;   // wheel turns not yet scrolled, in eighths of a degree times lines
    mutable std::unordered_map<qsizetype, std::unique_ptr<QTextLayout>> layouts_;
    mutable qsizetype laidOut_ = 0;   // characters in layouts_
};

}  // namespace logviewer
