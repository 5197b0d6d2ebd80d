/*
 * Gives the main window's panel, its lamps, its value labels and its flag labels accessible
 * interfaces of their own, so that a screen reader hears each lamp's state, each value with its
 * row and column, and each flag as a button it can press. The constructor registers one maker per
 * widget in a single static table, and a factory installed once looks widgets up there. Entries
 * leave the table when their widget is destroyed. The object filters the panel and its direct
 * children and turns shows, hides and language switches into accessibility events, so the reader's
 * view follows the screen. PanelInterface works out its child list anew on each query, so it keeps
 * no list that could fall out of step.
 */
#include "app/mainwindowaccessibility.h"
#include "access/fieldaccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QHash>
#include <QPointer>
#include <QSet>

namespace {

// Interfaces of this file share this base, so one that Qt made itself can be told apart.
class OwnAccessibleInterface : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;
};

using InterfaceMaker = std::function<QAccessibleInterface *()>;

// A function-local static holds one table for the whole program, keyed by widget address.
QHash<const QObject *, InterfaceMaker> &interfaceMakers()
{
    static QHash<const QObject *, InterfaceMaker> makers;
    return makers;
}

// Qt calls this factory for every object; the class name is not used. Unregistered objects get
// null, which lets Qt fall back to its own interfaces.
QAccessibleInterface *makeInterface(const QString &, QObject *object)
{
    const auto it = interfaceMakers().constFind(object);
    return it == interfaceMakers().cend() ? nullptr : (*it)();
}

// From now on Qt asks maker for the interface of widget.
void provideAccessibleInterface(QWidget *widget, InterfaceMaker maker)
{
    // The lambda runs only on the first call, so the factory is installed once however many
    // widgets register.
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
    // A second registration for the same widget replaces the earlier maker.
    interfaceMakers().insert(widget, std::move(maker));
    // The entry goes with its widget, so a later object at the same address never gets a maker
    // meant for the old one.
    QObject::connect(widget, &QObject::destroyed, [widget] { interfaceMakers().remove(widget); });
    // With a screen reader listening, Qt may have made and kept an interface of its own
    // while the window was being set up; drop it, so that the next request gets ours.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    // The cast tells ours from Qt's, so only an interface Qt made itself is thrown away.
    if (iface && !dynamic_cast<OwnAccessibleInterface *>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

// The panel lists its shown children, less the lamp pictures and the values of a hidden
// row. What lies at a point is the topmost child there, not the frame behind it.
class PanelInterface : public OwnAccessibleInterface
{
public:
    // pictures are lamp images that are never listed; rowOf maps a value label to the row caption
    // whose visibility it follows.
    PanelInterface(QWidget *panel, QSet<const QWidget *> pictures, QHash<const QWidget *, QPointer<QWidget>> rowOf)
        : OwnAccessibleInterface(panel), pictures_(std::move(pictures)), rowOf_(std::move(rowOf))
    {
    }

    // The count, child(), indexOfChild() and childAt() all go through listed(), so they agree with
    // each other at any moment.
    int childCount() const override { return listed().size(); }

    QAccessibleInterface *child(int index) const override
    {
        const QWidgetList children = listed();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index))
                                                      : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        QWidget *w = child ? qobject_cast<QWidget *>(child->object()) : nullptr;
        return w ? listed().indexOf(w) : -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QWidgetList children = listed();
        for (auto it = children.crbegin(); it != children.crend(); ++it) {   // stacking order, top first
            QAccessibleInterface *c = QAccessible::queryAccessibleInterface(*it);
            if (c && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }

private:
    // A child is listed unless it is a separate window, is hidden, is a lamp picture, or is a
    // value whose row caption is hidden; such a value is left out even while it is shown itself.
    QWidgetList listed() const
    {
        QWidgetList children;
        for (QObject *object : widget()->children()) {
            QWidget *w = qobject_cast<QWidget *>(object);
            if (!w || w->isWindow() || w->isHidden() || pictures_.contains(w))
                continue;
            // The QPointer is null once the row caption is destroyed, and the value then stays
            // listed.
            const QPointer<QWidget> row = rowOf_.value(w);
            if (row && row->isHidden())
                continue;
            children << w;
        }
        return children;
    }

    QSet<const QWidget *> pictures_;
    QHash<const QWidget *, QPointer<QWidget>> rowOf_;
};

// Sits on the lamp's outline label with the Graphic role. Its name joins the caption with the
// state of the "on" picture, for example "Caption: an" while that picture is visible.
class LampInterface : public OwnAccessibleInterface
{
public:
    LampInterface(QLabel *outline, QLabel *on, QLabel *caption)
        : OwnAccessibleInterface(outline, QAccessible::Graphic), on_(on), caption_(caption)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return OwnAccessibleInterface::text(t);
        // Once either label has been destroyed, the lamp has no name.
        if (!on_ || !caption_)
            return {};
        return caption_->text() + QStringLiteral(": ") + MainWindowAccessibility::stateText(!on_->isHidden());
    }

private:
    QPointer<QLabel> on_, caption_;
};

class ValueInterface : public OwnAccessibleInterface
{
public:
    // row and column are the captions that name the field; either may be null.
    ValueInterface(QLabel *value, QLabel *row, QLabel *column)
        : OwnAccessibleInterface(value, QAccessible::StaticText), row_(row), column_(column)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return OwnAccessibleInterface::text(t);
        // A destroyed caption counts as empty text.
        return MainWindowAccessibility::valueName(row_ ? row_->text() : QString(),
                                                  column_ ? column_->text() : QString(),
                                                  static_cast<QLabel *>(widget())->text());
    }

private:
    QPointer<QLabel> row_, column_;
};

// Presents a plain label as a button; activate runs what a click on the flag would do.
class FlagInterface : public OwnAccessibleInterface
{
public:
    FlagInterface(QLabel *flag, QString name, std::function<void()> activate)
        : OwnAccessibleInterface(flag, QAccessible::Button), name_(std::move(name)), activate_(std::move(activate))
    {
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? name_ : OwnAccessibleInterface::text(t);
    }

    // The press action is offered only while the label is enabled.
    QStringList actionNames() const override
    {
        QStringList names = OwnAccessibleInterface::actionNames();
        if (widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &action) override
    {
        if (action != pressAction())
            OwnAccessibleInterface::doAction(action);
        else if (widget()->isEnabled())   // a disabled main window takes no input
            activate_();
    }

private:
    QString name_;
    std::function<void()> activate_;
};

} // namespace

// Parented to the panel, so the object and its event filtering last as long as the panel does.
MainWindowAccessibility::MainWindowAccessibility(QWidget *panel, const QList<Lamp> &lamps,
                                                 const QList<Value> &values, const QList<Flag> &flags)
    : QObject(panel)
    , panel_(panel)
    , lamps_(lamps)
    , values_(values)
{
    QSet<const QWidget *> pictures;
    for (const Lamp &lamp : lamps) {
        // The off and on pictures are both kept out of the panel's list; the lamp is heard through
        // its outline alone.
        pictures << lamp.off << lamp.on;
        // Each maker captures its lamp by value, so it keeps its own copies of the widget
        // pointers.
        provideAccessibleInterface(lamp.outline,
                                   [lamp] { return new LampInterface(lamp.outline, lamp.on, lamp.caption); });
    }
    QHash<const QWidget *, QPointer<QWidget>> rowOf;
    for (const Value &value : values) {
        if (value.row)
            rowOf.insert(value.value, value.row);
        provideAccessibleInterface(value.value,
                                   [value] { return new ValueInterface(value.value, value.row, value.column); });
    }
    // Children come and go from the list as they are shown and hidden.
    for (QWidget *w : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->installEventFilter(this);
    for (const Flag &flag : flags) {
        flag.flag->setFocusPolicy(Qt::StrongFocus);   // a label draws no focus: nothing shows
        provideAccessibleInterface(flag.flag,
                                   [flag] { return new FlagInterface(flag.flag, flag.name, flag.activate); });
    }
    // The panel's maker takes copies of the pictures set and the row map built above.
    provideAccessibleInterface(panel, [panel, pictures, rowOf] { return new PanelInterface(panel, pictures, rowOf); });
    // The panel is filtered for language changes; its own show and hide are not announced.
    panel->installEventFilter(this);
}

// Passes through tr(), so the lamp state follows the installed translator.
QString MainWindowAccessibility::stateText(bool on)
{
    return on ? tr("an") : tr("aus");
}

// Builds the field name, a colon, then a space and the value only if there is one: a value "12"
// gives "<field>: 12", an empty value gives "<field>:".
QString MainWindowAccessibility::valueName(const QString &row, const QString &column, const QString &value)
{
    QString name = accessibleFieldName(row, column) + u':';
    if (!value.isEmpty())
        name += u' ' + value;
    return name;
}

// Always returns false, so every event still reaches its widget.
bool MainWindowAccessibility::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::LanguageChange && watched == panel_) {
        // The captions have been rewritten before the panel hears of the switch.
        for (const Lamp &lamp : lamps_)
            notify(lamp.outline, QAccessible::NameChanged);
        for (const Value &value : values_)
            notify(value.value, QAccessible::NameChanged);
    }
    // Past this point only a child being shown or hidden matters; the panel's own events and other
    // event types stop here.
    if (watched == panel_ || (type != QEvent::ShowToParent && type != QEvent::HideToParent))
        return false;
    // A shown child is announced as created and a hidden one as destroyed, which matches its entry
    // appearing in or leaving listed().
    const int listing = type == QEvent::ShowToParent ? QAccessible::ObjectCreated : QAccessible::ObjectDestroyed;
    for (const Lamp &lamp : lamps_) {
        // Showing or hiding the "on" picture changes the lamp's name, which is heard on the
        // outline.
        if (watched == lamp.on)
            notify(lamp.outline, QAccessible::NameChanged);
        if (watched == lamp.on || watched == lamp.off)
            return false;   // never listed
    }
    // A row caption shown or hidden adds or removes its value from the list, but only a value that
    // is shown itself.
    for (const Value &value : values_) {
        if (watched == value.row && !value.value->isHidden())
            notify(value.value, listing);
    }
    notify(watched, listing);
    return false;
}

// Does nothing while no assistive technology is listening.
void MainWindowAccessibility::notify(QObject *object, int accessibleEvent)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(object, QAccessible::Event(accessibleEvent));
    QAccessible::updateAccessibility(&event);
}

// A flag counts as activated on a left-button release, or on a Space, Return or Enter press that
// is not auto-repeat, so holding a key down activates it only once.
bool activatesFlag(const QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        return static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return !key->isAutoRepeat()
           && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}
