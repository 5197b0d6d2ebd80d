/*
 * Feeds byte streams one byte at a time into TelegramAssembler and checks which complete frames it
 * hands out and how many bytes it still holds at the end. In the data-driven stream test, a true
 * return from baue_string is the only point where the test collects a frame with takeFrame, and
 * that frame can be taken only once. everyByteSetsActivity checks that any byte, even one dropped
 * while hunting for a frame start, raises a flag that takeActivity reports once and then clears.
 */
#include "support/hexbytes.h"
#include "support/sampletelegrams.h"
#include "link/telegramassembler.h"

#include <QtTest>

class tst_TelegramAssembler : public QObject
{
    Q_OBJECT
private slots:
    void stream_data();
    void stream();
    void everyByteSetsActivity();
};

// Builds runs of payload or filler bytes; repeatByte('\x01', 27) gives 27 bytes of value 0x01.
static QByteArray repeatByte(char b, int n) { return QByteArray(n, b); }

void tst_TelegramAssembler::stream_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<QByteArray>>("frames");
    // countAfter is how many bytes the assembler still holds after the whole input; 0 means the
    // stream ended between frames.
    QTest::addColumn<int>("countAfter");

    const QByteArray status31 = sample::statusTelegram();
    QTest::newRow("31-byte status telegram") << status31 << QList<QByteArray>{status31} << 0;
    QTest::newRow("27 payload bytes then end pair")
        << (hexBytes("E4 17") + repeatByte('\x01', 27) + hexBytes("E4 16"))
        << QList<QByteArray>{hexBytes("E4 17") + repeatByte('\x01', 27) + hexBytes("E4 16")} << 0;
    QTest::newRow("leading noise dropped")
        << hexBytes("00 55 E4 19 AA E4 18")
        << QList<QByteArray>{hexBytes("E4 19 AA E4 18")} << 0;
    QTest::newRow("invalid type byte ends the hunt")
        << hexBytes("E4 20 E4 11 E4 16")
        << QList<QByteArray>{hexBytes("E4 11 E4 16")} << 0;
    QTest::newRow("E4 E4 17 loses the telegram")
        << hexBytes("E4 E4 17 00 E4 16") << QList<QByteArray>{} << 0;
    QTest::newRow("shortest frame of 4 bytes")
        << hexBytes("E4 11 E4 18") << QList<QByteArray>{hexBytes("E4 11 E4 18")} << 0;
    // The final 16 has no E4 directly before it, so no end pair is seen and all three bytes stay
    // held.
    QTest::newRow("end pair needs two bytes held")
        << hexBytes("E4 13 16") << QList<QByteArray>{} << 3;
    QTest::newRow("16 without E4 before it is payload")
        << hexBytes("E4 13 16 18 00 E4 16")
        << QList<QByteArray>{hexBytes("E4 13 16 18 00 E4 16")} << 0;
    QTest::newRow("payload E4 16 ends the frame early")
        << hexBytes("E4 15 01 E4 16 02 E4 16")
        << QList<QByteArray>{hexBytes("E4 15 01 E4 16")} << 0;
    QTest::newRow("two frames back to back")
        << hexBytes("E4 17 01 E4 16 E4 19 02 E4 18")
        << QList<QByteArray>{hexBytes("E4 17 01 E4 16"), hexBytes("E4 19 02 E4 18")} << 0;
    QTest::newRow("zero bytes are stored")
        << hexBytes("E4 11 00 00 E4 16") << QList<QByteArray>{hexBytes("E4 11 00 00 E4 16")} << 0;
    // 50 bytes fill the buffer; the 51st empties it and is dropped although it is E4;
    // the 52nd is examined as a start byte.
    QTest::newRow("overlong: 51st byte dropped, 52nd starts")
        << (hexBytes("E4 13") + repeatByte('\x00', 48) + hexBytes("E4 E4 17 07 E4 16"))
        << QList<QByteArray>{hexBytes("E4 17 07 E4 16")} << 0;
    // 2 + 48 = 50 bytes reach the limit without an end pair, so all 50 stay held and no frame
    // comes out.
    QTest::newRow("overlong: 50 held without end")
        << (hexBytes("E4 13") + repeatByte('\x00', 48)) << QList<QByteArray>{} << 50;
    // 2 + 46 + 2 = 50 bytes: an end pair in the last two slots still completes the frame before
    // the buffer is emptied.
    QTest::newRow("end pair as bytes 49 and 50 completes")
        << (hexBytes("E4 13") + repeatByte('\x00', 46) + hexBytes("E4 16"))
        << QList<QByteArray>{hexBytes("E4 13") + repeatByte('\x00', 46) + hexBytes("E4 16")} << 0;
}

void tst_TelegramAssembler::stream()
{
    QFETCH(QByteArray, input);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(int, countAfter);

    TelegramAssembler assembler;
    QList<QByteArray> got;
    for (char c : input) {
        // The byte goes in as quint8 because char may be signed; a true return is the only point
        // where a frame is collected.
        if (assembler.baue_string(quint8(c)))
            got.append(assembler.takeFrame());
        // Checked after each byte, not just at the end, so a buffer that grew past the limit and
        // was later emptied would still fail.
        QVERIFY(assembler.count() <= TelegramAssembler::MaxFrame);
    }
    QCOMPARE(got, frames);
    QCOMPARE(assembler.count(), countAfter);
    // The frame was handed over on the true return, so a second takeFrame must give an empty
    // array.
    QVERIFY(assembler.takeFrame().isEmpty());   // handed over once
}

void tst_TelegramAssembler::everyByteSetsActivity()
{
    TelegramAssembler assembler;
    QVERIFY(!assembler.takeActivity());
    assembler.baue_string(0x55);   // dropped while hunting
    QVERIFY(assembler.takeActivity());
    QVERIFY(!assembler.takeActivity());   // asked once a period: cleared by asking
    assembler.baue_string(0xE4);
    assembler.baue_string(0x20);   // dropped: not a type byte
    // A byte discarded because it is not a valid type byte still counts as activity.
    QVERIFY(assembler.takeActivity());
}

QTEST_APPLESS_MAIN(tst_TelegramAssembler)
#include "tst_telegramassembler.moc"
