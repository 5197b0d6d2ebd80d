// The main window fed by the module simulator through the real serial port.
#include "state/sharedstate.h"
#include "app/form1.h"
#include "link/serialline.h"
#include "support/sampletelegrams.h"
#include "support/simulatorprocess.h"

#include "support/watchdogticks.h"
#include "support/windowcontrols.h"
#include <QtTest>

class tst_LiveDisplay : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all test functions, before any simulator is started.
    void initTestCase() { SimulatorProcess::useTemporaryDataHome(); }
    void init();
    void cleanup();
    void knownTelegramFillsTheWindow();
    void silenceBlanksAndResumeRefills();
    void survivesNoiseAndBadFrames();
    void moduleSwappedForTwoChannels();
    void unopenablePortThenWorkingOne();
    void vanishedPortLeavesBlankDisplay();

private:
    QStringList values() const { return valueTexts(form); }

    SharedState state;
    SerialLine *line = nullptr;
    TForm1 *form = nullptr;
    SimulatorProcess sim;
};

// The example module: the values of the sample status telegram, ten telegrams a second.
static const QStringList ExampleArgs = sample::Status{}.simulatorArgs() << "--rate" << "10";
// The same 14 texts that tst_form1 expects for the sample status telegram.
static const QStringList ExampleValues{
    "3,00 Adc", "1,50 Adc", "12,3 Adc", "0,00 Adc", "10,0 Adc", "0,07 Adc", "12,3 Adc", "0,50 Adc",
    "24,0 Vdc", "23,9 Vdc", "6 Adc", "10 Adc", "Off", "Off"};

void tst_LiveDisplay::init()
{
    state = SharedState{};
    // A real SerialLine, unlike the FakeLine in tst_form1; the form is shown so that isVisible
    // reflects what the window displays.
    line = new SerialLine;
    form = new TForm1(state, *line);
    form->show();
}

void tst_LiveDisplay::cleanup()
{
    // The form goes before the line it was built on, and the simulator is stopped last.
    delete form;
    delete line;
    sim.stop();
}

void tst_LiveDisplay::knownTelegramFillsTheWindow()
{
    QVERIFY(sim.start(ExampleArgs));
    // PatienceMs bounds the wait for the first telegrams to arrive through the port.
    QTRY_COMPARE_WITH_TIMEOUT(values(), ExampleValues, PatienceMs);
    // With no selection made, the first combo entry, COM1, is used, named as a Windows device
    // path.
    QCOMPARE(state.portDeviceName(), QStringLiteral("\\\\.\\COM1"));
    QVERIFY(ctl<QLabel>(form, "mb1_1_g")->isVisible());
    QVERIFY(ctl<QLabel>(form, "mb1_3_g")->isVisible());
    // Lamp 2 is dark: its red label is hidden and its dark label shown.
    QVERIFY(!ctl<QLabel>(form, "mb1_2_r")->isVisible());
    QVERIFY(ctl<QLabel>(form, "mb1_2_w")->isVisible());
    QVERIFY(!ctl<QComboBox>(form, "comport")->isVisible());
    QVERIFY(ctl<QRadioButton>(form, "a")->isVisible());
}

void tst_LiveDisplay::silenceBlanksAndResumeRefills()
{
    QVERIFY(sim.start(ExampleArgs));
    QTRY_COMPARE_WITH_TIMEOUT(values(), ExampleValues, PatienceMs);
    // Created once the display is filled, so it counts watchdog ticks from this point on.
    WatchdogTicks watchdog(form);
    QVERIFY(sim.commandOk("silence"));
    // The display blanks on the second watchdog tick after the last byte, counted in ticks;
    // the wait is only a guard against a hang (five periods where two are needed).
    QTRY_COMPARE_WITH_TIMEOUT(values(), QStringList(14, QString()), 5 * watchdog.period());
    // Two ticks: the first still saw bytes from before the silence, the second found a whole
    // period without any, as in tst_form1's watchdogBlanksAndRefills.
    QVERIFY2(watchdog.ticksAfterLastByte() == 2, qPrintable(watchdog.describe()));
    QVERIFY(!ctl<QLabel>(form, "mb1_1_g")->isVisible());
    QVERIFY(ctl<QLabel>(form, "mb1_1_w")->isVisible());
    QVERIFY(sim.commandOk("resume"));
    QTRY_COMPARE_WITH_TIMEOUT(values(), ExampleValues, PatienceMs);
}

void tst_LiveDisplay::survivesNoiseAndBadFrames()
{
    QVERIFY(sim.start(ExampleArgs));
    QTRY_COMPARE_WITH_TIMEOUT(values(), ExampleValues, PatienceMs);
    // The current is changed while badcheck and noise are active; 1.5 s later the display still
    // shows the old 3,00 Adc.
    QVERIFY(sim.commandOk("current 1 999"));
    QVERIFY(sim.commandOk("badcheck 1000"));
    QVERIFY(sim.commandOk("noise 3000"));
    QTest::qWait(1500);
    QCOMPARE(values()[0], QStringLiteral("3,00 Adc"));   // nothing bad reached the display
    QVERIFY(sim.commandOk("badcheck 0"));
    QVERIFY(sim.commandOk("short 5"));
    // Once badcheck is 0, the changed current reaches the display, with 999 shown as "9,99 Adc".
    QTRY_COMPARE_WITH_TIMEOUT(values()[0], QStringLiteral("9,99 Adc"), PatienceMs);
}

void tst_LiveDisplay::moduleSwappedForTwoChannels()
{
    QVERIFY(sim.start(ExampleArgs));
    QTRY_COMPARE_WITH_TIMEOUT(values(), ExampleValues, PatienceMs);
    // According to the asserted state, simulator variant 13 decodes as TwoChannel10A and hides the
    // channel 3 and 4 rows; variant 19 brings them back with their values.
    QVERIFY(sim.commandOk("variant 13"));
    QTRY_COMPARE_WITH_TIMEOUT(state.variant, ModuleVariant::TwoChannel10A, PatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!ctl<QLabel>(form, "k3")->isVisible(), PatienceMs);
    QVERIFY(!ctl<QLabel>(form, "mb1_6")->isVisible());
    QVERIFY(!ctl<QLabel>(form, "Labelmb1_8")->isVisible());
    QCOMPARE(ctl<QLabel>(form, "i3")->text(), QString());
    QVERIFY(sim.commandOk("variant 19"));
    QTRY_VERIFY_WITH_TIMEOUT(ctl<QLabel>(form, "k3")->isVisible(), PatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(ctl<QLabel>(form, "i3")->text(), QStringLiteral("12,3 Adc"), PatienceMs);
    QVERIFY(ctl<QLabel>(form, "mb1_6")->isVisible());
}

void tst_LiveDisplay::unopenablePortThenWorkingOne()
{
    QVERIFY(sim.start(QStringList(ExampleArgs) << "--port" << "COM3"));
    // Index 4 is COM5, while the simulator listens on COM3; the 1200 ms wait is longer than one
    // 1000 ms Timer2 period.
    ctl<QComboBox>(form, "comport")->setCurrentIndex(4);   // COM5: nothing there
    QTest::qWait(1200);
    QCOMPARE(values(), QStringList(14, QString()));
    // The combo stays visible because no telegram has arrived, and the state still names the
    // chosen port.
    QVERIFY(ctl<QComboBox>(form, "comport")->isVisible());
    QCOMPARE(state.portDeviceName(), QStringLiteral("\\\\.\\COM5"));
    // Index 2 is COM3, where the simulator is listening.
    ctl<QComboBox>(form, "comport")->setCurrentIndex(2);
    QTRY_COMPARE_WITH_TIMEOUT(values(), ExampleValues, PatienceMs);
    QCOMPARE(state.portDeviceName(), QStringLiteral("\\\\.\\COM3"));
}

void tst_LiveDisplay::vanishedPortLeavesBlankDisplay()
{
    QVERIFY(sim.start(ExampleArgs));
    QTRY_COMPARE_WITH_TIMEOUT(values(), ExampleValues, PatienceMs);
    QVERIFY(sim.commandOk("vanish"));
    // When the port vanishes the display blanks as it does after silence, and half a second later
    // the window is still open.
    QTRY_COMPARE_WITH_TIMEOUT(values(), QStringList(14, QString()), PatienceMs);
    QTest::qWait(500);
    QVERIFY(form->isVisible());
    QVERIFY(readTicksGoOn(form));
}

QTEST_MAIN(tst_LiveDisplay)
#include "tst_livedisplay.moc"
