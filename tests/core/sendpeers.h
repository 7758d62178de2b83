#pragma once
// Several complete clients on one in-memory segment, each bound on the default ports and knowing
// the others, for the send and reply tests: one sends, the others receive, dispatch and show.
#include "testclient.h"

#include "core/controls.h"
#include "windows/groupsform.h"
#include "windows/historyform.h"
#include "windows/logform.h"
#include "windows/popupform.h"

#include <QCoreApplication>
#include <QtTest>
#include <QStringList>
#include <memory>
#include <vector>

namespace sendpeers {

struct PeerId {
    QString host, computer, userName, displayName;
    QString address() const { return QStringLiteral("[%1\\%2]").arg(computer, userName).toUpper(); }
};

// Alice sends; Bob, Carol, Dave and Eve run clients too. Zed is known to nobody.
inline const PeerId Alice{"10.0.0.1", "PC1", "alice", "ALICE"};
inline const PeerId Bob{"10.0.0.2", "PC2", "bob", "BOB"};
inline const PeerId Carol{"10.0.0.3", "PC3", "carol", "CAROL"};
inline const PeerId Dave{"10.0.0.4", "PC4", "dave", "DAVE"};
inline const PeerId Eve{"10.0.0.5", "PC5", "eve", "EVE"};

inline std::unique_ptr<TestClient> makePeer(platform::MemorySegment &segment, const PeerId &p,
                                            const QList<PeerId> &everybody)
{
    auto t = std::make_unique<TestClient>(segment, p.host, p.computer, p.userName);
    FrmMain &m = t->main();
    m.friendlyname->setText(p.displayName);
    m.user = p.address();
    m.ListenPort = 4111;
    m.SendPort = 4112;
    m.SocketBinding();
    for (const PeerId &o : everybody) {
        controls::addSorted(m.userlist, o.address() + QStringLiteral("=") + o.displayName);
        if (o.address() != p.address())
            controls::addSorted(m.allusers, o.displayName.left(1) + o.displayName.mid(1).toLower());
    }
    return t;
}

// Delivers everything on its way and lets the client's dispatcher handle its whole queue.
inline void dispatch(platform::MemorySegment &segment, TestClient &t)
{
    segment.flush();
    FrmMain &m = t.main();
    for (int guard = 0; guard < 1000 && !m.cue.isEmpty() && m.boxopen == 0; ++guard)
        m.Timer3_Timer();
}

// The message windows a client shows: sender as shown, "|", the message, "|", the sent-to-all mark.
inline QStringList shownMessages(const TestClient &t)
{
    QStringList out;
    for (const auto &w : t.client->popup)
        if (w->isVisible())
            out << w->messagefrom->text() + QStringLiteral("|") + w->message->toPlainText() + QStringLiteral("|") +
                       w->Label3->text();
    return out;
}

inline QStringList sentTexts(const platform::MemorySegment &segment)
{
    QStringList out;
    for (const auto &s : segment.sent)
        out << s.text;
    return out;
}

// A running-log message entry as the stamp of the test clock gives it.
inline QString logEntry(const QString &kind, const QString &party, const QString &text)
{
    return QStringLiteral("03-04-26:01:05p:") + kind + party + QStringLiteral("\t\r\n") + text + QStringLiteral("\r\n---");
}

// Alice and her four colleagues, each with a client of their own.
struct Lan {
    platform::MemorySegment segment;
    std::unique_ptr<TestClient> a, b, c, d, e;

    Lan()
    {
        const QList<PeerId> all{Alice, Bob, Carol, Dave, Eve};
        a = makePeer(segment, Alice, all);
        b = makePeer(segment, Bob, all);
        c = makePeer(segment, Carol, all);
        d = makePeer(segment, Dave, all);
        e = makePeer(segment, Eve, all);
        segment.sent.clear();
    }
    FrmMain &m() const { return a->main(); }
    // Makes A's next send fail: "offline" (no route), "badport" (another socket error) or "inuse"
    // (another program took the sending port while the socket was closed).
    void failSending(const QString &kind)
    {
        if (kind == QLatin1String("offline")) {
            segment.setOffline(Alice.host, true);
        } else if (kind == QLatin1String("badport")) {
            m().SckUDP1->remotePort = 0;
        } else {
            m().SckUDP1->close();
            squatter = segment.host(Alice.host);
            squatterSocket = squatter->createUdpSocket();
            squatterSocket->localPort = 4112;
            squatterSocket->bind();
        }
    }
    std::unique_ptr<platform::Network> squatter;
    std::unique_ptr<platform::UdpSocket> squatterSocket;
    // Every receiver handles what arrived.
    void dispatchAll()
    {
        for (TestClient *t : {a.get(), b.get(), c.get(), d.get(), e.get()})
            dispatch(segment, *t);
    }
    void select(const QStringList &names) const
    {
        for (const QString &n : names) {
            const int row = controls::findNoCase(m().allusers, n);
            QVERIFY(row >= 0);
            m().allusers->item(row)->setSelected(true);
            m().allusers->setCurrentRow(row, QItemSelectionModel::NoUpdate);
        }
    }
    // Two groups on the groups tab; slot 3 ("Team") has five members, one of them unknown.
    void makeGroups() const
    {
        const QString blanks(30, QLatin1Char(' '));
        m().List1->addItem(QStringLiteral("Admins") + blanks + QStringLiteral("7"));
        m().List1->addItem(QStringLiteral("Team") + blanks + QStringLiteral("3"));
        a->client->groups->group[7] = QStringList{"Eve"};
        a->client->groups->group[3] = QStringList{"Bob", "carol", "Zed", "Dave", "Eve"};
    }
    void chooseGroup(int row) const
    {
        m().SSTab1->setCurrentIndex(1);
        m().List1->setCurrentRow(row);
    }
    QStringList historyRows() const
    {
        QStringList out;
        for (int i = 0; i < a->client->historyfrm->rowCount(); ++i)
            out << a->client->historyfrm->row(i).join(QLatin1Char('|'));
        return out;
    }
};

// A history row as Lan::historyRows gives it.
inline QString toRow(const QStringList &columns) { return columns.join(QLatin1Char('|')); }

inline const QString Stamp = QStringLiteral("20260304130512");
inline const QString ShownDate = QStringLiteral("03/04/26 01:05 pm");

}  // namespace sendpeers
