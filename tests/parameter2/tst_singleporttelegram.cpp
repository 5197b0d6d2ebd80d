/*
 * Checks the single-port telegram functions against fixed byte sequences. It covers building the
 * 12-byte write telegram from a SinglePortConfig, refusing it when a list has no selection,
 * mapping trip-delay indices to and from their 16-bit codes, judging a read reply, and entering a
 * reply's fields back into a configuration. Each data-driven slot has an X_data table whose
 * columns X fetches by name, so column names and types must match between the two. Replies come
 * from the shared sample builder, which is first held to one reply written out by hand, and the
 * later reply tests rely on it.
 */
#include "parameter2/singleportconfig.h"
#include "parameter2/singleporttelegram.h"
#include "config/configtelegram.h"
#include "support/hexbytes.h"
#include "support/sampletelegrams.h"

#include <QtTest>

using namespace singleport;
namespace tg = singleporttelegram;

// Both types travel through QTest data columns and QFETCH, which need them declared as metatypes.
Q_DECLARE_METATYPE(ModuleVariant)
Q_DECLARE_METATYPE(tg::ReplyVerdict)

namespace {

// A configuration with every list selected from the given indices.
SinglePortConfig configOf(std::array<int, 4> channels, int powerGood, int tripDelay, quint8 events, quint8 mask2)
{
    // No rebuildChannelLists call is made, so the channel indices select from the lists a
    // default-constructed config holds.
    SinglePortConfig c;
    for (int i = 0; i < 4; ++i)
        c.selectCurrent(i, channels[i]);
    c.selectPowerGood(powerGood);
    c.selectTripDelay(tripDelay);
    c.events = events;
    // The whole mask2 value is handed over with the second argument true; the rows below show
    // which of its bits actually reach the telegram.
    c.setSignalMask2(mask2, true);
    return c;
}

} // namespace

// QTest runs each private slot, and a slot named X_data supplies the rows for slot X.
class tst_SinglePortTelegram : public QObject
{
    Q_OBJECT
private slots:
    void writeTelegram_data();
    void writeTelegram();
    void writeRefusedWhenAListIsEmpty_data();
    void writeRefusedWhenAListIsEmpty();
    void tripTimeCodes_data();
    void tripTimeCodes();
    void receivedTripDelay_data();
    void receivedTripDelay();
    void sampleBuilderMatchesOracle();
    void replyCheck_data();
    void replyCheck();
    void enterReply_data();
    void enterReply();
    void enterReplyKeepsRelease_data();
    void enterReplyKeepsRelease();
};

void tst_SinglePortTelegram::writeTelegram_data()
{
    QTest::addColumn<SinglePortConfig>("config");
    QTest::addColumn<QByteArray>("telegram");

    // Each factory row rebuilds the variant's channel lists before applying its factory settings,
    // so the settings select from that variant's lists. FourChannel10A and FourChannel6A then
    // differ only in the two channel bytes, AA AA against 66 66.
    SinglePortConfig factory10;
    factory10.rebuildChannelLists(ModuleVariant::FourChannel10A);
    factory10.applyFactorySettings(ModuleVariant::FourChannel10A);
    QTest::newRow("factory settings FourChannel10A")
        << factory10 << hexBytes("FF F3 AA AA D6 AA C0 0F 9F DD EE 1F");

    SinglePortConfig factory6;
    factory6.rebuildChannelLists(ModuleVariant::FourChannel6A);
    factory6.applyFactorySettings(ModuleVariant::FourChannel6A);
    QTest::newRow("factory settings FourChannel6A")
        << factory6 << hexBytes("FF F3 66 66 D6 AA C0 0F 9F DD EE 1F");

    SinglePortConfig factory2x10;
    factory2x10.rebuildChannelLists(ModuleVariant::TwoChannel10A);
    factory2x10.applyFactorySettings(ModuleVariant::TwoChannel10A);
    // The second channel byte holds 66, the value FourChannel6A's factory row has there, while the
    // first keeps AA; the check byte changes with it.
    QTest::newRow("factory settings TwoChannel10A: hidden channels 3 and 4 at 6 A")
        << factory2x10 << hexBytes("FF F3 AA 66 D6 AA C0 0F 9F DD EE D3");

    // All indices zero give channel bytes 00 00, power-good byte C8 (20,0 V) and trip code 00 03
    // (0,1 s).
    QTest::newRow("all OFF, 20,0 V, 0,1 s, no boxes")
        << configOf({0, 0, 0, 0}, 0, 0, 0x00, 0x00) << hexBytes("FF F3 00 00 C8 00 00 00 03 DD EE F8");
    QTest::newRow("0,5 s is code 0x0013")
        << configOf({0, 0, 0, 0}, 0, 1, 0x00, 0x00) << hexBytes("FF F3 00 00 C8 00 00 00 13 DD EE E8");
    // Channels pack two to a byte, the odd channel in the low nibble, so {3,1,0,2} gives 0x13 and
    // 0x20. Power-good index 40 gives F0, which is 200 + 40 in 0.1 V steps from 20,0 V, and trip
    // index 8 gives 5D BF.
    QTest::newRow("channel 1 low nibble, 24,0 V, 600,0 s, every flag")
        << configOf({3, 1, 0, 2}, 40, 8, 0x55, 0xE3) << hexBytes("FF F3 13 20 F0 55 E3 5D BF DD EE A4");
    QTest::newRow("loeschen sets bit 5 only, 20,1 V, 50,0 s")
        << configOf({5, 10, 10, 0}, 1, 6, 0x0F, 0x20) << hexBytes("FF F3 A5 0A C9 0F 20 07 CF DD EE B2");
    // A mask of only bits 2 to 4 yields the same bytes as the all-zero row.
    QTest::newRow("bits 2 to 4 of signalMask2 are never sent")
        << configOf({0, 0, 0, 0}, 0, 0, 0x00, 0x1C) << hexBytes("FF F3 00 00 C8 00 00 00 03 DD EE F8");
}

void tst_SinglePortTelegram::writeTelegram()
{
    QFETCH(SinglePortConfig, config);
    QFETCH(QByteArray, telegram);

    const auto built = tg::writeTelegram(config);
    QVERIFY(built.has_value());
    QCOMPARE(built->toHex(' ').toUpper(), telegram.toHex(' ').toUpper());
}

void tst_SinglePortTelegram::writeRefusedWhenAListIsEmpty_data()
{
    QTest::addColumn<int>("emptyList");   // 0..3 channels, 4 power good, 5 trip delay
    for (int i = 0; i < 4; ++i)
        QTest::addRow("channel %d without a selection", i + 1) << i;
    QTest::newRow("power good without a selection") << 4;
    QTest::newRow("trip delay without a selection") << 5;
}

void tst_SinglePortTelegram::writeRefusedWhenAListIsEmpty()
{
    QFETCH(int, emptyList);
    // The base config writes, so the refusal below can only come from the one list emptied
    // afterwards.
    SinglePortConfig c = configOf({1, 2, 3, 4}, 14, 7, 0xAA, 0xC0);
    QVERIFY(tg::writeTelegram(c).has_value());
    if (emptyList < 4)
        c.selectCurrent(emptyList, NoSelection);
    else if (emptyList == 4)
        c.selectPowerGood(NoSelection);
    else
        c.selectTripDelay(NoSelection);
    // The refusal shows as an empty optional, with no telegram at all.
    QVERIFY(!tg::writeTelegram(c).has_value());
}

void tst_SinglePortTelegram::tripTimeCodes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("caption");
    QTest::newRow("0,1 s") << 0 << 0x0003 << "0,1";
    QTest::newRow("0,5 s") << 1 << 0x0013 << "0,5";
    QTest::newRow("1,0 s") << 2 << 0x0027 << "1,0";
    QTest::newRow("2,0 s") << 3 << 0x004F << "2,0";
    QTest::newRow("5,0 s") << 4 << 0x00C7 << "5,0";
    QTest::newRow("10,0 s") << 5 << 0x018F << "10,0";
    QTest::newRow("50,0 s") << 6 << 0x07CF << "50,0";
    QTest::newRow("100,0 s") << 7 << 0x0F9F << "100,0";
    QTest::newRow("600,0 s") << 8 << 0x5DBF << "600,0";
}

void tst_SinglePortTelegram::tripTimeCodes()
{
    QFETCH(int, index);
    QFETCH(int, code);
    QFETCH(QString, caption);
    // Each row checks index to code, code back to the same index, and that index's caption in
    // tripDelayItems().
    QCOMPARE(int(tg::tripTimeCode(index)), code);
    QCOMPARE(tg::tripDelayIndex(quint16(code)), index);
    QCOMPARE(tripDelayItems().at(index), caption);
}

void tst_SinglePortTelegram::receivedTripDelay_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("index");
    // Codes not in the table map to index 7, the 100,0 s entry, rather than to no selection. The
    // enterReply row whose trip code is 00 00 relies on the same fallback.
    QTest::newRow("0x0000 is 25 ms, not in the list") << 0x0000 << 7;
    QTest::newRow("0x0004 is 125 ms, not in the list") << 0x0004 << 7;
    QTest::newRow("0xFFFF is not in the list") << 0xFFFF << 7;
    QTest::newRow("0x5DBF selects 600,0") << 0x5DBF << 8;
    QTest::newRow("0x0003 selects 0,1") << 0x0003 << 0;
}

void tst_SinglePortTelegram::receivedTripDelay()
{
    QFETCH(int, code);
    QFETCH(int, index);
    QCOMPARE(tg::tripDelayIndex(quint16(code)), index);
}

// A reply written out by hand, check byte included: the independent oracle of the reply's
// wire format, which sampleBuilderMatchesOracle holds the shared builder to. The other
// replies are built (support/sampletelegrams.h).
static const char *const Reply17 = "E4 17 34 12 C8 05 03 00 C7 31 2E 30 35 00 00 00 00 00 00 00 00 00 00 00 00 00 35";
// The type byte names the variant (0x19 FourChannel6A, 0x13 TwoChannel10A, 0x11 TwoChannel6A, as
// replyCheck_data expects), the seven bytes are the fields, and the text is the version.
static QByteArray reply19() { return sample::singlePortReply(0x19, hexBytes("66 66 D6 AA C0 0F 9F") + "2.10", '\x11'); }
static QByteArray reply13() { return sample::singlePortReply(0x13, hexBytes("AA AA F0 FF FF 00 00") + "ABCD"); }
static QByteArray reply11() { return sample::singlePortReply(0x11, hexBytes("BB FF FF 00 42 00 00") + "0000"); }

void tst_SinglePortTelegram::sampleBuilderMatchesOracle()
{
    // With default arguments the builder must reproduce Reply17 exactly, check byte included. With
    // the fourth argument true it appends E4 16 after the check byte.
    QCOMPARE(sample::singlePortReply(0x17, hexBytes("34 12 C8 05 03 00 C7") + "1.05"), hexBytes(Reply17));
    QCOMPARE(sample::singlePortReply(0x17, hexBytes("34 12 C8 05 03 00 C7") + "1.05", '\0', true),
             hexBytes(Reply17) + hexBytes("E4 16"));
}

void tst_SinglePortTelegram::replyCheck_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<tg::ReplyVerdict>("verdict");
    QTest::addColumn<bool>("variantNamed");
    QTest::addColumn<ModuleVariant>("variant");

    using V = tg::ReplyVerdict;
    // Reply17 is 27 bytes, the minimum accepted, with its check byte at offset 26.
    QTest::newRow("FourChannel10A, 27 bytes") << hexBytes(Reply17) << V::Accepted << true << ModuleVariant::FourChannel10A;
    QTest::newRow("FourChannel6A, 27 bytes") << reply19() << V::Accepted << true << ModuleVariant::FourChannel6A;
    QTest::newRow("TwoChannel10A") << reply13() << V::Accepted << true << ModuleVariant::TwoChannel10A;
    QTest::newRow("TwoChannel6A") << reply11() << V::Accepted << true << ModuleVariant::TwoChannel6A;
    QTest::newRow("end pair and more after the check byte")
        << hexBytes(Reply17) + hexBytes("E4 16 55 55") << V::Accepted << true << ModuleVariant::FourChannel10A;
    QTest::newRow("empty") << QByteArray() << V::TooShort << false << ModuleVariant::FourChannel10A;
    QTest::newRow("26 bytes") << hexBytes(Reply17).left(26) << V::TooShort << false << ModuleVariant::FourChannel10A;
    // Each of the following rows corrupts one byte of a good reply to reach one verdict.
    QByteArray start = hexBytes(Reply17);
    start[0] = char(0xE5);
    QTest::newRow("start byte E5") << start << V::WrongStartByte << false << ModuleVariant::FourChannel10A;
    QByteArray twoPort = hexBytes(Reply17);
    twoPort[1] = char(0x15);
    QTest::newRow("two-port type 15") << twoPort << V::WrongType << false << ModuleVariant::FourChannel10A;
    QByteArray t18 = hexBytes(Reply17);
    t18[1] = char(0x18);
    QTest::newRow("type 18") << t18 << V::WrongType << false << ModuleVariant::FourChannel10A;
    // Once length, start byte and type pass, the variant is named even though the check byte is
    // wrong. Rows rejected earlier name none.
    QByteArray badCheck = reply11();
    badCheck[26] = char(0xF8);
    QTest::newRow("TwoChannel6A with a wrong check byte names its variant")
        << badCheck << V::WrongCheckByte << true << ModuleVariant::TwoChannel6A;
    QByteArray badPayload = reply19();
    badPayload[20] = char(0x10);
    QTest::newRow("byte 20 (not interpreted) still covered by the check byte")
        << badPayload << V::WrongCheckByte << true << ModuleVariant::FourChannel6A;
    QByteArray shortAndWrongStart = hexBytes(Reply17).left(20);
    shortAndWrongStart[0] = 0;
    QTest::newRow("length is tested before the start byte")
        << shortAndWrongStart << V::TooShort << false << ModuleVariant::FourChannel10A;
}

void tst_SinglePortTelegram::replyCheck()
{
    QFETCH(QByteArray, reply);
    QFETCH(tg::ReplyVerdict, verdict);
    QFETCH(bool, variantNamed);
    QFETCH(ModuleVariant, variant);

    const tg::ReplyCheck check = tg::checkReply(reply);
    QCOMPARE(check.verdict, verdict);
    // accepted() must agree with the verdict, and variant must be set exactly when the row says
    // so.
    QCOMPARE(check.accepted(), verdict == tg::ReplyVerdict::Accepted);
    QCOMPARE(check.variant.has_value(), variantNamed);
    if (variantNamed)
        QCOMPARE(*check.variant, variant);
}

void tst_SinglePortTelegram::enterReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<ModuleVariant>("listsFor");
    QTest::addColumn<QList<int>>("channels");
    QTest::addColumn<int>("powerGood");
    QTest::addColumn<int>("tripDelay");
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("mask2");   // of the four boxes a reply sets (loeschen cleared)
    QTest::addColumn<QString>("version");

    // The field bytes 34 12 put channel 1 in the low nibble of 0x34 and channel 3 in that of 0x12,
    // giving 4, 3, 2, 1. C8 gives power-good index 0, trip code 00 C7 gives index 4 (5,0 s), and
    // the events and mask bytes 05 and 03 pass through.
    QTest::newRow("channels by nibble, 20,0 V, 5,0 s")
        << hexBytes(Reply17) << ModuleVariant::FourChannel10A << QList<int>{4, 3, 2, 1} << 0 << 4 << 0x05 << 0x03
        << "SW: 1.05";
    QTest::newRow("factory settings of FourChannel6A")
        << reply19() << ModuleVariant::FourChannel6A << QList<int>{6, 6, 6, 6} << 14 << 7 << 0xAA << 0xC0
        << "SW: 2.10";
    // The mask byte FF is entered as 0xC3 because bit 5 and bits 2 to 4 are not taken from a
    // reply. Trip code 00 00 falls back to index 7.
    QTest::newRow("24,0 V, all boxes, 25 ms selects 100,0")
        << reply13() << ModuleVariant::FourChannel10A << QList<int>{10, 10, 10, 10} << 40 << 7 << 0xFF
        << 0xC3 << "SW: ABCD";
    // The same AA channel bytes find no entry in the 6 A lists, so each channel becomes -1 while
    // the other fields are entered as before.
    QTest::newRow("10 A codes in 6 A lists leave them empty")
        << reply13() << ModuleVariant::FourChannel6A << QList<int>{-1, -1, -1, -1} << 40 << 7 << 0xFF
        << 0xC3 << "SW: ABCD";
    // Nibbles B and F and the power-good byte FF select nothing, giving -1.
    QTest::newRow("codes 11 and 15 and power good 255 select nothing")
        << reply11() << ModuleVariant::FourChannel10A << QList<int>{-1, -1, -1, -1} << -1 << 7 << 0x00
        << 0x42 << "SW: 0000";
}

void tst_SinglePortTelegram::enterReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(ModuleVariant, listsFor);
    QFETCH(QList<int>, channels);
    QFETCH(int, powerGood);
    QFETCH(int, tripDelay);
    QFETCH(int, events);
    QFETCH(int, mask2);
    QFETCH(QString, version);

    SinglePortConfig c;
    // The lists are rebuilt for listsFor, not for the reply's variant, so one reply can be entered
    // against other lists.
    c.rebuildChannelLists(listsFor);
    tg::enterReply(reply, c);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(c.channel[i], channels[i]);
    QCOMPARE(c.powerGood, powerGood);
    QCOMPARE(c.tripDelay, tripDelay);
    QCOMPARE(int(c.events), events);
    QCOMPARE(int(c.signalMask2()), mask2);
    QCOMPARE(configtelegram::versionText(reply, tg::VersionOffset), version);
}

void tst_SinglePortTelegram::enterReplyKeepsRelease_data()
{
    QTest::addColumn<bool>("releaseBefore");
    QTest::newRow("loeschen checked stays checked against bit 5 clear") << true;
    QTest::newRow("loeschen unchecked stays unchecked against bit 5 set") << false;
}

void tst_SinglePortTelegram::enterReplyKeepsRelease()
{
    QFETCH(bool, releaseBefore);
    SinglePortConfig c;
    c.releaseTripped = releaseBefore;
    // Offset 6 is 0xC0 in one reply and 0xFF (bit 5 set) in the other.
    tg::enterReply(reply19(), c);
    QCOMPARE(c.releaseTripped, releaseBefore);
    tg::enterReply(reply13(), c);
    QCOMPARE(c.releaseTripped, releaseBefore);
    // reply13's offset-6 value 0xFF sets the other four boxes, and releaseTripped keeps its value
    // regardless.
    QVERIFY(c.lowInputVoltage && c.hardwareFault && c.invertOutput && c.allowProgramming);
}

QTEST_GUILESS_MAIN(tst_SinglePortTelegram)
#include "tst_singleporttelegram.moc"
