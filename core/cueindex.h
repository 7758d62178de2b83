#pragma once
// What the receive queue holds of presence datagrams, so that arrival can tell at once whether a
// reply only repeats one that is still waiting. Entries are known by their sequence number: the
// number of datagrams queued before them since the client started.
#include <QHash>
#include <QString>

#include <optional>

namespace Module1 { struct Presence; }

class CueIndex {
public:
    // True when `text`, a reply whose parts are `p`, is byte for byte the last presence datagram
    // of its address still waiting, and no presence datagram queued after that one carries or
    // replaces its name: dispatching it after its twin could change nothing.
    bool repeatsWaiting(const Module1::Presence &p, const QString &text) const;
    // A presence datagram queued as number `seq`. `directoryName` is the name the directory holds
    // for its address (empty when none): a new name of that user takes it off the visible list.
    void queued(const Module1::Presence &p, const QString &text, qint64 seq, const QString &directoryName);
    // The datagram numbered `seq` left the queue.
    void consumed(const QString &text, qint64 seq);
    void clear();

private:
    struct Last { qint64 seq; QString text; QString name; bool signOff; };
    QHash<QString, Last> byAddress_;   // address -> its last waiting presence datagram
    QHash<QString, qint64> byName_;    // name -> the last waiting datagram that shows or removes it
};
