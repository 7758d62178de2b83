#include "logviewer/richtextbox.h"

#include "logviewer/logfiles.h"
#include "logviewer/stringtext.h"
#include "platform/codec.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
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

QTextCharFormat markFormat()
{
    QTextCharFormat f;
    f.setForeground(QColor(255, 0, 0));
    f.setFontWeight(QFont::Bold);
    return f;
}

// The word or sentence at an offset by Qt's own rule: from the nearest boundary at or before the
// offset that begins or ends an item to the nearest such boundary after it. Qt's own function
// loops forever where no such boundary lies before the offset and the text begins with no item,
// or where the offset is the text's end; here the first gives the text's start, the second no item.
QString itemAt(const QString &text, int offset, QAccessible::TextBoundaryType type, int *start, int *end)
{
    *start = *end = -1;
    if (offset < 0 || offset >= text.size())
        return QString();
    QTextBoundaryFinder finder(type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                 : QTextBoundaryFinder::Sentence,
                               text);
    finder.setPosition(offset);
    const auto bounds = [&] {
        return finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem);
    };
    while (finder.position() > 0 && !bounds())
        finder.toPreviousBoundary();
    *start = int(finder.position());
    qsizetype next = 0;
    do
        next = finder.toNextBoundary();
    while (next >= 0 && next < text.size() && !bounds());
    *end = int(next < 0 ? text.size() : next);
    return text.mid(*start, *end - *start);
}

// What assistive tools see of the box: read-only text with '\n' line ends, its selection, and
// the marks' colour and weight as attributes of the runs of text. Every answer but the whole
// text comes from the box's line index and the lines it concerns, so that a screen reader's
// queries cost no more on a log of fifty megabytes than on a small one.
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
        return t == QAccessible::Value ? box()->plainText(0, box()->bytes().size()) : QAccessibleWidget::text(t);
    }

    // As QString::mid(start, end - start) of the whole text.
    QString text(int start, int end) const override
    {
        const qsizetype count = characterCount();
        qsizetype from = start, to = end;
        if (from > count)
            return QString();
        if (from < 0) {
            if (to <= 0 && to >= from)
                return QString();
            from = 0;
        }
        if (to < start || to > count)
            to = count;
        return box()->plainText(box()->byteAt(from), box()->byteAt(to));
    }
    int characterCount() const override { return int(box()->characterCount()); }
    void selection(int index, int *start, int *end) const override
    {
        const auto [a, b] = box()->selectionBytes();
        *start = *end = 0;
        if (index == 0 && a != b) {
            *start = int(box()->positionOf(a));
            *end = int(box()->positionOf(b));
        }
    }
    int selectionCount() const override
    {
        const auto [a, b] = box()->selectionBytes();
        return a != b ? 1 : 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { box()->setSelectionBytes(0, 0); }
    void setSelection(int, int start, int end) override
    {
        box()->setSelectionBytes(box()->byteAt(start), box()->byteAt(end));
    }
    int cursorPosition() const override { return int(box()->positionOf(box()->selectionBytes().second)); }
    void setCursorPosition(int at) override { box()->setSelectionBytes(box()->byteAt(at), box()->byteAt(at)); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}

    // The run of text drawn alike around the offset and its colour and weight as drawn, in the
    // attribute names screen readers read ("name:value;" pairs).
    QString attributes(int offset, int *start, int *end) const override
    {
        const int count = characterCount();
        if (offset == -2)
            offset = cursorPosition();
        if (offset == -1 || offset == count)
            offset = count - 1;   // a reader asks at the end of the text for the last character's
        if (offset < 0 || offset > count) {
            *start = *end = -1;
            return QString();
        }
        const RichTextBox::Run run = box()->runAt(box()->byteAt(offset));
        *start = int(box()->positionOf(run.begin));
        *end = int(box()->positionOf(run.end));
        const QTextCharFormat mark = markFormat();
        const QFont font = box()->font();
        const QColor color = run.marked ? mark.foreground().color() : box()->palette().text().color();
        const bool bold = run.marked ? mark.fontWeight() > QFont::Normal : font.weight() > QFont::Normal;
        QString family = font.family();
        for (const char *special : {"\\", ":", ",", "=", ";", "\""})
            family.replace(QLatin1String(special), QLatin1String("\\") + QLatin1String(special));
        QString out = QStringLiteral("font-family:\"%1\";").arg(family);
        if (font.pointSize() > 0)
            out += QStringLiteral("font-size:%1pt;").arg(font.pointSize());
        out += QStringLiteral("font-weight:%1;").arg(bold ? QLatin1String("bold") : QLatin1String("normal"));
        out += QStringLiteral("color:rgb(%1,%2,%3);").arg(color.red()).arg(color.green()).arg(color.blue());
        const QColor base = box()->palette().base().color();
        out += QStringLiteral("background-color:rgb(%1,%2,%3);").arg(base.red()).arg(base.green()).arg(base.blue());
        return out;
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        return around(offset, start, end, true, false, [&](const StringText &w, int at, int *s, int *e) {
            return w.textBeforeOffset(at, type, s, e);
        });
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        return around(offset, start, end, false, true, [&](const StringText &w, int at, int *s, int *e) {
            return w.textAfterOffset(at, type, s, e);
        });
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        return around(offset, start, end, true, true, [&](const StringText &w, int at, int *s, int *e) {
            return type == QAccessible::WordBoundary || type == QAccessible::SentenceBoundary
                       ? itemAt(w.text(0, w.characterCount()), at, type, s, e)
                       : w.textAtOffset(at, type, s, e);
        });
    }

private:
    // Runs Qt's rules for the boundaries of characters, words, sentences and lines on a window of
    // whole lines around the offset instead of the whole text. A line end is a boundary for each
    // of them, so the window gives the whole text's answer unless the answer reaches an edge of
    // the window that is not an edge of the text, or finds nothing where the text goes on (the
    // rules skip runs without words): then the window grows. `before` and `after` tell on which
    // side of the offset the answer may lie.
    template <typename F>
    QString around(int offset, int *start, int *end, bool before, bool after, F call) const
    {
        const qsizetype count = characterCount();
        if (offset == -2)
            offset = cursorPosition();
        if (offset == -1)
            offset = int(count);
        if (offset < 0 || offset > count) {
            *start = *end = -1;
            return QString();
        }
        const qsizetype byte = box()->byteAt(offset);
        for (qsizetype reach = 2;; reach *= 4) {
            const qsizetype fromByte = box()->lineStart(byte, -reach);
            const qsizetype toByte = box()->lineStart(byte, reach + 1);
            const qsizetype from = box()->positionOf(fromByte), to = box()->positionOf(toByte);
            const StringText window(box()->plainText(fromByte, toByte));
            int s = -1, e = -1;
            const QString found = call(window, int(offset - from), &s, &e);
            const bool whole = from == 0 && to == count;
            const bool leftOk = !before || from == 0 || s > 0;
            const bool rightOk = !after || to == count || (e >= 0 && e < window.characterCount());
            if (whole || (leftOk && rightOk)) {
                *start = s < 0 ? s : int(s + from);
                *end = e < 0 ? e : int(e + from);
                return found;
            }
        }
    }
};

QAccessibleInterface *accessibleBox(const QString &, QObject *object)
{
    auto *box = qobject_cast<RichTextBox *>(object);
    return box ? new RichTextBoxAccessible(box) : nullptr;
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
    cuts_.clear();
    starts_.reserve(size_t(bytes_.size() / 32 + 1));
    const char *const data = bytes_.constData();
    const qsizetype n = bytes_.size();
    qsizetype line = 0;
    for (;;) {
        const auto *nl = static_cast<const char *>(std::memchr(data + line, '\n', size_t(n - line)));
        const qsizetype end = nl ? nl - data - 1 : n;
        for (qsizetype at = line;;) {
            if (at != line)
                cuts_.push_back(pieceCount());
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

qsizetype RichTextBox::lineOf(qsizetype k) const
{
    return k - (std::upper_bound(cuts_.begin(), cuts_.end(), k) - cuts_.begin());
}

qsizetype RichTextBox::characterCount() const
{
    // Every line but the last ends in CR LF, shown as one character.
    return bytes_.size() - lineOf(pieceCount() - 1);
}

qsizetype RichTextBox::positionOf(qsizetype byte) const
{
    byte = std::clamp<qsizetype>(byte, 0, bytes_.size());
    return byte - lineOf(pieceOf(byte));
}

qsizetype RichTextBox::byteAt(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, characterCount());
    // The last piece that begins at or before the position; positions grow with the pieces.
    qsizetype lo = 0, hi = pieceCount() - 1;
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (starts_[size_t(mid)] - lineOf(mid) <= position)
            lo = mid;
        else
            hi = mid - 1;
    }
    return std::min(starts_[size_t(lo)] + (position - (starts_[size_t(lo)] - lineOf(lo))), bytes_.size());
}

QString RichTextBox::plainText(qsizetype fromByte, qsizetype toByte) const
{
    fromByte = std::clamp<qsizetype>(fromByte, 0, bytes_.size());
    toByte = std::clamp<qsizetype>(toByte, fromByte, bytes_.size());
    // Every CR of the bytes begins a CR LF: without the CRs each line end is one '\n'.
    QByteArray part(bytes_.constData() + fromByte, toByte - fromByte);
    part.removeIf([](char c) { return c == '\r'; });
    // The accessibility bus ends a text at U+0000: a NUL byte reads as U+FFFD, one character for
    // one, so that the text goes on to its end and every position stays.
    return platform::cp1252::decode(part).replace(QChar(0), QChar(0xFFFD));
}

qsizetype RichTextBox::lineStart(qsizetype byte, qsizetype lines) const
{
    const qsizetype lineCount = lineOf(pieceCount() - 1) + 1;
    const qsizetype line = lineOf(pieceOf(std::clamp<qsizetype>(byte, 0, bytes_.size()))) + lines;
    if (line <= 0)
        return 0;
    if (line >= lineCount)
        return bytes_.size();
    // The first piece of that line.
    qsizetype lo = 0, hi = pieceCount() - 1;
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (lineOf(mid) < line)
            lo = mid + 1;
        else
            hi = mid;
    }
    return starts_[size_t(lo)];
}

RichTextBox::Run RichTextBox::runAt(qsizetype byte) const
{
    byte = std::clamp<qsizetype>(byte, 0, bytes_.size());
    const qsizetype k = pieceOf(byte), start = starts_[size_t(k)];
    const qsizetype end = k + 1 < pieceCount() ? starts_[size_t(k + 1)] : bytes_.size();
    // The piece's marks, touching ones joined, as they read.
    std::vector<std::pair<qsizetype, qsizetype>> marked;
    for (const QTextLayout::FormatRange &r : markRanges(k)) {
        const qsizetype a = start + r.start, b = a + r.length;
        if (!marked.empty() && marked.back().second == a)
            marked.back().second = b;
        else
            marked.emplace_back(a, b);
    }
    Run run{start, end, false};
    for (const auto &[a, b] : marked) {
        if (b <= byte) {
            run.begin = b;
        } else if (a <= byte) {
            return {a, b, true};
        } else {
            run.end = a;
            break;
        }
    }
    return run;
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

// Marks: the leftmost matches from the start of their line, none overlapping. A pattern holds no
// line end, so lines are marked independently; when two matches of the text cannot overlap,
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
    if (pattern->canMatch())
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
