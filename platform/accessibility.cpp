#include "platform/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace platform {

namespace {

const char PressableProperty[] = "tavixPressable";

class PressableWidget : public QAccessibleWidget {
public:
    explicit PressableWidget(QWidget *w) : QAccessibleWidget(w, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty()) {
            if (const auto *label = qobject_cast<const QLabel *>(widget()))
                s = label->text();
            if (s.isEmpty())
                s = widget()->toolTip();
        }
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        if (!widget()->isEnabled())
            return;
        // After the call, as a button's press action clicks after it returns: the click may
        // open a box or end the program.
        QPointer<QWidget> w = widget();
        QMetaObject::invokeMethod(
            w, [w] {
                if (!w)
                    return;
                const QPointF at = QRectF(w->rect()).center();
                QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(w, &release);
            },
            Qt::QueuedConnection);
    }
};

QAccessibleInterface *pressableFactory(const QString &, QObject *object)
{
    auto *w = qobject_cast<QWidget *>(object);
    if (w && w->property(PressableProperty).toBool())
        return new PressableWidget(w);
    return nullptr;
}

}  // namespace

void makePressable(QWidget *w)
{
    static const bool installed = [] {
        QAccessible::installFactory(pressableFactory);
        return true;
    }();
    Q_UNUSED(installed);
    w->setProperty(PressableProperty, true);
    // An interface made for the widget before (by a change of its name, say) gives way to this one.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(w);
    if (made && !dynamic_cast<PressableWidget *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace platform
