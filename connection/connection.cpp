/*
 * A window that shows how the monitor port stands and which serial adapters the system lists, and
 * lets the user choose or reopen a port and link a COM name to an adapter. While visible, refresh
 * runs every 500 ms and also whenever the line is lost or opened, rewriting value labels with
 * accessible names built from their captions. Every fourth refresh relists the adapters, and that
 * refills the port choice from the list. Click results are kept as functions that produce text, so
 * a language change writes them again. The automatic reconnect choice is kept in QSettings and
 * handed to the port.
 */
#include "connection/connection.h"
#include "ui_connection.h"

#include "access/fieldaccessibility.h"
#include "link/monitorport.h"
#include "link/portdiagnosis.h"
#include "link/portnames.h"
#include "link/serialline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

namespace {

// "\\.\COM3" as the user knows it: "COM3"; a device path as it is.
QString shownName(const QString &deviceName)
{
    // A positive number means a COM-style device name, shown as COM followed by that number;
    // anything else, such as a device path, is shown unchanged.
    const int n = portnames::portNumber(deviceName);
    return n > 0 ? QStringLiteral("COM%1").arg(n) : deviceName;
}

QSettings settings()
{
    // Every call opens the same store, so a value written by the checkbox handler is read back
    // when the window is next constructed.
    return QSettings(QStringLiteral("electronic-fuse"), QStringLiteral("electronic-fuse"));
}

} // namespace

TConnection::TConnection(Site site, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , ui(new Ui::TConnection)
    , site_(std::move(site))
    , status_(site_.line, site_.port.receiver())
{
    ui->setupUi(this);
    move(site_.place);
    // The assign list holds only COM names; the port choice gets the adapters as well, in
    // fillPortChoice.
    for (int n = 1; n <= portnames::ComPortCount; ++n)
        ui->assignComName->addItem(QStringLiteral("COM%1").arg(n));
    fillPortChoice();
    // The lists are heard by the captions beside them, then their values.
    nameByCaptions({{ui->portChoice, ui->choiceCaption}, {ui->assignComName, ui->assignCaption}});
    useAccessibleInterfaces(this);
    announceChanges(ui->stateValue);
    // A result line shows once there is a result: empty, it would be an unnamed label.
    ui->useResult->hide();
    ui->assignResult->hide();

    connect(ui->useButton, &QPushButton::clicked, this, &TConnection::useClick);
    connect(ui->assignButton, &QPushButton::clicked, this, &TConnection::assignClick);
    connect(ui->reconnectButton, &QPushButton::clicked, this, &TConnection::reconnectClick);

    // Kept between runs; off until the user turns it on.
    const bool automatic = settings().value(settingsKey(), false).toBool();
    // Set before the toggled connection below, so loading the stored value neither writes it back
    // nor is passed to the port twice.
    ui->autoReconnect->setChecked(automatic);
    site_.port.setAutoReconnect(automatic);
    // Each toggle reaches the port at once and is stored at once.
    connect(ui->autoReconnect, &QCheckBox::toggled, this, [this](bool on) {
        site_.port.setAutoReconnect(on);
        QSettings s = settings();
        s.setValue(settingsKey(), on);
    });

    // With the four-step counter in refresh, this gives adapter listings every two seconds.
    refreshTimer_.setInterval(500);
    connect(&refreshTimer_, &QTimer::timeout, this, &TConnection::refresh);
    // A vanished or reopened port shows at once.
    connect(&site_.line, &SerialLine::lost, this, [this] {
        // A hidden window has its timer stopped and needs no update; showEvent refreshes it
        // anyway.
        if (isVisible())
            refresh();
    });
    connect(&site_.line, &SerialLine::opened, this, [this] {
        if (isVisible())
            refresh();
    });
    nameForScreenReaders();
}

TConnection::~TConnection()
{
    delete ui;
}

QString TConnection::settingsKey()
{
    return QStringLiteral("connection/reconnectAutomatically");
}

// The value labels are named with their captions in refresh().
void TConnection::nameForScreenReaders()
{
    QString caption = ui->stateCaption->text();
    // The caption becomes the state label's description without its trailing colon.
    caption.chop(1);   // the colon
    ui->stateValue->setAccessibleDescription(caption);
    ui->adapterList->setAccessibleName(ui->adaptersGroup->title());
}

bool TConnection::handedOver() const
{
    return site_.handedOver();
}

void TConnection::setValue(QLabel *value, QLabel *caption, const QString &text)
{
    if (value->text() != text)
        value->setText(text);
    QString name = caption->text();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    // For caption "Port:" and text "COM3", the accessible name is "Port: COM3".
    value->setAccessibleName(name + QStringLiteral(": ") + text);
}

QString TConnection::about(const portdiagnosis::Adapter &a)
{
    // Only the known fields are joined; with none, the result is empty and refresh writes a note
    // in its place.
    QStringList parts;
    if (!a.maker.isEmpty())
        parts << tr("Hersteller %1").arg(a.maker);
    if (!a.product.isEmpty())
        parts << tr("Produkt %1").arg(a.product);
    if (!a.serialNumber.isEmpty())
        parts << tr("Seriennummer %1").arg(a.serialNumber);
    if (a.usb)
        parts << tr("USB %1:%2").arg(a.vendorId, a.productId);
    return parts.join(QStringLiteral(", "));
}

void TConnection::refresh()
{
    // Post-increment: the calls counted 0, 4, 8 list adapters, so the first refresh after a reset
    // to 0 lists them at once.
    if (refreshes_++ % 4 == 0)   // the adapters every two seconds
        refreshAdapters();
    const bool handed = handedOver();
    // While handed over, both buttons are disabled; their handlers also check, because a click may
    // come before the next refresh.
    for (QWidget *w : {static_cast<QWidget *>(ui->useButton), static_cast<QWidget *>(ui->reconnectButton)})
        w->setEnabled(!handed);

    const MonitorPort &port = site_.port;
    // A closed port gives no name: the port shows "noch keiner", and resolution and adapter stay
    // empty.
    const QString deviceName = port.portOpened() ? port.deviceName() : QString();
    setValue(ui->portValue, ui->portCaption, deviceName.isEmpty() ? tr("noch keiner") : shownName(deviceName));

    QString resolution, adapter;
    if (!deviceName.isEmpty()) {
        // The resolution text is the link and its target if the name is a link, else the path,
        // followed by the device found or "kein Gerät".
        const portdiagnosis::Resolution r = portdiagnosis::resolve(deviceName, system_);
        if (!r.linkPath.isEmpty())
            resolution = tr("Verweis %1 → %2").arg(r.linkPath, r.linkTarget);
        else
            resolution = r.path;
        resolution += r.device.isEmpty() ? tr("; kein Gerät") : tr("; Gerät %1").arg(r.device);
        if (!r.device.isEmpty()) {
            // The adapter as listed knows its own node's name; a link to it does not.
            portdiagnosis::Adapter a = portdiagnosis::describe(r.device, system_);
            // An adapter listed for the same device, compared by canonical path, replaces the bare
            // description; if several match, the last one wins.
            for (const portdiagnosis::Adapter &listed : adapters_.adapters) {
                if (QFileInfo(listed.device).canonicalFilePath() == r.device)
                    a = listed;
            }
            adapter = about(a);
            if (adapter.isEmpty())
                adapter = tr("das System weiß nichts über das Gerät");
        }
    }
    setValue(ui->resolutionValue, ui->resolutionCaption, resolution);
    setValue(ui->adapterValue, ui->adapterCaption, adapter);
    // The state line is read as it stands, its state word first; its caption describes it.
    const QString state = status_.stateLine(handed);
    if (ui->stateValue->text() != state)
        ui->stateValue->setText(state);
    // A new state is told to screen readers; a new rate or count of seconds within it is not.
    const ConnectionStatus::Kind kind = status_.kind(handed);
    // Announced only when the kind changes, so a changing rate or count within one state stays
    // silent.
    if (kind != announcedKind_) {
        announcedKind_ = kind;
        announce(ui->stateValue);
    }

    const LineReceiver &receiver = site_.port.receiver();
    const LineReceiver::Counters &c = receiver.counters();
    const QDateTime lastTelegram = receiver.lastTelegram();
    // The counts always use German digit grouping, whatever the interface language: 12345 shows as
    // "12.345".
    const QLocale locale = QLocale(QLocale::German);
    setValue(ui->bytesValue, ui->bytesCaption, locale.toString(c.bytes));
    setValue(ui->acceptedValue, ui->acceptedCaption, locale.toString(c.accepted));
    setValue(ui->rejectedValue, ui->rejectedCaption, locale.toString(c.rejected));
    setValue(ui->outsideValue, ui->outsideCaption, locale.toString(c.outside));
    setValue(ui->lastTelegramValue, ui->lastTelegramCaption,
             lastTelegram.isValid() ? lastTelegram.toString(QStringLiteral("HH:mm:ss.zzz")) : tr("keines"));

}

void TConnection::refreshAdapters()
{
    adapters_ = portdiagnosis::adapters(system_);
    const portdiagnosis::AdapterList &list = adapters_;
    QList<QStringList> rows;
    for (const portdiagnosis::Adapter &a : list.adapters)
        rows << QStringList{a.device, a.stableName, a.comName, about(a)};
    QList<QStringList> shown;
    for (int i = 0; i < ui->adapterList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ui->adapterList->topLevelItem(i);
        shown << QStringList{item->text(0), item->text(1), item->text(2), item->text(3)};
    }
    // Rebuilt only when the adapters changed: new rows would take the reader's place in the
    // list and its scroll position, and a screen reader would be told of a new current row
    // every two seconds.
    if (rows != shown) {
        // The current row is remembered by its device path, column 0, and chosen again after the
        // rebuild if that device is still listed.
        const QString selected = ui->adapterList->currentItem() ? ui->adapterList->currentItem()->text(0) : QString();
        ui->adapterList->clear();
        for (const QStringList &row : std::as_const(rows)) {
            auto *item = new QTreeWidgetItem(ui->adapterList, row);
            if (row.first() == selected)
                ui->adapterList->setCurrentItem(item);
        }
        // Columns fit the new rows only when the list was rebuilt.
        for (int column = 0; column < ui->adapterList->columnCount(); ++column)
            ui->adapterList->resizeColumnToContents(column);
    }
    QString note;
    // Without the by-id folder, assignClick links to the device path, because the stable name
    // column is empty.
    if (!list.byIdFolderExists)
        note = tr("%1 fehlt (kein udev): die Adapter haben keine stabilen Namen, „Zuordnen...“ verweist auf den Gerätepfad.")
                   .arg(system_.byIdFolder);
    if (list.adapters.isEmpty())
        note += (note.isEmpty() ? QString() : QStringLiteral(" ")) + tr("Kein serieller Adapter gefunden.");
    ui->byIdNote->setText(note);
    ui->byIdNote->setVisible(!note.isEmpty());
    // The port choice follows the adapter list that was just built.
    fillPortChoice();
}

void TConnection::fillPortChoice()
{
    // COM names, then the adapters by their stable names; what is typed stays.
    const QString typed = ui->portChoice->currentText();
    QStringList items;
    for (int n = 1; n <= portnames::ComPortCount; ++n)
        items << QStringLiteral("COM%1").arg(n);
    for (int i = 0; i < ui->adapterList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ui->adapterList->topLevelItem(i);
        // Each adapter appears by its stable name, else by its device path, the same target
        // assignClick links to.
        items << (item->text(1).isEmpty() ? item->text(0) : item->text(1));
    }
    QStringList now;
    for (int i = 0; i < ui->portChoice->count(); ++i)
        now << ui->portChoice->itemText(i);
    // An unchanged list is left as it is, so the box is not rebuilt every two seconds.
    if (now == items)
        return;
    ui->portChoice->clear();
    ui->portChoice->addItems(items);
    ui->portChoice->setEditText(typed);
}

void TConnection::useClick()
{
    if (handedOver())
        return;
    const QString text = ui->portChoice->currentText().trimmed();
    // An empty name means the text is no port; the user gets a message and nothing is changed.
    const QString name = portnames::deviceNameFromText(text);
    if (name.isEmpty()) {
        // The lambda keeps the typed text, so a language change can write the message again.
        showResult(ui->useResult, [text] { return tr("„%1“ ist kein Port: COM1 bis COM20 oder ein Gerätepfad.").arg(text); });
        return;
    }
    MonitorPort &port = site_.port;
    // Choosing the port that is already open reopens it instead of selecting it anew.
    if (port.portOpened() && port.deviceName() == name)
        port.requestReopen();
    else
        site_.selectPort(name);
    showResult(ui->useResult, [name] { return tr("%1 wird verwendet.").arg(shownName(name)); });
}

void TConnection::reconnectClick()
{
    if (handedOver())
        return;
    site_.port.requestReopen();
    showResult(ui->useResult, [] { return tr("Der Port wird neu geöffnet."); });
}

void TConnection::assignClick()
{
    const QTreeWidgetItem *item = ui->adapterList->currentItem();
    if (!item) {
        showResult(ui->assignResult, [] { return tr("Erst einen Adapter in der Liste wählen."); });
        return;
    }
    // The stable name keeps the COM name with the adapter in any USB socket.
    const QString target = item->text(1).isEmpty() ? item->text(0) : item->text(1);
    const QString com = ui->assignComName->currentText();
    const QString folder = system_.portsFolder;
    const QString link = folder + com;
    // mkpath creates the folder if it is missing; if that fails, the link below fails and reports
    // it.
    QDir().mkpath(folder);
    const QFileInfo existing(link);
    // A dangling link reports exists() false and isSymLink() true, so it too is replaced; only a
    // real file stops the assignment.
    if (existing.exists() && !existing.isSymLink()) {
        showResult(ui->assignResult, [link] { return tr("%1 ist kein Verweis; es bleibt, wie es ist.").arg(link); });
        return;
    }
    if (existing.isSymLink())
        QFile::remove(link);
    // The link named by the COM name, for example the folder followed by COM3, points at the
    // target.
    if (!QFile::link(target, link)) {
        showResult(ui->assignResult, [link] { return tr("%1 konnte nicht angelegt werden.").arg(link); });
        return;
    }
    showResult(ui->assignResult, [com, target] { return tr("%1 verweist jetzt auf %2.").arg(com, target); });
    // Relisted at once, so the adapter list shows the new COM name without waiting for the timer.
    refreshAdapters();
}

void TConnection::showResult(QLabel *line, std::function<QString()> text)
{
    // The label keeps its text function, and changeEvent calls it again when the language changes.
    results_[line] = std::move(text);
    line->setText(results_[line]());
    line->show();
}

void TConnection::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi writes the designer's texts; the kept results are then written again over
        // their labels.
        ui->retranslateUi(this);
        // The results are kept as facts and written again in the language of the moment.
        for (auto it = results_.cbegin(); it != results_.cend(); ++it)
            it.key()->setText(it.value()());
        nameForScreenReaders();
        // Resetting the counter makes the next refresh relist the adapters, so the by-id note
        // comes in the new language.
        refreshes_ = 0;
        refresh();
    }
    QWidget::changeEvent(event);
}

void TConnection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const MonitorPort &port = site_.port;
    // An empty choice takes the open port's name, so Use reopens that port unless the user types
    // another.
    if (ui->portChoice->currentText().isEmpty() && port.portOpened())
        ui->portChoice->setEditText(shownName(port.deviceName()));
    refreshes_ = 0;
    refresh();
    refreshTimer_.start();
}

void TConnection::hideEvent(QHideEvent *event)
{
    // Stopped while hidden; the lost and opened handlers skip refresh then as well.
    refreshTimer_.stop();
    QWidget::hideEvent(event);
}
