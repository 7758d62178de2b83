/*
 * Builds the client object that owns the platform services and every window, and gives the windows
 * shared helpers for file paths, the clock and dialog boxes. The ten numbered message windows and
 * the recall window (number 10) sit in PopupSlot holders. A holder builds its window on the first
 * get() and brings it up to date through the settings window, so settings must exist before any
 * slot is read. askTyped is built on askAgainWhileRefused, which loops between inputBox and
 * msgBox.
 */
#include "core/client.h"

#include "core/frmmain.h"
#include "core/loading.h"
#include "core/menuform.h"
#include "windows/groupsform.h"
#include "windows/historyform.h"
#include "windows/logform.h"
#include "windows/popupform.h"
#include "windows/settingsform.h"

#include <QDir>

Client::Client(platform::Platform &platform, const QStringList &arguments)
    : p(platform), commandLine(arguments.join(QLatin1Char(' '))),
      popup{PopupSlot(*this, 0), PopupSlot(*this, 1), PopupSlot(*this, 2), PopupSlot(*this, 3), PopupSlot(*this, 4),
            PopupSlot(*this, 5), PopupSlot(*this, 6), PopupSlot(*this, 7), PopupSlot(*this, 8), PopupSlot(*this, 9)},
      popuplast(*this, 10)
{
    // frmMain is made first although it is declared last; each window gets the client and none is
    // shown.
    frmMain = std::make_unique<FrmMain>(*this);
    menuform = std::make_unique<MenuForm>(*this);
    loading = std::make_unique<LoadingForm>(*this);
    settings = std::make_unique<SettingsForm>(*this);
    log = std::make_unique<LogForm>(*this);
    historyfrm = std::make_unique<HistoryForm>(*this);
    groups = std::make_unique<GroupsForm>(*this);
}

PopupSlot::PopupSlot(Client &client, int number) : client_(client), number_(number) {}
PopupSlot::~PopupSlot() = default;

PopupForm *PopupSlot::get() const
{
    if (!window_) {
        window_ = std::make_unique<PopupForm>(client_, number_);
        // The flag is true only for slot 10, the recall window held in popuplast.
        client_.settings->bringUpToDate(*window_, number_ == 10);
    }
    return window_.get();
}

void Client::buildPopups()
{
    for (const PopupSlot &slot : popup)
        slot.get();
    popuplast.get();
}

Client::~Client() = default;

QString Client::path(const QString &relative) const
{
    return QDir(p.programFolder).filePath(relative);
}

int Client::msgBox(const QString &text, int buttons, int icon, const QString &title)
{
    // An empty title falls back to the program title; frmMain is the parent of every box.
    return p.dialogs->msgBox(text, buttons, icon, title.isEmpty() ? Client::title() : title,
                             frmMain.get());
}

QString Client::inputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    return p.dialogs->inputBox(prompt, title, defaultText, frmMain.get());
}

QString Client::askTyped(const QString &prompt, const QString &title, const QString &defaultText,
                         const std::function<QString(const QString &)> &refusal)
{
    return askAgainWhileRefused(
        defaultText, [&](const QString &previous) { return inputBox(prompt, title, previous); }, refusal);
}

QString Client::askAgainWhileRefused(const QString &first, const std::function<QString(const QString &)> &ask,
                                     const std::function<QString(const QString &)> &refusal)
{
    QString answer = first;
    // Example: the user types "ab" and refusal gives a reason. The warning shows and the box opens
    // again holding "ab". The loop ends on an empty answer or an empty refusal.
    for (;;) {
        answer = ask(answer);
        if (answer.isEmpty())
            return answer;
        const QString why = refusal(answer);
        if (why.isEmpty())
            return answer;
        msgBox(why, platform::OKOnly, platform::Exclamation);
    }
}
