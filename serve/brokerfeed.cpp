/*
 * Publishes each watched module's lamps through an MQTT client. add() creates a Feed for each
 * ModuleWatch, whose telegrams become queued lamp events and retained state messages, held back to
 * one per interval. The owner must call publishDue() by msUntilDue() to release held states.
 * Events wait in events_, bounded by MaxEvents, and failed farewells wait in owed_ until
 * onConnected. That handler republishes the service's availability, discovery, module availability
 * and latest state before it flushes the events.
 */
#include "serve/brokerfeed.h"

#include "serve/discovery.h"
#include "serve/modulewatch.h"
#include "serve/statejson.h"
#include "serve/topics.h"

#include <cmath>

// The interval in seconds becomes whole milliseconds: 2.5 s gives 2500 ms.
BrokerFeed::BrokerFeed(MqttClient &client, const serveoptions::Options &options, QObject *parent)
    : QObject(parent), client_(client), options_(options), intervalMs_(qint64(std::llround(options.interval * 1000)))
{
    connect(&client_, &MqttClient::connected, this, &BrokerFeed::onConnected);
}

void BrokerFeed::add(ModuleWatch *module)
{
    // Each Feed lives on the heap, so the pointer the lambdas below capture stays valid as feeds_
    // grows.
    auto feed = std::make_unique<Feed>();
    Feed *f = feed.get();
    f->module = module;
    const QString base = topics::module(options_.topic, module->name());
    f->availabilityTopic = topics::availability(base);
    f->eventTopic = topics::event(base);
    f->stateTopic = topics::state(base).toUtf8();
    connect(module, &ModuleWatch::telegram, this, [this, f](const monitorrecord::Record &r) { onTelegram(*f, r); });
    connect(module, &ModuleWatch::onlineChanged, this, [this, f] { publishAvailability(*f); });
    feeds_.push_back(std::move(feed));
    // Availability goes out at once, before any telegram arrives.
    publishAvailability(*f);
}

void BrokerFeed::remove(ModuleWatch *module)
{
    for (auto it = feeds_.begin(); it != feeds_.end(); ++it) {
        if ((*it)->module != module)
            continue;
        // The module's signals are cut first, so no lambda reaches the Feed erased below.
        module->disconnect(this);
        for (const MqttClient::Retained &m : farewell(**it, true)) {
            // A failed publish is kept in owed_ and sent on the next connection or by finish().
            if (!client_.publish(m.topic, m.payload, 1, true))
                owed_.push_back(m);
        }
        feeds_.erase(it);
        return;
    }
}

void BrokerFeed::finish(bool forget)
{
    // Owed messages go first, then each module's farewell, and the service's own offline last.
    QList<MqttClient::Retained> last = owed_;
    for (const auto &f : feeds_)
        last += farewell(*f, forget);
    last.push_back({topics::availability(options_.topic), "offline"});
    client_.finish(last, 2000);
}

QList<MqttClient::Retained> BrokerFeed::farewell(const Feed &f, bool forget) const
{
    // The module's offline message always comes first; reconfigure() skips it with mid(1).
    QList<MqttClient::Retained> out{{f.availabilityTopic, "offline"}};
    // Every configuration a module of any variant may have had, also one of an earlier run.
    if (forget && options_.haDiscovery) {
        for (const discovery::Message &m :
             discovery::messages(*options_.haDiscovery, options_.topic, f.module->name(), 4, QString()))
            out.push_back({m.topic, QByteArray()});
    }
    return out;
}

void BrokerFeed::reconfigure(const serveoptions::Options &options)
{
    const bool discoveryMoved = options.haDiscovery != options_.haDiscovery;
    // The old discovery is removed under the old options_, before they are replaced, since
    // farewell reads options_.
    if (discoveryMoved) {
        for (const auto &f : feeds_) {
            for (const MqttClient::Retained &m : farewell(*f, true).mid(1))
                client_.publish(m.topic, m.payload, 1, true);
            f->discovered.reset();
        }
    }
    options_ = options;
    intervalMs_ = qint64(std::llround(options.interval * 1000));
    if (discoveryMoved) {
        for (const auto &f : feeds_)
            publishDiscovery(*f, true);
    }
}

void BrokerFeed::onConnected()
{
    client_.publish(topics::availability(options_.topic), "online", 1, true);
    // std::exchange empties owed_ before its messages are published.
    for (const MqttClient::Retained &m : std::exchange(owed_, {}))
        client_.publish(m.topic, m.payload, 1, true);
    for (const auto &f : feeds_) {
        publishDiscovery(*f, true);
        publishAvailability(*f);
        // A held state is dropped because the latest record goes out now if the module is online.
        f->pending.reset();
        if (f->module->latest() && f->module->online())
            publishState(*f, *f->module->latest());
    }
    // The outage count is reported once and reset; droppedTotal_ keeps counting.
    if (droppedInOutage_ > 0)
        emit eventsDropped(std::exchange(droppedInOutage_, 0));
    // Events go after the states, so subscribers get the current state before the outage's events.
    flushEvents();
}

void BrokerFeed::onTelegram(Feed &feed, const monitorrecord::Record &record)
{
    bool lampChanged = false;
    if (feed.previous) {
        // Only lamps present for both records' channel counts are compared; the first telegram
        // gives no events, since there is no previous record.
        const int channels = std::min(feed.previous->channels, record.channels);
        for (int lamp = 0; lamp < monitorrecord::LampCount; ++lamp) {
            // A lamp of channel 3 or 4 does not go off because a two-channel module took over.
            if (feed.previous->lamps[lamp] == record.lamps[lamp] || !lamps::present(lamp, channels))
                continue;
            lampChanged = true;
            queueEvent(feed.eventTopic, statejson::event(record.time, lamp, record.lamps[lamp]));
        }
    }
    feed.previous = record;
    publishDiscovery(feed, false);
    // A lamp change, a first state or an ended interval publishes at once; otherwise the record
    // waits in pending, replacing any older one. With 1000 ms, a telegram 300 ms after the last
    // state waits about 700 ms.
    if (lampChanged || !feed.sinceState.isValid() || feed.sinceState.elapsed() >= intervalMs_) {
        feed.pending.reset();
        publishState(feed, record);
    } else {
        feed.pending = record;
    }
    flushEvents();
}

void BrokerFeed::publishDue()
{
    for (const auto &f : feeds_) {
        // std::exchange clears pending as the state is sent.
        if (f->pending && f->sinceState.elapsed() >= intervalMs_)
            publishState(*f, *std::exchange(f->pending, std::nullopt));
    }
}

qint64 BrokerFeed::msUntilDue() const
{
    qint64 due = -1;
    for (const auto &f : feeds_) {
        if (!f->pending)
            continue;
        // With an interval of 1000 ms, 300 ms elapsed gives 700, and 1500 ms elapsed gives 0,
        // never a negative value.
        const qint64 ms = std::max<qint64>(intervalMs_ - f->sinceState.elapsed(), 0);
        due = due < 0 ? ms : std::min(due, ms);
    }
    return due;
}

void BrokerFeed::publishState(Feed &feed, const monitorrecord::Record &record)
{
    // The interval clock restarts only when the client accepts the publish.
    if (client_.publish(feed.stateTopic, statejson::state(record), 0, true))
        feed.sinceState.start();
}

void BrokerFeed::publishAvailability(const Feed &feed)
{
    client_.publish(feed.availabilityTopic, feed.module->online() ? "online" : "offline", 1, true);
}

void BrokerFeed::publishDiscovery(Feed &feed, bool force)
{
    // Without discovery options or a first record there is nothing to describe.
    if (!options_.haDiscovery || !feed.module->latest())
        return;
    const monitorrecord::Record &record = *feed.module->latest();
    // A module swapped for one of another variant: the configuration follows it.
    if (!force && feed.discovered == record.variant)
        return;
    feed.discovered = record.variant;
    for (const discovery::Message &m :
         discovery::messages(*options_.haDiscovery, options_.topic, feed.module->name(), record.channels,
                             variantName(record.variant)))
        client_.publish(m.topic, m.payload, 1, true);
}

void BrokerFeed::queueEvent(const QString &topic, const QByteArray &payload)
{
    events_.push_back({topic, payload});
    // When the queue is full, the oldest event is dropped and counted in both counters.
    if (int(events_.size()) > MaxEvents) {
        events_.pop_front();
        ++droppedInOutage_;
        ++droppedTotal_;
    }
}

void BrokerFeed::flushEvents()
{
    // Flushing stops at the first failed publish and leaves that event at the front, so the order
    // is kept.
    while (!events_.empty() && client_.isConnected()) {
        if (!client_.publish(events_.front().topic, events_.front().payload, 1, false))
            break;
        events_.pop_front();
    }
}
