// MqttClient's bytes on the wire, read by a broker of this test's own on a loopback port:
// the packets it frames itself next to libmosquitto's, and their order when the broker
// stops reading for a while.
#include "serve/mqttclient.h"

#include <QSocketNotifier>
#include <QTest>

#include <memory>

#include <cerrno>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr qsizetype Incomplete = -1;
constexpr qsizetype Broken = -2;

// The remaining length of the packet at the front of bytes, *body set to where its body
// starts; Incomplete while the count is not all there, Broken for a count of over four bytes.
qsizetype remainingLength(const QByteArray &bytes, qsizetype *body)
{
    qsizetype rest = 0;
    for (qsizetype at = 1; at < bytes.size(); ++at) {
        const auto digit = quint8(bytes.at(at));
        rest += qsizetype(digit & 0x7f) << (7 * (at - 1));
        if (!(digit & 0x80)) {
            *body = at + 1;
            return rest;
        }
        if (at == 4)
            return Broken;
    }
    return Incomplete;
}

// Just enough of a broker: it accepts one client, answers CONNECT, PINGREQ and QoS 1
// PUBLISH, and keeps every PUBLISH packet whole. Paused, it reads nothing, so the client's
// socket fills up.
class Broker
{
public:
    Broker()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(listener_, 1);
        socklen_t length = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &length);
        port_ = ntohs(a.sin_port);
        accepting_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
        QObject::connect(accepting_.get(), &QSocketNotifier::activated, [this] { accept(); });
    }
    ~Broker()
    {
        reading_.reset();
        accepting_.reset();
        if (client_ >= 0)
            ::close(client_);
        ::close(listener_);
    }

    int port() const { return port_; }
    bool broken() const { return broken_; }
    const QList<QByteArray> &publishes() const { return publishes_; }
    void pause(bool on)
    {
        paused_ = on;
        if (reading_)
            reading_->setEnabled(!on);
    }

private:
    void accept()
    {
        client_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client_ < 0)
            return;
        accepting_->setEnabled(false);
        reading_ = std::make_unique<QSocketNotifier>(client_, QSocketNotifier::Read);
        reading_->setEnabled(!paused_);
        QObject::connect(reading_.get(), &QSocketNotifier::activated, [this] { read(); });
    }

    void read()
    {
        char chunk[65536];
        ssize_t n = 0;
        while ((n = ::recv(client_, chunk, sizeof chunk, 0)) > 0) {
            buffer_.append(chunk, int(n));
            while (takePacket()) {
            }
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            reading_->setEnabled(false);
    }

    // One whole packet off the front of the buffer; false when it is not all there yet.
    bool takePacket()
    {
        qsizetype body = 0;
        const qsizetype rest = remainingLength(buffer_, &body);
        if (rest == Broken)
            broken_ = true;
        if (rest < 0)
            return false;
        const qsizetype whole = body + rest;
        if (buffer_.size() < whole)
            return false;
        const QByteArray packet = buffer_.left(whole);
        buffer_.remove(0, whole);
        const auto type = quint8(packet.at(0)) & 0xf0;
        const int qos = (quint8(packet.at(0)) >> 1) & 0x03;
        if (type == 0x10) {
            // CONNACK, accepted; MQTT 5's (protocol level 5 after the protocol's name) with no properties.
            const bool five = packet.size() > body + 6 && packet.at(body + 6) == 5;
            answer(five ? QByteArray("\x20\x03\x00\x00\x00", 5) : QByteArray("\x20\x02\x00\x00", 4));
        } else if (type == 0xc0) {
            answer(QByteArray("\xd0\x00", 2));   // PINGRESP
        } else if (type == 0x30 && qos < 2) {
            publishes_ << packet;
            if (qos == 1) {
                // PUBACK with the packet identifier after the topic.
                const int topicLength = quint8(packet.at(body)) << 8 | quint8(packet.at(body + 1));
                answer(QByteArray("\x40\x02", 2) + packet.mid(body + 2 + topicLength, 2));
            }
        } else {
            broken_ = true;
        }
        return !broken_;
    }

    void answer(const QByteArray &bytes) { ::send(client_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL); }

    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
    bool paused_ = false;
    bool broken_ = false;
    QByteArray buffer_;
    QList<QByteArray> publishes_;
    std::unique_ptr<QSocketNotifier> accepting_;
    std::unique_ptr<QSocketNotifier> reading_;
};

std::unique_ptr<MqttClient> connectedClient(const Broker &broker, int protocolVersion = 4)
{
    MqttClient::Settings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = broker.port();
    s.protocolVersion = protocolVersion;
    auto client = std::make_unique<MqttClient>(s);
    if (!client->start(nullptr) || !QTest::qWaitFor([&] { return client->isConnected(); }, 30000))
        return nullptr;
    return client;
}

// A PUBLISH packet's topic and payload, the packet identifier of QoS 1 and MQTT 5's
// properties (none) left out.
QPair<QByteArray, QByteArray> topicAndPayload(const QByteArray &packet, int protocolVersion = 4)
{
    qsizetype body = 0;
    remainingLength(packet, &body);
    const int topicLength = quint8(packet.at(body)) << 8 | quint8(packet.at(body + 1));
    const int qos = (quint8(packet.at(0)) >> 1) & 0x03;
    const qsizetype payload = body + 2 + topicLength + (qos > 0 ? 2 : 0) + (protocolVersion == 5 ? 1 : 0);
    return {packet.mid(body + 2, topicLength), packet.mid(payload)};
}

} // namespace

class TstMqttClient : public QObject
{
    Q_OBJECT
private slots:
    void batchPacketsAsLibmosquittoFramesThem_data();
    void batchPacketsAsLibmosquittoFramesThem();
    void orderKeptWhileTheBrokerStalls();
};

void TstMqttClient::batchPacketsAsLibmosquittoFramesThem_data()
{
    QTest::addColumn<QByteArray>("topic");
    QTest::addColumn<int>("payloadSize");
    QTest::addColumn<bool>("retain");
    QTest::addColumn<int>("protocolVersion");
    // The remaining length (2 + topic + payload) at each width of its variable-length count.
    QTest::newRow("empty payload") << QByteArray("t/x") << 0 << true << 4;
    QTest::newRow("a state message") << QByteArray("plant/c1/K1/state") << 310 << true << 4;
    QTest::newRow("not retained") << QByteArray("t/x") << 20 << false << 4;
    QTest::newRow("length 127, one byte") << QByteArray("t/x") << 122 << true << 4;
    QTest::newRow("length 128, two bytes") << QByteArray("t/x") << 123 << true << 4;
    QTest::newRow("length 16383, two bytes") << QByteArray("t/x") << 16378 << true << 4;
    QTest::newRow("length 16384, three bytes") << QByteArray("t/x") << 16379 << true << 4;
    QTest::newRow("length 2097151, three bytes") << QByteArray("t/x") << 2097146 << false << 4;
    QTest::newRow("length 2097152, four bytes") << QByteArray("t/x") << 2097147 << false << 4;
    QTest::newRow("umlaut in the topic") << QByteArray("Anlage/Z\xc3\xa4hler/state") << 40 << true << 4;
    // Not framed here: libmosquitto frames both, and they still match.
    QTest::newRow("MQTT 5") << QByteArray("plant/c1/K1/state") << 310 << true << 5;
    QTest::newRow("a wildcard, refused") << QByteArray("t/+") << 10 << true << 4;
    QTest::newRow("not UTF-8, refused") << QByteArray("t/\xff") << 10 << true << 4;
}

void TstMqttClient::batchPacketsAsLibmosquittoFramesThem()
{
    QFETCH(QByteArray, topic);
    QFETCH(int, payloadSize);
    QFETCH(bool, retain);
    QFETCH(int, protocolVersion);
    Broker broker;
    const auto client = connectedClient(broker, protocolVersion);
    QVERIFY(client);
    QByteArray payload(payloadSize, 0);
    for (int i = 0; i < payloadSize; ++i)
        payload[i] = char('a' + i % 26);
    // Alone, libmosquitto frames the message; in a batch, the client does.
    const bool valid = client->publish(topic, payload, 0, retain);
    {
        const MqttClient::Batch batch(client.get());
        QCOMPARE(client->publish(topic, payload, 0, retain), valid);
    }
    if (!valid) {
        // Whatever a broker would refuse is refused in a batch too, and nothing is sent.
        QVERIFY(client->publish(QByteArray("t/end"), "end", 0, false));
        QVERIFY(QTest::qWaitFor([&] { return broker.publishes().size() >= 1 || broker.broken(); }, 30000));
        QCOMPARE(broker.publishes().size(), 1);
        QCOMPARE(topicAndPayload(broker.publishes().at(0)).first, QByteArray("t/end"));
        return;
    }
    QVERIFY(QTest::qWaitFor([&] { return broker.publishes().size() >= 2 || broker.broken(); }, 30000));
    QVERIFY(!broker.broken());
    QCOMPARE(broker.publishes().size(), 2);
    const QByteArray alone = broker.publishes().at(0);
    const QByteArray batched = broker.publishes().at(1);
    QCOMPARE(topicAndPayload(alone, protocolVersion), qMakePair(topic, payload));
    QCOMPARE(quint8(alone.at(0)), quint8(retain ? 0x31 : 0x30));
    QCOMPARE(batched.size(), alone.size());
    QVERIFY(batched == alone);
}

void TstMqttClient::orderKeptWhileTheBrokerStalls()
{
    // While the broker reads nothing the batches pile up, part of one written, the rest
    // waiting; QoS 1 messages (libmosquitto's own) fall between them. When it reads again,
    // every message arrives whole, in the order it was published.
    Broker broker;
    const auto client = connectedClient(broker);
    QVERIFY(client);
    broker.pause(true);
    const QByteArray filler(8000, 'x');
    QList<int> published;
    const int looks = 1500;   // 24 MB, far more than the sockets hold
    for (int look = 0; look < looks; ++look) {
        const MqttClient::Batch batch(client.get());
        for (int m = 0; m < 2; ++m) {
            const int n = int(published.size());
            const QByteArray topic = m == 0 ? "plant/c1/K1/state" : "plant/c1/K2/state";
            QVERIFY(client->publish(topic, QByteArray::number(n) + ' ' + filler, 0, true));
            published << n;
        }
        if (look % 100 == 50) {
            const int n = int(published.size());
            QVERIFY(client->publish(QByteArray("plant/c1/K1/event"), QByteArray::number(n), 1, false));
            published << n;
        }
        // The event loop turns between looks, as in the service.
        QCoreApplication::processEvents();
    }
    broker.pause(false);
    QVERIFY(QTest::qWaitFor([&] { return broker.publishes().size() >= published.size() || broker.broken(); },
                            120000));
    QVERIFY(!broker.broken());
    QList<int> received;
    for (const QByteArray &packet : broker.publishes())
        received << topicAndPayload(packet).second.split(' ').first().toInt();
    QCOMPARE(received, published);
    QVERIFY(client->isConnected());
}

QTEST_GUILESS_MAIN(TstMqttClient)
#include "tst_mqttclient.moc"
