#include "core/loading.h"

#include "core/client.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

LoadingForm::LoadingForm(Client &c) : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), client(c)
{
    setWindowTitle(Client::title());
    setObjectName(QStringLiteral("loading"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "#loading { background: #f4f7fb; border: 1px solid #8aa4c8; }"
        "QLabel { color: #1d3557; font-size: 11pt; }"
        "QProgressBar { border: 1px solid #8aa4c8; border-radius: 3px; background: white; height: 12px; }"
        "QProgressBar::chunk { background: #1f6fd1; }"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(24, 20, 24, 20);
    box->setSpacing(12);
    box->addWidget(new QLabel(QStringLiteral("Tavix Instant Messaging loading ..."), this));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    box->addWidget(ProgressBar1);
    setFixedSize(340, 96);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void LoadingForm::Form_Load()
{
    setProgress(0);
}
