// Test-only driver: a real client (real sockets, real files in the folder given) that takes one
// command per line on standard input and answers each with lines on standard output. Boxes are
// answered by their first button unless a command scripts them (see "boxes"). Never installed.
//
//   start NAME            the client's whole start-up (the tray window's load); NAME answers the
//                         first-run prompt; answers "ok", or "ended N" when the start-up ended it
//   raw HEX               sends a datagram through the sending socket
//   burst N HEX           sends N datagrams in a tight loop, each the text + " " + its number
//   away TEXT | away -    away mode with that auto-response text (HEX of UTF-8), or off
//   set BOX 0|1           a preference check box: myown replytoall showme autoreply resetports
//   idle MS               runs the event loop until the queue is empty and the dispatcher stopped
//   select HEX,HEX...     selects those display names in the user list (users tab), "-" none
//   all                   ticks "Send to All Users" (users tab)
//   group HEX HEXMEMBERS  defines group slot 0 named HEX with members (display names, comma-
//                         separated HEX) and selects it on the groups tab
//   send HEX              types the text into the compose box and presses Send
//   tools N               chooses entry N of the Tools menu (4: Configure Groups); answers just
//                         before the window it opens is shown, so the commands that follow act in it
//   click LIST HEX [ctrl] a mouse click (with "ctrl": a Ctrl+click) on the row that shows that name
//                         in a list: groups, members or available of the groups window, or grouptab,
//                         the main window's groups tab (shown by a click on its tab first), or
//                         users, the main window's users tab (the same)
//   blank LIST            a mouse click on the blank space below the list's rows
//   backtab               a click on the groups tab, one into the compose box, then Shift+Tab;
//                         "ok" and the focused list (grouptab, users) or "other"
//   press HEX             a mouse click on the groups window's button with that caption
//   savelog               View Logs (Tools menu), then a mouse click on the log window's "Save Log Now"
//   input HEX             the text the next input box is answered with
//   reply N HEX           answers what message window N shows (through the reply path)
//   answer N HEX          types the answer into message window N and presses its Send; "ok" when
//                         the window closed, "open" when it stayed open
//   forward N HEX,HEX...  message window N's Forward, then those display names selected and Send
//   recall I HEX          history row I (from 0) recalled into the recall window, answered with
//                         HEX by its Send; "ok" when the window closed, "open" when it stayed open
//   dblclick I HEX        the history window shown, a click and a double click on row I (from 0);
//                         in the recall window that opens, its reply box's text replaced by HEX
//                         typed (Ctrl+A, keys) and Send clicked; "ok" when it closed, "open" when
//                         it stayed open, "error no window" when none opened
//   window N              message window N: shown 0|1, caption, sender, sent-to-all mark, the
//                         thread exactly, the reply box, the black (own) spans "from-to,...";
//                         each line HEX of UTF-8, then "end 7"
//   timedsend HEX         as send; answers "ok T" with T the wall clock in ms just before the send
//   shows                 the wall-clock ms of every message window shown so far, then "end N"
//   dismiss               closes every message window (the close-all button)
//   close yes|no|cancel   the main window's close box, answered so
//   boxes                 the texts of every box shown so far, then "end N"
//   log | popups | history | users | status    dumps state, each line HEX of UTF-8, then "end N"
//   arrivals | logged     the wall-clock ms of every datagram taken in / log entry added, then "end N"
//   queue                 "ok QUEUED DROPPED REPEATS IGNORED CPU" (CPU: the process's ms so far)
//   quit
#include "core/client.h"
#include "core/frmmain.h"
#include "core/menuform.h"
#include "windows/groupsform.h"
#include "windows/historyform.h"
#include "windows/logform.h"
#include "windows/popupform.h"
#include "windows/settingsform.h"
#include "../driverio.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QtTest/QTest>

#include <csignal>
#include <iostream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

using driverio::hex;
using driverio::out;
using driverio::unhex;

int main(int argc, char **argv)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    std::unique_ptr<platform::Platform> plat = platform::Platform::real(folder);
    plat->dialogs = std::make_unique<platform::ScriptedDialogs>();
    plat->registry = std::make_unique<platform::FileRegistryStore>(QDir(folder).filePath(QStringLiteral("registry.json")),
                                                                   QDir(folder).filePath(QStringLiteral("autostart")));
    plat->appSettings = std::make_unique<platform::AppSettings>(QDir(folder).filePath(QStringLiteral("appsettings.ini")));
    plat->makeTrayIcon = [] { return std::make_unique<platform::FakeTrayIcon>(); };
    plat->lockFolder = folder;
    QDir(folder).mkpath(QStringLiteral("logs"));
    Client client(*plat);
    FrmMain &m = *client.frmMain;

    // The moment each message window is shown, for latency measurements.
    QList<qint64> shows;
    struct ShowWatch : QObject {
        QList<qint64> &shows;
        explicit ShowWatch(QList<qint64> &s) : shows(s) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Show)
                shows << QDateTime::currentMSecsSinceEpoch();
            return false;
        }
    } watch(shows);
    for (auto &p : client.popup)
        p->installEventFilter(&watch);
    // The moment each datagram arrives and each log entry is added, for the dispatcher's pace.
    QList<qint64> arrivals, logged;
    QObject::connect(m.SckUDP.get(), &platform::UdpSocket::dataArrival,
                     [&] { arrivals << QDateTime::currentMSecsSinceEpoch(); });
    QObject::connect(client.log->lstMessages->model(), &QAbstractItemModel::rowsInserted,
                     [&] { logged << QDateTime::currentMSecsSinceEpoch(); });
    auto times = [](const QList<qint64> &list) {
        for (qint64 t : list)
            out(QString::number(t));
        out(QStringLiteral("end %1").arg(list.size()));
    };

    auto dump = [](const QStringList &lines) {
        for (const QString &l : lines)
            out(hex(l));
        out(QStringLiteral("end %1").arg(lines.size()));
    };
    auto handle = [&](const QStringList &w) {
        const QString cmd = w.value(0);
        try {
            if (cmd == QLatin1String("start")) {
                // Only a first run asks for the name: a folder with settings leaves no answer waiting.
                if (!QFile::exists(client.path(QStringLiteral("settings.txt"))))
                    static_cast<platform::ScriptedDialogs &>(*plat->dialogs).pushText(unhex(w.value(1)));
                client.menuform->Form_Load();
                if (client.menuform->ended)
                    out(QStringLiteral("ended %1").arg(client.menuform->exitCode));
                else
                    out(QStringLiteral("ok"));
            } else if (cmd == QLatin1String("raw")) {
                m.send(unhex(w.value(1)));
                out(QStringLiteral("ok"));
            } else if (cmd == QLatin1String("burst")) {
                const QString text = unhex(w.value(2));
                for (int i = 0, n = w.value(1).toInt(); i < n; ++i)
                    m.send(text + QStringLiteral(" ") + QString::number(i));
                out(QStringLiteral("ok"));
            } else if (cmd == QLatin1String("away")) {
                if (w.value(1) == QLatin1String("-")) {
                    m.setAway(0);
                } else {
                    client.settings->autorespond = unhex(w.value(1));
                    m.setAway(1);
                }
                out(QStringLiteral("ok"));
            } else if (cmd == QLatin1String("set")) {
                SettingsForm &s = *client.settings;
                controls::CheckBox *box = w.value(1) == QLatin1String("myown")        ? s.myown
                                          : w.value(1) == QLatin1String("replytoall") ? s.replytoall
                                          : w.value(1) == QLatin1String("showme")     ? s.showme
                                          : w.value(1) == QLatin1String("autoreply")  ? s.autoreply
                                          : w.value(1) == QLatin1String("resetports") ? s.resetports
                                                                                      : nullptr;
                if (!box) {
                    out(QStringLiteral("error unknown box"));
                    return;
                }
                box->setValue(w.value(2).toInt());
                out(QStringLiteral("ok"));
            } else if (cmd == QLatin1String("idle")) {
                QElapsedTimer t;
                t.start();
                const int limit = w.value(1, QStringLiteral("10000")).toInt();
                do
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                while ((!m.cue.isEmpty() || m.Timer3.isActive()) && t.elapsed() < limit);
                out(m.cue.isEmpty() ? QStringLiteral("ok") : QStringLiteral("timeout %1").arg(m.cue.size()));
            } else if (cmd == QLatin1String("select")) {
                m.SSTab1->setCurrentIndex(0);
                m.allusers->clearSelection();
                const QStringList names = w.value(1) == QLatin1String("-") ? QStringList() : w.value(1).split(QLatin1Char(','));
                for (const QString &n : names) {
                    const QString name = unhex(n);
                    const auto found = m.allusers->findItems(name, Qt::MatchFixedString);
                    if (found.isEmpty()) {
                        out(QStringLiteral("error not listed ") + name);
                        return;
                    }
                    found.first()->setSelected(true);
                    m.allusers->setCurrentItem(found.first(), QItemSelectionModel::Select);
                }
                m.allusers_Click();
                out(QStringLiteral("ok"));
            } else if (cmd == QLatin1String("all")) {
                m.SSTab1->setCurrentIndex(0);
                m.Checkallusers->setValue(1);
                out(QStringLiteral("ok"));
            } else if (cmd == QLatin1String("group")) {
                const QString name = unhex(w.value(1));
                QStringList members;
                for (const QString &n : w.value(2).split(QLatin1Char(',')))
                    members << unhex(n);
                client.groups->group[0] = members;
                m.List1->clear();
                m.List1->addItem(name + QString(30, QLatin1Char(' ')) + QStringLiteral("0"));
                m.SSTab1->setCurrentIndex(1);
                m.List1->setCurrentRow(0);
                m.List1_Click();
                out(QStringLiteral("ok"));
            } else if (cmd == QLatin1String("send")) {
                m.setComposeText(unhex(w.value(1)));
                m.sendbtn_Click();
                out(QStringLiteral("ok"));
            } else if (cmd == QLatin1String("tools")) {
                const int index = w.value(1).toInt();
                QTimer::singleShot(0, client.menuform.get(), [&client, index] {
                    out(QStringLiteral("ok"));
                    client.menuform->menutools_Click(index);
                });
            } else if (cmd == QLatin1String("click") || cmd == QLatin1String("blank")) {
                GroupsForm &g = *client.groups;
                const QString which = w.value(1);
                QListWidget *list = nullptr;
                if (which == QLatin1String("grouptab") || which == QLatin1String("users")) {
                    const bool groupTab = which == QLatin1String("grouptab");
                    m.show();
                    QTabBar *tabs = m.SSTab1->tabBar();
                    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(groupTab ? 1 : 0).center());
                    list = groupTab ? m.List1 : m.allusers;
                } else if (which == QLatin1String("groups")) {
                    list = g.List1;
                } else if (which == QLatin1String("available")) {
                    list = g.users;
                } else if (which == QLatin1String("members")) {
                    for (const GroupMembers &members : g.group)
                        if (!members.view->isHidden())
                            list = members.view;
                }
                if (!list || !list->isVisible()) {
                    out(QStringLiteral("error no list ") + which);
                    return;
                }
                if (cmd == QLatin1String("blank")) {
                    const QRect last = list->count() ? list->visualItemRect(list->item(list->count() - 1)) : QRect();
                    const QPoint at(list->viewport()->width() / 2, last.isNull() ? 4 : last.bottom() + last.height());
                    if (!list->viewport()->rect().contains(at) || list->itemAt(at)) {
                        out(QStringLiteral("error no blank space"));
                        return;
                    }
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                    out(QStringLiteral("ok"));
                    return;
                }
                const bool tails = list == g.List1 || list == m.List1;   // group entries: name, blanks, slot
                const QString name = unhex(w.value(2));
                QListWidgetItem *item = nullptr;
                for (int i = 0; i < list->count() && !item; ++i) {
                    const QString text = list->item(i)->text();
                    if ((tails ? GroupsForm::groupEntryName(text) : text) == name)
                        item = list->item(i);
                }
                if (!item) {
                    out(QStringLiteral("error not listed ") + name);
                    return;
                }
                list->scrollToItem(item);
                const Qt::KeyboardModifiers keys = w.value(3) == QLatin1String("ctrl") ? Qt::ControlModifier : Qt::NoModifier;
                QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, list->visualItemRect(item).center());
                out(QStringLiteral("ok"));
            } else if (cmd == QLatin1String("backtab")) {
                m.show();
                m.activateWindow();
                (void)QTest::qWaitForWindowActive(&m);   // best effort: the clicks below give the focus
                QTabBar *tabs = m.SSTab1->tabBar();
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
                QTest::mouseClick(m.messagetext->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m.messagetext,
                                Qt::Key_Backtab, Qt::ShiftModifier);
                QCoreApplication::processEvents();
                out(QStringLiteral("ok ") + (m.List1->hasFocus()      ? QStringLiteral("grouptab")
                                             : m.allusers->hasFocus() ? QStringLiteral("users")
                                                                      : QStringLiteral("other")));
            } else if (cmd == QLatin1String("press")) {
                const QString caption = unhex(w.value(1));
                QPushButton *button = nullptr;
                for (QPushButton *b : client.groups->findChildren<QPushButton *>())
                    if (b->text() == caption && b->isVisible())
                        button = b;
                if (!button) {
                    out(QStringLiteral("error no button ") + caption);
                    return;
                }
                QTest::mouseClick(button, Qt::LeftButton);
                out(QStringLiteral("ok"));
            } else if (cmd == QLatin1String("savelog")) {
                client.menuform->menutools_Click(8);
                QTest::mouseClick(client.log->logsave, Qt::LeftButton);
                out(QStringLiteral("ok"));
            } else if (cmd == QLatin1String("input")) {
                static_cast<platform::ScriptedDialogs &>(*plat->dialogs).pushText(unhex(w.value(1)));
                out(QStringLiteral("ok"));
            } else if (cmd == QLatin1String("timedsend")) {
                m.setComposeText(unhex(w.value(1)));
                const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
                m.sendbtn_Click();
                out(QStringLiteral("ok %1").arg(t0));
            } else if (cmd == QLatin1String("shows")) {
                times(shows);
            } else if (cmd == QLatin1String("arrivals")) {
                times(arrivals);
            } else if (cmd == QLatin1String("logged")) {
                times(logged);
            } else if (cmd == QLatin1String("queue")) {
                rusage u{};
                ::getrusage(RUSAGE_SELF, &u);
                const qint64 cpu = (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000LL +
                                   (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
                out(QStringLiteral("ok %1 %2 %3 %4 %5")
                        .arg(m.cue.size())
                        .arg(m.cueDropped)
                        .arg(m.cueRepeats)
                        .arg(m.cueIgnored)
                        .arg(cpu));
            } else if (cmd == QLatin1String("close")) {
                const QString a = w.value(1);
                static_cast<platform::ScriptedDialogs &>(*plat->dialogs)
                    .pushButton(a == QLatin1String("yes") ? platform::Yes : a == QLatin1String("no") ? platform::No : platform::Cancel);
                m.spotx_Click();
                out(QStringLiteral("ok"));
            } else if (cmd == QLatin1String("boxes")) {
                dump(static_cast<platform::ScriptedDialogs &>(*plat->dialogs).texts());
            } else if (cmd == QLatin1String("dismiss")) {
                m.dissmissall_Click();
                out(QStringLiteral("ok"));
            } else if (cmd == QLatin1String("reply")) {
                // As a message window hands over an answer: the quoted thread, the own name and the answer.
                PopupForm &p = *client.popup[w.value(1).toInt()];
                const QString answer = unhex(w.value(2));
                m.temprec = p.message->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
                m.tempreply = answer;
                m.txtSendMessage = m.temprec + QStringLiteral("\r\n") + m.friendlyname->text() + QStringLiteral("> ") + answer;
                p.response = p.messagefrom->text();
                m.cmdSend_Click();
                p.response.clear();
                out(m.replyFailed ? QStringLiteral("error reply failed") : QStringLiteral("ok"));
            } else if (cmd == QLatin1String("answer")) {
                PopupForm &p = *client.popup[qBound(0, w.value(1).toInt(), 9)];
                p.temp->setPlainText(unhex(w.value(2)));
                p.Command2_Click();
                out(p.isVisible() ? QStringLiteral("open") : QStringLiteral("ok"));
            } else if (cmd == QLatin1String("forward")) {
                client.popup[qBound(0, w.value(1).toInt(), 9)]->fwd_Click();
                m.SSTab1->setCurrentIndex(0);
                m.allusers->clearSelection();
                for (const QString &n : w.value(2).split(QLatin1Char(','))) {
                    const auto found = m.allusers->findItems(unhex(n), Qt::MatchFixedString);
                    if (found.isEmpty()) {
                        out(QStringLiteral("error not listed ") + unhex(n));
                        return;
                    }
                    found.first()->setSelected(true);
                    m.allusers->setCurrentItem(found.first(), QItemSelectionModel::Select);
                }
                m.sendbtn_Click();
                out(QStringLiteral("ok"));
            } else if (cmd == QLatin1String("recall")) {
                HistoryForm &h = *client.historyfrm;
                h.CurrentItem = w.value(1).toInt() + 1;
                h.ListView1_DblClick();
                PopupForm &p = *client.popuplast;
                p.temp->setPlainText(unhex(w.value(2)));
                p.Command2_Click();
                out(p.isVisible() ? QStringLiteral("open") : QStringLiteral("ok"));
            } else if (cmd == QLatin1String("dblclick")) {
                HistoryForm &h = *client.historyfrm;
                QTreeWidgetItem *item = h.ListView1->topLevelItem(w.value(1).toInt());
                if (!item) {
                    out(QStringLiteral("error no row"));
                    return;
                }
                h.show();
                (void)QTest::qWaitForWindowExposed(&h);
                h.ListView1->scrollToItem(item);
                const QPoint at = h.ListView1->visualItemRect(item).center();
                QTest::mouseClick(h.ListView1->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(h.ListView1->viewport(), Qt::LeftButton, {}, at);
                PopupForm &p = *client.popuplast;
                if (!p.isVisible()) {
                    out(QStringLiteral("error no window"));
                    return;
                }
                QTest::keyClick(p.temp, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(p.temp, unhex(w.value(2)));
                QTest::mouseClick(p.Command2, Qt::LeftButton);
                out(p.isVisible() ? QStringLiteral("open") : QStringLiteral("ok"));
            } else if (cmd == QLatin1String("window")) {
                PopupForm &p = *client.popup[qBound(0, w.value(1).toInt(), 9)];
                QStringList black;
                for (QTextBlock b = p.message->document()->begin(); b.isValid(); b = b.next())
                    for (auto it = b.begin(); !it.atEnd(); ++it) {
                        const QTextFragment f = it.fragment();
                        if (f.charFormat().foreground().color() == QColor(Qt::black))
                            black << QStringLiteral("%1-%2").arg(f.position()).arg(f.position() + f.length());
                    }
                dump({p.isVisible() ? QStringLiteral("1") : QStringLiteral("0"), p.windowTitle(), p.messagefrom->text(),
                      p.Label3->text(), p.message->plainText(), p.answerText(), black.join(QLatin1Char(','))});
            } else if (cmd == QLatin1String("log")) {
                dump(client.log->entries());
            } else if (cmd == QLatin1String("popups")) {
                QStringList lines;
                for (const auto &p : client.popup)
                    if (p->isVisible())
                        lines << p->punumber + QStringLiteral("|") + p->messagefrom->text() + QStringLiteral("|") +
                                     p->windowTitle() + QStringLiteral("|") + p->Label3->text() + QStringLiteral("|") +
                                     p->message->toPlainText();
                dump(lines);
            } else if (cmd == QLatin1String("history")) {
                QStringList lines;
                for (int i = 0; i < client.historyfrm->rowCount(); ++i)
                    lines << client.historyfrm->row(i).join(QLatin1Char('|'));
                dump(lines);
            } else if (cmd == QLatin1String("users")) {
                QStringList lines = m.userlist;
                for (int i = 0; i < m.allusers->count(); ++i)
                    lines << QStringLiteral("shown:") + m.allusers->item(i)->text();
                dump(lines);
            } else if (cmd == QLatin1String("status")) {
                dump({m.statustext->text()});
            } else if (cmd == QLatin1String("quit")) {
                QCoreApplication::quit();
            } else {
                out(QStringLiteral("error unknown command"));
            }
        } catch (const platform::SocketError &e) {
            out(QStringLiteral("error %1 %2").arg(e.number).arg(e.text));
        } catch (const std::exception &e) {
            out(QStringLiteral("error 0 %1").arg(QString::fromLocal8Bit(e.what())));
        }
    };

    // Commands are read as the event loop runs, so arrivals and the dispatcher go on between them.
    const auto input = driverio::readCommands(handle, [] { QCoreApplication::quit(); });
    return app.exec();
}
