#include "windows/logform.h"

#include "common/datetimeformat.h"
#include "core/client.h"
#include "core/controls.h"
#include "core/frmmain.h"
#include "core/menuform.h"
#include "core/logline.h"
#include "windows/savedfile.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextOption>

namespace {

using controls::place;

// Draws each entry on one line, its line breaks as blanks and its TABs at the list's tab stop.
class EntryDelegate : public QStyledItemDelegate {
public:
    EntryDelegate(const LogForm &form, QObject *parent) : QStyledItemDelegate(parent), form(form) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The entry itself: the option's text has its line breaks made into line separators.
        const QString text = textviews::oneLine(index.data(Qt::DisplayRole).toString());
        opt.text.clear();
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        QTextOption to(Qt::AlignLeft | Qt::AlignVCenter);
        to.setWrapMode(QTextOption::NoWrap);
        to.setTabStopDistance(form.tabStopPixels());
        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                             : QPalette::Text));
        painter->drawText(QRectF(r), text, to);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QFontMetrics fm(opt.font);
        QString text = textviews::oneLine(index.data(Qt::DisplayRole).toString());
        // TABs as far as the next stop, roughly: enough room for the scroll range.
        const int width = fm.horizontalAdvance(text.replace(QLatin1Char('\t'), QLatin1Char(' '))) +
                          int(text.count(QLatin1Char(' '))) + form.tabStopPixels();
        return {width, fm.height() + 2};
    }

private:
    const LogForm &form;
};


}  // namespace

LogForm::LogForm(Client &c) : QWidget(nullptr), client(c)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Tavix Instant Messaging Log"));
    if (client.menuform)
        setWindowIcon(client.menuform->idleIcon);
    setFixedSize(FrmMain::twipsToPx(FormWidth), FrmMain::twipsToPx(FormHeight));

    lstMessages = new QListWidget(this);
    QFont mono(QStringLiteral("Lucida Console"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSizeF(8.25);
    lstMessages->setFont(mono);
    lstMessages->setToolTip(QStringLiteral("Click to view conversation"));
    lstMessages->setSelectionMode(QAbstractItemView::SingleSelection);
    lstMessages->setItemDelegate(new EntryDelegate(*this, lstMessages));
    place(lstMessages, 90, 90, 8145, 2340);

    Text1 = new textviews::PlainTextView(this);
    place(Text1, 90, 2505, 8145, 1170);

    Command1 = new QPushButton(QStringLiteral("Copy / Print"), this);
    place(Command1, 90, 3780, 1500, 375);
    logsave = new QPushButton(QStringLiteral("Save Log Now"), this);
    place(logsave, 1680, 3780, 1500, 375);
    GlyphButton1 = new QPushButton(QStringLiteral("Search Old Logs"), this);
    place(GlyphButton1, 3270, 3780, 1650, 375);
    Command2 = new QPushButton(QStringLiteral("Close"), this);
    place(Command2, 6735, 3780, 1500, 375);

    controls::onChoose(lstMessages, [this] { lstMessages_Click(); });
    connect(Command1, &QPushButton::clicked, this, &LogForm::Command1_Click);
    connect(logsave, &QPushButton::clicked, this, &LogForm::logsave_Click);
    connect(GlyphButton1, &QPushButton::clicked, this, &LogForm::GlyphButton1_Click);
    connect(Command2, &QPushButton::clicked, this, &LogForm::Command2_Click);
    Form_Load();
}

QStringList LogForm::entries() const
{
    QStringList out;
    out.reserve(lstMessages->count());
    for (int i = 0; i < lstMessages->count(); ++i)
        out << lstMessages->item(i)->text();
    return out;
}

int LogForm::tabStopPixels() const
{
    // A dialog unit across is a quarter of the average character width.
    return QFontMetrics(lstMessages->font()).averageCharWidth() * TabStopDialogUnits / 4;
}

void LogForm::Form_Load()
{
    lstMessages->viewport()->update();
}

void LogForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each showing selects the newest entry. Coming back from another program (the editor that
    // Copy / Print opened) keeps the entry the user chose.
    Form_Activate();
}

void LogForm::Form_Activate()
{
    const int last = lstMessages->count() - 1;
    if (last < 0)
        return;
    lstMessages->setCurrentRow(last);
    lstMessages_Click();
}

QString LogForm::entryView(const QString &entry)
{
    // Character 16, the stamp's last colon, belongs to no part.
    const QString head = entry.left(15);
    const int colon = entry.size() > 16 ? int(entry.indexOf(QLatin1Char(':'), 16)) : -1;
    const QString middle = colon < 0 ? entry.mid(16) : entry.mid(16, colon - 16);
    const QString tail = colon < 0 ? QString() : entry.mid(colon + 2);
    return head + QStringLiteral("\r\n") + middle + QStringLiteral("\r\n") + tail;
}

void LogForm::lstMessages_Click()
{
    // The highlighted entry: a current one the focus merely passed to is not shown.
    const int row = controls::chosenRow(lstMessages);
    if (row < 0)
        return;
    Text1->setPlainText(entryView(lstMessages->item(row)->text()));
}

QStringList LogForm::savedEntryLines(const QString &path) const
{
    const QDateTime now = client.now();
    const FrmMain &m = *client.frmMain;
    return {QString(),
            QStringLiteral("Tavix Instant Messaging"),
            QString(),
            savedfile::rule(),
            QStringLiteral("Tavix IM Log for ") + m.friendlyname->text() + QStringLiteral(" ") + m.user,
            QStringLiteral("Saved : ") + common::savedFileDate(now.date()) + QStringLiteral(" ") +
                common::savedFileTime(now.time()),
            savedfile::rule(),
            Text1->plainText(),
            savedfile::rule(),
            QString(),
            QString(),
            QStringLiteral("Saved to:"),
            path,
            QString()};
}

void LogForm::Command1_Click()
{
    client.p.clipboard->setText(Text1->plainText());
    const QDateTime now = client.now();
    const QString base =
        QStringLiteral("tavixlog-") + common::fileNameDate(now.date()) + common::fileNameTime(now.time());
    savedfile::saveAndOpen(client, base, [this](const QString &path) {
        return savedEntryLines(path).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    });
}

void LogForm::logsave_Click()
{
    FrmMain &m = *client.frmMain;
    m.addLog(LogLine::note(client.now(), QStringLiteral(" Log Saved.")));
    // The list moves into a closed log (one of the same second gets the entries appended) and
    // logtemp.txt with it, so that a crash afterwards carries none of them over again.
    QString error;
    if (!m.archiveLog(&error)) {
        // Nothing was saved: the list stays as it was, without the entry that says otherwise.
        delete lstMessages->takeItem(lstMessages->count() - 1);
        savedfile::cannotCreateFile(client);
        return;
    }
    m.addLog(LogLine::note(client.now(), QStringLiteral(" Log Saved and cleared.")));
}

void LogForm::GlyphButton1_Click()
{
    client.p.shell->startProgram(client.path(QStringLiteral("tavixlogviewer.exe")), {},
                                 platform::ShowState::Minimized);
    hide();
}

void LogForm::Command2_Click()
{
    hide();
}
