#include "access/fieldaccessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAccessibleTextInterface>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSet>

namespace {

QString withoutColon(const QString &caption)
{
    QString text = caption.trimmed();
    if (text.endsWith(u':'))
        text.chop(1);
    return text.trimmed();
}

// After a row the heading continues the phrase ("Channel 1, output current"): its first
// word loses its capital unless it is a single letter or an abbreviation ("I Rated"). The
// German headings that follow a row begin in lower case already.
QString continuing(const QString &heading)
{
    const QString firstWord = heading.section(u' ', 0, 0);
    if (firstWord.size() < 2 || firstWord == firstWord.toUpper())
        return heading;
    return heading.at(0).toLower() + heading.mid(1);
}

// While the list has the focus and is closed, a new value is told as the drop-down's item
// taking the focus: Orca 43 then says "List with 11 items." "4." (measured; it ignores
// the name and selection events Qt sends for a list, and Qt 6.4 offers no selection).
void followValue(QComboBox *list)
{
    if (list->property("valueFollowed").toBool())
        return;
    list->setProperty("valueFollowed", true);
    QObject::connect(list, &QComboBox::currentIndexChanged, list, [list](int index) {
        if (!QAccessible::isActive() || !list->hasFocus() || list->view()->isVisible() || index < 0)
            return;
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(list->view());
        QAccessibleInterface *item = view ? view->child(index) : nullptr;
        if (!item)
            return;
        QAccessibleEvent event(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    });
}

// Qt's own interface of a list gives its value as its name on Linux (and its name only while
// it has no value), and Qt 6.4 hands no value text of a list to AT-SPI. This one gives the
// name the list was given (or its buddy's caption) and offers the value (the typed text
// where one types into it) as the list's text:
// Orca 43 speaks a list's label or name, its role and then its text, "Kanal 1, konfigurierter
// Strom [A] combo box." "3." (measured). Otherwise it does what Qt's does (the drop-down as its
// one child, opening and closing it).
class NamedListInterface : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit NamedListInterface(QComboBox *list) : QAccessibleWidget(list, QAccessible::ComboBox)
    {
        followValue(list);
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        if (!list())
            return QAccessibleWidget::text(t);
        if (t == QAccessible::Value)
            return list()->currentText();
        if (t == QAccessible::Name && !list()->accessibleName().isEmpty())
            return list()->accessibleName();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> c = children();
        return index >= 0 && index < c.size() ? QAccessible::queryAccessibleInterface(c.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(children().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (!list())
            return s;
        s.expandable = true;
        s.expanded = list()->view()->isVisible();
        return s;
    }
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (!list() || (action != showMenuAction() && action != pressAction()))
            return QAccessibleWidget::doAction(action);
        if (list()->view()->isVisible())
            list()->hidePopup();
        else
            list()->showPopup();
    }

    // The value as a read-only text without a caret.
    QString text(int start, int end) const override { return value().mid(start, end - start); }
    int characterCount() const override { return int(value().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    // Null while the list is being destroyed (its QWidget part still asks).
    QComboBox *list() const { return qobject_cast<QComboBox *>(widget()); }
    // The drop-down, and the line one types into where there is one.
    QList<QWidget *> children() const
    {
        QList<QWidget *> c;
        if (list()) {
            c << list()->view();
            if (list()->lineEdit())
                c << list()->lineEdit();
        }
        return c;
    }
    QString value() const { return list() ? list()->currentText() : QString(); }
};

// A line that tells of a state change: a notification to screen readers, named by its text.
class NotificationInterface : public QAccessibleWidget
{
public:
    explicit NotificationInterface(QLabel *line) : QAccessibleWidget(line, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override
    {
        auto *line = qobject_cast<QLabel *>(widget());
        if (t == QAccessible::Name && line && line->accessibleName().isEmpty())
            return line->text();
        return QAccessibleWidget::text(t);
    }
};

// Qt gives a window built as a plain widget the role of a filler, which Orca announces by its
// title alone ("Verbindung."); as a frame, like the main window and the dialogs, it says
// "Verbindung frame." (measured).
class WindowInterface : public QAccessibleWidget
{
public:
    explicit WindowInterface(QWidget *window) : QAccessibleWidget(window, QAccessible::Window) {}
};

QSet<const QObject *> &notifyingLines()
{
    static QSet<const QObject *> lines;
    return lines;
}

bool isPlainWindow(const QWidget *w)
{
    return w->windowType() == Qt::Window && !qobject_cast<const QMainWindow *>(w) && !qobject_cast<const QDialog *>(w);
}

QAccessibleInterface *makeInterface(const QString &, QObject *object)
{
    // A list that is being destroyed is a QComboBox no longer: Qt's own interface then.
    if (auto *list = qobject_cast<QComboBox *>(object))
        return new NamedListInterface(list);
    if (notifyingLines().contains(object))
        return new NotificationInterface(static_cast<QLabel *>(object));
    auto *w = qobject_cast<QWidget *>(object);
    return w && isPlainWindow(w) ? new WindowInterface(w) : nullptr;
}

// The interface Qt made for object before (a screen reader was listening) is dropped, so
// that the next request gets this file's.
template<typename Own>
void dropQtInterface(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    if (iface && !dynamic_cast<Own *>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

// A list built before the interfaces were installed, or before a screen reader listened,
// gets this file's interface too.
void useNamedListInterface(QWidget *field)
{
    auto *list = qobject_cast<QComboBox *>(field);
    if (!list)
        return;
    useAccessibleInterfaces();
    dropQtInterface<NamedListInterface>(list);
}

// Lives on the marker and renames on its show, hide and language-change events (the
// captions have been rewritten before the marker hears of a switch).
class MarkerAnnouncer : public QObject
{
public:
    explicit MarkerAnnouncer(const MarkedField &f)
        : QObject(f.marker), marker_(f.marker), field_(f.field), row_(f.row), column_(f.column)
    {
        f.marker->installEventFilter(this);
        update();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::LanguageChange:
            update();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void update()
    {
        if (!field_ || !column_)
            return;
        const QString name = accessibleFieldName(row_ ? row_->text() : QString(), column_->text());
        field_->setAccessibleName(name);
        field_->setAccessibleDescription(marker_->isHidden() ? QString() : marker_->text());
        marker_->setAccessibleName(name + QStringLiteral(": ") + marker_->text());
    }

    QLabel *marker_;
    QPointer<QWidget> field_;
    QPointer<QLabel> row_, column_;
};

// Lives on the field and renames it on the language-change event, which reaches the
// field after its dialog has rewritten the captions.
class CaptionNamer : public QObject
{
public:
    explicit CaptionNamer(const CaptionedField &f)
        : QObject(f.field), field_(f.field), caption_(f.caption), column_(f.column)
    {
        f.field->installEventFilter(this);
        update();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            update();
        return false;
    }

private:
    void update()
    {
        if (!caption_)
            return;
        QString name = withoutColon(caption_->text());
        if (column_)
            name += QStringLiteral(", ") + withoutColon(column_->text());
        field_->setAccessibleName(name);
    }

    QWidget *field_;
    QPointer<QLabel> caption_, column_;
};

} // namespace

void useAccessibleInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void useAccessibleInterfaces(QWidget *window)
{
    useAccessibleInterfaces();
    for (QComboBox *list : window->findChildren<QComboBox *>())
        useNamedListInterface(list);
    if (isPlainWindow(window))
        dropQtInterface<WindowInterface>(window);
}

void announceChanges(QLabel *line)
{
    useAccessibleInterfaces();
    if (!notifyingLines().contains(line)) {
        notifyingLines().insert(line);
        QObject::connect(line, &QObject::destroyed, [line] { notifyingLines().remove(line); });
        dropQtInterface<NotificationInterface>(line);
    }
}

void announce(QLabel *line)
{
    if (!QAccessible::isActive() || !line->isVisible() || !line->window()->isActiveWindow())
        return;
    // Shown anew: Orca 43 speaks a notification that appears, wherever the focus is in the
    // window ("notification Übertragung erfolgreich!", measured). It ignores a name change
    // away from the focus, and Qt 6.4 sends a description change without its text.
    QAccessibleEvent event(line, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

QString accessibleFieldName(const QString &row, const QString &column)
{
    if (row.isEmpty())
        return withoutColon(column);
    return withoutColon(row) + QStringLiteral(", ") + continuing(withoutColon(column));
}

void announceMarkers(const QList<MarkedField> &fields)
{
    for (const MarkedField &f : fields) {
        useNamedListInterface(f.field);
        new MarkerAnnouncer(f);
    }
}

void nameByCaptions(const QList<CaptionedField> &fields)
{
    for (const CaptionedField &f : fields) {
        useNamedListInterface(f.field);
        new CaptionNamer(f);
    }
}
