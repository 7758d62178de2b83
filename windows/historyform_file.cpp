// hist.dat, the history file: a count line, the options line, one line of ten quoted fields per
// row (oldest first; a field may hold line breaks, a double quote inside a field is stored as the
// character with code 4), then "--END--" and an empty line.
#include "windows/historyform.h"

#include "common/text.h"
#include "core/client.h"
#include "core/errors.h"
#include "core/frmmain.h"
#include "platform/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <deque>
#include <optional>
#include <utility>

namespace {

const QChar Quote = QLatin1Char('"');
const QChar StoredQuote = QChar(4);

// Blanks only, as the file's text fields are trimmed.
QString trimBlanks(const QString &s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && s[from] == QLatin1Char(' '))
        ++from;
    while (to > from && s[to - 1] == QLatin1Char(' '))
        --to;
    return s.mid(from, to - from);
}

bool isBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Reads one row: comma-separated fields up to the line break that ends it. A quoted field runs to
// its closing quote, line breaks included; a comma before the line break leaves an empty last
// field. `p` ends at the start of the next line.
struct RowRead {
    QStringList fields;
    bool unclosed = false;   // a quote without its closing quote: the file ends inside the row
    bool stray = false;      // text between a closing quote and the next comma, lost on a rewrite
};

RowRead readRow(const QString &t, qsizetype &p)
{
    RowRead row;
    for (;;) {
        while (p < t.size() && (t[p] == QLatin1Char(' ') || t[p] == QLatin1Char('\t')))
            ++p;
        if (p < t.size() && t[p] == Quote) {
            const qsizetype close = t.indexOf(Quote, p + 1);
            if (close < 0) {
                row.unclosed = true;
                p = t.size();
                return row;
            }
            row.fields << t.mid(p + 1, close - p - 1);
            p = close + 1;
            const qsizetype after = p;
            while (p < t.size() && t[p] != QLatin1Char(',') && !isBreak(t[p]))
                ++p;
            row.stray = row.stray || !trimBlanks(t.mid(after, p - after)).isEmpty();
        } else {
            const qsizetype start = p;
            while (p < t.size() && t[p] != QLatin1Char(',') && !isBreak(t[p]))
                ++p;
            row.fields << trimBlanks(t.mid(start, p - start));
        }
        if (p < t.size() && t[p] == QLatin1Char(',')) {
            ++p;
            continue;
        }
        if (p < t.size() && t[p] == QLatin1Char('\r'))
            ++p;
        if (p < t.size() && t[p] == QLatin1Char('\n'))
            ++p;
        return row;
    }
}

// The end of the line that starts at `from`; *next is where the next one starts.
qsizetype lineEnd(const QString &t, qsizetype from, qsizetype *next)
{
    qsizetype e = from;
    while (e < t.size() && !isBreak(t[e]))
        ++e;
    qsizetype n = e;
    if (n < t.size() && t[n] == QLatin1Char('\r'))
        ++n;
    if (n < t.size() && t[n] == QLatin1Char('\n'))
        ++n;
    *next = n;
    return e;
}

QString quoted(const QString &field)
{
    QString f = field;
    f.replace(Quote, StoredQuote);
    return Quote + f + Quote;
}

// A copy of a damaged file beside it, under the first of hist_copy.dat, hist_copy2.dat, ... that
// is free or already holds the same bytes. Empty when no copy could be made.
QString keepCopy(const QString &folder, const QString &text)
{
    for (int n = 1; n < 100; ++n) {
        const QString name = n == 1 ? QStringLiteral("hist_copy.dat") : QStringLiteral("hist_copy%1.dat").arg(n);
        const QString path = folder + QLatin1Char('/') + name;
        bool exists = false;
        if (platform::textfile::createNew(path, text, nullptr, &exists))
            return name;
        if (!exists)
            return QString();
        if (platform::textfile::readAll(path) == text)
            return name;
    }
    return QString();
}

}  // namespace

void HistoryForm::loadbtn_Click()
{
    const QString file = client.path(QStringLiteral("hist.dat"));
    if (!QFile::exists(file))
        return;
    // A file that cannot be read is held by the run's read guard: this run never writes it.
    const std::optional<QString> text = client.p.files.readAll(file);
    if (!text) {
        fileNote = QStringLiteral("Cannot read ") + file + QStringLiteral(". It is left as it is: this run does not save the history.");
        throw ClientError(errnum::PathFileAccess, QStringLiteral("Cannot read ") + file);
    }
    int read = 0;
    if (readHistoryText(*text, read)) {
        // The next save writes only what could be read: the original goes beside it first, and
        // when no copy can be made the file is left as it is.
        const QString copy = keepCopy(QFileInfo(file).absolutePath(), *text);
        const bool fileKept = copy.isEmpty();
        if (fileKept)
            client.p.files.noteRead(file, false);
        fileNote = QStringLiteral("The history file hist.dat is damaged: ") + QString::number(read) +
                   (read == 1 ? QStringLiteral(" row") : QStringLiteral(" rows")) + QStringLiteral(" could be read. ") +
                   (fileKept ? QStringLiteral("It could not be copied, so this run leaves it as it is.")
                             : QStringLiteral("The original is kept as ") + copy + QStringLiteral("."));
    }
}

bool HistoryForm::readHistoryText(const QString &t, int &read)
{
    ListView1->clear();
    qsizetype next = 0;
    const qsizetype end1 = lineEnd(t, 0, &next);
    const QString countLine = t.left(end1);
    const int count = common::val(countLine);
    static const QRegularExpression countPattern(QStringLiteral("^ *[0-9]+ *$"));
    bool damaged = !countPattern.match(countLine).hasMatch();
    const qsizetype start2 = next;
    const qsizetype end2 = lineEnd(t, start2, &next);
    const QStringList flags = t.mid(start2, end2 - start2).split(QLatin1Char(','));
    setOntop(common::val(flags.value(0)));
    setMinmain(common::val(flags.value(1)));
    setAnchor(common::val(flags.value(2)));

    // Every row up to "--END--" is read, whatever the count line says; a row of the wrong number
    // of fields is kept as far as it goes. Only the newest rows stay, so a long file never fills
    // the list beyond them.
    std::deque<QStringList> rows;
    read = 0;
    bool ended = false;
    qsizetype p = next;
    while (p < t.size()) {
        qsizetype after = 0;
        const QString line = t.mid(p, lineEnd(t, p, &after) - p);
        if (trimBlanks(line) == QLatin1String("--END--")) {
            ended = true;
            break;
        }
        if (trimBlanks(line).isEmpty()) {
            p = after;
            continue;
        }
        RowRead r = readRow(t, p);
        if (r.unclosed || (r.fields.size() < 10 && p >= t.size()))
            break;   // the file ends inside this row: the rows read so far stay
        damaged = damaged || r.stray || r.fields.size() != 10;
        QStringList f = r.fields.mid(0, 10);
        while (f.size() < 10)
            f << QString();
        for (QString &field : f)
            field.replace(StoredQuote, Quote);
        const QString body = f[2] == QLatin1String("To") ? f[5] : f[5].mid(f[4].size() + 1);
        f[5] = trimBlanks(body);
        rows.push_back(f);
        ++read;
        if (rows.size() > size_t(MaxRows))
            rows.pop_front();
    }
    damaged = damaged || !ended || read != count;
    for (const QStringList &f : rows)
        ListView1->addTopLevelItem(makeItem(f));
    if (QTreeWidgetItem *lastItem = ListView1->topLevelItem(rowCount() - 1)) {
        const QSignalBlocker blocker(ListView1);
        ListView1->setCurrentItem(lastItem);
        ListView1->scrollToItem(lastItem);
    }
    selectit();
    return damaged;
}

void HistoryForm::tellFileNote()
{
    if (fileNote.isEmpty())
        return;
    const QString note = std::exchange(fileNote, QString());
    FrmMain &m = *client.frmMain;
    m.boxopen = 1;
    client.msgBox(note);
    m.closeModalGuard();
}

void HistoryForm::Savebtn_Click()
{
    const QString file = client.path(QStringLiteral("hist.dat"));
    if (client.p.files.isHeld(file))
        throw ClientError(errnum::PathFileAccess,
                          QStringLiteral("Cannot save ") + file + QStringLiteral(": it could not be read whole and is left as it is."));
    // An empty list keeps the stored rows (a Clear is undone at the next start); only where no
    // file exists yet is an empty history written, so that the options are kept.
    if (rowCount() == 0 && QFile::exists(file))
        return;
    QString error;
    if (!client.p.files.writeLines(file, historyLines(), &error))
        throw ClientError(errnum::PathFileAccess, QStringLiteral("Cannot save ") + file + QStringLiteral(": ") + error);
}

QStringList HistoryForm::historyLines()
{
    trim();
    QStringList lines;
    lines << QStringLiteral(" ") + QString::number(rowCount()) + QStringLiteral(" ");
    lines << QString::number(ontop) + QLatin1Char(',') + QString::number(minmain) + QLatin1Char(',') +
                 QString::number(anchor);
    for (int i = 0; i < rowCount(); ++i) {
        QStringList f = row(i);
        const QString text = trimBlanks(f[5]);
        f[5] = f[2] == QLatin1String("To") ? text : f[4] + QLatin1Char(' ') + text;
        QStringList q;
        for (const QString &field : std::as_const(f))
            q << quoted(field);
        lines << q.join(QLatin1Char(','));
    }
    lines << QStringLiteral("--END--") << QString();
    return lines;
}
