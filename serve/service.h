#pragma once

#include "link/serialline.h"
#include "serve/mqttclient.h"
#include "serve/serveoptions.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

class BrokerFeed;
class ConfigFeed;
class Metrics;
class ModuleWatch;

// efusectl serve: many modules in one process, on one thread. It owns the modules (given,
// and with --all those found in the ports folder and under /dev/serial/by-id), the broker
// connection with its feed and the metrics, and tells on standard error what changes.
class Service : public QObject
{
    Q_OBJECT
public:
    // The service wakes for bytes and for its next deadline, never for nothing. Bytes that
    // come within this long of the last look wait for the next look, this long after that
    // one, with whatever else came meanwhile: under load one wake-up for all modules every
    // ReadTickMs, where a wake-up for each burst on each line would cost more than the
    // telegrams' own work (a wake-up costs tens of microseconds, a telegram a few). A
    // telegram waits at most this long after its last byte; the state messages of one look
    // leave in one TCP segment.
    static constexpr int ReadTickMs = 16;

    explicit Service(const serveoptions::Options &options, QObject *parent = nullptr);
    ~Service() override;

    // Metrics and broker set up, modules opened. False with the reason (exit status 2).
    bool start(QString *error);
    // Every module and the service offline at the broker, cleanly disconnected.
    void finish();
    // The configuration read again (SIGHUP): modules added and removed, the others read on
    // without a gap; a new broker or prefix connected to, a new metrics address served. When
    // a part of it cannot be set up, nothing changes and the reason is logged.
    void reload(const serveoptions::Options &next);
    void log(const QString &text, bool problem);

private:
    // The connection's settings the options give; false with the reason.
    static bool brokerSettings(const serveoptions::Options &options, MqttClient::Settings *settings, QString *error);
    std::unique_ptr<MqttClient> startBroker(const MqttClient::Settings &settings, QString *error);
    void useBroker(std::unique_ptr<MqttClient> client, const MqttClient::Settings &settings);
    void addModule(const QString &name, const QString &deviceName);
    void dropModule(const QString &name);
    void scan();
    // One look at every line, the modules' time and the held states; true when bytes came.
    bool readLines();
    void onBytes();
    void onHold();
    void scheduleDeadline();

    serveoptions::Options options_;
    std::unique_ptr<MqttClient> client_;
    std::unique_ptr<BrokerFeed> feed_;
    std::unique_ptr<ConfigFeed> configFeed_;
    std::unique_ptr<Metrics> metrics_;
    QHash<QString, ModuleWatch *> modules_;   // by name
    QHash<QString, QString> found_;           // --all: name -> device name
    QTimer scanTimer_;
    SerialLineGroup lines_;   // every module's line, looked at together
    std::unique_ptr<QSocketNotifier> bytesNotifier_;   // a line brought bytes (off while held)
    QTimer holdTimer_;        // bytes are coming: the next look, ReadTickMs after the last
    QTimer deadlineTimer_;    // the next module or held state that needs a look
    QElapsedTimer sinceLook_;
    MqttClient::Settings brokerSettings_;
    QString lastBrokerProblem_;
};

namespace serve {

// The whole command: arguments are those after "serve". Returns the exit status.
int run(const QString &program, const QStringList &arguments);

QString helpText(const QString &program);

} // namespace serve
