#pragma once

#include "link/portdiagnosis.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include <vector>

// A serial line at 9600 8N1 with exclusive access, driven by the event loop: nothing
// here ever waits. Opening changes only baud rate, data bits, parity and stop bits (and
// puts a POSIX line into raw mode); flow control stays as the driver had it.
//
// A read is an operation that completes by readFinished() at the first of: maxBytes
// received, gapMs after the last byte without a further one, totalMs after it began.
// A line that is not open, failed or vanished completes its read with no bytes, from the
// event loop, never from inside startRead().
//
// Tests derive a fake from it (tests/support/fakeline.h); the virtual functions are the seam.
class SerialLine : public QObject
{
    Q_OBJECT
public:
    explicit SerialLine(QObject *parent = nullptr);
    ~SerialLine() override;

    // deviceName is "\\.\COMn" or a device path. False when the device is absent or
    // another program holds it; the line then yields nothing.
    virtual bool open(const QString &deviceName);
    // Drops a read or write in flight without a signal.
    virtual void close();
    // Sends the bytes in one call; writeFinished() once they have left or timeoutMs has
    // passed, whichever comes first (also at once, from the event loop, when the line is
    // unusable).
    virtual void write(const QByteArray &bytes, int timeoutMs);
    // Starts a read; one read at a time (a new one drops the one in flight).
    virtual void startRead(int maxBytes, int gapMs, int totalMs);
    virtual bool isUsable() const;
    // A read is in flight and bytes have come for it (received, or waiting in Qt's buffer
    // or the driver): closing now would drop them.
    virtual bool receiving() const;

    // What the system said when the last open() failed: the errors of the open and of
    // the lock, for portdiagnosis::diagnoseOpenFailure().
    portdiagnosis::OpenFailure lastOpenFailure() const { return openFailure_; }
    // The path the last open() took (the device name resolved).
    QString openedPath() const { return path_; }

signals:
    void writeFinished();
    void readFinished(const QByteArray &bytes);
    // Every open() ends with this: whether the line is now usable.
    void opened(const QString &deviceName, bool ok);
    // The device failed or vanished while open (an adapter pulled, a peer gone).
    void lost();

private:
    friend class SerialLineGroup;   // looks at many lines' descriptors at once

    void takeBytes();
    void finishRead();
    void finishWrite();
    void lineFailed();
    QByteArray takeQtBytes();

    bool openPort(const QString &deviceName);

    QSerialPort port_;
    bool failed_ = false;
    portdiagnosis::OpenFailure openFailure_;
    QString path_;

    bool reading_ = false;
    int maxBytes_ = 0;
    bool qtListens_ = false;   // Qt's notifier may be on (a group's look switches it off)
    quint64 opening_ = 0;      // which successful open of the process this line's is
    QByteArray received_;
    QTimer gapTimer_;
    QTimer totalTimer_;

    bool writing_ = false;
    qint64 unwritten_ = 0;
    QTimer writeTimer_;
};

// Lines looked at together, for a service that reads many lines in one wake-up instead of a
// wake-up for every burst on each. A look takes at once what has come on each line, by
// readFinished() from inside readWaiting() for each line that brought anything; a device
// found gone is given up as a read would give it up. Between looks the lines do not wake
// the event loop by themselves; on Linux the kernel keeps the list of lines with bytes
// waiting, so a look at many quiet lines costs about as much as at one, and that list's
// descriptor (descriptor()) turns readable when a line that was looked at brings bytes or
// goes. Lines not open, failed or with a read in flight are left out.
class SerialLineGroup
{
public:
    SerialLineGroup();
    ~SerialLineGroup();
    SerialLineGroup(const SerialLineGroup &) = delete;
    SerialLineGroup &operator=(const SerialLineGroup &) = delete;

    // True when a line brought bytes (or has more waiting than one look takes).
    bool readWaiting(const std::vector<SerialLine *> &lines);
    // Readable while a line looked at before has brought bytes or gone since the last look;
    // a line joins at its first look after it opened. -1 where there is none (not Linux).
    int descriptor() const { return epoll_; }

private:
    static std::vector<SerialLine *> lookable(const std::vector<SerialLine *> &lines);
    static bool deliver(const std::vector<SerialLine *> &looked, const std::vector<QByteArray> &bytes,
                        const std::vector<bool> &gone);

    int epoll_ = -1;
    std::vector<quint64> joined_;       // the openings of the lines of the last look, in order
    std::vector<quint64> unfinished_;   // openings with bytes left at the last look's bound
};
