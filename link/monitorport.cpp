#include "monitorport.h"

#include "portnames.h"
#include "serialline.h"

MonitorPort::MonitorPort(SerialLine &line, QObject *parent)
    : QObject(parent), line_(line)
{
    connect(&line_, &SerialLine::readFinished, this, &MonitorPort::received);
}

bool MonitorPort::receiving() const
{
    return line_.receiving();
}

void MonitorPort::oeffnecom()
{
    if (!portOpened) {
        portDeviceName_ = portnames::deviceName(1);
        openPortNumber = 1;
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
    reappearance_.noteAttempt(portDeviceName_);
}

void MonitorPort::tick(int selectedIndex)
{
    if (!portOpened) {
        // The open below still sees portOpened false and takes COM1; the selection
        // check corrects it within this same tick.
        if (selectedIndex >= 0) {
            portDeviceName_ = portnames::deviceName(selectedIndex + 1);
            openPortNumber = quint8(selectedIndex + 1);
        }
        oeffnecom();
        portOpened = true;
    }

    if (chosenListIndex_ == -2)
        chosenListIndex_ = selectedIndex;   // chosen before the first tick (--port)
    lastListIndex_ = selectedIndex;
    if (!chosen_.isEmpty() && selectedIndex != chosenListIndex_)
        chosen_.clear();   // the user picked in the list
    if (!chosen_.isEmpty()) {
        if (portDeviceName_ != chosen_) {
            portDeviceName_ = chosen_;
            openPortNumber = quint8(portnames::portNumber(chosen_));
            selectedPortNumber = openPortNumber;
            reopen();
            reopenRequested_ = false;
        }
    } else {
        if (selectedIndex >= 0)
            selectedPortNumber = quint8(selectedIndex + 1);
        if (selectedPortNumber != 0 && selectedPortNumber != openPortNumber) {
            portDeviceName_ = portnames::deviceName(selectedPortNumber);
            openPortNumber = selectedPortNumber;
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

    line_.startRead(ReadSize, ReadGapMs, ReadTotalMs);
}
