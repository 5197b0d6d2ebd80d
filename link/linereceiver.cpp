/*
 * Turns assembled frames into decoded results, counts them, and keeps the times needed for the
 * rate and the silence watchdog. All times are milliseconds on sinceRestart_, so restart() resets
 * them together with the counters and the half-built frame. Accepted telegrams are also stamped
 * with wall-clock time for the records.
 */
#include "link/linereceiver.h"

LineReceiver::LineReceiver(Clock clock)
    : clock_(clock)
{
    sinceRestart_.start();
}

void LineReceiver::restart()
{
    assembler_.dropFrame();
    counters_ = {};
    recent_.clear();
    lastByteMs_ = -1;
    lastTelegramMs_ = -1;
    lastTelegramEpochMs_ = -1;
    sinceRestart_.start();
}

status::Decoded LineReceiver::decodeFrame(qint64 now)
{
    const QByteArray frame = assembler_.takeFrame();
    status::Decoded d = status::classify(frame);
    switch (d.outcome) {
    case status::Decoded::Valid: {
        ++counters_.accepted;
        // The epoch value is taken once, so the record's stamp and lastTelegram() agree to the
        // millisecond.
        lastTelegramEpochMs_ = QDateTime::currentMSecsSinceEpoch();
        lastTelegramMs_ = now;
        recent_.push_back(now);
        forgetBefore(now - RateWindowMs);
        d.record.time = clock_ == Clock::Utc ? QDateTime::fromMSecsSinceEpoch(lastTelegramEpochMs_, Qt::UTC)
                                             : QDateTime::fromMSecsSinceEpoch(lastTelegramEpochMs_);
        break;
    }
    case status::Decoded::BadCheck:
        ++counters_.rejected;
        break;
    case status::Decoded::Ignored:
        ++counters_.cut;
        // A short frame's bytes are counted as outside as well as the frame being counted as cut.
        counters_.outside += frame.size();
        break;
    }
    return d;
}

QDateTime LineReceiver::lastTelegram() const
{
    // Local time is worked out when asked, not for each of 31 telegrams a second.
    return lastTelegramEpochMs_ >= 0 ? QDateTime::fromMSecsSinceEpoch(lastTelegramEpochMs_) : QDateTime();
}

void LineReceiver::forgetBefore(qint64 ms) const
{
    // Also while nobody asks for the rate: a service reads a line for months.
    while (!recent_.empty() && recent_.front() < ms)
        recent_.pop_front();
}

double LineReceiver::telegramsPerSecond() const
{
    const qint64 now = sinceRestart_.elapsed();
    forgetBefore(now - RateWindowMs);
    // Right after a restart the span is the elapsed time, not 2000 ms: 3 telegrams in the first
    // 500 ms give 6 per second.
    const qint64 span = std::min(now, RateWindowMs);
    return span > 0 ? double(recent_.size()) * 1000.0 / double(span) : 0;
}

qint64 LineReceiver::sinceByteMs() const
{
    // E.g. last byte at 1200 ms and now 1500 ms gives 300; -1 before any byte since the restart.
    return lastByteMs_ >= 0 ? sinceRestart_.elapsed() - lastByteMs_ : -1;
}

qint64 LineReceiver::sinceTelegramMs() const
{
    return lastTelegramMs_ >= 0 ? sinceRestart_.elapsed() - lastTelegramMs_ : -1;
}
