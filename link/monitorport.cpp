/*
 * Drives one serial line from the main window's timer. Each tick opens the port on its first call
 * and switches it when the list selection, or a name given to choose(), differs from the open
 * port. It also reopens the port on request or when its device reappears, then starts a read whose
 * bytes come back through received().
 */
#include "link/monitorport.h"

#include "link/portnames.h"
#include "link/serialline.h"

MonitorPort::MonitorPort(SerialLine &line, QObject *parent)
    : QObject(parent), line_(line)
{
    connect(&line_, &SerialLine::readFinished, this, &MonitorPort::received);
    // Only a successful open restarts the receive step; a failed one leaves it as it was.
    connect(&line_, &SerialLine::opened, this, [this](const QString &, bool ok) {
        if (ok)
            receiver_.restart();
    });
}

bool MonitorPort::receiving() const
{
    return line_.receiving();
}

void MonitorPort::oeffnecom()
{
    if (!portOpened_) {
        portDeviceName_ = portnames::deviceName(1);
        openPortNumber_ = 1;
    }
    line_.open(portDeviceName_);
}

void MonitorPort::schliessecom()
{
    line_.close();
}

void MonitorPort::choose(const QString &deviceName)
{
    chosen_ = deviceName;
    // The list selection seen by the last tick is stored with the choice, so tick() can tell a
    // later list change from the selection that was current when the name was chosen.
    chosenListIndex_ = lastListIndex_;
}

void MonitorPort::requestReopen()
{
    reopenRequested_ = true;
}

void MonitorPort::setAutoReconnect(bool on)
{
    autoReconnect_ = on;
    reappearance_.forget();
}

void MonitorPort::reopen()
{
    schliessecom();
    oeffnecom();
    // Noted with the name just opened, after oeffnecom() has set it.
    reappearance_.noteAttempt(portDeviceName_);
}

void MonitorPort::setListSelection(int index)
{
    listIndex_ = index;
}

void MonitorPort::tick()
{
    const int selectedIndex = listIndex_;
    if (!portOpened_) {
        // The open below still sees portOpened false and takes COM1; the selection
        // check corrects it within this same tick.
        if (selectedIndex >= 0) {
            portDeviceName_ = portnames::deviceName(selectedIndex + 1);
            openPortNumber_ = quint8(selectedIndex + 1);
        }
        oeffnecom();
        portOpened_ = true;
    }

    if (chosenListIndex_ == -2)
        chosenListIndex_ = selectedIndex;   // chosen before the first tick (--port)
    lastListIndex_ = selectedIndex;
    // Example: a name chosen while the list showed index 2 is dropped once the list moves to index
    // 4, and COM5 takes over in the branch below.
    if (!chosen_.isEmpty() && selectedIndex != chosenListIndex_)
        chosen_.clear();   // the user picked in the list
    if (!chosen_.isEmpty()) {
        if (portDeviceName_ != chosen_) {
            portDeviceName_ = chosen_;
            openPortNumber_ = quint8(portnames::portNumber(chosen_));
            selectedPortNumber_ = openPortNumber_;
            reopen();
            // Cleared because this reopen already serves a pending request; left set, the check
            // below would reopen a second time in the same tick.
            reopenRequested_ = false;
        }
    } else {
        if (selectedIndex >= 0)
            selectedPortNumber_ = quint8(selectedIndex + 1);
        // Zero means nothing was ever selected, so the port opened first stays.
        if (selectedPortNumber_ != 0 && selectedPortNumber_ != openPortNumber_) {
            portDeviceName_ = portnames::deviceName(selectedPortNumber_);
            openPortNumber_ = selectedPortNumber_;
            reopen();
            reopenRequested_ = false;
        }
    }
    // While waiting for the device, look for it five times a second, not on every tick.
    const bool look = autoReconnect_ && !line_.isUsable()
                      && (!sinceLook_.isValid() || sinceLook_.elapsed() >= DeviceReappearance::LookMs);
    if (look)
        sinceLook_.start();
    if (reopenRequested_ || (look && reappearance_.appeared(portDeviceName_))) {
        reopenRequested_ = false;
        reopen();
    }

    // Started on every tick, also right after a reopen or a failed open.
    line_.startRead(ReadSize, ReadGapMs, ReadTotalMs);
}
