// The pure parts of efusectl: records of `monitor`, the command line, the verify comparison
// and the file checks of `write`.
#include "serve/configcompare.h"
#include "serve/configfilecheck.h"
#include "cli/configinput.h"
#include "cli/invocation.h"
#include "link/monitorrecord.h"
#include "language/translation.h"
#include "parameter/twoportfile.h"
#include "parameter2/singleportfile.h"
#include "support/hexbytes.h"
#include "support/sampletelegrams.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using configcompare::Difference;
using configfilecheck::Result;

// Each type used as a QTest data column must be known to Qt's meta-type system, or addColumn and
// QFETCH for it will not compile; these four are the column types Qt does not already know.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<ModuleVariant>)
Q_DECLARE_METATYPE(QList<Difference>)
Q_DECLARE_METATYPE(Result::Kind)

namespace {

// One fixed instant with a 3600 s offset, so every record's time field is predictable: the 42 ms
// print as ".042" and the offset as "+01:00" in the expected CSV and JSON text.
QDateTime fixedTime()
{
    return QDateTime(QDate(2026, 12, 1), QTime(14, 3, 7, 42), Qt::OffsetFromUTC, 3600);
}

// Returns an empty string when the file cannot be opened or not every byte is written, so a caller
// can QVERIFY the path before using it.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &contents)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(contents) != contents.size())
        return QString();
    return path;
}

// Builds the four-channel 10 A channel lists, then applies that variant's factory settings, in
// that order. It is the written side of every compareSinglePort row, so any reported difference
// comes only from a field the data row changed on its own copy.
SinglePortConfig singleFactory()
{
    SinglePortConfig c;
    c.rebuildChannelLists(ModuleVariant::FourChannel10A);
    c.applyFactorySettings(ModuleVariant::FourChannel10A);
    return c;
}

// Two-port counterpart of singleFactory, used on the written side, the read side or both in
// compareTwoPort rows.
TwoPortConfig twoFactory()
{
    TwoPortConfig c;
    c.applyFactorySettings();
    return c;
}

} // namespace

// Data-driven QtTest class: each slot ending in _data adds named rows, and the slot of the same
// name without that ending runs once per row, reading the columns with QFETCH.
class tst_EfusectlUnits : public QObject
{
    Q_OBJECT
private slots:
    void csvRecord_data();
    void csvRecord();
    void droppedFrames_data();
    void droppedFrames();
    void jsonRecordHoldsNumbersAndNulls();
    void headerNamesEveryColumnOnce();
    void csvField_data();
    void csvField();

    void portDeviceName_data();
    void portDeviceName();
    void variant_data();
    void variant();
    void commandLine_data();
    void commandLine();

    void compareSinglePort_data();
    void compareSinglePort();
    void compareTwoPort_data();
    void compareTwoPort();

    void fileCheck_data();
    void fileCheck();
    void fileErrorInWords_data();
    void fileErrorInWords();
    void help_data();
    void help();

private:
    // One temporary directory for the whole run. The file tests name each file after its data tag,
    // and no tag repeats between fileCheck and fileErrorInWords, so no row finds another row's
    // file.
    QTemporaryDir dir_;
};

void tst_EfusectlUnits::csvRecord_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("line");
    // fixedTime formatted as a record writes it; every expected line starts with it.
    const QByteArray time = "2026-12-01T14:03:07.042+01:00";
    // The line holds 26 fields: time, variant, then 24 values. That matches the 26 header names
    // checked in headerNamesEveryColumnOnce.
    QTest::newRow("four channels, every digit kept") << sample::statusTelegram()
        << time + ",FourChannel10A,3.00,1.50,12.34,0.00,10.00,0.07,12.34,0.50,24.00,23.95,6,10,0,0,1,0,1,0,0,0,0,0,0,0\n";
    // Type byte 0x11: offset 1 is not covered by the check byte.
    QTest::newRow("two channels leave 3 and 4 empty") << sample::statusTelegram(0x11)
        << time + ",TwoChannel6A,3.00,1.50,,,10.00,0.07,,,24.00,23.95,6,10,,,1,0,1,0,,,,,0,0\n";
    // The expected line below equals the first row's line except in the columns these five
    // assignments change.
    sample::Status big;
    // 0xFFFF is 65535, and divided by 100 it prints with all five digits. So currents are held in
    // hundredths, and the largest 16-bit value is not clipped.
    big.currents[0] = 0xFFFF;   // 655.35 A
    // 0xA0 sets bits 5 and 7, which appear as the sixth and eighth status-byte-1 columns. The
    // first and third columns, set in the first row, turn 0 because the whole byte is replaced.
    big.status1 = 0xA0;         // trips of channels 3 and 4
    // 0x03 sets the two low bits, so both final columns read 1.
    big.status2 = 0x03;         // both lamps of status byte 2
    // rated[2] and rated[3] land in the third and fourth rated columns, after the 6 and 10 of the
    // first two.
    big.rated[2] = 1;           // rated 1 A and 15 A
    big.rated[3] = 15;
    QTest::newRow("large values, all status lamps") << big.bytes()
        << time + ",FourChannel10A,655.35,1.50,12.34,0.00,10.00,0.07,12.34,0.50,24.00,23.95,6,10,1,15,0,0,0,0,0,1,0,1,1,1\n";
}

void tst_EfusectlUnits::csvRecord()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, line);
    // fromFrame gives an empty result for a frame it drops (see droppedFrames), so the QVERIFY
    // guards the dereference below.
    const auto record = monitorrecord::fromFrame(frame, fixedTime());
    QVERIFY(record);
    QCOMPARE(monitorrecord::csvLine(*record), line);
}

void tst_EfusectlUnits::droppedFrames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QByteArray badCheck = sample::statusTelegram();
    // Only the check byte is changed, so the frame is refused for its checksum alone.
    badCheck[status::CheckOffset] = char(0xFE);
    QTest::newRow("wrong check byte") << badCheck;
    // The first 26 bytes plus two more make a 28-byte frame, which must be refused for its length.
    QTest::newRow("28 bytes") << sample::statusTelegram().left(26) + hexBytes("E4 16");
    // 0x18 is also refused as a variant on the command line (variant_data), so both paths reject
    // the same unknown type byte.
    QTest::newRow("foreign type byte") << sample::statusTelegram(0x18);
}

void tst_EfusectlUnits::droppedFrames()
{
    QFETCH(QByteArray, frame);
    // Each row must produce no record at all, rather than a record with empty fields.
    QVERIFY(!monitorrecord::fromFrame(frame, fixedTime()));
}

void tst_EfusectlUnits::jsonRecordHoldsNumbersAndNulls()
{
    const auto four = monitorrecord::fromFrame(sample::statusTelegram(), fixedTime());
    // Records are written as one JSON object per line: exactly one newline, at the end, after the
    // closing brace.
    const QByteArray line = monitorrecord::jsonLine(*four);
    QVERIFY(line.endsWith("}\n"));
    QCOMPARE(line.count('\n'), 1);
    // Numbers keep their two decimals on the line, and read back as numbers.
    QVERIFY(line.contains("\"i1\":3.00,"));
    // Parsing the same line proves that the hand-kept decimals still form valid JSON.
    QJsonParseError error{};
    const QJsonObject o = QJsonDocument::fromJson(line, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(o.value("time").toString(), QString("2026-12-01T14:03:07.042+01:00"));
    QCOMPARE(o.value("variant").toString(), QString("FourChannel10A"));
    // QCOMPARE on doubles compares fuzzily, so 12.34 read back from the text matches the literal.
    QCOMPARE(o.value("i3").toDouble(), 12.34);
    QCOMPARE(o.value("uin_min").toDouble(), 23.95);
    QCOMPARE(o.value("i2_endwert").toInt(), 10);
    QCOMPARE(o.value("mb1_3").toInt(), 1);
    // The same count of keys as of column names, so each CSV column has exactly one JSON key.
    QCOMPARE(o.keys().size(), monitorrecord::columnNames().size());

    // With 0x13, a two-channel type byte, the columns of channels 3 and 4 must be present with
    // null values.
    const auto two = monitorrecord::fromFrame(sample::statusTelegram(0x13), fixedTime());
    const QJsonObject t = QJsonDocument::fromJson(monitorrecord::jsonLine(*two)).object();
    // QJsonValue::isNull is false for a missing key, which reads as Undefined, so this check also
    // proves that each key is written.
    for (const char *absent : {"i3", "i4_max", "i3_endwert", "mb1_5", "mb1_8"})
        QVERIFY2(t.value(absent).isNull(), absent);
    // The last column stays a number even for a two-channel module.
    QCOMPARE(t.value("mb2_2").toInt(), 0);
}

void tst_EfusectlUnits::headerNamesEveryColumnOnce()
{
    const QByteArray header = monitorrecord::csvHeader();
    // LF alone, for awk and cut.
    QVERIFY(header.endsWith("mb2_2\n"));
    // trimmed drops the final LF, so the last name splits as "mb2_2" rather than "mb2_2\n".
    const QList<QByteArray> names = header.trimmed().split(',');
    QCOMPARE(names.size(), 26);
    // The list and the set built from it have the same size, which rules out a repeated name.
    QCOMPARE(QSet<QByteArray>(names.begin(), names.end()).size(), 26);
    QCOMPARE(names.first(), QByteArray("time"));
    QCOMPARE(names.last(), QByteArray("mb2_2"));
    const auto record = monitorrecord::fromFrame(sample::statusTelegram(), fixedTime());
    // A record line has as many commas as the header, so fields line up with names. Empty fields
    // of a two-channel record keep their commas too, as the second csvRecord row shows.
    QCOMPARE(monitorrecord::csvLine(*record).count(','), header.count(','));
}

void tst_EfusectlUnits::csvField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "12.34" << "12.34";
    QTest::newRow("empty") << "" << "";
    // A field is quoted only when it holds a comma, a double quote or a line break. Inside the
    // quotes each quote is doubled, so say "hi" becomes "say ""hi""". Empty text stays an empty
    // field, not a pair of quotes.
    QTest::newRow("comma") << "a,b" << "\"a,b\"";
    QTest::newRow("quote doubled") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
    QTest::newRow("line break") << "a\r\nb" << "\"a\r\nb\"";
}

void tst_EfusectlUnits::csvField()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(monitorrecord::csvField(text), field);
}

void tst_EfusectlUnits::portDeviceName_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<std::optional<QString>>("device");
    // The C++ literal "\\\\.\\COM1" is the text \\.\COM1. Names COM1 to COM20, in any case, become
    // device-namespace paths, and that form itself passes unchanged.
    QTest::newRow("COM1") << "COM1" << std::optional<QString>("\\\\.\\COM1");
    QTest::newRow("com20 any case") << "com20" << std::optional<QString>("\\\\.\\COM20");
    QTest::newRow("device namespace") << "\\\\.\\COM7" << std::optional<QString>("\\\\.\\COM7");
    // COM21, COM0 and COM01 with its leading zero all give no device.
    QTest::newRow("COM21 beyond the list") << "COM21" << std::optional<QString>();
    QTest::newRow("COM0") << "COM0" << std::optional<QString>();
    QTest::newRow("COM01") << "COM01" << std::optional<QString>();
    // Paths such as /dev/ttyUSB0 and ./pty pass through unchanged. A bare name like ttyUSB0 is
    // refused, and so is empty text.
    QTest::newRow("device path") << "/dev/ttyUSB0" << std::optional<QString>("/dev/ttyUSB0");
    QTest::newRow("relative path") << "./pty" << std::optional<QString>("./pty");
    QTest::newRow("bare device name") << "ttyUSB0" << std::optional<QString>();
    QTest::newRow("empty") << "" << std::optional<QString>();
}

void tst_EfusectlUnits::portDeviceName()
{
    QFETCH(QString, argument);
    QFETCH(std::optional<QString>, device);
    QCOMPARE(invocation::portDeviceName(argument), device);
}

void tst_EfusectlUnits::variant_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<ModuleVariant>>("variant");
    // The text is read as hexadecimal: "15" is type byte 0x15, "0x19" may carry the prefix, and
    // names match in any case.
    QTest::newRow("hex") << "15" << std::optional<ModuleVariant>(ModuleVariant::FourChannelTwoPort);
    QTest::newRow("0x") << "0x19" << std::optional<ModuleVariant>(ModuleVariant::FourChannel6A);
    QTest::newRow("name") << "twochannel10a" << std::optional<ModuleVariant>(ModuleVariant::TwoChannel10A);
    // "18" means 0x18, a type byte of no known variant.
    QTest::newRow("foreign type") << "18" << std::optional<ModuleVariant>();
    QTest::newRow("decimal 17 is no type") << "017" << std::optional<ModuleVariant>();
    QTest::newRow("text") << "four" << std::optional<ModuleVariant>();
}

void tst_EfusectlUnits::variant()
{
    QFETCH(QString, text);
    QFETCH(std::optional<ModuleVariant>, variant);
    QCOMPARE(invocation::parseVariant(text), variant);
}

void tst_EfusectlUnits::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("summary");   // command, device, seconds, format, output, file, verify, variant, count
    // Command numbers: monitor 0, info 1, read 2, write 3, ports 4. The variant appears as its
    // type byte in decimal, so "--variant 15" shows as 21. An empty output field and an empty file
    // field leave three spaces between the format and verify.
    QTest::newRow("monitor defaults") << QStringList{"monitor", "COM3"} << true << "0 \\\\.\\COM3 0 csv   0 - 0";
    QTest::newRow("monitor json 60 s") << QStringList{"monitor", "/dev/ttyUSB1", "--seconds", "60", "--format", "json"}
        << true << "0 /dev/ttyUSB1 60 json   0 - 0";
    // info's summary keeps the csv default, yet an explicit "--format csv" is refused for info
    // further down. info accepts json and text.
    QTest::newRow("info") << QStringList{"info", "COM1"} << true << "1 \\\\.\\COM1 0 csv   0 - 0";
    QTest::newRow("info json") << QStringList{"info", "COM1", "--format", "json"} << true << "1 \\\\.\\COM1 0 json   0 - 0";
    QTest::newRow("info text") << QStringList{"info", "COM1", "--format", "text"} << true << "1 \\\\.\\COM1 0 text   0 - 0";
    QTest::newRow("monitor one record") << QStringList{"monitor", "COM1", "--count", "1"} << true << "0 \\\\.\\COM1 0 csv   0 - 1";
    // A lone "-" is kept as the name itself: in the output field for read and in the file field
    // for write.
    QTest::newRow("read to stdout by dash") << QStringList{"read", "COM1", "-o", "-"} << true << "2 \\\\.\\COM1 0 csv -  0 - 0";
    QTest::newRow("write from stdin") << QStringList{"write", "COM1", "-"} << true << "3 \\\\.\\COM1 0 csv  - 0 - 0";
    QTest::newRow("read to file, variant") << QStringList{"read", "COM2", "-o", "a.txt", "--variant", "15"}
        << true << "2 \\\\.\\COM2 0 csv a.txt  0 21 0";
    // Options may come before the command.
    QTest::newRow("write verify, option first") << QStringList{"--verify", "write", "COM2", "cfg.txt"}
        << true << "3 \\\\.\\COM2 0 csv  cfg.txt 1 - 0";
    // Each invalid row breaks one rule and must yield an error text with no invocation.
    QTest::newRow("no command") << QStringList{} << false << "";
    QTest::newRow("unknown command") << QStringList{"erase", "COM1"} << false << "";
    QTest::newRow("missing port") << QStringList{"monitor"} << false << "";
    QTest::newRow("bad port") << QStringList{"read", "COM33"} << false << "";
    QTest::newRow("write without file") << QStringList{"write", "COM1"} << false << "";
    QTest::newRow("surplus argument") << QStringList{"read", "COM1", "x"} << false << "";
    QTest::newRow("zero seconds") << QStringList{"monitor", "COM1", "--seconds", "0"} << false << "";
    QTest::newRow("seconds no number") << QStringList{"monitor", "COM1", "--seconds", "ten"} << false << "";
    QTest::newRow("format xml") << QStringList{"monitor", "COM1", "--format", "xml"} << false << "";
    QTest::newRow("verify with read") << QStringList{"read", "COM1", "--verify"} << false << "";
    QTest::newRow("seconds with write") << QStringList{"write", "COM1", "f", "--seconds", "3"} << false << "";
    QTest::newRow("variant with monitor") << QStringList{"monitor", "COM1", "--variant", "17"} << false << "";
    QTest::newRow("bad variant") << QStringList{"read", "COM1", "--variant", "18"} << false << "";
    // Through a running serve: a module's name instead of a port; serve's own rules.
    QTest::newRow("read through serve") << QStringList{"read", "K1", "--mqtt", "mqtt://b", "-o", "k1.txt"}
        << true << "2  0 csv k1.txt  0 - 0";
    // Through serve the device field stays empty because the argument names a module. --verify,
    // --topic and --mqtt-version are accepted together with an mqtts broker.
    QTest::newRow("write through serve") << QStringList{"write", "K1", "f.txt", "--verify", "--mqtt", "mqtts://b", "--topic", "plant/c1", "--mqtt-version", "5"}
        << true << "3  0 csv  f.txt 1 - 0";
    // --topic needs --mqtt. A name with '+', a prefix with '#', and an http broker are each
    // refused.
    QTest::newRow("topic without mqtt") << QStringList{"read", "K1", "--topic", "plant"} << false << "";
    QTest::newRow("mqtt with monitor") << QStringList{"monitor", "COM1", "--mqtt", "mqtt://b"} << false << "";
    QTest::newRow("name with wildcard") << QStringList{"read", "K+", "--mqtt", "mqtt://b"} << false << "";
    QTest::newRow("bad broker") << QStringList{"read", "K1", "--mqtt", "http://b"} << false << "";
    QTest::newRow("bad prefix") << QStringList{"read", "K1", "--mqtt", "mqtt://b", "--topic", "a/#"} << false << "";
    QTest::newRow("cafile without tls") << QStringList{"read", "K1", "--mqtt", "mqtt://b", "--cafile", "/etc/hostname"} << false << "";
    QTest::newRow("unknown option") << QStringList{"read", "COM1", "--fast"} << false << "";
    QTest::newRow("zero count") << QStringList{"monitor", "COM1", "--count", "0"} << false << "";
    QTest::newRow("count with read") << QStringList{"read", "COM1", "--count", "1"} << false << "";
    QTest::newRow("csv for info") << QStringList{"info", "COM1", "--format", "csv"} << false << "";
    QTest::newRow("text for monitor") << QStringList{"monitor", "COM1", "--format", "text"} << false << "";
    QTest::newRow("format with write") << QStringList{"write", "COM1", "f", "--format", "json"} << false << "";
    QTest::newRow("help of an unknown command") << QStringList{"help", "erase"} << false << "";
    // ports takes no port, so its device field is empty, and it defaults to text where the other
    // commands default to csv.
    QTest::newRow("ports as text") << QStringList{"ports"} << true << "4  0 text   0 - 0";
    QTest::newRow("ports as json") << QStringList{"ports", "--format", "json"} << true << "4  0 json   0 - 0";
    QTest::newRow("ports takes no port") << QStringList{"ports", "COM1"} << false << "";
    QTest::newRow("ports not as csv") << QStringList{"ports", "--format", "csv"} << false << "";
    QTest::newRow("seconds with ports") << QStringList{"ports", "--seconds", "3"} << false << "";
}

void tst_EfusectlUnits::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(bool, valid);
    QFETCH(QString, summary);
    // parse takes the whole argument vector, with the program name first.
    const invocation::Parsed p = invocation::parse(QStringList{"efusectl"} + args);
    // A row counts as valid exactly when an invocation comes back and the error text is empty;
    // both checks must agree.
    QCOMPARE(bool(p.invocation), valid);
    QCOMPARE(p.error.isEmpty(), valid);
    if (!valid)
        return;
    const invocation::Invocation &i = *p.invocation;
    // Indexed by the format's enum value, in the order the summaries assume: 0 csv, 1 json, 2
    // text.
    const char *const formats[] = {"csv", "json", "text"};
    // The three-argument arg fills %4, %5 and %6 in one call. The variant shows "-" when none was
    // given.
    const QString got = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
        .arg(int(i.command)).arg(i.portDeviceName).arg(i.seconds)
        .arg(formats[int(i.format)], i.outputFile, i.configFile)
        .arg(int(i.verify))
        .arg(i.variant ? QString::number(typeByte(*i.variant)) : QString("-"))
        .arg(i.count);
    QCOMPARE(got, summary);
}

void tst_EfusectlUnits::compareSinglePort_data()
{
    QTest::addColumn<SinglePortConfig>("read");
    QTest::addColumn<QList<Difference>>("differences");
    // The written side is singleFactory() too, so the "same" row expects no difference.
    QTest::newRow("same") << singleFactory() << QList<Difference>{};
    SinglePortConfig released = singleFactory();
    // releaseTripped is flipped, yet the row expects no difference.
    released.releaseTripped = !released.releaseTripped;
    QTest::newRow("release flag is not compared") << released << QList<Difference>{};
    SinglePortConfig changed = singleFactory();
    changed.channel[2] = 0;
    changed.powerGood = 0;
    changed.tripDelay = singleport::NoSelection;
    changed.events ^= 0x41;
    changed.allowProgramming = false;
    // Each Difference reads as field, written value, read value, and QCOMPARE on the list also
    // checks compare's field order. XOR with 0x41 toggles bits 0x01 and 0x40, giving two
    // port1_byte1 rows, each from 0 to 1. NoSelection shows as "-", and a zero channel as OFF.
    QTest::newRow("each kind of field") << changed << QList<Difference>{
        {"k3_sel", "10", "OFF"}, {"pgood_sel_", "21,4", "20,0"}, {"abschaltzeit", "100,0", "-"},
        {"port1_byte1_01", "0", "1"}, {"port1_byte1_40", "0", "1"}, {"programmieren", "1", "0"}};
}

void tst_EfusectlUnits::compareSinglePort()
{
    QFETCH(SinglePortConfig, read);
    QFETCH(QList<Difference>, differences);
    // Only the read side varies between rows.
    QCOMPARE(configcompare::compare(singleFactory(), read), differences);
}

void tst_EfusectlUnits::compareTwoPort_data()
{
    QTest::addColumn<TwoPortConfig>("written");
    QTest::addColumn<TwoPortConfig>("read");
    QTest::addColumn<QList<Difference>>("differences");
    QTest::newRow("same") << twoFactory() << twoFactory() << QList<Difference>{};
    TwoPortConfig released = twoFactory();
    // The release flag is set on the written side only, and still no difference may appear.
    released.loeschen = true;
    QTest::newRow("release flag is not compared") << released << twoFactory() << QList<Difference>{};
    // Channel 2 OFF sends trip time 0; the module gives back an empty list for it.
    TwoPortConfig off = twoFactory();
    off.selectCurrent(1, 0);
    off.fillTripTimes(1, 0);
    // offRead copies off and changes only that one trip time, so any reported difference could
    // come from it alone.
    TwoPortConfig offRead = off;
    offRead.tripTime[1] = twoport::NoSelection;
    QTest::newRow("OFF channel's trip time as on the wire") << off << offRead << QList<Difference>{};
    TwoPortConfig changed = twoFactory();
    // These three calls on channel 1 surface as the k1_sel and k1_time rows.
    changed.selectCurrent(0, 1);
    changed.fillTripTimes(0, 1);
    changed.selectTripTime(0, 4);
    // Clearing InvertOutput on port 2 shows as port2_byte2_80 going from 1 to 0, and event bit
    // 0x80 as port2_byte1_80. Here the factory config is the written side, so each pair lists the
    // factory value first.
    changed.port[1].flags &= quint8(~twoport::InvertOutput);
    changed.port[1].events |= 0x80;
    changed.programmieren = false;
    QTest::newRow("each kind of field") << twoFactory() << changed << QList<Difference>{
        {"k1_sel", "8", "1"}, {"k1_time", "0,1", "1,5"}, {"port2_byte1_80", "0", "1"},
        {"port2_byte2_80", "1", "0"}, {"programmieren", "1", "0"}};
}

void tst_EfusectlUnits::compareTwoPort()
{
    QFETCH(TwoPortConfig, written);
    QFETCH(TwoPortConfig, read);
    QFETCH(QList<Difference>, differences);
    QCOMPARE(configcompare::compare(written, read), differences);
}

void tst_EfusectlUnits::fileCheck_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("variant");
    QTest::addColumn<Result::Kind>("kind");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("detail");   // invalid text or empty fields
    const QByteArray single = "config\r\nAA,AA,D6,07;\r\nAA,C0;\r\nAE081DDD12F256\r\n";
    const QByteArray two = "config\r\n88,88,D6,00,00;\r\n02,80,08,C0;\r\nAE081DDD12F256\r\n";
    // The type byte picks the loader: 0x15 loads as two-port, while 0x17 and 0x19 load as
    // single-port.
    QTest::newRow("single-port file") << single << 0x17 << Result::Loaded << 0 << "";
    QTest::newRow("two-port file") << two << 0x15 << Result::Loaded << 0 << "";
    // The same header change gives code 13 for a single-port module and 12 for a two-port one.
    QTest::newRow("single-port C4") << QByteArray(single).replace("07;", "07:") << 0x17 << Result::FileError << 4 << "";
    QTest::newRow("single-port C13") << QByteArray(single).replace("config", "Config") << 0x19 << Result::FileError << 13 << "";
    // Empty contents stand for no file: fileCheck then points at absent.txt, which is never
    // written.
    QTest::newRow("single-port C14, missing file") << QByteArray() << 0x17 << Result::FileError << 14 << "";
    QTest::newRow("two-port C12") << QByteArray(two).replace("config", "Config") << 0x15 << Result::FileError << 12 << "";
    QTest::newRow("two-port C1") << QByteArray(two).replace("88,88", "88;88") << 0x15 << Result::FileError << 1 << "";
    // A valid file of the other family is reported as OtherFamily rather than as a file error.
    QTest::newRow("two-port file, single-port module") << two << 0x17 << Result::OtherFamily << 12 << "";
    QTest::newRow("single-port file, two-port module") << single << 0x15 << Result::OtherFamily << 11 << "";
    // A two-port file that is also broken is not recognised as the other family. It gives a plain
    // file error for the single-port module.
    QTest::newRow("broken file of neither family") << QByteArray(two).replace("88,88", "88;88") << 0x17
        << Result::FileError << 12 << "";
    // Only the offending text is reported, here "XG".
    QTest::newRow("not hexadecimal") << QByteArray(single).replace("D6", "XG") << 0x17 << Result::NotHexadecimal << 0 << "XG";
    // 10 A is no entry of a 6 A module's lists; the dialog would refuse to write.
    QTest::newRow("value beyond the variant's list") << single << 0x19 << Result::Incomplete << 0
        << "k1_sel k2_sel k3_sel k4_sel";
    // Replacing 07 with 09 makes the delay field alone come back empty.
    QTest::newRow("delay index 9") << QByteArray(single).replace("07;", "09;") << 0x17 << Result::Incomplete << 0 << "abschaltzeit";
    QTest::newRow("two-port threshold FF") << QByteArray(two).replace("D6", "FF") << 0x15 << Result::Incomplete << 0 << "pgood_sel_";
}

void tst_EfusectlUnits::fileCheck()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, variant);
    QFETCH(Result::Kind, kind);
    QFETCH(int, errorCode);
    QFETCH(QString, detail);
    // Empty contents mean the missing-file row, whose path names a file never created.
    const QString path = contents.isEmpty() ? dir_.filePath("absent.txt")
                                            : writeFile(dir_, QTest::currentDataTag() + QString(".txt"), contents);
    QVERIFY(!path.isEmpty());
    // Every row's type byte names a known variant, so the result holds a value.
    const ModuleVariant v = *variantFromTypeByte(quint8(variant));
    Result r;
    // The module's family, not the file's, picks the loader; a file of the other family shows up
    // only in the result kind.
    if (familyOf(v) == ModuleFamily::TwoPort) {
        TwoPortConfig c;
        r = configfilecheck::loadTwoPort(path, c);
        // Writing the loaded config back must give the same bytes, so loader and writer agree on
        // every file they accept.
        if (r.ok())
            QCOMPARE(twoportfile::contents(c).value(), contents);
    } else {
        SinglePortConfig c;
        r = configfilecheck::loadSinglePort(path, v, c);
        if (r.ok())
            QCOMPARE(singleportfile::contents(c).value(), contents);
    }
    // errorCode is compared only for FileError rows. detail compares invalidText for
    // NotHexadecimal and the joined empty field names otherwise, which must be empty for a loaded
    // file.
    QCOMPARE(r.kind, kind);
    if (kind == Result::FileError)
        QCOMPARE(r.errorCode, errorCode);
    QCOMPARE(kind == Result::NotHexadecimal ? r.invalidText : r.emptyFields.join(' '), detail);
}

void tst_EfusectlUnits::fileErrorInWords_data()
{
    QTest::addColumn<QByteArray>("contents");   // "<missing>", "<directory>", "<fifo>" for no file
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("message");       // after "<path>: " or "<path> "
    const QByteArray single = "config\r\n55,A3,D9,04;\r\n81,C2;\r\nAE081DDD12F256\r\n";
    const QByteArray two = "config\r\n31,58,E0,11,00;\r\n0A,81,40,40;\r\nAE081DDD12F256\r\n";
    QTest::newRow("missing") << QByteArray("<missing>") << 0x17 << ": no such file (C14)";
    QTest::newRow("directory") << QByteArray("<directory>") << 0x15 << " is a directory, not a file (C13)";
    QTest::newRow("fifo, not opened") << QByteArray("<fifo>") << 0x17
        << " is no regular file (a device, FIFO or socket) and is not opened (C14)";
    QTest::newRow("empty") << QByteArray("") << 0x17 << ": the file is empty (C14)";
    QTest::newRow("truncated after line 2") << single.left(22) << 0x17 << ": the file ends after line 2 (C14)";
    // left(39) keeps 8 + 17 + 14 bytes: the first three lines.
    QTest::newRow("two-port truncated after line 3") << two.left(39) << 0x15 << ": the file ends after line 3 (C13)";
    // For a single-port module a changed header reads C13, but a longer header reads C14.
    QTest::newRow("header") << QByteArray(single).replace("config", "Config") << 0x17
        << ": line 1 reads 'Config', not 'config' (C13)";
    QTest::newRow("header length") << QByteArray(single).replace("config", "configs") << 0x17
        << ": line 1 reads 'configs', not 'config' (C14)";
    QTest::newRow("marker") << QByteArray(two).replace("F256", "F257") << 0x15
        << ": line 4 reads 'AE081DDD12F257', not 'AE081DDD12F256' (C12)";
    // Characters count from 1, so the first separator of "55,A3" is character 3.
    QTest::newRow("single C1") << QByteArray(single).replace("55,A3", "55;A3") << 0x17
        << ": line 2, character 3 is ';', not ',' (C1)";
    QTest::newRow("single C4") << QByteArray(single).replace("04;", "04:") << 0x17
        << ": line 2, character 12 is ':', not ';' (C4)";
    // A doubled ';' makes 13 characters and is reported as a length fault rather than a wrong
    // character.
    QTest::newRow("single C5") << QByteArray(single).replace("04;", "04;;") << 0x17
        << ": line 2 has 13 characters, not 12 (C5)";
    QTest::newRow("single C11") << QByteArray(single).replace("C2;", "C2,") << 0x17
        << ": line 3, character 6 is ',', not ';' (C11)";
    QTest::newRow("single C12") << QByteArray(single).replace("C2;", "C2") << 0x17
        << ": line 3 has 5 characters, not 6 (C12)";
    QTest::newRow("two C4") << QByteArray(two).replace("11,00", "11;00") << 0x15
        << ": line 2, character 12 is ';', not ',' (C4)";
    QTest::newRow("two C6") << QByteArray(two).replace("00;\r\n0A", "0;\r\n0A") << 0x15
        << ": line 2 has 14 characters, not 15 (C6)";
    QTest::newRow("two C9") << QByteArray(two).replace("40,40", "40;40") << 0x15
        << ": line 3, character 9 is ';', not ',' (C9)";
    QTest::newRow("two C11") << QByteArray(two).replace("40;", "4;") << 0x15
        << ": line 3 has 11 characters, not 12 (C11)";
    QTest::newRow("not hexadecimal, line 3") << QByteArray(single).replace("81,C2", "zz,C2") << 0x17
        << ": line 3 holds 'zz', not a hexadecimal number";
}

void tst_EfusectlUnits::fileErrorInWords()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, variant);
    QFETCH(QString, message);
    // The translator makes the messages English for the comparison. It is removed again before the
    // final checks, so their early return on failure cannot leave it installed for later tests.
    QCoreApplication::installTranslator(&englishTranslator());
    // The missing row keeps this path, which is never created.
    QString path = dir_.filePath(QTest::currentDataTag() + QString(".txt"));
    if (contents == "<directory>") {
        QVERIFY(QDir(dir_.path()).mkpath(path));
    } else if (contents == "<fifo>") {
#ifdef Q_OS_UNIX
        // 0600 lets only the owner read and write; mkfifo returns 0 on success.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
#else
        QSKIP("FIFOs are a Unix matter");
#endif
    } else if (contents != "<missing>") {
        // On success writeFile returns the same path built above.
        path = writeFile(dir_, QTest::currentDataTag() + QString(".txt"), contents);
    }
    // A FIFO without a writer would block an open for reading here, and fail the time-out.
    const configinput::Input input = configinput::read(path);
    const ModuleVariant v = *variantFromTypeByte(quint8(variant));
    const ModuleFamily family = familyOf(v);
    Result r;
    if (family == ModuleFamily::TwoPort) {
        TwoPortConfig c;
        r = configfilecheck::loadTwoPort(input.lines, c);
    } else {
        SinglePortConfig c;
        r = configfilecheck::loadSinglePort(input.lines, v, c);
    }
    // A non-hexadecimal value gets its own message built from the bad text; every other fault is
    // worded from the family and the error code.
    const QString text = r.kind == Result::NotHexadecimal ? configinput::describeNotHexadecimal(input, r.invalidText)
                                                          : configinput::describeError(input, family, r.errorCode);
    QCoreApplication::removeTranslator(&englishTranslator());
    // Every row must fail to load; when one does not, its message goes to the log.
    QVERIFY2(r.kind == Result::FileError || r.kind == Result::NotHexadecimal, qPrintable(text));
    // The message starts with the path, followed by ": " or " " as the column comment says.
    QCOMPARE(text, path + message);
}

void tst_EfusectlUnits::help_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("command");   // empty: the whole help
    QTest::newRow("--help") << QStringList{"--help"} << "";
    QTest::newRow("help") << QStringList{"help"} << "";
    QTest::newRow("help read") << QStringList{"help", "read"} << "read";
    QTest::newRow("read --help") << QStringList{"read", "--help"} << "read";
    QTest::newRow("monitor PORT -h") << QStringList{"monitor", "COM1", "-h"} << "monitor";
    QTest::newRow("--help write") << QStringList{"--help", "write"} << "write";
}

void tst_EfusectlUnits::help()
{
    QFETCH(QStringList, args);
    QFETCH(QString, command);
    // A full path as program name: the help must use its base name only.
    const invocation::Parsed p = invocation::parse(QStringList{"/home/u/build/cli/efusectl"} + args);
    QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
    QVERIFY(p.help);
    QCOMPARE(p.program, QString("efusectl"));
    // helpCommand is set when a command is named, whether by "help COMMAND", by "COMMAND --help"
    // or "-h", or by --help before it. Otherwise the whole help is meant.
    QCOMPARE(p.helpCommand ? invocation::commandName(*p.helpCommand) : QString(), command);
    const QString text = p.helpCommand ? invocation::commandHelp(*p.helpCommand, p.program)
                                       : invocation::helpText(p.program);
    // Both kinds of help start with the usage line naming the program.
    QVERIFY2(text.startsWith("Aufruf: efusectl "), qPrintable(text));
    QVERIFY(!text.contains("/home/u"));
    if (command.isEmpty()) {
        // Every command listed as a command, with its options.
        for (const char *c : {"\n  monitor PORT", "\n  info PORT", "\n  read PORT", "\n  write PORT", "\n  help [COMMAND]",
                              "--count N", "--format text|json", "-o, --output FILE", "--verify", "--version"})
            QVERIFY2(text.contains(QLatin1String(c)), c);
    } else {
        // A command's help names PORT right after the command.
        QVERIFY(text.startsWith("Aufruf: efusectl " + command + " PORT"));
        // Its own options only.
        QCOMPARE(text.contains("--seconds"), command == "monitor");
        QCOMPARE(text.contains("--verify"), command == "write");
        QCOMPARE(text.contains("--output"), command == "read");
    }
}

// Runs every slot of the class under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_EfusectlUnits)
#include "tst_efusectlunits.moc"
