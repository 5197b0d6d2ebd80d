#include "serve/modulewatch.h"

#include "link/monitorport.h"
#include "link/portdiagnosis.h"
#include "serve/servetexts.h"

#include <QDateTime>

ModuleWatch::ModuleWatch(const QString &name, const QString &deviceName, QObject *parent)
    : QObject(parent), name_(name), deviceName_(deviceName), line_(this), status_(line_, this)
{
    lookTimer_.setInterval(DeviceReappearance::LookMs);
    connect(&lookTimer_, &QTimer::timeout, this, &ModuleWatch::look);
    watchdog_.setInterval(1000);
    watchdog_.setTimerType(Qt::PreciseTimer);
    connect(&watchdog_, &QTimer::timeout, this, &ModuleWatch::watchdog);
    offlineTimer_.setSingleShot(true);
    offlineTimer_.setInterval(OfflineMs);
    offlineTimer_.setTimerType(Qt::PreciseTimer);
    connect(&offlineTimer_, &QTimer::timeout, this, [this] {
        setOnline(false);
        report(serveText::tr(serveText::LineSilent).arg(OfflineMs / 1000), true);
    });
    connect(&line_, &SerialLine::readFinished, this, &ModuleWatch::readDone);
    connect(&line_, &SerialLine::lost, this, [this] {
        setOnline(false);
        report(serveText::tr(serveText::LineLost).arg(line_.openedPath()), true);
    });
}

ModuleWatch::~ModuleWatch()
{
    line_.close();
}

ModuleWatch::Counters ModuleWatch::counters() const
{
    const ConnectionStatus::Counters now = status_.counters();
    return {before_.accepted + now.accepted, before_.rejected + now.rejected, before_.outside + now.outside,
            reopenings_};
}

void ModuleWatch::start()
{
    watchdog_.start();
    open();
}

void ModuleWatch::open()
{
    // ConnectionStatus starts its counters afresh at a successful open: keep what they held.
    const ConnectionStatus::Counters now = status_.counters();
    before_.accepted += now.accepted;
    before_.rejected += now.rejected;
    before_.outside += now.outside;
    assembler_ = TelegramAssembler();
    const bool ok = line_.open(deviceName_);
    reappearance_.noteAttempt(deviceName_);
    if (!ok) {
        const auto d = portdiagnosis::diagnoseOpenFailure(line_.openedPath(), line_.lastOpenFailure());
        report(portdiagnosis::reason(d), true);
        lookTimer_.start();
        return;
    }
    if (everOpened_)
        ++reopenings_;
    everOpened_ = true;
    lookTimer_.stop();
    report(serveText::tr(serveText::LineOpen).arg(line_.openedPath()), false);
    line_.startRead(MonitorPort::ReadSize, MonitorPort::ReadGapMs, MonitorPort::ReadTotalMs);
}

void ModuleWatch::look()
{
    if (line_.isUsable()) {
        lookTimer_.stop();
        return;
    }
    if (reappearance_.appeared(deviceName_))
        open();
}

void ModuleWatch::readDone(const QByteArray &bytes)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const char b : bytes) {
        if (!assembler_.baue_string(quint8(b)))
            continue;
        // The decoder decides, as for the main window; garbage never becomes a value.
        auto record = monitorrecord::fromFrame(assembler_.takeFrame(), now);
        if (!record)
            continue;
        latest_ = record;
        offlineTimer_.start();
        if (!up_) {
            up_ = true;
            emit upChanged(true);
        }
        if (!online_) {
            setOnline(true);
            report(serveText::tr(serveText::LineReceiving).arg(line_.openedPath()), false);
        }
        emit telegram(*record);
    }
    // Reads follow each other without a pause: a telegram is handed on within the read's
    // 3 ms gap after its last byte, not at the window's next 50 ms tick.
    if (line_.isUsable()) {
        line_.startRead(MonitorPort::ReadSize, MonitorPort::ReadGapMs, MonitorPort::ReadTotalMs);
    } else if (!lookTimer_.isActive()) {
        setOnline(false);
        line_.close();
        lookTimer_.start();
    }
}

void ModuleWatch::watchdog()
{
    if (!assembler_.takeActivity() && up_) {
        up_ = false;
        emit upChanged(false);
    }
}

void ModuleWatch::setOnline(bool online)
{
    if (online_ == online)
        return;
    online_ = online;
    if (!online)
        offlineTimer_.stop();
    emit onlineChanged(online);
}

void ModuleWatch::report(const QString &text, bool problem)
{
    if (text == lastReport_)
        return;
    lastReport_ = text;
    emit stateChanged(text, problem);
}
