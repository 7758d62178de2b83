/*
 * Implements the program object, which holds the platform and the window. It ends the program at
 * most once, keeping the exit code, and builds file paths and message boxes titled with the
 * program's name.
 */
#include "transfer/ferry.h"

#include "platform/singleinstance.h"
#include "transfer/form1.h"

#include <QDir>

Ferry::Ferry(platform::Platform &platform) : p(platform), form1(std::make_unique<Form1>(*this)) {}

Ferry::~Ferry() = default;

void Ferry::endProgram(int code)
{
    if (ended)
        return;
    ended = true;
    exitCode = code;
    emit programEnded(code);
}

QString Ferry::path(const QString &fileName) const { return QDir(p.programFolder).filePath(fileName); }

int Ferry::msgBox(const QString &text, int buttons, int icon)
{
    return p.dialogs->msgBox(text, buttons, icon, title(), form1.get());
}
