#include "serve/statejson.h"

#include <charconv>
#include <string>

namespace statejson {

namespace {

// Written by hand into a std::string (whose appends are inline, QByteArray's are not): a state
// message goes out 31 times a second per module, and QJsonObject would sort the keys and
// print 3.00 as 3.
void appendNumber(std::string &out, int value)
{
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end - digits);
}

// Hundredths with a decimal point and both decimals: 1234 -> 12.34.
void appendHundredths(std::string &out, quint16 value)
{
    appendNumber(out, value / 100);
    out += '.';
    out += char('0' + value % 100 / 10);
    out += char('0' + value % 10);
}

// ,"name": before a member's value.
void appendMember(std::string &out, QLatin1String name)
{
    out += ",\"";
    out.append(name.data(), size_t(name.size()));
    out += "\":";
}

void appendBoolean(std::string &out, bool on)
{
    out += on ? "true" : "false";
}

void appendDigits(std::string &out, int value, int width)
{
    char digits[8];
    for (int i = width - 1; i >= 0; --i, value /= 10)
        digits[i] = char('0' + value % 10);
    out.append(digits, width);
}

void appendTime(std::string &out, const QDateTime &time)
{
    const QDateTime utc = time.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    appendDigits(out, d.year(), 4);
    out += '-';
    appendDigits(out, d.month(), 2);
    out += '-';
    appendDigits(out, d.day(), 2);
    out += 'T';
    appendDigits(out, t.hour(), 2);
    out += ':';
    appendDigits(out, t.minute(), 2);
    out += ':';
    appendDigits(out, t.second(), 2);
    out += '.';
    appendDigits(out, t.msec(), 3);
    out += 'Z';
}

} // namespace

QByteArray state(const monitorrecord::Record &r)
{
    std::string out;
    out.reserve(512);
    out += "{\"time\":\"";
    appendTime(out, r.time);
    out += "\",\"variant\":\"";
    out += facts(r.variant).name;
    out += "\",\"channels\":[";
    for (int ch = 0; ch < r.channels; ++ch) {
        out += ch == 0 ? "{\"channel\":" : ",{\"channel\":";
        appendNumber(out, ch + 1);
        out += ",\"current\":";
        appendHundredths(out, r.current[ch]);
        out += ",\"max\":";
        appendHundredths(out, r.maxCurrent[ch]);
        out += ",\"rated\":";
        appendNumber(out, r.rated[ch]);
        for (const int lamp : {2 * ch, 2 * ch + 1}) {
            appendMember(out, lamps::word(lamp));
            appendBoolean(out, r.lamps[lamp]);
        }
        out += '}';
    }
    out += "],\"uin\":";
    appendHundredths(out, r.uin);
    out += ",\"uin_min\":";
    appendHundredths(out, r.uinMin);
    for (const int lamp : {status::PowerGood, status::HardwareFault}) {
        appendMember(out, lamps::word(lamp));
        appendBoolean(out, r.lamps[lamp]);
    }
    out += '}';
    return QByteArray::fromStdString(out);
}

QByteArray event(const QDateTime &time, int lamp, bool on)
{
    std::string out = "{\"time\":\"";
    appendTime(out, time);
    out += "\",\"lamp\":\"";
    out += lampName(lamp).toStdString();
    out += "\",\"on\":";
    appendBoolean(out, on);
    out += '}';
    return QByteArray::fromStdString(out);
}

} // namespace statejson
