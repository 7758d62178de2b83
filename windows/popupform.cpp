#include "windows/popupform.h"

#include "core/client.h"

#include <QGridLayout>

PopupForm::PopupForm(Client &c, int number) : QWidget(nullptr), client(c)
{
    setWindowTitle(QStringLiteral("Tavix"));
    punumber = QString::number(number);
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("Message from")), 0, 0);
    messagefrom = new QLabel;
    messagefrom->setTextFormat(Qt::PlainText);
    g->addWidget(messagefrom, 0, 1);
    if (number == 10) {
        beensent = new QLabel(QStringLiteral("This Msg has been sent"));
        beensent->hide();
        g->addWidget(beensent, 0, 2);
    }
    message = new QTextEdit;
    message->setReadOnly(true);
    message->setAcceptRichText(false);
    g->addWidget(message, 1, 0, 1, 3);
    Label1 = new QLabel(QStringLiteral("Response"));
    g->addWidget(Label1, 2, 0);
    Check1 = new controls::CheckBox(QStringLiteral("Reply to All"));
    Check1->hide();
    g->addWidget(Check1, 2, 2);
    temp = new QPlainTextEdit;
    g->addWidget(temp, 3, 0, 1, 3);
    Label3 = new QLabel;
    Label3->setTextFormat(Qt::PlainText);
    g->addWidget(Label3, 4, 0);
    for (int i = 13; i <= 24; ++i) {
        qb[i] = new QPushButton;
        qb[i]->setEnabled(false);
        g->addWidget(qb[i], 5 + (i - 13) / 3, (i - 13) % 3);
    }
    resize(5235 / 15, 6855 / 15);
}

void PopupForm::setQbColors(int index, int backColor, int foreColor)
{
    if (index < 13 || index > 24)
        return;
    qbBackColor[index] = backColor;
    qbForeColor[index] = foreColor;
    qb[index]->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }")
                                 .arg(controls::fromBgr(backColor).name(), controls::fromBgr(foreColor).name()));
}

void PopupForm::qb_Click(int)
{
    // The quick reply's behaviour comes with the message window's own behaviour.
}

void PopupForm::ontop_Click()
{
    keepOnTop = 1;
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void PopupForm::ontopoff_Click()
{
    keepOnTop = 0;
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (isVisible())
        lower();
}

void PopupForm::setMessageFontSize(int points)
{
    if (points <= 0)
        return;
    QFont f = message->font();
    f.setPointSize(points);
    message->setFont(f);
    QFont t = temp->font();
    t.setPointSize(points);
    temp->setFont(t);
}

void PopupForm::Label1_Click()
{
    // Colouring of the thread comes with the message window's own behaviour.
}
