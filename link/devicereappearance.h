#pragma once

#include <QElapsedTimer>
#include <QString>

// Whether a device that could not be used is worth opening again: it is there and is not
// the one the last attempt found (a replugged adapter, a restarted simulator's new link),
// or the last attempt is over 2 s old. A few stat() calls, nothing opened: nothing
// measurable while it waits. The main window's automatic reconnection and each module of
// efusectl serve ask it five times a second.
class DeviceReappearance
{
public:
    static constexpr int LookMs = 200;
    static constexpr int RetryMs = 2000;

    // An open of deviceName was just attempted: notes the device as it is now.
    void noteAttempt(const QString &deviceName);
    // Forgets the device last seen, so that the next look at a present device says yes.
    void forget() { lastIdentity_.clear(); }
    bool appeared(const QString &deviceName);

private:
    QString lastIdentity_;        // of the device at the last look
    QElapsedTimer sinceAttempt_;
};
