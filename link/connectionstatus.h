#pragma once

#include "link/portdiagnosis.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class LineReceiver;
class SerialLine;

// The state of a line: which name was opened and how it went, whether the device vanished
// since, and why an open failed. It watches the line by its signals; what arrives on it is
// the line's receive step's (LineReceiver), which it asks whether telegrams come.
class ConnectionStatus : public QObject
{
    Q_OBJECT
public:
    ConnectionStatus(SerialLine &line, const LineReceiver &receiver, QObject *parent = nullptr);

    enum class Kind { NotOpened, Receiving, OpenNoData, Failed, Lost, HandedOver };
    Kind kind(bool handedOver) const;
    // The one state line, state word first; handedOver: a configuration dialog has the port.
    QString stateLine(bool handedOver) const;

    QString deviceName() const { return deviceName_; }   // as opened: "\\.\COMn" or a path
    QString path() const { return path_; }               // what the serial layer opened
    // The diagnosis of the last failed open (meaningful in Kind::Failed).
    portdiagnosis::Diagnosis failure() const { return failure_; }

private:
    void onOpened(const QString &deviceName, bool ok);

    SerialLine &line_;
    const LineReceiver &receiver_;
    QString deviceName_;
    QString path_;
    bool opened_ = false;
    bool ok_ = false;
    bool lost_ = false;
    QString lostName_;
    QString lostPath_;   // the path the lost device was opened by
    portdiagnosis::Diagnosis failure_;
    QElapsedTimer sinceOpen_;    // since the last successful open
};
