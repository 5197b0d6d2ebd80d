/*
 * Checks the status-telegram decoder: how two-byte measurements and rated-current nibbles become
 * text, the hand-written example decoded in full, how the module variant limits the lamps and
 * values, and which frames come out valid, with a bad check byte or ignored. Most cases patch a
 * few bytes of Example and then, when a byte covered by the check changes, recompute the check
 * byte with withCheckByte. decode returns texts as well as outcome, variant and lamps; classify
 * returns the same decision without texts, and the tests hold the two to each other.
 */
#include "link/frame.h"
#include "link/statustelegram.h"
#include "support/hexbytes.h"
#include "support/sampletelegrams.h"

#include <QtTest>

using status::Decoded;

// The sample status telegram written out by hand, check byte included: the independent
// oracle of the wire format. Every other test builds it with support/sampletelegrams.h,
// which sampleBuilderMatchesOracle holds to these bytes.
static const char *const Example =
    "E4 17 05 00 01 2C 00 96 04 D2 00 00 03 E8 00 07 04 D2 00 32 09 60 09 5B A6 00 00 00 FD E4 16";

// A status telegram of the given type with a correct check byte.
static QByteArray withCheckByte(const QByteArray &t)
{
    // Needed after patching any byte under the check, such as the status bytes at offsets 2 and 3,
    // or decode would report a bad check instead of what the case tests.
    return sample::withCheckByte(t, status::CheckOffset);
}

class tst_StatusTelegram : public QObject
{
    Q_OBJECT
private slots:
    void measurement_data();
    void measurement();
    void ratedCurrent_data();
    void ratedCurrent();
    void exampleTelegram();
    void sampleBuilderMatchesOracle();
    void twoChannelVariant();
    void rejected_data();
    void rejected();
    void lamps_data();
    void lamps();
};

void tst_StatusTelegram::measurement_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("text");
    // The two bytes are big-endian hundredths: 0x012C = 300 gives 3,00. Below 10 two decimals are
    // shown, from 10 on only one, cut: 0x04D2 = 1234 gives 12,3.
    QTest::newRow("0") << hexBytes("00 00") << " Adc" << "0,00 Adc";
    QTest::newRow("0.07") << hexBytes("00 07") << " Adc" << "0,07 Adc";
    QTest::newRow("1.5") << hexBytes("00 96") << " Adc" << "1,50 Adc";
    QTest::newRow("3") << hexBytes("01 2C") << " Adc" << "3,00 Adc";
    QTest::newRow("10") << hexBytes("03 E8") << " Adc" << "10,0 Adc";
    QTest::newRow("10.05 cut") << hexBytes("03 ED") << " Adc" << "10,0 Adc";
    QTest::newRow("12.34 cut") << hexBytes("04 D2") << " Adc" << "12,3 Adc";
    // 0x270F = 9999, that is 99,99; cutting gives 99,9, where rounding would have given 100,0.
    QTest::newRow("99.99 cut not rounded") << hexBytes("27 0F") << " Adc" << "99,9 Adc";
    QTest::newRow("0.5") << hexBytes("00 32") << " Adc" << "0,50 Adc";
    QTest::newRow("9.99") << hexBytes("03 E7") << " Adc" << "9,99 Adc";
    QTest::newRow("24 V") << hexBytes("09 60") << " Vdc" << "24,0 Vdc";
    QTest::newRow("23.95 V cut") << hexBytes("09 5B") << " Vdc" << "23,9 Vdc";
    // From 100 on: one decimal, cut, never a trailing comma.
    QTest::newRow("100.00") << hexBytes("27 10") << " Adc" << "100,0 Adc";
    QTest::newRow("100.59 cut") << hexBytes("27 4B") << " Adc" << "100,5 Adc";
    // 0xFFFF = 65535 is the most two bytes hold, so 655,3 is the longest text.
    QTest::newRow("655.35 largest") << hexBytes("FF FF") << " Adc" << "655,3 Adc";
}

void tst_StatusTelegram::measurement()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, unit);
    QFETCH(QString, text);
    // The unit comes in with its leading space and is appended as given.
    QCOMPARE(status::measurement(quint8(bytes[0]), quint8(bytes[1]), unit.toLatin1().constData()), text);
}

void tst_StatusTelegram::ratedCurrent_data()
{
    QTest::addColumn<int>("nibble");
    QTest::addColumn<QString>("text");
    // Zero reads Off rather than "0 Adc".
    QTest::newRow("0 is Off") << 0 << "Off";
    QTest::newRow("1") << 1 << "1 Adc";
    QTest::newRow("6") << 6 << "6 Adc";
    QTest::newRow("10") << 10 << "10 Adc";
    QTest::newRow("15") << 15 << "15 Adc";
}

void tst_StatusTelegram::ratedCurrent()
{
    QFETCH(int, nibble);
    QFETCH(QString, text);
    QCOMPARE(status::ratedCurrent(quint8(nibble)), text);
}

void tst_StatusTelegram::exampleTelegram()
{
    // In Example, offsets 2 and 3 are the status bytes, values follow in pairs from offset 4 (09
    // 60 = 2400 gives 24,0 Vdc), the check byte 0xFD sits at offset 28 and E4 16 closes the frame.
    const Decoded d = status::decode(hexBytes(Example));
    QCOMPARE(d.outcome, Decoded::Valid);
    QCOMPARE(d.variant, ModuleVariant::FourChannel10A);
    // Status byte 1 is 0x05, bits 0 and 2, so lamps 0 and 2 are on.
    const std::array<bool, status::LampCount> lamps{true, false, true, false, false, false, false, false, false, false};
    QCOMPARE(d.lamps, lamps);
    const std::array<QString, status::ValueCount> values{
        "3,00 Adc", "1,50 Adc", "12,3 Adc", "0,00 Adc",
        "10,0 Adc", "0,07 Adc", "12,3 Adc", "0,50 Adc",
        "24,0 Vdc", "23,9 Vdc",
        "6 Adc", "10 Adc", "Off", "Off"};
    for (int i = 0; i < status::ValueCount; ++i)
        QCOMPARE(d.values[i], values[i]);
}

void tst_StatusTelegram::sampleBuilderMatchesOracle()
{
    // toHex(' ').toUpper() yields the spaced upper-case form that Example is written in.
    QCOMPARE(sample::statusTelegram().toHex(' ').toUpper(), QByteArray(Example));
    QByteArray type19 = hexBytes(Example);
    // The builder's argument replaces only the type byte; the check byte stays 0xFD because offset
    // 1 lies outside the check.
    type19[1] = char(0x19);
    QCOMPARE(sample::statusTelegram(0x19), type19);
    // The check byte the library works out is the one written out by hand.
    QCOMPARE(frame::checkByte(hexBytes(Example), status::CheckOffset), quint8(0xFD));
}

void tst_StatusTelegram::twoChannelVariant()
{
    // Offset 1 is not covered by the check byte, so the example stays valid as 0x11.
    QByteArray t = hexBytes(Example);
    t[1] = char(0x11);
    QCOMPARE(status::decode(t).outcome, Decoded::Valid);
    // 0xF5 sets bits 0 and 2 and the whole high nibble; offset 2 is under the check, hence
    // withCheckByte below.
    t[2] = char(0xF5);   // channel 3 and 4 bits are ignored
    const Decoded d = status::decode(withCheckByte(t));
    QCOMPARE(d.outcome, Decoded::Valid);
    QCOMPARE(d.variant, ModuleVariant::TwoChannel6A);
    QVERIFY(d.lamps[status::Ovc1] && d.lamps[status::Ovc2]);
    for (int lamp : {status::Ovc3, status::Trip3, status::Ovc4, status::Trip4})
        QVERIFY(!d.lamps[lamp]);
    for (int v : {status::I3, status::I4, status::I3Max, status::I4Max, status::I3Rated, status::I4Rated})
        QVERIFY(d.values[v].isEmpty());
    QCOMPARE(d.values[status::I1], QStringLiteral("3,00 Adc"));
    QCOMPARE(d.values[status::I2Rated], QStringLiteral("10 Adc"));
}

void tst_StatusTelegram::rejected_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("variant");

    const QByteArray example = hexBytes(Example);
    QByteArray badCheck = example;
    // Offset 28 is the check byte; 0xFE replaces the correct 0xFD.
    badCheck[28] = char(0xFE);
    // The variant column is compared with the type byte itself, so a ModuleVariant's value equals
    // its type byte.
    QTest::newRow("wrong check byte: variant still taken") << badCheck << int(Decoded::BadCheck) << 0x17;
    QByteArray badCheck19 = badCheck;
    badCheck19[1] = char(0x19);
    QTest::newRow("wrong check byte of a 0x19 module") << badCheck19 << int(Decoded::BadCheck) << 0x19;
    QByteArray foreign = example;
    foreign[1] = char(0x12);
    QTest::newRow("foreign type byte") << foreign << int(Decoded::Ignored) << 0;
    // 26 bytes plus the end pair make 28, which ends before offset 28 where the check byte is
    // read.
    QTest::newRow("28 bytes with end pair") << (example.left(26) + hexBytes("E4 16")) << int(Decoded::Ignored) << 0;
    QTest::newRow("4-byte frame") << hexBytes("E4 11 E4 18") << int(Decoded::Ignored) << 0;
    // 29 and 30 bytes pass the length test; the check byte is read at offset 28 whatever it is.
    QTest::newRow("29 bytes, offset 28 is the check byte") << example.left(29) << int(Decoded::Valid) << 0x17;
    // The end pair moved to offsets 27 and 28 puts 0x16 where the check byte 0xFD is expected: the
    // length passes, the check fails.
    QTest::newRow("29 bytes, end pair at 27 and 28") << (example.left(27) + hexBytes("E4 16"))
        << int(Decoded::BadCheck) << 0x17;
    // 29 bytes of Example, 19 filler bytes and an end pair make 50; nothing after offset 28 is
    // checked.
    QTest::newRow("50-byte frame, tail ignored") << (example.left(29) + QByteArray(19, '\x33') + hexBytes("E4 18"))
        << int(Decoded::Valid) << 0x17;
}

void tst_StatusTelegram::rejected()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, outcome);
    QFETCH(int, variant);
    const Decoded d = status::decode(frame);
    QCOMPARE(int(d.outcome), outcome);
    // An ignored frame's variant is not compared here, only held to classify's below.
    if (outcome != Decoded::Ignored)
        QCOMPARE(int(d.variant), variant);
    if (outcome != Decoded::Valid) {
        for (const QString &v : d.values)
            QVERIFY(v.isEmpty());
    }
    // The readers of numbers take the same decision.
    const Decoded c = status::classify(frame);
    // Every frame must get the same outcome and variant from classify as from decode.
    QCOMPARE(int(c.outcome), outcome);
    QCOMPARE(int(c.variant), int(d.variant));
}

void tst_StatusTelegram::lamps_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("status1");
    QTest::addColumn<int>("status2");
    QTest::addColumn<QString>("expected");   // lamp table order: '1' on, '0' off

    QTest::newRow("all off") << 0x17 << 0x00 << 0x00 << "0000000000";
    QTest::newRow("all faults, four channels") << 0x19 << 0xFF << 0x03 << "1111111111";
    // Type 0x13 keeps lamps 4 to 7 off, the channel 3 and 4 lamps, though status byte 1 sets all
    // their bits.
    QTest::newRow("all faults, two channels") << 0x13 << 0xFF << 0x03 << "1111000011";
    QTest::newRow("trip channel 4 only") << 0x15 << 0x80 << 0x00 << "0000000100";
    QTest::newRow("power good and hardware fault") << 0x17 << 0x00 << 0x03 << "0000000011";
    // Only the two low bits of status byte 2 reach lamps, indices 8 and 9; 0xFC lights nothing.
    QTest::newRow("unused bits of status byte 2") << 0x17 << 0x00 << 0xFC << "0000000000";
}

void tst_StatusTelegram::lamps()
{
    QFETCH(int, type);
    QFETCH(int, status1);
    QFETCH(int, status2);
    QFETCH(QString, expected);
    // Offset 1 is the type byte, offsets 2 and 3 the status bytes; the last two are under the
    // check, so the frame is decoded through withCheckByte.
    QByteArray t = hexBytes(Example);
    t[1] = char(type);
    t[2] = char(status1);
    t[3] = char(status2);
    const Decoded d = status::decode(withCheckByte(t));
    QCOMPARE(d.outcome, Decoded::Valid);
    QString got;
    for (bool on : d.lamps)
        got += on ? '1' : '0';
    QCOMPARE(got, expected);
    // Without the texts, the same lamps.
    const Decoded c = status::classify(withCheckByte(t));
    QCOMPARE(c.outcome, Decoded::Valid);
    QCOMPARE(c.lamps, d.lamps);
    // classify fills no value text, even for a valid frame.
    for (const QString &v : c.values)
        QVERIFY(v.isEmpty());
}

QTEST_APPLESS_MAIN(tst_StatusTelegram)
#include "tst_statustelegram.moc"
