/*
 * Builds the two datagrams of a configuration exchange, takes received datagrams apart, and judges
 * a merged received list before anything is installed. One fixed key table drives everything else:
 * valueText and settingsGroupsDatagram send the settings in its order, and check expects them in
 * that same order at FirstSettingIndex onward. On receipt, collect reduces each datagram to its
 * fields. partsComplete tells when both parts have arrived, and check gives the verdict on the
 * merged list.
 */
#include "transfer/configtransfer.h"

#include "common/fontsize.h"
#include "common/settingskey.h"

namespace transfer {

// The table is built once, on the first call, as a function-local static and returned by
// reference. Port, Text and FontSize entries set the QString pointer, and Flag entries set the int
// pointer.
const QList<TransferKey> &transferKeys()
{
    using S = TransferSettings;
    // There are 21 entries, so check reads items 28 to 48 (FirstSettingIndex + i), ending at
    // LastSettingIndex; adding, removing or reordering an entry moves those places on the wire.
    static const QList<TransferKey> keys{
        {QStringLiteral("LISTENINGPORT"), TransferKey::Port, &S::udpport},
        {QStringLiteral("SENDINGPORT"), TransferKey::Port, &S::udpport1},
        {QStringLiteral("PLAYSOUND"), TransferKey::Flag, nullptr, &S::PLAYSOUND},
        {QStringLiteral("REPLYTOALL"), TransferKey::Flag, nullptr, &S::REPLYTOALL},
        {QStringLiteral("SHOWOWN"), TransferKey::Flag, nullptr, &S::SHOWOWN},
        {QStringLiteral("AUTORESPONSEMSG"), TransferKey::Text, &S::AUTORESPONSEMSG},
        {QStringLiteral("AUTORESPONSEMSG1"), TransferKey::Text, &S::AUTORESPONSEMSG1},
        {QStringLiteral("AUTORESPONSEMSG2"), TransferKey::Text, &S::AUTORESPONSEMSG2},
        {QStringLiteral("AUTORESPONSEMSG3"), TransferKey::Text, &S::AUTORESPONSEMSG3},
        {QStringLiteral("AUTORESPONSEALLOW"), TransferKey::Flag, nullptr, &S::AUTORESPONSEALLOW},
        {QStringLiteral("SHOWMEINLIST"), TransferKey::Flag, nullptr, &S::SHOWMEINLIST},
        {QStringLiteral("STARTWITHWINDOWS"), TransferKey::Flag, nullptr, &S::STARTWITHWINDOWS},
        {QStringLiteral("MINIMIZEONSTART"), TransferKey::Flag, nullptr, &S::MINIMIZEONSTART},
        {QStringLiteral("KEEPINFRONT"), TransferKey::Flag, nullptr, &S::KEEPINFRONT},
        {QStringLiteral("MESSAGEFONTSIZE"), TransferKey::FontSize, &S::msgfontsize},
        {QStringLiteral("USERLISTFONT"), TransferKey::Flag, nullptr, &S::USERLISTFONT},
        {QStringLiteral("STARTCLEARUSERCACHE"), TransferKey::Flag, nullptr, &S::startclearusers},
        {QStringLiteral("RESETPORTS"), TransferKey::Flag, nullptr, &S::resetports},
        {QStringLiteral("ENTERSEND"), TransferKey::Flag, nullptr, &S::entersend},
        {QStringLiteral("HIDEENTERSENDTIP"), TransferKey::Flag, nullptr, &S::hidetip},
        {QStringLiteral("WAVEFILE"), TransferKey::Text, &S::wavefile},
    };
    return keys;
}

QString valueText(const TransferSettings &s, const TransferKey &k)
{
    // An entry with an int member is printed in decimal, so PLAYSOUND 1 gives "1"; any other entry
    // sends its QString member unchanged.
    return k.flag ? QString::number(s.*(k.flag)) : s.*(k.text);
}

QString buttonsDatagram(const QString &myname, const QStringList &buttonsLines)
{
    // Received, collect drops the PART1 kind, so ButtonsStart lands at item 0 (its "1500" prefix
    // is what check reads as FormatVersion) and the name lands at NameIndex 1.
    QStringList fields{Part1Kind, ButtonsStart, myname};
    fields << buttonsLines << ButtonsEnd << Part1End;
    return fields.join(FieldSep);
}

QString settingsGroupsDatagram(const TransferSettings &s, const QStringList &groupsLines)
{
    QStringList fields{Part2Kind, SettingsStart};
    // Built as text, not through settingsKeyLine: a value travels exactly as held.
    for (const TransferKey &k : transferKeys())
        fields << common::settingsKeyField(k.key) + valueText(s, k);
    // The closing empty field makes the datagram end in a TAB after FileEnd; collect stops at
    // FileEnd and never reaches it.
    fields << SettingsEnd << GroupsStart << groupsLines << GroupsEnd << FileEnd << QString();
    return fields.join(FieldSep);
}

Collected collect(const QString &datagram)
{
    Collected c;
    // The kind is the first five characters; any other prefix returns kind Other with no fields.
    const QString kind = datagram.left(5);
    if (kind == Part1Kind)
        c.kind = Collected::Part1;
    else if (kind == Part2Kind)
        c.kind = Collected::Part2;
    else
        return c;
    const QString &stop = c.kind == Collected::Part1 ? Part1End : FileEnd;
    const QStringList fields = datagram.split(FieldSep);
    // Counting starts at 1 to skip the kind field, and empty fields are dropped, so positions in
    // the merged list count only non-empty fields.
    for (qsizetype i = 1; i < fields.size(); ++i) {
        if (fields[i] == stop)
            break;
        if (!fields[i].isEmpty())
            c.fields << fields[i];
    }
    return c;
}

bool partsComplete(const QStringList &part1, const QStringList &part2)
{
    // collect stops before PART1!END and FileEnd, so a complete part 1 ends in ButtonsEnd and a
    // complete part 2 ends in GroupsEnd.
    return !part1.isEmpty() && !part2.isEmpty() && part1.last() == ButtonsEnd && part2.last() == GroupsEnd;
}

namespace {

// The text in plain digits, of at most `digits` of them, as a number in [low, high].
bool plainNumberIn(const QString &text, int digits, int low, int high)
{
    // The length limit keeps toInt in range: "100000" is refused for length, while "65536" passes
    // the digit test and fails the range.
    if (text.isEmpty() || text.size() > digits)
        return false;
    // Only ASCII digits are allowed, so text that toInt would still accept, such as "+80", is
    // refused; leading zeros pass, so "00080" reads as 80.
    for (QChar ch : text)
        if (ch < u'0' || ch > u'9')
            return false;
    const int n = text.toInt();
    return n >= low && n <= high;
}

}  // namespace

bool isPortNumber(const QString &text)
{
    return plainNumberIn(text, 5, 1, 65535);
}

bool hasGroupTag(const QString &line)
{
    // Sixteen characters is the "[GroupNN" prefix plus an eight-character tail.
    if (line.size() < 16 || !line.startsWith(u"[Group"))
        return false;
    bool ok = false;
    // Both characters must also be digits, because toInt alone may accept a sign. For example,
    // "[Group03member]=Bob" gives nn 3 and a matching tail, while "[Group11name  ]=" fails the
    // range.
    const int nn = line.mid(6, 2).toInt(&ok);
    const QStringView tail = QStringView(line).mid(8, 8);
    return ok && line[6].isDigit() && line[7].isDigit() && nn >= 1 && nn <= 10
           && (tail == u"name  ]=" || tail == u"member]=");
}

namespace {

bool markersInPlace(const QStringList &items)
{
    // value() gives an empty string past the end, so a short list fails these comparisons instead
    // of being read out of range. The size test makes sure an item follows GroupsStart, and that
    // item may be GroupsEnd itself.
    return items.value(ButtonsEndIndex) == ButtonsEnd && items.value(SettingsStartIndex) == SettingsStart
           && items.value(SettingsEndIndex) == SettingsEnd && items.value(GroupsStartIndex) == GroupsStart
           && items.size() > GroupsStartIndex + 1 && items.last() == GroupsEnd;
}

bool settingFits(const QString &line, const TransferKey &k)
{
    // Without a value, the line is not taken as this key's line.
    const std::optional<QString> value = common::settingsKeyValue(line, k.key);
    if (!value)
        return false;
    switch (k.kind) {
    case TransferKey::Port:
        // Empty is what a sender without a readable settings file sends: the client then keeps
        // its default ports.
        return value->isEmpty() || isPortNumber(*value);
    case TransferKey::Flag:
        // Only the exact texts count, so "01" or " 1" is refused.
        return *value == u"0" || *value == u"1" || *value == u"2";
    case TransferKey::FontSize:
        return common::messageFontSize(*value).has_value();
    case TransferKey::Text:
        return true;
    }
    // This is reached only with a kind outside the enum.
    return false;
}

}  // namespace

Verdict check(const QStringList &items)
{
    // A Sound list needs at least 52 items (GroupsEnd at 51 or later), so lists of 44 to 51 items
    // get as far as markersInPlace and fail there.
    if (items.size() <= TooFewItems)
        return Verdict::TooFewItems;
    if (items[0].left(4) != FormatVersion)
        return Verdict::OtherVersion;
    // Misplaced markers with a group line at LastSettingIndex are read as an older, shorter
    // settings section; any other misplacement is a reception error.
    if (!markersInPlace(items))
        return items.value(LastSettingIndex).left(8) == u"[Group04" ? Verdict::OldSettings : Verdict::ReceptionError;
    for (const QString &item : items)
        if (item.contains(u'\r') || item.contains(u'\n') || item.contains(QChar(0)))
            return Verdict::ReceptionError;
    const QList<TransferKey> &keys = transferKeys();
    // Indexing is in range, because markersInPlace has already required more than 51 items.
    for (int i = 0; i < keys.size(); ++i)
        if (!settingFits(items[FirstSettingIndex + i], keys[i]))
            return Verdict::ReceptionError;
    // The scan runs from the first groups item to the one before GroupsEnd, so an empty groups
    // section passes.
    for (qsizetype i = FirstGroupIndex; i < items.size() - 1; ++i)
        if (!hasGroupTag(items[i]))
            return Verdict::ReceptionError;
    return Verdict::Sound;
}

}  // namespace transfer
