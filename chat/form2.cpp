/*
 * Settings dialog, modal over Form1, where the user changes their name and the two ports. Each
 * change acts on Form1 at once: a sign-off notice goes out first, then the new value is set and
 * the settings file rewritten. Form_Initialize clears the changed and port1changed flags and fills
 * the read-only boxes. Every way of closing the dialog goes through GlyphButton1_Click, which
 * reads the flags. After a port change it ends the whole program; after a name change it hands on
 * to Form1's GlyphButton1_Click.
 */
#include "chat/form2.h"

#include "chat/chat.h"
#include "chat/chatprotocol.h"
#include "chat/failure.h"
#include "chat/form1.h"

#include <QCloseEvent>

namespace {

const char *const Style = R"(
QDialog { background: #ebe9ed; }
QPushButton {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #e3eaf3);
  border: 1px solid #9fb3cc; border-radius: 3px; color: #1d3557;
  text-align: left; padding-left: 8px;
}
QPushButton:hover { background: #f2f7fd; border-color: #1f6fd1; }
QPushButton:pressed { background: #d6e3f3; }
QPushButton#GlyphButton1 { text-align: center; padding-left: 0; }
QLineEdit { border: 1px solid #c3cdd9; background: #fbfcfe; color: #1d2b3a; padding: 0 2px; }
)";

}  // namespace

// Parented to the main window, with a title bar and a close button as its only window controls.
Form2::Form2(Chat &c)
    : QDialog(c.form1.get(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      chat(c)
{
    setWindowTitle(QStringLiteral("Tavix Chat - Settings"));
    setModal(true);
    setFont(Form1::arial8());
    setStyleSheet(QString::fromLatin1(Style));
    // Sizes and places are given in twips and converted to pixels, as on Form1.
    setFixedSize(Form1::twipsToPx(3585), Form1::twipsToPx(1950));

    changename = Form1::place(new QPushButton(QStringLiteral("Change My Name"), this), 120, 135, 3360, 375);
    changeport1 = Form1::place(new QPushButton(QStringLiteral("Change Sending Port"), this), 120, 585, 3360, 345);
    changeport2 = Form1::place(new QPushButton(QStringLiteral("Change Listening Port"), this), 120, 1005, 3360, 345);
    // The boxes only show the values their buttons change.
    Text1 = Form1::place(new QLineEdit(this), 2145, 210, 1305, 210);
    Text2 = Form1::place(new QLineEdit(this), 2145, 645, 1305, 210);
    Text3 = Form1::place(new QLineEdit(this), 2145, 1065, 1305, 210);
    for (QLineEdit *box : {Text1, Text2, Text3}) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
    }
    GlyphButton1 = Form1::place(new QPushButton(QStringLiteral("Close"), this), 1335, 1515, 915, 345);
    GlyphButton1->setObjectName(QStringLiteral("GlyphButton1"));
    for (QPushButton *b : {changename, changeport1, changeport2, GlyphButton1}) {
        // With auto-default off, Enter does not click whichever button has focus.
        b->setAutoDefault(false);
        b->setFont(font());
    }
    for (QLineEdit *box : {Text1, Text2, Text3})
        box->setFont(font());

    connect(changename, &QPushButton::clicked, this, &Form2::changename_Click);
    connect(changeport1, &QPushButton::clicked, this, &Form2::changeport1_Click);
    connect(changeport2, &QPushButton::clicked, this, &Form2::changeport2_Click);
    connect(GlyphButton1, &QPushButton::clicked, this, &Form2::GlyphButton1_Click);
}

void Form2::Form_Initialize()
{
    // Both flags start at zero on each initialisation, so Close acts only on changes made since
    // then.
    changed = 0;
    port1changed = 0;
    Text1->setText(chat.form1->myname);
    showPorts();
}

void Form2::showPorts()
{
    Text2->setText(QString::number(chat.form1->DiscoveryPort));
    Text3->setText(QString::number(chat.form1->DiscoveryPort1));
}

void Form2::changename_Click()
{
    Form1 &f = *chat.form1;
    // The current name is the default; an empty answer (Cancel) leaves everything unchanged.
    const QString answer = f.askName(QStringLiteral("Change User Name\r\n\r\nPlease enter your name:"),
                                     Chat::title(), f.myname);
    if (answer.isEmpty())
        return;
    // The sign-off goes out under the old name before setName replaces user; a failure is reported
    // but the rename goes on.
    if (const auto failure = tryChatStep([&] { f.signoffoldname_Click(); }))
        chat.showError(failure->number, failure->text);
    f.setName(answer);
    changed = 1;
    f.SAVELOCALSETTINGS_Click();
    // Shows the stored form, upper-cased by setName.
    Text1->setText(f.myname);
}

void Form2::changeport1_Click()
{
    changePort(true);
}

void Form2::changeport2_Click()
{
    changePort(false);
}

// "Change Sending Port" changes the listening port and "Change Listening Port" the sending port,
// each the port shown beside it. The sockets keep their ports until the next start.
void Form2::changePort(bool listening)
{
    Form1 &f = *chat.form1;
    const QString prompt = (listening ? QStringLiteral("Change Sending Port") : QStringLiteral("Change Listening Port")) +
                           QStringLiteral("\r\n\r\nThis will require Tavix Chat to be Re-started\r\n\r\nPlease enter New Port#:");
    const QString answer =
        chat.inputBox(prompt, Chat::title(), QString::number(listening ? f.DiscoveryPort : f.DiscoveryPort1));
    if (answer.isEmpty())
        return;
    const std::optional<int> port = chatproto::portNumber(answer);
    // No port from portNumber means the answer is refused and nothing is sent or changed.
    if (!port) {
        chat.msgBox(QStringLiteral("Please enter a port number from 1 to 65535."), platform::OKOnly,
                    platform::Exclamation);
        return;
    }
    // The sign-off goes out while user and the bound sockets are unchanged.
    if (const auto failure = tryChatStep([&] { f.send(chatproto::signOffNotice(f.user, chat.now(), true)); }))
        chat.showError(failure->number, failure->text);
    if (listening)
        f.setListeningPort(*port);
    else
        f.setSendingPort(*port);
    f.SAVELOCALSETTINGS_Click();
    port1changed = 1;
    showPorts();
}

void Form2::GlyphButton1_Click()
{
    Form1 &f = *chat.form1;
    // After a port change the sockets are closed, the settings saved again and the program ended;
    // done still runs so that exec returns.
    if (port1changed == 1) {
        f.closeSockets();
        chat.msgBox(QStringLiteral("Tavix Chat will now Close.\r\n\r\nPlease restart Tavix Chat"));
        f.SAVELOCALSETTINGS_Click();
        hide();
        chat.endProgram();
        done(QDialog::Accepted);
        return;
    }
    if (changed == 1) {
        // changed is cleared afterwards, so a later Close does not repeat the hand-on.
        f.GlyphButton1_Click();
        changed = 0;
    }
    done(QDialog::Accepted);
}

// Closing the dialog by its caption or Escape is its "Close".
void Form2::closeEvent(QCloseEvent *event)
{
    // Ignored so that Qt does not close the window itself; GlyphButton1_Click closes it through
    // done.
    event->ignore();
    GlyphButton1_Click();
}

void Form2::reject()
{
    // Escape takes the same path as the Close button.
    GlyphButton1_Click();
}
