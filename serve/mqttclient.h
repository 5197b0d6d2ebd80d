#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

class QSocketNotifier;
struct mosquitto;

// A connection to an MQTT broker through libmosquitto, driven by the Qt event loop on the
// calling thread: the socket is watched by QSocketNotifiers and mosquitto's read, write and
// housekeeping steps run from them, so no thread of libmosquitto's own is started. A lost or
// refused connection is tried again after 1 s, doubling up to 30 s, for as long as it runs.
class MqttClient : public QObject
{
    Q_OBJECT
public:
    struct Settings
    {
        QString host;
        int port = 1883;
        bool tls = false;
        QString caFile;          // tls: the CA certificates; empty: the system's
        QString user;
        QString password;
        int protocolVersion = 4; // 4: MQTT 3.1.1, 5: MQTT 5
        QString clientId;
        QString willTopic;       // retained, QoS 1, sent by the broker when the client dies
        QByteArray willPayload;
        int keepAliveSeconds = 30;
    };

    static constexpr int FirstBackoffMs = 1000;
    static constexpr int LastBackoffMs = 30000;

    // A message the broker delivered on a subscription.
    struct Message
    {
        QString topic;
        QByteArray payload;
        // Retained: delivered from the broker's store (on subscribing or reconnecting), or,
        // with MQTT 5 (subscribed with retain-as-published), published with the flag.
        bool retain = false;
        QString responseTopic;        // MQTT 5: where the sender wants its answer
        QByteArray correlationData;   // MQTT 5: to be sent back with it
    };

    // MQTT 5's answer properties of a message (ignored with MQTT 3.1.1).
    struct Reply
    {
        QString responseTopic;
        QByteArray correlationData;
    };

    explicit MqttClient(const Settings &settings, QObject *parent = nullptr);
    ~MqttClient() override;

    // The first connection attempt; false with the reason when libmosquitto refuses the
    // settings themselves (a CA file it cannot use, say).
    bool start(QString *error);
    bool isConnected() const { return connected_; }
    // Hands a message to the connection; false when there is none.
    bool publish(const QString &topic, const QByteArray &payload, int qos, bool retain);
    // The same with the topic already in UTF-8 (a state topic is published 31 times a second).
    bool publish(const QByteArray &topic, const QByteArray &payload, int qos, bool retain);
    // The same with MQTT 5 properties: a response topic and correlation data.
    bool publish(const QString &topic, const QByteArray &payload, int qos, bool retain, const Reply &reply);
    // A subscription kept for the client's life: made on every connection (each starts a
    // clean session), with MQTT 5 with retain-as-published so that a retained publication
    // shows as such. messageReceived() hands over what it delivers.
    void subscribe(const QString &filter, int qos);
    int protocolVersion() const { return settings_.protocolVersion; }
    // Messages published while one exists leave together when it ends. On a plain MQTT 3.1.1
    // connection its QoS 0 messages are framed here and written with one system call
    // (libmosquitto makes two for each); otherwise the socket gathers libmosquitto's packets
    // into as few as it can (TCP_CORK), where each would be a packet of its own.
    class Batch
    {
    public:
        explicit Batch(MqttClient *client);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        MqttClient *client_;
    };

    // A retained message of QoS 1, as the last ones of a run are sent.
    struct Retained
    {
        QString topic;
        QByteArray payload;
    };
    // A clean end within timeoutMs: the last messages are sent and acknowledged by the broker,
    // then DISCONNECT, so the broker drops the will. Without a connection at this moment (the
    // broker has just come back and the next attempt is still waiting) one more attempt is
    // made first.
    void finish(const QList<Retained> &last, int timeoutMs);

signals:
    void connected();
    // The connection could not be made, was refused or was lost; reason in words. Followed
    // by another attempt after backoffMs.
    void connectionFailed(const QString &reason, int backoffMs);
    // A message on one of the subscriptions.
    void messageReceived(const MqttClient::Message &message);

private:
    // The broker's name looked up: its addresses in the resolver's order, or its reason.
    struct Resolved
    {
        QStringList addresses;
        QString error;
    };
    static Resolved resolve(const QByteArray &host);

    void attempt();
    void resolved();
    void connectTo(const QString &address);
    void watchSocket();
    void unwatchSocket();
    void onReadable();
    void onWritable();
    void afterStep();
    void housekeeping();
    void syncWriteNotifier();
    void failed(const QString &reason);
    QString reasonFor(int rc);
    void cork(bool on);
    // Writes what waits, ours before libmosquitto's; a MOSQ_ERR_ code.
    int flush();
    // A broker of MQTT 5 may set limits in its CONNACK, and libmosquitto alone speaks TLS.
    bool ownFraming() const { return !settings_.tls && settings_.protocolVersion != 5; }

    static void onConnect(mosquitto *, void *self, int rc);
    static void onDisconnect(mosquitto *, void *self, int rc);
    static void onLog(mosquitto *, void *self, int level, const char *text);
    static void onMessage(mosquitto *, void *self, const struct mosquitto_message *message,
                          const struct mqtt5__property *properties);
    void subscribeAll();
    static void onPublish(mosquitto *, void *self, int mid);
    bool connectForFinish(const QElapsedTimer &clock, int timeoutMs);

    Settings settings_;
    mosquitto *mosq_ = nullptr;
    QFutureWatcher<Resolved> lookup_;   // the name's lookup, on a thread of Qt's pool
    QStringList addresses_;             // the name's addresses this attempt has not tried yet
    QString address_;                   // the address of the last attempt
    int connack_ = -1;                  // the broker's answer to the last attempt; -1: none yet
    QSet<int> unacknowledged_;          // finish(): the last messages the broker has not acknowledged
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QTimer miscTimer_;
    QTimer retryTimer_;
    int backoffMs_ = FirstBackoffMs;
    bool connected_ = false;
    bool attemptFailed_ = false;
    bool finishing_ = false;
    bool batching_ = false;
    bool corked_ = false;
    QByteArray unsent_;   // packets of our own framing the socket has not taken yet
    QStringList filters_;   // subscriptions, QoS in qos_
    QList<int> qos_;
    QString tlsDetail_;   // OpenSSL's word on the last TLS failure, from libmosquitto's log
};
