#pragma once
// The box that shows a log: plain text whose spans can be marked red and bold. Read-only; its text
// keeps the log's CR LF line ends, and positions count each line end as one character, as the
// document does.
#include <QList>
#include <QString>
#include <QTextEdit>

namespace logviewer {

struct Span {
    int pos = 0;
    int length = 0;
    bool operator==(const Span &) const = default;
};

class RichTextBox : public QTextEdit {
    Q_OBJECT
public:
    explicit RichTextBox(QWidget *parent = nullptr);

    // Replaces the text (CR LF line ends) without marks.
    void setText(const QString &text);
    // An empty box (hides QTextEdit::clear, which would keep the caret's format).
    void clear() { setText(QString()); }
    // The text with CR LF line ends.
    QString text() const;
    bool isEmpty() const { return document()->isEmpty(); }

    // Every match of `what`, case ignored, from the first character on, none overlapping another.
    QList<Span> findAll(const QString &what) const;
    // Every character black and not bold but the spans, which are marked red and bold; the caret
    // goes to the end of the last one. One change of the document, so it is laid out once.
    void setMarks(const QList<Span> &spans);
    // Every character black and not bold.
    void removeMarks() { setMarks({}); }
    // The marked spans in text order; touching spans read as one.
    QList<Span> marks() const;

private:
    bool marked_ = false;   // some characters may be marked
};

}  // namespace logviewer
