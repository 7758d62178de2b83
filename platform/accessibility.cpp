/*
 * Gives widgets accessible interfaces that Qt's defaults lack. A widget marked pressable is
 * announced as a button whose press action sends a mouse release to its centre, and a list view
 * marked tickable shows each row as a list item with a checked state and a toggle action.
 * makePressable and makeTickable set a dynamic property and install, once per kind, a factory that
 * Qt consults when it needs an interface; each factory answers only for widgets whose property is
 * true. TickableList makes row interfaces on demand, registers them with QAccessible, looks them
 * up by row number, and renumbers or deletes them as the model's signals report rows moving or
 * going.
 */
#include "platform/accessibility.h"

#include <QAbstractItemDelegate>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyleOptionViewItem>

namespace platform {

namespace {

// The dynamic property that makePressable sets and pressableFactory reads; a widget without it set
// true keeps its usual interface.
const char PressableProperty[] = "tavixPressable";

// Reports its widget with the Button role and puts a press action in front of the actions
// QAccessibleWidget already offers.
class PressableWidget : public QAccessibleWidget {
public:
    explicit PressableWidget(QWidget *w) : QAccessibleWidget(w, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        // A name set on the widget wins; failing that a label's text, then the tooltip, so a bare
        // clickable widget still has something to read out.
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
        // Press is offered only while the widget is enabled; a disabled widget lists only the base
        // actions.
        if (widget()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        // Any other action name goes to the base class unchanged.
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
                // The widget may be deleted before the queued call runs; the QPointer is null then
                // and nothing is sent.
                if (!w)
                    return;
                const QPointF at = QRectF(w->rect()).center();
                // Only a release is sent, no press before it: left button as its cause, no buttons
                // still held, at the widget's centre in local and global coordinates.
                QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(w, &release);
            },
            Qt::QueuedConnection);
    }
};

// Returns null for anything else, so Qt goes on to other factories and its own interfaces.
QAccessibleInterface *pressableFactory(const QString &, QObject *object)
{
    auto *w = qobject_cast<QWidget *>(object);
    if (w && w->property(PressableProperty).toBool())
        return new PressableWidget(w);
    return nullptr;
}

// ---- lists whose rows can be ticked

const char TickableProperty[] = "tavixTickable";

// Ticks or clears the row's box through the list's delegate, as Space on the current row does;
// false when the row takes no tick (no box, or disabled).
bool tick(QListView *list, const QModelIndex &index)
{
    // A list with no delegate for the row cannot be ticked this way.
    QAbstractItemDelegate *delegate = list->itemDelegateForIndex(index);
    if (!delegate)
        return false;
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.widget = list;
    option.rect = list->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    // Space with its text " ", as a real key press carries, so the delegate handles it as it would
    // a key from the keyboard.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // The delegate's answer is passed back: true only when it took the key.
    return delegate->editorEvent(&space, list->model(), option, index);
}

// One row of a tickable list. It holds no object of its own: the list's interface makes it,
// registers it and deletes it when its row goes away.
class TickableRow : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TickableRow(QListView *list, const QModelIndex &index) : list_(list), index_(index) {}

    QListView *list() const { return list_; }
    // The row's place in the model, invalid once the row has gone.
    QModelIndex index() const { return isValid() ? QModelIndex(index_) : QModelIndex(); }

    // A row is valid only while the list exists, its persistent index still names a row, and the
    // list still shows that model; after the list is given another model, its old rows read
    // invalid.
    bool isValid() const override { return list_ && index_.isValid() && index_.model() == list_->model(); }
    // No QObject stands behind a row, so Qt cannot find it from an object; it is reached only
    // through the list's child, childAt and focusChild.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        // The parent is whatever interface Qt holds for the list, a TickableList when the factory
        // made it.
        return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return QString();
        switch (t) {
        case QAccessible::Name: {
            // The accessible text role wins over the displayed text.
            const QString name = index_.data(Qt::AccessibleTextRole).toString();
            return name.isEmpty() ? index_.data(Qt::DisplayRole).toString() : name;
        }
        case QAccessible::Description:
            return index_.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return QString();
        }
    }

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        // visualRect is in viewport coordinates; it is mapped to screen coordinates, as rect()
        // reports.
        const QRect r = list_->visualRect(index_);
        return QRect(list_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        const Qt::ItemFlags flags = index_.flags();
        if (!list_->isVisible())
            st.invisible = true;
        // A row scrolled out of the viewport reads offscreen, though it is still a child.
        if (!list_->visualRect(index_).intersects(list_->viewport()->rect()))
            st.offscreen = true;
        if (!list_->isEnabled() || !(flags & Qt::ItemIsEnabled))
            st.disabled = true;
        st.focusable = true;
        if (list_->hasFocus() && list_->currentIndex() == index_)
            st.focused = true;
        // Selectable only when the view allows selection and the item's flags do too.
        if (list_->selectionMode() != QAbstractItemView::NoSelection && (flags & Qt::ItemIsSelectable)) {
            st.selectable = true;
            st.selected = list_->selectionModel() && list_->selectionModel()->isSelected(index_);
        }
        if (flags & Qt::ItemIsUserCheckable) {
            st.checkable = true;
            // The check state is read as an int: Qt::Checked reads checked, Qt::PartiallyChecked
            // mixed, anything else (unchecked or no data, 0) neither.
            const int box = index_.data(Qt::CheckStateRole).toInt();
            st.checked = box == Qt::Checked;
            st.checkStateMixed = box == Qt::PartiallyChecked;
        }
        return st;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // Only the action interface is offered; every other interface reads as absent.
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        const QAccessible::State st = state();
        if (st.checkable && !st.disabled && !st.invalid)
            return {toggleAction()};
        return {};
    }

    void doAction(const QString &actionName) override
    {
        // Checking through actionNames means a disabled, invalid or uncheckable row ignores the
        // toggle; tick's result is dropped.
        if (actionName == toggleAction() && actionNames().contains(actionName))
            tick(list_, index_);
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        // Space, the key that tick simulates.
        return actionName == toggleAction() ? QStringList{QStringLiteral("Space")} : QStringList();
    }

private:
    // A QPointer, so a deleted list makes the row invalid rather than leaving a dangling pointer.
    QPointer<QListView> list_;
    // A persistent index follows its row through moves and becomes invalid when the row is
    // removed.
    QPersistentModelIndex index_;
};

class TickableList : public QAccessibleWidget {
public:
    explicit TickableList(QListView *list) : QAccessibleWidget(list, QAccessible::List)
    {
        QAbstractItemModel *model = list->model();
        if (!model)
            return;
        // Rows that move or go renumber the rest; rows that go take their interfaces with them.
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &watcher_, [this] { byRowStale_ = true; });
        QObject::connect(model, &QAbstractItemModel::rowsMoved, &watcher_, [this] { byRowStale_ = true; });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &watcher_, [this] { byRowStale_ = true; });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &watcher_, [this] { forgetGoneRows(); });
        QObject::connect(model, &QAbstractItemModel::modelReset, &watcher_, [this] { forgetGoneRows(); });
        // A box ticked or cleared, whatever did it, is told to the assistive tools that know the row.
        QObject::connect(model, &QAbstractItemModel::dataChanged, &watcher_,
                         [this](const QModelIndex &first, const QModelIndex &last, const QList<int> &roles) {
                             if (roles.isEmpty() || roles.contains(Qt::CheckStateRole))
                                 boxesChanged(first, last);
                         });
    }

    ~TickableList() override
    {
        // Each row interface is registered with QAccessible and deleted through it here, so rows
        // last no longer than their list's interface.
        for (QAccessible::Id id : std::as_const(rows_))
            QAccessible::deleteAccessibleInterface(id);
    }

    QListView *list() const { return static_cast<QListView *>(widget()); }

    int childCount() const override
    {
        // Rows are counted under the list's root index only; with no model the list has no
        // children.
        return list()->model() ? list()->model()->rowCount(list()->rootIndex()) : 0;
    }

    QAccessibleInterface *child(int index) const override
    {
        // Out-of-range indexes give null rather than making an interface for a row that does not
        // exist.
        if (index < 0 || index >= childCount())
            return nullptr;
        return row(index, true);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // The role is checked before the dynamic_cast; a row of another list, or any other
        // interface, gives -1.
        const auto *r = child && child->role() == QAccessible::ListItem ? dynamic_cast<const TickableRow *>(child)
                                                                         : nullptr;
        if (!r || r->list() != list())
            return -1;
        const QModelIndex index = r->index();
        // A row that has gone, or that now sits under another root, gives -1.
        return index.isValid() && index.parent() == list()->rootIndex() ? index.row() : -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // x and y are screen coordinates; they are mapped into the viewport before the hit test.
        const QModelIndex index = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() && index.parent() == list()->rootIndex() ? row(index.row(), true) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = list()->currentIndex();
        // When the list lacks focus or the current row is elsewhere, the base class decides.
        if (list()->hasFocus() && current.isValid() && current.parent() == list()->rootIndex())
            return row(current.row(), true);
        return QAccessibleWidget::focusChild();
    }

private:
    // The interface of the row at `index`, made when `make` and there is none yet.
    QAccessibleInterface *row(int index, bool make) const
    {
        // Renumbering waits for the next lookup, so a burst of moves costs one pass.
        if (byRowStale_)
            renumber();
        // 0 is the value asked for when no entry exists, so a row with no interface falls through
        // to being made.
        if (const QAccessible::Id id = byRow_.value(index, 0))
            return QAccessible::accessibleInterface(id);
        if (!make)
            return nullptr;
        // The row is always in column 0 under the root; registering hands the interface to
        // QAccessible, and rows_ keeps its id for deletion later.
        auto *r = new TickableRow(list(), list()->model()->index(index, 0, list()->rootIndex()));
        const QAccessible::Id id = QAccessible::registerAccessibleInterface(r);
        rows_ << id;
        byRow_.insert(index, id);
        return r;
    }

    // Each row interface under the row number it has now.
    void renumber() const
    {
        byRow_.clear();
        for (QAccessible::Id id : std::as_const(rows_)) {
            // Only TickableRow ids are ever put in rows_, which makes the static_cast hold; an id
            // whose interface is gone gives null and is skipped.
            if (const auto *r = static_cast<const TickableRow *>(QAccessible::accessibleInterface(id))) {
                const QModelIndex index = r->index();
                if (index.isValid())
                    byRow_.insert(index.row(), id);
            }
        }
        byRowStale_ = false;
    }

    void forgetGoneRows()
    {
        QList<QAccessible::Id> kept;
        for (QAccessible::Id id : std::as_const(rows_)) {
            const auto *r = static_cast<const TickableRow *>(QAccessible::accessibleInterface(id));
            // Valid rows are kept, rows whose index has gone are deleted, and ids whose interface
            // is already gone are just dropped.
            if (r && r->index().isValid())
                kept << id;
            else if (r)
                QAccessible::deleteAccessibleInterface(id);
        }
        rows_ = kept;
        // Rows that remain may now have other numbers.
        byRowStale_ = true;
    }

    void boxesChanged(const QModelIndex &first, const QModelIndex &last)
    {
        // Changes below the root, in rows that are not this list's children, are not announced.
        if (first.parent() != list()->rootIndex())
            return;
        for (int index = first.row(); index <= last.row(); ++index) {
            // Without make, rows no tool has asked about get no event and no interface is made
            // just to announce one.
            QAccessibleInterface *r = row(index, false);
            if (!r)
                continue;
            QAccessible::State changed;
            // The event marks only checked as changed; tools read the new value from state().
            changed.checked = true;
            QAccessibleStateChangeEvent event(r, changed);
            QAccessible::updateAccessibility(&event);
        }
    }

    mutable QList<QAccessible::Id> rows_;             // every row interface made and not yet deleted
    mutable QHash<int, QAccessible::Id> byRow_;       // the same by row number
    mutable bool byRowStale_ = false;                 // rows moved since byRow_ was made
    QObject watcher_;                                 // the model's connections end with the interface
};

QAccessibleInterface *tickableFactory(const QString &, QObject *object)
{
    auto *list = qobject_cast<QListView *>(object);
    if (list && list->property(TickableProperty).toBool())
        return new TickableList(list);
    return nullptr;
}

// Sets the property that `factory` looks for; an interface made for the widget before (by a
// change of its name, say) gives way to the factory's.
template <typename Interface>
void useFactory(QWidget *w, const char *property, QAccessible::InterfaceFactory factory, bool &installed)
{
    // The caller's static flag makes each factory install once per program.
    if (!installed) {
        QAccessible::installFactory(factory);
        installed = true;
    }
    w->setProperty(property, true);
    // With the property now set, a query that has to make an interface goes through the factory;
    // one made earlier of another kind is deleted, so the next query makes a new one, of the
    // factory's kind.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(w);
    if (made && !dynamic_cast<Interface *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace

void makePressable(QWidget *w)
{
    // One flag per kind of factory, kept apart from makeTickable's.
    static bool installed = false;
    useFactory<PressableWidget>(w, PressableProperty, pressableFactory, installed);
}

void makeTickable(QListView *list)
{
    static bool installed = false;
    useFactory<TickableList>(list, TickableProperty, tickableFactory, installed);
}

}  // namespace platform
