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
    : p(platform), commandLine(arguments.join(QLatin1Char(' ')))
{
    frmMain = std::make_unique<FrmMain>(*this);
    menuform = std::make_unique<MenuForm>(*this);
    loading = std::make_unique<LoadingForm>(*this);
    settings = std::make_unique<SettingsForm>(*this);
    log = std::make_unique<LogForm>(*this);
    historyfrm = std::make_unique<HistoryForm>(*this);
    groups = std::make_unique<GroupsForm>(*this);
    for (int i = 0; i < 10; ++i)
        popup[i] = std::make_unique<PopupForm>(*this, i);
    popuplast = std::make_unique<PopupForm>(*this, 10);
}

Client::~Client() = default;

QString Client::path(const QString &relative) const
{
    return QDir(p.programFolder).filePath(relative);
}

int Client::msgBox(const QString &text, int buttons, int icon, const QString &title)
{
    return p.dialogs->msgBox(text, buttons, icon, title.isEmpty() ? Client::title() : title,
                             frmMain.get());
}

QString Client::inputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    return p.dialogs->inputBox(prompt, title, defaultText, frmMain.get());
}
