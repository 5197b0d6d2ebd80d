/*
 * Checks ConfigTransaction against a FakeLine that records each call on the line as text and hands
 * out scripted replies, and once against a real SerialLine with no device behind it. Each exchange
 * is expected to open the port, write the request, read with "50 80 260" and close. An unusable
 * port or an abort still ends in close, and an abort also keeps a later reply from reaching
 * replied.
 */
#include "config/configtransaction.h"

#include "support/fakeline.h"
#include "support/hexbytes.h"
#include "support/sampletelegrams.h"
#include "support/linkwait.h"

#include <QtTest>

class tst_ConfigTransaction : public QObject
{
    Q_OBJECT
private slots:
    void command_data();
    void command();
    void unusablePortGivesEmptyReply();
    void everyCommandOpensAndClosesAgain();
    void realLineWithoutDevice();
    void abortDropsTheExchangeInFlight();
};

// The Windows device-path form of the port name, which the expected open call quotes verbatim.
static const QString Com3 = QStringLiteral("\\\\.\\COM3");

void tst_ConfigTransaction::command_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("moduleSends");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QByteArray>("reply");

    const QString open = "open " + Com3;
    // The 50 is the reply cap the last row checks: 64 bytes sent, 50 returned.
    const QString read = QStringLiteral("read 50 80 260");
    // Every expected write ends in the same 30, whatever the request.
    QTest::newRow("read request, 31-byte telegram")
        << hexBytes("FF FC") << QByteArray(31, 'x')
        << QStringList{open, "write FF FC 30", read, "close"} << QByteArray(31, 'x');
    // An empty request skips the write entirely, yet the read still runs.
    QTest::newRow("empty request writes nothing and still reads")
        << QByteArray() << hexBytes("E4 17")
        << QStringList{open, read, "close"} << hexBytes("E4 17");
    const QByteArray write = sample::singlePortFactoryWrite();
    QTest::newRow("write telegram in one call, one-byte acknowledgement")
        << write << sample::acknowledgement(write)
        << QStringList{open, "write " + QString::fromLatin1(write.toHex(' ').toUpper()) + " 30", read, "close"}
        << sample::acknowledgement(write);
    QTest::newRow("silent module")
        << hexBytes("FF FC") << QByteArray()
        << QStringList{open, "write FF FC 30", read, "close"} << QByteArray();
    QTest::newRow("a reply longer than 50 bytes is cut to 50")
        << hexBytes("FF FC") << QByteArray(64, 'y')
        << QStringList{open, "write FF FC 30", read, "close"} << QByteArray(50, 'y');
}

void tst_ConfigTransaction::command()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, moduleSends);
    QFETCH(QStringList, calls);
    QFETCH(QByteArray, reply);

    FakeLine line;
    line.replies << moduleSends;
    ConfigTransaction transaction(line);
    QCOMPARE(commandOnce(transaction, Com3, request), reply);
    QCOMPARE(line.calls, calls);
}

void tst_ConfigTransaction::unusablePortGivesEmptyReply()
{
    FakeLine line;
    // With the port unusable, the scripted reply must not come back and nothing is written, yet
    // close is still the last call.
    line.usable = false;
    line.replies << hexBytes("1F");
    ConfigTransaction transaction(line);
    QCOMPARE(commandOnce(transaction, Com3, hexBytes("FF FC")), QByteArray());
    QVERIFY(line.written.isEmpty());
    QCOMPARE(line.calls.last(), QStringLiteral("close"));
}

void tst_ConfigTransaction::everyCommandOpensAndClosesAgain()
{
    FakeLine line;
    line.replies << hexBytes("01") << hexBytes("02");
    ConfigTransaction transaction(line);
    QCOMPARE(commandOnce(transaction, Com3, hexBytes("FF FC")), hexBytes("01"));
    // Calls 0 to 3 belong to the first exchange, so index 4 must be the second open, on the other
    // port.
    QCOMPARE(commandOnce(transaction, "\\\\.\\COM7", hexBytes("FF FC")), hexBytes("02"));
    QCOMPARE(line.calls.filter("open").size(), 2);
    QCOMPARE(line.calls.filter("close").size(), 2);
    QCOMPARE(line.calls.at(4), QStringLiteral("open \\\\.\\COM7"));
}

void tst_ConfigTransaction::realLineWithoutDevice()
{
    // A device that does not exist: the real serial line cannot be opened, and the
    // transaction comes back empty without waiting for a reply.
    QTemporaryDir dir;
    SerialLine line;
    ConfigTransaction transaction(line);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(commandOnce(transaction, dir.filePath("absent"), hexBytes("FF FC")), QByteArray());
    // An exchange that waited for the reply would have taken the read's total time-out.
    QVERIFY2(clock.elapsed() < ConfigTransaction::ReplyTotalMs - 1, qPrintable(QString::number(clock.elapsed())));
}

void tst_ConfigTransaction::abortDropsTheExchangeInFlight()
{
    FakeLine line;
    // holdReads keeps the read pending until completeRead, so the abort lands while the exchange
    // waits for its reply.
    line.holdReads = true;
    ConfigTransaction transaction(line);
    QSignalSpy replied(&transaction, &ConfigTransaction::replied);
    transaction.command(Com3, hexBytes("FF FC"));
    QVERIFY(transaction.inFlight());
    QTRY_VERIFY(line.readInFlight());   // written, now waiting for the reply
    transaction.abort();
    QVERIFY(!transaction.inFlight());
    QCOMPARE(line.calls.last(), QStringLiteral("close"));
    // The reply arrives only after the abort. The 20 ms wait lets any queued delivery through
    // before replied is checked, and the single write shows the request went out once.
    line.completeRead(hexBytes("E4"));
    QTest::qWait(20);
    QVERIFY(replied.isEmpty());
    QCOMPARE(line.written.size(), 1);
}

QTEST_GUILESS_MAIN(tst_ConfigTransaction)
#include "tst_configtransaction.moc"
