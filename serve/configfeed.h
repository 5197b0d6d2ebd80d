#pragma once

#include "serve/configexchange.h"
#include "serve/mqttclient.h"
#include "serve/serveoptions.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

class Metrics;
class ModuleWatch;

// What efusectl serve offers of each module's configuration through the broker:
//
//   PREFIX/NAME/config          retained, QoS 1: the configuration as last read (configjson.h),
//                               read when the module comes online, after every write and
//                               on a get
//   PREFIX/NAME/config/get      any message ({"id":"..."} to have it echoed): read afresh
//   PREFIX/NAME/config/set      a set request (configrequest.h), carried out only for a
//                               module --allow-write names
//   PREFIX/NAME/config/result   QoS 1, not retained: one result for every get and set;
//                               with MQTT 5 also on the request's response topic, with its
//                               correlation data
//
// A retained message is never acted on (one from the broker's store on subscribing or
// reconnecting, and with MQTT 5 one published with the retain flag): a command replayed
// on every reconnection must not reach a protective device. Every set request is logged
// once and counted by its result.
class ConfigFeed : public QObject
{
    Q_OBJECT
public:
    // Where the audit lines go (the service's log; they are never held back by --quiet).
    using Log = std::function<void(const QString &text)>;

    ConfigFeed(MqttClient &client, const serveoptions::Options &options, Metrics *metrics, Log log,
               QObject *parent = nullptr);
    ~ConfigFeed() override;

    // A reload that keeps the broker and the prefix: who may be written, where it is counted.
    void reconfigure(const serveoptions::Options &options, Metrics *metrics);
    void add(ModuleWatch *module);
    void remove(ModuleWatch *module);

    // Writes may reach this module.
    bool writable(const QString &name) const;

private:
    struct Entry;

    void onConnected();
    void onMessage(const MqttClient::Message &message);
    void answer(const QString &name, const ConfigJob &job, const ConfigOutcome &outcome);
    void publishConfig(Entry &entry, const ModuleConfig &config);

    MqttClient &client_;
    serveoptions::Options options_;
    Metrics *metrics_;
    Log log_;
    QHash<QString, std::shared_ptr<Entry>> entries_;   // by module name
};
