#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// How long the machine held this process still while a timed read ran: a 5 ms beat
// measures the longest time between two beats. A read held still for longer than its
// margin cannot show which time-out ended it, so timing tests make such a read again.
class HoldWatch
{
public:
    HoldWatch()
    {
        beat_.setInterval(5);
        QObject::connect(&beat_, &QTimer::timeout, [this] { note(); });
    }
    void start()
    {
        longest_ = 0;
        clock_.start();
        last_ = 0;
        beat_.start();
    }
    // Ends the watch; the longest hold, the one until now included.
    qint64 stop()
    {
        note();
        beat_.stop();
        return longest_;
    }

private:
    void note()
    {
        longest_ = std::max(longest_, clock_.elapsed() - last_);
        last_ = clock_.elapsed();
    }

    QTimer beat_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};
