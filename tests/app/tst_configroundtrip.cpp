// The whole application against the module simulator on a real pseudo-terminal: the main
// window hands its port to the single-port dialog, which reads, writes, saves and loads a
// configuration, and takes it back when the dialog closes.
#include "app/fuseapplication.h"
#include "app/form1.h"
#include "support/hexbytes.h"
#include "parameter2/parameter_rovo.h"
#include "parameter2/singleportmodule.h"
#include "support/simulatorprocess.h"

#include "support/linkwait.h"
#include "support/retryserieswatch.h"
#include "support/windowcontrols.h"
#include "support/testfiles.h"
#include <QtTest>

namespace {


} // namespace

// Each test function gets its own FuseApplication as a local, while the one simulator is a member
// that cleanup stops after every test function, so the next test starts with a fresh
// pseudo-terminal.
class tst_ConfigRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    // Qt runs initTestCase once before any test function, so every later simulator start comes
    // after useTemporaryDataHome.
    void initTestCase() { SimulatorProcess::useTemporaryDataHome(); }
    // Qt calls cleanup after each test function, also after a failed check, so a simulator left
    // running by one test does not hold its terminal into the next.
    void cleanup() { sim.stop(); }
    void readWriteSaveLoad();
    void silentModule();

private:
    // Limits, threshold and delay as the dialog shows them.
    static QStringList lists(const QWidget *dialog)
    {
        // The order is k1_sel to k4_sel, then pgood_sel_, then abschaltzeit; the expected lists
        // follow it, e.g. {"10","10","10","10","21,4","100,0"} after the factory read.
        return {ctl<QComboBox>(dialog, "k1_sel")->currentText(), ctl<QComboBox>(dialog, "k2_sel")->currentText(), ctl<QComboBox>(dialog, "k3_sel")->currentText(),
                ctl<QComboBox>(dialog, "k4_sel")->currentText(), ctl<QComboBox>(dialog, "pgood_sel_")->currentText(), ctl<QComboBox>(dialog, "abschaltzeit")->currentText()};
    }
    // Event boxes by bit, then port1_byte2_01, _02, _40, programmieren.
    static QString boxes(const QWidget *dialog)
    {
        QString s;
        // One character per box in this fixed order, '1' when checked; the factory "010101010011"
        // thus means byte1_02, _08, _20, _80, byte2_40 and programmieren are checked.
        for (QCheckBox *b : {ctl<QCheckBox>(dialog, "port1_byte1_01"), ctl<QCheckBox>(dialog, "port1_byte1_02"), ctl<QCheckBox>(dialog, "port1_byte1_04"), ctl<QCheckBox>(dialog, "port1_byte1_08"),
                             ctl<QCheckBox>(dialog, "port1_byte1_10"), ctl<QCheckBox>(dialog, "port1_byte1_20"), ctl<QCheckBox>(dialog, "port1_byte1_40"), ctl<QCheckBox>(dialog, "port1_byte1_80"),
                             ctl<QCheckBox>(dialog, "port1_byte2_01"), ctl<QCheckBox>(dialog, "port1_byte2_02"), ctl<QCheckBox>(dialog, "port1_byte2_40"), ctl<QCheckBox>(dialog, "programmieren")})
            s += b->isChecked() ? '1' : '0';
        return s;
    }

    SimulatorProcess sim;
};

void tst_ConfigRoundTrip::readWriteSaveLoad()
{
    // The test later expects this start to show as ModuleVariant::FourChannel10A and as "SW: 2.13"
    // in the dialog.
    QVERIFY(sim.start({"--variant", "17", "--rate", "10", "--software", "2.13"}));
    FuseApplication app;
    app.show();
    // The dialog already exists before it is shown, and the pointer is only used while app lives
    // in this function.
    Tparameter_rovo *dlg = app.parameter_rovo.get();
    // Waiting for a live value first ensures the main window has the port open and receiving
    // before it hands it over.
    QTRY_COMPARE_WITH_TIMEOUT(ctl<QLabel>(app.Form1.get(), "i1")->text(), QStringLiteral("2,50 Adc"), PatienceMs);

    // Hand-over.
    QTest::mouseClick(ctl<QPushButton>(app.Form1.get(), "Button1"), Qt::LeftButton);
    // A telegram arriving is read to its end first.
    QTRY_VERIFY(dlg->isVisible());
    // While the dialog holds the port, the main window takes no input and its Timer1 stays
    // stopped.
    QVERIFY(!app.Form1->isEnabled());
    QVERIFY(!ctl<QTimer>(app.Form1.get(), "Timer1")->isActive());

    // Read: the simulator's factory configuration.
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button1"), Qt::LeftButton);
    // Called after each button that starts an exchange, before the status label is waited for.
    settle(dlg->machinery().protocol());
    QTRY_COMPARE_WITH_TIMEOUT(ctl<QLabel>(dlg, "status")->text(), QStringLiteral("Übertragung erfolgreich!"), PatienceMs);
    // Success shows in black; the silent-module test expects red for the failure text.
    QCOMPARE(ctl<QLabel>(dlg, "status")->styleSheet(), QStringLiteral("color: black;"));
    QCOMPARE(lists(dlg), QStringList({"10", "10", "10", "10", "21,4", "100,0"}));
    QCOMPARE(boxes(dlg), QStringLiteral("010101010011"));
    QTest::mouseClick(ctl<QLabel>(dlg, "Label3"), Qt::LeftButton);
    QCOMPARE(ctl<QLabel>(dlg, "sw")->text(), QStringLiteral("SW: 2.13"));
    QCOMPARE(app.state.variant, ModuleVariant::FourChannel10A);
    // After the write, only the write frame is expected, so each call yields just the requests
    // received since the one before.
    QCOMPARE(sim.receivedRequests(), QList<QByteArray>{hexBytes("FF FC")});

    // Change and write.
    ctl<QComboBox>(dlg, "k1_sel")->setCurrentIndex(3);
    ctl<QComboBox>(dlg, "pgood_sel_")->setCurrentIndex(20);      // "22,0"
    ctl<QComboBox>(dlg, "abschaltzeit")->setCurrentIndex(4);     // "5,0"
    // Clicks toggle: byte1_01 goes from 0 to 1 and programmieren from 1 to 0, which turns
    // "010101010011" into "110101010010".
    QTest::mouseClick(ctl<QCheckBox>(dlg, "port1_byte1_01"), Qt::LeftButton);
    QTest::mouseClick(ctl<QCheckBox>(dlg, "programmieren"), Qt::LeftButton);
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button2"), Qt::LeftButton);
    settle(dlg->machinery().protocol());
    QTRY_COMPARE_WITH_TIMEOUT(ctl<QLabel>(dlg, "status")->text(), QStringLiteral("Übertragung erfolgreich!"), PatienceMs);
    // The whole write is one frame, compared byte for byte.
    QCOMPARE(sim.receivedRequests(), QList<QByteArray>{hexBytes("FF F3 A3 AA DC AB 40 00 C7 DD EE CA")});
    const QStringList stored = sim.command(QStringLiteral("config-show"));
    QVERIFY(!stored.isEmpty());
    // The simulator's first config-show line is hex text; decoded, it must equal the seven bytes
    // that follow FF F3 in the write frame.
    QCOMPARE(QByteArray::fromHex(stored.first().toLatin1()), hexBytes("A3 AA DC AB 40 00 C7"));

    // Read back, after the factory settings have changed every field.
    const QStringList written{"3", "10", "10", "10", "22,0", "5,0"};
    // Button3 puts the factory values back in the fields, as the later check after Button3 shows,
    // so a read that changed nothing would fail the comparison.
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button3"), Qt::LeftButton);
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button1"), Qt::LeftButton);
    settle(dlg->machinery().protocol());
    QTRY_COMPARE_WITH_TIMEOUT(ctl<QLabel>(dlg, "status")->text(), QStringLiteral("Übertragung erfolgreich!"), PatienceMs);
    QCOMPARE(lists(dlg), written);
    QCOMPARE(boxes(dlg), QStringLiteral("110101010010"));

    // Save, change, load back.
    QTemporaryDir dir;
    // The file lives in the temporary folder, which is removed when dir goes out of scope at the
    // end of the function.
    const QString path = dir.filePath(QStringLiteral("module.txt"));
    // Returning the fixed path in place of asking lets saving and opening run without a file
    // dialog.
    dlg->askFileName = [&](QFileDialog &) { return path; };
    dlg->speichernClick();
    // The saved file is compared exactly, CRLF line ends included.
    QCOMPARE(readAll(path), QByteArray("config\r\nA3,AA,DC,04;\r\nAB,40;\r\nAE081DDD12F256\r\n"));
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button3"), Qt::LeftButton);
    // Resetting to factory values before loading means only a working load can bring back written.
    QCOMPARE(lists(dlg), QStringList({"10", "10", "10", "10", "21,4", "100,0"}));
    dlg->oeffnenClick();
    QTRY_COMPARE_WITH_TIMEOUT(ctl<QLabel>(dlg, "status")->text(), QStringLiteral("Datei korrekt eingelesen"), PatienceMs);
    QCOMPARE(lists(dlg), written);
    QCOMPARE(boxes(dlg), QStringLiteral("110101010010"));

    // The main window's display went blank meanwhile; closing brings the values back.
    QTRY_COMPARE_WITH_TIMEOUT(ctl<QLabel>(app.Form1.get(), "i1")->text(), QString(), PatienceMs);
    // Closing the dialog gives the port back: the main window is enabled at once, and the value
    // returns once it receives again.
    dlg->close();
    QVERIFY(app.Form1->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(ctl<QLabel>(app.Form1.get(), "i1")->text(), QStringLiteral("2,50 Adc"), PatienceMs);
}

void tst_ConfigRoundTrip::silentModule()
{
    // The test expects this start to show as ModuleVariant::FourChannel6A; no software version is
    // given here.
    QVERIFY(sim.start({"--variant", "19", "--rate", "10"}));
    // The module stays muted only for configuration: the main window still gets live values, as
    // the non-empty check on i1 shows.
    QVERIFY(sim.commandOk(QStringLiteral("config-mute on")));
    FuseApplication app;
    app.show();
    Tparameter_rovo *dlg = app.parameter_rovo.get();
    QTRY_VERIFY_WITH_TIMEOUT(!ctl<QLabel>(app.Form1.get(), "i1")->text().isEmpty(), PatienceMs);
    QCOMPARE(app.state.variant, ModuleVariant::FourChannel6A);

    QTest::mouseClick(ctl<QPushButton>(app.Form1.get(), "Button1"), Qt::LeftButton);
    QTRY_VERIFY(dlg->isVisible());
    // Filling the fields with factory values first makes it visible that the read empties them.
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button3"), Qt::LeftButton);
    // The watch is created before the read click, so the series it follows starts after it exists.
    RetrySeriesWatch series(dlg->machinery().protocol());
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button1"), Qt::LeftButton);   // clears the fields, then no answer
    settle(dlg->machinery().protocol());
    QCOMPARE(lists(dlg), QStringList({"", "", "", "", "", ""}));
    // During the series the status stays hidden; its text appears only once every attempt has
    // failed.
    QVERIFY(ctl<QLabel>(dlg, "status")->isHidden());
    // Counted, not timed: every attempt failed, then the failure text; no earlier than the
    // retry timer allows, and the wait for it is only a guard against a hang.
    series.waitForEnd(retryseries::HangGuardMs);
    const QList<QByteArray> requests = sim.receivedRequests();
    // Logged for the test record only; nothing is asserted on this text.
    qInfo("retry series %s", qPrintable(series.describe(requests.size())));
    // An empty string means the series matched its expected shape; otherwise it is the failure
    // message.
    const QString fault = series.failedSeriesFault(requests.size());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(ctl<QLabel>(dlg, "status")->text(), QStringLiteral("Kommunikation fehlgeschlagen!"));
    QVERIFY(ctl<QLabel>(dlg, "status")->isVisible());
    QCOMPARE(ctl<QLabel>(dlg, "status")->styleSheet(), QStringLiteral("color: red;"));
    QCOMPARE(lists(dlg), QStringList({"", "", "", "", "", ""}));
    // Once the failure text shows, no retry is left pending.
    QVERIFY(!dlg->machinery().protocol().retryActive());
    // One attempt from the button and twelve retries.
    QCOMPARE(requests.count(hexBytes("FF FC")), retryseries::FailedAttempts);
    // The count of FF FC equals the total, so nothing else was sent during the series.
    QCOMPARE(requests.size(), retryseries::FailedAttempts);
}

// QTEST_MAIN creates the application object and runs the private slots in the order they are
// declared.
QTEST_MAIN(tst_ConfigRoundTrip)
#include "tst_configroundtrip.moc"
