/*
 * Tests the main window TForm1 without a serial port by passing the bytes of sample telegrams one
 * at a time to baue_string and reading the result back from named child widgets found with ctl.
 * init builds a fresh form on a FakeLine and stops its three timers. Each test then calls
 * Timer2Timer or Timer3Timer where it needs a watchdog tick or wants the activity mark cleared;
 * only activityIndicator starts Timer3 again and lets it run. The start-up, menu and dialog tests
 * build a whole FuseApplication of their own. Lamps are read as pairs of labels and values as the
 * 14 texts from valueTexts, so one comparison covers the whole display.
 */
#include "state/sharedstate.h"
#include "app/form1.h"
#include "app/fuseapplication.h"
#include "grafik/form2.h"
#include "information/info.h"
#include "parameter2/parameter_rovo.h"
#include "link/frame.h"
#include "support/fakeline.h"
#include "support/hexbytes.h"
#include "support/sampletelegrams.h"
#include "support/windowcontrols.h"

#include <QtTest>


class tst_Form1 : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startUp();
    void infoMenu();
    void tripCharacteristicFromDialog();
    void layout();
    void exampleTelegram();
    void wrongCheckByte();
    void twoChannelModuleAndBack();
    void watchdogBlanksAndRefills();
    void watchdogKeepsHiddenRowsHidden();
    void activityIndicator();
    void leftEdge_data();
    void leftEdge();

private:
    // Each byte goes to baue_string on its own; the conversion to quint8 keeps bytes above 0x7F
    // from arriving as negative values where char is signed.
    void feed(const QByteArray &bytes)
    {
        for (char b : bytes)
            form->baue_string(quint8(b));
    }
    // A lamp is two labels, one for dark and one for lit, and exactly one of them must be shown.
    // isHidden is used rather than isVisible so that the check also works on a form that was never
    // shown. Any other combination returns a text with both flags, so a failed comparison shows
    // which state the pair was in.
    QString lampState(QLabel *off, QLabel *on)
    {
        if (!off->isHidden() && on->isHidden())
            return "off";
        if (off->isHidden() && !on->isHidden())
            return "on";
        return QStringLiteral("off=%1 on=%2").arg(!off->isHidden()).arg(!on->isHidden());
    }
    // Ten lamps in window order, mb1_1 to mb1_8 and then mb2_1 and mb2_2. Odd mb1 rows pair the
    // dark label with a _g label and even mb1 rows with an _r label; both mb2 lamps use _g. Index
    // 4 is mb1_5, the first lamp of the rows a two-channel module hides.
    QStringList lamps()
    {
        return {lampState(ctl<QLabel>(form, "mb1_1_w"), ctl<QLabel>(form, "mb1_1_g")), lampState(ctl<QLabel>(form, "mb1_2_w"), ctl<QLabel>(form, "mb1_2_r")),
                lampState(ctl<QLabel>(form, "mb1_3_w"), ctl<QLabel>(form, "mb1_3_g")), lampState(ctl<QLabel>(form, "mb1_4_w"), ctl<QLabel>(form, "mb1_4_r")),
                lampState(ctl<QLabel>(form, "mb1_5_w"), ctl<QLabel>(form, "mb1_5_g")), lampState(ctl<QLabel>(form, "mb1_6_w"), ctl<QLabel>(form, "mb1_6_r")),
                lampState(ctl<QLabel>(form, "mb1_7_w"), ctl<QLabel>(form, "mb1_7_g")), lampState(ctl<QLabel>(form, "mb1_8_w"), ctl<QLabel>(form, "mb1_8_r")),
                lampState(ctl<QLabel>(form, "mb2_1_w"), ctl<QLabel>(form, "mb2_1_g")), lampState(ctl<QLabel>(form, "mb2_2_w"), ctl<QLabel>(form, "mb2_2_g"))};
    }
    QStringList values() { return valueTexts(form); }

    // Replaced in init for every test, so no variant or language from an earlier test reaches the
    // next one.
    SharedState state;
    FakeLine *line = nullptr;
    TForm1 *form = nullptr;
};

void tst_Form1::init()
{
    state = SharedState{};
    line = new FakeLine;
    form = new TForm1(state, *line);
    // The tests drive the handlers themselves.
    ctl<QTimer>(form, "Timer1")->stop();
    ctl<QTimer>(form, "Timer2")->stop();
    ctl<QTimer>(form, "Timer3")->stop();
}

void tst_Form1::cleanup()
{
    // The form is deleted first because it was constructed with a reference to *line and must not
    // outlive it.
    delete form;
    delete line;
}

void tst_Form1::startUp()
{
    FuseApplication app;
    QCOMPARE(app.state.variant, ModuleVariant::FourChannel10A);
    QCOMPARE(app.state.language, Language::German);
    QVERIFY(app.state.language != Language::English);
    QVERIFY(!app.Form1->isVisible());
    for (QWidget *secondary : std::initializer_list<QWidget *>{app.Info.get(), app.parameter_rovo.get(), app.Form2.get()})
        QVERIFY(!secondary->isVisible());
    QCOMPARE(app.Form1->windowTitle(), QStringLiteral("Visualisierung"));
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Electronic fuse"));
    // The application's own form keeps Timer1 running. Timer2's 1000 ms is the watchdog period
    // that watchdogBlanksAndRefills drives by hand, and Timer3's 250 ms is the activity period
    // that activityIndicator measures.
    QVERIFY(ctl<QTimer>(app.Form1.get(), "Timer1")->isActive());
    QCOMPARE(ctl<QTimer>(app.Form1.get(), "Timer1")->interval(), 50);
    QCOMPARE(ctl<QTimer>(app.Form1.get(), "Timer2")->interval(), 1000);
    QCOMPARE(ctl<QTimer>(app.Form1.get(), "Timer3")->interval(), 250);
}

void tst_Form1::infoMenu()
{
    FuseApplication app;
    app.show();
    // The label is overwritten first, so the check below proves that the menu action writes the
    // version rather than finding it left over from construction.
    ctl<QLabel>(app.Info.get(), "StaticText1")->setText(QStringLiteral("something else"));
    ctl<QAction>(app.Form1.get(), "info1")->trigger();
    QVERIFY(app.Info->isVisible());
    QCOMPARE(ctl<QLabel>(app.Info.get(), "StaticText1")->text(), QStringLiteral("Version " FUSE_VERSION));
    QVERIFY(!app.Info->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(app.Form1->isEnabled());   // not modal: the main window stays usable
    // Neither logo label is shown in the opened Info window.
    QVERIFY(!ctl<QLabel>(app.Info.get(), "pellix_logo1")->isVisible());
    QVERIFY(!ctl<QLabel>(app.Info.get(), "pellix_logo2")->isVisible());
    // Opened again after being closed: the version is set again.
    app.Info->close();
    // Clearing the label again proves that info1Click itself writes the version on every opening,
    // not only on the first.
    ctl<QLabel>(app.Info.get(), "StaticText1")->clear();
    app.Form1->info1Click();
    QCOMPARE(ctl<QLabel>(app.Info.get(), "StaticText1")->text(), QStringLiteral("Version " FUSE_VERSION));
}

void tst_Form1::tripCharacteristicFromDialog()
{
    FuseApplication app;
    app.show();
    // app.show() leaves the trip-characteristic window hidden.
    QVERIFY(!app.Form2->isVisible());
    app.Form1->Button1Click();
    QVERIFY(app.parameter_rovo->isVisible());
    // Image2Click on the single-port dialog opens Form2 on top of the other windows; it does not
    // depend on the dialog staying open.
    app.parameter_rovo->Image2Click();
    QVERIFY(app.Form2->isVisible());
    QVERIFY(app.Form2->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // It stays open when the dialog is closed.
    app.parameter_rovo->close();
    QVERIFY(app.Form2->isVisible());
    // Once the dialog is closed the main window is usable again; hiddenControlsStayHidden shows it
    // disabled while the dialog is open.
    QVERIFY(app.Form1->isEnabled());
}

void tst_Form1::layout()
{
    // Geometry is only final once the window has been shown and exposed, so the wait comes before
    // any size check.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(ctl<QWidget>(form, "centralwidget")->size(), QSize(1031, 317));
    // The central area starts directly below the menu bar, at a y offset equal to MainMenu1's
    // height.
    QCOMPARE(ctl<QWidget>(form, "centralwidget")->mapTo(form, QPoint(0, 0)), QPoint(0, ctl<QMenuBar>(form, "MainMenu1")->height()));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QCOMPARE(ctl<QLabel>(form, "Label16")->text(), QStringLiteral("Tarmeno Electronic Fuse"));
    // ensurePolished applies the style before the font is read; without it font() could still
    // report the default font.
    ctl<QLabel>(form, "Label16")->ensurePolished();
    QVERIFY(ctl<QLabel>(form, "Label16")->font().bold());
    QCOMPARE(ctl<QLabel>(form, "Label16")->font().pixelSize(), 24);
    ctl<QLabel>(form, "i1")->ensurePolished();
    QVERIFY(ctl<QLabel>(form, "i1")->font().bold());
    QCOMPARE(ctl<QLabel>(form, "i1")->font().pixelSize(), 16);
    ctl<QLabel>(form, "Label1")->ensurePolished();
    QVERIFY(ctl<QLabel>(form, "Label1")->font().underline());
    // Twenty ports from COM1 to COM20, with COM1 selected at the start.
    QCOMPARE(ctl<QComboBox>(form, "comport")->count(), 20);
    QCOMPARE(ctl<QComboBox>(form, "comport")->itemText(0), QStringLiteral("COM1"));
    QCOMPARE(ctl<QComboBox>(form, "comport")->itemText(19), QStringLiteral("COM20"));
    QCOMPARE(ctl<QComboBox>(form, "comport")->currentIndex(), 0);
    // The port combo and the hidden radio button "a" share the top-left corner (16, 273):
    // exampleTelegram shows that a valid telegram hides the combo and shows "a" in its place.
    QCOMPARE(ctl<QComboBox>(form, "comport")->geometry().topLeft(), QPoint(16, 273));
    QVERIFY(ctl<QRadioButton>(form, "a")->isHidden());
    QCOMPARE(ctl<QRadioButton>(form, "a")->geometry(), QRect(16, 273, 137, 29));
    QCOMPARE(ctl<QPushButton>(form, "Button1")->geometry(), QRect(872, 272, 147, 33));
    QCOMPARE(ctl<QLabel>(form, "deutsch")->geometry(), QRect(720, 273, 33, 33));
    QCOMPARE(ctl<QLabel>(form, "englisch")->geometry(), QRect(760, 273, 33, 33));
    QCOMPARE(ctl<QFrame>(form, "Bevel4")->geometry(), QRect(600, 16, 417, 241));
    QCOMPARE(ctl<QLabel>(form, "mb1_8")->geometry(), QRect(983, 130, 17, 17));
    QCOMPARE(ctl<QLabel>(form, "mb2_2")->geometry(), QRect(785, 218, 17, 17));
    // A new form shows every lamp dark and all 14 values empty, the same state the watchdog
    // restores after silence.
    QCOMPARE(lamps(), QStringList(10, "off"));
    QCOMPARE(values(), QStringList(14, QString()));
}

void tst_Form1::exampleTelegram()
{
    // With the default sample telegram the variant matches the start-up one, lamps 1 and 3 light,
    // and the values are shown with a decimal comma and a unit; the last two read "Off".
    feed(sample::statusTelegram());
    QCOMPARE(state.variant, ModuleVariant::FourChannel10A);
    QCOMPARE(lamps(), (QStringList{"on", "off", "on", "off", "off", "off", "off", "off", "off", "off"}));
    QCOMPARE(values(), (QStringList{"3,00 Adc", "1,50 Adc", "12,3 Adc", "0,00 Adc",
                                    "10,0 Adc", "0,07 Adc", "12,3 Adc", "0,50 Adc",
                                    "24,0 Vdc", "23,9 Vdc", "6 Adc", "10 Adc", "Off", "Off"}));
    // Once a telegram has been decoded, port selection disappears and "a" appears checked as the
    // activity mark.
    QVERIFY(ctl<QComboBox>(form, "comport")->isHidden());
    QVERIFY(!ctl<QRadioButton>(form, "a")->isHidden());
    QVERIFY(ctl<QRadioButton>(form, "a")->isChecked());
}

void tst_Form1::wrongCheckByte()
{
    // The telegram is built with argument 0x19, and its byte at status::CheckOffset is then
    // overwritten with zero.
    QByteArray t = sample::statusTelegram(0x19);
    t[status::CheckOffset] = char(0x00);
    feed(t);
    // Even with the broken check byte, the variant is taken (FourChannel6A rather than the
    // start-up FourChannel10A) and the activity mark is set, while lamps and values stay blank.
    QCOMPARE(state.variant, ModuleVariant::FourChannel6A);
    QVERIFY(ctl<QRadioButton>(form, "a")->isChecked());
    QCOMPARE(lamps(), QStringList(10, "off"));
    QCOMPARE(values(), QStringList(14, QString()));
}

void tst_Form1::twoChannelModuleAndBack()
{
    // With argument 0x11 the telegram decodes as TwoChannel6A.
    feed(sample::statusTelegram(0x11));
    QCOMPARE(state.variant, ModuleVariant::TwoChannel6A);
    // Every label of channels 3 and 4 and of lamps mb1_5 to mb1_8 must be hidden; the object name
    // in the failure message says which one is not.
    for (QWidget *w : std::initializer_list<QWidget *>{
             ctl<QLabel>(form, "k3"), ctl<QLabel>(form, "k4"), ctl<QLabel>(form, "k1_3"), ctl<QLabel>(form, "k1_4"), ctl<QLabel>(form, "Labelmb1_5"), ctl<QLabel>(form, "Labelmb1_6"), ctl<QLabel>(form, "Labelmb1_7"), ctl<QLabel>(form, "Labelmb1_8"),
             ctl<QLabel>(form, "mb1_5"), ctl<QLabel>(form, "mb1_5_w"), ctl<QLabel>(form, "mb1_5_g"), ctl<QLabel>(form, "mb1_6"), ctl<QLabel>(form, "mb1_6_w"), ctl<QLabel>(form, "mb1_6_r"),
             ctl<QLabel>(form, "mb1_7"), ctl<QLabel>(form, "mb1_7_w"), ctl<QLabel>(form, "mb1_7_g"), ctl<QLabel>(form, "mb1_8"), ctl<QLabel>(form, "mb1_8_w"), ctl<QLabel>(form, "mb1_8_r")})
        QVERIFY2(w->isHidden(), qPrintable(w->objectName()));
    // The slots of channels 3 and 4 (indices 2, 3, 6 and 7) and the last two slots are blank,
    // while the other slots keep the sample values.
    QCOMPARE(values(), (QStringList{"3,00 Adc", "1,50 Adc", "", "", "10,0 Adc", "0,07 Adc", "", "",
                                    "24,0 Vdc", "23,9 Vdc", "6 Adc", "10 Adc", "", ""}));

    // The module is swapped for a four-channel one: its rows come back.
    feed(sample::statusTelegram());
    for (QWidget *w : std::initializer_list<QWidget *>{
             ctl<QLabel>(form, "k3"), ctl<QLabel>(form, "k4"), ctl<QLabel>(form, "k1_3"), ctl<QLabel>(form, "k1_4"), ctl<QLabel>(form, "Labelmb1_5"), ctl<QLabel>(form, "Labelmb1_8"), ctl<QLabel>(form, "mb1_5"), ctl<QLabel>(form, "mb1_8")})
        QVERIFY2(!w->isHidden(), qPrintable(w->objectName()));
    // The restored rows come back with normal content: lamp mb1_5 dark and the channel 3 value
    // filled in.
    QCOMPARE(lamps()[4], QStringLiteral("off"));
    QCOMPARE(values()[2], QStringLiteral("12,3 Adc"));
}

void tst_Form1::watchdogBlanksAndRefills()
{
    feed(sample::statusTelegram());
    form->Timer2Timer();   // bytes arrived in this period: the display stays
    QCOMPARE(values()[0], QStringLiteral("3,00 Adc"));
    form->Timer2Timer();   // a whole silent period
    QCOMPARE(lamps(), QStringList(10, "off"));
    QCOMPARE(values(), QStringList(14, QString()));
    QVERIFY(!ctl<QRadioButton>(form, "a")->isHidden());   // the indicator and the rows stay as they are
    QVERIFY(!ctl<QLabel>(form, "k3")->isHidden());
    // A telegram after blanking fills the display again without any further step.
    feed(sample::statusTelegram());
    QCOMPARE(values()[9], QStringLiteral("23,9 Vdc"));
    QCOMPARE(lamps()[0], QStringLiteral("on"));

    // Noise that never forms a frame still counts as activity.
    form->Timer2Timer();
    feed(hexBytes("00 55 AA"));
    form->Timer2Timer();
    QCOMPARE(values()[9], QStringLiteral("23,9 Vdc"));
}

void tst_Form1::watchdogKeepsHiddenRowsHidden()
{
    // Argument 0x13 gives a module whose lamps mb1_5 to mb1_8 are hidden; two ticks with no bytes
    // between them blank the display.
    feed(sample::statusTelegram(0x13));
    form->Timer2Timer();
    form->Timer2Timer();
    // Blanking turns lamps back to their dark label, but it must not show the dark labels of rows
    // the module lacks. Only rows that are present, such as mb1_1, get their dark label back.
    for (QWidget *w : std::initializer_list<QWidget *>{ctl<QLabel>(form, "mb1_5_w"), ctl<QLabel>(form, "mb1_6_w"), ctl<QLabel>(form, "mb1_7_w"), ctl<QLabel>(form, "mb1_8_w"),
                                                         ctl<QLabel>(form, "mb1_5_g"), ctl<QLabel>(form, "mb1_8_r")})
        QVERIFY2(w->isHidden(), qPrintable(w->objectName()));
    QVERIFY(!ctl<QLabel>(form, "mb1_1_w")->isHidden());
}

void tst_Form1::activityIndicator()
{
    // The mark goes out 250 ms after the telegram that set it, even though further
    // telegrams arrived in between, and the next one sets it again.
    QTimer *timer3 = ctl<QTimer>(form, "Timer3");
    // The period is 250 ms, as startUp shows.
    const int period = timer3->interval();
    // Starting Timer3 and waiting for it to stop shows that it stops by itself, and ensures no
    // period is pending when the clock starts.
    timer3->start();
    QTRY_VERIFY_WITH_TIMEOUT(!timer3->isActive(), 5 * period);   // the start-up period ends
    QElapsedTimer clock;
    clock.start();
    feed(sample::statusTelegram());
    const qint64 firstFed = clock.elapsed();
    QVERIFY(ctl<QRadioButton>(form, "a")->isChecked());
    // Later telegrams leave the period running from the first one: what remains of it
    // after each one is the period less the time since the first, not a whole period.
    for (int i = 0; i < 2; ++i) {
        QTest::qWait(period / 10);   // short, so that a busy machine still feeds within the period
        QVERIFY2(ctl<QRadioButton>(form, "a")->isChecked(), "the machine stalled for the whole period");
        const qint64 sinceFirst = clock.elapsed() - firstFed;
        feed(sample::statusTelegram());
        // With a 250 ms period, a telegram fed 25 ms after the first may leave at most 226 ms (250
        // − 25 + 1); the extra millisecond covers rounding in remainingTime. A timer restarted by
        // every telegram would show about 250 ms and fail.
        QVERIFY2(timer3->remainingTime() <= period - sinceFirst + 1,
                 qPrintable(QStringLiteral("%1 ms left, %2 ms after the first telegram").arg(timer3->remainingTime()).arg(sinceFirst)));
    }
    // The mark goes out no earlier than a period after the first telegram; the wait is only
    // a guard against a hang.
    QTRY_VERIFY_WITH_TIMEOUT(!ctl<QRadioButton>(form, "a")->isChecked(), 5 * period);
    // The clock started just before the first telegram, so its elapsed time is the time since that
    // telegram; 1 ms of slack allows for timer granularity.
    QVERIFY2(clock.elapsed() >= period - 1, qPrintable(QString::number(clock.elapsed())));
    // After the mark has gone out, the next telegram sets it again at once.
    feed(sample::statusTelegram());
    QVERIFY(ctl<QRadioButton>(form, "a")->isChecked());

    // Frames the decoder ignores do not touch it.
    form->Timer3Timer();
    feed(hexBytes("E4 11 E4 18"));
    QVERIFY(!ctl<QRadioButton>(form, "a")->isChecked());
}

void tst_Form1::leftEdge_data()
{
    QTest::addColumn<int>("workArea");
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("left");
    // Expected left edges for a work-area width and an outer window width. The rows agree with
    // (workArea − outer) / 2 truncated toward zero below a 1200-wide work area, e.g. (1024 − 1039)
    // / 2 = −7.5 → −7 and (1199 − 1039) / 2 = 80, and with 0 from 1200 up.
    QTest::newRow("1024 wide: negative, toward zero") << 1024 << 1039 << -7;
    QTest::newRow("1199 wide") << 1199 << 1039 << 80;
    QTest::newRow("exactly 1200 stays at 0") << 1200 << 1039 << 0;
    QTest::newRow("1920 stays at 0") << 1920 << 1039 << 0;
}

void tst_Form1::leftEdge()
{
    QFETCH(int, workArea);
    QFETCH(int, outer);
    QFETCH(int, left);
    // leftEdge is static, so it is checked without a window or a screen.
    QCOMPARE(TForm1::leftEdge(workArea, outer), left);
}

QTEST_MAIN(tst_Form1)
#include "tst_form1.moc"
