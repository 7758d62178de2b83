// Start-up, the own name and every way the chat program ends.
#include "chat/form1.h"

#include "chat/chat.h"
#include "chat/chatprotocol.h"
#include "chat/failure.h"
#include "chat/form2.h"
#include "common/settingsfile.h"
#include "common/settingskey.h"
#include "common/version.h"
#include "platform/codec.h"
#include "platform/udpsocket.h"

#include <QFileInfo>

// Start-up runs in a fixed order. The window is placed before loadlocalsettings_Click, so TOP and
// LEFT from the file override the default place. Settings are read before the name, because a
// MYNAME line fills myname and getmyname_Click then asks nobody. The sockets are bound only after
// the ports have been read.
void Form1::Form_Load()
{
    hide();
    // When another instance holds the lock, the user is told and the program ends before anything
    // is read, shown or bound.
    if (!chat.tryLockInstance()) {
        chat.msgBox(common::alreadyRunningMessage(common::Program::Chat), platform::OKOnly);
        chat.endProgram();
        return;
    }

    // From here on a failing step is reported and start-up goes on with the next.
    auto step = [this](auto &&f) {
        if (const auto failure = tryChatStep(f))
            chat.showError(failure->number, failure->text);
        // False once the step ended the program (such as Cancel in the name box), so Form_Load
        // stops there instead of going on.
        return !chat.ended;
    };

    ListView1->hide();
    chattxt->hide();
    typedtxt->hide();
    myname.clear();

    // Near the bottom right of the screen: 600 twips above and 100 twips left of the design size's
    // corner.
    setTop(screenHeightTwips() - DesignHeight - 600);
    setLeft(screenWidthTwips() - DesignWidth - 100);
    Label4->setText(QStringLiteral("v") + common::programVersion(common::Program::Chat).text());

    QTextCharFormat black;
    black.setFont(arial8());
    black.setForeground(Qt::black);
    black.setFontWeight(QFont::Normal);
    for (QTextEdit *box : {chattxt, typedtxt}) {
        box->setFont(black.font());
        box->setCurrentCharFormat(black);
    }
    t1Color = chatcolor::Red;

    if (!step([&] { loadlocalsettings_Click(); }))
        return;
    // Runs after the settings, so the client settings file and the name box are consulted only
    // when no accepted MYNAME line was read.
    if (!step([&] { getmyname_Click(); }))
        return;

    setWindowTitle(Chat::title());
    grow();
    repaint();
    chattxt->show();
    typedtxt->show();
    ListView1->show();

    // A port in use ends the program after the settings dialog, where the ports can be changed.
    if (const auto failure = tryChatStep([&] { bindSockets(); })) {
        if (failure->addressInUse) {
            // bindStage still names the socket whose bind failed; "DiscoveryPort1" means SckUDP1,
            // so its local port DiscoveryPort1 is the one reported.
            const int port = bindStage == QLatin1String("DiscoveryPort") ? DiscoveryPort : DiscoveryPort1;
            chat.msgBox(QStringLiteral("Port ") + QString::number(port) +
                        QStringLiteral(" is in use.\r\nPlease assign different port #"));
            // Check4 = 1 holds the receive queue (startQueue and Timer3_Timer return early) while
            // the settings dialog is open.
            Check4 = 1;
            chat.form2().exec();
            chat.endProgram();
            return;
        }
        chat.showError(failure->number, failure->text);
    }
    if (chat.ended)
        return;

    step([&] { send(chatproto::signOnNotice(user, chat.now())); });
    if (chat.ended)
        return;
    step([&] {
        // The user's own sign-on line is shown in green, and the colour is set back to black for
        // what follows.
        t1 = user + chatproto::SignedOn + QStringLiteral(" (") + chatproto::stamp(chat.now()) + QLatin1Char(')');
        t1Color = chatcolor::Green;
        appendTranscript(t1 + QStringLiteral("\r\n"), t1Color);
        t1Color = chatcolor::Black;
        setText1(QString::number(transcriptLength()));
    });
    Label3->setText(statusLine());
}

void Form1::setName(const QString &name)
{
    // Stored upper-cased through the code page; user is the protocol prefix built from that form.
    myname = platform::cp1252::toUpper(name);
    user = chatproto::prefix(myname);
    // While Setup is open, each name taken there is added once, so datagrams for any of them are
    // still accepted.
    if (setupNames && !setupNames->contains(myname))
        setupNames->append(myname);
}

QString Form1::askName(const QString &prompt, const QString &title, const QString &defaultText)
{
    // Asks again after every refusal, with the same default, until an accepted name, an empty
    // answer or the program's end.
    for (;;) {
        const QString answer = chat.inputBox(prompt, title, defaultText);
        if (answer.isEmpty() || chat.ended)
            return answer;
        const QString refusal = chatproto::nameRefusal(answer);
        if (refusal.isEmpty())
            return answer;
        chat.msgBox(refusal, platform::OKOnly, platform::Exclamation);
    }
}

void Form1::getmyname_Click()
{
    // Order of sources: a name already read from the own file, then the last MYNAME value of the
    // client settings file, then the box with the system user name as default.
    if (myname.isEmpty()) {
        if (QFileInfo::exists(chat.path(common::SettingsFileName.toString()))) {
            const common::SettingsFile client = common::SettingsFile::read(chat.p.programFolder);
            // The client's name rule lets through names the chat cannot carry: such a name
            // counts as none, and the box asks.
            if (const auto name = client.value(common::MyNameKey, common::SettingsFile::Pick::Last);
                name && chatproto::nameRefusal(*name).isEmpty())
                setName(*name);
        }
        if (myname.isEmpty()) {
            const QString answer = askName(QStringLiteral("No username found\r\n\r\nPlease enter your name:"),
                                           QStringLiteral("Create Username"), chat.p.env.userName());
            // An empty answer ends the program with nothing sent and nothing saved.
            if (answer.isEmpty()) {
                closeSockets();
                chat.endProgram();
                return;
            }
            setName(answer);
        }
    }
    // Reached whenever the program goes on, even when myname was already set.
    SAVELOCALSETTINGS_Click();
}

void Form1::grow()
{
    resize(0, 0);
    show();
    // Eleven sizes, 0 to 5000 twips in steps of 500, each at least 1 pixel and each repainted.
    for (int s = 0; s <= 5000; s += 500) {
        resize(qMax(1, twipsToPx(s)), qMax(1, twipsToPx(s)));
        repaint();
    }
    resize(twipsToPx(FormWidth), twipsToPx(FormHeight));
}

void Form1::shrink()
{
    // From FormWidth down in steps of 500 while at least 175; FormWidth 5000 gives 5000, 4500 …
    // 500, then 1 by 1 pixel.
    for (int s = FormWidth; s >= 175; s -= 500) {
        resize(qMax(1, twipsToPx(s)), qMax(1, twipsToPx(s)));
        repaint();
    }
    resize(1, 1);
}

void Form1::closeSockets()
{
    SckUDP->close();
    SckUDP1->close();
}

void Form1::stopActivity()
{
    Timer3.stop();
    closing_ = true;
    hide();
}

bool Form1::endAgreed()
{
    // Any answer but Yes leaves the program running, with nothing sent.
    if (chat.msgBox(QStringLiteral("Are you Sure you want to End Tavix Chat?"), platform::YesNo, platform::Question,
                    QStringLiteral("Exit Tavix Chat")) != platform::Yes)
        return false;
    signOffAndSave();
    return true;
}

void Form1::signOffAndSave(bool quiet)
{
    // Whatever fails on the way out, the program still saves and ends.
    (void)tryChatStep([&] { signoffoldname_Click(); });
    // Closed after the sign-off has been sent, since send uses SckUDP1.
    closeSockets();
    if (!quiet)
        SAVELOCALSETTINGS_Click();
    else if (const auto failure = writeLocalSettings())
        qWarning("Session end: %s was not saved: %s", qPrintable(SettingsFileName), qPrintable(failure->text));
}

void Form1::sessionEnd()
{
    // Guards against signing off and ending a second time.
    if (chat.ended)
        return;
    // Before the own name is settled nothing was sent and nothing is saved, as with Cancel there.
    if (myname.isEmpty())
        closeSockets();
    else
        signOffAndSave(true);
    chat.endProgram();
}

void Form1::closebtn_Click()
{
    if (!endAgreed())
        return;
    // The shrinking runs only after the sign-off and the save.
    shrink();
    chat.endProgram();
}

bool Form1::Form_Unload()
{
    // False keeps the window open.
    if (!endAgreed())
        return false;
    chat.endProgram();
    return true;
}
