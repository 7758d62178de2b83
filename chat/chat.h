#pragma once
// The chat program object: owns the platform services in use, the chat window `Form1` and its
// settings dialog `Form2`. Windows reach each other through it (chat.form1->myname).
#include "platform/platform.h"
#include "platform/singleinstance.h"

#include <QDateTime>
#include <QObject>
#include <memory>

class Form1;
class Form2;

class Chat : public QObject {
    Q_OBJECT
public:
    // Creates the chat window, hidden; nothing is read, bound or shown yet.
    explicit Chat(platform::Platform &platform);
    ~Chat() override;

    platform::Platform &p;
    std::unique_ptr<Form1> form1;

    // The settings dialog, created (and initialised) at its first use, then only hidden and shown.
    Form2 &form2();
    bool hasForm2() const { return bool(form2_); }

    // A file beside the program ("chatsettings.txt", "chat.wav").
    QString path(const QString &name) const;
    QDateTime now() const { return p.clock->now(); }
    // The program's title, the caption of boxes that give none.
    static QString title() { return QStringLiteral("Tavix Chat"); }
    // The executable's file name, also the name of its single-instance lock.
    static QString exeFileName() { return QStringLiteral("tavixchat"); }

    // A message box with the program title when none is given.
    int msgBox(const QString &text, int buttons = platform::OKOnly, int icon = platform::NoIcon,
               const QString &title = QString());
    QString inputBox(const QString &prompt, const QString &title, const QString &defaultText = QString());
    // "Error :" + text + CR LF + "Error #" + number.
    void showError(int number, const QString &text);

    // One copy per user: held from the start-up's test to the end of the program.
    std::unique_ptr<platform::SingleInstance> instance;
    bool tryLockInstance();

    // Ends the program: timers stop and programEnded is emitted (the real program then exits at
    // once); tests read `ended`.
    void endProgram(int code = 0);
    bool ended = false;
    int exitCode = 0;

signals:
    void programEnded(int code);

private:
    std::unique_ptr<Form2> form2_;
};
