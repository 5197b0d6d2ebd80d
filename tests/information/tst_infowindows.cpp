/*
 * Checks the program's information window and its trip-characteristic window as Qt widget tests.
 * Each slot builds a fresh window and reads its fixed title, geometry, texts and child widgets,
 * which ctl looks up by object name. For the info window it also clicks the two link labels,
 * checking that each hands one address to the openAddress hook, and clicks OK, checking that the
 * window hides. Slots that need visibility or clicks show the window and wait until it is exposed
 * first.
 */
#include "grafik/form2.h"
#include "information/info.h"

#include "support/windowcontrols.h"
#include <QtTest>

class tst_InfoWindows : public QObject
{
    Q_OBJECT
private slots:
    void infoLayout();
    void links_data();
    void links();
    void okHides();
    void tripCharacteristicWindow();
};

void tst_InfoWindows::infoLayout()
{
    TInfo info;
    QCOMPARE(info.windowTitle(), QStringLiteral("Info..."));
    QCOMPARE(info.size(), QSize(729, 219));
    QCOMPARE(info.pos(), QPoint(0, 21));
    QVERIFY(!info.windowIcon().isNull());
    info.show();
    // isVisible on the child labels and mouse clicks only mean something once the window is
    // mapped, so the checks above can run before showing but the ones below cannot.
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    QVERIFY(ctl<QLabel>(&info, "Image1")->isVisible());
    QVERIFY(ctl<QLabel>(&info, "Image2")->isVisible());
    // The logo labels exist but must stay hidden, so a lookup by name alone would not catch them
    // being shown.
    QVERIFY(!ctl<QLabel>(&info, "pellix_logo1")->isVisible());
    QVERIFY(!ctl<QLabel>(&info, "pellix_logo2")->isVisible());
    // The banner is drawn proportionally into its place, the logo too.
    QCOMPARE(ctl<QLabel>(&info, "Image1")->pixmap().deviceIndependentSize().width(), 505.0);
    QVERIFY(!ctl<QLabel>(&info, "Image2")->pixmap().isNull());
    // QVERIFY2 prints the label's object name, so an empty text points straight at the failing
    // label.
    for (QLabel *text : {ctl<QLabel>(&info, "StaticText2"), ctl<QLabel>(&info, "StaticText3"), ctl<QLabel>(&info, "StaticText4"), ctl<QLabel>(&info, "StaticText5"),
                         ctl<QLabel>(&info, "StaticText6"), ctl<QLabel>(&info, "StaticText7"), ctl<QLabel>(&info, "StaticText8")})
        QVERIFY2(!text->text().isEmpty(), qPrintable(text->objectName()));
    QCOMPARE(ctl<QLabel>(&info, "StaticText7")->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(ctl<QLabel>(&info, "StaticText8")->font().underline());
    QCOMPARE(ctl<QLabel>(&info, "StaticText8")->palette().color(QPalette::WindowText), QColor(0x00, 0x66, 0xCC));
    QCOMPARE(ctl<QPushButton>(&info, "Button1")->text(), QStringLiteral("OK"));
    QCOMPARE(ctl<QPushButton>(&info, "Button1")->geometry(), QRect(640, 184, 75, 25));
}

void tst_InfoWindows::links_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("scheme");
    // Each row pairs a clickable label with the URL scheme its click must produce.
    QTest::newRow("mail") << "StaticText7" << "mailto";
    QTest::newRow("web") << "StaticText8" << "https";
}

void tst_InfoWindows::links()
{
    QFETCH(QString, label);
    QFETCH(QString, scheme);
    TInfo info;
    QList<QUrl> opened;
    // The recorder replaces the real opener, so a click never reaches a mail or web handler and
    // each call is counted instead.
    info.openAddress = [&](const QUrl &url) { opened << url; };
    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    QTest::mouseClick(info.findChild<QLabel *>(label), Qt::LeftButton);
    // Exactly one address per click; a second open would show as size 2.
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].scheme(), scheme);
    QVERIFY(opened[0].toString().contains(QStringLiteral("tarmeno")));
}

void tst_InfoWindows::okHides()
{
    TInfo info;
    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    QTest::mouseClick(ctl<QPushButton>(&info, "Button1"), Qt::LeftButton);
    QVERIFY(!info.isVisible());
}

void tst_InfoWindows::tripCharacteristicWindow()
{
    TForm2 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Auslösecharakteristik"));
    QCOMPARE(form.size(), QSize(900, 535));
    // The picture label reaches 633 pixels down, below the 535-pixel-high window, so its lower
    // part lies outside the window.
    QCOMPARE(ctl<QLabel>(&form, "Image2")->geometry(), QRect(0, 0, 897, 633));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The form must sit centred by its frame size in the primary screen's available area: for an
    // area of 1920x1040 at (0,0) and a 916x574 frame, (1920-916)/2 and (1040-574)/2 give (502,
    // 233).
    QCOMPARE(form.pos(), QPoint(area.x() + (area.width() - form.frameGeometry().width()) / 2,
                                area.y() + (area.height() - form.frameGeometry().height()) / 2));
}

QTEST_MAIN(tst_InfoWindows)
#include "tst_infowindows.moc"
