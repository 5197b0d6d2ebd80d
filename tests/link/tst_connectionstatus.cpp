// What the connection window reports of the main window's line: counters since the open,
// and the state that a vanished device leaves behind.
#include "link/connectionstatus.h"
#include "link/frame.h"
#include "link/statustelegram.h"
#include "support/fakeline.h"
#include "support/hexbytes.h"
#include "support/sampletelegrams.h"

#include "link/portnames.h"
#include "link/serialline.h"

#include <QtTest>

using Kind = ConnectionStatus::Kind;

static const QByteArray Example = sample::statusTelegram();

class tst_ConnectionStatus : public QObject
{
    Q_OBJECT
private slots:
    void counters_data();
    void counters();
    void countersStartAgainAtEveryOpen();
    void lostStaysUntilBackOrAnotherPort();
    void failedOpenIsDiagnosed();
    void nameLeadingElsewhereSaysSo();
    void rateCountsTheLastTwoSeconds();
};

void tst_ConnectionStatus::counters_data()
{
    QByteArray badCheck = Example;
    badCheck[28] = char(badCheck[28] ^ 0x01);
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("accepted");
    QTest::addColumn<qint64>("rejected");
    QTest::addColumn<qint64>("outside");
    QTest::newRow("two telegrams") << QByteArrayList{Example, Example} << qint64(62) << qint64(2) << qint64(0) << qint64(0);
    QTest::newRow("telegram cut across two reads") << QByteArrayList{Example.left(10), Example.mid(10)}
                                                   << qint64(31) << qint64(1) << qint64(0) << qint64(0);
    QTest::newRow("wrong check byte") << QByteArrayList{badCheck, Example} << qint64(62) << qint64(1) << qint64(1) << qint64(0);
    QTest::newRow("noise before a telegram") << QByteArrayList{hexBytes("00 55 16") + Example}
                                             << qint64(34) << qint64(1) << qint64(0) << qint64(3);
    QTest::newRow("start byte without a type byte") << QByteArrayList{hexBytes("E4 20") + Example}
                                                    << qint64(33) << qint64(1) << qint64(0) << qint64(2);
    QTest::newRow("short frame") << QByteArrayList{hexBytes("E4 11 E4 18")} << qint64(4) << qint64(0) << qint64(0) << qint64(4);
    QTest::newRow("overlong frame given up") << QByteArrayList{hexBytes("E4 13") + QByteArray(49, '\x33')}
                                             << qint64(51) << qint64(0) << qint64(0) << qint64(51);
}

void tst_ConnectionStatus::counters()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(qint64, bytes);
    QFETCH(qint64, accepted);
    QFETCH(qint64, rejected);
    QFETCH(qint64, outside);
    FakeLine line;
    ConnectionStatus status(line);
    QSignalSpy handedOn(&status, &ConnectionStatus::telegramAccepted);
    emit line.opened(QStringLiteral("\\\\.\\COM1"), true);
    for (const QByteArray &read : reads)
        emit line.readFinished(read);
    const ConnectionStatus::Counters c = status.counters();
    QCOMPARE(c.bytes, bytes);
    QCOMPARE(c.accepted, accepted);
    // Each accepted telegram is handed on whole; a rejected frame or noise never.
    QCOMPARE(handedOn.size(), accepted);
    for (const QList<QVariant> &args : handedOn)
        QCOMPARE(args.at(0).toByteArray(), Example);
    QCOMPARE(c.rejected, rejected);
    QCOMPARE(c.outside, outside);
    QCOMPARE(c.lastTelegram.isValid(), accepted > 0);
    if (accepted > 0) {
        // Local time, as the connection window shows it, of a telegram just taken in.
        QCOMPARE(c.lastTelegram.timeSpec(), Qt::LocalTime);
        QVERIFY(qAbs(c.lastTelegram.msecsTo(QDateTime::currentDateTime())) < 60000);
    }
    QCOMPARE(status.kind(false), accepted > 0 ? Kind::Receiving : Kind::OpenNoData);
    QVERIFY(status.stateLine(false).startsWith(accepted > 0 ? QStringLiteral("Empfängt") : QStringLiteral("Offen, keine Daten")));
}

void tst_ConnectionStatus::countersStartAgainAtEveryOpen()
{
    FakeLine line;
    ConnectionStatus status(line);
    emit line.opened(QStringLiteral("\\\\.\\COM1"), true);
    emit line.readFinished(Example.left(20));   // half a telegram, then the port is reopened
    emit line.opened(QStringLiteral("\\\\.\\COM1"), true);
    emit line.readFinished(Example);
    QCOMPARE(status.counters().bytes, qint64(31));
    QCOMPARE(status.counters().accepted, qint64(1));
    QCOMPARE(status.counters().outside, qint64(0));
}

void tst_ConnectionStatus::lostStaysUntilBackOrAnotherPort()
{
    const QString com4 = QStringLiteral("\\\\.\\COM4");
    FakeLine line;
    ConnectionStatus status(line);
    emit line.opened(com4, true);
    emit line.readFinished(Example);
    emit line.lost();
    QCOMPARE(status.kind(false), Kind::Lost);
    QVERIFY(status.stateLine(false).startsWith(QStringLiteral("Verbindung verloren")));
    emit line.opened(com4, false);   // reopened while the name resolves to nothing
    QCOMPARE(status.kind(false), Kind::Lost);
    QCOMPARE(status.kind(true), Kind::HandedOver);
    emit line.opened(com4, true);    // back
    QCOMPARE(status.kind(false), Kind::OpenNoData);

    emit line.lost();
    emit line.opened(QStringLiteral("\\\\.\\COM5"), false);   // another port
    QCOMPARE(status.kind(false), Kind::Failed);
}

void tst_ConnectionStatus::failedOpenIsDiagnosed()
{
    SerialLine line;
    ConnectionStatus status(line);
    QVERIFY(!line.open(QStringLiteral("/dev/ttyNoSuchPort")));
    QCOMPARE(status.kind(false), Kind::Failed);
    QCOMPARE(status.failure().state, portdiagnosis::State::Absent);
    QCOMPARE(status.stateLine(false), QStringLiteral("Nicht vorhanden: /dev/ttyNoSuchPort gibt es nicht"));
}

// A COM name whose link went while its device was lost resolves to another device now: the
// state line says so instead of calling that device back again.
void tst_ConnectionStatus::nameLeadingElsewhereSaysSo()
{
    if (QFileInfo::exists(QStringLiteral("/dev/COM20")) || QFileInfo::exists(QStringLiteral("/dev/ttyS19")))
        QSKIP("this machine has a device for COM20 of its own");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    const QString folder = portnames::userPortsFolder();
    QVERIFY(QDir().mkpath(folder));
    const QString link = folder + QStringLiteral("COM20");
    QVERIFY(QFile::link(QStringLiteral("/dev/ttyNoSuchAdapter"), link));
    const QString com20 = portnames::deviceName(20);

    SerialLine line;
    ConnectionStatus status(line);
    QVERIFY(!line.open(com20));   // by the link, which dangles
    QCOMPARE(line.openedPath(), link);
    emit line.opened(com20, true);   // as when its adapter was there
    emit line.lost();
    QCOMPARE(status.stateLine(false), QStringLiteral("Verbindung verloren: %1 ist verschwunden").arg(link));

    QVERIFY(QFile::remove(link));
    QVERIFY(!line.open(com20));   // the name falls back to the on-board port's path
    QCOMPARE(status.kind(false), Kind::Lost);
    QCOMPARE(status.stateLine(false), QStringLiteral("Verbindung verloren: COM20 führt jetzt zu /dev/ttyS19"));

    QVERIFY(QFile::link(QStringLiteral("/dev/ttyNoSuchAdapter"), link));
    QVERIFY(!line.open(com20));   // the link is back, its device not yet
    QCOMPARE(status.stateLine(false), QStringLiteral("Verbindung verloren: %1 ist verschwunden").arg(link));
}

void tst_ConnectionStatus::rateCountsTheLastTwoSeconds()
{
    // Telegrams older than two seconds leave the rate (and the memory): a service reads a
    // line for months.
    FakeLine line;
    ConnectionStatus status(line);
    emit line.opened(QStringLiteral("\\\\.\\COM1"), true);
    for (int i = 0; i < 10; ++i)
        emit line.readFinished(Example);
    // The window is two seconds of time itself; the bounds only guard against a hang.
    QTRY_VERIFY_WITH_TIMEOUT(status.telegramsPerSecond() > 0, 20000);   // counted once time runs
    QTRY_COMPARE_WITH_TIMEOUT(status.telegramsPerSecond(), 0.0, 20000);   // and gone after 2 s
    for (int i = 0; i < 4; ++i)
        emit line.readFinished(Example);
    QCOMPARE(status.telegramsPerSecond(), 2.0);
}

QTEST_GUILESS_MAIN(tst_ConnectionStatus)
#include "tst_connectionstatus.moc"
