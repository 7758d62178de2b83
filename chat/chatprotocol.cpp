/*
 * Builds and takes apart the chat datagrams. The builders join recipient, "}", the sender prefix
 * and a body, and the notices add a time-then-date stamp. takeApart splits at the first "}" and
 * first ">", and isForMe filters the broadcast copies. The remaining functions check names and
 * port answers.
 */
#include "chat/chatprotocol.h"

#include "common/datetimeformat.h"
#include "common/displayname.h"
#include "common/text.h"

namespace chatproto {

QString stamp(const QDateTime &when)
{
    return common::chatTime(when.time()) + common::chatDate(when.date());
}

QString signOnNotice(const QString &prefix, const QDateTime &when)
{
    return All + QLatin1Char('}') + prefix + SignedOn + QStringLiteral(" (") + stamp(when) + QLatin1Char(')');
}

QString signOffNotice(const QString &prefix, const QDateTime &when, bool portChangeForm)
{
    // With portChangeForm the extra blank follows the prefix's own, as "BOB>  Signed Off (…)".
    return All + QLatin1Char('}') + prefix + (portChangeForm ? QStringLiteral(" ") : QString()) + SignedOff
           + QStringLiteral(" (") + stamp(when) + QLatin1Char(')');
}

QString presenceReply(const QString &newcomer, const QString &prefix)
{
    return newcomer + QLatin1Char('}') + prefix + PresenceBody;
}

QString chatLine(const QString &recipient, const QString &prefix, const QString &text)
{
    return recipient + QLatin1Char('}') + prefix + text;
}

std::optional<Parts> takeApart(const QString &datagram)
{
    const qsizetype p1 = datagram.indexOf(QLatin1Char('}'));
    const qsizetype p2 = datagram.indexOf(QLatin1Char('>'));
    if (p1 < 0 || p2 < 0 || p2 < p1)
        return std::nullopt;
    // "ALL}BOB> hi" gives p1 = 3 and p2 = 7, so the recipient is "ALL" and the sender is mid(4, 3)
    // = "BOB". The body is left to the caller.
    return Parts{datagram.left(p1), datagram.mid(p1 + 1, p2 - p1 - 1), p1};
}

bool isForMe(const Parts &parts, const QString &myname, const QStringList &otherNames)
{
    // Only the exact name counts as one's own, so "bob" still reaches the user BOB.
    if (parts.sender == myname)
        return false;
    // "ALL" matches with case. myname and otherNames match without it.
    return parts.recipient == All || parts.recipient.compare(myname, Qt::CaseInsensitive) == 0 ||
           otherNames.contains(parts.recipient, Qt::CaseInsensitive);
}

bool nameAllowed(const QString &name)
{
    return !name.contains(QLatin1Char('}')) && !name.contains(QLatin1Char('>'));
}

QString nameRefusal(const QString &name)
{
    // Peers could not take apart a datagram whose name holds these characters; the rest is the
    // suite's display-name rule.
    if (!nameAllowed(name))
        return QStringLiteral("A name cannot contain the characters } and >.");
    return common::displayNameRefusal(name);
}

bool listable(const QString &sender)
{
    return common::withinNameBound(sender) && common::showsAsName(sender) && nameAllowed(sender);
}

std::optional<int> portNumber(const QString &answer)
{
    const std::optional<int> n = common::wholeNumber(answer);
    // 0 and 65536 give nothing, 4111 gives 4111.
    if (!n || *n < 1 || *n > 65535)
        return std::nullopt;
    return n;
}

}  // namespace chatproto
