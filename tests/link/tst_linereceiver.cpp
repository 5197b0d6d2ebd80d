// The receive step of a line: what it counts, the records it hands out, and what it keeps
// across a new open of the line.
#include "link/linereceiver.h"
#include "support/hexbytes.h"
#include "support/sampletelegrams.h"

#include <QtTest>

static const QByteArray Example = sample::statusTelegram();

class tst_LineReceiver : public QObject
{
    Q_OBJECT
private slots:
    void counters_data();
    void counters();
    void recordsAreStampedInTheirClock();
    void restartDropsTheFrameNotTheActivity();
    void rateCountsTheLastTwoSeconds();
};

void tst_LineReceiver::counters_data()
{
    QByteArray badCheck = Example;
    badCheck[28] = char(badCheck[28] ^ 0x01);
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("accepted");
    QTest::addColumn<qint64>("rejected");
    QTest::addColumn<qint64>("cut");
    QTest::addColumn<qint64>("outside");
    QTest::newRow("two telegrams") << QByteArrayList{Example, Example} << qint64(62) << qint64(2) << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("telegram cut across two reads") << QByteArrayList{Example.left(10), Example.mid(10)}
                                                   << qint64(31) << qint64(1) << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("wrong check byte") << QByteArrayList{badCheck, Example} << qint64(62) << qint64(1) << qint64(1) << qint64(0) << qint64(0);
    QTest::newRow("noise before a telegram") << QByteArrayList{hexBytes("00 55 16") + Example}
                                             << qint64(34) << qint64(1) << qint64(0) << qint64(0) << qint64(3);
    QTest::newRow("start byte without a type byte") << QByteArrayList{hexBytes("E4 20") + Example}
                                                    << qint64(33) << qint64(1) << qint64(0) << qint64(0) << qint64(2);
    QTest::newRow("short frame") << QByteArrayList{hexBytes("E4 11 E4 18")} << qint64(4) << qint64(0) << qint64(0) << qint64(1) << qint64(4);
    QTest::newRow("overlong frame given up") << QByteArrayList{hexBytes("E4 13") + QByteArray(49, '\x33')}
                                             << qint64(51) << qint64(0) << qint64(0) << qint64(0) << qint64(51);
}

void tst_LineReceiver::counters()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(qint64, bytes);
    QFETCH(qint64, accepted);
    QFETCH(qint64, rejected);
    QFETCH(qint64, cut);
    QFETCH(qint64, outside);
    // A read at a time (serve, efusectl listen) and a byte at a time (the main window) agree.
    for (const bool byByte : {false, true}) {
        LineReceiver receiver;
        QList<status::Decoded> frames;
        for (const QByteArray &read : reads) {
            if (byByte) {
                for (const char b : read) {
                    if (const auto d = receiver.take(quint8(b)))
                        frames << *d;
                }
            } else {
                receiver.take(read, [&](const status::Decoded &d) { frames << d; });
            }
        }
        const LineReceiver::Counters &c = receiver.counters();
        QCOMPARE(c.bytes, bytes);
        QCOMPARE(c.accepted, accepted);
        QCOMPARE(c.rejected, rejected);
        QCOMPARE(c.cut, cut);
        QCOMPARE(c.outside, outside);
        // Every completed frame comes out once, decoded; an accepted one with its record.
        QCOMPARE(frames.size(), accepted + rejected + cut);
        qint64 valid = 0;
        for (const status::Decoded &d : frames) {
            if (d.outcome != status::Decoded::Valid)
                continue;
            ++valid;
            QCOMPARE(d.record.current[2], quint16(1234));
            QCOMPARE(d.record.uin, quint16(2400));
            QVERIFY(d.record.time.isValid());
        }
        QCOMPARE(valid, accepted);
        QCOMPARE(receiver.lastTelegram().isValid(), accepted > 0);
        if (accepted > 0) {
            // Local time, as the connection window shows it, of a telegram just taken in.
            QCOMPARE(receiver.lastTelegram().timeSpec(), Qt::LocalTime);
            QVERIFY(qAbs(receiver.lastTelegram().msecsTo(QDateTime::currentDateTime())) < 60000);
            QVERIFY(receiver.sinceTelegramMs() >= 0);
        } else {
            QCOMPARE(receiver.sinceTelegramMs(), qint64(-1));
        }
        QVERIFY(receiver.sinceByteMs() >= 0);
    }
}

void tst_LineReceiver::recordsAreStampedInTheirClock()
{
    for (const auto clock : {LineReceiver::Clock::Local, LineReceiver::Clock::Utc}) {
        LineReceiver receiver(clock);
        std::optional<monitorrecord::Record> record;
        receiver.take(Example, [&](const status::Decoded &d) { record = d.record; });
        QVERIFY(record);
        QCOMPARE(record->time.timeSpec(), clock == LineReceiver::Clock::Utc ? Qt::UTC : Qt::LocalTime);
        QVERIFY(qAbs(record->time.msecsTo(QDateTime::currentDateTimeUtc())) < 60000);
    }
}

void tst_LineReceiver::restartDropsTheFrameNotTheActivity()
{
    LineReceiver receiver;
    receiver.take(Example.left(20), [](const status::Decoded &) { QFAIL("half a telegram completed a frame"); });
    receiver.restart();   // the line was opened again
    QCOMPARE(receiver.counters().bytes, qint64(0));
    QCOMPARE(receiver.sinceByteMs(), qint64(-1));
    // The bytes before the open still count for the watchdog's period.
    QVERIFY(receiver.takeActivity());
    QVERIFY(!receiver.takeActivity());
    int accepted = 0;
    receiver.take(Example, [&](const status::Decoded &d) { accepted += d.outcome == status::Decoded::Valid; });
    QCOMPARE(accepted, 1);
    QCOMPARE(receiver.counters().bytes, qint64(31));
    QCOMPARE(receiver.counters().outside, qint64(0));
}

void tst_LineReceiver::rateCountsTheLastTwoSeconds()
{
    // Telegrams older than two seconds leave the rate (and the memory): a service reads a
    // line for months.
    LineReceiver receiver;
    const auto none = [](const status::Decoded &) {};
    for (int i = 0; i < 10; ++i)
        receiver.take(Example, none);
    // The window is two seconds of time itself; the bounds only guard against a hang.
    QTRY_VERIFY_WITH_TIMEOUT(receiver.telegramsPerSecond() > 0, 20000);   // counted once time runs
    QTRY_COMPARE_WITH_TIMEOUT(receiver.telegramsPerSecond(), 0.0, 20000);   // and gone after 2 s
    for (int i = 0; i < 4; ++i)
        receiver.take(Example, none);
    QCOMPARE(receiver.telegramsPerSecond(), 2.0);
}

QTEST_GUILESS_MAIN(tst_LineReceiver)
#include "tst_linereceiver.moc"
