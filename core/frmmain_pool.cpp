// The message-window pool: which of the ten windows are free, which one a new message takes, and
// giving windows back.
#include "core/frmmain.h"

#include "common/datetimeformat.h"
#include "common/text.h"
#include "core/client.h"
#include "core/menuform.h"
#include "core/module1.h"
#include "windows/popupform.h"

// Rebuilds both lists as all free: ten "-" entries in popups mark free slots, and wins[i] holding
// its own number marks window i free, while a taken window's wins entry becomes "-".
void FrmMain::resetPool()
{
    popups.clear();
    wins.clear();
    for (int i = 0; i < 10; ++i) {
        popups << QStringLiteral("-");
        wins << QString::number(i);
    }
}

int FrmMain::TakePopup()
{
    int n = -1;
    // A free slot is used up first, and the window taken is then the lowest-numbered one whose
    // wins entry still holds its number.
    for (int i = 9; i >= 0; --i)
        if (i < popups.size() && popups[i] == QLatin1String("-")) {
            popups.removeAt(i);
            for (int j = 0; j < wins.size(); ++j)
                if (wins[j] != QLatin1String("-")) {
                    n = j;
                    break;
                }
            break;
        }
    if (n < 0) {
        // All in use: the window that has shown its message longest is used again.
        n = popups.isEmpty() ? 0 : qBound(0, popups.first().right(1).toInt(), 9);
        if (!popups.isEmpty())
            popups.removeFirst();
    }
    wins[n] = QStringLiteral("-");
    client.popup[n]->punumber = QString::number(n);
    const QDateTime now = client.now();
    // The entry starts with the date and time the window was taken and ends in its number, which
    // is what ReleasePopup and the fallback above read back.
    controls::addSorted(popups, common::fileNameDate(now.date()) + common::fileNameTime(now.time()) +
                                    QStringLiteral("popup") + QString::number(n));
    return n;
}

void FrmMain::popupcount()
{
    setPucount(QStringLiteral("0"));
    // Each free slot raises the count through setPucount, so pucount_Change runs at every step,
    // e.g. for 1 and then 2 when two slots are free.
    for (int i = 0; i < 10 && i < popups.size(); ++i)
        if (popups[i] == QLatin1String("-"))
            setPucount(QString::number(common::val(pucount) + 1));
    // Ten free slots mean no window is taken.
    if (common::val(pucount) == 10) {
        client.menuform->closeall[0]->setEnabled(false);
    } else {
        dissmissall->setEnabled(true);
        client.menuform->closeall[0]->setEnabled(true);
    }
}

void FrmMain::setPucount(const QString &v)
{
    if (pucount == v)
        return;
    pucount = v;
    pucount_Change();
}

void FrmMain::pucount_Change()
{
    if (common::val(pucount) < 10)
        client.menuform->Command1_Click();
    else
        client.menuform->Command2_Click();
}

void FrmMain::dissmissall_Click()
{
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0})
        client.popup[i]->hide();
    client.popuplast->hide();
    resetPool();
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0})
        client.popup[i]->Label3->clear();
    for (int i = 0; i < 10; ++i) {
        client.popup[i]->response.clear();
        client.popup[i]->message->clear();
    }
    popupcount();
}

namespace Module1 {

void ReleasePopup(Client &client, int n)
{
    FrmMain &m = *client.frmMain;
    if (n < 0 || n > 9)
        return;
    for (int i = 0; i < 10 && i < m.popups.size(); ++i) {
        const QString &e = m.popups[i];
        // The endsWith check is needed because a "-" entry gives right(1).toInt() == 0, which
        // would otherwise match window 0.
        if (!e.endsWith(QLatin1Char('-')) && e.right(1).toInt() == n) {
            m.popups.removeAt(i);
            break;
        }
    }
    // Never more than ten entries: a window released twice adds no second free entry.
    if (m.popups.size() < 10)
        controls::addSorted(m.popups, QStringLiteral("-"));
    // Restoring the number marks window n as free for the next TakePopup.
    m.wins[n] = QString::number(n);
    m.popupcount();
}

}  // namespace Module1
