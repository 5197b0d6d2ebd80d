#pragma once

#include "link/modulevariant.h"
#include "serve/configjson.h"
#include "serve/configrequest.h"
#include "serve/mqttclient.h"

#include <QByteArray>
#include <QJsonValue>
#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class SerialLine;

// What efusectl serve asks of one module's configuration, and how it ended.
struct ConfigJob
{
    enum Kind {
        Publish,   // the service's own read: published, no result
        Get,       // a message on config/get: read, published, a result
        Set,       // a request on config/set
    };
    Kind kind = Publish;
    QJsonValue id;                                   // echoed in the result
    std::optional<configrequest::Request> request;   // Set
    MqttClient::Reply reply;                         // MQTT 5: the result goes there too
};

struct ConfigOutcome
{
    // The words of the result message.
    static constexpr char Ok[] = "ok";
    static constexpr char Refused[] = "refused";
    static constexpr char Changed[] = "changed";
    static constexpr char Failed[] = "failed";
    static constexpr char Mismatch[] = "mismatch";

    QString result;
    QString reason;
    QString revision;     // the module's configuration's when known
    QStringList changes;  // what a write changed, "limits: [10,10] -> [6,10]"

    // {"id":...,"result":"ok","reason":"...","revision":"..."}
    static QByteArray message(const QJsonValue &id, const ConfigOutcome &outcome);
};

// One module's configuration exchanges on the line efusectl serve keeps open for its
// status telegrams: the dialogs' own transaction and retry protocol (request, reply
// checks, up to 12 retries 500 ms apart), one job at a time in arrival order, at most
// MaxWaiting waiting behind the one running. The line stays open throughout; the
// monitoring is told when a reply is being read (telegrams in that read wait), what an
// attempt took as its reply (not a status telegram) and while the exchange runs (the
// silence it causes is not the module's).
//
// A write is carried out only when, in this order: the request's values pass against the
// configuration last read (so that a refused request puts no byte on the line), a fresh
// read succeeds, its revision is the one the request expects (if it names one), the values
// pass again against that fresh read; then the write telegram, its acknowledgement, and a
// read back compared field by field.
class ConfigExchange : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxWaiting = 16;

    using VariantSource = std::function<std::optional<ModuleVariant>()>;
    // Hands what the line holds to the monitoring now, before a request is written.
    using TakeWaiting = std::function<void()>;

    // The line is the module's, already open and kept open by its owner.
    ConfigExchange(SerialLine &line, VariantSource variant, TakeWaiting takeWaiting = {}, QObject *parent = nullptr);
    ~ConfigExchange() override;

    // False (nothing queued) when MaxWaiting jobs wait already.
    bool enqueue(const ConfigJob &job);
    bool busy() const;
    int waiting() const;
    // The configuration last read, if any.
    const std::optional<ModuleConfig> &latest() const { return latest_; }

signals:
    // A reply is being read: status telegrams taken meanwhile wait for attemptEnded().
    void replyReadStarted();
    // The attempt is over: consumed is the reply it took as the module's answer (those
    // bytes are no status telegram), empty when it took none.
    void attemptEnded(const QByteArray &consumed);
    // A job is running (true) or the last one has ended (false).
    void runningChanged(bool running);
    // A fresh read: the configuration to publish.
    void configRead(const ModuleConfig &config);
    // A Get or Set has ended (Publish jobs end without).
    void finished(const ConfigJob &job, const ConfigOutcome &outcome);

private:
    class Line;
    struct Family;

    void next();
    void run();
    void proceed(bool ok);
    void finish(const ConfigOutcome &outcome);
    void read(std::function<void(bool)> then);
    void write(const ModuleConfig &config, std::function<void(bool)> then);
    void afterFreshRead(bool ok);
    void afterWrite(bool ok);
    void afterReadBack(bool ok);
    ModuleConfig current() const;

    std::unique_ptr<Line> line_;
    std::unique_ptr<Family> family_;
    VariantSource variant_;
    TakeWaiting takeWaiting_;
    std::deque<ConfigJob> queue_;
    std::optional<ConfigJob> job_;
    std::optional<ModuleConfig> latest_;
    std::optional<ModuleConfig> written_;
    QStringList changes_;
    std::function<void(bool)> then_;
    bool running_ = false;
};
