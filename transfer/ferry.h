#pragma once
// The transfer utility's program object: owns the platform services in use and the window Form1,
// which reaches them through it.
#include "platform/platform.h"

#include <QObject>
#include <memory>

class Form1;
namespace platform { class SingleInstance; }

class Ferry : public QObject {
    Q_OBJECT
public:
    // Creates the window, hidden; nothing is read, bound or shown until Form1::Form_Load.
    explicit Ferry(platform::Platform &platform);
    ~Ferry() override;

    platform::Platform &p;
    std::unique_ptr<Form1> form1;
    std::unique_ptr<platform::SingleInstance> instance;   // held while this copy runs

    bool ended = false;   // the program has ended (a second copy, a port in use, a restart)
    int exitCode = 0;
    void endProgram(int code = 0);

    // A file beside the program.
    QString path(const QString &fileName) const;
    static QString title() { return QStringLiteral("Send Config"); }
    // A message box with the program's title.
    int msgBox(const QString &text, int buttons = platform::OKOnly, int icon = platform::NoIcon);

    static QString exeFileName() { return QStringLiteral("cfgferry"); }
    // The client, looked for among the running programs and started again after an install.
    static QString clientExeName() { return QStringLiteral("tavixim"); }

signals:
    void programEnded(int code);
};
