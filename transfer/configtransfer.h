#pragma once
// The configuration exchange between copies of cfgferry: the transferable settings with their
// defaults, the two TAB-separated datagrams, their markers, how a datagram's fields are collected,
// and the checks that received data passes before anything of it is installed.
#include <QList>
#include <QString>
#include <QStringList>

namespace transfer {

inline constexpr int SendPort = 4119;     // the sending socket's local port
inline constexpr int ReceivePort = 4120;  // the receiving socket's local port
inline const QString BroadcastHost = QStringLiteral("255.255.255.255");
inline const QString FieldSep = QStringLiteral("\t");   // TAB; never quoted or escaped in a field

// Markers; those from ButtonsEnd to FileEnd are the name padded with blanks to 20, then ":".
inline const QString Part1Kind = QStringLiteral("PART1");
inline const QString Part2Kind = QStringLiteral("PART2");
inline const QString ButtonsStart = QStringLiteral("1500TAVIXBUTTONFILESTART:");
inline const QString ButtonsEnd = QStringLiteral("TAVIXBUTTONFILEEND  :");
inline const QString Part1End = QStringLiteral("PART1!END");
inline const QString SettingsStart = QStringLiteral("TAVIXSETTINGSSTART  :");
inline const QString SettingsEnd = QStringLiteral("TAVIXSETTINGSEND    :");
inline const QString GroupsStart = QStringLiteral("TAVIXGROUPSSTART    :");
inline const QString GroupsEnd = QStringLiteral("TAVIXGROUPSEND      :");
inline const QString FileEnd = QStringLiteral("TAVIXFILEEND        :");
inline const QString FormatVersion = QStringLiteral("1500");

// Where the parts of the merged received list stand.
inline constexpr int NameIndex = 1;
inline constexpr int FirstButtonIndex = 2, LastButtonIndex = 25;
inline constexpr int ButtonsEndIndex = 26, SettingsStartIndex = 27;
inline constexpr int FirstSettingIndex = 28, LastSettingIndex = 48;
inline constexpr int SettingsEndIndex = 49, GroupsStartIndex = 50, FirstGroupIndex = 51;
// A merged list of this many items or fewer is not installed at all.
inline constexpr int TooFewItems = 43;

// The local display name and the 21 settings that travel, with their values after a reset.
struct TransferSettings {
    QString myname;            // MY NAME, proper case
    QString udpport;           // LISTENINGPORT, a number as text
    QString udpport1;          // SENDINGPORT
    int PLAYSOUND = 1;
    int REPLYTOALL = 0;
    int SHOWOWN = 0;
    QString AUTORESPONSEMSG;
    QString AUTORESPONSEMSG1;
    QString AUTORESPONSEMSG2;
    QString AUTORESPONSEMSG3;
    int AUTORESPONSEALLOW = 0;
    int SHOWMEINLIST = 0;
    int STARTWITHWINDOWS = 1;
    int MINIMIZEONSTART = 0;
    int KEEPINFRONT = 0;
    QString msgfontsize = QStringLiteral("10");   // MESSAGEFONTSIZE
    int USERLISTFONT = 0;
    int startclearusers = 0;   // STARTCLEARUSERCACHE
    int resetports = 0;        // RESETPORTS
    int entersend = 0;         // ENTERSEND
    int hidetip = 0;           // HIDEENTERSENDTIP
    QString wavefile;          // WAVEFILE; the reset puts the program folder's tavix.wav here
};

// One transferable setting: its key, what its value may be, and its field.
struct TransferKey {
    enum Kind { Port, Flag, FontSize, Text };   // a font size is held and sent as text
    QString key;
    Kind kind;
    QString TransferSettings::*text = nullptr;  // Port and Text
    int TransferSettings::*flag = nullptr;      // Flag
};

// The 21 settings in the order they travel (LISTENINGPORT first, WAVEFILE last).
const QList<TransferKey> &transferKeys();

// The value of a setting as it is sent: ports and texts as held, flags as a decimal number.
QString valueText(const TransferSettings &s, const TransferKey &k);

// The two datagrams, byte for byte, from the local name, buttons lines, settings and groups lines.
QString buttonsDatagram(const QString &myname, const QStringList &buttonsLines);
QString settingsGroupsDatagram(const TransferSettings &s, const QStringList &groupsLines);

// What one datagram carries: its kind and its non-empty fields after the kind, up to its end
// marker (PART1!END or TAVIXFILEEND), or every field when the marker is missing. Another kind
// collects nothing.
struct Collected {
    enum Kind { Other, Part1, Part2 };
    Kind kind = Other;
    QStringList fields;
};
Collected collect(const QString &datagram);

// True when both parts end with their end markers.
bool partsComplete(const QStringList &part1, const QStringList &part2);

// Why a complete received list cannot be installed.
enum class Verdict {
    Sound,
    TooFewItems,     // TooFewItems or fewer: far too short to be a transfer
    OtherVersion,    // the first item does not start with FormatVersion
    OldSettings,     // the markers are off because the settings section is six lines short
    ReceptionError,  // markers off, or a field that must not be written
};
// Checks, in this order, the number of items, the format version, the markers at their places
// and every field: no CR, LF or NUL anywhere; items 28-48 the 21 keys in order, ports empty or
// 1-65535, flags 0-2, the message font size 1-72 (common::messageFontSize); every groups line
// starts with a group name or member tag. Only a Sound list is installed.
Verdict check(const QStringList &items);

// True when the text is a port number from 1 to 65535 in plain digits.
bool isPortNumber(const QString &text);
// True when the line begins with "[GroupNNname  ]=" or "[GroupNNmember]=", NN 01 to 10.
bool hasGroupTag(const QString &line);

}  // namespace transfer
