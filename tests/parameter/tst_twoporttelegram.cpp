/*
 * Checks the two-port telegram functions on their own, with no line or machinery. writeTelegram
 * builds the 14-byte write from a TwoPortConfig or refuses it; checkReply judges a reply's length,
 * start byte, type and check byte; enterReply copies an accepted reply into a config. Replies come
 * from sample::twoPortReply built on 13 field bytes: two current bytes, threshold, two bytes per
 * port, two trip-index bytes and four version characters. sampleBuilderMatchesOracle ties that
 * builder to a reply written out by hand. Writes carry the first nine field bytes between FF F3
 * and DD EE, followed by a check byte.
 */
#include "parameter/twoporttelegram.h"
#include "config/configtelegram.h"
#include "link/frame.h"
#include "support/hexbytes.h"
#include "support/sampletelegrams.h"
#include "twoporttestsupport.h"

#include <QtTest>

using namespace twoport;
namespace telegram = twoporttelegram;
using telegram::ReplyVerdict;

// Registers ReplyVerdict so it can serve as a QTest data column and be compared with QCOMPARE.
Q_DECLARE_METATYPE(ReplyVerdict)

namespace {

// Reference config built the same way the dialog enters factory settings.
TwoPortConfig factory()
{
    TwoPortConfig c;
    c.applyFactorySettings();
    return c;
}

} // namespace

class tst_TwoPortTelegram : public QObject
{
    Q_OBJECT
private slots:
    void writeTelegram_data();
    void writeTelegram();
    void writeRefused_data();
    void writeRefused();
    void sampleBuilderMatchesOracle();
    void checkReply_data();
    void checkReply();
    void enterReply_data();
    void enterReply();
    void loeschenNeverRead_data();
    void loeschenNeverRead();
};

void tst_TwoPortTelegram::writeTelegram_data()
{
    QTest::addColumn<TwoPortConfig>("config");
    QTest::addColumn<QByteArray>("expected");

    // FF F3, currents 88 88 (all four channels 8 A), threshold D6, ports 02 80 and 08 C0, trip
    // indices 00 00, then DD EE and check byte AF.
    QTest::newRow("factory settings") << factory() << hexBytes("FF F3 88 88 D6 02 80 08 C0 00 00 DD EE AF");

    TwoPortConfig off = factory();
    off.chooseCurrent(0, 1);   // 1 A, "1,5"
    off.chooseCurrent(1, 0);   // OFF, empty list
    off.chooseCurrent(2, 2);   // 2 A, "0,5"
    // Channel k's current sits in byte k/2, even channels in the low nibble: 1 A, OFF, 2 A and 8 A
    // give 01 82. The trip indices 4, 0, 2, 0 give 04 02.
    QTest::newRow("channel 2 OFF sends 0 in the high four bits")
        << off << hexBytes("FF F3 01 82 D6 02 80 08 C0 04 02 DD EE 2A");

    // An OFF channel sends 0 for both current and trip index whatever its list holds, so this
    // telegram equals the one sent after choosing channel 2 OFF.
    TwoPortConfig stale = factory();
    setChannel(stale, 1, 0, 5, 4);   // OFF, but a list still showing "1,5"
    QTest::newRow("channel 2 OFF with a list left over sends 0")
        << stale << hexBytes("FF F3 08 88 D6 02 80 08 C0 00 00 DD EE 2F");

    TwoPortConfig release = factory();
    release.loeschen = true;
    QTest::newRow("loeschen sets bit 6 of offset 6")
        << release << hexBytes("FF F3 88 88 D6 02 C0 08 C0 00 00 DD EE EF");

    TwoPortConfig all;
    for (int ch = 0; ch < ChannelCount; ++ch) {
        all.chooseCurrent(ch, 1);
        all.selectTripTime(ch, 3);   // "1,0"
    }
    // Item 40 goes out as F0, which is 240: 200 plus the item, that is 24,0 V.
    all.selectPowerGood(40);
    all.port[0] = {0xFF, OutputFlagBits};
    all.port[1] = {0xFF, OutputFlagBits};
    all.loeschen = true;
    all.programmieren = true;
    // Trip index 3 on every channel gives 33 33, and each port's second byte carries all flag bits
    // plus bit 6, giving C3.
    QTest::newRow("every box, 1 A, 1,0 s, 24,0 V")
        << all << hexBytes("FF F3 11 11 F0 FF C3 FF C3 33 33 DD EE C3");
}

void tst_TwoPortTelegram::writeTelegram()
{
    QFETCH(TwoPortConfig, config);
    QFETCH(QByteArray, expected);
    const auto t = telegram::writeTelegram(config);
    QVERIFY(t.has_value());
    // Every accepted row has the same length: FF F3, nine payload bytes, DD EE and the check byte.
    QCOMPARE(t->size(), telegram::WriteLength);
    QCOMPARE(*t, expected);
    // The check byte covers the payload and DD EE.
    QVERIFY(frame::checkByteMatches(*t, telegram::WriteCheckOffset));
}

void tst_TwoPortTelegram::writeRefused_data()
{
    QTest::addColumn<QList<int>>("emptyChannels");
    QTest::addColumn<bool>("emptyPowerGood");
    QTest::newRow("k3 and threshold") << QList<int>{2} << true;
    QTest::newRow("k1") << QList<int>{0} << false;
    QTest::newRow("threshold") << QList<int>{} << true;
    QTest::newRow("everything") << QList<int>{0, 1, 2, 3} << true;
}

void tst_TwoPortTelegram::writeRefused()
{
    QFETCH(QList<int>, emptyChannels);
    QFETCH(bool, emptyPowerGood);
    TwoPortConfig c = factory();
    // Emptying the current alone is enough to refuse; the trip list is left as factory settings
    // made it.
    for (int ch : emptyChannels)
        c.selectCurrent(ch, NoSelection);
    if (emptyPowerGood)
        c.selectPowerGood(NoSelection);
    QVERIFY(!telegram::writeTelegram(c).has_value());
}

void tst_TwoPortTelegram::sampleBuilderMatchesOracle()
{
    // A reply written out by hand, check byte included: the independent oracle of the reply's
    // wire format. The other replies are built by support/sampletelegrams.h.
    const QByteArray byHand = hexBytes("E4 15 21 80 D6 05 C1 0A 42 14 00 31 2E 30 35 00 00 00 00 00 00 00 00 00 00 00 00 00 F5 E4 16");
    QCOMPARE(telegram::checkReply(byHand), ReplyVerdict::Accepted);
    // With default arguments the builder yields these 31 bytes: E4 15, the fields, zeros through
    // offset 27, the check byte at 28 and E4 16. "1.05" appended as text fills the four version
    // characters.
    QCOMPARE(sample::twoPortReply(hexBytes("21 80 D6 05 C1 0A 42 14 00") + "1.05"), byHand);
}

void tst_TwoPortTelegram::checkReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<ReplyVerdict>("verdict");

    const QByteArray fields = hexBytes("88 88 D6 02 80 08 C0 00 00 31 2E 30 35");
    // Thirty bytes is the least length accepted; 29 is TooShort even though it still holds the
    // check byte at offset 28.
    QTest::newRow("exactly 30 bytes") << sample::twoPortReply(fields, 0x15, 30) << ReplyVerdict::Accepted;
    QTest::newRow("31 bytes with the end pair") << sample::twoPortReply(fields, 0x15, 31) << ReplyVerdict::Accepted;
    QTest::newRow("50 bytes") << sample::twoPortReply(fields, 0x15, 50) << ReplyVerdict::Accepted;
    QTest::newRow("29 bytes") << sample::twoPortReply(fields, 0x15, 29) << ReplyVerdict::TooShort;
    QTest::newRow("empty") << QByteArray() << ReplyVerdict::TooShort;

    QByteArray start = sample::twoPortReply(fields);
    // Offset 0 must be E4, as in the hand-written reply.
    start[0] = char(0xE5);
    QTest::newRow("start byte E5") << start << ReplyVerdict::WrongStartByte;

    // Only 0x15 passes at offset 1; each of these types, zero included, gives WrongType.
    for (quint8 type : {0x11, 0x13, 0x17, 0x19, 0x14, 0x00})
        QTest::addRow("type %02X", type) << sample::twoPortReply(fields, type) << ReplyVerdict::WrongType;

    QByteArray check = sample::twoPortReply(fields);
    check[28] = char(quint8(check.at(28)) ^ 0x01);
    QTest::newRow("check byte wrong") << check << ReplyVerdict::WrongCheckByte;

    QByteArray covered = sample::twoPortReply(fields);
    // Offset 27 lies in the zero padding but is still covered by the check byte, so changing it
    // alone fails the check.
    covered[27] = char(0x55);
    QTest::newRow("offset 27 is covered") << covered << ReplyVerdict::WrongCheckByte;

    QByteArray end = sample::twoPortReply(fields);
    // The closing pair at offsets 29 and 30 is not examined.
    end[29] = char(0x00);
    end[30] = char(0x00);
    QTest::newRow("end pair not examined") << end << ReplyVerdict::Accepted;
}

void tst_TwoPortTelegram::checkReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(ReplyVerdict, verdict);
    QCOMPARE(telegram::checkReply(reply), verdict);
    // isAccepted agrees with checkReply on every row.
    QCOMPARE(telegram::isAccepted(reply), verdict == ReplyVerdict::Accepted);
}

void tst_TwoPortTelegram::enterReply_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<TwoPortConfig>("expected");
    QTest::addColumn<QString>("version");

    {
        TwoPortConfig e;
        setChannel(e, 0, 1, 5, 4);             // 1 A, "1,5"
        setChannel(e, 1, 2, 3, NoSelection);   // 2 A, index 3 beyond its list
        setChannel(e, 2, 3, 2, 0);             // 3 A, "0,1"
        setChannel(e, 3, 8, 1, NoSelection);   // 8 A, index 2 beyond its list
        e.powerGood = 14;
        e.port[0] = {0x15, 0x83};
        e.port[1] = {0x2A, 0x01};
        e.programmieren = true;
        // 21 83 give currents 1, 2, 3 and 8 A, and 34 20 give trip indices 4, 3, 0 and 2. A 2 A
        // list has 3 entries and an 8 A list has 1, so indices 3 and 2 fall beyond and become
        // NoSelection. Port bytes C3 and 41 leave flags 0x83 and 0x01, and 41's bit 6 sets
        // programmieren.
        QTest::newRow("mixed currents, indices beyond their lists")
            << hexBytes("21 83 D6 15 C3 2A 41 34 20 31 2E 30 35") << e << QStringLiteral("SW: 1.05");
    }
    {
        TwoPortConfig e;
        setChannel(e, 0, 0, 0, NoSelection);             // OFF: empty list
        setChannel(e, 1, NoSelection, 1, 0);             // code 9: no current, "0,1"
        setChannel(e, 2, 5, 1, NoSelection);             // 5 A, index 5
        setChannel(e, 3, 4, 2, 1);                       // 4 A, "0,2"
        e.powerGood = 14;                                // 0x0E modulo 200
        // 90 45 give channel 1 OFF, channel 2 code 9 with a one-entry list, 5 A and 4 A; 00 15
        // give trip indices 0, 0, 5 and 1. The 0x40 in port 1 byte 2 enters nothing, because
        // loeschen is never read.
        QTest::newRow("OFF, code above 8, threshold byte 14")
            << hexBytes("90 45 0E 00 40 00 00 00 15 41 42 43 44") << e << QStringLiteral("SW: ABCD");
    }
    {
        // 88 88 and trip bytes 00 00 give every channel 8 A with the first entry of its one-entry
        // list.
        TwoPortConfig e;
        for (int ch = 0; ch < ChannelCount; ++ch)
            setChannel(e, ch, 8, 1, 0);
        e.powerGood = NoSelection;   // 255 modulo 200 is 55
        e.port[0] = {0x00, 0x80};
        e.port[1] = {0x00, 0x80};
        QTest::newRow("threshold beyond the list")
            << hexBytes("88 88 FF 00 80 00 80 00 00 30 30 30 30") << e << QStringLiteral("SW: 0000");
    }
    {
        TwoPortConfig e;
        for (int ch = 0; ch < ChannelCount; ++ch)
            setChannel(e, ch, 1, 5, ch);
        e.powerGood = 0;
        // 10 32 give each channel the trip index equal to its number; C8 is 200, which is item 0,
        // 20,0 V.
        QTest::newRow("1 A everywhere, 20,0 V")
            << hexBytes("11 11 C8 00 00 00 00 10 32 56 31 2E 30") << e << QStringLiteral("SW: V1.0");
    }
}

void tst_TwoPortTelegram::enterReply()
{
    QFETCH(QByteArray, fields);
    QFETCH(TwoPortConfig, expected);
    QFETCH(QString, version);
    const QByteArray reply = sample::twoPortReply(fields);
    QVERIFY(telegram::isAccepted(reply));
    TwoPortConfig c;   // as the read button leaves it
    telegram::enterReply(reply, c);
    QCOMPARE(c, expected);
    // The version characters read from VersionOffset are shown with the prefix "SW: ".
    QCOMPARE(configtelegram::versionText(reply, telegram::VersionOffset), version);
}

void tst_TwoPortTelegram::loeschenNeverRead_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<int>("port1Byte2");
    QTest::newRow("unchecked, module reports 40") << false << 0x40;
    QTest::newRow("unchecked, module reports C3") << false << 0xC3;
    QTest::newRow("checked, module reports 00") << true << 0x00;
}

void tst_TwoPortTelegram::loeschenNeverRead()
{
    QFETCH(bool, before);
    QFETCH(int, port1Byte2);
    // Field offset 4 is port 1 byte 2, replaced in each row.
    QByteArray fields = hexBytes("88 88 D6 02 00 08 C0 00 00 31 2E 30 35");
    fields[4] = char(port1Byte2);
    TwoPortConfig c;
    c.loeschen = before;
    telegram::enterReply(sample::twoPortReply(fields), c);
    // loeschen keeps its earlier value in both directions, whatever the reply's bit 6 says.
    QCOMPARE(c.loeschen, before);
    // The flags keep only the OutputFlagBits of the byte.
    QCOMPARE(int(c.port[0].flags), port1Byte2 & OutputFlagBits);
    QVERIFY(c.programmieren);   // bit 6 of port2Byte2 is read
}

QTEST_GUILESS_MAIN(tst_TwoPortTelegram)
#include "tst_twoporttelegram.moc"
