#pragma once
// Views of peer text for the client's windows. Peer text is always shown as plain text: a label
// never interprets it as markup and never grows with it, and a text view hands back the text it
// was given, character for character (CR LF, lone CR and all), not the view's own rendering.
#include <QLabel>
#include <QString>
#include <QTextEdit>

namespace textviews {

// The text on one line: each line break (CR LF, CR or LF) becomes one blank.
QString oneLine(QString text);

// A tooltip showing the text as plain text, broken into lines of at most `width` characters so
// that a long text without blanks still fits on the screen.
QString plainToolTip(const QString &text, int width = 80);

// A one-line label of fixed size: the text is elided to the label's width, the whole text is in
// the tooltip. text() gives the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return full_; }
    void clear() { setText(QString()); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();
    QString full_;
};

// A read-only text view that keeps the exact text it was given. plainText() gives that text;
// toPlainText() gives the view's rendering (line breaks as LF), whose positions are the
// document's positions.
class PlainTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit PlainTextView(QWidget *parent = nullptr);
    void setPlainText(const QString &text);
    void clear() { setPlainText(QString()); }
    QString plainText() const;

private:
    QString exact_;      // as given
    QString rendered_;   // toPlainText() right after it was given
};

}  // namespace textviews
