/*
 * Drives a TwoPortModule through a ConfigMachinery wired to a FakeLine, so every test uses the
 * same read, write, retry, file and close paths the dialog uses. Replies are queued on
 * line_->replies before the call that consumes them, one per exchange, and settle() runs after
 * each read, write or retry tick before anything is checked. Results are checked in three places:
 * the bytes in line_->written, the module's config and markers, and the protocol's status line and
 * retry state. init and cleanup build and destroy a fresh trio for each test, so no state carries
 * over between tests.
 */
#include "parameter/twoportmodule.h"

#include "config/configmachinery.h"

#include "support/fakeline.h"
#include "support/linkwait.h"
#include "support/hexbytes.h"
#include "support/sampletelegrams.h"
#include "twoporttestsupport.h"

#include "support/testfiles.h"
#include <QtTest>

// What the two-port module adds to the shared flow (tst_configmachinery): the bytes it
// sends, what a reply, a file or a reset enters, which markers show.

using namespace twoport;

namespace {

// The port name the machinery obtains through the lambda in init; no test checks it.
const QString Port = QStringLiteral("\\\\.\\COM7");
// Exactly what saving factory settings writes, and the content of the one load row that succeeds.
// The first line holds the two current bytes, the threshold and the two trip-index bytes; the
// second holds each port's two bytes. The file therefore puts the trip indices before the ports,
// while the telegram puts them after.
const char *const FactoryFile = "config\r\n88,88,D6,00,00;\r\n02,80,08,C0;\r\nAE081DDD12F256\r\n";
// Channels 1 A, 2 A, OFF, 8 A; trip indices 4, 1, 0, 0; 21,4 V; loeschen bit set by the module.
const char *const ReplyFields = "21 80 D6 05 C1 0A 42 14 00 31 2E 30 35";



// Reference config that the module's config is compared against after entering factory settings or
// loading the factory file.
TwoPortConfig factory()
{
    TwoPortConfig c;
    c.applyFactorySettings();
    return c;
}

} // namespace

class tst_TwoPortModule : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void factorySettingsWritten();
    void readAccepted();
    void readClearsTheFieldsFirst();
    void readRejected_data();
    void readRejected();
    void writeRefused_data();
    void writeRefused();
    void retryReadsTheControlsAgain();
    void userChoiceHidesItsMarkerOnly_data();
    void userChoiceHidesItsMarkerOnly();
    void factorySettingsEntered();
    void load_data();
    void load();
    void loadStoppedByText();
    void saveRefused();
    void saveAndLoadBack();
    void closeStopsAndResets();

private:
    FakeLine *line_ = nullptr;
    TwoPortModule *module_ = nullptr;
    // Built on references to *module_ and *line_, so cleanup deletes it before them.
    ConfigMachinery *machinery_ = nullptr;
    // Files from the load and save tests land here; the directory lives as long as the test
    // object, across all tests.
    QTemporaryDir dir_;
};

void tst_TwoPortModule::init()
{
    line_ = new FakeLine;
    module_ = new TwoPortModule;
    // The lambda returns the same Port every time the machinery asks for the port name.
    machinery_ = new ConfigMachinery(*module_, *line_, [] { return Port; });
}

void tst_TwoPortModule::cleanup()
{
    // The machinery goes first because it holds references to the module and the line.
    delete machinery_;
    delete module_;
    delete line_;
}

void tst_TwoPortModule::factorySettingsWritten()
{
    machinery_->enterFactorySettings();
    // The single reply byte equals the last byte of the factory telegram, which is what the
    // machinery accepts as acknowledgement.
    line_->replies << hexBytes("AF");   // the telegram's check byte
    machinery_->write();
    settle(machinery_->protocol());
    QCOMPARE(line_->written, QByteArrayList{sample::twoPortFactoryWrite()});
    QCOMPARE(machinery_->protocol().statusLine().text(), QStringLiteral("Übertragung erfolgreich!"));
    // A successful write leaves no markers.
    QVERIFY(!module_->markers().any());
}

void tst_TwoPortModule::readAccepted()
{
    QSignalSpy changes(module_, &TwoPortModule::configChanged);
    // Set so the test can show that the read clears it and the reply's bit 6 does not set it
    // again.
    module_->config().loeschen = true;   // the read button unchecks it first
    line_->replies << sample::twoPortReply(hexBytes(ReplyFields));
    machinery_->read();
    settle(machinery_->protocol());

    // At least two signals, because the read first empties the config and then enters the reply.
    QVERIFY(changes.size() >= 2);   // emptied, then filled

    TwoPortConfig expected;
    // Currents come from the first two field bytes, low nibble first. 0x21 gives channel 1 one and
    // channel 2 two; 0x80 gives channel 3 zero (OFF) and channel 4 eight. The trip bytes 0x14 0x00
    // likewise give 4, 1, 0, 0.
    setChannel(expected, 0, 1, 5, 4);             // 1 A, "1,5"
    setChannel(expected, 1, 2, 3, 1);             // 2 A, "0,2"
    setChannel(expected, 2, 0, 0, NoSelection);   // OFF: empty list
    setChannel(expected, 3, 8, 1, 0);             // 8 A, "0,1"
    // Threshold byte D6 is 214, taken modulo 200 as item 14, which is 21,4 V.
    expected.powerGood = 14;
    // Port 1 byte 2 is C1; its bit 6 (0x40) belongs to loeschen and is dropped, leaving the flags.
    expected.port[0] = {0x05, LowInputVoltage | InvertOutput};
    expected.port[1] = {0x0A, HardwareFault};
    // Port 2 byte 2 is 0x42, and its bit 6 sets programmieren.
    expected.programmieren = true;
    expected.loeschen = false;   // bit 6 of port1Byte2 is not taken over
    QCOMPARE(module_->config(), expected);

    // Offsets 11 to 14 of the reply.
    QCOMPARE(machinery_->protocol().statusLine().versionText(), QStringLiteral("SW: 1.05"));

    // The write that follows sends what was read, loeschen still unchecked.
    line_->replies << QByteArray(1, char(0x00));
    machinery_->write();
    settle(machinery_->protocol());
    QCOMPARE(line_->written.size(), 2);
    // mid(2, 9) skips FF F3 and takes the nine payload bytes. Port 1 byte 2 goes out as 81, which
    // is C1 with bit 6 cleared because loeschen stayed false; port 2 keeps 42.
    QCOMPARE(line_->written.at(1).mid(2, 9), hexBytes("21 80 D6 05 81 0A 42 14 00"));
}

void tst_TwoPortModule::readClearsTheFieldsFirst()
{
    machinery_->enterFactorySettings();
    module_->config().loeschen = true;
    machinery_->protocol().statusLine().setVersionText(QStringLiteral("SW: 9.99"));
    // No reply is queued, so only the clearing done before the send can change the config.
    machinery_->read();
    settle(machinery_->protocol());   // the module does not answer

    QCOMPARE(module_->config(), TwoPortConfig());   // loeschen too
}

void tst_TwoPortModule::readRejected_data()
{
    QTest::addColumn<QByteArray>("reply");
    const QByteArray fields = hexBytes(ReplyFields);
    // Twenty-nine bytes is one short of the least length checkReply accepts.
    QTest::newRow("29 bytes") << sample::twoPortReply(fields, 0x15, 29);
    // Offset 1 must hold type 0x15; 0x17 and 0x11 are refused although the fields are valid.
    QTest::newRow("single-port type 17") << sample::twoPortReply(fields, 0x17);
    QTest::newRow("single-port type 11") << sample::twoPortReply(fields, 0x11);
    QByteArray check = sample::twoPortReply(fields);
    // Flipping bit 7 of the check byte at offset 28 keeps length and type valid, so only the check
    // fails.
    check[28] = char(quint8(check.at(28)) ^ 0x80);
    QTest::newRow("wrong check byte") << check;
    // An empty reply stands for no answer at all.
    QTest::newRow("silence") << QByteArray();
}

void tst_TwoPortModule::readRejected()
{
    QFETCH(QByteArray, reply);
    line_->replies << reply;
    machinery_->read();
    settle(machinery_->protocol());
    // A rejected reply enters nothing, so the config stays as the read's clearing left it, and a
    // retry series starts.
    QCOMPARE(module_->config(), TwoPortConfig());   // as the read button left it
    QVERIFY(machinery_->protocol().retryActive());

    // A retry that gets the right answer ends the series.
    line_->replies << sample::twoPortReply(hexBytes(ReplyFields));
    // retryTick is called directly, so no timer is involved.
    machinery_->protocol().retryTick();
    settle(machinery_->protocol());
    QVERIFY(!machinery_->protocol().retryActive());
    // Channel 4's 8 A comes from the reply's 0x80 byte, showing the retry's reply was entered.
    QCOMPARE(module_->config().current[3], 8);
}

void tst_TwoPortModule::writeRefused_data()
{
    QTest::addColumn<QList<int>>("emptyChannels");
    QTest::addColumn<bool>("emptyPowerGood");
    QTest::newRow("k3 and threshold: both marked at once") << QList<int>{2} << true;
    QTest::newRow("k2 and k4") << QList<int>{1, 3} << false;
    QTest::newRow("everything: five markers") << QList<int>{0, 1, 2, 3} << true;
}

void tst_TwoPortModule::writeRefused()
{
    QFETCH(QList<int>, emptyChannels);
    QFETCH(bool, emptyPowerGood);
    machinery_->enterFactorySettings();
    // Both the current and the trip list are emptied, as in a freshly cleared config.
    for (int ch : emptyChannels) {
        module_->config().selectCurrent(ch, NoSelection);
        module_->config().fillTripTimes(ch, NoSelection);
    }
    if (emptyPowerGood)
        module_->config().selectPowerGood(NoSelection);

    machinery_->write();
    settle(machinery_->protocol());
    // A refused write sends nothing and marks every empty channel and an empty threshold at once,
    // not just the first it finds.
    QVERIFY(line_->calls.isEmpty());
    const Markers m = module_->markers();
    for (int ch = 0; ch < ChannelCount; ++ch)
        QCOMPARE(m.channel[ch], emptyChannels.contains(ch));
    QCOMPARE(m.powerGood, emptyPowerGood);
}

void tst_TwoPortModule::retryReadsTheControlsAgain()
{
    machinery_->enterFactorySettings();
    machinery_->write();
    // Nothing is queued, so the factory telegram goes unacknowledged and retries start.
    settle(machinery_->protocol());   // not acknowledged
    QVERIFY(machinery_->protocol().retryActive());
    module_->chooseCurrent(1, 0);   // channel 2 OFF while the retries run
    // The first retry meets silence; the second gets 2F.
    line_->replies << QByteArray() << hexBytes("2F");
    machinery_->protocol().retryTick();
    settle(machinery_->protocol());
    machinery_->protocol().retryTick();
    settle(machinery_->protocol());
    // The first write plus two retries.
    QCOMPARE(line_->written.size(), 3);
    QCOMPARE(line_->written.at(0), sample::twoPortFactoryWrite());
    // The last retry carries the changed channel 2, 08 instead of 88 in the first current byte,
    // and a new check byte 2F. A retry builds its telegram from the config as it is when the retry
    // runs.
    QCOMPARE(line_->written.at(2), hexBytes("FF F3 08 88 D6 02 80 08 C0 00 00 DD EE 2F"));
    QVERIFY(!machinery_->protocol().retryActive());   // acknowledged by the new check byte
}

void tst_TwoPortModule::userChoiceHidesItsMarkerOnly_data()
{
    QTest::addColumn<int>("channel");   // -1: the threshold
    QTest::addColumn<int>("item");
    QTest::newRow("3 A for channel 1") << 0 << 3;
    QTest::newRow("OFF for channel 4") << 3 << 0;
    // Threshold items count tenths of a volt above 20,0 V, so item 20 is 22,0 V, just as item 14
    // is 21,4 V.
    QTest::newRow("threshold 22,0") << -1 << 20;
}

void tst_TwoPortModule::userChoiceHidesItsMarkerOnly()
{
    QFETCH(int, channel);
    QFETCH(int, item);
    // No factory settings are entered first, so the default empty config is refused with four
    // channel markers and the threshold marker.
    machinery_->write();
    settle(machinery_->protocol());   // everything empty: five markers
    Markers expected = module_->markers();
    QVERIFY(expected.any());
    QSignalSpy changes(module_, &TwoPortModule::configChanged);

    if (channel < 0) {
        module_->choosePowerGood(item);
        expected.powerGood = false;
        QCOMPARE(module_->config().powerGood, item);
    } else {
        // chooseCurrent also rebuilds the trip list for the new current and selects its last
        // entry, count minus one.
        module_->chooseCurrent(channel, item);
        expected.channel[channel] = false;
        QCOMPARE(module_->config().current[channel], item);
        QCOMPARE(module_->config().tripTimeCount[channel], tripTimeCountFor(item));
        QCOMPARE(module_->config().tripTime[channel], tripTimeCountFor(item) - 1);
    }
    // Only the chosen field's marker goes; the other four stay.
    QCOMPARE(module_->markers(), expected);
    // One change signal, and nothing is sent on the line.
    QCOMPARE(changes.size(), 1);
    QVERIFY(line_->calls.isEmpty());
}

void tst_TwoPortModule::factorySettingsEntered()
{
    machinery_->write();
    settle(machinery_->protocol());   // refused: five markers
    QVERIFY(module_->markers().any());
    QSignalSpy changes(module_, &TwoPortModule::configChanged);
    // Entering factory settings fills every field, so all markers go, with a single change signal.
    machinery_->enterFactorySettings();
    QVERIFY(!module_->markers().any());
    QCOMPARE(module_->config(), factory());
    QCOMPARE(changes.size(), 1);
}

void tst_TwoPortModule::load_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("status");

    QTest::newRow("correct") << QByteArray(FactoryFile) << QStringLiteral("Datei korrekt eingelesen");
    // Four values on the first line and two on the second are refused with C11.
    QTest::newRow("single-port file") << QByteArray("config\r\nAA,AA,D6,07;\r\nAA,C0;\r\nAE081DDD12F256\r\n")
                                      << QStringLiteral("Datei fehlerhaft C11");
    // Only the capital C on the first line differs from FactoryFile, yet the load fails with C12.
    QTest::newRow("Config") << QByteArray("Config\r\n88,88,D6,00,00;\r\n02,80,08,C0;\r\nAE081DDD12F256\r\n")
                            << QStringLiteral("Datei fehlerhaft C12");
    // Without the closing line, the load fails with C13.
    QTest::newRow("marker line missing") << QByteArray("config\r\n88,88,D6,00,00;\r\n02,80,08,C0;\r\n")
                                         << QStringLiteral("Datei fehlerhaft C13");
}

void tst_TwoPortModule::load()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, status);
    // Each row writes its own file, named after its data tag.
    const QString path = dir_.filePath(QStringLiteral("load-%1.txt").arg(QTest::currentDataTag()));
    QVERIFY(writeAll(path, contents));
    QSignalSpy changes(module_, &TwoPortModule::configChanged);

    const configfile::LoadResult result = machinery_->loadFrom(path);
    QCOMPARE(machinery_->protocol().statusLine().text(), status);
    // A failed load leaves the config empty, as the load cleared it; a correct load equals
    // factory().
    QCOMPARE(module_->config(), result.ok() ? factory() : TwoPortConfig());
    // Exactly one change signal, whether the load succeeds or not.
    QCOMPARE(changes.size(), 1);
}

void tst_TwoPortModule::loadStoppedByText()
{
    const QString path = dir_.filePath("nothex.txt");
    // 'X' is not hexadecimal, so parsing stops at the third value of the first line.
    QVERIFY(writeAll(path, "config\r\n12,34,DX,00,00;\r\n02,80,08,C0;\r\nAE081DDD12F256\r\n"));
    const configfile::LoadResult result = machinery_->loadFrom(path);
    // The result names the offending text itself, not only that the load failed.
    QVERIFY(result.notHexadecimal);
    QCOMPARE(result.invalidText, QStringLiteral("DX"));
    // The currents before the bad text were entered; the trip-time lists are not rebuilt.
    QCOMPARE(module_->config().current, (std::array<int, 4>{2, 1, 4, 3}));
    QCOMPARE(module_->config().tripTimeCount, (std::array<int, 4>{0, 0, 0, 0}));
    // The threshold comes after the bad text and stays empty.
    QCOMPARE(module_->config().powerGood, NoSelection);
}

void tst_TwoPortModule::saveRefused()
{
    machinery_->enterFactorySettings();
    module_->config().selectCurrent(1, NoSelection);
    module_->config().selectPowerGood(NoSelection);
    // prepareSave checks like a write does: the empty channel 2 and the empty threshold refuse the
    // save and are marked.
    QVERIFY(!machinery_->prepareSave());
    Markers expected;
    expected.channel[1] = true;
    expected.powerGood = true;
    QCOMPARE(module_->markers(), expected);

    // Choosing values clears those markers, and prepareSave then passes.
    module_->chooseCurrent(1, 8);
    module_->choosePowerGood(14);
    QVERIFY(machinery_->prepareSave());
    QVERIFY(!module_->markers().any());
}

void tst_TwoPortModule::saveAndLoadBack()
{
    machinery_->enterFactorySettings();
    QVERIFY(machinery_->prepareSave());
    const QString path = dir_.filePath("saved.txt");
    // The saved file matches FactoryFile byte for byte, CRLF line ends included.
    QVERIFY(machinery_->saveTo(path));
    QCOMPARE(readAll(path), QByteArray(FactoryFile));

    // Round trip through the dialog's own load.
    machinery_->close();
    // close resets the config to its default before the file is loaded back.
    QCOMPARE(module_->config(), TwoPortConfig());
    QVERIFY(machinery_->loadFrom(path).ok());
    QCOMPARE(module_->config(), factory());

    // Saving into a folder that does not exist fails, and the file saved earlier stays as it was.
    QVERIFY(!machinery_->saveTo(dir_.filePath("missing/folder/saved.txt")));
    QCOMPARE(readAll(path), QByteArray(FactoryFile));
}

void tst_TwoPortModule::closeStopsAndResets()
{
    machinery_->enterFactorySettings();
    // Set so the reset can be seen clearing it; factory settings already set programmieren, since
    // port 2 byte 2 of the factory telegram is C0.
    module_->config().loeschen = true;
    machinery_->write();
    settle(machinery_->protocol());   // not acknowledged: retries run
    QVERIFY(machinery_->protocol().retryActive());

    // close stops the retry series and resets both the config and the markers.
    machinery_->close();
    QVERIFY(!machinery_->protocol().retryActive());
    QCOMPARE(module_->config(), TwoPortConfig());   // loeschen and programmieren too
    QVERIFY(!module_->markers().any());
}

QTEST_GUILESS_MAIN(tst_TwoPortModule)
#include "tst_twoportmodule.moc"
