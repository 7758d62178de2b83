#include "windows/textviews.h"

#include <QEvent>
#include <QFontMetrics>

namespace textviews {

QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString plainToolTip(const QString &text, int width)
{
    if (text.isEmpty())
        return {};
    // Rich text with every character escaped: a tooltip in plain form would be taken for markup
    // whenever the text looks like it.
    QString html = QStringLiteral("<p style='white-space:pre'>");
    for (qsizetype i = 0; i < text.size(); i += width) {
        if (i > 0)
            html += QStringLiteral("<br>");
        html += text.mid(i, width).toHtmlEscaped();
    }
    return html + QStringLiteral("</p>");
}

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::setText(const QString &text)
{
    full_ = text;
    setToolTip(plainToolTip(text));
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    // Line breaks would make a second line the label has no room for.
    const QString line = oneLine(full_);
    const int room = qMax(0, contentsRect().width() - 2 * margin() - 2);
    QLabel::setText(fontMetrics().elidedText(line, Qt::ElideRight, room));
}

PlainTextView::PlainTextView(QWidget *parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
}

void PlainTextView::setPlainText(const QString &text)
{
    exact_ = text;
    QTextEdit::setPlainText(text);
    rendered_ = QTextEdit::toPlainText();
}

QString PlainTextView::plainText() const
{
    const QString now = QTextEdit::toPlainText();
    if (now == rendered_)
        return exact_;
    // Changed by other means than setPlainText: the view's text with Windows line breaks.
    QString text = now;
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

}  // namespace textviews
