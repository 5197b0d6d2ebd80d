// One module's configuration exchanges of efusectl serve on a scripted line: what goes on
// the wire for a read, a write and a refusal, the results, their order and the queue.
#include "serve/configexchange.h"

#include "support/fakeline.h"
#include "support/sampletelegrams.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Every read writes exactly these two bytes, the read back included.
const QByteArray ReadRequest = QByteArray::fromHex("FFFC");
// These are seven field bytes and the version text; a module holding them has the revision
// aaaad6aac00f9f, the seven bytes in lowercase hex.
const QByteArray FactoryFields = QByteArray::fromHex("AAAAD6AAC00F9F") + "1.07";

// Type 0x17, so every scripted reply is that of a FourChannel10A.
QByteArray reply(const QByteArray &fields)
{
    return sample::singlePortReply(0x17, fields);
}

// The payload must parse, since the Set job takes id and request from the parse result as they
// are.
ConfigJob setJob(const QByteArray &payload)
{
    const configrequest::Parsed parsed = configrequest::parse(payload);
    ConfigJob job;
    job.kind = ConfigJob::Set;
    job.id = parsed.id;
    job.request = parsed.request;
    return job;
}

// Members are built in declaration order: the exchange needs the line and the lambda, and the
// spies need the exchange. The lambda reads variant at each call, so resetting it after
// construction still reaches the exchange.
struct Rig
{
    FakeLine line;
    std::optional<ModuleVariant> variant = ModuleVariant::FourChannel10A;
    ConfigExchange exchange{line, [this] { return variant; }};
    QSignalSpy finished{&exchange, &ConfigExchange::finished};
    QSignalSpy read{&exchange, &ConfigExchange::configRead};

    Rig() { line.open(QStringLiteral("line")); }

    // finished carries the job as its first argument and the outcome as its second.
    ConfigOutcome outcome(int i) const { return finished.at(i).at(1).value<ConfigOutcome>(); }
    QJsonValue id(int i) const { return finished.at(i).at(0).value<ConfigJob>().id; }
    bool waitFinished(int count)
    {
        // The retries of a silent module take 6.5 s; the bound only guards against a hang.
        return QTest::qWaitFor([&] { return finished.size() >= count; }, 30000);
    }
};

} // namespace

Q_DECLARE_METATYPE(ConfigOutcome)
Q_DECLARE_METATYPE(ConfigJob)

class TstConfigExchange : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy stores signal arguments as QVariant, which needs these types registered.
    void initTestCase()
    {
        qRegisterMetaType<ConfigOutcome>();
        qRegisterMetaType<ConfigJob>();
        qRegisterMetaType<ModuleConfig>();
    }
    void getReadsAndPublishes();
    void setWritesAndReadsBack();
    void refusedPutsNoByteOnTheLine();
    void expectedRevision_data();
    void expectedRevision();
    void readBackDiffers();
    void silentModuleFails();
    void queueInOrderAndBounded();
    void unknownVariant();
};

void TstConfigExchange::getReadsAndPublishes()
{
    Rig rig;
    rig.line.replies << reply(FactoryFields);
    QSignalSpy consumed(&rig.exchange, &ConfigExchange::attemptEnded);
    ConfigJob job;
    job.kind = ConfigJob::Get;
    job.id = QStringLiteral("g1");
    QVERIFY(rig.exchange.enqueue(job));
    QVERIFY(rig.waitFinished(1));
    QCOMPARE(rig.outcome(0).result, QString("ok"));
    QCOMPARE(rig.outcome(0).revision, QString("aaaad6aac00f9f"));
    QCOMPARE(rig.id(0), QJsonValue("g1"));
    QCOMPARE(rig.read.size(), 1);
    QCOMPARE(rig.line.written, QByteArrayList{ReadRequest});
    // The line stays the monitor's: never opened or closed by the exchange.
    QVERIFY(!rig.line.calls.contains("close"));
    // The reply is no status telegram.
    QCOMPARE(consumed.size(), 1);
    QCOMPARE(consumed.at(0).at(0).toByteArray(), reply(FactoryFields));
}

void TstConfigExchange::setWritesAndReadsBack()
{
    Rig rig;
    const QByteArray telegram = sample::writeTelegram(QByteArray::fromHex("A6AAD6AAC00F9F"));
    // Replies are consumed in order: the fresh read, the acknowledgement of the write telegram,
    // then the read back. The read back has first byte A6, meaning channel 1 at 6 A and channel 2
    // at 10 A.
    rig.line.replies << reply(FactoryFields) << sample::acknowledgement(telegram)
                     << reply(QByteArray::fromHex("A6AAD6AAC00F9F") + "1.07");
    QVERIFY(rig.exchange.enqueue(setJob(R"({"id":"s1","config":{"limits":[6,10,10,10]}})")));
    QVERIFY(rig.waitFinished(1));
    QCOMPARE(rig.outcome(0).result, QString("ok"));
    QCOMPARE(rig.outcome(0).revision, QString("a6aad6aac00f9f"));
    // Only the field that differs from the fresh read is listed.
    QCOMPARE(rig.outcome(0).changes, QStringList{"limits: [10,10,10,10] -> [6,10,10,10]"});
    QCOMPARE(rig.line.written, (QByteArrayList{ReadRequest, telegram, ReadRequest}));
    // The fresh read and the read back are both published.
    QCOMPARE(rig.read.size(), 2);
}

void TstConfigExchange::refusedPutsNoByteOnTheLine()
{
    Rig rig;
    // power_good 25 lies outside 20 to 24 V, so the job is refused before even the read request
    // goes out.
    QVERIFY(rig.exchange.enqueue(setJob(R"({"id":"r","config":{"power_good":25}})")));
    QVERIFY(rig.waitFinished(1));
    QCOMPARE(rig.outcome(0).result, QString("refused"));
    QVERIFY(rig.outcome(0).reason.startsWith("power_good:"));
    QVERIFY(rig.line.written.isEmpty());
}

void TstConfigExchange::expectedRevision_data()
{
    QTest::addColumn<QString>("expect");
    QTest::addColumn<QString>("result");
    QTest::newRow("current") << "aaaad6aac00f9f" << "ok";
    QTest::newRow("stale") << "a6aad6aac00f9f" << "changed";
}

// The write sets power_good 20, third field byte C8. The expected revision is compared with the
// fresh read before anything is written.
void TstConfigExchange::expectedRevision()
{
    QFETCH(QString, expect);
    QFETCH(QString, result);
    Rig rig;
    const QByteArray telegram = sample::writeTelegram(QByteArray::fromHex("AAAAC8AAC00F9F"));
    rig.line.replies << reply(FactoryFields) << sample::acknowledgement(telegram)
                     << reply(QByteArray::fromHex("AAAAC8AAC00F9F") + "1.07");
    QVERIFY(rig.exchange.enqueue(
        setJob(QStringLiteral(R"({"id":"e","config":{"power_good":20},"expect":"%1"})").arg(expect).toUtf8())));
    QVERIFY(rig.waitFinished(1));
    QCOMPARE(rig.outcome(0).result, result);
    if (result == "changed") {
        // Read, compared, nothing written.
        QCOMPARE(rig.line.written, QByteArrayList{ReadRequest});
        QVERIFY(rig.outcome(0).reason.contains("aaaad6aac00f9f"));
    } else {
        QCOMPARE(rig.line.written, (QByteArrayList{ReadRequest, telegram, ReadRequest}));
    }
}

void TstConfigExchange::readBackDiffers()
{
    Rig rig;
    const QByteArray telegram = sample::writeTelegram(QByteArray::fromHex("A6AAD6AAC00F9F"));
    // The read back repeats the factory fields, so the 6 A written to channel 1 comes back as 10.
    rig.line.replies << reply(FactoryFields) << sample::acknowledgement(telegram) << reply(FactoryFields);
    QVERIFY(rig.exchange.enqueue(setJob(R"({"id":"m","config":{"limits":[6,10,10,10]}})")));
    QVERIFY(rig.waitFinished(1));
    QCOMPARE(rig.outcome(0).result, QString("mismatch"));
    QVERIFY2(rig.outcome(0).reason.contains("k1_sel written 6, read 10"), qPrintable(rig.outcome(0).reason));
}

void TstConfigExchange::silentModuleFails()
{
    // No replies are scripted, so every attempt goes unanswered. The job carries no id.
    Rig rig;
    ConfigJob job;
    job.kind = ConfigJob::Get;
    QVERIFY(rig.exchange.enqueue(job));
    QVERIFY(rig.waitFinished(1));
    QCOMPARE(rig.outcome(0).result, QString("failed"));
    QVERIFY(rig.outcome(0).reason.contains("no answer after 12 retries"));
    // The first attempt and 12 retries.
    QCOMPARE(rig.line.written.size(), 13);
    QCOMPARE(rig.read.size(), 0);
}

void TstConfigExchange::queueInOrderAndBounded()
{
    // Every job asks for power_good 30, which is refused without touching the line, so all jobs
    // finish well inside the wait bound.
    Rig rig;
    QSignalSpy running(&rig.exchange, &ConfigExchange::runningChanged);
    for (int i = 0; i < 1 + ConfigExchange::MaxWaiting; ++i)
        QVERIFY(rig.exchange.enqueue(setJob(QStringLiteral(R"({"id":"%1","config":{"power_good":30}})").arg(i).toUtf8())));
    // One runs, 16 wait: the next is refused.
    QVERIFY(!rig.exchange.enqueue(setJob(R"({"id":"x","config":{}})")));
    QVERIFY(rig.waitFinished(1 + ConfigExchange::MaxWaiting));
    for (int i = 0; i < 1 + ConfigExchange::MaxWaiting; ++i)
        QCOMPARE(rig.id(i), QJsonValue(QString::number(i)));
    // The first runningChanged emission is true as work starts, and the last is false after the
    // final job.
    QCOMPARE(running.first().at(0).toBool(), true);
    QCOMPARE(running.last().at(0).toBool(), false);
}

void TstConfigExchange::unknownVariant()
{
    Rig rig;
    // With no variant known, the Get fails before any byte is written.
    rig.variant.reset();
    ConfigJob job;
    job.kind = ConfigJob::Get;
    QVERIFY(rig.exchange.enqueue(job));
    QVERIFY(rig.waitFinished(1));
    QCOMPARE(rig.outcome(0).result, QString("failed"));
    QVERIFY(rig.line.written.isEmpty());
}

QTEST_GUILESS_MAIN(TstConfigExchange)
#include "tst_configexchange.moc"
