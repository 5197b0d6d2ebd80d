// Two faults of the windows: a disabled main window (a configuration dialog is open) must
// ignore its flags, and closing the main window must end the program whatever else is open.
#include "state/sharedstate.h"
#include "app/form1.h"
#include "app/fuseapplication.h"
#include "grafik/form2.h"
#include "information/info.h"
#include "parameter/para.h"
#include "parameter2/parameter_rovo.h"

#include <QAccessible>
#include "support/windowcontrols.h"
#include <QtTest>
#include <QtWidgets>

// Registers ModuleVariant with Qt's meta-type system so that QTest::addColumn and QFETCH can carry
// it as a column of test data.
Q_DECLARE_METATYPE(ModuleVariant)

class tst_WindowFaults : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void flagsIgnoredWhileDialogOpen_data();
    void flagsIgnoredWhileDialogOpen();
    void closingEndsProgram_data();
    void closingEndsProgram();

private:
    // Looks the label up among the main window's children by object name and gives null when no
    // child has that name.
    QLabel *flag(const char *name) { return app->Form1->findChild<QLabel *>(QString::fromLatin1(name)); }

    // Created in init and deleted in cleanup, so each data row runs against a fresh application.
    FuseApplication *app = nullptr;
};

void tst_WindowFaults::init()
{
    app = new FuseApplication;
    // No serial reading in these tests.
    ctl<QTimer>(app->Form1.get(), "Timer1")->stop();
    app->show();
    // Waits until the main window is on screen, so that the clicks and key presses below reach it.
    QVERIFY(QTest::qWaitForWindowExposed(app->Form1.get()));
}

void tst_WindowFaults::cleanup()
{
    // Deleting here, before the next init, keeps one row's windows and state out of the next.
    delete app;
    app = nullptr;
}

void tst_WindowFaults::flagsIgnoredWhileDialogOpen_data()
{
    QTest::addColumn<ModuleVariant>("variant");
    QTest::addColumn<QString>("how");
    // Each dialog is crossed with three ways of activating a flag, giving six rows with names such
    // as "two-port dialog, Space".
    for (const auto &[variant, dialog] : {std::pair{ModuleVariant::FourChannel10A, "single-port dialog"},
                                          std::pair{ModuleVariant::FourChannelTwoPort, "two-port dialog"}}) {
        for (const char *how : {"click", "Space", "press action"})
            QTest::addRow("%s, %s", dialog, how) << variant << QString::fromLatin1(how);
    }
}

void tst_WindowFaults::flagsIgnoredWhileDialogOpen()
{
    QFETCH(ModuleVariant, variant);
    QFETCH(QString, how);
    // Any value other than "click" or "Space" takes the third route: the label's accessibility
    // press action is called directly, with no mouse or key event involved.
    auto activate = [&](QLabel *flag) {
        if (how == "click")
            QTest::mouseClick(flag, Qt::LeftButton);
        else if (how == "Space")
            QTest::keyClick(flag, Qt::Key_Space);
        else
            QAccessible::queryAccessibleInterface(flag)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
    };

    app->state.variant = variant;
    // Opens the dialog that matches the variant set on the line above; the main window is disabled
    // while that dialog is open.
    app->Form1->Button1Click();
    QVERIFY(!app->Form1->isEnabled());
    QMainWindow *dialog = variant == ModuleVariant::FourChannelTwoPort
                              ? static_cast<QMainWindow *>(app->para.get())
                              : static_cast<QMainWindow *>(app->parameter_rovo.get());
    QVERIFY(dialog->isVisible());

    activate(flag("englisch"));
    // Both window titles are still German, so neither window switched its language.
    QCOMPARE(app->state.language, Language::German);
    QVERIFY(app->state.language != Language::English);
    QCOMPARE(app->Form1->windowTitle(), QStringLiteral("Visualisierung"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Konfiguration"));

    // Once the dialog is closed the flags work again.
    dialog->close();
    // Closing the dialog enables the main window again; this must happen before the second
    // activate, or the flag would still be ignored.
    QVERIFY(app->Form1->isEnabled());
    activate(flag("englisch"));
    QCOMPARE(app->state.language, Language::English);
    QCOMPARE(app->Form1->windowTitle(), QStringLiteral("Visualization"));
}

void tst_WindowFaults::closingEndsProgram_data()
{
    QTest::addColumn<QString>("open");        // what the user does first
    QTest::addColumn<QString>("how");         // menu: "Schließen"; box: the window manager's close box
    QTest::addColumn<int>("othersShown");     // secondary windows then on screen
    QTest::addColumn<bool>("disabled");       // the main window, under a configuration dialog

    // Disabled is true only in the rows where a configuration dialog is still open when the close
    // comes; in the trip row its dialog has already been closed.
    QTest::newRow("menu, nothing else open") << "" << "menu" << 0 << false;
    QTest::newRow("close box, nothing else open") << "" << "box" << 0 << false;
    QTest::newRow("menu, information dialog open") << "info" << "menu" << 1 << false;
    QTest::newRow("close box, information dialog open") << "info" << "box" << 1 << false;
    QTest::newRow("menu, trip characteristic open after its dialog closed")
        << "single,trip,closesingle" << "menu" << 1 << false;
    QTest::newRow("close box, single-port dialog open") << "single" << "box" << 1 << true;
    QTest::newRow("close box, two-port dialog open") << "two" << "box" << 1 << true;
    QTest::newRow("close box, single-port dialog and trip characteristic open") << "single,trip" << "box" << 2 << true;
    QTest::newRow("close box, information and two-port dialog open") << "info,two" << "box" << 2 << true;
}

void tst_WindowFaults::closingEndsProgram()
{
    QFETCH(QString, open);
    QFETCH(QString, how);
    QFETCH(int, othersShown);
    QFETCH(bool, disabled);

    // Steps run in the order listed; "trip" calls parameter_rovo's Image2Click, so in these rows
    // it comes after "single".
    for (const QString &step : open.split(',', Qt::SkipEmptyParts)) {
        if (step == "info") {
            app->Form1->findChild<QAction *>("info1")->trigger();
        } else if (step == "single" || step == "two") {
            app->state.variant = step == "two" ? ModuleVariant::FourChannelTwoPort : ModuleVariant::FourChannel10A;
            app->Form1->findChild<QPushButton *>("Button1")->click();
        } else if (step == "trip") {
            app->parameter_rovo->Image2Click();
        } else if (step == "closesingle") {
            app->parameter_rovo->close();
        }
    }
    int shown = 0;
    // Each visible window adds 1, since the bool converts to 0 or 1.
    for (QWidget *w : std::initializer_list<QWidget *>{app->Info.get(), app->Form2.get(), app->para.get(),
                                                       app->parameter_rovo.get()})
        shown += w->isVisible();
    QCOMPARE(shown, othersShown);
    QCOMPARE(app->Form1->isEnabled(), !disabled);

    // The close is queued with a zero delay so that it runs inside the exec below, where ending
    // the program ends that loop.
    QTimer::singleShot(0, app->Form1.get(), [&] {
        if (how == "menu") {
            app->Form1->findChild<QAction *>("Beenden1")->trigger();
        } else {
            // What a window manager's close box does: a close request to the window itself,
            // which reaches it even while it is disabled.
            QCloseEvent close;
            QCoreApplication::sendEvent(app->Form1->windowHandle(), &close);
        }
    });
    // Should the program go on, the test ends the loop itself and fails.
    QTimer guard;
    guard.setSingleShot(true);
    // Exiting with 1 makes exec return 1, so the QCOMPARE below fails instead of waiting forever.
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(20000);
    // Exec returns 0 only when the program quits on its own after the main window is closed.
    QCOMPARE(QCoreApplication::exec(), 0);
    // Once the loop has ended, the main window must no longer be visible.
    QVERIFY(!app->Form1->isVisible());
}

QTEST_MAIN(tst_WindowFaults)
#include "tst_windowfaults.moc"
