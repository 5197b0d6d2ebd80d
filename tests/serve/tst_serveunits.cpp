// The rules of efusectl serve that need no device and no broker: options from the command line
// and the configuration file, the state and event messages, Home Assistant's discovery.
#include "language/translation.h"
#include "serve/brokerfeed.h"
#include "serve/discovery.h"
#include "serve/modulewatch.h"
#include "serve/mqttclient.h"
#include "serve/serveconf.h"
#include "serve/serveoptions.h"
#include "serve/statejson.h"
#include "link/statustelegram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs each private slot in turn, calling a slot's _data function first and running the
// slot once per row; initTestCase runs before all of them, so every error fragment compared below
// is matched against English text.
class TstServeUnits : public QObject
{
    Q_OBJECT

private slots:
    // The messages are checked in English.
    void initTestCase() { QCoreApplication::installTranslator(&englishTranslator()); }
    void commandLine_data();
    void commandLine();
    void configFile_data();
    void configFile();
    void twoNamesForOneDevice();
    void allowWrite();
    void stateMessage();
    void messageTime_data();
    void messageTime();
    void eventMessage();
    void discoveryOfTwoChannels();
    void eventsWhileTheBrokerIsAway();
};

void TstServeUnits::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");   // a part of the message; empty: accepted
    // The module names expected in the order the options list them; looked at only for rows that
    // are accepted.
    QTest::addColumn<QStringList>("names");

    // A broker is optional for serving modules: rows without it are accepted, while rows with
    // --ha-discovery or --allow-write but no broker are refused.
    const QString broker = QStringLiteral("--mqtt=mqtt://broker.plant");
    // A name is derived when none is given: a COM name stays as it is, and a device path keeps
    // only its last component, so /dev/ttyUSB0 becomes ttyUSB0.
    QTest::newRow("COM name and device path") << QStringList{"COM3", "/dev/ttyUSB0", broker} << QString()
                                                << QStringList{"COM3", "ttyUSB0"};
    QTest::newRow("by-id path") << QStringList{"/dev/serial/by-id/usb-FTDI_A10KX3QZ-if00-port0"} << QString()
                                << QStringList{"usb-FTDI_A10KX3QZ-if00-port0"};
    // With NAME=PORT the given name is used instead of one derived from the port.
    QTest::newRow("NAME=PORT") << QStringList{"K1=COM3", "K2=/dev/ttyUSB1"} << QString() << QStringList{"K1", "K2"};
    // --all on its own counts as a source of modules, so it is accepted with an empty list of
    // names, whereas a broker alone is refused.
    QTest::newRow("all alone") << QStringList{"--all"} << QString() << QStringList{};
    QTest::newRow("no module") << QStringList{broker} << QString("No module") << QStringList{};
    // A module's name becomes a level of its topics (the discovery check below sees plant/c1/K
    // 2/state), so a level separator, either wildcard or an empty name is refused.
    QTest::newRow("slash in name") << QStringList{"a/b=COM3"} << QString("\"/\"") << QStringList{};
    QTest::newRow("plus in name") << QStringList{"a+=COM3"} << QString("\"+\"") << QStringList{};
    QTest::newRow("hash in name") << QStringList{"#=COM3"} << QString("\"#\"") << QStringList{};
    QTest::newRow("empty name") << QStringList{"=COM3"} << QString("empty") << QStringList{};
    QTest::newRow("a name twice") << QStringList{"K1=COM3", "K1=COM4"} << QString("twice") << QStringList{};
    QTest::newRow("not a port") << QStringList{"K1=COM99"} << QString("is no port") << QStringList{};
    QTest::newRow("broker without scheme") << QStringList{"COM3", "--mqtt", "broker.plant"} << QString("mqtt://")
                                           << QStringList{};
    QTest::newRow("broker of http") << QStringList{"COM3", "--mqtt", "http://broker.plant"} << QString("mqtt://")
                                    << QStringList{};
    QTest::newRow("broker port 0") << QStringList{"COM3", "--mqtt", "mqtt://broker.plant:0"} << QString("port")
                                   << QStringList{};
    QTest::newRow("broker with path") << QStringList{"COM3", "--mqtt", "mqtt://broker.plant/x"}
                                      << QString("nothing may follow") << QStringList{};
    QTest::newRow("broker without host") << QStringList{"COM3", "--mqtt", "mqtt://:1883"} << QString("host")
                                         << QStringList{};
    // The topic prefix is refused if it holds a wildcard or if a trailing slash leaves an empty
    // last level.
    QTest::newRow("prefix with wildcard") << QStringList{"COM3", "--topic", "plant/#"} << QString("wildcard")
                                          << QStringList{};
    QTest::newRow("prefix ending in slash") << QStringList{"COM3", "--topic", "plant/"} << QString("empty level")
                                            << QStringList{};
    // The interval takes a decimal point, as in 0.25; a comma and negative values give the same
    // error.
    QTest::newRow("interval decimals") << QStringList{"COM3", "--interval", "0.25"} << QString() << QStringList{"COM3"};
    QTest::newRow("interval negative") << QStringList{"COM3", "--interval", "-1"} << QString("no interval")
                                       << QStringList{};
    QTest::newRow("interval comma") << QStringList{"COM3", "--interval", "0,5"} << QString("no interval")
                                    << QStringList{};
    QTest::newRow("metrics port") << QStringList{"COM3", "--metrics", "9100"} << QString() << QStringList{"COM3"};
    // 70000 lies beyond the 16-bit range of TCP ports, so the host:port form is refused even
    // though the host part is fine.
    QTest::newRow("metrics port too big") << QStringList{"COM3", "--metrics", "0.0.0.0:70000"}
                                          << QString("no port for the metrics") << QStringList{};
    QTest::newRow("unknown option") << QStringList{"COM3", "--brokr", "x"} << QString("Unknown option")
                                    << QStringList{};
    QTest::newRow("value missing") << QStringList{"COM3", "--topic"} << QString("needs a value") << QStringList{};
    QTest::newRow("discovery without broker") << QStringList{"COM3", "--ha-discovery"} << QString("need a broker")
                                              << QStringList{};
    QTest::newRow("allow-write names") << QStringList{"K1=COM3", "K2=COM4", broker, "--allow-write", "K1, K2"} << QString()
                                       << QStringList{"K1", "K2"};
    QTest::newRow("allow-write without broker") << QStringList{"COM3", "--allow-write", "all"} << QString("need a broker")
                                                << QStringList{};
    QTest::newRow("allow-write wildcard") << QStringList{"COM3", broker, "--allow-write", "K+"}
                                          << QString("allow-write \"K+\"") << QStringList{};
    QTest::newRow("allow-write empty name") << QStringList{"COM3", broker, "--allow-write", "K1,,K2"}
                                            << QString("allow-write") << QStringList{};
    // A password given both inside the URL and through --password-file is refused.
    QTest::newRow("password twice") << QStringList{"COM3", "--mqtt", "mqtt://u:p@b", "--password-file", "/etc/hostname"}
                                    << QString("only one") << QStringList{};
}

// Options are built in two stages, and build runs only after parseCommandLine reported no error;
// the expected fragment is then matched against whichever stage produced the message.
void TstServeUnits::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QFETCH(QStringList, names);
    const serveoptions::CommandLine line = serveoptions::parseCommandLine(arguments);
    QString message = line.error;
    std::optional<serveoptions::Options> options;
    if (message.isEmpty()) {
        const serveoptions::Built built = serveoptions::build(line.settings);
        message = built.error;
        // options is left empty when building fails, so an accepted row that fails reports the
        // build error through QVERIFY2.
        options = built.options;
    }
    if (error.isEmpty()) {
        QVERIFY2(options, qPrintable(message));
        QStringList got;
        for (const serveoptions::Module &m : options->modules)
            got << m.name;
        QCOMPARE(got, names);
    } else {
        QVERIFY(!options);
        QVERIFY2(message.contains(error), qPrintable(message));
    }
}

// Each setting is a triple of option name, value and line number; these are the same triples that
// the command line and configuration file produce.
void TstServeUnits::allowWrite()
{
    // Names add up over the command line and the file; "all" allows every module.
    const serveoptions::Built names = serveoptions::build(
        {{"module", "K1=COM3", 1}, {"mqtt", "mqtt://b", 2}, {"allow-write", "K1", 3}, {"allow-write", "K2,K3", 0}});
    QVERIFY2(names.options, qPrintable(names.error));
    // Values from several allow-write entries add up in order, and a comma splits names, so K1
    // followed by K2,K3 gives K1, K2, K3.
    QCOMPARE(names.options->allowWrite, (QStringList{"K1", "K2", "K3"}));
    QVERIFY(!names.options->allowWriteAll);
    // The word all sets allowWriteAll rather than being kept as a module name.
    const serveoptions::Built all =
        serveoptions::build({{"module", "K1=COM3", 0}, {"mqtt", "mqtt://b", 0}, {"allow-write", "all", 0}});
    QVERIFY(all.options && all.options->allowWriteAll);
    // Off unless given.
    const serveoptions::Built none = serveoptions::build({{"module", "K1=COM3", 0}, {"mqtt", "mqtt://b", 0}});
    QVERIFY(none.options && !none.options->allowWriteAll && none.options->allowWrite.isEmpty());
}

void TstServeUnits::configFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("errorLine");   // 0: accepted; -1: refused as a whole
    QTest::addColumn<QString>("error");

    // One option per line, its name without dashes, then whitespace and a value; a # after
    // whitespace begins a comment, blank lines are skipped, and flags such as all take no value.
    QTest::newRow("every option") << QByteArray("# the plant's broker\n"
                                                 "mqtt mqtt://efuse@broker.plant:1884   # a comment\n"
                                                 "topic plant/cabinet1\n\n"
                                                 "interval 0.5\n"
                                                 "module K1=COM3\n"
                                                 "module /dev/ttyUSB0\n"
                                                 "all\n"
                                                 "ha-discovery\n"
                                                 "metrics 127.0.0.1:9100\n"
                                                 "mqtt-version 5\n"
                                                 "verbose\n")
                                  << 0 << QString();
    // A # with no whitespace before it is part of the value, so a device path containing #
    // survives.
    QTest::newRow("a hash inside a value stays") << QByteArray("module K1=/dev/serial/by-id/usb-x#1\n") << 0 << QString();
    QTest::newRow("unknown option, line 3") << QByteArray("all\n\nbroker x\n") << 3 << QString("Unknown option");
    QTest::newRow("dashes") << QByteArray("--all\n") << 1 << QString("without the dashes");
    QTest::newRow("flag with a value") << QByteArray("all yes\n") << 1 << QString("takes no value");
    QTest::newRow("bad prefix, line 2") << QByteArray("all\ntopic a//b\n") << 2 << QString("empty level");
    // Comment lines count as well, so the bad name on the fourth line is reported there.
    QTest::newRow("bad name, line 4") << QByteArray("all\n#\n# module a=COM1\nmodule a/b=COM2\n") << 4
                                      << QString("\"/\"");
    QTest::newRow("not UTF-8") << QByteArray("all\ntopic \xff\xfe\n") << 2 << QString("UTF-8");
    // A file holding nothing but comments fails as a whole, which is expected as line -1 rather
    // than at any particular line.
    QTest::newRow("only comments") << QByteArray("# mqtt mqtt://broker\n# all\n") << -1 << QString("No module");
}

// The text is written to serve.conf inside a temporary directory that is removed when dir goes out
// of scope, and then loaded just as a real file would be.
void TstServeUnits::configFile()
{
    QFETCH(QByteArray, text);
    QFETCH(int, errorLine);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("serve.conf"));
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    const serveoptions::Built built = serveconf::load(name);
    if (errorLine == 0) {
        QVERIFY2(built.options, qPrintable(built.error));
        return;
    }
    QVERIFY(!built.options);
    QVERIFY2(built.error.contains(error), qPrintable(built.error));
    QCOMPARE(built.line, qMax(errorLine, 0));
}

// An empty regular file stands in for the device; QFile::link makes a symbolic link to it, so the
// two paths differ but lead to the same file.
void TstServeUnits::twoNamesForOneDevice()
{
    // The same device by two names: a link and its target.
    QTemporaryDir dir;
    QFile device(dir.filePath(QStringLiteral("ttyFAKE0")));
    QVERIFY(device.open(QIODevice::WriteOnly));
    device.close();
    QVERIFY(QFile::link(device.fileName(), dir.filePath(QStringLiteral("by-id-name"))));
    const serveoptions::Built built = serveoptions::build(
        {{QStringLiteral("module"), QStringLiteral("A=") + device.fileName(), 1},
         {QStringLiteral("module"), QStringLiteral("B=") + dir.filePath(QStringLiteral("by-id-name")), 2}});
    QVERIFY(!built.options);
    QCOMPARE(built.line, 2);
    QVERIFY2(built.error.contains(QLatin1String("same device")), qPrintable(built.error));
}

// Currents and voltages are kept in hundredths and printed with two decimals: 250 becomes 2.50 and
// 2410 becomes 24.10, while rated stays an integer.
void TstServeUnits::stateMessage()
{
    monitorrecord::Record r;
    r.time = QDateTime(QDate(2026, 12, 13), QTime(6, 40, 0, 7), Qt::UTC);
    r.variant = ModuleVariant::TwoChannel6A;
    r.channels = 2;
    // channels is 2, so only the first two entries of each array are printed; the 999 and 9 values
    // in the unused slots never appear.
    r.current = {250, 5, 999, 999};
    r.maxCurrent = {310, 1000, 999, 999};
    r.rated = {6, 0, 9, 9};
    r.uin = 2410;
    r.uinMin = 2385;
    // Lamps alternate overcurrent and tripped per channel, so index 0 is overcurrent1, index 3 is
    // tripped2 and index 9 is device_fault.
    r.lamps[0] = true;   // overcurrent 1
    r.lamps[3] = true;   // tripped 2
    r.lamps[9] = true;   // device fault
    // 7 ms is padded to .007, and lamp 8 (power_good_low), left false, still appears.
    QCOMPARE(statejson::state(r),
             QByteArray("{\"time\":\"2026-12-13T06:40:00.007Z\",\"variant\":\"TwoChannel6A\",\"channels\":["
                        "{\"channel\":1,\"current\":2.50,\"max\":3.10,\"rated\":6,\"overcurrent\":true,\"tripped\":false},"
                        "{\"channel\":2,\"current\":0.05,\"max\":10.00,\"rated\":0,\"overcurrent\":false,\"tripped\":true}],"
                        "\"uin\":24.10,\"uin_min\":23.85,\"power_good_low\":false,\"device_fault\":true}"));
    QVERIFY(!QJsonDocument::fromJson(statejson::state(r)).isNull());
    // The ends of the 16-bit range; an empty, four-channel module.
    r = monitorrecord::Record{};
    r.time = QDateTime(QDate(2027, 1, 2), QTime(23, 59, 59, 999), Qt::UTC);
    r.uin = 65535;
    r.rated = {15, 15, 15, 15};
    const QByteArray all = statejson::state(r);
    QVERIFY2(all.contains("\"time\":\"2027-01-02T23:59:59.999Z\",\"variant\":\"FourChannel10A\""), all);
    QVERIFY2(all.contains("{\"channel\":4,\"current\":0.00,\"max\":0.00,\"rated\":15,"), all);
    // 65535 hundredths is 655.35, the largest uin that fits in 16 bits.
    QVERIFY2(all.contains("\"uin\":655.35,\"uin_min\":0.00,"), all);
    QCOMPARE(QJsonDocument::fromJson(all)["channels"].toArray().size(), 4);
}

// Each message's time in UTC; one after the other, so that each row comes after a message
// of another day (or the same day) and the date worked out once a day is put to the test.
void TstServeUnits::messageTime_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QByteArray>("text");
    const auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
    };
    QTest::newRow("epoch") << utc(1970, 1, 1, 0, 0, 0, 0) << QByteArray("1970-01-01T00:00:00.000Z");
    QTest::newRow("last of a year") << utc(2026, 12, 31, 23, 59, 59, 999) << QByteArray("2026-12-31T23:59:59.999Z");
    QTest::newRow("first of the next") << utc(2027, 1, 1, 0, 0, 0, 0) << QByteArray("2027-01-01T00:00:00.000Z");
    QTest::newRow("same day") << utc(2027, 1, 1, 13, 7, 9, 42) << QByteArray("2027-01-01T13:07:09.042Z");
    QTest::newRow("leap day") << utc(2028, 2, 29, 12, 0, 0, 500) << QByteArray("2028-02-29T12:00:00.500Z");
    QTest::newRow("before the epoch") << utc(1969, 12, 31, 23, 59, 59, 999) << QByteArray("1969-12-31T23:59:59.999Z");
    // 00:30 at an offset of +3600 s is 23:30 UTC on the day before, so converting it crosses back
    // into the previous year.
    QTest::newRow("local time") << QDateTime(QDate(2027, 1, 1), QTime(0, 30), Qt::OffsetFromUTC, 3600)
                                << QByteArray("2026-12-31T23:30:00.000Z");
}

// The state message and the lamp event must open with the same time text for the same instant.
void TstServeUnits::messageTime()
{
    QFETCH(QDateTime, time);
    QFETCH(QByteArray, text);
    monitorrecord::Record r;
    r.time = time;
    QVERIFY2(statejson::state(r).startsWith("{\"time\":\"" + text + "\",\"variant\""), statejson::state(r));
    QVERIFY(statejson::event(time, 0, false).startsWith("{\"time\":\"" + text + "\",\"lamp\""));
}

void TstServeUnits::eventMessage()
{
    const QDateTime t(QDate(2026, 12, 13), QTime(6, 40, 1, 500), Qt::OffsetFromUTC, 3600);
    // 06:40:01.5 at +1 h becomes 05:40:01.500Z, and lamp 7 (the odd index of the fourth pair) is
    // tripped4.
    QCOMPARE(statejson::event(t, 7, true), QByteArray("{\"time\":\"2026-12-13T05:40:01.500Z\",\"lamp\":\"tripped4\",\"on\":true}"));
    QStringList names;
    for (int lamp = 0; lamp < monitorrecord::LampCount; ++lamp)
        names << statejson::lampName(lamp);
    QCOMPARE(names.join(' '), QString("overcurrent1 tripped1 overcurrent2 tripped2 overcurrent3 tripped3 "
                                      "overcurrent4 tripped4 power_good_low device_fault"));
}

void TstServeUnits::discoveryOfTwoChannels()
{
    // The object id replaces the prefix's slash and the name's space with underscores
    // (efuse_plant_c1_K_2), while the state and availability topics keep the name exactly as
    // given.
    const auto messages = discovery::messages("homeassistant", "plant/c1", "K 2", 2, "TwoChannel6A");
    int removed = 0;
    for (const discovery::Message &m : messages) {
        QVERIFY2(m.topic.startsWith("homeassistant/sensor/efuse_plant_c1_K_2/")
                     || m.topic.startsWith("homeassistant/binary_sensor/efuse_plant_c1_K_2/"),
                 qPrintable(m.topic));
        const bool channel34 = m.topic.contains(QRegularExpression("(current|max|overcurrent|tripped)[34]/config$"));
        // For channels 3 and 4, which a two-channel module lacks, the config goes out with an
        // empty payload; in Home Assistant discovery that removes an entity left over from an
        // earlier announcement.
        QCOMPARE(m.payload.isEmpty(), channel34);
        if (m.payload.isEmpty()) {
            ++removed;
            continue;
        }
        const QJsonObject o = QJsonDocument::fromJson(m.payload).object();
        QCOMPARE(o.value("state_topic").toString(), QString("plant/c1/K 2/state"));
        QCOMPARE(o.value("availability").toArray().at(0).toObject().value("topic").toString(),
                 QString("plant/c1/K 2/availability"));
        QVERIFY(!o.value("value_template").toString().isEmpty());
    }
    // Four entity kinds for each of the two absent channels make 8 removals; the other 12 of the
    // 20 messages carry configs.
    QCOMPARE(removed, 8);
    QCOMPARE(messages.size(), 20);
}

// The MqttClient is built from default settings and never started, and the module's path names no
// device, so events can only pile up in the feed.
void TstServeUnits::eventsWhileTheBrokerIsAway()
{
    // A broker never reached: every lamp event waits, at most MaxEvents of them, the oldest
    // dropped and counted.
    serveoptions::Options options;
    MqttClient client({});
    BrokerFeed feed(client, options);
    ModuleWatch module(QStringLiteral("K1"), QStringLiteral("/dev/null-no-such-device"));
    feed.add(&module);
    monitorrecord::Record r;
    r.time = QDateTime::currentDateTimeUtc();
    const int telegrams = BrokerFeed::MaxEvents + 1 + 25;   // the first names no change
    for (int i = 0; i < telegrams; ++i) {
        // i % 2 switches the Trip2 lamp off and on; the first telegram matches the default false,
        // so telegrams yields MaxEvents + 25 changes, of which MaxEvents are kept and the 25
        // oldest are dropped.
        r.lamps[status::Trip2] = i % 2;
        emit module.telegram(r);
    }
    QCOMPARE(feed.queuedEvents(), BrokerFeed::MaxEvents);
    QCOMPARE(feed.droppedEvents(), qint64(25));
}

QTEST_GUILESS_MAIN(TstServeUnits)
#include "tst_serveunits.moc"
