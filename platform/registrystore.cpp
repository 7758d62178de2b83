/*
 * Keeps registry-like keys and values as trees in memory, backed by one JSON file, and mirrors the
 * current user's Run values into autostart .desktop files. Every public operation first calls
 * refresh, which rebuilds the trees through load only when the file's bytes differ from those last
 * seen. A changing operation snapshots the trees, edits them, then calls commit, which writes the
 * touched autostart entries and then the file through save. When either write fails, the snapshot
 * is restored and the entries are mirrored again. Names compare ignoring letter case but keep the
 * case they were created with.
 */
#include "platform/registrystore.h"

#include "platform/codec.h"
#include "platform/environment.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

#include <map>
#include <vector>

namespace platform {

namespace {

// One key: its name as given at creation, its sub-keys and its values, both in creation order.
struct Node {
    QString name;
    std::vector<Node> keys;
    std::vector<std::pair<QString, RegValue>> values;
};

bool validRoot(quint32 root)
{
    // Only the seven predefined root codes, ClassesRoot through DynData, pass; any other number
    // gives InvalidParameter in every public operation.
    return root >= reg::ClassesRoot && root <= reg::DynData;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "A\B\\C\" -> A, B, C: empty parts (doubled, leading or trailing separators) are ignored.
QStringList splitPath(const QString &path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// createKey adds a sub-key only when this finds none, and nodeFromJson skips repeated names, so
// the first match is the only one.
Node *childOf(Node &n, const QString &name)
{
    for (Node &k : n.keys)
        if (sameName(k.name, name))
            return &k;
    return nullptr;
}

// An empty parts list yields the root node itself, so an empty path opens the root key; a missing
// part anywhere gives null.
Node *findNode(Node &root, const QStringList &parts)
{
    Node *n = &root;
    for (const QString &p : parts) {
        n = childOf(*n, p);
        if (!n)
            return nullptr;
    }
    return n;
}

std::pair<QString, RegValue> *valueOf(Node &n, const QString &name)
{
    for (auto &v : n.values)
        if (sameName(v.first, name))
            return &v;
    return nullptr;
}

QString configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))   // the XDG rules ignore a relative path
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

// ---- the file ---------------------------------------------------------------------------------

QJsonObject nodeToJson(const Node &n, bool withName)
{
    // Value data goes out as Base64 text and the type as a JSON number; a root is written without
    // a name because save puts its root code beside it.
    QJsonObject o;
    if (withName)
        o.insert(QStringLiteral("name"), n.name);
    QJsonArray values;
    for (const auto &[name, v] : n.values) {
        QJsonObject vo;
        vo.insert(QStringLiteral("name"), name);
        vo.insert(QStringLiteral("type"), double(v.type));
        vo.insert(QStringLiteral("data"), QString::fromLatin1(v.data.toBase64()));
        values.append(vo);
    }
    o.insert(QStringLiteral("values"), values);
    QJsonArray keys;
    for (const Node &k : n.keys)
        keys.append(nodeToJson(k, true));
    o.insert(QStringLiteral("keys"), keys);
    return o;
}

// Reads what it can; a malformed entry is skipped, a duplicate name keeps its first occurrence.
void nodeFromJson(const QJsonObject &o, Node &n)
{
    for (const QJsonValue &jv : o.value(QStringLiteral("values")).toArray()) {
        const QJsonObject vo = jv.toObject();
        const QJsonValue name = vo.value(QStringLiteral("name"));
        // A missing or non-numeric type reads as -1 and is skipped like one above the 32-bit
        // range, so the quint32 conversion below stays in range.
        const double type = vo.value(QStringLiteral("type")).toDouble(-1);
        if (!name.isString() || type < 0 || type > 0xFFFFFFFFu || valueOf(n, name.toString()))
            continue;
        RegValue v;
        v.type = quint32(type);
        v.data = QByteArray::fromBase64(vo.value(QStringLiteral("data")).toString().toLatin1());
        n.values.emplace_back(name.toString(), v);
    }
    for (const QJsonValue &jk : o.value(QStringLiteral("keys")).toArray()) {
        const QJsonObject ko = jk.toObject();
        const QString name = ko.value(QStringLiteral("name")).toString();
        // A key name must be non-empty and free of backslashes, since splitPath could never reach
        // such a key; a repeated name is dropped, keeping the first.
        if (name.isEmpty() || name.contains(QLatin1Char('\\')) || childOf(n, name))
            continue;
        Node k;
        k.name = name;
        nodeFromJson(ko, k);
        n.keys.push_back(std::move(k));
    }
}

// ---- the autostart mirror ---------------------------------------------------------------------

bool isRunKey(quint32 root, const QStringList &parts)
{
    // The parts are rejoined before comparing, so a Run path written in other letter case or with
    // doubled or trailing separators still matches.
    return root == reg::CurrentUser && sameName(parts.join(QLatin1Char('\\')), reg::RunKey);
}

// A text value's data: the bytes up to the final NUL.
QString textOf(const RegValue &v)
{
    // Only one final NUL is dropped; the remaining bytes go through cp1252::decode.
    QByteArray d = v.data;
    if (d.endsWith('\0'))
        d.chop(1);
    return cp1252::decode(d);
}

// The string escapes of the key-file format.
QString keyFileEscape(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QLatin1String("\\s");
        else
            out += c;
    }
    return out;
}

// Splits a command text the simple Windows way: blanks and tabs separate arguments, double quotes
// group (and are dropped); "" gives an empty argument.
QStringList splitCommand(const QString &text)
{
    QStringList args;
    QString cur;
    // haveArg marks that an argument has begun even while it is still empty, which is how a quoted
    // pair with nothing inside yields an empty argument.
    bool inQuotes = false, haveArg = false;
    // Tracing the text a "b c"d "" gives three arguments: a, then b cd (quotes only toggle
    // grouping and vanish), then an empty one.
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            haveArg = true;
        } else if (!inQuotes && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (haveArg)
                args.append(cur);
            cur.clear();
            haveArg = false;
        } else {
            cur += c;
            haveArg = true;
        }
    }
    if (haveArg)
        args.append(cur);
    return args;
}

// "Tavix IM AutoStart" -> "tavix-im-autostart": lower-case letters and digits, every other run of
// characters one "-", so the name can never leave the autostart folder.
QString entryBaseName(const QString &valueName)
{
    QString out;
    for (const QChar c : valueName.toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            out += c;
        else if (!out.endsWith(QLatin1Char('-')))
            out += QLatin1Char('-');
    }
    // Letters outside a to z count as separators: "Ünïcode" lowers to "ünïcode", builds "-n-code",
    // and trims to "n-code".
    while (out.startsWith(QLatin1Char('-')))
        out.remove(0, 1);
    while (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    // An empty name, or one with no ASCII letters or digits, falls back to "autostart".
    return out.isEmpty() ? QStringLiteral("autostart") : out;
}

}  // namespace

struct FileRegistryStore::Impl {
    // One tree per root code; find creates an empty tree for a root on first use, and save leaves
    // out roots holding neither keys nor values.
    std::map<quint32, Node> roots;
    bool present = false;   // the file as last read or written
    // refresh compares present and bytes with the file on disk to decide whether load must rebuild
    // the trees.
    QByteArray bytes;
    // The file exists but could not be read: what it holds is unknown, so no change is written
    // over it (it would trade every other value for this one change).
    bool unreadable = false;

    Node *find(quint32 root, const QStringList &parts) { return findNode(roots[root], parts); }
};

// Empty arguments take the default places under the configuration folder; the file is read at
// once, so a damaged file is already moved aside during construction.
FileRegistryStore::FileRegistryStore(const QString &file, const QString &autostartFolder)
    : file_(file.isEmpty() ? configHome() + QStringLiteral("/tavix/registry.json") : file),
      autostart_(autostartFolder.isEmpty() ? configHome() + QStringLiteral("/autostart") : autostartFolder),
      d_(std::make_shared<Impl>())
{
    refresh();
}

// The file is small, so every operation reads it again and compares it with what this instance
// read or wrote last: a change made meanwhile by another instance (or program) is never missed,
// whatever the file times say.
void FileRegistryStore::refresh() const
{
    QFile f(file_);
    const bool present = f.exists();
    QByteArray bytes;
    if (present) {
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
        // On a failed open or read the trees and the last seen bytes stay as they were, so a later
        // successful read still compares against them.
        if (!f.isOpen() || f.error() != QFileDevice::NoError) {
            qWarning("registry store: cannot read %s", qPrintable(file_));
            d_->unreadable = true;
            return;   // keep what we have
        }
    }
    d_->unreadable = false;
    // Unchanged bytes mean the trees already reflect the file, so nothing is rebuilt.
    if (present == d_->present && bytes == d_->bytes)
        return;
    d_->present = present;
    d_->bytes = bytes;
    load();
}

void FileRegistryStore::load() const
{
    d_->roots.clear();
    if (!d_->present || d_->bytes.trimmed().isEmpty())   // an empty file is an empty store
        return;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(d_->bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        // Keep the damaged file for inspection rather than overwrite it with the next change.
        const QString aside = file_ + QStringLiteral(".bad");
        // Any older .bad file is removed first, since QFile::rename does not replace an existing
        // file.
        QFile::remove(aside);
        QFile::rename(file_, aside);
        qWarning("registry store: %s is damaged (%s), moved to %s", qPrintable(file_),
                 qPrintable(err.errorString()), qPrintable(aside));
        // The store then starts empty, and the next successful save writes a fresh file.
        d_->present = false;
        d_->bytes.clear();
        return;
    }
    for (const QJsonValue &jr : doc.object().value(QStringLiteral("roots")).toArray()) {
        const QJsonObject ro = jr.toObject();
        // A missing root number reads as 0 and fails validRoot; entries naming the same root merge
        // into one tree, the first occurrence of each name winning.
        const double root = ro.value(QStringLiteral("root")).toDouble(0);
        if (root < 0 || root > 0xFFFFFFFFu || !validRoot(quint32(root)))
            continue;
        nodeFromJson(ro, d_->roots[quint32(root)]);
    }
}

bool FileRegistryStore::save()
{
    if (d_->unreadable) {
        qWarning("registry store: %s could not be read, so it was not overwritten", qPrintable(file_));
        return false;
    }
    QJsonArray roots;
    for (const auto &[root, node] : d_->roots) {
        if (node.keys.empty() && node.values.empty())
            continue;
        QJsonObject ro = nodeToJson(node, false);
        ro.insert(QStringLiteral("root"), double(root));
        roots.append(ro);
    }
    QJsonObject top;
    top.insert(QStringLiteral("format"), 1);
    top.insert(QStringLiteral("roots"), roots);

    QDir().mkpath(QFileInfo(file_).absolutePath());
    const QByteArray bytes = QJsonDocument(top).toJson(QJsonDocument::Indented);
    QString error;
    if (!textfile::writeBytes(file_, bytes, &error)) {
        qWarning("registry store: cannot write %s: %s", qPrintable(file_), qPrintable(error));
        return false;
    }
    // Recording exactly what was written keeps the next refresh from rereading and reparsing this
    // instance's own output.
    d_->present = true;
    d_->bytes = bytes;
    return true;
}

long FileRegistryStore::openKey(quint32 root, const QString &path) const
{
    if (!validRoot(root))
        return reg::InvalidParameter;
    refresh();
    return d_->find(root, splitPath(path)) ? reg::Success : reg::FileNotFound;
}

long FileRegistryStore::createKey(quint32 root, const QString &path)
{
    if (!validRoot(root))
        return reg::InvalidParameter;
    refresh();
    const QStringList parts = splitPath(path);
    // An existing key, including the root named by an empty path, gives Success without writing
    // anything.
    if (d_->find(root, parts))
        return reg::Success;
    // Whole-map snapshot that the undo lambda assigns back when commit cannot make the change
    // lasting.
    const std::map<quint32, Node> before = d_->roots;
    Node *n = &d_->roots[root];
    for (const QString &p : parts) {
        Node *c = childOf(*n, p);
        if (!c) {
            // Missing parents are created along the way, each spelled as in this path.
            n->keys.push_back(Node{p, {}, {}});
            c = &n->keys.back();
        }
        n = c;
    }
    return commit(root, path, {}, [&] { d_->roots = before; });
}

long FileRegistryStore::deleteKey(quint32 root, const QString &path)
{
    if (!validRoot(root))
        return reg::InvalidParameter;
    refresh();
    QStringList parts = splitPath(path);
    if (parts.isEmpty())
        return reg::AccessDenied;   // a root cannot be deleted
    Node *key = d_->find(root, parts);
    if (!key)
        return reg::FileNotFound;
    if (!key->keys.empty())
        return reg::AccessDenied;
    QStringList mirrored;
    // Deleting the Run key itself removes all its values, so every value's entry is handed to
    // commit, whose mirror then finds the value gone and removes the file.
    if (isRunKey(root, parts))
        for (const auto &v : key->values)
            mirrored.append(v.first);

    const std::map<quint32, Node> before = d_->roots;
    const QString last = parts.takeLast();
    // The parent always exists because the key was just found beneath it; when parts is now empty
    // it is the root tree.
    Node *parent = d_->find(root, parts);
    for (auto it = parent->keys.begin(); it != parent->keys.end(); ++it) {
        if (sameName(it->name, last)) {
            parent->keys.erase(it);
            break;
        }
    }
    return commit(root, path, mirrored, [&] { d_->roots = before; });
}

long FileRegistryStore::queryValue(quint32 root, const QString &path, const QString &name, RegValue *out) const
{
    if (!validRoot(root))
        return reg::InvalidParameter;
    refresh();
    Node *key = d_->find(root, splitPath(path));
    if (!key)
        return reg::FileNotFound;
    const auto *v = valueOf(*key, name);
    if (!v)
        return reg::FileNotFound;
    // out may be null, which makes this a test for existence only.
    if (out)
        *out = v->second;
    return reg::Success;
}

long FileRegistryStore::setValue(quint32 root, const QString &path, const QString &name, const RegValue &v)
{
    if (!validRoot(root))
        return reg::InvalidParameter;
    refresh();
    Node *key = d_->find(root, splitPath(path));
    if (!key)
        return reg::FileNotFound;
    const std::map<quint32, Node> before = d_->roots;
    if (auto *old = valueOf(*key, name))
        old->second = v;   // the name keeps the letter case it was created with
    else
        key->values.emplace_back(name, v);
    return commit(root, path, {name}, [&] { d_->roots = before; });
}

long FileRegistryStore::deleteValue(quint32 root, const QString &path, const QString &name)
{
    if (!validRoot(root))
        return reg::InvalidParameter;
    refresh();
    Node *key = d_->find(root, splitPath(path));
    if (!key)
        return reg::FileNotFound;
    auto it = key->values.begin();
    while (it != key->values.end() && !sameName(it->first, name))
        ++it;
    if (it == key->values.end())
        return reg::FileNotFound;
    const std::map<quint32, Node> before = d_->roots;
    key->values.erase(it);
    return commit(root, path, {name}, [&] { d_->roots = before; });
}

long FileRegistryStore::commit(quint32 root, const QString &path, const QStringList &mirrored,
                               const std::function<void()> &undo)
{
    bool written = true;
    // The && stops mirroring at the first failure, leaving later entries untouched.
    for (const QString &name : mirrored)
        written = written && mirror(root, path, name);
    // For example, setValue on the Run key writes the .desktop entry first; if save then fails,
    // undo restores the old value and the loop below rewrites or removes the entry to match it.
    if (written && save())
        return reg::Success;
    undo();
    for (const QString &name : mirrored)
        mirror(root, path, name);
    return reg::AccessDenied;
}

long FileRegistryStore::names(quint32 root, const QString &path, QStringList *out, bool subKeys) const
{
    if (!validRoot(root))
        return reg::InvalidParameter;
    refresh();
    Node *key = d_->find(root, splitPath(path));
    if (!key)
        return reg::FileNotFound;
    if (out) {
        // out is cleared only when the key exists; on FileNotFound it keeps whatever it held.
        out->clear();
        if (subKeys)
            for (const Node &k : key->keys)
                out->append(k.name);
        else
            for (const auto &v : key->values)
                out->append(v.first);
    }
    return reg::Success;
}

long FileRegistryStore::valueNames(quint32 root, const QString &path, QStringList *out) const
{
    return names(root, path, out, false);
}

long FileRegistryStore::subKeyNames(quint32 root, const QString &path, QStringList *out) const
{
    return names(root, path, out, true);
}

// ---- the autostart mirror ---------------------------------------------------------------------

QString FileRegistryStore::autostartEntryPath(const QString &name) const
{
    return autostart_ + QLatin1Char('/') + entryBaseName(name) + QStringLiteral(".desktop");
}

// For the command "/opt/my app/run" -x 50% the result is "/opt/my app/run" -x 50%%: only the first
// argument holds a reserved character and gets quoted.
QString FileRegistryStore::execLine(const QString &commandText)
{
    // Characters that oblige an argument to be quoted in an Exec key.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QStringList quoted;
    for (const QString &arg : splitCommand(commandText)) {
        bool needsQuotes = arg.isEmpty();
        for (const QChar c : arg)
            needsQuotes = needsQuotes || reserved.contains(c);
        QString a;
        if (needsQuotes) {
            a += QLatin1Char('"');
            for (const QChar c : arg) {
                if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                    a += QLatin1Char('\\');
                a += c;
            }
            a += QLatin1Char('"');
        } else {
            a = arg;
        }
        a.replace(QLatin1Char('%'), QStringLiteral("%%"));   // a lone % would start a field code
        quoted.append(a);
    }
    // An empty or blank command yields no arguments and so an empty line, which mirror takes as
    // the sign to remove the entry.
    return keyFileEscape(quoted.join(QLatin1Char(' ')));
}

// Brings the .desktop entry of one Run value in line with the value: written while the value holds
// a command text, removed when the value is gone or holds anything else. An entry that cannot be
// written keeps what it held.
bool FileRegistryStore::mirror(quint32 root, const QString &path, const QString &name)
{
    const QStringList parts = splitPath(path);
    // Values outside the Run key have no entry, so there is nothing to write and commit goes on to
    // save.
    if (!isRunKey(root, parts))
        return true;
    const QString entry = autostartEntryPath(name);

    QString command;
    if (Node *key = d_->find(root, parts)) {
        if (const auto *v = valueOf(*key, name)) {
            // Only Sz and ExpandSz give a command, ExpandSz after expanding its environment
            // references; any other type leaves command empty, so the entry is removed.
            if (v->second.type == reg::Sz)
                command = textOf(v->second);
            else if (v->second.type == reg::ExpandSz)
                command = Environment().expand(textOf(v->second));
        }
    }
    const QString exec = execLine(command);
    if (exec.isEmpty()) {
        // An absent entry already matches, so only a failed removal of an existing file counts as
        // failure.
        if (QFileInfo::exists(entry) && !QFile::remove(entry)) {
            qWarning("registry store: cannot remove %s", qPrintable(entry));
            return false;
        }
        return true;
    }

    // An empty value name is shown as "autostart", the fallback of entryBaseName, so Name is never
    // empty.
    const QString shownName = keyFileEscape(name.isEmpty() ? entryBaseName(name) : name);
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Version=1.0\n")
                         + QStringLiteral("Name=") + shownName + QLatin1Char('\n')
                         + QStringLiteral("Exec=") + exec + QLatin1Char('\n')
                         + QStringLiteral("Terminal=false\n"
                                          "Hidden=false\n"
                                          "NoDisplay=false\n"
                                          "X-GNOME-Autostart-enabled=true\n");
    QDir().mkpath(autostart_);
    QString error;
    if (!textfile::writeBytes(entry, text.toUtf8(), &error)) {
        qWarning("registry store: cannot write %s: %s", qPrintable(entry), qPrintable(error));
        return false;
    }
    return true;
}

}  // namespace platform
