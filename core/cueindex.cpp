#include "core/cueindex.h"

#include "core/module1.h"

bool CueIndex::repeatsWaiting(const Module1::Presence &p, const QString &text) const
{
    const auto last = byAddress_.constFind(p.address);
    if (last == byAddress_.constEnd() || last->text != text)
        return false;
    const auto named = byName_.constFind(p.name);
    return named != byName_.constEnd() && *named == last->seq;
}

void CueIndex::queued(const Module1::Presence &p, const QString &text, qint64 seq, const QString &directoryName)
{
    // The name this user has when the datagram is dispatched: that of its last waiting query or
    // reply, else the directory's. A query or reply under another name removes it from the list.
    const auto last = byAddress_.constFind(p.address);
    const QString before = last != byAddress_.constEnd() && !last->signOff ? last->name : directoryName;
    const bool signOff = p.marker == Module1::SignOffMarker;
    if (!signOff && !before.isEmpty() && before != p.name)
        byName_.insert(before, seq);
    byName_.insert(p.name, seq);
    byAddress_.insert(p.address, Last{seq, text, p.name, signOff});
}

void CueIndex::consumed(const QString &text, qint64 seq)
{
    const std::optional<Module1::Presence> p = Module1::parsePresence(text);
    if (!p)
        return;
    const auto last = byAddress_.find(p->address);
    if (last != byAddress_.end() && last->seq == seq)
        byAddress_.erase(last);
    const auto named = byName_.find(p->name);
    if (named != byName_.end() && *named == seq)
        byName_.erase(named);
    // Names a rename took off the list stay behind; drop those of datagrams already gone.
    if (byName_.size() > 2 * byAddress_.size() + 4096)
        byName_.removeIf([seq](const auto &it) { return it.value() <= seq; });
}

void CueIndex::clear()
{
    byAddress_.clear();
    byName_.clear();
}
