#pragma once

#include "link/devicereappearance.h"
#include "link/linereceiver.h"
#include "link/monitorrecord.h"
#include "link/serialline.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <optional>

// One module of efusectl serve: what its line brings goes through the line's receive step
// (LineReceiver), the module counts as down after a watchdog period of 1 s without a byte
// and offline after 2 s without a telegram, and the device is opened again
// whenever it is there (again), forever. Whoever reads the line (the service's look) calls
// keepTime() after each look, and looks again by msUntilDue() at the latest. Everything
// completes by signal or timer on the one thread.
class ModuleWatch : public QObject
{
    Q_OBJECT
public:
    // The line is silent this long before the module counts as offline.
    static constexpr int OfflineMs = 2000;
    // The line's watchdog period: one without a byte takes the module down (the main
    // window blanks its display on the same rule).
    static constexpr int WatchdogMs = 1000;
    // A module answers a configuration request instead of sending telegrams: its silence
    // during an exchange and this long after it is the exchange's, not the module's.
    static constexpr int ExchangeQuietMs = 2000;

    ModuleWatch(const QString &name, const QString &deviceName, QObject *parent = nullptr);
    ~ModuleWatch() override;

    // The first open; after it the module runs by itself, its line read by the service.
    void start();
    // The module's line: the service looks at it with the others' (SerialLineGroup); its
    // bytes come in by readFinished(). The configuration exchanges share it (they neither
    // open nor close it).
    SerialLine &line() { return line_; }
    // The module's time after a look at its line: the watchdog, silence, a line given up
    // (closed, then watched for its device). Called after every look of the service, so
    // that no module wakes the process by a timer of its own.
    void keepTime();
    // How long until the module's time needs a look (the watchdog of a display that is up,
    // the silence of a module online); -1: not before bytes come.
    qint64 msUntilDue() const;

    QString name() const { return name_; }

    // Telegrams keep coming (within OfflineMs of each other).
    bool online() const { return online_; }
    // The watchdog has not found a period without a byte since the last telegram.
    bool up() const { return up_; }
    const std::optional<monitorrecord::Record> &latest() const { return latest_; }

    // Since the service started: never reset, also across reopenings.
    struct Counters
    {
        qint64 accepted = 0;     // status telegrams decoded
        qint64 rejected = 0;     // wrong check byte
        qint64 outside = 0;      // bytes outside any telegram
        qint64 reopenings = 0;   // opens after the first that succeeded
    };
    Counters counters() const;

public slots:
    // A configuration reply is being read: what the line brings meanwhile waits for the
    // attempt's verdict.
    void holdTelegrams();
    // The attempt is over: what waited goes through the receive step, except the reply the
    // attempt took as its answer (a two-port reply has the very shape of a status telegram).
    void releaseTelegrams(const QByteArray &consumed);
    // A configuration exchange runs (the watchdog and the offline report wait).
    void setExchanging(bool on);

signals:
    void telegram(const monitorrecord::Record &record);
    void onlineChanged(bool online);
    void upChanged(bool up);
    // The line's state in words, once per change ("Empfängt", "Nicht vorhanden: ...").
    void stateChanged(const QString &text, bool problem);
    // The line was opened (again): it wants a look to join the others.
    void lineOpened();

private:
    void open();
    void look();
    void receive(const QByteArray &bytes);
    void take(const QByteArray &bytes);
    bool quietForExchange() const;
    // Since the last telegram, none yet: nullopt.
    std::optional<qint64> silentMs() const;
    void onRecord(const monitorrecord::Record &record);
    void watchdog();
    void setOnline(bool online);
    void report(const QString &text, bool problem);

    QString name_;
    QString deviceName_;
    SerialLine line_;
    LineReceiver receiver_;             // counts since the line's last open
    LineReceiver::Counters before_;     // what earlier openings of the line counted
    DeviceReappearance reappearance_;
    QTimer lookTimer_;       // while the line is unusable: is the device there (again)?
    QElapsedTimer watchdogPeriod_;   // since the watchdog last looked
    bool online_ = false;
    bool up_ = false;
    bool everOpened_ = false;
    qint64 reopenings_ = 0;
    QString lastReport_;
    bool holding_ = false;
    QByteArray held_;                 // what came while a reply was read
    bool exchanging_ = false;
    QElapsedTimer sinceExchange_;     // since the last exchange ended
    std::optional<monitorrecord::Record> latest_;
};
