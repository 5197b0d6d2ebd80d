#include "serve/statejson.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace statejson {

namespace {

// Written by hand into a buffer on the stack: a state message goes out 31 times a second per
// module (a std::string's appends are calls into the library, several per member), and
// QJsonObject would sort the keys and print 3.00 as 3.
class Writer
{
public:
    // Words known at compile time are copied without measuring them.
    template <std::size_t N>
    void add(const char (&text)[N])
    {
        if (N - 1 > sizeof buffer_ - size_)
            return;
        std::memcpy(buffer_ + size_, text, N - 1);
        size_ += N - 1;
    }
    void add(const char *text, std::size_t n)
    {
        n = std::min(n, sizeof buffer_ - size_);
        std::memcpy(buffer_ + size_, text, n);
        size_ += n;
    }
    void add(char c)
    {
        if (size_ < sizeof buffer_)
            buffer_[size_++] = c;
    }
    void number(int value)
    {
        const auto end = std::to_chars(buffer_ + size_, buffer_ + sizeof buffer_, value).ptr;
        size_ = std::size_t(end - buffer_);
    }
    // Hundredths with a decimal point and both decimals: 1234 -> 12.34.
    void hundredths(quint16 value)
    {
        number(value / 100);
        add('.');
        add(char('0' + value % 100 / 10));
        add(char('0' + value % 10));
    }
    void digits(int value, int width)
    {
        char d[8];
        for (int i = width - 1; i >= 0; --i, value /= 10)
            d[i] = char('0' + value % 10);
        add(d, std::size_t(width));
    }
    void boolean(bool on) { on ? add("true") : add("false"); }
    // ,"name": before a member's value.
    void member(QLatin1String name)
    {
        add(",\"");
        add(name.data(), std::size_t(name.size()));
        add("\":");
    }
    // 2026-12-13T06:40:00.123Z. The date is worked out once a day, not for every message.
    void time(const QDateTime &time)
    {
        constexpr qint64 DayMs = 24 * 3600 * 1000;
        const qint64 ms = time.toMSecsSinceEpoch();
        const qint64 day = ms >= 0 ? ms / DayMs : (ms + 1) / DayMs - 1;
        thread_local qint64 cachedDay = std::numeric_limits<qint64>::min();
        thread_local Writer date;
        if (day != cachedDay) {
            const QDate d = QDate(1970, 1, 1).addDays(day);
            date.size_ = 0;
            date.digits(d.year(), 4);
            date.add('-');
            date.digits(d.month(), 2);
            date.add('-');
            date.digits(d.day(), 2);
            date.add('T');
            cachedDay = day;
        }
        add(date.buffer_, date.size_);
        const int inDay = int(ms - day * DayMs);
        digits(inDay / 3600000, 2);
        add(':');
        digits(inDay / 60000 % 60, 2);
        add(':');
        digits(inDay / 1000 % 60, 2);
        add('.');
        digits(inDay % 1000, 3);
        add('Z');
    }
    QByteArray bytes() const { return QByteArray(buffer_, qsizetype(size_)); }

private:
    // A four-channel module's state message is about 600 bytes.
    char buffer_[1024];
    std::size_t size_ = 0;
};

} // namespace

QByteArray state(const monitorrecord::Record &r)
{
    Writer out;
    out.add("{\"time\":\"");
    out.time(r.time);
    out.add("\",\"variant\":\"");
    const char *variant = facts(r.variant).name;
    out.add(variant, std::strlen(variant));
    out.add("\",\"channels\":[");
    for (int ch = 0; ch < r.channels; ++ch) {
        ch == 0 ? out.add("{\"channel\":") : out.add(",{\"channel\":");
        out.number(ch + 1);
        out.add(",\"current\":");
        out.hundredths(r.current[ch]);
        out.add(",\"max\":");
        out.hundredths(r.maxCurrent[ch]);
        out.add(",\"rated\":");
        out.number(r.rated[ch]);
        for (const int lamp : {2 * ch, 2 * ch + 1}) {
            out.member(lamps::word(lamp));
            out.boolean(r.lamps[lamp]);
        }
        out.add('}');
    }
    out.add("],\"uin\":");
    out.hundredths(r.uin);
    out.add(",\"uin_min\":");
    out.hundredths(r.uinMin);
    for (const int lamp : {status::PowerGood, status::HardwareFault}) {
        out.member(lamps::word(lamp));
        out.boolean(r.lamps[lamp]);
    }
    out.add('}');
    return out.bytes();
}

QByteArray event(const QDateTime &time, int lamp, bool on)
{
    Writer out;
    out.add("{\"time\":\"");
    out.time(time);
    out.add("\",\"lamp\":\"");
    const QByteArray name = lampName(lamp).toLatin1();
    out.add(name.constData(), std::size_t(name.size()));
    out.add("\",\"on\":");
    out.boolean(on);
    out.add('}');
    return out.bytes();
}

} // namespace statejson
