#include "windows/settingsform.h"

#include "core/client.h"
#include "core/frmmain.h"

#include <QFormLayout>
#include <QVBoxLayout>

SettingsForm::SettingsForm(Client &c) : QDialog(nullptr), client(c)
{
    setWindowTitle(QStringLiteral("Tavix Instant Messaging - Settings"));
    auto *top = new QVBoxLayout(this);
    SSTab1 = new QTabWidget(this);
    top->addWidget(SSTab1);

    auto *general = new QWidget;
    auto *g = new QFormLayout(general);
    friendlyname = new QLineEdit;
    portlisten = new QLineEdit;
    portsend = new QLineEdit;
    for (QLineEdit *e : {friendlyname, portlisten, portsend})
        e->setEnabled(false);
    g->addRow(QStringLiteral("My Name"), friendlyname);
    g->addRow(QStringLiteral("IM Listening Port"), portlisten);
    g->addRow(QStringLiteral("IM Sending Port"), portsend);

    auto box = [&](const char *caption) {
        auto *b = new controls::CheckBox(QString::fromLatin1(caption));
        g->addRow(b);
        return b;
    };
    soundon = box("Play Sound when Message Arrives.");
    replytoall = box("When Msg is Sent to All users, Respond to All users.");
    myown = box("When sending to All users, include me.");
    showme = box("Show My Name in user list");
    autostartup = box("Start With Windows");
    ontop = box("Show Pop Ups in front of all other Windows (Requires a restart)");
    startminimized = box("Minimize on Startup");
    userlistfont = box("Small Font in User List");
    startclearusers = box("Clear user cache at startup");
    resetports = box("Reset port after each transmission");
    entersend = box("Press ENTER to Send (Ctrl+Enter for New Line)");
    hidetip = box("Hide Tip");
    autocheckusers = box("Auto Check for users every 30 min");
    watchdog = new controls::CheckBox(QStringLiteral("Use Tavix Watchdog Service"));
    watchdog->hide();
    msgfontsize = new QComboBox;
    msgfontsize->setEditable(true);
    msgfontsize->addItems({"8", "10", "12", "14", "16"});
    msgfontsize->setEditText(QStringLiteral("10"));
    g->addRow(QStringLiteral("Default font size"), msgfontsize);
    SSTab1->addTab(general, QStringLiteral("General "));
    SSTab1->addTab(new QWidget, QStringLiteral("Send Buttons"));
    SSTab1->addTab(new QWidget, QStringLiteral("Response Buttons "));

    auto *autoResp = new QWidget;
    auto *a = new QFormLayout(autoResp);
    for (int i = 0; i < 4; ++i) {
        ar[i] = new QLineEdit;
        if (i < 3)
            a->addRow(QString::number(i + 1), ar[i]);
        else
            ar[i]->hide();
        connect(ar[i], &QLineEdit::textChanged, this, [this] { changed(); });
    }
    ar[0]->setText(QStringLiteral("I'm away from my desk"));
    autoresmaster = new controls::CheckBox(QStringLiteral("Enable Auto Respond"));
    a->addRow(autoresmaster);
    ar3temp = new QLabel;
    a->addRow(QStringLiteral("Auto forward messages to:"), ar3temp);
    autoreply = new controls::CheckBox(QStringLiteral("When forwarding, send Auto Response to orig. sender as well."));
    autoreply->setEnabled(false);
    a->addRow(autoreply);
    SSTab1->addTab(autoResp, QStringLiteral("Auto Resp "));
    SSTab1->addTab(new QWidget, QStringLiteral("Admin"));

    for (controls::CheckBox *b : {replytoall, myown, showme, autostartup, ontop, startminimized, userlistfont,
                                  startclearusers, resetports, entersend, hidetip, autocheckusers,
                                  autoresmaster, autoreply})
        connect(b, &controls::CheckBox::valueChanged, this, [this] { changed(); });
    connect(soundon, &controls::CheckBox::valueChanged, this, [this] { soundon_Click(); });
    connect(msgfontsize, &QComboBox::activated, this, [this] { changed(); });
    acchanged = 0;
}

void SettingsForm::soundon_Click()
{
    acchanged = 1;
    if (client.frmMain)
        client.frmMain->Check2 = soundon->value();
}

void SettingsForm::setAr3temp(const QString &name)
{
    if (ar3temp->text() == name)
        return;
    ar3temp->setText(name);
    ar3temp_Change();
}

void SettingsForm::ar3temp_Change()
{
    autoreply->setEnabled(!ar3temp->text().isEmpty());
}

void SettingsForm::setWavefile(const QString &path)
{
    if (wavefile == path)
        return;
    wavefile = path;
}

void SettingsForm::loadbuttons_Click()
{
    // The buttons file and its defaults come with the quick-message buttons; start-up only makes
    // the call at its place.
}
