// The main window's chrome: dragging the caption-less window, docking the history window to it,
// hiding to the tray, the menu and image buttons, the web links and the sound test. Positions are
// twips; the window system's pixels are converted at the edge.
#include "core/frmmain.h"

#include "core/client.h"
#include "core/menuform.h"
#include "platform/accessibility.h"
#include "platform/tray.h"
#include "windows/historyform.h"
#include "windows/popupform.h"
#include "windows/settingsform.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <functional>

namespace {

// Turns a left-button release on a label into a call.
class ClickFilter : public QObject {
public:
    ClickFilter(std::function<void()> onClick, QObject *parent) : QObject(parent), onClick_(std::move(onClick)) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            onClick_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> onClick_;
};

void onClick(QWidget *w, std::function<void()> f)
{
    w->installEventFilter(new ClickFilter(std::move(f), w));
    platform::makePressable(w);
}

// A window that has not been shown yet has no frame: its size is the inside's alone until the
// window manager frames it. A docking done before then is done again, once, when the frame is
// first known, so that the frame's edges end where the docking meant them to.
class FrameWatch : public QObject {
public:
    explicit FrameWatch(QWidget *w) : QObject(w), w_(w)
    {
        setObjectName(Name);
        w->installEventFilter(this);
    }

    static FrameWatch &of(QWidget *w)
    {
        QObject *watch = w->findChild<QObject *>(Name, Qt::FindDirectChildrenOnly);
        return watch ? *static_cast<FrameWatch *>(watch) : *new FrameWatch(w);
    }

    static bool frameKnown(const QWidget *w) { return w->frameGeometry().size() != w->size(); }

    // The docking to do again once the frame is known, for the window at its present left edge;
    // none once the frame is known already.
    void again(std::function<void()> docking)
    {
        docking_ = frameKnown(w_) ? nullptr : std::move(docking);
        left_ = w_->frameGeometry().x();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type t = event->type();
        if (docking_ && (t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show) && frameKnown(w_)) {
            const std::function<void()> docking = std::move(docking_);
            docking_ = nullptr;
            // The window system put the frame, or the inside, where the docking said; moved by
            // something else meanwhile, that place holds.
            if (w_->frameGeometry().x() == left_ || w_->geometry().x() == left_)
                docking();
        }
        return false;
    }

private:
    static inline const QString Name = QStringLiteral("frameWatch");
    QWidget *w_;
    std::function<void()> docking_;
    int left_ = 0;
};

// The history window's place and size in twips (its frame included, as a window's Left, Top,
// Width and Height are).
struct HistGeometry {
    HistoryForm &h;
    int left() const { return FrmMain::pxToTwips(h.frameGeometry().x()); }
    int top() const { return FrmMain::pxToTwips(h.frameGeometry().y()); }
    int width() const { return FrmMain::pxToTwips(h.frameGeometry().width()); }
    int height() const { return FrmMain::pxToTwips(h.frameGeometry().height()); }
    void setLeft(int twips) const { h.move(FrmMain::twipsToPx(twips), h.frameGeometry().y()); }
    void setTop(int twips) const { h.move(h.frameGeometry().x(), FrmMain::twipsToPx(twips)); }
    // Left such that the right edge is at `right`, also once the frame comes.
    void setRight(int right) const
    {
        setLeft(right - width());
        FrameWatch::of(&h).again([w = &h, right = FrmMain::twipsToPx(right)] {
            w->move(right - w->frameGeometry().width(), w->frameGeometry().y());
        });
    }
};

bool normalState(const QWidget &w)
{
    return !(w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
}

const QString App = QStringLiteral("DRELMO");
const QString Section = QStringLiteral("Tavix IM");

}  // namespace

void FrmMain::connectChrome()
{
    onClick(Label3, [this] { Label3_Click(); });
    onClick(Label4, [this] { Label4_Click(); });
    onClick(Label5, [this] { Label5_Click(); });
}

int FrmMain::screenWidthTwips() const
{
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    return pxToTwips(s ? s->geometry().width() : 1024);
}

int FrmMain::screenHeightTwips() const
{
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    return pxToTwips(s ? s->geometry().height() : 768);
}

QString FrmMain::addressSetting(const char *key) const
{
    return client.p.appSettings->get(App, Section, QString::fromLatin1(key)).trimmed();
}

// ---- dragging

void FrmMain::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The window follows the mouse until the button is let go; the docking comes then.
        dragging_ = true;
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    } else {
        Form_MouseDown(event->button());
    }
    event->accept();
}

void FrmMain::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - dragOffset_);
    event->accept();
}

void FrmMain::mouseReleaseEvent(QMouseEvent *event)
{
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        Form_MouseDown(Qt::LeftButton);
    }
    event->accept();
}

void FrmMain::Form_MouseDown(Qt::MouseButton)
{
    dragDocking();
}

void FrmMain::closeEvent(QCloseEvent *event)
{
    if (event->spontaneous()) {
        // The window manager's close stands for the exit button, which asks first.
        event->ignore();
        QTimer::singleShot(0, this, &FrmMain::spotx_Click);
        return;
    }
    event->accept();
}

// ---- docking of the history window

void FrmMain::startupDocking()
{
    const HistGeometry hist{*client.historyfrm};
    const int screenH = screenHeightTwips(), mainW = pxToTwips(width()), mainH = pxToTwips(height());
    // The main window moves up to make room for the history window under it, never above the
    // screen's top; on a screen too low for both the history window ends at the screen's bottom,
    // over the foot of the main window.
    if (Top() + mainH + hist.height() > screenH)
        setTop(screenH - mainH - hist.height());
    if (Top() < 1)
        setTop(0);
    hist.setRight(Left() + mainW);
    hist.setTop(std::min(Top() + mainH, screenH - hist.height()));
    // Docked by the inside's height until the window manager frames the history window: docked
    // again with the frame, unless the main window was moved meanwhile.
    FrameWatch::of(client.historyfrm.get()).again([main = QPointer<FrmMain>(this), at = pos()] {
        if (main && main->pos() == at)
            main->startupDocking();
    });
}

void FrmMain::dragDocking()
{
    HistoryForm &h = *client.historyfrm;
    if (h.anchor != 1 || !normalState(h))
        return;
    const HistGeometry hist{h};
    const int screenH = screenHeightTwips(), mainW = pxToTwips(width()), mainH = pxToTwips(height());
    hist.setRight(Left() + mainW);
    if (hist.left() < 1)
        return;
    hist.setTop(Top() + mainH);
    if (Top() + mainH + hist.height() > screenH) {
        // No room underneath: the main window keeps 400 twips above the screen bottom and the
        // history window goes above it.
        setTop(screenH - mainH - 400);
        hist.setTop(Top() - hist.height());
    }
    if (Top() < 1) {
        setTop(0);
        hist.setTop(Top() + mainH);
    }
}

void FrmMain::GlyphButton6_Click()
{
    HistoryForm &h = *client.historyfrm;
    const HistGeometry hist{h};
    h.setWindowState(h.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    h.showmain->setText(QStringLiteral("Hide Main"));
    if (h.wasopen == 0) {
        h.show();
        h.raise();
        return;
    }
    const int screenH = screenHeightTwips(), mainW = pxToTwips(width()), mainH = pxToTwips(height());
    if (Top() + mainH + hist.height() > screenH)
        setTop(screenH - mainH - hist.height() - 650);
    if (Top() < 1)
        setTop(0);
    hist.setTop(Top() + mainH);
    if (hist.left() < 1 || hist.top() < 1)
        hist.setRight(Left() + mainW);
    h.show();
    h.raise();
}

// ---- tray

void FrmMain::spotmin_Click()
{
    HistoryForm &h = *client.historyfrm;
    minimized = QStringLiteral("yes");
    h.showmain->setText(QStringLiteral("Show Main"));
    toTray();
    h.wasopen = 0;
    if (h.isVisible() && h.minmain == 1) {
        h.hide();
        h.wasopen = 1;   // the tray click shows it again with the main window
    }
}

bool FrmMain::trayShown() const
{
    const auto &icon = client.menuform->tray;
    return icon && icon->isShown();
}

void FrmMain::toTray()
{
    // Hidden only where the tray icon can bring it back; without a notification area it stays
    // on the task bar, minimised, so that the client never becomes unreachable.
    setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
    if (trayShown())
        hide();
    else
        show();
}

void FrmMain::keepReachable()
{
    // Hidden in the tray when the tray went away: nothing could bring the window back but its
    // place on the task bar, minimised.
    if (minimized == QLatin1String("yes") && !trayShown() && isHidden())
        toTray();
}

void FrmMain::showFromTray()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    minimized = QStringLiteral("no");
}

// ---- buttons

void FrmMain::GlyphButton1_Click()
{
    client.menuform->toolsmenu->popup(mapToGlobal(GlyphButton1->geometry().bottomLeft()));
}

void FrmMain::spotmenu_Click()
{
    GlyphButton1_Click();
}

void FrmMain::GlyphButton2_Click()
{
    client.menuform->autores->popup(mapToGlobal(GlyphButton2->geometry().bottomLeft()));
}

void FrmMain::GlyphButton3_Click()
{
    spotx_Click();
}

void FrmMain::GlyphButton4_Click()
{
    spotmin_Click();
}

void FrmMain::GlyphButton5_Click()
{
    PopupForm &recall = *client.popuplast;
    if (!recall.message->toPlainText().isEmpty())
        recall.show();
}

// ---- links, banner, sound

void FrmMain::helpbtn_Click()
{
    const QString address = addressSetting(OnlineHelpAddressKey);
    if (!address.isEmpty())
        client.p.shell->openUrl(address);
}

void FrmMain::Label3_Click()
{
    const QString address = addressSetting(MakerPageAddressKey);
    if (!address.isEmpty())
        client.p.shell->openUrl(address);
}

void FrmMain::Label4_Click()
{
    const QString address = addressSetting(HomePageAddressKey);
    if (!address.isEmpty())
        client.p.shell->openUrl(address);
}

void FrmMain::Label5_Click()
{
    if (away != 1)
        return;
    setAway(0);
    client.menuform->checkArmenu(4);
}

void FrmMain::soundtest_Click()
{
    client.p.sound->play(client.settings->wavefile);
}
