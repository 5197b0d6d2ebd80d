#include "serve/modulewatch.h"

#include "link/portdiagnosis.h"
#include "serve/servetexts.h"

#include <QDateTime>
#include <utility>

ModuleWatch::ModuleWatch(const QString &name, const QString &deviceName, QObject *parent)
    : QObject(parent), name_(name), deviceName_(deviceName), line_(this), status_(line_, this)
{
    lookTimer_.setInterval(DeviceReappearance::LookMs);
    connect(&lookTimer_, &QTimer::timeout, this, &ModuleWatch::look);
    connect(&line_, &SerialLine::readFinished, this, [this] { activity_ = true; });
    connect(&status_, &ConnectionStatus::telegramAccepted, this, &ModuleWatch::onTelegram);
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
    watchdogPeriod_.start();
    open();
}

void ModuleWatch::open()
{
    // ConnectionStatus starts its counters afresh at a successful open: keep what they held.
    const ConnectionStatus::Counters now = status_.counters();
    before_.accepted += now.accepted;
    before_.rejected += now.rejected;
    before_.outside += now.outside;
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
    emit lineOpened();
}

bool ModuleWatch::poll(SerialLineGroup &group, const QHash<QString, ModuleWatch *> &modules)
{
    // A line without its device is closed, and the group leaves it out.
    std::vector<SerialLine *> lines;
    lines.reserve(size_t(modules.size()));
    for (ModuleWatch *m : modules)
        lines.push_back(&m->line_);
    const bool brought = group.readWaiting(lines);
    for (ModuleWatch *m : modules) {
        m->keepTime();
        if (m->line_.isUsable() || m->lookTimer_.isActive())
            continue;
        m->setOnline(false);
        m->line_.close();
        m->lookTimer_.start();
    }
    return brought;
}

qint64 ModuleWatch::msUntilDue() const
{
    qint64 due = -1;
    const auto sooner = [&due](qint64 ms) {
        ms = std::max<qint64>(ms, 0);
        due = due < 0 ? ms : std::min(due, ms);
    };
    // A blanked display stays blank until a telegram, which comes with bytes and so a look.
    if (up_)
        sooner(WatchdogMs - watchdogPeriod_.elapsed());
    if (online_)
        sooner(OfflineMs - sinceTelegram_.elapsed());
    return due;
}

void ModuleWatch::keepTime()
{
    // The main window's display watchdog: a period of 1 s without a byte blanks it. While
    // the display is blank no one looks for the periods' ends; the next look starts a new
    // period.
    if (watchdogPeriod_.isValid() && watchdogPeriod_.elapsed() >= WatchdogMs) {
        watchdogPeriod_.start();
        watchdog();
    }
    if (online_ && sinceTelegram_.elapsed() >= OfflineMs) {
        setOnline(false);
        report(serveText::tr(serveText::LineSilent).arg(OfflineMs / 1000), true);
    }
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

void ModuleWatch::onTelegram(const QByteArray &frame)
{
    // The decoder decides, as for the main window; garbage never becomes a value.
    auto record = monitorrecord::fromFrame(frame, QDateTime::currentDateTimeUtc());
    if (!record)
        return;
    latest_ = record;
    sinceTelegram_.start();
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

void ModuleWatch::watchdog()
{
    if (!std::exchange(activity_, false) && up_) {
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
