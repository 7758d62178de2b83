// The preferences window's buttons: Save and Cancel, name and port changes, the sound file, the
// forward target, and the admin tasks (Auto Clean, Reset All Data, Transfer).
#include "windows/settingsform.h"

#include "common/displayname.h"
#include "common/fontsize.h"
#include "common/text.h"
#include "core/client.h"
#include "core/frmmain.h"
#include "core/logline.h"
#include "core/menuform.h"
#include "core/stepfailure.h"
#include "platform/codec.h"
#include "platform/textfile.h"
#include "platform/udpsocket.h"
#include "windows/fwdtofrm.h"

#include <QFile>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include <vector>

template <typename F>
bool SettingsForm::step(F &&f)
{
    const std::optional<StepFailure> failure = tryStep(std::forward<F>(f));
    if (!failure)
        return true;
    // The Tools menu's guard is held while this window is open: the box needs none of its own.
    client.msgBox(common::errorBoxText(failure->number, failure->text));
    return false;
}

bool SettingsForm::typedTextsFit()
{
    struct Field { QLineEdit *edit; const char16_t *what; };
    std::vector<Field> fields{{msgfontsize->lineEdit(), u"font size"}};
    for (int i = 0; i < 3; ++i)
        fields.push_back({ar[i], u"auto-response text"});
    for (int i = 1; i <= buttonsfile::Count; ++i) {
        fields.push_back({qsend[i].edit, u"button label"});
        fields.push_back({qsendtext[i].edit, u"button text"});
    }
    // Shows the field in its tab with its text selected, for the user to mend it, and says why.
    const auto refuse = [this](QLineEdit *edit, const QString &refusal) {
        for (int t = 0; t < SSTab1->count(); ++t)
            if (SSTab1->widget(t)->isAncestorOf(edit))
                SSTab1->setCurrentIndex(t);
        edit->setFocus();
        edit->selectAll();
        client.msgBox(refusal, platform::OKOnly, platform::Exclamation);
        return false;
    };
    for (const Field &f : fields) {
        const QString refusal = common::codePageRefusal(f.edit->text(), f.what);
        if (!refusal.isEmpty())
            return refuse(f.edit, refusal);
    }
    // A size the windows cannot show would be read back as no size at all.
    const QString sizeRefusal = common::messageFontSizeRefusal(msgfontsize->currentText());
    if (!sizeRefusal.isEmpty())
        return refuse(msgfontsize->lineEdit(), sizeRefusal);
    return true;
}

void SettingsForm::savebtn_Click()
{
    FrmMain &m = *client.frmMain;
    // Nothing is written while a typed text holds a character the files cannot.
    if (!typedTextsFit())
        return;
    // A file that cannot be written keeps the window open with what the user typed, and the log
    // does not claim a save.
    if (!step([&] { m.saveallsettings_Click(); }))
        return;
    m.addLog(LogLine::note(client.now(), QStringLiteral(" Settings changed and saved.")));
    if (fwdchange == 1)
        acchanged = 1;
    fwdchange = 0;
    if (acchanged == 1) {
        m.allusers->clear();
        step([&] { m.loadusers_Click(); });
        m.getusersSafely();
    }
    acchanged = 0;
    m.showAwayAnswer();
    if (!step([&] { SAVEBUTTONS_Click(); }))
        return;
    step([&] { loadbuttons_Click(); });
    done(QDialog::Accepted);
}

void SettingsForm::cancelbtn_Click()
{
    fwdchange = 0;
    acchanged = 0;
    step([&] { client.frmMain->loadusers_Click(); });
    step([&] { loadbuttons_Click(); });
    done(QDialog::Rejected);
}

void SettingsForm::reject()
{
    cancelbtn_Click();
}

void SettingsForm::Command1_Click()
{
    FrmMain &m = *client.frmMain;
    step([&] { m.Command1_Click(); });
    friendlyname->setText(m.friendlyname->text());
}

void SettingsForm::Command2_Click()
{
    step([&] { client.frmMain->changeports1_Click(); });
    getstats_Click();
}

void SettingsForm::Command3_Click()
{
    step([&] { client.frmMain->changeports2_Click(); });
    getstats_Click();
}

void SettingsForm::Command6_Click()
{
    client.frmMain->soundtest_Click();
}

void SettingsForm::GlyphButton9_Click()
{
    const auto isWave = [](const QString &name) { return name.right(4).toLower() == QLatin1String(".wav"); };
    // settings.txt holds the path in the code page: a wave file under a path it cannot hold is
    // refused and the dialog opens again on it. Cancelling leaves the name it started with.
    QString name = client.askAgainWhileRefused(
        wavefile,
        [this](const QString &previous) {
            return client.p.dialogs->openFileName(QStringLiteral("Select Sound file"), previous,
                                                  QStringLiteral("All Files (*.*)|*.*|Wave Files (*.wav)|*.wav"), 2,
                                                  this);
        },
        [&](const QString &chosen) {
            return isWave(chosen) ? common::codePageRefusal(chosen, u"sound file path") : QString();
        });
    if (name.isEmpty())
        name = wavefile;
    if (!name.isEmpty() && isWave(name)) {
        acchanged = 1;
        setWavefile(name);
    }
}

void SettingsForm::GlyphButton8_Click()
{
    if (!fwdtofrm)
        fwdtofrm = std::make_unique<FwdToFrm>(client, this);
    // Edits made before the picker opened (a forward target saved in it earlier among them) stay
    // marked: whatever the picker's answer, the next Save applies them.
    const bool pending = acchanged == 1 || fwdchange == 1;
    fwdtofrm->fill();
    fwdtofrm->exec();
    fwdtofrm.reset();
    // The picker was one of the client's own windows over this one: closing it activates this one.
    if (isVisible())
        Form_Activate();
    if (pending)
        acchanged = 1;
}

void SettingsForm::autoclean_Click()
{
    FrmMain &m = *client.frmMain;
    step([&] { m.writeClientFile(client.path(QStringLiteral("users.txt")), {m.ownUsersLine()}); });
    acchanged = 1;
    m.getusersSafely();
}

void SettingsForm::Command4_Click()
{
    FrmMain &m = *client.frmMain;
    MenuForm &tray = *client.menuform;
    // The sockets stay bound while the question is open: what arrives meanwhile waits in the
    // queue behind the Tools menu's guard.
    const int answer = client.msgBox(QStringLiteral("Are you Sure?"), platform::YesNo, platform::NoIcon,
                                     QStringLiteral("Reset All"));
    if (answer != platform::Yes) {
        if (m.SckUDP->state() != platform::sock::Open) {
            try {
                m.bindListening();
            } catch (const platform::SocketError &) {
                client.msgBox(QStringLiteral("Port ") + QString::number(m.ListenPort) + QStringLiteral(" is in use."));
            }
        }
        return;
    }

    QStringList kept;
    for (const char *name : {"settings.txt", "users.txt", "buttons.txt", "groups.txt"}) {
        const QString path = client.path(QString::fromLatin1(name));
        if (QFile::exists(path) && !QFile::remove(path))
            kept << QString::fromLatin1(name);
    }
    m.SckUDP->close();
    if (!kept.isEmpty())
        client.msgBox(QStringLiteral("Could not delete ") + kept.join(QStringLiteral(", ")) + QStringLiteral("."));
    client.msgBox(QStringLiteral("Please Restart Tavix Instant Messaging"));
    m.SckUDP->close();
    m.SckUDP1->close();
    // The running log is no configuration: it stays, with every entry, for the next start.
    if (const auto failure = m.keepRunningLog())
        m.tellLogFailure(*failure);
    tray.unloadmecommand_Click();
    tray.endProgram();
    hide();
}

void SettingsForm::GlyphButton5_Click()
{
    // A failure to start is ignored: the button is only there while the program is.
    (void)client.p.shell->startProgram(transferProgram());
}
