#include "windows/historyform.h"

#include "common/text.h"
#include "core/client.h"
#include "core/errors.h"
#include "platform/textfile.h"

#include <QFile>
#include <QVBoxLayout>
#include <optional>

HistoryForm::HistoryForm(Client &c) : QWidget(nullptr), client(c)
{
    setWindowTitle(QStringLiteral("Tavix IM History"));
    auto *box = new QVBoxLayout(this);
    autores = new QLabel(QStringLiteral("Auto Respond is on"));
    autores->hide();
    box->addWidget(autores);
    ListView1 = new QTreeWidget;
    ListView1->setColumnCount(10);
    ListView1->setHeaderLabels({"index", "Date", "To/From", "User", "MessageHEAD", "MessageMain", "6", "7", "8", "9"});
    ListView1->setRootIsDecorated(false);
    ListView1->setToolTip(QStringLiteral("Dbl click to Recall"));
    for (int c : {0, 4, 6, 7, 8, 9})
        ListView1->setColumnHidden(c, true);
    box->addWidget(ListView1);
    message = new QTextEdit;
    message->setReadOnly(true);
    message->setAcceptRichText(false);
    box->addWidget(message);
    showmain = new QPushButton(QStringLiteral("Hide Main"));
    box->addWidget(showmain);
}

void HistoryForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (QTreeWidgetItem *item = ListView1->currentItem())
        ListView1->scrollToItem(item);
}

void HistoryForm::setMessageFontSize(int points)
{
    if (points <= 0)
        return;
    QFont f = message->font();
    f.setPointSize(points);
    message->setFont(f);
}

void HistoryForm::selectit()
{
    // Re-showing the newest row comes with the history rows.
}

void HistoryForm::addRow(const QStringList &columns)
{
    auto *item = new QTreeWidgetItem(ListView1, columns);
    // Scrolling lays out every row; a hidden window scrolls to its current row when it is shown.
    if (isVisible())
        ListView1->scrollToItem(item);
    ListView1->setCurrentItem(item);
    selectit();
}

QStringList HistoryForm::row(int index) const
{
    QStringList out;
    const QTreeWidgetItem *item = ListView1->topLevelItem(index);
    if (!item)
        return out;
    for (int c = 0; c < 10; ++c)
        out << item->text(c);
    return out;
}

namespace {

const QChar Quote = QLatin1Char('"');
const QChar StoredQuote = QChar(4);   // a double quote inside a field is stored as code 4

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
    static bool isBreak(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }
    const QString &t_;
    qsizetype p_;
};

// The end of the line that starts at `from` and where the next one starts.
qsizetype lineEnd(const QString &t, qsizetype from, qsizetype *next)
{
    qsizetype e = from;
    while (e < t.size() && t[e] != QLatin1Char('\r') && t[e] != QLatin1Char('\n'))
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
    ontop = common::val(flags.value(0));
    minmain = common::val(flags.value(1));
    anchor = common::val(flags.value(2));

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
        addRow(f);
    }
    selectit();
}

void HistoryForm::Savebtn_Click()
{
    if (rowCount() == 0)
        return;
    while (rowCount() > 100)
        delete ListView1->takeTopLevelItem(0);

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
    if (!platform::textfile::writeLines(client.path(QStringLiteral("hist.dat")), lines, &error))
        throw ClientError(errnum::PathFileAccess, error);
}
