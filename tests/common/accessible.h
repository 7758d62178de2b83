#pragma once
// Drives controls as an assistive tool (a screen reader, a test tool on the accessibility bus)
// does: through Qt's accessibility interface, with the actions the control offers (press,
// toggle) and its editable text, never through mouse events.
#include <QAccessible>
#include <QStringList>
#include <QWidget>

namespace accessible {

inline QAccessibleInterface *of(QWidget *w)
{
    return QAccessible::queryAccessibleInterface(w);
}

// The actions the control offers.
inline QStringList actions(QWidget *w)
{
    QAccessibleInterface *i = of(w);
    return i && i->actionInterface() ? i->actionInterface()->actionNames() : QStringList();
}

// Runs the action when the control (or a part of it, such as a row) offers it; false when it
// does not. A press acts after the call returns, as a click does: wait for its effect.
inline bool act(QAccessibleInterface *i, const QString &action)
{
    if (!i || !i->actionInterface() || !i->actionInterface()->actionNames().contains(action))
        return false;
    i->actionInterface()->doAction(action);
    return true;
}

inline bool act(QWidget *w, const QString &action)
{
    return act(of(w), action);
}

inline bool press(QWidget *w) { return act(w, QAccessibleActionInterface::pressAction()); }
inline bool toggle(QWidget *w) { return act(w, QAccessibleActionInterface::toggleAction()); }

// Replaces the control's whole text through its editable-text interface; false without one.
inline bool setText(QWidget *w, const QString &text)
{
    QAccessibleInterface *i = of(w);
    if (!i || !i->editableTextInterface() || !i->textInterface())
        return false;
    i->editableTextInterface()->replaceText(0, i->textInterface()->characterCount(), text);
    return true;
}

// The parts of the control (the rows of a list), as an assistive tool walks them.
inline QList<QAccessibleInterface *> children(QWidget *w)
{
    QList<QAccessibleInterface *> parts;
    if (QAccessibleInterface *i = of(w))
        for (int k = 0; k < i->childCount(); ++k)
            parts << i->child(k);
    return parts;
}

// The names the parts read, in order.
inline QStringList childNames(QWidget *w)
{
    QStringList names;
    for (QAccessibleInterface *part : children(w))
        names << (part ? part->text(QAccessible::Name) : QString());
    return names;
}

// The part of the control whose name is `name`; null when there is none.
inline QAccessibleInterface *child(QWidget *w, const QString &name)
{
    for (QAccessibleInterface *part : children(w))
        if (part && part->text(QAccessible::Name) == name)
            return part;
    return nullptr;
}

inline QString name(QWidget *w)
{
    QAccessibleInterface *i = of(w);
    return i ? i->text(QAccessible::Name) : QString();
}

inline bool checked(QWidget *w)
{
    QAccessibleInterface *i = of(w);
    return i && i->state().checked;
}

}  // namespace accessible
