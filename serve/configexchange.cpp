#include "serve/configexchange.h"

#include "config/configmachinery.h"
#include "link/serialline.h"
#include "parameter/twoportmodule.h"
#include "parameter2/singleportmodule.h"
#include "serve/configcompare.h"
#include "state/sharedstate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

QByteArray ConfigOutcome::message(const QJsonValue &id, const ConfigOutcome &o)
{
    const QJsonObject object{{QStringLiteral("id"), id},
                             {QStringLiteral("result"), o.result},
                             {QStringLiteral("reason"), o.reason},
                             {QStringLiteral("revision"), o.revision.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                                               : QJsonValue(o.revision)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The dialogs' transaction opens the port for each exchange and closes it after; here the
// module's line stays open for its status telegrams, so opening and closing are no-ops and
// only the exchange's own write and read reach the line. A read or write that the line
// drops (the device gone and the line closed) ends empty all the same, so that no attempt
// waits for ever.
class ConfigExchange::Line : public SerialLine
{
public:
    explicit Line(SerialLine &target, ConfigExchange &exchange)
        : target_(target), exchange_(exchange)
    {
        connect(&target_, &SerialLine::writeFinished, this, [this] {
            if (std::exchange(writing_, false))
                emit writeFinished();
        });
        connect(&target_, &SerialLine::readFinished, this, [this](const QByteArray &bytes) { endRead(bytes); });
        connect(&target_, &SerialLine::lost, this, [this] { dropped(); });
        guard_.setSingleShot(true);
        connect(&guard_, &QTimer::timeout, this, [this] { dropped(); });
    }

    bool open(const QString &) override { return target_.isUsable(); }
    void close() override
    {
        // The exchange is over (or aborted): what the line still brings is the monitor's.
        writing_ = false;
        reading_ = false;
        guard_.stop();
    }
    void write(const QByteArray &bytes, int timeoutMs) override
    {
        // What came before the request is the monitor's (the dialog's port, opened afresh,
        // would not have it): taken now, so that the reply's read starts with the reply.
        if (exchange_.takeWaiting_)
            exchange_.takeWaiting_();
        writing_ = true;
        guard_.start(timeoutMs + GuardMs);
        target_.write(bytes, timeoutMs);
    }
    void startRead(int maxBytes, int gapMs, int totalMs) override
    {
        reading_ = true;
        guard_.start(totalMs + GuardMs);
        emit exchange_.replyReadStarted();
        target_.startRead(maxBytes, gapMs, totalMs);
    }
    bool isUsable() const override { return target_.isUsable(); }
    bool receiving() const override { return reading_ && target_.receiving(); }

private:
    // Beyond the line's own time-outs: only a dropped operation takes this long.
    static constexpr int GuardMs = 1000;

    void endRead(const QByteArray &bytes)
    {
        if (!std::exchange(reading_, false))
            return;
        guard_.stop();
        emit readFinished(bytes);
    }
    void dropped()
    {
        // From the event loop, as the line completes its operations.
        QTimer::singleShot(0, this, [this] {
            if (std::exchange(writing_, false))
                emit writeFinished();
            endRead(QByteArray());
        });
    }

    SerialLine &target_;
    ConfigExchange &exchange_;
    bool writing_ = false;
    bool reading_ = false;
    QTimer guard_;
};

// Both families' parts of the dialogs' flow, on the one line; the module's variant decides
// which one a job uses.
struct ConfigExchange::Family
{
    explicit Family(SerialLine &line)
        : singlePort(state)
        , singleMachinery(singlePort, line, [] { return QString(); })
        , twoMachinery(twoPort, line, [] { return QString(); })
    {
    }

    SharedState state;   // the single-port module's variant
    SinglePortModule singlePort;
    TwoPortModule twoPort;
    ConfigMachinery singleMachinery;
    ConfigMachinery twoMachinery;
    ModuleFamily family = ModuleFamily::SinglePort;
    bool reading = false;

    ConfigMachinery &machinery() { return family == ModuleFamily::TwoPort ? twoMachinery : singleMachinery; }
};

ConfigExchange::ConfigExchange(SerialLine &line, VariantSource variant, TakeWaiting takeWaiting, QObject *parent)
    : QObject(parent)
    , line_(std::make_unique<Line>(line, *this))
    , variant_(std::move(variant))
    , takeWaiting_(std::move(takeWaiting))
{
    family_ = std::make_unique<Family>(*line_);
    for (ConfigMachinery *m : {&family_->singleMachinery, &family_->twoMachinery}) {
        connect(&m->protocol(), &RetryProtocol::attemptFinished, this, [this, m](RetryProtocol::Outcome outcome) {
            const bool took = outcome == RetryProtocol::Outcome::Success;
            emit attemptEnded(took ? (family_->reading ? m->configReply() : m->configReply().left(1)) : QByteArray());
            // Only checked configurations are written: a refusal for an empty list cannot
            // happen, and would end the series without a transactionFinished().
            if (outcome == RetryProtocol::Outcome::Refused)
                proceed(false);
        });
        connect(&m->protocol(), &RetryProtocol::transactionFinished, this, &ConfigExchange::proceed);
    }
}

ConfigExchange::~ConfigExchange()
{
    family_->singleMachinery.abort();
    family_->twoMachinery.abort();
    // Whoever watches the line gets it back whole: what it held is taken, its quiet ends.
    if (running_) {
        emit attemptEnded({});
        emit runningChanged(false);
    }
}

bool ConfigExchange::enqueue(const ConfigJob &job)
{
    if (int(queue_.size()) >= MaxWaiting)
        return false;
    queue_.push_back(job);
    if (!job_)
        next();
    return true;
}

bool ConfigExchange::busy() const
{
    return job_.has_value();
}

int ConfigExchange::waiting() const
{
    return int(queue_.size());
}

ModuleConfig ConfigExchange::current() const
{
    ModuleConfig c;
    if (family_->family == ModuleFamily::TwoPort) {
        c.variant = ModuleVariant::FourChannelTwoPort;
        c.twoPort = family_->twoPort.config();
    } else {
        c.variant = family_->state.variant;
        c.singlePort = family_->singlePort.config();
    }
    c.stored = ModuleConfig::storedBytes(c.family(), family_->machinery().configReply());
    return c;
}

namespace {

QString differencesText(const QList<configcompare::Difference> &differences)
{
    QStringList parts;
    for (const configcompare::Difference &d : differences)
        parts << QStringLiteral("%1 written %2, read %3").arg(d.field, d.written, d.read);
    return parts.join(QStringLiteral("; "));
}

} // namespace

void ConfigExchange::proceed(bool ok)
{
    // The next step from the event loop, after the protocol has finished its own.
    if (auto then = std::exchange(then_, nullptr))
        QTimer::singleShot(0, this, [then, ok] { then(ok); });
}

void ConfigExchange::next()
{
    // The job is taken now (it no longer waits) and started from the event loop, so that
    // no result comes from inside enqueue().
    job_ = queue_.front();
    queue_.pop_front();
    QTimer::singleShot(0, this, &ConfigExchange::run);
}

void ConfigExchange::run()
{
    written_.reset();
    changes_.clear();
    if (!std::exchange(running_, true))
        emit runningChanged(true);
    const std::optional<ModuleVariant> variant = variant_();
    if (!variant) {
        finish({ConfigOutcome::Failed, QStringLiteral("the module's variant is not known yet: no status telegram"), {}, {}});
        return;
    }
    family_->family = familyOf(*variant);
    if (family_->family == ModuleFamily::SinglePort)
        family_->singlePort.open(*variant);
    if (job_->kind == ConfigJob::Set) {
        // Checked before anything is sent: a refused request puts no byte on the line.
        // Before anything is read, the variant's factory settings: only the request's own
        // values can fail.
        const ModuleConfig base =
            latest_ && latest_->variant == *variant ? *latest_ : ModuleConfig::factorySettings(*variant);
        const configrequest::Checked checked = configrequest::check(*job_->request, base);
        if (!checked.config) {
            finish({ConfigOutcome::Refused, checked.reason, latest_ ? configjson::revision(*latest_) : QString(), {}});
            return;
        }
    }
    read([this](bool ok) { afterFreshRead(ok); });
}

void ConfigExchange::read(std::function<void(bool)> then)
{
    then_ = std::move(then);
    family_->reading = true;
    family_->machinery().read();
}

void ConfigExchange::write(const ModuleConfig &config, std::function<void(bool)> then)
{
    then_ = std::move(then);
    family_->reading = false;
    if (family_->family == ModuleFamily::TwoPort)
        family_->twoPort.config() = config.twoPort;
    else
        family_->singlePort.config() = config.singlePort;
    family_->machinery().write();
}

void ConfigExchange::afterFreshRead(bool ok)
{
    if (!ok) {
        finish({ConfigOutcome::Failed,
                QStringLiteral("no answer after %1 retries").arg(RetryProtocol::MaxRetries),
                latest_ ? configjson::revision(*latest_) : QString(), {}});
        return;
    }
    latest_ = current();
    emit configRead(*latest_);
    const QString revision = configjson::revision(*latest_);
    if (job_->kind != ConfigJob::Set) {
        finish({ConfigOutcome::Ok, QString(), revision, {}});
        return;
    }
    const configrequest::Request &request = *job_->request;
    if (request.expect && *request.expect != revision) {
        finish({ConfigOutcome::Changed,
                QStringLiteral("the configuration is at revision %1, not %2").arg(revision, *request.expect), revision, {}});
        return;
    }
    const configrequest::Checked checked = configrequest::check(request, *latest_);
    if (!checked.config) {
        finish({ConfigOutcome::Refused, checked.reason, revision, {}});
        return;
    }
    written_ = checked.config;
    changes_ = checked.changes;
    write(*written_, [this](bool ok) { afterWrite(ok); });
}

void ConfigExchange::afterWrite(bool ok)
{
    if (!ok) {
        finish({ConfigOutcome::Failed,
                QStringLiteral("the write was not acknowledged after %1 retries").arg(RetryProtocol::MaxRetries),
                configjson::revision(*latest_), changes_});
        return;
    }
    read([this](bool ok) { afterReadBack(ok); });
}

void ConfigExchange::afterReadBack(bool ok)
{
    if (!ok) {
        finish({ConfigOutcome::Failed,
                QStringLiteral("written, but the read back got no answer after %1 retries").arg(RetryProtocol::MaxRetries),
                QString(), changes_});
        return;
    }
    latest_ = current();
    emit configRead(*latest_);
    const QList<configcompare::Difference> differences =
        latest_->family() == ModuleFamily::TwoPort ? configcompare::compare(written_->twoPort, latest_->twoPort)
                                                   : configcompare::compare(written_->singlePort, latest_->singlePort);
    if (!differences.isEmpty()) {
        finish({ConfigOutcome::Mismatch, differencesText(differences), configjson::revision(*latest_), changes_});
        return;
    }
    finish({ConfigOutcome::Ok, QString(), configjson::revision(*latest_), changes_});
}

void ConfigExchange::finish(const ConfigOutcome &outcome)
{
    const ConfigJob job = *job_;
    job_.reset();
    if (job.kind != ConfigJob::Publish)
        emit finished(job, outcome);
    if (queue_.empty()) {
        running_ = false;
        emit runningChanged(false);
        return;
    }
    next();
}
