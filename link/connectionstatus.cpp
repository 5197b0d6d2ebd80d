/*
 * Tracks the state of one serial line from its opened and lost signals and turns it into one of
 * six kinds and a translated state line. onOpened records each open's name, path, result and
 * failure diagnosis; the lost handler remembers which name and path vanished. kind() checks in a
 * fixed order, hand-over first, then loss, not opened and failure, and only then asks the receiver
 * how recent the last telegram is.
 */
#include "link/connectionstatus.h"

#include "link/linereceiver.h"
#include "link/portnames.h"
#include "link/serialline.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

ConnectionStatus::ConnectionStatus(SerialLine &line, const LineReceiver &receiver, QObject *parent)
    : QObject(parent), line_(line), receiver_(receiver)
{
    connect(&line_, &SerialLine::opened, this, &ConnectionStatus::onOpened);
    connect(&line_, &SerialLine::lost, this, [this] {
        // Name and path are copied now, because a later open overwrites deviceName_ and path_, and
        // stateLine compares the new path with the lost one.
        lost_ = true;
        lostName_ = deviceName_;
        lostPath_ = path_;
    });
}

void ConnectionStatus::onOpened(const QString &deviceName, bool ok)
{
    // The vanished device stays the state until it is back or another port is used.
    if (ok || deviceName != lostName_)
        lost_ = false;
    opened_ = true;
    ok_ = ok;
    deviceName_ = deviceName;
    path_ = line_.openedPath();
    // The failure is diagnosed from the path just tried and the line's last open error; a
    // successful open clears it to an empty diagnosis.
    failure_ = ok ? portdiagnosis::Diagnosis{} : portdiagnosis::diagnoseOpenFailure(path_, line_.lastOpenFailure());
    // The timer restarts only on success, so OpenNoData counts seconds from the last working open.
    if (ok)
        sinceOpen_.start();
}

ConnectionStatus::Kind ConnectionStatus::kind(bool handedOver) const
{
    if (handedOver)
        return Kind::HandedOver;
    if (lost_)
        return Kind::Lost;
    if (!opened_)
        return Kind::NotOpened;
    if (!ok_)
        return Kind::Failed;
    const qint64 sinceTelegram = receiver_.sinceTelegramMs();
    // A telegram within the last 2000 ms counts as receiving; -1, meaning none since the
    // receiver's restart, falls through to OpenNoData.
    if (sinceTelegram >= 0 && sinceTelegram <= LineReceiver::RateWindowMs)
        return Kind::Receiving;
    return Kind::OpenNoData;
}

QString ConnectionStatus::stateLine(bool handedOver) const
{
    switch (kind(handedOver)) {
    case Kind::HandedOver:
        return QCoreApplication::translate("ConnectionStatus", "An den Konfigurationsdialog übergeben");
    case Kind::Lost:
        // A reopen found the name leading elsewhere (its link removed, a fallback device).
        if (path_ != lostPath_) {
            // When portNumber yields a positive n the name is shown as COMn, otherwise as it was
            // opened.
            const int n = portnames::portNumber(deviceName_);
            return QCoreApplication::translate("ConnectionStatus", "Verbindung verloren: %1 führt jetzt zu %2")
                .arg(n > 0 ? QStringLiteral("COM%1").arg(n) : deviceName_, path_);
        }
        // With the path unchanged, this tells a device that has come back from one still gone,
        // checked anew on each call.
        if (QFileInfo::exists(path_))
            return QCoreApplication::translate("ConnectionStatus",
                                        "Verbindung verloren: %1 war verschwunden und ist wieder da; "
                                        "„Neu verbinden“ öffnet es")
                .arg(path_);
        return QCoreApplication::translate("ConnectionStatus", "Verbindung verloren: %1 ist verschwunden").arg(path_);
    case Kind::NotOpened:
        return QCoreApplication::translate("ConnectionStatus", "Noch nicht geöffnet");
    case Kind::Failed:
        return portdiagnosis::reason(failure_);
    case Kind::Receiving:
        return QCoreApplication::translate("ConnectionStatus", "Empfängt: %1 Telegramme/s")
            .arg(QLocale(QLocale::German).toString(receiver_.telegramsPerSecond(), 'f', 1));
    case Kind::OpenNoData: {
        const qint64 sinceByte = receiver_.sinceByteMs();
        // Seconds are truncated: 2999 ms since the last byte shows 2; with no byte since the
        // restart, the time since the last successful open is used.
        const qint64 seconds = (sinceByte >= 0 ? sinceByte : sinceOpen_.elapsed()) / 1000;
        return sinceByte >= 0
                   ? QCoreApplication::translate("ConnectionStatus", "Offen, keine Daten: seit %1 s kein Byte").arg(seconds)
                   : QCoreApplication::translate("ConnectionStatus", "Offen, keine Daten: seit dem Öffnen vor %1 s kein Byte")
                         .arg(seconds);
    }
    }
    return {};
}
