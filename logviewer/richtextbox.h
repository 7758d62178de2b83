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
    // The text with CR LF line ends.
    QString text() const;
    bool isEmpty() const { return document()->isEmpty(); }

    // Every match of `what`, case ignored, from the first character on, none overlapping another.
    QList<Span> findAll(const QString &what) const;
    // Marks the spans red and bold and moves the caret to the end of the last one.
    void mark(const QList<Span> &spans);
    // Every character black and not bold.
    void removeMarks();
    // The marked spans in text order; touching spans read as one.
    QList<Span> marks() const;
};

}  // namespace logviewer
