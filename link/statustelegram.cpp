/*
 * Reads a status telegram: classify() checks length, type byte and check byte, then fills the
 * lamps and a monitorrecord::Record with the 16-bit currents and voltages. decode() adds the label
 * texts that valueTexts() builds from that record. measurement() and ratedCurrent() turn one
 * number into one label text, and valueTexts() works only from a record, so a stored record can be
 * shown again without its frame.
 */
#include "link/statustelegram.h"

#include "link/frame.h"

namespace status {

QString measurement(quint8 hi, quint8 lo, const char *unit)
{
    // Worked numbers: 7 gives "0" then "0,07"; 300 gives "3", padded to "3,00"; 350 gives "3,5",
    // padded to "3,50"; 9999 gives "99,99", cut to "99,9"; 10053 takes the first branch and gives
    // "100,5".
    const int raw = hi * 256 + lo;
    const int whole = raw / 100;
    const int hundredths = raw % 100;
    QString text;
    if (whole >= 100) {
        text = QString::number(whole) + QLatin1Char(',') + QString::number(hundredths / 10);
    } else {
        // Shortest decimal text, then brought to four characters.
        text = QString::number(whole);
        if (hundredths % 10 != 0)
            text += QLatin1Char(',') + QString::asprintf("%02d", hundredths);
        else if (hundredths != 0)
            text += QLatin1Char(',') + QString::number(hundredths / 10);
        switch (text.size()) {
        case 1: text += QLatin1String(",00"); break;
        case 2: text += QLatin1String(",0"); break;
        case 3: text += QLatin1Char('0'); break;
        default: text.truncate(4); break;
        }
    }
    return text + QLatin1String(unit);
}

QString ratedCurrent(quint8 nibble)
{
    return nibble == 0 ? QStringLiteral("Off") : QString::number(nibble) + QLatin1String(" Adc");
}

Decoded classify(const QByteArray &frame)
{
    Decoded d;
    // MinLength reaches the check byte at offset 28, so every frame.at() below stays in range.
    if (frame.size() < MinLength)
        return d;
    // An unknown type byte leaves the outcome Ignored and the variant at its default.
    const auto variant = variantFromTypeByte(quint8(frame.at(1)));
    if (!variant)
        return d;
    d.variant = *variant;
    if (!frame::checkByteMatches(frame, CheckOffset)) {
        d.outcome = Decoded::BadCheck;
        return d;
    }
    d.outcome = Decoded::Valid;
    const auto byte = [&](int i) { return quint8(frame.at(i)); };
    const auto word = [&](int i) { return quint16(byte(i) << 8 | byte(i + 1)); };
    const quint8 status1 = byte(2);
    const quint8 status2 = byte(3);
    // Bit n of status byte 1 is lamp n; a bit for a lamp the variant lacks stays off.
    for (int bit = 0; bit < 8; ++bit)
        d.lamps[bit] = lamps::present(bit, d.variant) && (status1 & (1 << bit));
    d.lamps[PowerGood] = status2 & 0x01;
    d.lamps[HardwareFault] = status2 & 0x02;

    monitorrecord::Record &r = d.record;
    r.variant = d.variant;
    r.channels = channelCount(d.variant);
    for (int ch = 0; ch < monitorrecord::ChannelCount; ++ch) {
        r.current[ch] = word(4 + 2 * ch);
        r.maxCurrent[ch] = word(12 + 2 * ch);
    }
    r.uin = word(20);
    r.uinMin = word(22);
    // Byte 24's low nibble is channel 1 and its high nibble channel 2; byte 25 holds channels 3
    // and 4 the same way.
    r.rated = {quint8(byte(24) & 0x0F), quint8(byte(24) >> 4), quint8(byte(25) & 0x0F), quint8(byte(25) >> 4)};
    for (int lamp = 0; lamp < LampCount; ++lamp)
        r.lamps[lamp] = d.lamps[lamp];
    return d;
}

Decoded decode(const QByteArray &frame)
{
    Decoded d = classify(frame);
    if (d.outcome == Decoded::Valid)
        d.values = valueTexts(d.record);
    return d;
}

std::array<QString, ValueCount> valueTexts(const monitorrecord::Record &r)
{
    std::array<QString, ValueCount> values;
    const auto text = [](quint16 value, const char *unit) { return measurement(quint8(value >> 8), quint8(value), unit); };
    // Only r.channels channels get texts, so the entries of the other channels stay empty strings.
    for (int ch = 0; ch < r.channels; ++ch) {
        values[I1 + ch] = text(r.current[ch], " Adc");
        values[I1Max + ch] = text(r.maxCurrent[ch], " Adc");
        values[I1Rated + ch] = ratedCurrent(r.rated[ch]);
    }
    values[Uin] = text(r.uin, " Vdc");
    values[UinMin] = text(r.uinMin, " Vdc");
    return values;
}

} // namespace status
