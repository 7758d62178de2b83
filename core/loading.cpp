#include "core/loading.h"

#include "core/client.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

// A frameless window kept on top and out of the taskbar, marked as a splash for the window
// manager. It is not of Qt's splash-screen type: showing one of those before the event loop runs
// handles every event still waiting for the hidden windows built before it (their polish and
// layout, a sixth of the start-up's work), and the first presence query would wait for all of it.
LoadingForm::LoadingForm(Client &c)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), client(c)
{
    setAttribute(Qt::WA_X11NetWmWindowTypeSplash);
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
