// The main window's configuration button and the hand-back when the dialog closes,
// with scripted lines on both sides.
#include "state/sharedstate.h"
#include "app/form1.h"
#include "app/fuseapplication.h"
#include "support/fakeline.h"
#include "support/hexbytes.h"
#include "support/sampletelegrams.h"
#include "parameter/para.h"
#include "parameter2/parameter_rovo.h"
#include "parameter2/singleportmodule.h"

#include "support/linkwait.h"
#include "support/windowcontrols.h"
#include <QtTest>

// Tests how the main window hands its serial port to a configuration dialog and takes it back,
// with scripted fake lines on both sides. For each test, init builds a fresh shared state, two
// FakeLine objects, the main form and the single-port dialog, then links the dialog into the
// form's site and selects German; cleanup deletes them again. Most tests first call monitoring so
// the form's first tick has opened COM1. They then press the form's Button1 and check the dialog's
// lists, the disabled form, its stopped timer and the close on its line, and after the dialog
// closes, the reopened port and restarted timer. Other tests hold a read pending to see what a
// click or a close does in the middle of a transaction.
Q_DECLARE_METATYPE(ModuleVariant)

namespace {

// What the main window did to its line, apart from reading it.
QStringList portCalls(const FakeLine &line)
{
    // Copies the recorded calls and drops every entry starting with "read", so {"open
    // \\\\.\\COM1", "read 50 80 260", "close"} becomes {"open \\\\.\\COM1", "close"}.
    QStringList calls = line.calls;
    calls.removeIf([](const QString &call) { return call.startsWith(QLatin1String("read")); });
    return calls;
}

// Builds the expected combo entries: "OFF" followed by "1" up to last. upTo(6) gives seven
// entries, and upTo(0) gives only "OFF".
QStringList upTo(int last)
{
    QStringList texts{QStringLiteral("OFF")};
    for (int i = 1; i <= last; ++i)
        texts << QString::number(i);
    return texts;
}

} // namespace

class tst_ConfigHandOver : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void button_data();
    void button();
    void reopeningRebuildsAndClears_data();
    void reopeningRebuildsAndClears();
    void twoPortVariantLeavesSinglePortDialogAlone();
    void closeHandsThePortBack_data();
    void closeHandsThePortBack();
    void languageFlagsChooseMessages();
    void applicationCreatesAndWiresTheDialog();
    void clickDuringAnAttemptWaitsForIt();
    void closeDuringAnAttemptDropsIt();
    void buttonWhileATelegramArrives();
    void buttonWithNothingArrivingHandsOverAtOnce();

private:
    // The widgets that the tests expect to be hidden together for two-channel variants and shown
    // for four-channel ones.
    QList<QWidget *> channels34() const
    {
        return {ctl<QComboBox>(dlg, "k3_sel"), ctl<QComboBox>(dlg, "k4_sel"), ctl<QLabel>(dlg, "Label13"), ctl<QLabel>(dlg, "Label14"), ctl<QLabel>(dlg, "f3"), ctl<QLabel>(dlg, "f4"), ctl<QLabel>(dlg, "f7"),
                ctl<QLabel>(dlg, "f8"), ctl<QCheckBox>(dlg, "port1_byte1_10"), ctl<QCheckBox>(dlg, "port1_byte1_20"), ctl<QCheckBox>(dlg, "port1_byte1_40"), ctl<QCheckBox>(dlg, "port1_byte1_80")};
    }
    // Waits until the main window's first tick has opened its port.
    void monitoring()
    {
        form->show();
        // The open comes from the form's first timer tick, not from show itself, so the check
        // polls until the tick has run.
        QTRY_VERIFY(mainLine->calls.contains(QStringLiteral("open \\\\.\\COM1")));
        // Cleared so that later checks see only what the hand-over did to the line.
        mainLine->calls.clear();
    }

    SharedState state;
    FakeLine *mainLine = nullptr;
    FakeLine *dialogLine = nullptr;
    TForm1 *form = nullptr;
    Tparameter_rovo *dlg = nullptr;
};

void tst_ConfigHandOver::init()
{
    // Reset so that a variant or language set by an earlier test does not leak into this one.
    state = SharedState{};
    mainLine = new FakeLine;
    dialogLine = new FakeLine;
    form = new TForm1(state, *mainLine);
    dlg = new Tparameter_rovo(state, *dialogLine);
    // The first site member is the two-port dialog. It is left null here, so a two-port variant
    // has no dialog to open unless a test sets one.
    form->setSite({nullptr, dlg});
    // German is selected so the status texts can be compared with the German messages.
    form->deutschClick();
}

void tst_ConfigHandOver::cleanup()
{
    // The windows go before the lines because the form and the dialog were built on references to
    // those lines.
    delete dlg;
    delete form;
    delete dialogLine;
    delete mainLine;
}

void tst_ConfigHandOver::button_data()
{
    QTest::addColumn<ModuleVariant>("variant");
    QTest::addColumn<int>("last12");
    QTest::addColumn<int>("last34");
    QTest::addColumn<bool>("hidden");

    QTest::newRow("FourChannel10A") << ModuleVariant::FourChannel10A << 10 << 10 << false;
    QTest::newRow("FourChannel6A") << ModuleVariant::FourChannel6A << 6 << 6 << false;
    // A two-channel 10 A module still lists up to 10 on its first two channels, while channels 3
    // and 4 stop at 6 and are hidden.
    QTest::newRow("TwoChannel10A") << ModuleVariant::TwoChannel10A << 10 << 6 << true;
    QTest::newRow("TwoChannel6A") << ModuleVariant::TwoChannel6A << 6 << 6 << true;
}

void tst_ConfigHandOver::button()
{
    QFETCH(ModuleVariant, variant);
    QFETCH(int, last12);
    QFETCH(int, last34);
    QFETCH(bool, hidden);

    monitoring();
    state.variant = variant;
    // Clicked with a real mouse event rather than Button1Click, so the button's signal connection
    // is exercised as well.
    QTest::mouseClick(ctl<QPushButton>(form, "Button1"), Qt::LeftButton);

    QVERIFY(dlg->isVisible());
    QVERIFY(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!dlg->isModal());
    QCOMPARE(items(ctl<QComboBox>(dlg, "k1_sel")), upTo(last12));
    QCOMPARE(items(ctl<QComboBox>(dlg, "k2_sel")), upTo(last12));
    QCOMPARE(items(ctl<QComboBox>(dlg, "k3_sel")), upTo(last34));
    QCOMPARE(items(ctl<QComboBox>(dlg, "k4_sel")), upTo(last34));
    // An index of -1 means nothing is selected, so a write right after opening would be refused.
    for (const QComboBox *list : {ctl<QComboBox>(dlg, "k1_sel"), ctl<QComboBox>(dlg, "k2_sel"), ctl<QComboBox>(dlg, "k3_sel"), ctl<QComboBox>(dlg, "k4_sel")})
        QCOMPARE(list->currentIndex(), -1);
    for (QWidget *w : channels34())
        QVERIFY2(w->isHidden() == hidden, qPrintable(w->objectName()));

    // The main window has given up its port and takes no input.
    QVERIFY(!ctl<QTimer>(form, "Timer1")->isActive());
    QCOMPARE(portCalls(*mainLine), QStringList{"close"});
    QVERIFY(!form->isEnabled());
    // The form's tick interval is 50 ms, so 150 ms covers about three ticks, and any of them
    // reopening the port would show up as an "open".
    QTest::qWait(150);
    QCOMPARE(portCalls(*mainLine), QStringList{"close"});   // no tick reopens it

    // The dialog's transactions use the main window's device.
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button1"), Qt::LeftButton);
    // The dialog's read button must open the same COM1 that the main window had been using.
    settle(dlg->machinery().protocol());
    QCOMPARE(dialogLine->calls.value(0), QStringLiteral("open \\\\.\\COM1"));
}

void tst_ConfigHandOver::reopeningRebuildsAndClears_data()
{
    QTest::addColumn<ModuleVariant>("first");
    QTest::addColumn<ModuleVariant>("second");
    QTest::addColumn<int>("last34");

    // last34 is the expected top entry of k3_sel after the second opening; it depends only on the
    // second variant.
    QTest::newRow("two channels, then four: shown again") << ModuleVariant::TwoChannel10A << ModuleVariant::FourChannel10A << 10;
    QTest::newRow("four channels, then two: hidden") << ModuleVariant::FourChannel6A << ModuleVariant::TwoChannel6A << 6;
    QTest::newRow("same variant twice") << ModuleVariant::FourChannel10A << ModuleVariant::FourChannel10A << 10;
}

void tst_ConfigHandOver::reopeningRebuildsAndClears()
{
    QFETCH(ModuleVariant, first);
    QFETCH(ModuleVariant, second);
    QFETCH(int, last34);

    monitoring();
    state.variant = first;
    form->Button1Click();
    // Button3 fills in selections, so the reopening below has something to clear.
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button3"), Qt::LeftButton);
    QVERIFY(ctl<QComboBox>(dlg, "k1_sel")->currentIndex() > 0);
    // Closing the dialog runs the hand-back, so the form is monitoring again before the second
    // click.
    dlg->close();

    state.variant = second;
    form->Button1Click();
    QCOMPARE(items(ctl<QComboBox>(dlg, "k3_sel")), upTo(last34));
    for (const QComboBox *list : {ctl<QComboBox>(dlg, "k1_sel"), ctl<QComboBox>(dlg, "k2_sel"), ctl<QComboBox>(dlg, "k3_sel"), ctl<QComboBox>(dlg, "k4_sel")})
        QCOMPARE(list->currentIndex(), -1);
    for (QWidget *w : channels34())
        QVERIFY2(w->isHidden() == !isFourChannel(second), qPrintable(w->objectName()));
}

void tst_ConfigHandOver::twoPortVariantLeavesSinglePortDialogAlone()
{
    monitoring();
    state.variant = ModuleVariant::FourChannel6A;
    form->Button1Click();
    dlg->close();
    mainLine->calls.clear();

    // No two-port dialog in this build: the button leaves everything as it is.
    state.variant = ModuleVariant::FourChannelTwoPort;
    QTest::mouseClick(ctl<QPushButton>(form, "Button1"), Qt::LeftButton);
    QVERIFY(!dlg->isVisible());
    // The lists still stop at 6 from the earlier FourChannel6A opening, which shows the
    // single-port dialog was not rebuilt for the two-port variant.
    QCOMPARE(items(ctl<QComboBox>(dlg, "k1_sel")), upTo(6));
    QVERIFY(form->isEnabled());
    QVERIFY(ctl<QTimer>(form, "Timer1")->isActive());
    QVERIFY(!portCalls(*mainLine).contains(QStringLiteral("close")));
}

void tst_ConfigHandOver::closeHandsThePortBack_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("close button") << false;
    QTest::newRow("menu Schließen") << true;
}

void tst_ConfigHandOver::closeHandsThePortBack()
{
    QFETCH(bool, byMenu);
    monitoring();
    form->Button1Click();
    // The write is rejected because no list has a selection. The read that follows gets no reply,
    // because dialogLine has none queued, and so it starts retrying.
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button2"), Qt::LeftButton);   // refused, nothing selected
    settle(dlg->machinery().protocol());
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button1"), Qt::LeftButton);   // no answer: retrying
    settle(dlg->machinery().protocol());
    QVERIFY(dlg->machinery().protocol().retryActive());
    mainLine->calls.clear();

    // The menu action and a plain close must end in the same hand-back.
    if (byMenu)
        ctl<QAction>(dlg, "schliessen")->trigger();
    else
        dlg->close();
    QVERIFY(!dlg->isVisible());
    QVERIFY(form->isEnabled());
    QVERIFY(ctl<QTimer>(form, "Timer1")->isActive());
    // The restarted timer must be back at its 50 ms monitoring interval.
    QCOMPARE(ctl<QTimer>(form, "Timer1")->interval(), 50);
    QCOMPARE(portCalls(*mainLine).value(0), QStringLiteral("open \\\\.\\COM1"));
    QVERIFY(!dlg->machinery().protocol().retryActive());
    QVERIFY(ctl<QLabel>(dlg, "status")->isHidden());
    // No attempt of the dialog touches the port afterwards.
    const int calls = dialogLine->calls.size();
    // The close test waits 1200 ms for two retry periods, so 600 ms is longer than one; a retry
    // still pending would add calls in that time.
    QTest::qWait(600);
    QCOMPARE(dialogLine->calls.size(), calls);
}

void tst_ConfigHandOver::languageFlagsChooseMessages()
{
    monitoring();
    form->Button1Click();
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button2"), Qt::LeftButton);
    settle(dlg->machinery().protocol());
    // The status label may be updated asynchronously, so QTRY_COMPARE polls for the text.
    QTRY_COMPARE(ctl<QLabel>(dlg, "status")->text(), QStringLiteral("Bitte alle Felder korrekt ausfüllen"));
    dlg->close();

    // The flags set state.language, and the dialog picks its messages from it each time it is
    // opened.
    form->englischClick();
    QCOMPARE(state.language, Language::English);
    form->Button1Click();
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button2"), Qt::LeftButton);
    settle(dlg->machinery().protocol());
    QTRY_COMPARE(ctl<QLabel>(dlg, "status")->text(), QStringLiteral("All labels fill correctly, please"));
    // A scripted reply is queued so that the read succeeds and shows the English success message.
    dialogLine->replies << sample::singlePortReply(0x17, hexBytes("AA AA D6 AA C0 0F 9F") + "1.05");
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button1"), Qt::LeftButton);
    settle(dlg->machinery().protocol());
    QTRY_COMPARE(ctl<QLabel>(dlg, "status")->text(), QStringLiteral("Transmission successful!"));
    dlg->close();

    // Switching back proves the language is chosen again at each opening and is not fixed by the
    // first one.
    form->deutschClick();
    form->Button1Click();
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button2"), Qt::LeftButton);
    settle(dlg->machinery().protocol());
    QTRY_COMPARE(ctl<QLabel>(dlg, "status")->text(), QStringLiteral("Bitte alle Felder korrekt ausfüllen"));
}

void tst_ConfigHandOver::applicationCreatesAndWiresTheDialog()
{
    // The real application builds every window itself, so this checks the wiring a user would get,
    // not the test's own setSite.
    FuseApplication app;
    QVERIFY(app.parameter_rovo);
    QCOMPARE(app.Form1->site().parameter_rovo, app.parameter_rovo.get());
    QCOMPARE(app.Form1->site().para, app.para.get());
    QCOMPARE(app.Form1->site().Info, app.Info.get());
    QCOMPARE(app.Form1->site().Connection, app.Connection.get());
    QVERIFY(!app.parameter_rovo->isVisible());
    QCOMPARE(app.state.language, Language::German);
    QCOMPARE(app.parameter_rovo->windowTitle(), QStringLiteral("Konfiguration"));

    app.show();
    app.Form1->Button1Click();
    QVERIFY(app.parameter_rovo->isVisible());
    QVERIFY(!app.Form1->isEnabled());
    app.parameter_rovo->close();
    QVERIFY(app.Form1->isEnabled());
    QVERIFY(ctl<QTimer>(app.Form1.get(), "Timer1")->isActive());

    // A two-port module gets the two-port dialog; its close hands the port back too.
    app.state.variant = ModuleVariant::FourChannelTwoPort;
    app.Form1->Button1Click();
    QVERIFY(app.para->isVisible());
    QVERIFY(!app.parameter_rovo->isVisible());
    QVERIFY(!app.Form1->isEnabled());
    QVERIFY(!ctl<QTimer>(app.Form1.get(), "Timer1")->isActive());
    app.para->close();
    QVERIFY(app.Form1->isEnabled());
    QVERIFY(ctl<QTimer>(app.Form1.get(), "Timer1")->isActive());
}

void tst_ConfigHandOver::clickDuringAnAttemptWaitsForIt()
{
    monitoring();
    form->Button1Click();
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button3"), Qt::LeftButton);   // factory settings: a write can go
    // The dialog's reads stay pending until completeRead, so the clicks below arrive while the
    // read is still running.
    dialogLine->holdReads = true;
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button1"), Qt::LeftButton);
    QTRY_VERIFY(dialogLine->readInFlight());
    // Read lists were emptied by the read button; the factory settings come back for the write.
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button3"), Qt::LeftButton);
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button2"), Qt::LeftButton);   // while the read waits
    // Still one open and one written telegram: the write waits and does not interleave with the
    // pending read.
    QCOMPARE(dialogLine->calls.filter("open").size(), 1);
    QCOMPARE(dialogLine->written.size(), 1);
    // A single byte is not a valid reply, which ends the read as failed and lets the queued write
    // start.
    dialogLine->completeRead(hexBytes("00"));   // no valid reply: the read failed
    QTRY_COMPARE(dialogLine->calls.filter("open").size(), 2);
    // Each attempt opens and closes the port itself, so the write starts with its own open once
    // the read has closed.
    QCOMPARE(dialogLine->calls.mid(0, 5), (QStringList{"open \\\\.\\COM1", "write FF FC 30", "read 50 80 260", "close",
                                                       "open \\\\.\\COM1"}));
    QTRY_VERIFY(dialogLine->readInFlight());
    QCOMPARE(dialogLine->written.size(), 2);
    QCOMPARE(quint8(dialogLine->written.last().at(1)), quint8(0xF3));   // the write, right after the read
    const QByteArray telegram = dialogLine->written.last();
    dialogLine->completeRead(sample::acknowledgement(telegram));   // acknowledged
    QTRY_COMPARE(ctl<QLabel>(dlg, "status")->text(), QStringLiteral("Übertragung erfolgreich!"));
    // The success of the write also stops the retry left by the failed read.
    QVERIFY(!dlg->machinery().protocol().retryActive());   // the failed read's retry was taken by the write's success
}

void tst_ConfigHandOver::closeDuringAnAttemptDropsIt()
{
    QStringList journal;
    // One journal shared by both lines records their calls in a single order, each marked with its
    // line's label.
    mainLine->journal = dialogLine->journal = &journal;
    mainLine->label = QStringLiteral("main");
    dialogLine->label = QStringLiteral("dialog");
    monitoring();
    form->Button1Click();
    dialogLine->holdReads = true;
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button1"), Qt::LeftButton);
    QTRY_VERIFY(dialogLine->readInFlight());
    journal.clear();
    dlg->close();
    // The dialog's port is closed before the main window opens its own again.
    QCOMPARE(journal.value(0), QStringLiteral("dialog: close"));
    QCOMPARE(journal.value(1), QStringLiteral("main: open \\\\.\\COM1"));
    // The reply that was on its way changes nothing, and nothing more is sent.
    dialogLine->completeRead(hexBytes("E4 17"));
    QTest::qWait(1200);   // longer than two retry periods
    // Only the "dialog: close" entry may exist: the late reply started no new open, read or write.
    QVERIFY(journal.filter("dialog").size() == 1);
    QVERIFY(ctl<QLabel>(dlg, "status")->isHidden());
    QVERIFY(!dlg->machinery().protocol().retryActive());
}

void tst_ConfigHandOver::buttonWhileATelegramArrives()
{
    // A real two-port dialog on its own line, so a decoded telegram can route the click to it.
    FakeLine twoPortLine;
    Tpara para(state, twoPortLine);
    form->setSite({&para, dlg});
    monitoring();
    mainLine->holdReads = true;
    QTRY_VERIFY(mainLine->readInFlight());
    // With bytes arriving, the form lets the pending read finish before it gives the port away.
    mainLine->bytesArriving = true;   // the first bytes of a two-port module's telegram
    QTest::mouseClick(ctl<QPushButton>(form, "Button1"), Qt::LeftButton);
    // The read goes on to its end: the port is still the main window's.
    QVERIFY(form->isEnabled());
    QVERIFY(!para.isVisible() && !dlg->isVisible());
    QVERIFY(!mainLine->calls.contains(QStringLiteral("close")));

    // The finished telegram is decoded first. The variant it sets then decides which dialog the
    // deferred click opens.
    mainLine->completeRead(sample::statusTelegram(0x15));
    // The telegram was decoded, and it chose the dialog.
    QCOMPARE(ctl<QLabel>(form, "i1")->text(), QStringLiteral("3,00 Adc"));
    QCOMPARE(state.variant, ModuleVariant::FourChannelTwoPort);
    QVERIFY(para.isVisible());
    QVERIFY(!dlg->isVisible());
    QVERIFY(!form->isEnabled());
    QVERIFY(!ctl<QTimer>(form, "Timer1")->isActive());
    QCOMPARE(portCalls(*mainLine), QStringList{QStringLiteral("close")});
    // Closed here to hand the port back while para still exists, because it is a local object.
    para.close();
}

void tst_ConfigHandOver::buttonWithNothingArrivingHandsOverAtOnce()
{
    monitoring();
    mainLine->holdReads = true;
    QTRY_VERIFY(mainLine->readInFlight());
    QTest::mouseClick(ctl<QPushButton>(form, "Button1"), Qt::LeftButton);
    QVERIFY(dlg->isVisible());
    QVERIFY(!form->isEnabled());
    // With nothing arriving, the pending read is dropped along with the close instead of being
    // waited for.
    QVERIFY(!mainLine->readInFlight());   // dropped with the close: it had nothing
    QCOMPARE(portCalls(*mainLine), QStringList{QStringLiteral("close")});
}

// QTEST_MAIN creates the application object and runs each private slot in turn, with init and
// cleanup around every test.
QTEST_MAIN(tst_ConfigHandOver)
#include "tst_confighandover.moc"
