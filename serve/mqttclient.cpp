#include "serve/mqttclient.h"

#include <QElapsedTimer>
#include <QPromise>
#include <QSocketNotifier>
#include <QThreadPool>
#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

// libmosquitto's own state, once per process.
struct Library
{
    Library() { mosquitto_lib_init(); }
    ~Library() { mosquitto_lib_cleanup(); }
};

// Without its closing full stop: the reason goes inside a sentence.
QString errorText(int rc)
{
    QString text = rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(errno))
                                        : QString::fromUtf8(mosquitto_strerror(rc));
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// An MQTT 3.1.1 PUBLISH packet of QoS 0: fixed header, remaining length, topic, payload.
void appendPublish(QByteArray &out, const QByteArray &topic, const QByteArray &payload, bool retain)
{
    out.append(char(0x30 | (retain ? 0x01 : 0x00)));
    qsizetype rest = 2 + topic.size() + payload.size();
    do {
        const char digit = char(rest % 128);
        rest /= 128;
        out.append(rest > 0 ? char(digit | 0x80) : digit);
    } while (rest > 0);
    out.append(char(topic.size() >> 8)).append(char(topic.size() & 0xff));
    out.append(topic).append(payload);
}

} // namespace

MqttClient::MqttClient(const Settings &settings, QObject *parent)
    : QObject(parent), settings_(settings)
{
    static Library library;
    mosq_ = mosquitto_new(settings_.clientId.isEmpty() ? nullptr : settings_.clientId.toUtf8().constData(), true, this);
    mosquitto_connect_callback_set(mosq_, &MqttClient::onConnect);
    mosquitto_disconnect_callback_set(mosq_, &MqttClient::onDisconnect);
    mosquitto_message_v5_callback_set(mosq_, &MqttClient::onMessage);
    // libmosquitto queues what it is given and writes only in flush(), so that a packet of
    // our own framing is never split by one of its own.
    mosquitto_threaded_set(mosq_, true);
    // The keep-alive's ping is due keepAliveSeconds after the last message out; looked for
    // six times as often, so it leaves at most a sixth late, well inside the broker's
    // one and a half times keepAliveSeconds.
    miscTimer_.setInterval(settings_.keepAliveSeconds * 1000 / 6);
    connect(&miscTimer_, &QTimer::timeout, this, &MqttClient::housekeeping);
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &MqttClient::attempt);
    connect(&lookup_, &QFutureWatcher<Resolved>::finished, this, &MqttClient::resolved);
}

MqttClient::~MqttClient()
{
    unwatchSocket();
    mosquitto_destroy(mosq_);
}

bool MqttClient::start(QString *error)
{
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION,
                         settings_.protocolVersion == 5 ? MQTT_PROTOCOL_V5 : MQTT_PROTOCOL_V311);
    // Each message goes out at once: with Nagle's algorithm a small message waits for the
    // acknowledgement of the one before (the broker's own setting, set_tcp_nodelay, did that
    // to the subscriber: 40 ms more at the 99th percentile, make bench).
    mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
    int rc = MOSQ_ERR_SUCCESS;
    if (!settings_.user.isEmpty())
        rc = mosquitto_username_pw_set(mosq_, settings_.user.toUtf8().constData(),
                                       settings_.password.isEmpty() ? nullptr : settings_.password.toUtf8().constData());
    if (rc == MOSQ_ERR_SUCCESS && !settings_.willTopic.isEmpty())
        rc = mosquitto_will_set(mosq_, settings_.willTopic.toUtf8().constData(), int(settings_.willPayload.size()),
                                settings_.willPayload.constData(), 1, true);
    if (rc == MOSQ_ERR_SUCCESS && settings_.tls) {
        const QByteArray caFile = settings_.caFile.toLocal8Bit();
        rc = mosquitto_tls_set(mosq_, caFile.isEmpty() ? nullptr : caFile.constData(),
                               caFile.isEmpty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr, nullptr);
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        if (error)
            *error = errorText(rc);
        return false;
    }
    miscTimer_.start();
    attempt();
    return true;
}

void MqttClient::attempt()
{
    unwatchSocket();
    attemptFailed_ = false;
    addresses_.clear();
    // Only while connecting: once connected, libmosquitto would write a log line for each
    // message sent.
    mosquitto_log_callback_set(mosq_, &MqttClient::onLog);
    // libmosquitto looks a name up with a blocking call. For a plain connection a thread of
    // Qt's pool looks it up first, so the modules are read on meanwhile; TLS needs the name
    // itself to check the broker's certificate against it.
    in6_addr numeric;
    const QByteArray host = settings_.host.toUtf8();
    if (!settings_.tls && ::inet_pton(AF_INET, host.constData(), &numeric) != 1
        && ::inet_pton(AF_INET6, host.constData(), &numeric) != 1) {
        auto promise = std::make_shared<QPromise<Resolved>>();
        lookup_.setFuture(promise->future());
        promise->start();
        QThreadPool::globalInstance()->start([promise, host] {
            promise->addResult(resolve(host));
            promise->finish();
        });
        return;
    }
    connectTo(settings_.host);
}

MqttClient::Resolved MqttClient::resolve(const QByteArray &host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo *found = nullptr;
    const int rc = ::getaddrinfo(host.constData(), nullptr, &hints, &found);
    if (rc != 0)
        return {{}, QString::fromLocal8Bit(::gai_strerror(rc))};
    Resolved r;
    for (const addrinfo *a = found; a; a = a->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        if (::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0
            && !r.addresses.contains(QLatin1String(text)))
            r.addresses << QString::fromLatin1(text);
    }
    ::freeaddrinfo(found);
    return r;
}

void MqttClient::resolved()
{
    if (finishing_)
        return;
    const Resolved r = lookup_.result();
    if (r.addresses.isEmpty()) {
        failed(r.error);
        return;
    }
    addresses_ = r.addresses;
    connectTo(addresses_.takeFirst());
}

void MqttClient::connectTo(const QString &address)
{
    // The connect completes by the socket's notifiers.
    address_ = address;
    connack_ = -1;
    const int rc = mosquitto_connect_async(mosq_, address.toUtf8().constData(), settings_.port,
                                           settings_.keepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        failed(reasonFor(rc));
        return;
    }
    watchSocket();
}

void MqttClient::watchSocket()
{
    const int fd = mosquitto_socket(mosq_);
    if (fd < 0)
        return;
    readNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &MqttClient::onReadable);
    writeNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &MqttClient::onWritable);
    syncWriteNotifier();
}

void MqttClient::unwatchSocket()
{
    readNotifier_.reset();
    writeNotifier_.reset();
}

void MqttClient::syncWriteNotifier()
{
    if (writeNotifier_)
        writeNotifier_->setEnabled(!unsent_.isEmpty() || mosquitto_want_write(mosq_));
}

int MqttClient::flush()
{
    // Written at once as far as the socket takes it; the rest when it is writable again.
    // Our own packets first: everything libmosquitto holds now was handed over after them.
    const int fd = mosquitto_socket(mosq_);
    qsizetype written = 0;
    while (fd >= 0 && written < unsent_.size()) {
        const ssize_t n = ::send(fd, unsent_.constData() + written, size_t(unsent_.size() - written),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            // The connection is gone; the read that finds it starts the next attempt.
            unsent_.clear();
            syncWriteNotifier();
            return MOSQ_ERR_ERRNO;
        }
        break;
    }
    unsent_.remove(0, written);
    int rc = MOSQ_ERR_SUCCESS;
    if (unsent_.isEmpty() && mosquitto_want_write(mosq_))
        rc = mosquitto_loop_write(mosq_, 1);
    syncWriteNotifier();
    return rc;
}

void MqttClient::onReadable()
{
    const int rc = mosquitto_loop_read(mosq_, 1);
    if (rc != MOSQ_ERR_SUCCESS) {
        failed(reasonFor(rc));
        return;
    }
    afterStep();
}

void MqttClient::onWritable()
{
    const int rc = flush();
    if (rc != MOSQ_ERR_SUCCESS) {
        failed(reasonFor(rc));
        return;
    }
    afterStep();
}

void MqttClient::afterStep()
{
    // A refused login closes the socket inside the read, and its failure is told from the
    // event loop: the notifiers go now, before the loop watches a closed descriptor.
    if (mosquitto_socket(mosq_) < 0) {
        unwatchSocket();
        return;
    }
    syncWriteNotifier();
}

void MqttClient::housekeeping()
{
    if (!readNotifier_)
        return;
    // Keep-alive pings and the resending of unacknowledged messages.
    mosquitto_loop_misc(mosq_);
    syncWriteNotifier();
}

bool MqttClient::publish(const QString &topic, const QByteArray &payload, int qos, bool retain)
{
    return publish(topic.toUtf8(), payload, qos, retain);
}

bool MqttClient::publish(const QByteArray &topic, const QByteArray &payload, int qos, bool retain)
{
    if (!connected_)
        return false;
    // Framed here only behind everything libmosquitto was given before, and only what it
    // would send as well.
    if (batching_ && qos == 0 && ownFraming() && !mosquitto_want_write(mosq_) && topic.size() <= 65535
        && mosquitto_pub_topic_check2(topic.constData(), size_t(topic.size())) == MOSQ_ERR_SUCCESS
        && mosquitto_validate_utf8(topic.constData(), int(topic.size())) == MOSQ_ERR_SUCCESS) {
        appendPublish(unsent_, topic, payload, retain);
        return true;
    }
    if (batching_ && !ownFraming() && !corked_)
        cork(true);
    const int rc = mosquitto_publish(mosq_, nullptr, topic.constData(), int(payload.size()),
                                     payload.constData(), qos, retain);
    if (rc != MOSQ_ERR_SUCCESS)
        return false;
    flush();
    return true;
}

bool MqttClient::publish(const QString &topic, const QByteArray &payload, int qos, bool retain, const Reply &reply)
{
    if (settings_.protocolVersion != 5 || (reply.responseTopic.isEmpty() && reply.correlationData.isEmpty()))
        return publish(topic.toUtf8(), payload, qos, retain);
    if (!connected_)
        return false;
    mosquitto_property *properties = nullptr;
    if (!reply.responseTopic.isEmpty())
        mosquitto_property_add_string(&properties, MQTT_PROP_RESPONSE_TOPIC, reply.responseTopic.toUtf8().constData());
    if (!reply.correlationData.isEmpty())
        mosquitto_property_add_binary(&properties, MQTT_PROP_CORRELATION_DATA, reply.correlationData.constData(),
                                      uint16_t(std::min<qsizetype>(reply.correlationData.size(), 65535)));
    const int rc = mosquitto_publish_v5(mosq_, nullptr, topic.toUtf8().constData(), int(payload.size()),
                                        payload.constData(), qos, retain, properties);
    mosquitto_property_free_all(&properties);
    if (rc != MOSQ_ERR_SUCCESS)
        return false;
    flush();
    return true;
}

void MqttClient::subscribe(const QString &filter, int qos)
{
    filters_ << filter;
    qos_ << qos;
    if (connected_)
        subscribeAll();
}

void MqttClient::subscribeAll()
{
    for (int i = 0; i < filters_.size(); ++i) {
        const QByteArray filter = filters_.at(i).toUtf8();
        if (settings_.protocolVersion == 5)
            mosquitto_subscribe_v5(mosq_, nullptr, filter.constData(), qos_.at(i), MQTT_SUB_OPT_RETAIN_AS_PUBLISHED, nullptr);
        else
            mosquitto_subscribe(mosq_, nullptr, filter.constData(), qos_.at(i));
    }
    flush();
}

void MqttClient::onMessage(mosquitto *, void *self, const mosquitto_message *m, const mosquitto_property *properties)
{
    auto *client = static_cast<MqttClient *>(self);
    Message message;
    message.topic = QString::fromUtf8(m->topic);
    message.payload = QByteArray(static_cast<const char *>(m->payload), m->payloadlen);
    message.retain = m->retain;
    char *responseTopic = nullptr;
    if (mosquitto_property_read_string(properties, MQTT_PROP_RESPONSE_TOPIC, &responseTopic, false)) {
        message.responseTopic = QString::fromUtf8(responseTopic);
        std::free(responseTopic);
    }
    void *correlation = nullptr;
    uint16_t length = 0;
    if (mosquitto_property_read_binary(properties, MQTT_PROP_CORRELATION_DATA, &correlation, &length, false)) {
        message.correlationData = QByteArray(static_cast<const char *>(correlation), length);
        std::free(correlation);
    }
    // Handed over from the event loop, outside libmosquitto's read (see onConnect).
    QMetaObject::invokeMethod(client, [client, message] { emit client->messageReceived(message); },
                              Qt::QueuedConnection);
}

MqttClient::Batch::Batch(MqttClient *client)
    : client_(client)
{
    if (client_)
        client_->batching_ = true;
}

MqttClient::Batch::~Batch()
{
    if (!client_)
        return;
    client_->batching_ = false;
    if (!client_->unsent_.isEmpty())
        client_->flush();
    if (client_->corked_)
        client_->cork(false);
}

void MqttClient::cork(bool on)
{
    // Only around a batch's publishes, so nothing waits in the socket after it (a corked
    // socket would hold a lone message up to 200 ms).
    corked_ = on;
    const int fd = mosquitto_socket(mosq_);
    const int value = on ? 1 : 0;
    if (fd >= 0)
        ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &value, sizeof value);
}

void MqttClient::failed(const QString &reason)
{
    // A lost connection is told both by the read that found it and by the disconnect
    // callback inside that read: one failure, one retry.
    if (std::exchange(attemptFailed_, true))
        return;
    const bool wasConnected = connected_;
    connected_ = false;
    // Half a packet means nothing on the next connection.
    unsent_.clear();
    unwatchSocket();
    if (finishing_)
        return;
    // A name's next address before the attempt counts as failed ("localhost": ::1 may refuse
    // where 127.0.0.1 listens), as libmosquitto does for a name it looks up itself.
    if (!wasConnected && !addresses_.isEmpty()) {
        attemptFailed_ = false;
        connectTo(addresses_.takeFirst());
        return;
    }
    if (wasConnected)
        backoffMs_ = FirstBackoffMs;
    const int wait = backoffMs_;
    backoffMs_ = std::min(backoffMs_ * 2, LastBackoffMs);
    retryTimer_.start(wait);
    emit connectionFailed(reason, wait);
}

void MqttClient::onConnect(mosquitto *, void *self, int rc)
{
    auto *client = static_cast<MqttClient *>(self);
    client->connack_ = rc;
    if (rc != 0) {
        // Refused by the broker: its reason, then the next attempt after the back-off.
        QString reason = QString::fromUtf8(mosquitto_connack_string(rc));
        while (reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        mosquitto_disconnect(client->mosq_);
        QMetaObject::invokeMethod(client, [client, reason] { client->failed(reason); }, Qt::QueuedConnection);
        return;
    }
    // Told from the event loop: a callback runs inside libmosquitto's read, which holds
    // locks that a publish from a handler of connected() would take again.
    QMetaObject::invokeMethod(client, [client] {
        if (client->attemptFailed_ || client->finishing_)
            return;
        client->connected_ = true;
        client->backoffMs_ = FirstBackoffMs;
        mosquitto_log_callback_set(client->mosq_, nullptr);
        client->subscribeAll();
        emit client->connected();
    }, Qt::QueuedConnection);
}

void MqttClient::onDisconnect(mosquitto *, void *self, int rc)
{
    auto *client = static_cast<MqttClient *>(self);
    if (rc == 0 || client->finishing_ || !client->connected_)
        return;
    QMetaObject::invokeMethod(client, [client, rc] { client->failed(client->reasonFor(rc)); }, Qt::QueuedConnection);
}

void MqttClient::onLog(mosquitto *, void *self, int level, const char *text)
{
    // libmosquitto says only "A TLS error occurred"; what OpenSSL found it logs just before,
    // as "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed".
    const QString line = QString::fromUtf8(text);
    if (level == MOSQ_LOG_ERR && line.startsWith(QLatin1String("OpenSSL Error")))
        static_cast<MqttClient *>(self)->tlsDetail_ = line.section(QLatin1Char(':'), -1).trimmed();
}

QString MqttClient::reasonFor(int rc)
{
    const QString detail = std::exchange(tlsDetail_, {});
    return rc == MOSQ_ERR_TLS && !detail.isEmpty() ? errorText(rc) + QStringLiteral(": ") + detail : errorText(rc);
}

void MqttClient::finish(const QList<Retained> &last, int timeoutMs)
{
    finishing_ = true;
    retryTimer_.stop();
    miscTimer_.stop();
    unwatchSocket();
    // Nothing else runs any more: waiting here for the broker blocks no one.
    QElapsedTimer clock;
    clock.start();
    const auto loop = [this, &clock, timeoutMs](const auto &until) {
        while (!until() && clock.elapsed() < timeoutMs) {
            if (mosquitto_loop(mosq_, 50, 1) != MOSQ_ERR_SUCCESS)
                return;
        }
    };
    if (!connected_ && !connectForFinish(clock, timeoutMs))
        return;
    // What the last look left unwritten goes before the last messages.
    while (!unsent_.isEmpty() && clock.elapsed() < timeoutMs) {
        if (flush() != MOSQ_ERR_SUCCESS)
            return;
        pollfd p{mosquitto_socket(mosq_), POLLOUT, 0};
        if (!unsent_.isEmpty())
            ::poll(&p, 1, 50);
    }
    if (!unsent_.isEmpty())
        return;
    // Each last message waits for its acknowledgement: libmosquitto closes the socket right
    // after writing DISCONNECT, and a socket closed with acknowledgements still unread in it
    // is reset, whereupon the broker throws away what it had not read yet (the last
    // messages and the DISCONNECT itself) and sends the will instead.
    mosquitto_publish_callback_set(mosq_, &MqttClient::onPublish);
    unacknowledged_.clear();
    for (const Retained &m : last) {
        int mid = 0;
        if (mosquitto_publish(mosq_, &mid, m.topic.toUtf8().constData(), int(m.payload.size()),
                              m.payload.constData(), 1, true)
            == MOSQ_ERR_SUCCESS)
            unacknowledged_.insert(mid);
    }
    loop([this] { return unacknowledged_.isEmpty(); });
    mosquitto_disconnect(mosq_);
    loop([this] { return mosquitto_socket(mosq_) < 0; });
    connected_ = false;
}

bool MqttClient::connectForFinish(const QElapsedTimer &clock, int timeoutMs)
{
    // An attempt under way is waited for; after a lost or refused connection the last
    // address is tried once more, without looking the name up again.
    if (mosquitto_socket(mosq_) < 0) {
        if (address_.isEmpty())
            return false;
        connack_ = -1;
        if (mosquitto_connect_async(mosq_, address_.toUtf8().constData(), settings_.port, settings_.keepAliveSeconds)
            != MOSQ_ERR_SUCCESS)
            return false;
    }
    while (connack_ < 0 && clock.elapsed() < timeoutMs) {
        if (mosquitto_loop(mosq_, 50, 1) != MOSQ_ERR_SUCCESS)
            return false;
    }
    return connack_ == 0 && mosquitto_socket(mosq_) >= 0;
}

void MqttClient::onPublish(mosquitto *, void *self, int mid)
{
    static_cast<MqttClient *>(self)->unacknowledged_.remove(mid);
}
