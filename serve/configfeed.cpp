/*
 * Links each served module's configuration exchange to the broker. Get and set messages for any
 * module arrive through wildcard subscriptions, are turned into ConfigJobs, checked and queued on
 * that module's ConfigExchange. Every Get or Set it finishes is answered on the result topic. Each
 * Entry keeps the module, its exchange and the last retained configuration message, which
 * onConnected() publishes again. The exchange's signals also drive the module's telegram holding
 * and exchanging state, and they publish each fresh read.
 */
#include "serve/configfeed.h"

#include "link/serialline.h"
#include "serve/metrics.h"
#include "serve/modulewatch.h"
#include "serve/servetexts.h"
#include "serve/topics.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

// Held through a shared_ptr in entries_. The lambdas built in add() capture its raw address, and
// the exchange holding two of them is destroyed with it.
struct ConfigFeed::Entry
{
    ModuleWatch *module = nullptr;
    std::unique_ptr<ConfigExchange> exchange;
    QString base;              // PREFIX/NAME
    QByteArray lastConfig;     // the retained message, again after a reconnection
    SerialLineGroup waiting;   // takes what the line holds before a request
};

// The single-level wildcard stands for the module name, so one subscription per kind also covers
// modules added later.
ConfigFeed::ConfigFeed(MqttClient &client, const serveoptions::Options &options, Metrics *metrics, Log log,
                       QObject *parent)
    : QObject(parent), client_(client), options_(options), metrics_(metrics), log_(std::move(log))
{
    connect(&client_, &MqttClient::connected, this, &ConfigFeed::onConnected);
    connect(&client_, &MqttClient::messageReceived, this, &ConfigFeed::onMessage);
    const QString anyModule = topics::module(options_.topic, QStringLiteral("+"));
    client_.subscribe(topics::configGet(anyModule), 1);
    client_.subscribe(topics::configSet(anyModule), 1);
}

ConfigFeed::~ConfigFeed() = default;

// Subscriptions and each entry's base topic were built from the prefix in the constructor and
// add(), so nothing is redone here.
void ConfigFeed::reconfigure(const serveoptions::Options &options, Metrics *metrics)
{
    options_ = options;
    metrics_ = metrics;
}

bool ConfigFeed::writable(const QString &name) const
{
    return options_.allowWriteAll || options_.allowWrite.contains(name);
}

void ConfigFeed::add(ModuleWatch *module)
{
    auto entry = std::make_shared<Entry>();
    Entry *e = entry.get();
    e->module = module;
    e->base = topics::module(options_.topic, module->name());
    e->exchange = std::make_unique<ConfigExchange>(
        module->line(),
        [module]() -> std::optional<ModuleVariant> {
            if (module->latest())
                return module->latest()->variant;
            return std::nullopt;
        },
        [e] { e->waiting.readWaiting({&e->module->line()}); });
    ConfigExchange *x = e->exchange.get();
    // The monitoring goes on around every exchange: telegrams read with a reply wait for
    // the attempt's verdict, and the silence the exchange causes is not the module's.
    connect(x, &ConfigExchange::replyReadStarted, module, &ModuleWatch::holdTelegrams);
    connect(x, &ConfigExchange::attemptEnded, module, &ModuleWatch::releaseTelegrams);
    connect(x, &ConfigExchange::runningChanged, module, &ModuleWatch::setExchanging);
    connect(x, &ConfigExchange::configRead, this, [this, e](const ModuleConfig &config) { publishConfig(*e, config); });
    const QString name = module->name();
    connect(x, &ConfigExchange::finished, this,
            [this, name](const ConfigJob &job, const ConfigOutcome &outcome) { answer(name, job, outcome); });
    // Read when the module comes online: at the start and after its line was silent or gone
    // (it may be another module now).
    connect(module, &ModuleWatch::onlineChanged, x, [x](bool online) {
        // ConfigJob{} is a Publish job: it reads and publishes, but finish() emits nothing for it,
        // so it is never answered. If the queue is full, enqueue() returns false and this read is
        // not queued.
        if (online)
            x->enqueue(ConfigJob{});
    });
    entries_.insert(name, entry);
    // A module already online at add() is read now rather than waiting for onlineChanged.
    if (module->online())
        x->enqueue(ConfigJob{});
}

void ConfigFeed::remove(ModuleWatch *module)
{
    // Dropping the hash's shared_ptr destroys the entry and its exchange, whose destructor aborts
    // both machineries.
    entries_.remove(module->name());
}

void ConfigFeed::onConnected()
{
    // The broker may have lost what it kept (a restart without persistence).
    for (const auto &e : std::as_const(entries_)) {
        if (!e->lastConfig.isEmpty())
            client_.publish(topics::config(e->base), e->lastConfig, 1, true);
    }
}

void ConfigFeed::publishConfig(Entry &e, const ModuleConfig &config)
{
    // Stored before publishing so that onConnected() can send the same bytes again.
    e.lastConfig = configjson::message(config, QDateTime::currentDateTimeUtc());
    client_.publish(topics::config(e.base), e.lastConfig, 1, true);
    if (metrics_)
        metrics_->configPublished(e.module->name());
}

void ConfigFeed::onMessage(const MqttClient::Message &m)
{
    // PREFIX/NAME/config/get or /config/set: what stands around the module's name.
    const QString prefix = topics::module(options_.topic, QString());
    const QString getSuffix = topics::configGet(QString());
    const QString setSuffix = topics::configSet(QString());
    if (!m.topic.startsWith(prefix))
        return;
    const bool get = m.topic.endsWith(getSuffix);
    const bool set = m.topic.endsWith(setSuffix);
    if (!get && !set)
        return;
    // With a prefix of 6 characters, a suffix of 11 and a topic of 19, the name is the 2
    // characters from position 6.
    const int suffix = int((get ? getSuffix : setSuffix).size());
    const QString name = m.topic.mid(prefix.size(), m.topic.size() - prefix.size() - suffix);
    ConfigJob job;
    job.kind = get ? ConfigJob::Get : ConfigJob::Set;
    job.reply = {m.responseTopic, m.correlationData};
    // Takes job by reference, so it echoes the id assigned below. It looks the entry up again so
    // that a refusal for a known module still carries its last revision.
    const auto refuse = [&](const QString &reason) {
        const auto e = entries_.value(name);
        const QString revision = e && e->exchange->latest() ? configjson::revision(*e->exchange->latest()) : QString();
        answer(name, job, {ConfigOutcome::Refused, reason, revision, {}});
    };
    configrequest::Parsed parsed;
    if (set) {
        // The id is taken even when parsing fails, so the refusal of a bad request still echoes
        // it.
        parsed = configrequest::parse(m.payload);
        job.id = parsed.id;
    } else {
        // A get carries nothing but, at will, an id.
        const QJsonObject o = QJsonDocument::fromJson(m.payload.left(configrequest::MaxBytes)).object();
        job.id = o.contains(QLatin1String("id")) ? o.value(QLatin1String("id")) : QJsonValue(QJsonValue::Null);
    }
    // In this order, and nothing is read or written unless all pass.
    if (m.retain) {
        refuse(QStringLiteral("a retained message is never acted on"));
        return;
    }
    const auto entry = entries_.value(name);
    if (!entry) {
        refuse(QStringLiteral("no module %1 is served").arg(name));
        return;
    }
    if (set && !writable(name)) {
        refuse(QStringLiteral("writes to %1 are not allowed (--allow-write)").arg(name));
        return;
    }
    if (set && !parsed.request) {
        refuse(parsed.reason);
        return;
    }
    job.request = parsed.request;
    // A full queue is the last refusal: the job is answered at once and never queued.
    if (!entry->exchange->enqueue(job))
        refuse(QStringLiteral("%1 requests wait already").arg(ConfigExchange::MaxWaiting));
}

void ConfigFeed::answer(const QString &name, const ConfigJob &job, const ConfigOutcome &outcome)
{
    const QByteArray message = ConfigOutcome::message(job.id, outcome);
    client_.publish(topics::configResult(topics::module(options_.topic, name)), message, 1, false);
    if (!job.reply.responseTopic.isEmpty())
        client_.publish(job.reply.responseTopic, message, 1, false, MqttClient::Reply{QString(), job.reply.correlationData});
    // Get results end here; only Set results are counted and logged.
    if (job.kind != ConfigJob::Set)
        return;
    if (metrics_)
        metrics_->countConfigWrite(name, outcome.result);
    // Any id that is not a string shows as "-" in the audit line.
    const QString id = job.id.isString() ? job.id.toString() : QStringLiteral("-");
    const QString changes = outcome.changes.isEmpty() ? serveText::tr(serveText::ConfigNoChange)
                                                      : outcome.changes.join(QStringLiteral("; "));
    // A refusal with reason x reads "refused (x)"; an outcome without a reason shows its result
    // word alone.
    const QString result = outcome.reason.isEmpty() ? outcome.result
                                                    : outcome.result + QStringLiteral(" (") + outcome.reason + QLatin1Char(')');
    log_(serveText::tr(serveText::ConfigAudit).arg(name, id, changes, result));
}
