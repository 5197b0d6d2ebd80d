// The connection window with the tool's real serial line, against the module simulator on
// pseudo-terminals: each state it names, reconnection by hand and by itself, another port
// used once the port list has hidden, an adapter linked under a COM name, both languages.
#include "app/form1.h"
#include "app/fuseapplication.h"
#include "connection/connection.h"
#include "link/monitorport.h"
#include "link/portdiagnosis.h"
#include "link/portnames.h"
#include "support/simulatorprocess.h"
#include "support/windowcontrols.h"

#include <QAccessible>
#include <QtTest>

// init builds a fresh FuseApplication before each test function and cleanup deletes it; simA_ and
// simB_ let two modules serve COM4 and COM5 at the same time.
class tst_Connection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void menuShowsTheWindow();
    void liveThenVanishedThenBack();
    void reconnectAutomatically_data();
    void reconnectAutomatically();
    void settingKeptBetweenRuns();
    void statesOfPortsThatDoNotWork_data();
    void statesOfPortsThatDoNotWork();
    void heldPortNamesItsHolder();
    void openWithoutData();
    void handedToTheConfigurationDialog();
    void useAfterTheListHid_data();
    void useAfterTheListHid();
    void assignLinksTheAdapter();
    void adapterListKeptWhileUnchanged();
    void countersSinceOpen();
    void textsInBothLanguages();
    void startsWithThePortOfTheCommandLine_data();
    void startsWithThePortOfTheCommandLine();
    void helpVersionAndBadPort_data();
    void helpVersionAndBadPort();

private:
    // The three helpers read the connection window's state label, the main window's channel-1
    // current, and the connection window; they are valid only between init and cleanup, or after a
    // test has made a new app.
    QString stateLine() const { return ctl<QLabel>(window(), "stateValue")->text(); }
    QString current1() const { return ctl<QLabel>(app->Form1.get(), "i1")->text(); }
    TConnection *window() const { return app->Connection.get(); }
    // Types into the editable port box and clicks useButton, the same path a user takes; the text
    // may be a COM name, a device path or any file.
    void use(const QString &text)
    {
        ctl<QComboBox>(window(), "portChoice")->setEditText(text);
        QTest::mouseClick(ctl<QPushButton>(window(), "useButton"), Qt::LeftButton);
    }

    // Exists for the whole run; XDG_CONFIG_HOME points at it, so QSettings writes into it and not
    // into the user's configuration.
    QTemporaryDir config_;
    // Created in init and deleted in cleanup; tests that restart the tool delete it and assign a
    // new one.
    FuseApplication *app = nullptr;
    SimulatorProcess simA_, simB_;
};

void tst_Connection::initTestCase()
{
    SimulatorProcess::useTemporaryDataHome();
    // Checked first because its path goes into the environment right after.
    QVERIFY(config_.isValid());
    // The setting "reconnect automatically" goes to a folder of the test's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
}

void tst_Connection::init()
{
    // Clearing the settings before each new FuseApplication means reconnect automatically starts
    // off in every test, which settingKeptBetweenRuns relies on.
    QSettings(QStringLiteral("electronic-fuse"), QStringLiteral("electronic-fuse")).clear();
    app = new FuseApplication;
    app->show();
    // Tests click in the main window, so it must be exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(app->Form1.get()));
}

void tst_Connection::cleanup()
{
    delete app;
    app = nullptr;
    simA_.stop();
    simB_.stop();
}

void tst_Connection::menuShowsTheWindow()
{
    QMenu *extras = ctl<QMenu>(app->Form1.get(), "Extras1");
    QCOMPARE(extras->title(), QStringLiteral("Extras"));
    QMenuBar *bar = ctl<QMenuBar>(app->Form1.get(), "MainMenu1");
    // The menu bar holds exactly two menus, and Extras is the second.
    QCOMPARE(bar->actions().size(), 2);
    QCOMPARE(bar->actions().at(1), extras->menuAction());   // after "Datei"
    QAction *item = ctl<QAction>(app->Form1.get(), "Verbindung1");
    QCOMPARE(extras->actions().value(0), item);
    QCOMPARE(item->text(), QStringLiteral("Verbindung..."));
    item->trigger();
    QVERIFY(window()->isVisible());
    QCOMPARE(window()->windowTitle(), QStringLiteral("Verbindung"));
    // Not modal: the main window stays usable while the connection window is open.
    QVERIFY(!window()->isModal());
}

void tst_Connection::liveThenVanishedThenBack()
{
    // Started with --port COM4, the simulator also makes the link that the resolution label is
    // later expected to name.
    QVERIFY(simA_.start({"--port", "COM4", "--variant", "17", "--rate", "10", "--currents", "300,0,0,0"}));
    app->Form1->selectPort(simA_.deviceName());
    window()->show();
    QTRY_COMPARE_WITH_TIMEOUT(current1(), QStringLiteral("3,00 Adc"), PatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(stateLine().startsWith(QStringLiteral("Empfängt")), PatienceMs);
    // The port label shows the COM name, while the resolution label names both the link and the
    // pseudo-terminal behind it.
    QCOMPARE(ctl<QLabel>(window(), "portValue")->text(), QStringLiteral("COM4"));
    QVERIFY(ctl<QLabel>(window(), "resolutionValue")->text().contains(simA_.slavePath()));
    QVERIFY(ctl<QLabel>(window(), "resolutionValue")->text().contains(simA_.linkPath()));

    simA_.stop();   // the simulator ends and removes its link: COM4 no longer resolves
    QTRY_VERIFY_WITH_TIMEOUT(stateLine().startsWith(QStringLiteral("Verbindung verloren")), PatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(current1(), QString(), PatienceMs);
    // The 1.2 s wait shows that the lost state stays and is not replaced by a later check of the
    // port.
    QTest::qWait(1200);
    QVERIFY2(stateLine().startsWith(QStringLiteral("Verbindung verloren")), qPrintable(stateLine()));
    // Reconnecting to a name that resolves to nothing keeps the state.
    QTest::mouseClick(ctl<QPushButton>(window(), "reconnectButton"), Qt::LeftButton);
    QTest::qWait(300);
    // refresh updates the labels now, so the check reads the window as it stands after the click.
    window()->refresh();
    QVERIFY2(stateLine().startsWith(QStringLiteral("Verbindung verloren")), qPrintable(stateLine()));

    QVERIFY(simA_.start({"--port", "COM4", "--variant", "17", "--rate", "10", "--currents", "300,0,0,0"}));
    // With the module back for 1.5 s and automatic reconnection off, no value may appear until the
    // button is clicked.
    QTest::qWait(1500);
    QCOMPARE(current1(), QString());   // automatic reconnection is off
    QTest::mouseClick(ctl<QPushButton>(window(), "reconnectButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(current1(), QStringLiteral("3,00 Adc"), PatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(stateLine().startsWith(QStringLiteral("Empfängt")), PatienceMs);
}

void tst_Connection::reconnectAutomatically_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("absentAtFirst");
    QTest::newRow("on, after a vanish") << true << false;
    QTest::newRow("on, absent at the first open") << true << true;
    // There is no off row with the port absent at first; off is only tried after a vanish.
    QTest::newRow("off, after a vanish") << false << false;
}

void tst_Connection::reconnectAutomatically()
{
    QFETCH(bool, automatic);
    QFETCH(bool, absentAtFirst);
    const QStringList args{"--port", "COM4", "--variant", "17", "--rate", "10", "--currents", "300,0,0,0"};
    ctl<QCheckBox>(window(), "autoReconnect")->setChecked(automatic);
    // The port is chosen by its COM name before any simulator exists, so in the absent row the
    // first open finds nothing.
    app->Form1->selectPort(portnames::deviceName(4));
    if (!absentAtFirst) {
        QVERIFY(simA_.start(args));
        QTRY_COMPARE_WITH_TIMEOUT(current1(), QStringLiteral("3,00 Adc"), PatienceMs);
        simA_.stop();
        QTRY_COMPARE_WITH_TIMEOUT(current1(), QString(), PatienceMs);
    } else {
        // Half a second lets the tool try and fail its first open before the simulator exists.
        QTest::qWait(500);
    }
    QTest::qWait(300);
    QVERIFY(simA_.start(args));
    // Measured only for the log line; the time bound is the QTRY timeout.
    QElapsedTimer clock;
    clock.start();
    if (automatic) {
        // Back without a click; the bound is generous for a loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(current1(), QStringLiteral("3,00 Adc"), PatienceMs);
        qInfo("values back %lld ms after the simulator", clock.elapsed());
    } else {
        // With automatic reconnection off, 2.5 s with the module back must still leave the value
        // empty.
        QTest::qWait(2500);
        QCOMPARE(current1(), QString());
    }
}

void tst_Connection::settingKeptBetweenRuns()
{
    // Off because init cleared the settings.
    QVERIFY(!ctl<QCheckBox>(window(), "autoReconnect")->isChecked());   // off at first
    QVERIFY(!app->Form1->monitorPort().autoReconnect());
    ctl<QCheckBox>(window(), "autoReconnect")->setChecked(true);
    // The check box and the monitor port's setting are tied: checking the box changes
    // autoReconnect at once.
    QVERIFY(app->Form1->monitorPort().autoReconnect());
    delete app;
    // The new application is not shown; its windows exist anyway, and they read the stored
    // setting.
    app = new FuseApplication;
    QVERIFY(ctl<QCheckBox>(window(), "autoReconnect")->isChecked());
    QVERIFY(app->Form1->monitorPort().autoReconnect());
}

void tst_Connection::statesOfPortsThatDoNotWork_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("word");
    QTest::newRow("COM name without link or device") << "COM19" << "Nicht vorhanden";
    QTest::newRow("device path that does not exist") << "/dev/ttyUSB93" << "Nicht vorhanden";
    // The @file marker is replaced below by the path of a regular file.
    QTest::newRow("regular file") << "@file" << "Kein serieller Anschluss";
}

void tst_Connection::statesOfPortsThatDoNotWork()
{
    QFETCH(QString, port);
    QFETCH(QString, word);
    if (port == "@file") {
        port = config_.filePath("not-a-port");
        // Opening for writing creates the empty file; f closes it when the if block ends.
        QFile f(port);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    window()->show();
    use(port);
    QTRY_VERIFY2_WITH_TIMEOUT(stateLine().startsWith(word), qPrintable(stateLine()), PatienceMs);
}

void tst_Connection::heldPortNamesItsHolder()
{
#ifdef Q_OS_UNIX
    QVERIFY(simA_.start({"--port", "COM4", "--variant", "17", "--rate", "10"}));
    QProcess holder;
    // flock -x holds an exclusive lock on the slave terminal while sleep runs for 30 s; with
    // --no-fork the lock holder is the started process, so processId is the number the state line
    // must show.
    holder.start(QStringLiteral("flock"), {QStringLiteral("--no-fork"), QStringLiteral("-x"), simA_.slavePath(),
                                           QStringLiteral("sleep"), QStringLiteral("30")});
    QVERIFY(holder.waitForStarted());
    // Waiting until diagnosis sees the lock keeps the use click from racing flock's start.
    QTRY_COMPARE_WITH_TIMEOUT(portdiagnosis::diagnose(simA_.slavePath()).state, portdiagnosis::State::Held, PatienceMs);
    window()->show();
    use(QStringLiteral("COM4"));
    // Until the window has taken the new port it may show COM1 held, by another test's tool.
    const QString holderPid = QStringLiteral("(Prozess %1)").arg(holder.processId());
    QTRY_VERIFY2_WITH_TIMEOUT(stateLine().startsWith(QStringLiteral("Belegt")) && stateLine().contains(holderPid),
                              qPrintable(stateLine()), PatienceMs);
    // Killing the holder frees the lock before cleanup stops the simulator.
    holder.kill();
    holder.waitForFinished();
#else
    // QSKIP marks the function skipped, not failed.
    QSKIP("flock is Unix");
#endif
}

void tst_Connection::openWithoutData()
{
    // Rate 0 keeps the port open with nothing sent, which the window must show as open without
    // data.
    QVERIFY(simA_.start({"--port", "COM4", "--variant", "17", "--rate", "0"}));
    window()->show();
    // Typed in lower case, yet the window must show "COM4": the name is taken without regard to
    // case.
    use(QStringLiteral("com4"));
    // COM1 may be open without data as well: first the window has to show the new port.
    QTRY_COMPARE_WITH_TIMEOUT(ctl<QLabel>(window(), "portValue")->text(), QStringLiteral("COM4"), PatienceMs);
    QTRY_VERIFY2_WITH_TIMEOUT(stateLine().startsWith(QStringLiteral("Offen, keine Daten")), qPrintable(stateLine()), PatienceMs);
}

void tst_Connection::handedToTheConfigurationDialog()
{
    window()->show();
    // Called directly, it hands the port to the configuration dialog as clicking Button1 would.
    app->Form1->Button1Click();
    window()->refresh();
    QCOMPARE(stateLine(), QStringLiteral("An den Konfigurationsdialog übergeben"));
    QVERIFY(!ctl<QPushButton>(window(), "useButton")->isEnabled());
    QVERIFY(!ctl<QPushButton>(window(), "reconnectButton")->isEnabled());
    // Nothing switches the port while the dialog has it.
    const QString before = app->state.portDeviceName();
    // useClick is called directly because the button itself is disabled; the device name must be
    // unchanged 200 ms later.
    window()->useClick();
    QTest::qWait(200);
    QCOMPARE(app->state.portDeviceName(), before);
}

void tst_Connection::useAfterTheListHid_data()
{
    QTest::addColumn<bool>("byPath");
    QTest::newRow("by COM name") << false;
    QTest::newRow("by device path") << true;
}

void tst_Connection::useAfterTheListHid()
{
    QFETCH(bool, byPath);
    // Different currents, 3,00 A and 7,00 A, make the shown value tell which port is being read.
    QVERIFY(simA_.start({"--port", "COM4", "--variant", "17", "--rate", "10", "--currents", "300,0,0,0"}));
    QVERIFY(simB_.start({"--port", "COM5", "--variant", "17", "--rate", "10", "--currents", "700,0,0,0"}));
    app->Form1->selectPort(simA_.deviceName());
    QTRY_COMPARE_WITH_TIMEOUT(current1(), QStringLiteral("3,00 Adc"), PatienceMs);
    // Once a port is receiving, the main window hides its port list, so the connection window is
    // the only way to switch.
    QVERIFY(ctl<QComboBox>(app->Form1.get(), "comport")->isHidden());

    window()->show();
    use(byPath ? simB_.slavePath() : QStringLiteral("COM5"));
    QTRY_COMPARE_WITH_TIMEOUT(current1(), QStringLiteral("7,00 Adc"), PatienceMs);
    // The tick keeps it, and the configuration dialogs get it.
    QTest::qWait(500);
    QCOMPARE(current1(), QStringLiteral("7,00 Adc"));
    // The state keeps the form given: the slave path when chosen by path, else the COM device
    // name.
    QCOMPARE(app->state.portDeviceName(), byPath ? simB_.slavePath() : simB_.deviceName());
}

// A machine with udev and an FTDI adapter as node ttyUSB<n>, the pseudo-terminal target
// behind it; its stable name is returned, or nothing when a file or link could not be made.
static QString addFtdiAdapter(const portdiagnosis::System &system, const QString &root, int n, const QString &target)
{
    // For n = 0 the node is ttyUSB0 and the USB port folder is 1-2, so the device folder is
    // sys/devices/usb1/1-2/1-2:1.0/ttyUSB0.
    const QString node = QStringLiteral("ttyUSB%1").arg(n);
    const QString port = QStringLiteral("1-%1").arg(n + 2);
    const QString usb = root + "/sys/devices/usb1/" + port;
    QDir().mkpath(usb + "/" + port + ":1.0/" + node);
    QDir().mkpath(system.ttyClassFolder + "/" + node);
    QDir().mkpath(system.byIdFolder);
    // Each attribute file is written with a trailing newline; a failed open or write gives the
    // empty result.
    for (const auto &[file, text] : {std::pair{"idVendor", "0403"}, {"idProduct", "6001"}, {"manufacturer", "FTDI"}}) {
        QFile f(usb + "/" + file);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(text) + '\n') < 0)
            return {};
    }
    // n is appended to the serial so that two adapters get different stable names.
    const QString stable = system.byIdFolder + QStringLiteral("/usb-FTDI_FT232R_A10KX3Q%1-if00-port0").arg(n);
    // QFile::link returns false when the link name already exists, so each n can be added only
    // once; the relative "../../ttyUSBn" from dev/serial/by-id resolves to dev/ttyUSBn.
    if (!QFile::link(usb + "/" + port + ":1.0/" + node, system.ttyClassFolder + "/" + node + "/device")
        || !QFile::link(target, system.devFolder + "/" + node) || !QFile::link("../../" + node, stable))
        return {};
    return stable;
}

static portdiagnosis::System fakeSystem(const QTemporaryDir &root)
{
    // Points the three folders into the temporary root, the same tree addFtdiAdapter fills.
    portdiagnosis::System system;
    system.ttyClassFolder = root.filePath("sys/class/tty");
    system.byIdFolder = root.filePath("dev/serial/by-id");
    system.devFolder = root.filePath("dev");
    return system;
}

void tst_Connection::assignLinksTheAdapter()
{
    // A machine with one FTDI adapter (the simulator's pseudo-terminal behind it) and udev.
    QTemporaryDir root;
    const portdiagnosis::System system = fakeSystem(root);
    QVERIFY(simA_.start({"--port", "COM4", "--variant", "17", "--rate", "10", "--currents", "300,0,0,0"}));
    const QString stable = addFtdiAdapter(system, root.path(), 0, simA_.slavePath());
    QVERIFY(!stable.isEmpty());
    window()->setSystem(system);
    window()->show();

    QTreeWidget *list = ctl<QTreeWidget>(window(), "adapterList");
    QCOMPARE(list->topLevelItemCount(), 1);
    // Column 1 is the stable name, column 2 the COM name already leading to the same terminal,
    // here COM4 from the simulator.
    QCOMPARE(list->topLevelItem(0)->text(1), stable);
    QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("COM4"));
    list->setCurrentItem(list->topLevelItem(0));
    ctl<QComboBox>(window(), "assignComName")->setCurrentText(QStringLiteral("COM9"));
    QTest::mouseClick(ctl<QPushButton>(window(), "assignButton"), Qt::LeftButton);

    // The COM9 link must point at the stable by-id name, not at the node or the terminal.
    const QString link = portnames::userPortsFolder() + QStringLiteral("COM9");
    QCOMPARE(QFileInfo(link).symLinkTarget(), stable);
    // Resolving follows COM9, then the by-id link, then dev/ttyUSB0, and ends at the simulator's
    // slave path.
    QCOMPARE(portdiagnosis::resolve(portnames::deviceName(9), system).device, simA_.slavePath());
    // The COM name now reaches the adapter: the live values come through it.
    use(QStringLiteral("COM9"));
    QTRY_COMPARE_WITH_TIMEOUT(current1(), QStringLiteral("3,00 Adc"), PatienceMs);
    window()->refresh();
    QVERIFY2(ctl<QLabel>(window(), "adapterValue")->text().contains(QStringLiteral("FTDI")),
             qPrintable(ctl<QLabel>(window(), "adapterValue")->text()));
    // The COM9 link is not inside root, so it is removed by hand so that later tests do not find
    // it.
    QFile::remove(link);
}

void tst_Connection::adapterListKeptWhileUnchanged()
{
    // The list is looked at every two seconds; while the adapters stay the same, its rows, the
    // chosen one and the reader's place in it stay too.
    QTemporaryDir root;
    const portdiagnosis::System system = fakeSystem(root);
    QVERIFY(simA_.start({"--port", "COM4", "--variant", "17", "--rate", "10"}));
    QVERIFY(simB_.start({"--port", "COM5", "--variant", "17", "--rate", "10"}));
    QVERIFY(!addFtdiAdapter(system, root.path(), 0, simA_.slavePath()).isEmpty());
    window()->setSystem(system);
    window()->show();
    QTreeWidget *list = ctl<QTreeWidget>(window(), "adapterList");
    QCOMPARE(list->topLevelItemCount(), 1);
    QTreeWidgetItem *row = list->topLevelItem(0);
    list->setCurrentItem(row);
    // A rebuilt list would show as removed rows or a change of current item; both must stay at
    // zero.
    QSignalSpy removed(list->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy current(list, &QTreeWidget::currentItemChanged);
    // Four refreshes make one look at the adapters, as the counts here assume.
    for (int i = 0; i < 8; ++i)   // two looks at the adapters
        window()->refresh();
    QCOMPARE(removed.count(), 0);
    QCOMPARE(current.count(), 0);
    QCOMPARE(list->topLevelItem(0), row);
    // A second adapter comes: the list shows it, and the chosen adapter stays chosen.
    QVERIFY(!addFtdiAdapter(system, root.path(), 1, simB_.slavePath()).isEmpty());
    for (int i = 0; i < 4; ++i)
        window()->refresh();
    QCOMPARE(list->topLevelItemCount(), 2);
    QVERIFY(list->currentItem());
    // Column 0 holds the device path, so this proves the first adapter is still the chosen one.
    QCOMPARE(list->currentItem()->text(0), system.devFolder + QStringLiteral("/ttyUSB0"));
}

void tst_Connection::countersSinceOpen()
{
    QVERIFY(simA_.start({"--port", "COM4", "--variant", "17", "--rate", "10"}));
    window()->show();
    use(QStringLiteral("COM4"));
    // Waits for at least three accepted telegrams before the counters are compared.
    QTRY_VERIFY_WITH_TIMEOUT(ctl<QLabel>(window(), "acceptedValue")->text().toInt() >= 3, PatienceMs);
    const int accepted = ctl<QLabel>(window(), "acceptedValue")->text().toInt();
    // The dots are thousands separators and are removed before toInt; each accepted telegram
    // counts at least 31 bytes, so 3 accepted need at least 93.
    QVERIFY(ctl<QLabel>(window(), "bytesValue")->text().remove('.').toInt() >= accepted * 31);
    QCOMPARE(ctl<QLabel>(window(), "rejectedValue")->text(), QStringLiteral("0"));
    QVERIFY(!ctl<QLabel>(window(), "lastTelegramValue")->text().isEmpty());
    // Screen readers hear each counter with its caption, and the state line as it stands.
    QVERIFY(ctl<QLabel>(window(), "acceptedValue")->accessibleName().startsWith(QStringLiteral("Telegramme angenommen: ")));
    // This is the interface screen readers use: Name carries the current state, Description the
    // caption.
    QAccessibleInterface *state = QAccessible::queryAccessibleInterface(ctl<QLabel>(window(), "stateValue"));
    QVERIFY2(state->text(QAccessible::Name).startsWith(QStringLiteral("Empfängt: ")), qPrintable(state->text(QAccessible::Name)));
    QCOMPARE(state->text(QAccessible::Description), QStringLiteral("Zustand"));
}

void tst_Connection::textsInBothLanguages()
{
    QVERIFY(simA_.start({"--port", "COM4", "--variant", "17", "--rate", "10"}));
    app->Form1->selectPort(simA_.deviceName());
    window()->show();
    QTRY_VERIFY_WITH_TIMEOUT(stateLine().startsWith(QStringLiteral("Empfängt")), PatienceMs);
    // Switching the language updates the open window at once, the state line included.
    app->Form1->englischClick();
    QCOMPARE(window()->windowTitle(), QStringLiteral("Connection"));
    QCOMPARE(ctl<QMenu>(app->Form1.get(), "Extras1")->title(), QStringLiteral("Tools"));
    QCOMPARE(ctl<QAction>(app->Form1.get(), "Verbindung1")->text(), QStringLiteral("Connection..."));
    QCOMPARE(ctl<QPushButton>(window(), "useButton")->text(), QStringLiteral("Use"));
    QCOMPARE(ctl<QPushButton>(window(), "assignButton")->text(), QStringLiteral("Assign..."));
    QCOMPARE(ctl<QPushButton>(window(), "reconnectButton")->text(), QStringLiteral("Reconnect"));
    QCOMPARE(ctl<QCheckBox>(window(), "autoReconnect")->text(), QStringLiteral("Reconnect automatically"));
    QVERIFY2(stateLine().startsWith(QStringLiteral("Receiving")), qPrintable(stateLine()));
    // A path that does not exist gives the absent state, now in English.
    use(QStringLiteral("/dev/ttyUSB93"));
    QTRY_VERIFY2_WITH_TIMEOUT(stateLine().startsWith(QStringLiteral("Absent")), qPrintable(stateLine()), PatienceMs);
    QCOMPARE(ctl<QLabel>(window(), "useResult")->text(), QStringLiteral("/dev/ttyUSB93 is in use now."));
    app->Form1->deutschClick();
    QCOMPARE(window()->windowTitle(), QStringLiteral("Verbindung"));
    QVERIFY2(stateLine().startsWith(QStringLiteral("Nicht vorhanden")), qPrintable(stateLine()));
    // A result line is a fact written in the language of the moment.
    QCOMPARE(ctl<QLabel>(window(), "useResult")->text(), QStringLiteral("/dev/ttyUSB93 wird verwendet."));
    QVERIFY(ctl<QLabel>(window(), "assignResult")->isHidden());   // no result yet: no empty line
}

void tst_Connection::startsWithThePortOfTheCommandLine_data()
{
    QTest::addColumn<bool>("byPath");
    QTest::newRow("COM name") << false;
    QTest::newRow("device path") << true;
}

void tst_Connection::startsWithThePortOfTheCommandLine()
{
    QFETCH(bool, byPath);
    QVERIFY(simA_.start({"--port", "COM4", "--variant", "17", "--rate", "10", "--currents", "300,0,0,0"}));
    delete app;
    const QString name = byPath ? simA_.slavePath() : simA_.deviceName();
    // The name is given as the command-line port would be; the opened signal is connected before
    // show, so the first open is caught too.
    app = new FuseApplication(name);
    QStringList opened;
    connect(&app->line, &SerialLine::opened, this, [&](const QString &device) { opened << device; });
    app->show();
    QTRY_COMPARE_WITH_TIMEOUT(current1(), QStringLiteral("3,00 Adc"), PatienceMs);
    // The first tick opens COM1, then the port asked for, as for any selection but COM1.
    QCOMPARE(opened, (QStringList{portnames::deviceName(1), name}));
    QCOMPARE(app->state.portDeviceName(), name);
    // The port list shows index 3 for the COM name and 0 for a path.
    QCOMPARE(ctl<QComboBox>(app->Form1.get(), "comport")->currentIndex(), byPath ? 0 : 3);
}

void tst_Connection::helpVersionAndBadPort_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");   // what stdout or stderr holds
    // FUSE_VERSION is joined to the literal at compile time, so the output must hold the program
    // name followed by the version.
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "electronic-fuse " FUSE_VERSION;
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "--port <NAME>";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "--version";
    // Misuse exits with code 2 and names the offending value or option.
    QTest::newRow("bad port") << QStringList{"--port", "COM33"} << 2 << "COM33";
    QTest::newRow("unknown option") << QStringList{"--fast"} << 2 << "fast";
}

void tst_Connection::helpVersionAndBadPort()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the offscreen platform the program also starts on a machine without a display.
    env.remove("DISPLAY");   // help and version need no screen
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ELECTRONIC_FUSE), args);
    // Ten seconds is a guard against a hang, not a timing expectation.
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), exitCode);
    // Standard output and standard error are joined, so each row's text may come from either
    // stream.
    const QByteArray text = p.readAllStandardOutput() + p.readAllStandardError();
    QVERIFY2(text.contains(output.toUtf8()), text.constData());
}

QTEST_MAIN(tst_Connection)
#include "tst_connection.moc"
