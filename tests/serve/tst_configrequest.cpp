// The published configuration and the set request of efusectl serve, without a module or a
// broker: what is published for both families, which requests are refused and why, and
// what a passed request writes.
#include "parameter/twoportfile.h"
#include "parameter/twoporttelegram.h"
#include "parameter2/singleportfile.h"
#include "parameter2/singleporttelegram.h"
#include "serve/configjson.h"
#include "serve/configrequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// A module's configuration as serve holds it after reading a module that keeps its factory
// settings (the reply's fields are the write telegram's).
ModuleConfig factory(ModuleVariant variant)
{
    ModuleConfig c = ModuleConfig::factorySettings(variant);
    const QByteArray telegram = *c.writeTelegram();
    // mid(2, size - 5) drops the first two bytes and the last three. For example, FF F3 AA AA D6
    // AA C0 0F 9F DD EE 1F leaves AA AA D6 AA C0 0F 9F, and a 14-byte two-port telegram leaves 9
    // bytes.
    c.stored = telegram.mid(2, telegram.size() - 5);
    return c;
}

QJsonObject published(const ModuleConfig &c)
{
    // A fixed time of 0 ms after the epoch makes the published time field comparable.
    return QJsonDocument::fromJson(configjson::message(c, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC))).object();
}

QByteArray json(const char *text)
{
    return QByteArray(text);
}

configrequest::Checked checkRequest(ModuleVariant variant, const QByteArray &payload)
{
    const configrequest::Parsed parsed = configrequest::parse(payload);
    // A parse refusal becomes a Checked with no config and the parse reason, so callers treat
    // parse and value refusals alike.
    if (!parsed.request) {
        configrequest::Checked refused;
        refused.reason = parsed.reason;
        return refused;
    }
    // Requests are checked against the variant's factory configuration, so fields not given keep
    // the factory values.
    return configrequest::check(*parsed.request, factory(variant));
}

} // namespace

Q_DECLARE_METATYPE(ModuleVariant)

class TstConfigRequest : public QObject
{
    Q_OBJECT

private slots:
    void publishedSinglePort();
    void publishedTwoPort();
    void publishedTwoChannelsAndOffChannel();
    void revisionFollowsTheBytes();
    void parseRefusals_data();
    void parseRefusals();
    void valueChecks_data();
    void valueChecks();
    void publishedValuesWriteBackUnchanged_data();
    void publishedValuesWriteBackUnchanged();
    void releaseOnceNeverKept();
    void keptTripTimeMustSuitTheNewLimit();
    void fileRequests_data();
    void fileRequests();
    void changesForTheAuditLine();
};

void TstConfigRequest::publishedSinglePort()
{
    const QJsonObject o = published(factory(ModuleVariant::FourChannel10A));
    QCOMPARE(o.value("variant").toString(), QString("FourChannel10A"));
    QCOMPARE(o.value("time").toString(), QString("1970-01-01T00:00:00.000Z"));
    QCOMPARE(o.value("limits").toArray(), (QJsonArray{10, 10, 10, 10}));
    // Power-good byte D6 (index 14) is published in volts as 21.4, and trip code 0F 9F as 100
    // seconds.
    QCOMPARE(o.value("power_good").toDouble(), 21.4);
    QCOMPARE(o.value("trip_delay").toDouble(), 100.0);
    QVERIFY(!o.contains("trip_times"));
    const QJsonArray outputs = o.value("outputs").toArray();
    // A single-port module has one output, and its events are lamp names.
    QCOMPARE(outputs.size(), 1);
    QCOMPARE(outputs.at(0).toObject().value("events").toArray(),
             (QJsonArray{"tripped1", "tripped2", "tripped3", "tripped4"}));
    QCOMPARE(outputs.at(0).toObject().value("inverted").toBool(), true);
    QCOMPARE(o.value("allow_programming").toBool(), true);
    // The file as efusectl read writes it; the factory telegram FF F3 AA AA D6 AA C0 0F 9F DD EE 1F.
    QCOMPARE(o.value("file").toString(), QString("config\r\nAA,AA,D6,07;\r\nAA,C0;\r\nAE081DDD12F256\r\n"));
    // The revision is the stored field bytes in lowercase hex.
    QCOMPARE(o.value("revision").toString(), QString("aaaad6aac00f9f"));
}

void TstConfigRequest::publishedTwoPort()
{
    // A two-port module publishes one trip time per channel instead of trip_delay, and two outputs
    // with their own events.
    const QJsonObject o = published(factory(ModuleVariant::FourChannelTwoPort));
    QCOMPARE(o.value("limits").toArray(), (QJsonArray{8, 8, 8, 8}));
    QCOMPARE(o.value("trip_times").toArray(), (QJsonArray{0.1, 0.1, 0.1, 0.1}));
    QVERIFY(!o.contains("trip_delay"));
    const QJsonArray outputs = o.value("outputs").toArray();
    QCOMPARE(outputs.size(), 2);
    QCOMPARE(outputs.at(0).toObject(), (QJsonObject{{"events", QJsonArray{"tripped1"}}, {"inverted", true}}));
    QCOMPARE(outputs.at(1).toObject(), (QJsonObject{{"events", QJsonArray{"tripped2"}}, {"inverted", true}}));
    QCOMPARE(o.value("allow_programming").toBool(), true);
    QCOMPARE(o.value("file").toString(), QString("config\r\n88,88,D6,00,00;\r\n02,80,08,C0;\r\nAE081DDD12F256\r\n"));
}

void TstConfigRequest::publishedTwoChannelsAndOffChannel()
{
    ModuleConfig single = factory(ModuleVariant::TwoChannel6A);
    // Index 0 of a channel list is off and is published as the word "off".
    single.singlePort.selectCurrent(1, 0);
    // Setting lowInputVoltage adds power_good_low to the first output's events.
    single.singlePort.lowInputVoltage = true;
    QJsonObject o = published(single);
    // Only the present channels, and their lamps only.
    QCOMPARE(o.value("limits").toArray(), (QJsonArray{6, "off"}));
    QCOMPARE(o.value("outputs").toArray().at(0).toObject().value("events").toArray(),
             (QJsonArray{"tripped1", "tripped2", "power_good_low"}));

    ModuleConfig two = factory(ModuleVariant::FourChannelTwoPort);
    // A channel switched off publishes null as its trip time.
    two.twoPort.selectCurrent(2, 0);
    two.twoPort.fillTripTimes(2, 0);
    two.twoPort.chooseCurrent(3, 1);   // 1 A: the longest time, 1.5 s
    o = published(two);
    QCOMPARE(o.value("limits").toArray(), (QJsonArray{8, 8, "off", 1}));
    QCOMPARE(o.value("trip_times").toArray(), (QJsonArray{0.1, 0.1, QJsonValue::Null, 1.5}));

    // A module whose bytes select no entry: null, and no file.
    ModuleConfig odd = factory(ModuleVariant::FourChannel6A);
    // Index 55 lies past the last power-good entry, index 40 (24,0 V), so neither a value nor a
    // file can be published.
    odd.singlePort.selectPowerGood(55);
    o = published(odd);
    QVERIFY(o.value("power_good").isNull());
    QVERIFY(o.value("file").isNull());
}

void TstConfigRequest::revisionFollowsTheBytes()
{
    ModuleConfig a = factory(ModuleVariant::FourChannel10A);
    ModuleConfig b = a;
    QCOMPARE(configjson::revision(a), configjson::revision(b));
    // A change to any stored byte changes the revision.
    b.stored[3] = char(0xAB);
    QVERIFY(configjson::revision(a) != configjson::revision(b));
    // Taken from a read reply: the fields at the write telegram's offsets, not the version or the check byte.
    QByteArray reply(29, '\0');
    // Bytes 2 to 8 hold the values 2 to 8, so the expected stored bytes show which offsets are
    // taken. The two-port family takes nine bytes from the same reply.
    reply[0] = char(0xE4);
    for (int i = 2; i < 9; ++i)
        reply[i] = char(i);
    QCOMPARE(ModuleConfig::storedBytes(ModuleFamily::SinglePort, reply), QByteArray::fromHex("02030405060708"));
    QCOMPARE(ModuleConfig::storedBytes(ModuleFamily::TwoPort, reply).size(), 9);
}

void TstConfigRequest::parseRefusals_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("reason");   // a part of the refusal; empty: parsed
    QTest::addColumn<QJsonValue>("id");

    const QJsonValue none(QJsonValue::Null);
    // Rows with an empty reason must parse. The id is compared in both cases, so a refused request
    // still reports the id it carried.
    QTest::newRow("by name") << json(R"({"id":"a","config":{"limits":[1,2,3,4]}})") << "" << QJsonValue("a");
    QTest::newRow("by file") << json(R"({"id":"b","file":"config"})") << "" << QJsonValue("b");
    QTest::newRow("no id") << json(R"({"config":{}})") << "" << none;
    QTest::newRow("expect") << json(R"({"config":{},"expect":"aa"})") << "" << none;
    // The oversized payload is refused without reporting its id.
    QTest::newRow("too large") << QByteArray(R"({"config":{},"id":")") + QByteArray(64 * 1024, 'x') + "\"}"
                               << "larger than 64 KiB" << none;
    QTest::newRow("malformed") << json(R"({"id":"c","config":{)") << "malformed JSON" << none;
    QTest::newRow("empty") << json("") << "malformed JSON" << none;
    QTest::newRow("an array") << json("[1]") << "not a JSON object" << none;
    // Unknown fields are refused at each level (the top, config and each output), and the reason
    // names the level.
    QTest::newRow("unknown field") << json(R"({"id":"d","config":{},"force":true})") << "unknown field \"force\""
                                   << QJsonValue("d");
    QTest::newRow("unknown value") << json(R"({"config":{"limit":[1]}})") << "config: unknown field \"limit\"" << none;
    QTest::newRow("unknown output field") << json(R"({"config":{"outputs":[{"events":[],"invert":true}]}})")
                                          << "outputs: unknown field \"invert\"" << none;
    // A request gives a file or a config, but not both and not neither.
    QTest::newRow("both") << json(R"({"file":"x","config":{}})") << "not both" << none;
    QTest::newRow("neither") << json(R"({"id":"e"})") << "neither file nor config" << QJsonValue("e");
    // A non-text id is refused but still reported as given.
    QTest::newRow("id a number") << json(R"({"id":5,"config":{}})") << "id: not a text" << QJsonValue(5);
    QTest::newRow("expect a number") << json(R"({"config":{},"expect":5})") << "expect: not a revision" << none;
    QTest::newRow("file a number") << json(R"({"file":5})") << "file: not a text" << none;
    QTest::newRow("config a list") << json(R"({"config":[]})") << "config: not an object" << none;
    QTest::newRow("limit a word") << json(R"({"config":{"limits":["on",1]}})") << "limits: \"on\" is neither" << none;
    QTest::newRow("limits not a list") << json(R"({"config":{"limits":5}})") << "limits: not a list" << none;
    QTest::newRow("threshold a text") << json(R"({"config":{"power_good":"21,4"}})") << "power_good: not a number" << none;
    QTest::newRow("flag a number") << json(R"({"config":{"allow_programming":1}})") << "allow_programming: neither" << none;
    QTest::newRow("release a text") << json(R"({"config":{"release_tripped":"yes"}})") << "release_tripped: neither" << none;
    QTest::newRow("trip time a text") << json(R"({"config":{"trip_times":["0.1"]}})") << "trip_times: \"0.1\" is not seconds"
                                      << none;
    QTest::newRow("event a number") << json(R"({"config":{"outputs":[{"events":[1]}]}})") << "not a lamp name" << none;
    QTest::newRow("inverted a text") << json(R"({"config":{"outputs":[{"inverted":"no"}]}})") << "inverted is neither" << none;
}

void TstConfigRequest::parseRefusals()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, reason);
    QFETCH(QJsonValue, id);
    const configrequest::Parsed parsed = configrequest::parse(payload);
    QCOMPARE(parsed.id, id);
    if (reason.isEmpty()) {
        QVERIFY2(parsed.request, qPrintable(parsed.reason));
        QCOMPARE(parsed.request->id, id);
        return;
    }
    QVERIFY(!parsed.request);
    QVERIFY2(parsed.reason.contains(reason), qPrintable(parsed.reason));
}

void TstConfigRequest::valueChecks_data()
{
    QTest::addColumn<ModuleVariant>("variant");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("reason");     // a part of the refusal; empty: passed
    QTest::addColumn<QByteArray>("telegram");   // passed: the write telegram in hexadecimal digits

    const auto FC10 = ModuleVariant::FourChannel10A;
    const auto FC6 = ModuleVariant::FourChannel6A;
    const auto TC6 = ModuleVariant::TwoChannel6A;
    const auto TP = ModuleVariant::FourChannelTwoPort;

    // Passed: the telegram carries exactly the values given, the rest as read.
    QTest::newRow("limits") << FC10 << json(R"({"config":{"limits":[6,"off",1,10]}})") << ""
                            << QByteArray("fff306a1d6aac00f9fddee");
    // In the row above, limits [6,"off",1,10] pack to 06 A1: 6 in channel 1's low nibble, off as 0
    // in the high nibble, then 1 and A for channels 3 and 4. Here null keeps a value, so only
    // channel 2 changes, giving 5A.
    QTest::newRow("limit kept by null") << FC10 << json(R"({"config":{"limits":[null,5,null,null]}})") << ""
                                        << QByteArray("fff35aaad6aac00f9fddee");
    // The power-good byte is 200 plus the tenths above 20 V: 20.0 gives C8 and 24 gives F0.
    QTest::newRow("threshold") << FC10 << json(R"({"config":{"power_good":20.0}})") << ""
                               << QByteArray("fff3aaaac8aac00f9fddee");
    QTest::newRow("threshold top") << FC10 << json(R"({"config":{"power_good":24}})") << ""
                                   << QByteArray("fff3aaaaf0aac00f9fddee");
    // 0.1 s is trip code 00 03, the first trip-delay entry.
    QTest::newRow("trip delay") << FC10 << json(R"({"config":{"trip_delay":0.1}})") << ""
                                << QByteArray("fff3aaaad6aac00003ddee");
    QTest::newRow("outputs") << FC10
                             << json(R"({"config":{"outputs":[{"events":["overcurrent1","device_fault"],"inverted":false}]}})")
                             << "" << QByteArray("fff3aaaad601820f9fddee");
    // Turning allow_programming off changes only the mask byte, from C0 to 40.
    QTest::newRow("programming off") << FC10 << json(R"({"config":{"allow_programming":false}})") << ""
                                     << QByteArray("fff3aaaad6aa400f9fddee");
    // A two-port telegram holds nine field bytes, and each channel's trip time is given in seconds
    // or kept with null.
    QTest::newRow("two-port limit and time") << TP << json(R"({"config":{"limits":[1,2,"off",8],"trip_times":[1.5,0.5,null,0.1]}})")
                                             << "" << QByteArray("fff32180d6028008c02400ddee");
    // An empty object keeps the first output as read, but both outputs must be listed for a
    // two-port module.
    QTest::newRow("two-port second output") << TP << json(R"({"config":{"outputs":[{},{"events":["tripped4"],"inverted":false}]}})")
                                            << "" << QByteArray("fff38888d6028080400000ddee");

    // Refused, naming the field.
    QTest::newRow("limit beyond the 6 A list") << FC6 << json(R"({"config":{"limits":[7,1,1,1]}})")
                                                << "limits, channel 1: 7 A is not offered by FourChannel6A" << QByteArray();
    // Refusals name the field and, where one applies, the channel or output counted from 1.
    QTest::newRow("limit beyond the two-port list") << TP << json(R"({"config":{"limits":[1,9,1,1],"trip_times":[0.1,0.1,0.1,0.1]}})")
                                                    << "limits, channel 2: 9 A" << QByteArray();
    QTest::newRow("limit not whole") << FC10 << json(R"({"config":{"limits":[2.5,1,1,1]}})") << "limits, channel 1: 2.5 A"
                                     << QByteArray();
    // Zero amperes is refused; a channel is switched off only by the word off.
    QTest::newRow("limit zero") << FC10 << json(R"({"config":{"limits":[0,1,1,1]}})") << "limits, channel 1: 0 A" << QByteArray();
    // A TwoChannel6A takes exactly two limits.
    QTest::newRow("limits for absent channels") << TC6 << json(R"({"config":{"limits":[1,1,1,1]}})")
                                                << "limits: 4 entries for 2 channels" << QByteArray();
    QTest::newRow("threshold low") << FC10 << json(R"({"config":{"power_good":19.9}})") << "power_good: 19.9 V is outside 20 to 24 V"
                                   << QByteArray();
    QTest::newRow("threshold high") << FC10 << json(R"({"config":{"power_good":24.1}})") << "outside" << QByteArray();
    // 21.45 lies between the 0.1 V steps 21.4 and 21.5.
    QTest::newRow("threshold off the steps") << FC10 << json(R"({"config":{"power_good":21.45}})")
                                             << "power_good: 21.45 V is not on the 0.1 V steps" << QByteArray();
    QTest::newRow("trip delay not offered") << FC10 << json(R"({"config":{"trip_delay":3}})") << "trip_delay: 3 s is not offered"
                                            << QByteArray();
    // trip_delay belongs only to single-port modules and trip_times only to two-port ones.
    QTest::newRow("trip delay on two-port") << TP << json(R"({"config":{"trip_delay":0.1}})") << "trip_delay: FourChannelTwoPort has trip_times"
                                            << QByteArray();
    QTest::newRow("trip times on single-port") << FC10 << json(R"({"config":{"trip_times":[0.1,0.1,0.1,0.1]}})")
                                               << "trip_times: FourChannel10A has one trip_delay" << QByteArray();
    // The refusal lists the times offered with the channel's new limit.
    QTest::newRow("trip time the limit forbids") << TP << json(R"({"config":{"limits":[3,8,8,8],"trip_times":[0.5,null,null,null]}})")
                                                 << "trip_times, channel 1: 0.5 s is not offered with 3 A (0.1, 0.2 s)" << QByteArray();
    // A trip time for a channel set off is refused even when the value is offered elsewhere.
    QTest::newRow("trip time for an off channel") << TP << json(R"({"config":{"limits":["off",8,8,8],"trip_times":[0.1,null,null,null]}})")
                                                  << "trip_times, channel 1: the channel is off" << QByteArray();
    QTest::newRow("unknown lamp") << FC10 << json(R"({"config":{"outputs":[{"events":["tripped5"]}]}})")
                                  << "outputs, output 1, events: \"tripped5\" is none of" << QByteArray();
    // Lamp names of channels the variant lacks are unknown to it.
    QTest::newRow("lamp of an absent channel") << TC6 << json(R"({"config":{"outputs":[{"events":["tripped3"]}]}})")
                                               << "\"tripped3\" is none of" << QByteArray();
    QTest::newRow("one output on two-port") << TP << json(R"({"config":{"outputs":[{}]}})") << "outputs: 1 entries, FourChannelTwoPort has 2"
                                            << QByteArray();
}

void TstConfigRequest::valueChecks()
{
    QFETCH(ModuleVariant, variant);
    QFETCH(QByteArray, payload);
    QFETCH(QString, reason);
    QFETCH(QByteArray, telegram);
    const configrequest::Checked checked = checkRequest(variant, payload);
    if (!reason.isEmpty()) {
        // A refusal carries no config.
        QVERIFY(!checked.config);
        QVERIFY2(checked.reason.contains(reason), qPrintable(checked.reason));
        return;
    }
    QVERIFY2(checked.config, qPrintable(checked.reason));
    // The check byte follows from the rest.
    QCOMPARE(checked.config->writeTelegram()->toHex().chopped(2), telegram);
}

void TstConfigRequest::publishedValuesWriteBackUnchanged_data()
{
    QTest::addColumn<ModuleVariant>("variant");
    // There is one row per entry of AllVariants, named after it.
    for (const VariantFacts &f : AllVariants)
        QTest::newRow(f.name) << f.variant;
}

void TstConfigRequest::publishedValuesWriteBackUnchanged()
{
    // What a dashboard read from the published message, sent back whole, writes the same bytes.
    QFETCH(ModuleVariant, variant);
    const ModuleConfig base = factory(variant);
    const QJsonObject values = configjson::values(base);
    const configrequest::Parsed parsed =
        configrequest::parse(QJsonDocument(QJsonObject{{"config", values}}).toJson());
    QVERIFY2(parsed.request, qPrintable(parsed.reason));
    const configrequest::Checked checked = configrequest::check(*parsed.request, base);
    QVERIFY2(checked.config, qPrintable(checked.reason));
    // Beyond the same telegram, no changes are reported, so an unchanged write leaves nothing to
    // audit.
    QCOMPARE(*checked.config->writeTelegram(), *base.writeTelegram());
    QVERIFY(checked.changes.isEmpty());
}

void TstConfigRequest::releaseOnceNeverKept()
{
    // A base that still carries the release flag (a dialog keeps loeschen across reads) never
    // passes it on: only a request that asks for it releases.
    for (const ModuleVariant v : {ModuleVariant::FourChannel10A, ModuleVariant::FourChannelTwoPort}) {
        ModuleConfig base = factory(v);
        // The base holds both families' structures, so both release flags are set and each loop
        // pass tests its own family.
        base.singlePort.releaseTripped = true;
        base.twoPort.loeschen = true;
        const auto plain = configrequest::check(*configrequest::parse(R"({"config":{}})").request, base);
        QVERIFY(plain.config);
        QCOMPARE(*plain.config->writeTelegram(), *factory(v).writeTelegram());
        const auto release = configrequest::check(*configrequest::parse(R"({"config":{"release_tripped":true}})").request, base);
        QVERIFY(release.config);
        // Asking for release_tripped changes the telegram and appears among the changes.
        QVERIFY(*release.config->writeTelegram() != *factory(v).writeTelegram());
        QVERIFY(release.changes.contains("release_tripped"));
    }
}

void TstConfigRequest::keptTripTimeMustSuitTheNewLimit()
{
    // 1 A with 1.5 s, then 3 A without a time: 1.5 s is not offered with 3 A, and nothing is guessed.
    ModuleConfig base = factory(ModuleVariant::FourChannelTwoPort);
    // The kept time must be offered with the new 2 A limit; the refusal lists the times that are
    // offered.
    base.twoPort.chooseCurrent(0, 1);
    const auto kept = configrequest::check(*configrequest::parse(R"({"config":{"limits":[2,8,8,8]}})").request, base);
    QVERIFY(!kept.config);
    QVERIFY2(kept.reason.contains("trip_times, channel 1: none of 0.1, 0.2, 0.5 s given for 2 A"), qPrintable(kept.reason));
    const auto given =
        configrequest::check(*configrequest::parse(R"({"config":{"limits":[2,8,8,8],"trip_times":[0.5,null,null,null]}})").request, base);
    QVERIFY2(given.config, qPrintable(given.reason));
    // 0.5 s is index 2 of the times 2 A offers (0.1, 0.2, 0.5 s).
    QCOMPARE(given.config->twoPort.tripTimeIndex(0), 2);
}

void TstConfigRequest::fileRequests_data()
{
    QTest::addColumn<ModuleVariant>("variant");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QByteArray>("telegram");

    // The first line's fourth value is the trip-delay index: 00 gives trip code 00 03 (0,1 s),
    // just as the factory file's 07 matches code 0F 9F.
    const QString single = "config\r\n66,60,C8,00;\r\n01,80;\r\nAE081DDD12F256\r\n";
    const QString two = "config\r\n12,00,F0,42,00;\r\n02,80,08,C0;\r\nAE081DDD12F256\r\n";
    // The same file with LF line ends gives the same telegram.
    QTest::newRow("single-port") << ModuleVariant::FourChannel6A << single << "" << QByteArray("fff36660c801800003ddee");
    QTest::newRow("single-port, LF only") << ModuleVariant::FourChannel6A << QString(single).remove('\r') << ""
                                          << QByteArray("fff36660c801800003ddee");
    QTest::newRow("two-port") << ModuleVariant::FourChannelTwoPort << two << ""
                              << QByteArray("fff31200f0028008c04200ddee");
    // A file of the other family is refused, and the reason names both families.
    QTest::newRow("other family") << ModuleVariant::FourChannel10A << two << "file: a two-port file, but the module is single-port"
                                  << QByteArray();
    QTest::newRow("other family, two-port module") << ModuleVariant::FourChannelTwoPort << single
                                                   << "file: a single-port file, but the module is two-port" << QByteArray();
    // File format errors are reported by their codes: C1 for a wrong separator, C13 for a changed
    // last line, C14 for an empty file.
    QTest::newRow("separator") << ModuleVariant::FourChannel10A << "config\r\nAA;AA,D6,07;\r\nAA,C0;\r\nAE081DDD12F256\r\n"
                               << "error C1" << QByteArray();
    QTest::newRow("marker") << ModuleVariant::FourChannel10A << "config\r\nAA,AA,D6,07;\r\nAA,C0;\r\nAE081DDD12F257\r\n"
                            << "error C13" << QByteArray();
    QTest::newRow("not hexadecimal") << ModuleVariant::FourChannel10A << "config\r\nAX,AA,D6,07;\r\nAA,C0;\r\nAE081DDD12F256\r\n"
                                     << "file: \"X\" is no hexadecimal number" << QByteArray();
    // AA channel bytes fit the 10 A lists but not FourChannel6A's, so all four selections are
    // named.
    QTest::newRow("limit beyond the list") << ModuleVariant::FourChannel6A << "config\r\nAA,AA,D6,07;\r\nAA,C0;\r\nAE081DDD12F256\r\n"
                                           << "no value the lists offer for k1_sel, k2_sel, k3_sel, k4_sel" << QByteArray();
    QTest::newRow("trip time the limit forbids") << ModuleVariant::FourChannelTwoPort
                                                 << "config\r\n33,33,D6,04,00;\r\n02,80,08,C0;\r\nAE081DDD12F256\r\n"
                                                 << "file: trip time of channel 1 is not offered with 3 A" << QByteArray();
    QTest::newRow("empty") << ModuleVariant::FourChannel10A << "" << "error C14" << QByteArray();
}

void TstConfigRequest::fileRequests()
{
    QFETCH(ModuleVariant, variant);
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QFETCH(QByteArray, telegram);
    // Building the payload through QJsonDocument escapes the CR and LF of the file text.
    const QByteArray payload = QJsonDocument(QJsonObject{{"id", "f"}, {"file", file}}).toJson();
    const configrequest::Checked checked = checkRequest(variant, payload);
    if (!reason.isEmpty()) {
        QVERIFY(!checked.config);
        QVERIFY2(checked.reason.contains(reason), qPrintable(checked.reason));
        return;
    }
    QVERIFY2(checked.config, qPrintable(checked.reason));
    QCOMPARE(checked.config->writeTelegram()->toHex().chopped(2), telegram);
}

void TstConfigRequest::changesForTheAuditLine()
{
    const configrequest::Checked checked =
        checkRequest(ModuleVariant::FourChannel10A, R"({"config":{"limits":[6,10,10,10],"power_good":21.4}})");
    QVERIFY(checked.config);
    QCOMPARE(checked.changes, QStringList{"limits: [10,10,10,10] -> [6,10,10,10]"});
}

QTEST_GUILESS_MAIN(TstConfigRequest)
#include "tst_configrequest.moc"
