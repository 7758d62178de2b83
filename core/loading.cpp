#include "core/loading.h"

#include "core/client.h"

#include <QVBoxLayout>

LoadingForm::LoadingForm(Client &c) : QWidget(nullptr, Qt::SplashScreen), client(c)
{
    auto *box = new QVBoxLayout(this);
    box->addWidget(new QLabel(QStringLiteral("Tavix Instant Messaging loading ..."), this));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    box->addWidget(ProgressBar1);
}
