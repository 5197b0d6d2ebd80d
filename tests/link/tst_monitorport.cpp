/*
 * Drives MonitorPort against a FakeLine that logs every open, close and read as a string, and
 * compares that log in order with the expected calls. Before each tick, tickWith sets the list
 * selection the tick should act on. In every row here the first tick opens COM1 before any other
 * port. The tests cover changing and missing selections, the hand-over to a configuration dialog
 * through schliessecom and oeffnecom, reads whose bytes arrive later through the received signal,
 * ports chosen by name outside the list, forced reopens, and automatic reconnection to a device
 * file that appears later.
 */
#include "link/monitorport.h"
#include "support/fakeline.h"

#include <QtTest>


// One tick with the port list showing index (-1: nothing selected), as the main window's list
// tells the port of each change.
static void tickWith(MonitorPort &port, int index)
{
    // The selection must be set before tick, since the tick acts on whatever is selected then; -1
    // means no entry is selected.
    port.setListSelection(index);
    port.tick();
}

class tst_MonitorPort : public QObject
{
    Q_OBJECT
private slots:
    void ticks_data();
    void ticks();
    void reopenAfterConfiguration();
    void readBytesArriveLater();
    void closingDropsTheReadInFlight();
    void chosenPort_data();
    void chosenPort();
    void reconnectAutomatically_data();
    void reconnectAutomatically();
};

// The read call logged on every tick while a port is open; its arguments are compared only as
// text.
static const QString Read = QStringLiteral("read 60 3 120");

void tst_MonitorPort::ticks_data()
{
    QTest::addColumn<QList<int>>("selections");   // selected index at each tick
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("deviceName");

    QTest::newRow("first tick with COM1 selected opens once")
        << QList<int>{0} << QStringList{"open \\\\.\\COM1", Read} << "\\\\.\\COM1";
    // Index 2 still opens COM1 first on the first tick, then closes it and opens COM3, so the log
    // holds two opens.
    QTest::newRow("first tick with COM3 opens COM1, then COM3")
        << QList<int>{2} << QStringList{"open \\\\.\\COM1", "close", "open \\\\.\\COM3", Read} << "\\\\.\\COM3";
    // A tick whose selection matches the open port only reads.
    QTest::newRow("unchanged selection neither closes nor opens")
        << QList<int>{0, 0, 0} << QStringList{"open \\\\.\\COM1", Read, Read, Read} << "\\\\.\\COM1";
    QTest::newRow("COM12 opens in device-namespace form")
        << QList<int>{0, 11} << QStringList{"open \\\\.\\COM1", Read, "close", "open \\\\.\\COM12", Read}
        << "\\\\.\\COM12";
    // Index -1 after COM5 was opened leaves COM5 open, and only a read follows.
    QTest::newRow("no selection keeps the open port")
        << QList<int>{4, -1} << QStringList{"open \\\\.\\COM1", "close", "open \\\\.\\COM5", Read, Read}
        << "\\\\.\\COM5";
    QTest::newRow("no selection on the first tick opens COM1")
        << QList<int>{-1} << QStringList{"open \\\\.\\COM1", Read} << "\\\\.\\COM1";
    QTest::newRow("COM20")
        << QList<int>{19} << QStringList{"open \\\\.\\COM1", "close", "open \\\\.\\COM20", Read} << "\\\\.\\COM20";
}

void tst_MonitorPort::ticks()
{
    QFETCH(QList<int>, selections);
    QFETCH(QStringList, calls);
    QFETCH(QString, deviceName);

    FakeLine line;
    MonitorPort port(line);
    for (int index : selections)
        tickWith(port, index);
    // The whole log is compared in order, so an extra close or a missing read fails the row.
    QCOMPARE(line.calls, calls);
    QCOMPARE(port.deviceName(), deviceName);
    QVERIFY(port.portOpened());
}

void tst_MonitorPort::reopenAfterConfiguration()
{
    // A configuration dialog takes the port and gives it back: the same name reopens,
    // there is no fall-back to COM1 once a port has been opened.
    FakeLine line;
    MonitorPort port(line);
    // Index 6 opens COM7 after the initial COM1.
    tickWith(port, 6);
    // This pair stands for a dialog taking the port and giving it back; the next tick reopens
    // COM7, not COM1.
    port.schliessecom();
    port.oeffnecom();
    tickWith(port, 6);
    QCOMPARE(line.calls, (QStringList{"open \\\\.\\COM1", "close", "open \\\\.\\COM7", Read,
                                      "close", "open \\\\.\\COM7", Read}));
    // The bare number, 7 for \\.\COM7.
    QCOMPARE(port.openPortNumber(), quint8(7));
}

void tst_MonitorPort::readBytesArriveLater()
{
    FakeLine line;
    // The fake line answers the first read with these two bytes.
    line.replies = {QByteArray("\xE4\x17", 2)};
    MonitorPort port(line);
    QSignalSpy received(&port, &MonitorPort::received);
    tickWith(port, 0);
    QVERIFY(received.isEmpty());   // the tick only starts the read
    // The wait runs the event loop for up to a second, which is what lets the pending read deliver
    // its bytes.
    QVERIFY(received.wait(1000));
    QCOMPARE(received.first().first().toByteArray(), QByteArray("\xE4\x17", 2));
}

void tst_MonitorPort::closingDropsTheReadInFlight()
{
    // The configuration button takes the port while a read waits: its bytes never come.
    FakeLine line;
    // holdReads keeps the read pending until completeRead is called, so the close below happens
    // while it is in flight.
    line.holdReads = true;
    MonitorPort port(line);
    QSignalSpy received(&port, &MonitorPort::received);
    tickWith(port, 0);
    QVERIFY(line.readInFlight());
    port.schliessecom();
    line.completeRead("late");
    // The short wait lets any queued delivery of the late bytes run before the check that none
    // reached received.
    QTest::qWait(20);
    QVERIFY(received.isEmpty());
}

void tst_MonitorPort::chosenPort_data()
{
    // Each step: a list index to tick with, "choose NAME", or "reopen".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("deviceName");
    const QString pts = QStringLiteral("/dev/pts/7");
    // A name chosen before any tick still waits for the first tick's COM1 open, then replaces it.
    QTest::newRow("chosen before the first tick: COM1 first, then it")
        << QStringList{"choose /dev/pts/7", "0", "0"}
        << QStringList{"open \\\\.\\COM1", "close", "open " + pts, Read, Read} << pts;
    // While the list keeps showing index 3, later ticks do not pull the port back from the chosen
    // name to COM4.
    QTest::newRow("chosen while the list is hidden: kept by every tick")
        << QStringList{"3", "3", "choose /dev/pts/7", "3", "3", "3"}
        << QStringList{"open \\\\.\\COM1", "close", "open \\\\.\\COM4", Read, Read, "close", "open " + pts, Read, Read, Read}
        << pts;
    // Moving the list from 0 to 5 drops the chosen name and opens COM6.
    QTest::newRow("a new pick in the list ends the choice")
        << QStringList{"0", "choose /dev/pts/7", "0", "5"}
        << QStringList{"open \\\\.\\COM1", Read, "close", "open " + pts, Read, "close", "open \\\\.\\COM6", Read}
        << "\\\\.\\COM6";
    // Choosing the name that is already open causes no close or open.
    QTest::newRow("choosing the open port again changes nothing")
        << QStringList{"0", "choose \\\\.\\COM1", "0"}
        << QStringList{"open \\\\.\\COM1", Read, Read} << "\\\\.\\COM1";
    // requestReopen causes one close and open on the next tick only; the tick after that just
    // reads.
    QTest::newRow("reopen closes and opens the same name once")
        << QStringList{"2", "reopen", "2", "2"}
        << QStringList{"open \\\\.\\COM1", "close", "open \\\\.\\COM3", Read, "close", "open \\\\.\\COM3", Read, Read}
        << "\\\\.\\COM3";
}

void tst_MonitorPort::chosenPort()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, calls);
    QFETCH(QString, deviceName);
    FakeLine line;
    MonitorPort port(line);
    for (const QString &step : steps) {
        // mid(7) skips the seven characters of "choose ", leaving the device name.
        if (step.startsWith("choose "))
            port.choose(step.mid(7));
        else if (step == "reopen")
            port.requestReopen();
        else
            tickWith(port, step.toInt());
    }
    QCOMPARE(line.calls, calls);
    QCOMPARE(port.deviceName(), deviceName);
}

void tst_MonitorPort::reconnectAutomatically_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::newRow("on: reopened when the device appears") << true;
    QTest::newRow("off: never reopened") << false;
}

void tst_MonitorPort::reconnectAutomatically()
{
    // The device is a file that comes and goes; the fake line cannot open it until it is there.
    QFETCH(bool, automatic);
    QTemporaryDir dir;
    const QString device = dir.filePath("ttyUSB0");
    FakeLine line;
    // With usable false the fake line refuses to open, as it would for a device that is not there.
    line.usable = false;
    MonitorPort port(line);
    port.setAutoReconnect(automatic);
    port.choose(device);
    tickWith(port, 0);
    tickWith(port, 0);
    tickWith(port, 0);
    const QStringList absent{"open \\\\.\\COM1", "close", "open " + device, Read, Read, Read};
    QCOMPARE(line.calls, absent);   // nothing tried while it is absent

    QFile f(device);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    line.usable = true;
    QTest::qWait(250);   // it looks five times a second
    tickWith(port, 0);
    tickWith(port, 0);
    // With reconnect on, the first tick after the file appears closes and reopens the chosen
    // device; with it off, only reads follow.
    const QStringList after = automatic ? QStringList{"close", "open " + device, Read, Read} : QStringList{Read, Read};
    QCOMPARE(line.calls, absent + after);
}

QTEST_MAIN(tst_MonitorPort)
#include "tst_monitorport.moc"
