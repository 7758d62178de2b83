/*
 * Runs the chat program object. Building it makes only the chat window. The settings dialog is
 * made at the first form2() call and initialised once there. Boxes go through the platform's
 * dialogs with the chat window as parent. endProgram acts only once.
 */
#include "chat/chat.h"

#include "chat/form1.h"
#include "chat/form2.h"
#include "common/text.h"

#include <QDir>

Chat::Chat(platform::Platform &platform) : p(platform)
{
    form1 = std::make_unique<Form1>(*this);
}

Chat::~Chat()
{
    // The dialog is a child window of the chat window: it goes first.
    form2_.reset();
    form1.reset();
}

Form2 &Chat::form2()
{
    if (!form2_) {
        form2_ = std::make_unique<Form2>(*this);
        form2_->Form_Initialize();
    }
    return *form2_;
}

QString Chat::path(const QString &name) const
{
    return QDir(p.programFolder).filePath(name);
}

int Chat::msgBox(const QString &text, int buttons, int icon, const QString &title)
{
    return p.dialogs->msgBox(text, buttons, icon, title.isEmpty() ? Chat::title() : title, form1.get());
}

QString Chat::inputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    return p.dialogs->inputBox(prompt, title, defaultText, form1.get());
}

void Chat::showError(int number, const QString &text)
{
    msgBox(common::errorBoxText(number, text));
}

bool Chat::tryLockInstance()
{
    // On failure the lock object is dropped, so `instance` stays null.
    instance = std::make_unique<platform::SingleInstance>(exeFileName(), p.lockFolder);
    if (instance->tryLock())
        return true;
    instance.reset();
    return false;
}

void Chat::endProgram(int code)
{
    // Later calls do nothing, so the first code stands and programEnded is emitted once.
    if (ended)
        return;
    ended = true;
    exitCode = code;
    if (form1)
        form1->stopActivity();
    emit programEnded(code);
}
