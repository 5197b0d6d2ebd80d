#pragma once

#include "language/language.h"
#include "link/monitorport.h"
#include "link/statustelegram.h"

#include <QMainWindow>
#include <QTimer>
#include <array>

struct SharedState;
class SerialLine;
class QAction;
class QLabel;
class Tparameter_rovo;
class Tpara;
class TInfo;
class TConnection;

namespace Ui { class TForm1; }

// The main window: live values and lamps of the module on the chosen port.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    TForm1(SharedState &state, SerialLine &line, QWidget *parent = nullptr);
    ~TForm1() override;

    // Left edge of a window of outerWidth on a work area workAreaWidth wide: centred on
    // narrow screens, else 0.
    static int leftEdge(int workAreaWidth, int outerWidth);

    // Timer1: first open, port selection, then a read; the next tick comes Timer1Ms after
    // the read has completed. Timer2 is the display watchdog, Timer3 puts the activity
    // indicator out.
    static constexpr int Timer1Ms = 50;
    static constexpr int Timer2Ms = 1000;
    static constexpr int Timer3Ms = 250;
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    // One byte of the line for its receive step; a completed frame is shown by ausfuehren().
    void baue_string(quint8 b);
    void ausfuehren(const status::Decoded &d);
    void oeffnecom();
    void schliessecom();
    void deutschClick();
    void englischClick();
    void Beenden1Click();
    void info1Click();
    // Menu "Extras", "Verbindung...": shows the connection window.
    void Verbindung1Click();

    // The live port, for the connection window.
    MonitorPort &monitorPort() { return port; }
    // Makes deviceName ("\\.\COMn" or a device path) the selected port: a COM name is
    // selected in the port list (also once the list is hidden), any other name is chosen
    // beside it. The next tick opens it.
    void selectPort(const QString &deviceName);

    // The windows the main window opens, created after it by whoever builds the windows.
    // Any of them may be missing (a test's window alone): its menu item or the
    // configuration button then does nothing.
    struct Site
    {
        Tpara *para = nullptr;                       // two-port dialog (FourChannelTwoPort)
        Tparameter_rovo *parameter_rovo = nullptr;   // single-port dialog
        TInfo *Info = nullptr;
        TConnection *Connection = nullptr;
    };
    // Each configuration dialog's close hands the port back (rueckgabe).
    void setSite(const Site &site);
    const Site &site() const { return site_; }
    // Configuration button: the dialog for currentVariant takes the port. A telegram that
    // is arriving is read to the end of the read and decoded first.
    void Button1Click();
    // A configuration dialog was closed: the main window takes its port back.
    void rueckgabe();

    // The menu "Extras": its items are handled by the windows they open.
    QAction *trendAction() const;
    QAction *recordingAction() const;

signals:
    // A status telegram passed every test of the decoder: its record, in local time.
    void statusAccepted(const monitorrecord::Record &record);
    // The display watchdog blanked the display: the line has been silent for a period.
    void displayBlanked();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void received(const QByteArray &bytes);
    void handOver();
    void switchLanguage();
    void showChannels34(bool shown);
    int shownChannels() const { return channels34Shown_ ? 4 : 2; }
    void describeForScreenReaders();
    void nameComport();

    Ui::TForm1 *ui;
    QTimer Timer1;   // port selection, read, assembly and decoding
    QTimer Timer2;   // display watchdog
    QTimer Timer3;   // activity indicator off
    MonitorPort port;
    Site site_;

    struct Lamp { QLabel *outline, *off, *on, *label; };
    SharedState &state_;
    std::array<Lamp, status::LampCount> lamps_;
    std::array<QLabel *, status::ValueCount> values_;
    bool channels34Shown_ = true;
    bool handOverWaiting_ = false;   // the configuration button waits for the read in flight
};
