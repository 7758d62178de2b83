#include "logviewer/richtextbox.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace logviewer {

namespace {

QTextCharFormat markFormat(bool marked)
{
    QTextCharFormat f;
    f.setForeground(marked ? QColor(255, 0, 0) : QColor(0, 0, 0));
    f.setFontWeight(marked ? QFont::Bold : QFont::Normal);
    return f;
}

bool isMarked(const QTextCharFormat &f)
{
    return f.fontWeight() == QFont::Bold && f.foreground().color() == QColor(255, 0, 0);
}

}  // namespace

RichTextBox::RichTextBox(QWidget *parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // Keep the box's own text colour black on white, as the marks assume.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
}

void RichTextBox::setText(const QString &text)
{
    // New text takes the format at the caret, which may be a mark's.
    setCurrentCharFormat(markFormat(false));
    setPlainText(text);
    marked_ = false;
}

QString RichTextBox::text() const
{
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    return raw;
}

QList<Span> RichTextBox::findAll(const QString &what) const
{
    QList<Span> found;
    if (what.isEmpty())
        return found;
    const QString raw = document()->toRawText();
    for (qsizetype pos = raw.indexOf(what, 0, Qt::CaseInsensitive); pos >= 0;
         pos = raw.indexOf(what, pos + what.size(), Qt::CaseInsensitive))
        found.append({int(pos), int(what.size())});
    return found;
}

void RichTextBox::setMarks(const QList<Span> &spans)
{
    if (!marked_ && spans.isEmpty())
        return;
    QTextCursor c(document());
    c.beginEditBlock();
    if (marked_) {
        c.select(QTextCursor::Document);
        c.mergeCharFormat(markFormat(false));
    }
    const QTextCharFormat f = markFormat(true);
    for (const Span &s : spans) {
        c.setPosition(s.pos);
        c.setPosition(s.pos + s.length, QTextCursor::KeepAnchor);
        c.mergeCharFormat(f);
    }
    c.endEditBlock();
    marked_ = !spans.isEmpty();
    if (!marked_)
        return;
    QTextCursor caret(document());
    caret.setPosition(spans.last().pos + spans.last().length);
    setTextCursor(caret);
    ensureCursorVisible();
}

QList<Span> RichTextBox::marks() const
{
    QList<Span> spans;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid() || !isMarked(frag.charFormat()))
                continue;
            if (!spans.isEmpty() && spans.last().pos + spans.last().length == frag.position())
                spans.last().length += frag.length();
            else
                spans.append({frag.position(), frag.length()});
        }
    }
    return spans;
}

}  // namespace logviewer
