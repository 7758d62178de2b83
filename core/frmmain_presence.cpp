// The user directory kept from presence datagrams.
#include "core/frmmain.h"

#include "core/client.h"
#include "core/controls.h"
#include "core/module1.h"
#include "common/displayname.h"
#include "common/text.h"
#include "windows/groupsform.h"
#include "windows/settingsform.h"
#include "platform/codec.h"

int FrmMain::directoryIndex(const QString &address) const
{
    for (int i = 0; i < userlist.size(); ++i)
        if (userlist[i].contains(address))
            return i;
    return -1;
}

void FrmMain::showUserName(const QString &name)
{
    // A peer called ALL is not listed: choosing "All" always means everyone. It stays in the
    // directory, and its messages show and are answered under its address.
    if (common::isAllName(name) || controls::findNoCase(allusers, name) >= 0)
        return;
    if (name != friendlyname->text() || client.settings->showme->value() == 1)
        controls::addSorted(allusers, common::properCase(name));
}

void FrmMain::hideUserName(const QString &name)
{
    for (int i = allusers->count() - 1; i >= 0; --i)
        if (allusers->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            delete allusers->takeItem(i);
}

void FrmMain::PresenceUpdate(const QString &CurrentMessage)
{
    const std::optional<Module1::Presence> p = Module1::parsePresence(CurrentMessage);
    if (!p)
        return;
    const QString &address = p->address;
    const QString &name = p->name;

    if (p->marker == Module1::SignOffMarker) {
        for (const QString &entry : std::as_const(userlist)) {
            if (!entry.contains(address) || platform::cp1252::toUpper(Module1::entryName(entry)) != name)
                continue;
            hideUserName(name);
            statustext->setText(name + QStringLiteral(" has signed off"));
        }
        return;
    }

    const bool query = p->marker == Module1::QueryMarker;
    const QString reply = Module1::ReplyMarker + user + QStringLiteral("=") + friendlyname->text();
    if (query)
        send(reply);

    const int found = directoryIndex(address);
    if (found >= 0 && platform::cp1252::toUpper(Module1::entryName(userlist[found])) == name) {
        showUserName(name);
        return;
    }
    if (found >= 0) {
        // A renamed user: the old name leaves the visible list, every other name and the
        // selection stay.
        hideUserName(Module1::entryName(userlist.takeAt(found)));
    } else {
        if (query)
            send(reply);
        // The directory is bounded: past MaxDirectory entries new addresses are answered but not kept.
        if (userlist.size() >= MaxDirectory)
            return;
    }

    controls::addSorted(userlist, address + QStringLiteral("=") + name);
    // A group member the client did not know by this name is a recipient from now on.
    if (client.groups)
        client.groups->memberLearned(address, name);
    showUserName(name);
    saveDirectory();
}
