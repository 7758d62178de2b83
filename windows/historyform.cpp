#include "windows/historyform.h"

#include "core/client.h"

#include <QVBoxLayout>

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
