#include "windows/logform.h"

#include "core/client.h"

#include <QVBoxLayout>

LogForm::LogForm(Client &c) : QWidget(nullptr), client(c)
{
    setWindowTitle(QStringLiteral("Tavix IM Log"));
    auto *box = new QVBoxLayout(this);
    lstMessages = new QListWidget(this);
    box->addWidget(lstMessages);
}

QStringList LogForm::entries() const
{
    QStringList out;
    out.reserve(lstMessages->count());
    for (int i = 0; i < lstMessages->count(); ++i)
        out << lstMessages->item(i)->text();
    return out;
}
