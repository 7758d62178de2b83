#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace platform {

// Without a GUI application there is no clipboard: setting does nothing and reading gives "".
void Clipboard::setText(const QString &text)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::clipboard()->setText(text);
}

QString Clipboard::text() const
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::clipboard()->text();
    return QString();
}

}  // namespace platform
