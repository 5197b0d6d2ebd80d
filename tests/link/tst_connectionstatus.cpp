// The state of a line as the connection window reports it: receiving or not, and the state
// that a failed open or a vanished device leaves behind.
#include "link/connectionstatus.h"
#include "link/linereceiver.h"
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
    void receivingWhileTelegramsCome();
    void lostStaysUntilBackOrAnotherPort();
    void failedOpenIsDiagnosed();
    void nameLeadingElsewhereSaysSo();
};

// The state follows what the line's receive step took in since the open.
void tst_ConnectionStatus::receivingWhileTelegramsCome()
{
    FakeLine line;
    LineReceiver receiver;
    ConnectionStatus status(line, receiver);
    emit line.opened(QStringLiteral("\\\\.\\COM1"), true);
    QCOMPARE(status.kind(false), Kind::OpenNoData);
    QVERIFY(status.stateLine(false).startsWith(QStringLiteral("Offen, keine Daten: seit dem Öffnen")));
    receiver.take(hexBytes("00 55"), [](const status::Decoded &) {});
    QCOMPARE(status.kind(false), Kind::OpenNoData);
    QCOMPARE(status.stateLine(false), QStringLiteral("Offen, keine Daten: seit 0 s kein Byte"));
    receiver.take(Example, [](const status::Decoded &) {});
    QCOMPARE(status.kind(false), Kind::Receiving);
    QVERIFY(status.stateLine(false).startsWith(QStringLiteral("Empfängt: ")));
    QCOMPARE(status.kind(true), Kind::HandedOver);
}

void tst_ConnectionStatus::lostStaysUntilBackOrAnotherPort()
{
    const QString com4 = QStringLiteral("\\\\.\\COM4");
    FakeLine line;
    LineReceiver receiver;
    ConnectionStatus status(line, receiver);
    emit line.opened(com4, true);
    receiver.take(Example, [](const status::Decoded &) {});
    emit line.lost();
    QCOMPARE(status.kind(false), Kind::Lost);
    QVERIFY(status.stateLine(false).startsWith(QStringLiteral("Verbindung verloren")));
    emit line.opened(com4, false);   // reopened while the name resolves to nothing
    QCOMPARE(status.kind(false), Kind::Lost);
    QCOMPARE(status.kind(true), Kind::HandedOver);
    emit line.opened(com4, true);    // back
    receiver.restart();              // as the line's owner starts it afresh at every open
    QCOMPARE(status.kind(false), Kind::OpenNoData);

    emit line.lost();
    emit line.opened(QStringLiteral("\\\\.\\COM5"), false);   // another port
    QCOMPARE(status.kind(false), Kind::Failed);
}

void tst_ConnectionStatus::failedOpenIsDiagnosed()
{
    SerialLine line;
    LineReceiver receiver;
    ConnectionStatus status(line, receiver);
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
    LineReceiver receiver;
    ConnectionStatus status(line, receiver);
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

QTEST_GUILESS_MAIN(tst_ConnectionStatus)
#include "tst_connectionstatus.moc"
