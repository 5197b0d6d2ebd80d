#pragma once

// The telegrams and replies a module sends, as tests feed them to the tool: built from their
// fields with the library's framing constants and its check byte (frame::checkByte), so that
// no test writes out a check byte of its own. The status decoder's test holds the one byte
// string written out by hand, and checks this builder against it.

#include "config/configtelegram.h"
#include "link/frame.h"
#include "link/statustelegram.h"
#include "parameter/twoporttelegram.h"
#include "parameter2/singleporttelegram.h"

#include <QByteArray>
#include <QStringList>

#include <array>

namespace sample {

// The check byte of t at checkOffset, set (t is padded to reach it).
inline QByteArray withCheckByte(QByteArray t, int checkOffset)
{
    if (t.size() <= checkOffset)
        t.append(checkOffset + 1 - int(t.size()), '\0');
    t[checkOffset] = char(frame::checkByte(t, checkOffset));
    return t;
}

// The check byte over everything from offset 2 on, appended (a write telegram: FF F3, its
// fields and DD EE, or a deliberately broken one).
inline QByteArray withCheckByteAppended(QByteArray t)
{
    t.append(char(frame::checkByte(t, int(t.size()))));
    return t;
}

// The sample status telegram: a four-channel 10 A module, overcurrent on channels 1 and 2;
// currents 3,00 / 1,50 / 12,34 / 0 A, maxima 10,00 / 0,07 / 12,34 / 0,50 A, input 24,00 V
// (at least 23,95 V), rated 6 A, 10 A, off, off. Change a field, then take bytes().
struct Status
{
    quint8 type = 0x17;
    quint8 status1 = 0x05;   // lamps Ovc1 .. Trip4, bit 0 first
    quint8 status2 = 0x00;   // power good (bit 0), hardware fault (bit 1)
    std::array<quint16, 4> currents{300, 150, 1234, 0};   // 0.01 A
    std::array<quint16, 4> maxima{1000, 7, 1234, 50};     // 0.01 A
    quint16 uin = 2400;      // 0.01 V
    quint16 uinMin = 2395;   // 0.01 V
    std::array<quint8, 4> rated{6, 10, 0, 0};   // A, one nibble each; 0 is off
    quint8 endByte = frame::EndByteA;

    // The 31 bytes, the check byte over offsets 2 to 27 included.
    QByteArray bytes() const
    {
        QByteArray t;
        t.append(char(frame::StartByte));
        t.append(char(type));
        t.append(char(status1));
        t.append(char(status2));
        const auto word = [&t](quint16 v) {
            t.append(char(v >> 8));
            t.append(char(v & 0xFF));
        };
        for (quint16 v : currents)
            word(v);
        for (quint16 v : maxima)
            word(v);
        word(uin);
        word(uinMin);
        t.append(char(rated[0] | rated[1] << 4));
        t.append(char(rated[2] | rated[3] << 4));
        t.append(2, '\0');   // offsets 26, 27: unused
        t = withCheckByte(t, status::CheckOffset);
        t.append(char(frame::StartByte));
        t.append(char(endByte));
        return t;
    }

    // The same values as options of the module simulator (tools/simulator).
    QStringList simulatorArgs() const
    {
        const auto list = [](const auto &values) {
            QStringList texts;
            for (auto v : values)
                texts << QString::number(v);
            return texts.join(QLatin1Char(','));
        };
        const auto hex = [](quint8 b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); };
        return {"--variant", hex(type), "--status1", hex(status1), "--status2", hex(status2),
                "--currents", list(currents), "--max", list(maxima),
                "--uin", QString::number(uin), "--uin-min", QString::number(uinMin), "--rated", list(rated)};
    }
};

// The sample status telegram, of a module of this type byte. Offset 1 is not covered by the
// check byte: every variant's telegram has the same check byte.
inline QByteArray statusTelegram(quint8 type = 0x17)
{
    Status s;
    s.type = type;
    return s.bytes();
}

// A read reply of a single-port module: E4, the type byte, the fields from offset 2 on
// (channels, power good, signal masks, trip time; then the software version at offset 9),
// every further byte up to offset 25 `filler`, the check byte at offset 26, and the end pair
// when asked for (the tool ignores what follows the check byte).
inline QByteArray singlePortReply(quint8 type, const QByteArray &fields, char filler = '\0', bool endPair = false)
{
    QByteArray r;
    r.append(char(frame::StartByte));
    r.append(char(type));
    r.append(fields.left(singleporttelegram::ReplyCheckOffset - 2));
    while (r.size() < singleporttelegram::ReplyCheckOffset)
        r.append(filler);
    r = withCheckByte(r, singleporttelegram::ReplyCheckOffset);
    if (endPair) {
        r.append(char(frame::StartByte));
        r.append(char(frame::EndByteA));
    }
    return r;
}

// A read reply of a two-port module: E4, the type byte, the fields from offset 2 on
// (zero-filled up to offset 27), the check byte, then the end pair. totalLength cuts or pads
// the result.
inline QByteArray twoPortReply(const QByteArray &fields, quint8 type = twoporttelegram::TypeByte, int totalLength = 31)
{
    QByteArray r;
    r.append(char(frame::StartByte));
    r.append(char(type));
    r.append(fields.left(twoporttelegram::ReplyCheckOffset - 2));
    r = withCheckByte(r, twoporttelegram::ReplyCheckOffset);
    r.append(char(frame::StartByte));
    r.append(char(frame::EndByteA));
    while (r.size() < totalLength)
        r.append('\0');
    return r.left(totalLength);
}

// A write telegram as the tool sends it: FF F3, the fields, DD EE, the check byte.
inline QByteArray writeTelegram(const QByteArray &fields)
{
    QByteArray t;
    t.append(char(configtelegram::RequestByte));
    t.append(char(configtelegram::WriteCommand));
    t.append(fields);
    t.append(char(configtelegram::TrailerA));
    t.append(char(configtelegram::TrailerB));
    return withCheckByteAppended(t);
}

// The write telegrams of the factory settings: a four-channel 10 A single-port module
// (10 A on every channel, 21,4 V, 100,0 ms) and a two-port module.
inline QByteArray singlePortFactoryWrite()
{
    return writeTelegram(QByteArray::fromHex("AA AA D6 AA C0 0F 9F"));
}
inline QByteArray twoPortFactoryWrite()
{
    return writeTelegram(QByteArray::fromHex("88 88 D6 02 80 08 C0 00 00"));
}

// What the module answers to a write telegram it took: that telegram's check byte, its
// last byte.
inline QByteArray acknowledgement(const QByteArray &writeTelegram)
{
    return writeTelegram.right(1);
}

} // namespace sample
