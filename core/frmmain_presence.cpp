// The user directory kept from presence datagrams.
#include "core/frmmain.h"

#include "core/client.h"
#include "core/controls.h"
#include "core/module1.h"
#include "common/text.h"
#include "windows/settingsform.h"
#include "platform/codec.h"

void FrmMain::PresenceUpdate(const QString &CurrentMessage)
{
    const int pos = CurrentMessage.indexOf(QLatin1Char('='));
    if (pos < 0)
        return;
    const QString marker = CurrentMessage.left(3);
    const QString address = platform::cp1252::toUpper(CurrentMessage.mid(3, pos - 3));
    const QString name = platform::cp1252::toUpper(CurrentMessage.mid(pos + 1));
    // Only a well-formed address and a one-line name are taken: anything else could match or forge
    // directory entries and users-file lines.
    if (!Module1::isUserAddress(address) || name.contains(QLatin1Char('\r')) ||
        name.contains(QLatin1Char('\n')) || name.contains(QChar(0)))
        return;

    if (marker == QLatin1String("-**")) {
        for (const QString &entry : std::as_const(userlist)) {
            if (!entry.contains(address) || platform::cp1252::toUpper(Module1::entryName(entry)) != name)
                continue;
            for (int i = allusers->count() - 1; i >= 0; --i)
                if (allusers->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
                    delete allusers->takeItem(i);
            statustext->setText(name + QStringLiteral(" has signed off"));
        }
        return;
    }

    const bool query = marker == QLatin1String("***");
    const QString reply = QStringLiteral("**-") + user + QStringLiteral("=") + friendlyname->text();
    if (query)
        send(reply);

    int found = -1;
    for (int i = 0; i < userlist.size(); ++i)
        if (userlist[i].contains(address)) {
            found = i;
            break;
        }

    if (found >= 0 && platform::cp1252::toUpper(Module1::entryName(userlist[found])) == name) {
        if (controls::findNoCase(allusers, name) >= 0)
            return;
        if (name != friendlyname->text() || client.settings->showme->value() == 1)
            controls::addSorted(allusers, common::properCase(name));
        return;
    }
    if (found >= 0)
        userlist.removeAt(found);
    else if (query)
        send(reply);

    controls::addSorted(userlist, address + QStringLiteral("=") + name);
    allusers->setUpdatesEnabled(false);
    allusers->clear();
    allusers->setUpdatesEnabled(true);
    saveusers_Click();
}
