#include "serve/statejson.h"

#include "link/statustelegram.h"

#include <QStringList>

namespace statejson {

namespace {

QString hundredths(quint16 value)
{
    return QString::asprintf("%d.%02d", value / 100, value % 100);
}

QString boolean(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString lampName(int lamp)
{
    switch (lamp) {
    case status::PowerGood: return QStringLiteral("power_good_low");
    case status::HardwareFault: return QStringLiteral("device_fault");
    default:
        return (lamp % 2 == 0 ? QStringLiteral("overcurrent%1") : QStringLiteral("tripped%1")).arg(lamp / 2 + 1);
    }
}

bool lampPresent(int lamp, int channels)
{
    return lamp >= status::PowerGood || lamp / 2 < channels;
}

QString utcTime(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QByteArray state(const monitorrecord::Record &r)
{
    QStringList channels;
    for (int ch = 0; ch < r.channels; ++ch) {
        channels << QStringLiteral("{\"channel\":%1,\"current\":%2,\"max\":%3,\"rated\":%4,"
                                   "\"overcurrent\":%5,\"tripped\":%6}")
                        .arg(ch + 1)
                        .arg(hundredths(r.current[ch]), hundredths(r.maxCurrent[ch]))
                        .arg(r.rated[ch])
                        .arg(boolean(r.lamps[2 * ch]), boolean(r.lamps[2 * ch + 1]));
    }
    // Written by hand: QJsonObject sorts its keys and prints 3.00 as 3.
    return QStringLiteral("{\"time\":\"%1\",\"variant\":\"%2\",\"channels\":[%3],\"uin\":%4,\"uin_min\":%5,"
                          "\"power_good_low\":%6,\"device_fault\":%7}")
        .arg(utcTime(r.time), variantName(r.variant), channels.join(QLatin1Char(',')),
             hundredths(r.uin), hundredths(r.uinMin), boolean(r.lamps[status::PowerGood]),
             boolean(r.lamps[status::HardwareFault]))
        .toUtf8();
}

QByteArray event(const QDateTime &time, int lamp, bool on)
{
    return QStringLiteral("{\"time\":\"%1\",\"lamp\":\"%2\",\"on\":%3}")
        .arg(utcTime(time), lampName(lamp), boolean(on))
        .toUtf8();
}

} // namespace statejson
