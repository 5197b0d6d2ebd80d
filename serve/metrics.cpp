/*
 * Exposes each module's latest figures to Prometheus scrapes. update(), remove() and
 * setDroppedEvents() copy values into the shared Collector's map under its mutex. Collect(),
 * called from the exposer on every scrape, takes the same mutex and builds all metric families
 * afresh from those copies. Because of this, a scrape never reads a ModuleWatch directly. Updates
 * fill the map even before start(), but nothing is served until start() has succeeded and
 * registered the collector.
 */
#include "serve/metrics.h"

#include "serve/modulewatch.h"
#include "link/lamps.h"

#include <prometheus/collectable.h>
#include <prometheus/exposer.h>
#include <prometheus/metric_family.h>

#include <exception>

namespace {

using Clock = std::chrono::steady_clock;

// A copy of one module's figures, so a scrape never reaches into the module itself.
struct Snapshot
{
    std::optional<monitorrecord::Record> latest;
    bool up = false;
    // Empty until an update reports an accepted telegram; until then the module has no
    // seconds-since sample.
    std::optional<Clock::time_point> lastTelegram;
    ModuleWatch::Counters counters;
};

} // namespace

class Metrics::Collector : public prometheus::Collectable
{
public:
    std::vector<prometheus::MetricFamily> Collect() const override;

    // Mutable so the const Collect() can lock it; it guards both modules and dropped.
    mutable std::mutex mutex;
    // Keyed by module name; a std::map, so modules come out in name order.
    std::map<std::string, Snapshot> modules;
    qint64 dropped = 0;
};

std::vector<prometheus::MetricFamily> Metrics::Collector::Collect() const
{
    using prometheus::MetricFamily;
    using prometheus::MetricType;
    // Held for the whole build, so a scrape never sees a module half updated.
    const std::lock_guard<std::mutex> lock(mutex);
    const auto family = [](const char *name, const char *help, MetricType type) {
        MetricFamily f;
        f.name = name;
        f.help = help;
        f.type = type;
        return f;
    };
    MetricFamily current = family("efuse_current_amperes", "Output current of a channel.", MetricType::Gauge);
    MetricFamily maxCurrent = family("efuse_max_current_amperes", "Maximum output current of a channel the module reports.", MetricType::Gauge);
    MetricFamily rated = family("efuse_rated_current_amperes", "Rated current of a channel (0: off).", MetricType::Gauge);
    MetricFamily uin = family("efuse_input_voltage_volts", "Input voltage.", MetricType::Gauge);
    MetricFamily uinMin = family("efuse_input_voltage_min_volts", "Minimum input voltage the module reports.", MetricType::Gauge);
    MetricFamily lampFamily = family("efuse_lamp", "Warning and fault lamps, 1 while on.", MetricType::Gauge);
    MetricFamily up = family("efuse_up", "1 while status telegrams arrive.", MetricType::Gauge);
    MetricFamily since = family("efuse_seconds_since_last_telegram", "Seconds since the last accepted status telegram.", MetricType::Gauge);
    MetricFamily telegrams = family("efuse_telegrams_total", "Status telegrams accepted.", MetricType::Counter);
    MetricFamily rejected = family("efuse_telegrams_rejected_total", "Telegrams rejected for a wrong check byte.", MetricType::Counter);
    MetricFamily stray = family("efuse_stray_bytes_total", "Bytes outside any telegram.", MetricType::Counter);
    MetricFamily reopenings = family("efuse_reopenings_total", "Times the line was opened again.", MetricType::Counter);
    MetricFamily droppedEvents = family("efuse_mqtt_events_dropped_total", "Lamp events dropped from a full queue while the broker was away.", MetricType::Counter);

    const auto gauge = [](MetricFamily &f, std::vector<prometheus::ClientMetric::Label> labels, double value) {
        prometheus::ClientMetric m;
        m.label = std::move(labels);
        m.gauge.value = value;
        f.metric.push_back(m);
    };
    const auto counter = [](MetricFamily &f, std::vector<prometheus::ClientMetric::Label> labels, double value) {
        prometheus::ClientMetric m;
        m.label = std::move(labels);
        m.counter.value = value;
        f.metric.push_back(m);
    };
    // Read once, so every module's age is measured against the same instant.
    const Clock::time_point now = Clock::now();
    for (const auto &[name, s] : modules) {
        const prometheus::ClientMetric::Label module{"module", name};
        // Before a module's first record only up and its counters are emitted.
        if (s.latest) {
            const monitorrecord::Record &r = *s.latest;
            for (int ch = 0; ch < r.channels; ++ch) {
                const prometheus::ClientMetric::Label channel{"channel", std::to_string(ch + 1)};
                // Currents and voltages are divided by 100, e.g. a raw 650 becomes 6.5 A; rated
                // currents are emitted as they are.
                gauge(current, {module, channel}, r.current[ch] / 100.0);
                gauge(maxCurrent, {module, channel}, r.maxCurrent[ch] / 100.0);
                gauge(rated, {module, channel}, r.rated[ch]);
            }
            gauge(uin, {module}, r.uin / 100.0);
            gauge(uinMin, {module}, r.uinMin / 100.0);
            for (int lamp = 0; lamp < monitorrecord::LampCount; ++lamp) {
                // Uses the same presence test as discovery, so a two-channel module exposes no
                // lamps of channels 3 and 4.
                if (lamps::present(lamp, r.channels))
                    gauge(lampFamily, {{"lamp", lamps::name(lamp).toStdString()}, module}, r.lamps[lamp] ? 1 : 0);
            }
        }
        gauge(up, {module}, s.up ? 1 : 0);
        if (s.lastTelegram)
            gauge(since, {module}, std::chrono::duration<double>(now - *s.lastTelegram).count());
        counter(telegrams, {module}, double(s.counters.accepted));
        counter(rejected, {module}, double(s.counters.rejected));
        counter(stray, {module}, double(s.counters.outside));
        counter(reopenings, {module}, double(s.counters.reopenings));
    }
    // One sample without labels for the whole process.
    counter(droppedEvents, {}, double(dropped));
    std::vector<MetricFamily> all;
    for (MetricFamily *f : {&current, &maxCurrent, &rated, &uin, &uinMin, &lampFamily, &up, &since, &telegrams, &rejected,
                            &stray, &reopenings, &droppedEvents}) {
        // Families without samples are left out; with no modules only the dropped-events counter
        // remains.
        if (!f->metric.empty())
            all.push_back(std::move(*f));
    }
    return all;
}

Metrics::Metrics()
    : collector_(std::make_shared<Collector>())
{
}

Metrics::~Metrics() = default;

bool Metrics::start(const QString &address, int port, QString *error)
{
    // An IPv6 address is written in brackets for the server.
    const QString host = address.contains(QLatin1Char(':')) && !address.startsWith(QLatin1Char('['))
                             ? QLatin1Char('[') + address + QLatin1Char(']')
                             : address;
    try {
        // A failure to bind surfaces as an exception, which is turned into false and its message.
        exposer_ = std::make_unique<prometheus::Exposer>(QStringLiteral("%1:%2").arg(host).arg(port).toStdString(), 2);
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return false;
    }
    // Only after a successful start; the exposer now shares ownership of the collector.
    exposer_->RegisterCollectable(collector_);
    return true;
}

void Metrics::update(const ModuleWatch &module, bool telegram)
{
    const std::lock_guard<std::mutex> lock(collector_->mutex);
    // The first update of a module creates its snapshot.
    Snapshot &s = collector_->modules[module.name().toStdString()];
    // Only an accepted telegram moves the time, so it keeps the last such telegram's time across
    // other updates.
    if (telegram)
        s.lastTelegram = Clock::now();
    s.latest = module.latest();
    s.up = module.up();
    s.counters = module.counters();
}

void Metrics::remove(const QString &name)
{
    const std::lock_guard<std::mutex> lock(collector_->mutex);
    // The module's series disappear with the next scrape.
    collector_->modules.erase(name.toStdString());
}

void Metrics::setDroppedEvents(qint64 count)
{
    const std::lock_guard<std::mutex> lock(collector_->mutex);
    // Replaces the value rather than adding to it, so the caller passes its running total.
    collector_->dropped = count;
}
