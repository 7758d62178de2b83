// hist.dat, the history file: a count line, the options line, one line of ten quoted fields per
// row (oldest first; a field may hold line breaks, a double quote inside a field is stored as the
// character with code 4), then "--END--" and an empty line.
#include "windows/historyform.h"

#include "common/text.h"
#include "core/client.h"
#include "core/errors.h"
#include "platform/textfile.h"

#include <QFile>
#include <QSignalBlocker>
#include <deque>
#include <optional>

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

// Reads the comma-separated fields of the rows: a quoted field runs to its closing quote, line
// breaks included; fields end at a comma or a line break.
class FieldReader {
public:
    FieldReader(const QString &text, qsizetype pos) : t_(text), p_(pos) {}

    std::optional<QString> next()
    {
        while (p_ < t_.size() && (t_[p_] == QLatin1Char(' ') || t_[p_] == QLatin1Char('\t') || isBreak(t_[p_])))
            ++p_;
        if (p_ >= t_.size())
            return std::nullopt;
        QString field;
        if (t_[p_] == Quote) {
            const qsizetype close = t_.indexOf(Quote, p_ + 1);
            if (close < 0)
                return std::nullopt;
            field = t_.mid(p_ + 1, close - p_ - 1);
            p_ = close + 1;
            while (p_ < t_.size() && t_[p_] != QLatin1Char(',') && !isBreak(t_[p_]))
                ++p_;
        } else {
            const qsizetype start = p_;
            while (p_ < t_.size() && t_[p_] != QLatin1Char(',') && !isBreak(t_[p_]))
                ++p_;
            field = trimBlanks(t_.mid(start, p_ - start));
        }
        if (p_ < t_.size() && t_[p_] == QLatin1Char(','))
            ++p_;
        return field;
    }

private:
    const QString &t_;
    qsizetype p_;
};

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

}  // namespace

void HistoryForm::loadbtn_Click()
{
    const QString file = client.path(QStringLiteral("hist.dat"));
    if (!QFile::exists(file))
        return;
    const std::optional<QString> text = platform::textfile::readAll(file);
    if (!text)
        throw ClientError(errnum::PathFileAccess, QStringLiteral("Cannot read ") + file);

    ListView1->clear();
    const QString &t = *text;
    qsizetype next = 0;
    const qsizetype end1 = lineEnd(t, 0, &next);
    const int count = common::val(t.left(end1));
    const qsizetype start2 = next;
    const qsizetype end2 = lineEnd(t, start2, &next);
    const QStringList flags = t.mid(start2, end2 - start2).split(QLatin1Char(','));
    setOntop(common::val(flags.value(0)));
    setMinmain(common::val(flags.value(1)));
    setAnchor(common::val(flags.value(2)));

    // Only the newest rows stay, so a long file never fills the list beyond them.
    std::deque<QStringList> rows;
    FieldReader reader(t, next);
    for (int r = 0; r < count; ++r) {
        QStringList f;
        for (int i = 0; i < 10; ++i) {
            const std::optional<QString> field = reader.next();
            if (!field)
                break;
            f << QString(*field).replace(StoredQuote, Quote);
        }
        if (f.size() < 10)
            break;   // the file ends early: the rows read so far stay
        const QString body = f[2] == QLatin1String("To") ? f[5] : f[5].mid(f[4].size() + 1);
        f[5] = trimBlanks(body);
        rows.push_back(f);
        if (rows.size() > size_t(MaxRows))
            rows.pop_front();
    }
    for (const QStringList &f : rows)
        ListView1->addTopLevelItem(makeItem(f));
    if (QTreeWidgetItem *lastItem = ListView1->topLevelItem(rowCount() - 1)) {
        const QSignalBlocker blocker(ListView1);
        ListView1->setCurrentItem(lastItem);
        ListView1->scrollToItem(lastItem);
    }
    selectit();
}

void HistoryForm::Savebtn_Click()
{
    const QString file = client.path(QStringLiteral("hist.dat"));
    // An empty list keeps the stored rows (a Clear is undone at the next start); only where no
    // file exists yet is an empty history written, so that the options are kept.
    if (rowCount() == 0 && QFile::exists(file))
        return;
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
    QString error;
    if (!platform::textfile::writeLines(file, lines, &error))
        throw ClientError(errnum::PathFileAccess, error);
}
