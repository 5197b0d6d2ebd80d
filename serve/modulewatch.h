#pragma once

#include "link/connectionstatus.h"
#include "link/devicereappearance.h"
#include "link/monitorrecord.h"
#include "link/serialline.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <optional>

// One module of efusectl serve: its line read at the service's tick (poll()), the bytes put
// together and decoded by the main window's assembler and decoder (in the line's
// ConnectionStatus, which counts them too), its display blanked after the window's 1 s of
// silence, and the device opened again whenever it is there (again), forever. Everything
// completes by signal or timer on the one thread.
class ModuleWatch : public QObject
{
    Q_OBJECT
public:
    // The line is silent this long before the module counts as offline.
    static constexpr int OfflineMs = 2000;
    // The main window's display watchdog.
    static constexpr int WatchdogMs = 1000;
    // A module answers a configuration request instead of sending telegrams: its silence
    // during an exchange and this long after it is the exchange's, not the module's.
    static constexpr int ExchangeQuietMs = 2000;

    ModuleWatch(const QString &name, const QString &deviceName, QObject *parent = nullptr);
    ~ModuleWatch() override;

    // The first open; after it the module runs by itself, read at each poll().
    void start();
    // Takes in what the modules' lines brought since the last call, with one look at all
    // of them, and keeps their time (watchdog, silence): the service's read tick, so that
    // no module wakes the process by a timer of its own while telegrams come.
    static void poll(SerialLineGroup &lines, const QHash<QString, ModuleWatch *> &modules);

    QString name() const { return name_; }
    // The line, shared with the configuration exchanges (which neither open nor close it).
    SerialLine &line() { return line_; }

    // Telegrams keep coming (within OfflineMs of each other).
    bool online() const { return online_; }
    // The window's watchdog has not blanked the display since the last telegram.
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
    // A configuration reply is being read: telegrams taken meanwhile wait for its verdict.
    void holdTelegrams();
    // The attempt is over: the waiting telegrams are taken as usual, except the reply the
    // attempt took as its answer (a two-port reply has the shape of a status telegram).
    void releaseTelegrams(const QByteArray &consumed);
    // A configuration exchange runs (the watchdog and the offline report wait).
    void setExchanging(bool on);

signals:
    void telegram(const monitorrecord::Record &record);
    void onlineChanged(bool online);
    void upChanged(bool up);
    // The line's state in words, once per change ("Empfängt", "Nicht vorhanden: ...").
    void stateChanged(const QString &text, bool problem);

private:
    void open();
    void look();
    void onTelegram(const QByteArray &frame);
    void take(const QByteArray &frame);
    bool quietForExchange() const;
    void watchdog();
    void keepTime();
    void setOnline(bool online);
    void report(const QString &text, bool problem);

    QString name_;
    QString deviceName_;
    SerialLine line_;
    ConnectionStatus status_;           // the connection window's counters of this line
    ConnectionStatus::Counters before_; // what earlier openings of the line counted
    DeviceReappearance reappearance_;
    QTimer lookTimer_;       // while the line is unusable: is the device there (again)?
    QElapsedTimer watchdogPeriod_;   // since the watchdog last looked
    QElapsedTimer sinceTelegram_;
    bool online_ = false;
    bool up_ = false;
    bool activity_ = false;   // a byte came since the watchdog last looked
    bool everOpened_ = false;
    qint64 reopenings_ = 0;
    QString lastReport_;
    bool holding_ = false;
    QList<QByteArray> held_;
    bool exchanging_ = false;
    QElapsedTimer sinceExchange_;   // since the last exchange ended
    std::optional<monitorrecord::Record> latest_;
};
