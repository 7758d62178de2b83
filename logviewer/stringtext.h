#pragma once

#include <QAccessibleTextInterface>
#include <QRect>
#include <QString>

namespace logviewer {

// A string seen as accessible text: Qt's own rules for characters, words, sentences and lines walk
// it as they walk a whole text box's. No selection, cursor, geometry or attributes.
class StringText : public QAccessibleTextInterface {
public:
    explicit StringText(QString text) : text_(std::move(text)) {}
    QString text(int start, int end) const override { return text_.mid(start, end - start); }
    int characterCount() const override { return int(text_.size()); }
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *start, int *end) const override
    {
        *start = *end = -1;
        return QString();
    }

private:
    QString text_;
};

}  // namespace logviewer
