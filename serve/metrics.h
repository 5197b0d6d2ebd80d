#pragma once

#include "link/monitorrecord.h"

#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace prometheus {
class Exposer;
}
class ModuleWatch;

// Prometheus' text exposition format at /metrics, served by prometheus-cpp's own threads:
// the reading thread only copies each module's latest figures under a lock, and a scrape
// builds the families from that copy. Names follow Prometheus' conventions, the module's
// name in the label "module", the channel's number in "channel":
//
//   efuse_current_amperes{module,channel}            efuse_max_current_amperes{module,channel}
//   efuse_rated_current_amperes{module,channel}      efuse_input_voltage_volts{module}
//   efuse_input_voltage_min_volts{module}            efuse_lamp{module,lamp}  0/1
//   efuse_up{module}                                 efuse_seconds_since_last_telegram{module}
//   efuse_telegrams_total, efuse_telegrams_rejected_total, efuse_stray_bytes_total,
//   efuse_reopenings_total {module}                  efuse_mqtt_events_dropped_total
//   efuse_config_writes_total{module,result}         efuse_config_age_seconds{module}
class Metrics
{
public:
    Metrics();
    ~Metrics();

    // Starts serving on address:port; false with the reason when the port cannot be had.
    bool start(const QString &address, int port, QString *error);

    // The module's figures as they are now; telegram: one has just been accepted.
    void update(const ModuleWatch &module, bool telegram);
    void remove(const QString &name);
    void setDroppedEvents(qint64 count);
    // A set request ended with this result ("ok", "refused", ...).
    void countConfigWrite(const QString &module, const QString &result);
    // The module's configuration was read and published now.
    void configPublished(const QString &module);

    class Collector;

private:
    std::shared_ptr<Collector> collector_;
    std::unique_ptr<prometheus::Exposer> exposer_;
};
