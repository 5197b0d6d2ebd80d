#pragma once

#include "link/statustelegram.h"
#include "link/telegramassembler.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <deque>
#include <optional>

// The receive step of one line. Every byte the line brings goes in once: it is put into
// frames, each frame checked and decoded once and counted, and what comes out is the
// decoding of each completed frame (with the record of an accepted status telegram, time
// stamped), the counters, and what a watchdog needs (bytes came; silence since the last
// byte or telegram). The main window, the connection window, efusectl and serve all receive
// through it. It neither waits nor reads: whoever reads the line hands it the bytes.
class LineReceiver
{
public:
    // The time the records are stamped in: local for the windows and efusectl, UTC for serve.
    enum class Clock { Local, Utc };

    struct Counters
    {
        qint64 bytes = 0;
        qint64 accepted = 0;   // status telegrams decoded
        qint64 rejected = 0;   // frames with a wrong check byte
        qint64 cut = 0;        // frames too short for a status telegram
        qint64 outside = 0;    // bytes that belong to no telegram (a short frame's among them)
    };

    explicit LineReceiver(Clock clock = Clock::Local);

    // One byte in: the decoding of the frame it completed, or nothing. An accepted status
    // telegram's record is stamped with the time it was accepted.
    std::optional<status::Decoded> take(quint8 byte)
    {
        const qint64 now = sinceRestart_.elapsed();
        if (!assemble(byte, now))
            return std::nullopt;
        return decodeFrame(now);
    }
    // The bytes of a read, in order: onFrame(const status::Decoded &) for each frame completed.
    template <typename OnFrame>
    void take(const QByteArray &bytes, OnFrame &&onFrame)
    {
        const qint64 now = sinceRestart_.elapsed();   // the read's bytes came together
        for (const char b : bytes) {
            if (assemble(quint8(b), now))
                onFrame(decodeFrame(now));
        }
    }

    // The line was opened (again): a new byte stream, assembled and counted afresh.
    void restart();

    const Counters &counters() const { return counters_; }
    // Local time of the last accepted telegram; invalid before the first.
    QDateTime lastTelegram() const;
    // Accepted telegrams per second over the last two seconds.
    double telegramsPerSecond() const;
    // Milliseconds since the last byte and since the last accepted telegram; -1 for none
    // since the restart.
    qint64 sinceByteMs() const;
    qint64 sinceTelegramMs() const;
    // Whether any byte came since the last call (a watchdog asks once a period).
    bool takeActivity() { return assembler_.takeActivity(); }

    // What an accepted telegram counts as recent for the rate.
    static constexpr qint64 RateWindowMs = 2000;

private:
    // One byte into the frame being assembled (a line brings one a millisecond): true when it
    // completed a frame, which decodeFrame() then checks, decodes and counts.
    bool assemble(quint8 byte, qint64 now)
    {
        ++counters_.bytes;
        lastByteMs_ = now;
        const int held = assembler_.count();
        if (assembler_.baue_string(byte))
            return true;
        if (assembler_.count() == 0)
            counters_.outside += held + 1;   // a frame given up, and this byte
        return false;
    }
    status::Decoded decodeFrame(qint64 now);
    void forgetBefore(qint64 ms) const;

    Clock clock_;
    TelegramAssembler assembler_;
    Counters counters_;
    QElapsedTimer sinceRestart_;
    qint64 lastByteMs_ = -1;
    qint64 lastTelegramMs_ = -1;
    qint64 lastTelegramEpochMs_ = -1;
    mutable std::deque<qint64> recent_;   // times of accepted telegrams in the last two seconds
};
