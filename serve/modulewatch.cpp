#include "serve/modulewatch.h"

#include "link/portdiagnosis.h"
#include "serve/servetexts.h"

#include <utility>

ModuleWatch::ModuleWatch(const QString &name, const QString &deviceName, QObject *parent)
    : QObject(parent), name_(name), deviceName_(deviceName), line_(this), receiver_(LineReceiver::Clock::Utc)
{
    lookTimer_.setInterval(DeviceReappearance::LookMs);
    connect(&lookTimer_, &QTimer::timeout, this, &ModuleWatch::look);
    connect(&line_, &SerialLine::readFinished, this, &ModuleWatch::receive);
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
    const LineReceiver::Counters &now = receiver_.counters();
    return {before_.accepted + now.accepted, before_.rejected + now.rejected, before_.outside + now.outside,
            reopenings_};
}

void ModuleWatch::start()
{
    watchdogPeriod_.start();
    open();
}

void ModuleWatch::open()
{
    const bool ok = line_.open(deviceName_);
    reappearance_.noteAttempt(deviceName_);
    if (!ok) {
        const auto d = portdiagnosis::diagnoseOpenFailure(line_.openedPath(), line_.lastOpenFailure());
        report(portdiagnosis::reason(d), true);
        lookTimer_.start();
        return;
    }
    // The receive step starts afresh with the line: keep what it counted.
    const LineReceiver::Counters &now = receiver_.counters();
    before_.accepted += now.accepted;
    before_.rejected += now.rejected;
    before_.outside += now.outside;
    receiver_.restart();
    if (everOpened_)
        ++reopenings_;
    everOpened_ = true;
    lookTimer_.stop();
    report(serveText::tr(serveText::LineOpen).arg(line_.openedPath()), false);
    emit lineOpened();
}

qint64 ModuleWatch::msUntilDue() const
{
    qint64 due = -1;
    const auto sooner = [&due](qint64 ms) {
        ms = std::max<qint64>(ms, 0);
        due = due < 0 ? ms : std::min(due, ms);
    };
    // An exchange's end is told by signal, not by the clock: looked at again after a quiet's
    // length, so that its silence is counted from then on.
    if (exchanging_) {
        sooner(ExchangeQuietMs);
        return due;
    }
    // A blanked display stays blank until a telegram, which comes with bytes and so a look.
    if (up_)
        sooner(WatchdogMs - watchdogPeriod_.elapsed());
    if (online_) {
        const std::optional<qint64> silent = silentMs();
        sooner(silent ? OfflineMs - *silent : 0);
    }
    return due;
}

std::optional<qint64> ModuleWatch::silentMs() const
{
    const qint64 ms = receiver_.sinceTelegramMs();
    if (ms < 0)
        return std::nullopt;
    // Silence counts from the end of an exchange's quiet at the earliest (negative within it).
    if (sinceExchange_.isValid())
        return std::min(ms, sinceExchange_.elapsed() - ExchangeQuietMs);
    return ms;
}

bool ModuleWatch::quietForExchange() const
{
    return exchanging_ || (sinceExchange_.isValid() && sinceExchange_.elapsed() < ExchangeQuietMs);
}

void ModuleWatch::keepTime()
{
    if (quietForExchange()) {
        // The watchdog's period starts again when the quiet ends.
        watchdogPeriod_.start();
    } else {
        // The watchdog: a period of 1 s without a byte takes the module down. While it is
        // down no one looks for the periods' ends; the next look starts a new period.
        if (watchdogPeriod_.isValid() && watchdogPeriod_.elapsed() >= WatchdogMs) {
            watchdogPeriod_.start();
            watchdog();
        }
        const std::optional<qint64> silent = silentMs();
        if (online_ && (!silent || *silent >= OfflineMs)) {
            setOnline(false);
            report(serveText::tr(serveText::LineSilent).arg(OfflineMs / 1000), true);
        }
    }
    // A line without its device is closed, and the service's look leaves it out.
    if (line_.isUsable() || lookTimer_.isActive())
        return;
    setOnline(false);
    line_.close();
    lookTimer_.start();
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

void ModuleWatch::holdTelegrams()
{
    holding_ = true;
}

void ModuleWatch::releaseTelegrams(const QByteArray &consumed)
{
    holding_ = false;
    // What waited is the reply's read: the reply comes first in it.
    QByteArray bytes = std::exchange(held_, {});
    if (!consumed.isEmpty() && bytes.startsWith(consumed))
        bytes.remove(0, consumed.size());
    take(bytes);
}

void ModuleWatch::setExchanging(bool on)
{
    exchanging_ = on;
    if (!on)
        sinceExchange_.start();
}

void ModuleWatch::receive(const QByteArray &bytes)
{
    if (holding_) {
        held_ += bytes;
        return;
    }
    take(bytes);
}

void ModuleWatch::take(const QByteArray &bytes)
{
    // The line's decoder decides; garbage never becomes a value.
    receiver_.take(bytes, [this](const status::Decoded &d) {
        if (d.outcome == status::Decoded::Valid)
            onRecord(d.record);
    });
}

void ModuleWatch::onRecord(const monitorrecord::Record &record)
{
    latest_ = record;
    if (!up_) {
        up_ = true;
        emit upChanged(true);
    }
    if (!online_) {
        setOnline(true);
        report(serveText::tr(serveText::LineReceiving).arg(line_.openedPath()), false);
    }
    emit telegram(record);
}

void ModuleWatch::watchdog()
{
    if (!receiver_.takeActivity() && up_) {
        up_ = false;
        emit upChanged(false);
    }
}

void ModuleWatch::setOnline(bool online)
{
    if (online_ == online)
        return;
    online_ = online;
    emit onlineChanged(online);
}

void ModuleWatch::report(const QString &text, bool problem)
{
    if (text == lastReport_)
        return;
    lastReport_ = text;
    emit stateChanged(text, problem);
}
