#include "serve/brokerfeed.h"

#include "serve/discovery.h"
#include "serve/modulewatch.h"
#include "serve/statejson.h"

#include <cmath>

BrokerFeed::BrokerFeed(MqttClient &client, const serveoptions::Options &options, QObject *parent)
    : QObject(parent), client_(client), options_(options), intervalMs_(qint64(std::llround(options.interval * 1000)))
{
    connect(&client_, &MqttClient::connected, this, &BrokerFeed::onConnected);
}

void BrokerFeed::add(ModuleWatch *module)
{
    auto feed = std::make_unique<Feed>();
    Feed *f = feed.get();
    f->module = module;
    f->base = options_.topic + QLatin1Char('/') + module->name();
    f->stateTopic = (f->base + QStringLiteral("/state")).toUtf8();
    connect(module, &ModuleWatch::telegram, this, [this, f](const monitorrecord::Record &r) { onTelegram(*f, r); });
    connect(module, &ModuleWatch::onlineChanged, this, [this, f] { publishAvailability(*f); });
    feeds_.push_back(std::move(feed));
    publishAvailability(*f);
}

void BrokerFeed::remove(ModuleWatch *module)
{
    for (auto it = feeds_.begin(); it != feeds_.end(); ++it) {
        if ((*it)->module != module)
            continue;
        module->disconnect(this);
        for (const MqttClient::Retained &m : farewell(**it, true)) {
            if (!client_.publish(m.topic, m.payload, 1, true))
                owed_.push_back(m);
        }
        feeds_.erase(it);
        return;
    }
}

void BrokerFeed::finish(bool forget)
{
    QList<MqttClient::Retained> last = owed_;
    for (const auto &f : feeds_)
        last += farewell(*f, forget);
    last.push_back({options_.topic + QStringLiteral("/availability"), "offline"});
    client_.finish(last, 2000);
}

QList<MqttClient::Retained> BrokerFeed::farewell(const Feed &f, bool forget) const
{
    QList<MqttClient::Retained> out{{f.base + QStringLiteral("/availability"), "offline"}};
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
    client_.publish(options_.topic + QStringLiteral("/availability"), "online", 1, true);
    for (const MqttClient::Retained &m : std::exchange(owed_, {}))
        client_.publish(m.topic, m.payload, 1, true);
    for (const auto &f : feeds_) {
        publishDiscovery(*f, true);
        publishAvailability(*f);
        f->pending.reset();
        if (f->module->latest() && f->module->online())
            publishState(*f, *f->module->latest());
    }
    if (droppedInOutage_ > 0)
        emit eventsDropped(std::exchange(droppedInOutage_, 0));
    flushEvents();
}

void BrokerFeed::onTelegram(Feed &f, const monitorrecord::Record &r)
{
    bool lampChanged = false;
    if (f.previous) {
        const int channels = std::min(f.previous->channels, r.channels);
        for (int lamp = 0; lamp < monitorrecord::LampCount; ++lamp) {
            // A lamp of channel 3 or 4 does not go off because a two-channel module took over.
            if (f.previous->lamps[lamp] == r.lamps[lamp] || !statejson::lampPresent(lamp, channels))
                continue;
            lampChanged = true;
            queueEvent(f.base + QStringLiteral("/event"), statejson::event(r.time, lamp, r.lamps[lamp]));
        }
    }
    f.previous = r;
    publishDiscovery(f, false);
    if (lampChanged || !f.sinceState.isValid() || f.sinceState.elapsed() >= intervalMs_) {
        f.pending.reset();
        publishState(f, r);
    } else {
        f.pending = r;
    }
    flushEvents();
}

void BrokerFeed::publishDue()
{
    for (const auto &f : feeds_) {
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
        const qint64 ms = std::max<qint64>(intervalMs_ - f->sinceState.elapsed(), 0);
        due = due < 0 ? ms : std::min(due, ms);
    }
    return due;
}

void BrokerFeed::publishState(Feed &f, const monitorrecord::Record &r)
{
    if (client_.publish(f.stateTopic, statejson::state(r), 0, true))
        f.sinceState.start();
}

void BrokerFeed::publishAvailability(const Feed &f)
{
    client_.publish(f.base + QStringLiteral("/availability"), f.module->online() ? "online" : "offline", 1, true);
}

void BrokerFeed::publishDiscovery(Feed &f, bool force)
{
    if (!options_.haDiscovery || !f.module->latest())
        return;
    const monitorrecord::Record &r = *f.module->latest();
    // A module swapped for one of another variant: the configuration follows it.
    if (!force && f.discovered == r.variant)
        return;
    f.discovered = r.variant;
    for (const discovery::Message &m :
         discovery::messages(*options_.haDiscovery, options_.topic, f.module->name(), r.channels,
                             variantName(r.variant)))
        client_.publish(m.topic, m.payload, 1, true);
}

void BrokerFeed::queueEvent(const QString &topic, const QByteArray &payload)
{
    events_.push_back({topic, payload});
    if (int(events_.size()) > MaxEvents) {
        events_.pop_front();
        ++droppedInOutage_;
        ++droppedTotal_;
    }
}

void BrokerFeed::flushEvents()
{
    while (!events_.empty() && client_.isConnected()) {
        if (!client_.publish(events_.front().topic, events_.front().payload, 1, false))
            break;
        events_.pop_front();
    }
}
