#pragma once

#include "link/connectionstatus.h"

#include <QHash>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <functional>

class MonitorPort;
class SerialLine;

namespace Ui { class TConnection; }

// The connection window: which port the main window has and how its name resolved, why it
// does not work when it does not, what has arrived since it was opened, the serial adapters
// present, and the actions to use another port, to link an adapter under a COM name, and to
// reconnect, now or by itself. While a configuration dialog has the port it only reports.
class TConnection : public QWidget
{
    Q_OBJECT

public:
    // What the window works with, given by whoever builds the windows.
    struct Site
    {
        MonitorPort &port;                                  // the main window's live port
        SerialLine &line;                                   // the line that port reads
        std::function<void(const QString &)> selectPort;    // as the main window's port list would
        std::function<bool()> handedOver;                   // a configuration dialog has the port
        QPoint place;                                       // where the window appears
    };

    explicit TConnection(Site site, QWidget *parent = nullptr);
    ~TConnection() override;

    // "Verwenden": the port typed or picked in the drop-down list becomes the live one.
    void useClick();
    // "Zuordnen...": links the adapter chosen in the list under the chosen COM name.
    void assignClick();
    // "Neu verbinden".
    void reconnectClick();
    // Reads everything afresh; runs twice a second while the window is shown.
    void refresh();

    // Where the adapters are looked for (tests give folders of their own).
    void setSystem(const portdiagnosis::System &system) { system_ = system; }

    // Where the setting "reconnect automatically" is kept between runs.
    static QString settingsKey();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void nameForScreenReaders();
    bool handedOver() const;
    void refreshAdapters();
    // What an adapter says about itself, in words; empty when the system knows nothing.
    static QString about(const portdiagnosis::Adapter &adapter);
    void fillPortChoice();
    void setValue(class QLabel *value, class QLabel *caption, const QString &text);
    // Shows the result of an action in line, written by text now and after a language switch.
    void showResult(class QLabel *line, std::function<QString()> text);

    Ui::TConnection *ui;
    Site site_;
    ConnectionStatus status_;
    portdiagnosis::System system_;
    portdiagnosis::AdapterList adapters_;   // as last listed
    ConnectionStatus::Kind announcedKind_ = ConnectionStatus::Kind::NotOpened;
    QHash<class QLabel *, std::function<QString()>> results_;
    QTimer refreshTimer_;
    int refreshes_ = 0;
};
