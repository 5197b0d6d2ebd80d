#pragma once

#include "link/monitorrecord.h"
#include "serve/mqttclient.h"
#include "serve/serveoptions.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <deque>
#include <memory>

class ModuleWatch;

// What the modules publish through the broker: each module's retained state (at most every
// interval, at once when a lamp changes) and availability, one event per lamp that turns on
// or off, the service's own availability (with the will for a killed service) and Home
// Assistant's discovery. While the broker is away the modules are read on: on reconnection
// every module's latest state and availability go out again, then the events of the outage
// in order, at most MaxEvents of them.
class BrokerFeed : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxEvents = 10000;

    BrokerFeed(MqttClient &client, const serveoptions::Options &options, QObject *parent = nullptr);

    void add(ModuleWatch *module);
    // Before the module goes: its availability becomes offline and its discovery is removed.
    void remove(ModuleWatch *module);
    // Every module and the service offline, then a clean disconnect; forget: the modules'
    // discovery removed too (the service goes on under another prefix or broker).
    void finish(bool forget = false);
    // A new interval or discovery prefix, the broker and prefix unchanged.
    void reconfigure(const serveoptions::Options &options);
    // States held back by the interval whose interval has ended go out (the service's look
    // calls this, at msUntilDue() at the latest).
    void publishDue();
    // How long until a state held back is due; -1: none is held.
    qint64 msUntilDue() const;

    qint64 droppedEvents() const { return droppedTotal_; }
    int queuedEvents() const { return int(events_.size()); }

signals:
    // Events of an outage that did not fit the queue, told when the broker is back.
    void eventsDropped(qint64 count);

private:
    struct Feed
    {
        ModuleWatch *module = nullptr;
        QString availabilityTopic;
        QString eventTopic;
        QByteArray stateTopic;
        std::optional<monitorrecord::Record> previous;
        std::optional<monitorrecord::Record> pending;   // waits for the interval's end
        QElapsedTimer sinceState;
        std::optional<ModuleVariant> discovered;   // the variant the discovery describes
    };

    // A module's last messages: offline, and with forget its discovery removed.
    QList<MqttClient::Retained> farewell(const Feed &feed, bool forget) const;
    void onConnected();
    void onTelegram(Feed &feed, const monitorrecord::Record &record);
    void publishState(Feed &feed, const monitorrecord::Record &record);
    void publishAvailability(const Feed &feed);
    void publishDiscovery(Feed &feed, bool force);
    void queueEvent(const QString &topic, const QByteArray &payload);
    void flushEvents();

    MqttClient &client_;
    serveoptions::Options options_;
    qint64 intervalMs_ = 1000;
    std::vector<std::unique_ptr<Feed>> feeds_;
    struct Event
    {
        QString topic;
        QByteArray payload;
    };
    std::deque<Event> events_;
    // Retained messages of modules that went while the broker was away, sent when it is back
    // (or at the end).
    QList<MqttClient::Retained> owed_;
    qint64 droppedInOutage_ = 0;
    qint64 droppedTotal_ = 0;
};
