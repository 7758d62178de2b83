#pragma once
// A log viewer on test doubles: its own program folder (a copy of a fixture folder from data/),
// user profile, lock folder, scripted dialogs and a recording shell.
#include "logviewer/form1.h"
#include "logviewer/logviewer.h"
#include "platform/platform.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class TestViewer {
public:
    // fixture: a folder under the tests' data folder copied as the program folder; empty gives a
    // program folder with an empty "logs" folder.
    explicit TestViewer(const QString &fixture = QString());
    ~TestViewer();

    QTemporaryDir dir;   // holds app/ (the program folder), home/ (the profile) and lock/
    std::unique_ptr<platform::Platform> plat;
    std::unique_ptr<logviewer::LogViewer> viewer;
    platform::ScriptedDialogs *dialogs = nullptr;
    platform::RecordingShell *shell = nullptr;

    logviewer::Form1 &form() const { return *viewer->form1; }
    void start() const { form().Form_Load(); }

    QString app(const QString &relative = QString()) const;       // in the program folder
    QString logs(const QString &fileName = QString()) const;      // in its "logs" folder
    QString profile() const;
    // Writes a log of these lines (CR LF after each, Windows-1252).
    void writeLog(const QString &fileName, const QStringList &lines) const;

    // The dates of the rows as shown, in list order.
    QStringList rowDates() const;
    // Clicks row `row` of the list as the user does.
    void clickRow(int row) const;
    // Types the whole search text as the user does, one character at a time.
    void type(const QString &text) const;
};

QByteArray fileBytes(const QString &path);
