/*
 * Builds and runs the forward-to picker. The constructor lays out a list with Save and Cancel.
 * fill loads "None" plus the main window's users, leaving out the own friendly name, and
 * preselects the current target. Save writes the choice into the settings window's fourth
 * away-reply line, its stored target and fwdchange. Cancel only clears fwdchange, and both close
 * the dialog with a result.
 */
#include "windows/fwdtofrm.h"

#include "core/client.h"
#include "core/frmmain.h"
#include "windows/settingsform.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

FwdToFrm::FwdToFrm(Client &c, QWidget *owner) : QDialog(owner), client(c)
{
    setWindowTitle(QStringLiteral("Forward to"));
    setFont(owner ? owner->font() : font());
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    fwdto = new QListWidget(this);
    fwdto->setSelectionMode(QAbstractItemView::SingleSelection);
    v->addWidget(fwdto, 1);
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    savebtn = new QPushButton(QStringLiteral("Save"), this);
    cancelbtn = new QPushButton(QStringLiteral("Cancel"), this);
    for (QPushButton *b : {savebtn, cancelbtn}) {
        // Neither button becomes the dialog's default, so Enter alone does not press Save.
        b->setAutoDefault(false);
        b->setMinimumWidth(70);
        h->addWidget(b);
    }
    v->addLayout(h);
    resize(230, 260);

    connect(savebtn, &QPushButton::clicked, this, &FwdToFrm::savebtn_Click);
    connect(cancelbtn, &QPushButton::clicked, this, &FwdToFrm::cancelbtn_Click);
}

void FwdToFrm::fill()
{
    const QString own = client.settings->friendlyname->text();
    const QListWidget &users = *client.frmMain->allusers;
    fwdto->clear();
    fwdto->addItem(QStringLiteral("None"));
    for (int i = 0; i < users.count(); ++i) {
        const QString name = users.item(i)->text();
        // The own name is left out even when it differs only in case.
        if (name.compare(own, Qt::CaseInsensitive) != 0)
            fwdto->addItem(name);
    }
    // The current target opens selected, so that Save without a click keeps it; a target who is
    // not listed right now stays choosable under "None". Without a target "None" is selected.
    const QString target = client.settings->ar3temp->text();
    int row = 0;
    if (!target.isEmpty()) {
        // MatchFixedString compares whole texts ignoring case, so a stored target finds its row
        // even when the case differs.
        const QList<QListWidgetItem *> found = fwdto->findItems(target, Qt::MatchFixedString);
        if (!found.isEmpty()) {
            row = fwdto->row(found.first());
        } else {
            // The unlisted target goes directly below "None", so "None" stays first.
            fwdto->insertItem(1, target);
            row = 1;
        }
    }
    fwdto->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

QString FwdToFrm::currentText() const
{
    const QList<QListWidgetItem *> selected = fwdto->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void FwdToFrm::savebtn_Click()
{
    SettingsForm &s = *client.settings;
    const QString choice = currentText();
    // Nothing chosen is no choice: an empty target would forward to nobody.
    if (choice.isEmpty()) {
        cancelbtn_Click();
        return;
    }
    // "None" clears both the shown forward line and the stored target.
    if (choice == QLatin1String("None")) {
        s.ar[3]->setText(QString());
        s.setAr3temp(QString());
    } else {
        s.ar[3]->setText(QStringLiteral("Forward to: ") + choice);
        s.setAr3temp(choice);
    }
    // fwdchange records how the dialog closed: 1 after Save, 0 after Cancel, Escape or the close
    // box.
    s.fwdchange = 1;
    done(QDialog::Accepted);
}

void FwdToFrm::cancelbtn_Click()
{
    client.settings->fwdchange = 0;
    done(QDialog::Rejected);
}

void FwdToFrm::reject()
{
    cancelbtn_Click();
}
