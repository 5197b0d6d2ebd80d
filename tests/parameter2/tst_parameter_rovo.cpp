// The single-port configuration dialog with its controls, on a scripted transaction line.
#include "parameter2/parameter_rovo.h"

#include "state/sharedstate.h"
#include "support/fakeline.h"
#include "support/hexbytes.h"
#include "support/sampletelegrams.h"
#include "parameter2/singleportmodule.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include "support/linkwait.h"
#include "support/windowcontrols.h"
#include "support/testfiles.h"
#include <QtTest>

Q_DECLARE_METATYPE(ModuleVariant)

namespace {

// The shared state reports this as the port name, and factorySettingsWritten expects the line's
// first call to be "open " followed by it.
const QString Port = QStringLiteral("\\\\.\\COM2");
// FourChannel6A: limits 3/4 and 6/OFF, 20,0 V, mask1 05, mask2 C3, 5,0 s, version "1.05".
QByteArray reply19() { return sample::singlePortReply(0x19, hexBytes("43 06 C8 05 C3 00 C7") + "1.05", '\0', true); }
// TwoChannel10A with limits 10/9, 3/2 on the hidden channels, 24,0 V, mask1 0A, mask2 40, 0,5 s.
QByteArray reply13() { return sample::singlePortReply(0x13, hexBytes("9A 23 F0 0A 40 00 13") + "2.00"); }

} // namespace

// init gives each slot a new dialog on a new scripted line, so no test sees another's selections,
// markers or queued replies. Each _data slot feeds the slot of the same name one row at a time.
class tst_ParameterRovo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void window();
    void geometry_data();
    void geometry();
    void listEntries();
    void picture();
    void placement_data();
    void placement();
    void factorySettingsWritten_data();
    void factorySettingsWritten();
    void markersRefuseWrite_data();
    void markersRefuseWrite();
    void readEntersTheControls_data();
    void readEntersTheControls();
    void hotSpotRevealsVersion();
    void statusColours_data();
    void statusColours();
    void userEditsAreWritten();
    void fileDialogs_data();
    void fileDialogs();
    void saveAndLoadBack();
    void loadStoppedByTextShowsBox();
    void failedSaveReported();
    void closeResetsAndHandsBack();
    void pictureClickAsksForEnlargement();

private:
    // Lists the six error markers that are not hidden, always in the order k1 to k4, power good,
    // delay, so expected lists must follow that order. isHidden is used instead of isVisible, so
    // the answer does not depend on whether the window is shown.
    QStringList visibleMarkers() const
    {
        QStringList names;
        for (QLabel *m : {ctl<QLabel>(dlg, "error_k1"), ctl<QLabel>(dlg, "error_k2"), ctl<QLabel>(dlg, "error_k3"), ctl<QLabel>(dlg, "error_k4"), ctl<QLabel>(dlg, "error_pg"), ctl<QLabel>(dlg, "ab_error")})
            if (!m->isHidden())
                names << m->objectName();
        return names;
    }
    // Opens the dialog for a variant as the main window's button does.
    void openFor(ModuleVariant variant)
    {
        // The variant is set first, so the state already holds it when oeffnen runs. The expose
        // wait lets later isVisible checks see a shown window.
        state.variant = variant;
        dlg->oeffnen(variant);
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
    }

    SharedState state;
    FakeLine *line = nullptr;
    Tparameter_rovo *dlg = nullptr;
    // Holds the files saved and loaded by the file tests; it belongs to the test object and
    // outlives each slot.
    QTemporaryDir dir;
};

void tst_ParameterRovo::init()
{
    // A default state keeps a language or variant left by an earlier slot from carrying over. The
    // port name is given as a function that always yields Port.
    state = SharedState{};
    state.portName = [] { return Port; };
    state.language = Language::German;
    line = new FakeLine;
    // The line is created first because the dialog is constructed on it.
    dlg = new Tparameter_rovo(state, *line);
}

void tst_ParameterRovo::cleanup()
{
    // The dialog is deleted before the line it was constructed with, the reverse of the creation
    // order in init.
    delete dlg;
    delete line;
}

void tst_ParameterRovo::window()
{
    QCOMPARE(dlg->objectName(), QStringLiteral("parameter_rovo"));
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Konfiguration"));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(dlg->minimumSize(), dlg->maximumSize());
    // The outer height adds the menu bar's own size hint to the 463-pixel client height, so the
    // check holds whatever height the style gives the bar.
    QCOMPARE(dlg->size(), QSize(964, 463 + ctl<QMenuBar>(dlg, "MainMenu1")->sizeHint().height()));
    const Qt::WindowFlags flags = dlg->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!dlg->isVisible());   // hidden until the main window's button shows it
    openFor(ModuleVariant::FourChannel10A);
    // The client area is checked again once the window is shown for a variant.
    QCOMPARE(dlg->centralWidget()->size(), QSize(964, 463));

    QCOMPARE(ctl<QMenu>(dlg, "oeffnen1")->title(), QStringLiteral("Datei"));
    QStringList menu;
    for (QAction *a : ctl<QMenu>(dlg, "oeffnen1")->actions())
        menu << a->objectName() + '=' + a->text();
    // Compares object name and caption of every File-menu action, in menu order.
    QCOMPARE(menu, QStringList({"oeffnen=Öffnen", "speichern=Speichern", "schliessen=Schließen"}));

    // The version label stays hidden and empty until a read supplies a version and the hot spot is
    // clicked.
    QVERIFY(ctl<QLabel>(dlg, "sw")->isHidden());
    QVERIFY(ctl<QLabel>(dlg, "sw")->text().isEmpty());
    QVERIFY(ctl<QLabel>(dlg, "status")->font().bold());
    QCOMPARE(ctl<QLabel>(dlg, "Label3")->text(), QString());
    QCOMPARE(ctl<QLabel>(dlg, "Label3")->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(ctl<QLabel>(dlg, "Image2")->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(ctl<QLabel>(dlg, "Image2")->toolTip(), QStringLiteral("Vergrößern"));
    // No marker shows before a write or save has been refused.
    QCOMPARE(visibleMarkers(), QStringList());
    for (QLabel *m : {ctl<QLabel>(dlg, "error_k1"), ctl<QLabel>(dlg, "error_pg"), ctl<QLabel>(dlg, "ab_error")}) {
        QCOMPARE(m->text(), QStringLiteral("!"));
        QVERIFY(m->font().bold());
    }
    // Every list starts without a selection.
    for (QComboBox *list : {ctl<QComboBox>(dlg, "k1_sel"), ctl<QComboBox>(dlg, "k4_sel"), ctl<QComboBox>(dlg, "pgood_sel_"), ctl<QComboBox>(dlg, "abschaltzeit")})
        QCOMPARE(list->currentIndex(), -1);
    // Only the threshold list accepts typed text, and markersRefuseWrite relies on that to enter a
    // value that is not in the list.
    QVERIFY(ctl<QComboBox>(dlg, "pgood_sel_")->isEditable());
    QVERIFY(!ctl<QComboBox>(dlg, "k1_sel")->isEditable());
    QVERIFY(!ctl<QComboBox>(dlg, "abschaltzeit")->isEditable());
}

void tst_ParameterRovo::geometry_data()
{
    // name finds the widget, rect is its geometry in the client area, and text is the caption
    // expected of labels and buttons. The caption is empty for the picture, the status line and
    // the check boxes.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("text");

    QTest::newRow("status line") << "status" << QRect(16, 14, 417, 24) << "";
    QTest::newRow("hot spot") << "Label3" << QRect(680, 8, 265, 41) << "";
    QTest::newRow("version in the hot spot") << "sw" << QRect(688, 21, 249, 18) << "";
    QTest::newRow("channel 1 list") << "k1_sel" << QRect(120, 107, 121, 24) << "";
    QTest::newRow("channel 2 list") << "k2_sel" << QRect(120, 155, 121, 24) << "";
    QTest::newRow("channel 3 list") << "k3_sel" << QRect(120, 203, 121, 24) << "";
    QTest::newRow("channel 4 list") << "k4_sel" << QRect(120, 251, 121, 24) << "";
    QTest::newRow("read button") << "Button1" << QRect(16, 312, 273, 33) << "Konfiguration laden";
    QTest::newRow("write button") << "Button2" << QRect(16, 360, 273, 33) << "Konfiguration schreiben";
    QTest::newRow("factory button") << "Button3" << QRect(16, 408, 273, 33) << "Werkseinstellung";
    QTest::newRow("picture") << "Image2" << QRect(328, 236, 313, 193) << "";
    QTest::newRow("first event box") << "port1_byte1_01" << QRect(912, 94, 20, 20) << "";
    QTest::newRow("fifth event box") << "port1_byte1_02" << QRect(912, 190, 20, 20) << "";
    QTest::newRow("hardware fault box") << "port1_byte2_02" << QRect(912, 310, 20, 20) << "";
    QTest::newRow("invert box") << "port1_byte2_40" << QRect(912, 342, 20, 20) << "";
    QTest::newRow("current heading") << "Label1" << QRect(32, 68, 249, 20) << "konfigurierter Strom [A]";
    QTest::newRow("threshold heading") << "Label15" << QRect(328, 68, 321, 20) << "Power Good Schwellwert [V]";
    QTest::newRow("delay heading") << "Label4" << QRect(328, 132, 321, 20) << "Auslösezeit [s]";
    QTest::newRow("port heading") << "Label2" << QRect(880, 66, 60, 20) << "Port 1";
    QTest::newRow("channel 4 caption") << "Label14" << QRect(32, 253, 80, 20) << "Kanal 4:";
    QTest::newRow("channel 3 tripped") << "f7" << QRect(696, 238, 209, 20) << "Kanal 3 ausgelöst";
    QTest::newRow("low input") << "f9" << QRect(696, 286, 209, 20) << "Uin < Power Good";
    QTest::newRow("invert caption") << "f11" << QRect(696, 342, 209, 20) << "Ausgang invertieren";
    QTest::newRow("programming caption") << "f12" << QRect(696, 392, 209, 20) << "Programmierung erlauben";
    QTest::newRow("release caption") << "StaticText10" << QRect(696, 416, 209, 20) << "Freigeben ausgelöster Kanäle";
}

void tst_ParameterRovo::geometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QFETCH(QString, text);
    // The search is under the central widget, so the rectangles are relative to the client area
    // below the menu bar.
    auto *w = dlg->centralWidget()->findChild<QWidget *>(name);
    // QVERIFY2 names the widget in the failure message when it is not found.
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->geometry(), rect);
    // Check boxes are QAbstractButton too, so the event-box rows compare an empty caption. Widgets
    // of any other type are compared by geometry only.
    if (auto *label = qobject_cast<QLabel *>(w))
        QCOMPARE(label->text(), text);
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        QCOMPARE(button->text(), text);
}

void tst_ParameterRovo::listEntries()
{
    QStringList thresholds;
    // v runs from 200 to 240 in tenths of a volt, giving 41 entries. For v = 214 the division and
    // the remainder give "21,4", with a comma as decimal mark.
    for (int v = 200; v <= 240; ++v)
        thresholds << QStringLiteral("%1,%2").arg(v / 10).arg(v % 10);
    QCOMPARE(items(ctl<QComboBox>(dlg, "pgood_sel_")), thresholds);
    QCOMPARE(items(ctl<QComboBox>(dlg, "abschaltzeit")),
             QStringList({"0,1", "0,5", "1,0", "2,0", "5,0", "10,0", "50,0", "100,0", "600,0"}));
    // The channel list starts with OFF, so from index 1 on, index n selects the limit n;
    // userEditsAreWritten depends on that.
    QCOMPARE(items(ctl<QComboBox>(dlg, "k1_sel")), QStringList({"OFF", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
}

void tst_ParameterRovo::picture()
{
    // The trip characteristic, drawn proportionally into 313 x 193 from the top left.
    const QPixmap picture = ctl<QLabel>(dlg, "Image2")->pixmap();
    QVERIFY(!picture.isNull());
    // deviceIndependentSize divides by the pixmap's device pixel ratio, so the size is checked in
    // layout pixels on high-density screens too.
    const QSize size = picture.deviceIndependentSize().toSize();
    QCOMPARE(size.height(), 193);
    // The height fills the 193 pixels exactly, while proportional scaling may leave the width a
    // little under 313.
    QVERIFY(size.width() <= 313 && size.width() >= 300);
    // The red staircase is there.
    const QImage image = picture.toImage();
    // A pixel counts as red when its red channel is above 180 and both others are below 80; the
    // comparison adds 1 or 0 to the count.
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
        }
    // The count is printed on failure, so a near miss shows how many red pixels were found.
    QVERIFY2(red > 300, qPrintable(QString::number(red)));

    openFor(ModuleVariant::FourChannel10A);
    dlg->grab().save(QStringLiteral("/tmp/parameter_rovo.png"));
}

void tst_ParameterRovo::placement_data()
{
    // workArea is the screen's usable size, outer the dialog's frame size, and topLeft the
    // expected position.
    QTest::addColumn<QSize>("workArea");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("topLeft");
    // (1440 - 970) / 2 = 235 and (900 - 514) / 2 = 193.
    QTest::newRow("900 high: centred") << QSize(1440, 900) << QSize(970, 514) << QPoint(235, 193);
    // (1001 - 970) / 2 = 15 and (909 - 514) / 2 = 197, with the half dropped. 909 is the greatest
    // height here that is still centred.
    QTest::newRow("909 high: centred, rounded toward zero") << QSize(1001, 909) << QSize(970, 514) << QPoint(15, 197);
    // From a height of 910 the dialog keeps the top left corner, whatever the width.
    QTest::newRow("910 high: designed place") << QSize(1280, 910) << QSize(970, 514) << QPoint(0, 0);
    QTest::newRow("1024 high: designed place") << QSize(1280, 1024) << QSize(970, 514) << QPoint(0, 0);
    // Negative differences are halved too: (800 - 970) / 2 = -85 and (600 - 514) / 2 = 43.
    QTest::newRow("narrower than the dialog") << QSize(800, 600) << QSize(970, 514) << QPoint(-85, 43);
}

void tst_ParameterRovo::placement()
{
    QFETCH(QSize, workArea);
    QFETCH(QSize, outer);
    QFETCH(QPoint, topLeft);
    // placement is static, so it is checked without creating or showing a window.
    QCOMPARE(Tparameter_rovo::placement(workArea, outer), topLeft);
}

void tst_ParameterRovo::factorySettingsWritten_data()
{
    // limits are the texts the four channel lists should show after the factory button, and
    // telegram is the exact byte sequence the write button must send.
    QTest::addColumn<ModuleVariant>("variant");
    QTest::addColumn<QStringList>("limits");
    QTest::addColumn<QByteArray>("telegram");

    QTest::newRow("FourChannel10A") << ModuleVariant::FourChannel10A << QStringList({"10", "10", "10", "10"})
                                    << sample::singlePortFactoryWrite();
    // The two 6 A variants expect the same telegram.
    QTest::newRow("FourChannel6A") << ModuleVariant::FourChannel6A << QStringList({"6", "6", "6", "6"})
                                   << hexBytes("FF F3 66 66 D6 AA C0 0F 9F DD EE 1F");
    // Hidden channels 3 and 4 get the largest entry their lists have.
    QTest::newRow("TwoChannel10A") << ModuleVariant::TwoChannel10A << QStringList({"10", "10", "6", "6"})
                                   << hexBytes("FF F3 AA 66 D6 AA C0 0F 9F DD EE D3");
    QTest::newRow("TwoChannel6A") << ModuleVariant::TwoChannel6A << QStringList({"6", "6", "6", "6"})
                                  << hexBytes("FF F3 66 66 D6 AA C0 0F 9F DD EE 1F");
}

void tst_ParameterRovo::factorySettingsWritten()
{
    QFETCH(ModuleVariant, variant);
    QFETCH(QStringList, limits);
    QFETCH(QByteArray, telegram);

    openFor(variant);
    // loeschen is checked first to show that the factory button clears it.
    ctl<QCheckBox>(dlg, "loeschen")->setChecked(true);
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button3"), Qt::LeftButton);
    QCOMPARE(QStringList({ctl<QComboBox>(dlg, "k1_sel")->currentText(), ctl<QComboBox>(dlg, "k2_sel")->currentText(), ctl<QComboBox>(dlg, "k3_sel")->currentText(),
                          ctl<QComboBox>(dlg, "k4_sel")->currentText()}),
             limits);
    QCOMPARE(ctl<QComboBox>(dlg, "pgood_sel_")->currentText(), QStringLiteral("21,4"));
    QCOMPARE(ctl<QComboBox>(dlg, "abschaltzeit")->currentText(), QStringLiteral("100,0"));
    QVERIFY(!ctl<QCheckBox>(dlg, "port1_byte1_01")->isChecked());
    QVERIFY(ctl<QCheckBox>(dlg, "port1_byte1_80")->isChecked());
    QVERIFY(ctl<QCheckBox>(dlg, "port1_byte2_40")->isChecked());
    QVERIFY(!ctl<QCheckBox>(dlg, "loeschen")->isChecked());
    QVERIFY(ctl<QCheckBox>(dlg, "programmieren")->isChecked());
    QVERIFY(line->written.isEmpty());   // nothing is sent before the write button

    // The acknowledgement is queued before the click, so it is there when the write goes out.
    line->replies << sample::acknowledgement(telegram);   // acknowledged with the check byte
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button2"), Qt::LeftButton);
    // settle runs after each click that talks to the line and before line->written or the protocol
    // state is inspected.
    settle(dlg->machinery().protocol());
    QCOMPARE(line->written, QByteArrayList({telegram}));
    // The port is opened by name before anything is written.
    QVERIFY(line->calls.first() == QStringLiteral("open ") + Port);
    QTRY_COMPARE(ctl<QLabel>(dlg, "status")->text(), QStringLiteral("Übertragung erfolgreich!"));
    QVERIFY(ctl<QLabel>(dlg, "status")->isVisible());
    QCOMPARE(visibleMarkers(), QStringList());
}

void tst_ParameterRovo::markersRefuseWrite_data()
{
    // emptied names the lists set to no selection. The token "pgood text" types into the threshold
    // instead. markers holds the expected visible markers in visibleMarkers order.
    QTest::addColumn<ModuleVariant>("variant");
    QTest::addColumn<QStringList>("emptied");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QStringList>("markers");
    QTest::addColumn<QString>("message");

    const QString german = QStringLiteral("Bitte alle Felder korrekt ausfüllen");
    QTest::newRow("channel 1 empty") << ModuleVariant::FourChannel10A << QStringList{"k1_sel"} << false
                                     << QStringList{"error_k1"} << german;
    QTest::newRow("hidden channel 4 empty is still checked")
        << ModuleVariant::TwoChannel6A << QStringList{"k4_sel"} << false << QStringList{"error_k4"} << german;
    QTest::newRow("threshold typed, not an entry") << ModuleVariant::FourChannel6A << QStringList{"pgood text"}
                                                   << false << QStringList{"error_pg"} << german;
    QTest::newRow("delay empty, English") << ModuleVariant::FourChannel10A << QStringList{"abschaltzeit"} << true
                                          << QStringList{"ab_error"} << QStringLiteral("All labels fill correctly, please");
    QTest::newRow("everything empty") << ModuleVariant::FourChannel10A
                                      << QStringList{"k1_sel", "k2_sel", "k3_sel", "k4_sel", "pgood_sel_", "abschaltzeit"}
                                      << false
                                      << QStringList{"error_k1", "error_k2", "error_k3", "error_k4", "error_pg", "ab_error"}
                                      << german;
}

void tst_ParameterRovo::markersRefuseWrite()
{
    QFETCH(ModuleVariant, variant);
    QFETCH(QStringList, emptied);
    QFETCH(bool, english);
    QFETCH(QStringList, markers);
    QFETCH(QString, message);

    openFor(variant);
    // The language changes after the dialog is open, and the English row still expects the English
    // message, so the text is chosen when the write is refused.
    state.language = english ? Language::English : Language::German;
    // The factory button fills every control first, so only the fields changed below can be wrong.
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button3"), Qt::LeftButton);
    for (const QString &name : emptied) {
        if (name == QLatin1String("pgood text")) {
            // Selecting all makes the typed text replace the current "21,4" instead of being
            // inserted into it. "21,45" has two decimals and matches no entry.
            ctl<QComboBox>(dlg, "pgood_sel_")->lineEdit()->selectAll();
            QTest::keyClicks(ctl<QComboBox>(dlg, "pgood_sel_")->lineEdit(), QStringLiteral("21,45"));
        } else {
            dlg->findChild<QComboBox *>(name)->setCurrentIndex(-1);
        }
    }
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button2"), Qt::LeftButton);
    settle(dlg->machinery().protocol());
    QCOMPARE(visibleMarkers(), markers);
    QTRY_COMPARE(ctl<QLabel>(dlg, "status")->text(), message);
    QVERIFY(ctl<QLabel>(dlg, "status")->isVisible());
    // More than 20 red pixels in the status label show that the refusal is drawn in red.
    QVERIFY(pixelsOf(ctl<QLabel>(dlg, "status"), Qt::red) > 20);
    // Nothing reaches the line and no retry cycle starts, so a refused write leaves the protocol
    // idle.
    QVERIFY(line->written.isEmpty());
    QVERIFY(!dlg->machinery().protocol().retryActive());

    // The factory settings hide the markers again.
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button3"), Qt::LeftButton);
    QCOMPARE(visibleMarkers(), QStringList());
}

void tst_ParameterRovo::readEntersTheControls_data()
{
    // opened is the variant the dialog is opened for, variant the one expected in the shared state
    // after the read. lists holds six texts in the order k1 to k4, threshold, delay.
    QTest::addColumn<ModuleVariant>("opened");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<ModuleVariant>("variant");
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<QString>("boxes");   // 13 boxes, 1 = checked, loeschen last
    QTest::addColumn<bool>("channels34Shown");

    // Box order: port1_byte1_01 .. _80 by bit, port1_byte2_01, _02, _40, programmieren, loeschen.
    QTest::newRow("FourChannel6A") << ModuleVariant::FourChannel10A << reply19() << ModuleVariant::FourChannel6A
                                   << QStringList({"3", "4", "6", "OFF", "20,0", "5,0"}) << "1010000011111" << true;
    // Channels 3 and 4 hold 3 and 2; their lists for this variant end at 6.
    QTest::newRow("TwoChannel10A hides channels 3 and 4")
        << ModuleVariant::FourChannel10A << reply13() << ModuleVariant::TwoChannel10A
        << QStringList({"10", "9", "3", "2", "24,0", "0,5"}) << "0101000000101" << false;
    // The reverse of the row above: opened with two channels, the reply brings back four.
    QTest::newRow("four-channel reply after two shows them again")
        << ModuleVariant::TwoChannel6A << reply19() << ModuleVariant::FourChannel6A
        << QStringList({"3", "4", "6", "OFF", "20,0", "5,0"}) << "1010000011111" << true;
}

void tst_ParameterRovo::readEntersTheControls()
{
    QFETCH(ModuleVariant, opened);
    QFETCH(QByteArray, reply);
    QFETCH(ModuleVariant, variant);
    QFETCH(QStringList, lists);
    QFETCH(QString, boxes);
    QFETCH(bool, channels34Shown);

    openFor(opened);
    // Before the read, the channel 3 list's visibility follows the variant the dialog was opened
    // for.
    QCOMPARE(ctl<QComboBox>(dlg, "k3_sel")->isHidden(), !isFourChannel(opened));
    ctl<QCheckBox>(dlg, "loeschen")->setChecked(true);   // a read leaves it alone
    line->replies << reply;
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button1"), Qt::LeftButton);
    settle(dlg->machinery().protocol());
    // A read sends one request telegram and nothing else.
    QCOMPARE(line->written, QByteArrayList({hexBytes("FF FC")}));
    // The variant comes from the reply, not from the variant the dialog was opened for.
    QCOMPARE(state.variant, variant);
    QCOMPARE(QStringList({ctl<QComboBox>(dlg, "k1_sel")->currentText(), ctl<QComboBox>(dlg, "k2_sel")->currentText(), ctl<QComboBox>(dlg, "k3_sel")->currentText(),
                          ctl<QComboBox>(dlg, "k4_sel")->currentText(), ctl<QComboBox>(dlg, "pgood_sel_")->currentText(),
                          ctl<QComboBox>(dlg, "abschaltzeit")->currentText()}),
             lists);
    // Builds a 0/1 string in the box order of the data comment, so a whole row of boxes is
    // compared at once.
    QString checked;
    for (QCheckBox *b : {ctl<QCheckBox>(dlg, "port1_byte1_01"), ctl<QCheckBox>(dlg, "port1_byte1_02"), ctl<QCheckBox>(dlg, "port1_byte1_04"), ctl<QCheckBox>(dlg, "port1_byte1_08"),
                         ctl<QCheckBox>(dlg, "port1_byte1_10"), ctl<QCheckBox>(dlg, "port1_byte1_20"), ctl<QCheckBox>(dlg, "port1_byte1_40"), ctl<QCheckBox>(dlg, "port1_byte1_80"),
                         ctl<QCheckBox>(dlg, "port1_byte2_01"), ctl<QCheckBox>(dlg, "port1_byte2_02"), ctl<QCheckBox>(dlg, "port1_byte2_40"), ctl<QCheckBox>(dlg, "programmieren"),
                         ctl<QCheckBox>(dlg, "loeschen")})
        checked += b->isChecked() ? '1' : '0';
    QCOMPARE(checked, boxes);
    // Covers the channel 3 and 4 lists, their captions, their tripped labels and the upper four
    // event boxes. isVisible works here because openFor waited until the window was exposed.
    for (QWidget *w : std::initializer_list<QWidget *>{ctl<QComboBox>(dlg, "k3_sel"), ctl<QComboBox>(dlg, "k4_sel"), ctl<QLabel>(dlg, "Label13"), ctl<QLabel>(dlg, "Label14"),
                                                       ctl<QLabel>(dlg, "f3"), ctl<QLabel>(dlg, "f4"), ctl<QLabel>(dlg, "f7"), ctl<QLabel>(dlg, "f8"), ctl<QCheckBox>(dlg, "port1_byte1_10"),
                                                       ctl<QCheckBox>(dlg, "port1_byte1_20"), ctl<QCheckBox>(dlg, "port1_byte1_40"), ctl<QCheckBox>(dlg, "port1_byte1_80")})
        QVERIFY2(w->isVisible() == channels34Shown, qPrintable(w->objectName()));
    QTRY_COMPARE(ctl<QLabel>(dlg, "status")->text(), QStringLiteral("Übertragung erfolgreich!"));
    // A successful read leaves clearing active, as a successful load does in saveAndLoadBack.
    QVERIFY(dlg->machinery().protocol().clearingActive());
}

void tst_ParameterRovo::hotSpotRevealsVersion()
{
    openFor(ModuleVariant::FourChannel10A);
    line->replies << reply19();
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button1"), Qt::LeftButton);
    settle(dlg->machinery().protocol());
    // After the read the version is held but not yet shown.
    QVERIFY(ctl<QLabel>(dlg, "sw")->isHidden());
    QVERIFY(ctl<QLabel>(dlg, "Label3")->isVisible());
    // The click swaps the hot spot for the version label.
    QTest::mouseClick(ctl<QLabel>(dlg, "Label3"), Qt::LeftButton);
    QVERIFY(ctl<QLabel>(dlg, "Label3")->isHidden());
    QVERIFY(ctl<QLabel>(dlg, "sw")->isVisible());
    QCOMPARE(ctl<QLabel>(dlg, "sw")->text(), QStringLiteral("SW: 1.05"));

    // Five seconds later the status line goes, the version with it.
    dlg->Timer3Timer();
    QVERIFY(ctl<QLabel>(dlg, "status")->isHidden());
    QVERIFY(ctl<QLabel>(dlg, "sw")->isHidden());
    QCOMPARE(ctl<QLabel>(dlg, "sw")->text(), QString());
    QVERIFY(ctl<QLabel>(dlg, "Label3")->isVisible());
    // Clicked now, the hot spot shows an empty version.
    QTest::mouseClick(ctl<QLabel>(dlg, "Label3"), Qt::LeftButton);
    QVERIFY(ctl<QLabel>(dlg, "sw")->isVisible());
    QCOMPARE(ctl<QLabel>(dlg, "sw")->text(), QString());
}

void tst_ParameterRovo::statusColours_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("red");

    QTest::newRow("read successful: black") << "read" << "Übertragung erfolgreich!" << false;
    QTest::newRow("no answer after 12 retries: red") << "silent" << "Kommunikation fehlgeschlagen!" << true;
    QTest::newRow("file read: black") << "load good" << "Datei korrekt eingelesen" << false;
    QTest::newRow("file rejected: red") << "load bad" << "Datei fehlerhaft C13" << true;
}

void tst_ParameterRovo::statusColours()
{
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(bool, red);

    openFor(ModuleVariant::FourChannel10A);
    const QString path = dir.filePath(QStringLiteral("status.txt"));
    // Every action answers the file dialog with the same path; only the load actions use it.
    dlg->askFileName = [&](QFileDialog &) { return path; };
    if (action == QLatin1String("read")) {
        line->replies << reply19();
        QTest::mouseClick(ctl<QPushButton>(dlg, "Button1"), Qt::LeftButton);
        settle(dlg->machinery().protocol());
    } else if (action == QLatin1String("silent")) {
        // No reply is queued, so the read request goes unanswered.
        QTest::mouseClick(ctl<QPushButton>(dlg, "Button1"), Qt::LeftButton);
        settle(dlg->machinery().protocol());
        QVERIFY(ctl<QLabel>(dlg, "status")->isHidden());   // hidden while the retries run
        // Each Timer1Timer call stands for one retry tick. The click wrote once and eleven ticks
        // add eleven writes, while the status stays hidden.
        for (int i = 0; i < 11; ++i) {
            dlg->Timer1Timer();
            settle(dlg->machinery().protocol());
        }
        QVERIFY(ctl<QLabel>(dlg, "status")->isHidden());
        // The twelfth tick brings the writes to 1 + 12 = 13, then the retries stop and the failure
        // is shown.
        dlg->Timer1Timer();
        settle(dlg->machinery().protocol());
        QCOMPARE(line->written.size(), 13);
        QVERIFY(!dlg->machinery().protocol().retryActive());
    } else {
        // The two files differ only in the first line, "config" against "Config". The capitalised
        // one is rejected with "Datei fehlerhaft C13".
        QVERIFY(writeAll(path, action == QLatin1String("load good")
                                   ? QByteArray("config\r\nAA,AA,D6,07;\r\nAA,C0;\r\nAE081DDD12F256\r\n")
                                   : QByteArray("Config\r\nAA,AA,D6,07;\r\nAA,C0;\r\nAE081DDD12F256\r\n")));
        dlg->oeffnenClick();
    }
    // QTRY_COMPARE keeps processing events until the text matches, so a status set after a queued
    // step still passes.
    QTRY_COMPARE(ctl<QLabel>(dlg, "status")->text(), text);
    QVERIFY(ctl<QLabel>(dlg, "status")->isVisible());
    const int redPixels = pixelsOf(ctl<QLabel>(dlg, "status"), Qt::red);
    const int blackPixels = pixelsOf(ctl<QLabel>(dlg, "status"), Qt::black);
    // A red message must have no black pixels and a black one no red pixels, so the colour is
    // checked both ways. Both counts are printed on failure.
    if (red) {
        QVERIFY2(redPixels > 20 && blackPixels == 0, qPrintable(QStringLiteral("%1 %2").arg(redPixels).arg(blackPixels)));
    } else {
        QVERIFY2(blackPixels > 20 && redPixels == 0, qPrintable(QStringLiteral("%1 %2").arg(redPixels).arg(blackPixels)));
    }
}

void tst_ParameterRovo::userEditsAreWritten()
{
    openFor(ModuleVariant::FourChannel10A);
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button3"), Qt::LeftButton);
    // Index 3 of a channel list is "3" and index 0 is "OFF", as listEntries shows; abschaltzeit
    // index 4 is "5,0".
    ctl<QComboBox>(dlg, "k1_sel")->setCurrentIndex(3);
    ctl<QComboBox>(dlg, "k4_sel")->setCurrentIndex(0);
    ctl<QComboBox>(dlg, "pgood_sel_")->lineEdit()->selectAll();
    // Typed text that matches an entry is accepted, unlike the "21,45" in markersRefuseWrite.
    QTest::keyClicks(ctl<QComboBox>(dlg, "pgood_sel_")->lineEdit(), QStringLiteral("22,0"));   // typed, one of the entries
    ctl<QComboBox>(dlg, "abschaltzeit")->setCurrentIndex(4);
    // These clicks toggle the factory states: the first event box goes on, programmieren goes off
    // and loeschen goes on.
    QTest::mouseClick(ctl<QCheckBox>(dlg, "port1_byte1_01"), Qt::LeftButton);
    QTest::mouseClick(ctl<QCheckBox>(dlg, "programmieren"), Qt::LeftButton);
    QTest::mouseClick(ctl<QCheckBox>(dlg, "loeschen"), Qt::LeftButton);
    // Channels A3 (1 = 3, 2 = 10), 0A (3 = 10, 4 = OFF), 22,0 V = DC, mask1 AB,
    // mask2 60 (invert and release), 5,0 s = 00 C7.
    const QByteArray telegram = hexBytes("FF F3 A3 0A DC AB 60 00 C7 DD EE 4A");
    line->replies << sample::acknowledgement(telegram);
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button2"), Qt::LeftButton);
    settle(dlg->machinery().protocol());
    QCOMPARE(line->written, QByteArrayList({telegram}));
    QTRY_COMPARE(ctl<QLabel>(dlg, "status")->text(), QStringLiteral("Übertragung erfolgreich!"));
}

void tst_ParameterRovo::fileDialogs_data()
{
    QTest::addColumn<bool>("saving");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
}

void tst_ParameterRovo::fileDialogs()
{
    QFETCH(bool, saving);
    openFor(ModuleVariant::FourChannel10A);
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button3"), Qt::LeftButton);
    int asked = 0;
    // The outer lambda must return a QString, but QCOMPARE and QVERIFY leave their enclosing
    // function on failure. The inner void lambda gives them a function they can leave, and asked
    // still counts the call when a check fails.
    dlg->askFileName = [&](QFileDialog &d) {
        ++asked;
        [&] {
            QCOMPARE(d.nameFilters(), QStringList({"Text files (*.txt)", "All files (*.*)"}));
            QCOMPARE(d.selectedNameFilter(), QStringLiteral("Text files (*.txt)"));
            // A name typed into the open dialog is taken as it is.
            QCOMPARE(d.defaultSuffix(), saving ? QStringLiteral("txt") : QString());
            QCOMPARE(d.acceptMode(), saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            QVERIFY(!d.testOption(QFileDialog::DontConfirmOverwrite));
            if (saving)   // unlike the two-port dialog's, no size grip
                QVERIFY(!d.isSizeGripEnabled());
        }();
        return QString();   // cancelled
    };
    // A marker text shows whether the action empties the status line.
    ctl<QLabel>(dlg, "status")->setText(QStringLiteral("vorher"));
    saving ? dlg->speichernClick() : dlg->oeffnenClick();
    QCOMPARE(asked, 1);
    // Cancelling the open dialog changes nothing; the save has emptied the status first.
    QTRY_COMPARE(ctl<QLabel>(dlg, "status")->text(), saving ? QString() : QStringLiteral("vorher"));
    // The factory selection survives either cancelled dialog.
    QCOMPARE(ctl<QComboBox>(dlg, "k1_sel")->currentText(), QStringLiteral("10"));
}

void tst_ParameterRovo::saveAndLoadBack()
{
    openFor(ModuleVariant::FourChannel10A);
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button3"), Qt::LeftButton);
    const QString path = dir.filePath(QStringLiteral("factory.txt"));
    dlg->askFileName = [&](QFileDialog &) { return path; };
    dlg->speichernClick();
    // The saved file is four CRLF-ended lines headed by "config"; statusColours and
    // loadStoppedByTextShowsBox write files of the same shape.
    QCOMPARE(readAll(path), QByteArray("config\r\nAA,AA,D6,07;\r\nAA,C0;\r\nAE081DDD12F256\r\n"));
    QTRY_COMPARE(ctl<QLabel>(dlg, "status")->text(), QString());   // no message on success

    // Saving is refused with markers when a list is empty; no file dialog.
    ctl<QComboBox>(dlg, "k2_sel")->setCurrentIndex(-1);
    int asked = 0;
    dlg->askFileName = [&](QFileDialog &) { ++asked; return path; };
    dlg->speichernClick();
    // The check runs before any file dialog, so asked stays 0.
    QCOMPARE(asked, 0);
    QCOMPARE(visibleMarkers(), QStringList{"error_k2"});
    QTRY_COMPARE(ctl<QLabel>(dlg, "status")->text(), QStringLiteral("Bitte alle Felder korrekt ausfüllen"));

    // Loading brings every control back.
    ctl<QCheckBox>(dlg, "port1_byte1_02")->setChecked(false);
    ctl<QCheckBox>(dlg, "programmieren")->setChecked(false);
    // The load reuses the path of the file saved above and is the first call counted in asked.
    dlg->oeffnenClick();
    QCOMPARE(asked, 1);
    // A successful load hides the marker that the refused save showed.
    QCOMPARE(visibleMarkers(), QStringList());
    QTRY_COMPARE(ctl<QLabel>(dlg, "status")->text(), QStringLiteral("Datei korrekt eingelesen"));
    QCOMPARE(ctl<QComboBox>(dlg, "k2_sel")->currentText(), QStringLiteral("10"));
    QCOMPARE(ctl<QComboBox>(dlg, "pgood_sel_")->currentText(), QStringLiteral("21,4"));
    QCOMPARE(ctl<QComboBox>(dlg, "abschaltzeit")->currentText(), QStringLiteral("100,0"));
    QVERIFY(ctl<QCheckBox>(dlg, "port1_byte1_02")->isChecked());
    QVERIFY(ctl<QCheckBox>(dlg, "programmieren")->isChecked());
    QVERIFY(dlg->machinery().protocol().clearingActive());
}

void tst_ParameterRovo::loadStoppedByTextShowsBox()
{
    openFor(ModuleVariant::FourChannel10A);
    const QString path = dir.filePath(QStringLiteral("nothex.txt"));
    // The second field holds the non-hex character X, which the error box must quote.
    QVERIFY(writeAll(path, "config\r\nAA,AX,D6,07;\r\nAA,C0;\r\nAE081DDD12F256\r\n"));
    dlg->askFileName = [&](QFileDialog &) { return path; };
    dlg->oeffnenClick();
    // errorReport is already non-null right after the load, before the box is shown.
    QVERIFY(dlg->errorReport());
    QTRY_VERIFY(dlg->errorReport()->isVisible());
    QVERIFY2(dlg->errorReport()->text().contains(QStringLiteral("'X'")), qPrintable(dlg->errorReport()->text()));
    QTRY_COMPARE(ctl<QLabel>(dlg, "status")->text(), QString());
    // Clearing stays off after a failed load, unlike after the successful one in saveAndLoadBack.
    QVERIFY(!dlg->machinery().protocol().clearingActive());
    // What came before the bad digit stays applied.
    QCOMPARE(ctl<QComboBox>(dlg, "k1_sel")->currentText(), QStringLiteral("10"));
    dlg->errorReport()->accept();
    // QTRY_VERIFY keeps processing events, so the box may go away after the event loop has run.
    QTRY_VERIFY(!dlg->errorReport());
}

void tst_ParameterRovo::failedSaveReported()
{
    openFor(ModuleVariant::FourChannel6A);
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button3"), Qt::LeftButton);
    // The folder does not exist in the temporary directory, so the file cannot be created.
    const QString path = dir.filePath(QStringLiteral("no such folder/x.txt"));
    dlg->askFileName = [&](QFileDialog &) { return path; };
    dlg->speichernClick();
    QVERIFY(!QFile::exists(path));
    QTRY_COMPARE(ctl<QLabel>(dlg, "status")->text(), QStringLiteral("Datei konnte nicht gespeichert werden"));
    QVERIFY(pixelsOf(ctl<QLabel>(dlg, "status"), Qt::red) > 20);
    // The same save after a language change gives the English text, so the message is chosen at
    // the time of the failure.
    state.language = Language::English;
    dlg->speichernClick();
    QTRY_COMPARE(ctl<QLabel>(dlg, "status")->text(), QStringLiteral("File could not be saved"));
}

void tst_ParameterRovo::closeResetsAndHandsBack()
{
    openFor(ModuleVariant::FourChannel10A);
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button3"), Qt::LeftButton);
    // loeschen is checked to show that the close leaves it checked.
    ctl<QCheckBox>(dlg, "loeschen")->setChecked(true);
    // An empty channel 1 list makes the first write fail on a marker.
    ctl<QComboBox>(dlg, "k1_sel")->setCurrentIndex(-1);
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button2"), Qt::LeftButton);   // refused: a marker
    settle(dlg->machinery().protocol());
    QCOMPARE(visibleMarkers(), QStringList{"error_k1"});
    // Index 2 selects "2", which the hand-back slot below looks for.
    ctl<QComboBox>(dlg, "k1_sel")->setCurrentIndex(2);
    // No reply is queued, so the write starts retrying.
    QTest::mouseClick(ctl<QPushButton>(dlg, "Button2"), Qt::LeftButton);   // no answer: retries
    settle(dlg->machinery().protocol());
    QVERIFY(dlg->machinery().protocol().retryActive());

    QStringList order;
    // The slot runs during schliessenClick. It sees index 2 still selected only if the controls
    // are reset after rueckgabe is emitted.
    connect(dlg, &Tparameter_rovo::rueckgabe, this, [&] {
        order << QStringLiteral("rueckgabe");
        // The controls are reset after the hand-back.
        if (ctl<QComboBox>(dlg, "k1_sel")->currentIndex() == 2)
            order << QStringLiteral("then reset");
    });
    dlg->schliessenClick();
    QCOMPARE(order, QStringList({"rueckgabe", "then reset"}));
    QVERIFY(!dlg->isVisible());
    for (QComboBox *list : {ctl<QComboBox>(dlg, "k1_sel"), ctl<QComboBox>(dlg, "k2_sel"), ctl<QComboBox>(dlg, "k3_sel"), ctl<QComboBox>(dlg, "k4_sel"), ctl<QComboBox>(dlg, "pgood_sel_"), ctl<QComboBox>(dlg, "abschaltzeit")})
        QCOMPARE(list->currentIndex(), -1);
    QVERIFY(!ctl<QCheckBox>(dlg, "port1_byte1_02")->isChecked());
    QVERIFY(!ctl<QCheckBox>(dlg, "programmieren")->isChecked());
    // loeschen stays checked after the close, unlike the lists and the other boxes.
    QVERIFY(ctl<QCheckBox>(dlg, "loeschen")->isChecked());
    QVERIFY(ctl<QLabel>(dlg, "status")->isHidden());
    QCOMPARE(visibleMarkers(), QStringList());
    // No retry reaches the port after the close.
    QVERIFY(!dlg->machinery().protocol().retryActive());
    const int written = line->written.size();
    // 600 ms of event processing give any retry timer still running the chance to fire; the write
    // count must not grow.
    QTest::qWait(600);
    QCOMPARE(line->written.size(), written);
}

void tst_ParameterRovo::pictureClickAsksForEnlargement()
{
    openFor(ModuleVariant::FourChannel10A);
    QSignalSpy spy(dlg, &Tparameter_rovo::tripCharacteristicRequested);
    QTest::mouseClick(ctl<QLabel>(dlg, "Image2"), Qt::LeftButton);
    QCOMPARE(spy.size(), 1);
    // A click on another label does not emit the signal.
    QTest::mouseClick(ctl<QLabel>(dlg, "Label1"), Qt::LeftButton);
    QCOMPARE(spy.size(), 1);
}

QTEST_MAIN(tst_ParameterRovo)
#include "tst_parameter_rovo.moc"
