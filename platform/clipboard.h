/*
 * Clipboard passes text to the system clipboard only when a GUI application runs; MemoryClipboard
 * overrides both calls to keep the text in its own field instead.
 */
#pragma once
#include <QString>

namespace platform {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString &text);
    virtual QString text() const;
};

class MemoryClipboard : public Clipboard {
public:
    // Replaces the held text; text() returns it unchanged, empty until set.
    void setText(const QString &t) override { text_ = t; }
    QString text() const override { return text_; }
private:
    QString text_;
};

}  // namespace platform
