/*
 * Models an electronic fuse module's end of a serial line: it builds status telegrams from a set
 * of readings, which can move in a random walk, and it parses incoming bytes into configuration
 * read and write requests whose answers come back as timed pieces. The variant table, keyed by the
 * type byte, supplies channel count, largest limit and rated current; startAs resets rated
 * currents and both factory configurations, while setTypeByte changes only the byte. receive logs
 * raw chunks for takeReceived and assembles requests, and the answers pass through fault switches
 * (mute, bad check, altered byte, foreign type, delay, split, trailing bytes) before shape cuts
 * them up. nextStatusTelegram likewise uses up counts of corrupt and short telegrams before
 * counting valid ones.
 */
#include "tools/simulator/modulesimulator.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr quint8 RequestByte = 0xFF;
constexpr quint8 ReadCommand = 0xFC;
constexpr quint8 WriteCommand = 0xF3;
constexpr quint8 TrailerA = 0xDD;
constexpr quint8 TrailerB = 0xEE;

// The variants as this model knows them; any other type byte answers like a four-channel
// 10 A module.
struct Variant
{
    quint8 type;
    int channels;
    int largestLimit;   // amperes, the largest current limit of the single-port configuration
    quint8 rated;       // amperes, the rated current of each channel it has
};

// variantOf searches this table in order; any type byte not listed gets ForeignVariant.
constexpr Variant Variants[] = {
    {0x11, 2, 6, 6},
    {0x13, 2, 10, 10},
    {ModuleSimulator::TwoPortType, 4, 10, 8},
    {0x17, 4, 10, 10},
    {0x19, 4, 6, 6},
};

constexpr Variant ForeignVariant{0, 4, 10, 10};

const Variant &variantOf(quint8 type)
{
    for (const Variant &v : Variants) {
        if (v.type == type)
            return v;
    }
    return ForeignVariant;
}

// Big-endian: 1234 (0x04D2) is written as 0x04 and then 0xD2.
void putWord(QByteArray &t, int offset, quint16 value)
{
    t[offset] = char(value >> 8);
    t[offset + 1] = char(value & 0xFF);
}

} // namespace

ModuleSimulator::ModuleSimulator(quint8 typeByte, quint32 seed)
    : type_(typeByte), random_(seed)
{
    readings_.current = {250, 120, 480, 35};
    readings_.maxCurrent = {310, 150, 520, 60};
    readings_.uin = 2410;
    readings_.uinMin = 2385;
    startAs(typeByte);
}

// XOR of the bytes from offset 2 up to, but not including, checkOffset, so the start and type
// bytes are left out; for example, 0x01 and 0x03 at offsets 2 and 3 give 0x02.
quint8 ModuleSimulator::checkByte(const QByteArray &bytes, int checkOffset)
{
    quint8 x = 0;
    for (int i = 2; i < checkOffset && i < bytes.size(); ++i)
        x ^= quint8(bytes.at(i));
    return x;
}

void ModuleSimulator::setTypeByte(quint8 type)
{
    type_ = type;
}

// A two-port module keeps the 0x17 single-port configuration, and both configurations go back to
// factory values, so anything stored by setConfiguration is lost.
void ModuleSimulator::startAs(quint8 type)
{
    type_ = type;
    readings_.rated = defaultRated(type);
    singlePortConfig_ = factoryConfiguration(type == TwoPortType ? 0x17 : type);
    twoPortConfig_ = factoryConfiguration(TwoPortType);
}

int ModuleSimulator::channelCount() const
{
    return variantOf(type_).channels;
}

// Type 0x13 gives {10,10,0,0}; an unknown type gives {10,10,10,10}.
std::array<quint8, 4> ModuleSimulator::defaultRated(quint8 type)
{
    const Variant &v = variantOf(type);
    return {v.rated, v.rated, v.channels > 2 ? v.rated : quint8(0), v.channels > 2 ? v.rated : quint8(0)};
}

// Never faster than one telegram's time on the line; a rate of 0 or below returns 0. At rate 31
// the result is about 32.3 ms, unless the line time is longer.
double ModuleSimulator::periodMs() const
{
    const double line = StatusLength * ByteMs;
    if (rate_ <= 0)
        return 0;
    return std::max(1000.0 / rate_, line);
}

// Cut or padded with spaces to four characters: "AB" becomes "AB  ".
void ModuleSimulator::setSoftwareVersion(const QByteArray &fourCharacters)
{
    softwareVersion_ = fourCharacters.left(4).leftJustified(4, ' ');
}

QByteArray ModuleSimulator::statusTelegram() const
{
    QByteArray t(StatusLength, '\0');
    t[0] = char(StartByte);
    t[1] = char(type_);
    t[2] = char(readings_.status1);
    t[3] = char(readings_.status2);
    for (int ch = 0; ch < 4; ++ch) {
        putWord(t, 4 + 2 * ch, readings_.current[ch]);
        putWord(t, 12 + 2 * ch, readings_.maxCurrent[ch]);
    }
    putWord(t, 20, readings_.uin);
    putWord(t, 22, readings_.uinMin);
    // Channels 1 and 2 share a byte as low and high nibble: 6 A and 10 A pack to 0xA6.
    t[24] = char((readings_.rated[0] & 0x0F) | (readings_.rated[1] << 4));
    t[25] = char((readings_.rated[2] & 0x0F) | (readings_.rated[3] << 4));
    // The check covers bytes 2 to 27, and bytes 26 and 27 stay zero.
    t[28] = char(checkByte(t, 28));
    t[29] = char(StartByte);
    t[30] = char(endByte_);
    return t;
}

// Currents are in hundredths of an ampere. With rated 6 A the limit is 600, the step is ±24, the
// clamp is 0..630 and the warning bit (bit 2·ch of status1) is set above 540. Channels beyond the
// count, or with no rated current, are zeroed and their warning cleared.
void ModuleSimulator::moveValues()
{
    const int channels = channelCount();
    for (int ch = 0; ch < 4; ++ch) {
        const int limit = readings_.rated[ch] * 100;
        const quint8 warningBit = quint8(1u << (2 * ch));
        if (ch >= channels || limit == 0) {
            readings_.current[ch] = 0;
            readings_.status1 &= quint8(~warningBit);
            continue;
        }
        // A random walk over the channel's range that now and then runs above 90 %.
        const int step = std::max(1, limit / 25);
        int value = readings_.current[ch] + random_.bounded(-step, step + 1);
        value = std::clamp(value, 0, limit * 105 / 100);
        readings_.current[ch] = quint16(value);
        readings_.maxCurrent[ch] = std::max(readings_.maxCurrent[ch], readings_.current[ch]);
        if (value > limit * 9 / 10)
            readings_.status1 |= warningBit;
        else
            readings_.status1 &= quint8(~warningBit);
    }
    // The voltage, in hundredths of a volt, walks within 23.30–24.70 V, and its minimum only ever
    // falls.
    int uin = readings_.uin + random_.bounded(-8, 9);
    uin = std::clamp(uin, 2330, 2470);
    readings_.uin = quint16(uin);
    readings_.uinMin = std::min(readings_.uinMin, readings_.uin);
    // Power good: the threshold in tenths of a volt is offset 4 of the configuration.
    const int threshold = quint8(configuration().at(2)) * 10;
    if (readings_.uin < threshold)
        readings_.status2 |= 0x01;
    else
        readings_.status2 &= quint8(~0x01);
}

QByteArray ModuleSimulator::nextStatusTelegram()
{
    if (moving_)
        moveValues();
    QByteArray t = statusTelegram();
    // A pending corrupt telegram takes precedence over a pending short one; only telegrams with
    // neither fault count as valid.
    if (badCheckCount_ > 0) {
        --badCheckCount_;
        // Flipping bits with 0x5A makes the check byte differ from the true XOR.
        t[28] = char(quint8(t[28]) ^ 0x5A);
    } else if (shortCount_ > 0) {
        --shortCount_;
        // 26 bytes of the telegram and the end pair: 28 in all, one short of the check byte.
        t = t.left(26) + t.right(2);
    } else {
        ++validTelegrams_;
    }
    return t;
}

// For 0x17 both limit bytes are 0xAA (10 | 10<<4); for the two-channel 0x13, the second limit byte
// is 0.
QByteArray ModuleSimulator::factoryConfiguration(quint8 type)
{
    // Limits at the largest current, 21.4 V power good, trip events on output 1,
    // inverted output, programming allowed, 100 s trip delay (single-port) or 0.1 s
    // trip time (two-port).
    if (type == TwoPortType)
        return QByteArray::fromHex("8888D6028008C00000");
    const int limit = variantOf(type).largestLimit;
    const bool four = variantOf(type).channels == 4;
    QByteArray c(SinglePortConfigSize, '\0');
    c[0] = char(limit | (limit << 4));
    c[1] = four ? c[0] : char(0);
    c[2] = char(214);
    c[3] = char(0xAA);
    c[4] = char(0xC0);
    c[5] = char(0x0F);
    c[6] = char(0x9F);
    return c;
}

QByteArray ModuleSimulator::configuration() const
{
    return isTwoPort() ? twoPortConfig_ : singlePortConfig_;
}

// Cut or zero-padded to the active port type's fixed size.
void ModuleSimulator::setConfiguration(const QByteArray &bytes)
{
    if (isTwoPort())
        twoPortConfig_ = bytes.left(TwoPortConfigSize).leftJustified(TwoPortConfigSize, '\0');
    else
        singlePortConfig_ = bytes.left(SinglePortConfigSize).leftJustified(SinglePortConfigSize, '\0');
}

// The check byte sits three from the end, followed by the start byte and endByte_.
QByteArray ModuleSimulator::configurationReply() const
{
    // Single-port: configuration at 2..8, version at 9..12, check byte at 26.
    // Two-port: configuration at 2..10, version at 11..14, check byte at 28.
    const bool two = isTwoPort();
    const int length = two ? TwoPortReplyLength : SinglePortReplyLength;
    const int check = length - 3;
    QByteArray r(length, '\0');
    r[0] = char(StartByte);
    r[1] = char(type_);
    const QByteArray config = configuration();
    for (int i = 0; i < config.size(); ++i)
        r[2 + i] = config[i];
    for (int i = 0; i < 4; ++i)
        r[2 + config.size() + i] = softwareVersion_[i];
    r[check] = char(checkByte(r, check));
    r[check + 1] = char(StartByte);
    r[check + 2] = char(endByte_);
    return r;
}

// configLong_ appends ASCII digits '0', '1', … repeating. When split, a 31-byte reply goes out as
// 15 bytes with configDelayMs_ and 16 bytes with configSplitMs_.
QList<ModuleSimulator::Piece> ModuleSimulator::shape(QByteArray reply) const
{
    for (int i = 0; i < configLong_; ++i)
        reply += char(0x30 + i % 10);
    QList<Piece> pieces;
    if (configSplitMs_ > 0 && reply.size() >= 2) {
        const int half = reply.size() / 2;
        pieces << Piece{reply.left(half), configDelayMs_} << Piece{reply.mid(half), configSplitMs_};
    } else {
        pieces << Piece{reply, configDelayMs_};
    }
    return pieces;
}

ModuleSimulator::Answer ModuleSimulator::answerRead(const QByteArray &request)
{
    // A muted module still returns the request, just with no pieces.
    Answer a{request, {}};
    if (configMute_)
        return a;
    QByteArray r = configurationReply();
    const int check = r.size() - 3;
    // A non-negative configType_ replaces the type byte; byte 1 lies outside the check anyway.
    if (configType_ >= 0) {
        r[1] = char(configType_);
    }
    if (configBadCheck_)
        r[check] = char(quint8(r[check]) ^ 0x5A);
    a.pieces = shape(r);
    return a;
}

ModuleSimulator::Answer ModuleSimulator::answerWrite(const QByteArray &request)
{
    Answer a{request, {}};
    const int n = request.size();
    // The check runs over bytes 2 to n-2, which includes the 0xDD 0xEE trailer.
    const quint8 check = checkByte(request, n - 1);
    // A telegram with a wrong trailer or check byte is not taken and not acknowledged.
    if (quint8(request[n - 3]) != TrailerA || quint8(request[n - 2]) != TrailerB
        || quint8(request[n - 1]) != check)
        return a;
    // The configuration is whatever lies between the command byte and the trailer.
    QByteArray config = request.mid(2, n - 5);
    // Releasing tripped channels is an action, not a setting: the flag is not kept.
    if (isTwoPort())
        config[4] = char(quint8(config[4]) & ~0x40);
    else
        config[4] = char(quint8(config[4]) & ~0x20);
    // A module that changes what it was given, for tests that read back.
    if (configAlterIndex_ >= 0 && configAlterIndex_ < config.size())
        config[configAlterIndex_] = char(configAlterValue_);
    // Stored before the mute test, so a muted module still takes the new configuration and only
    // holds back the acknowledgement.
    setConfiguration(config);
    if (configMute_)
        return a;
    // The acknowledgement is the request's own check byte, echoed back.
    const quint8 ack = configBadCheck_ ? quint8(check ^ 0x5A) : check;
    a.pieces = shape(QByteArray(1, char(ack)));
    return a;
}

QList<ModuleSimulator::Answer> ModuleSimulator::receive(const QByteArray &bytes, qint64 nowMs)
{
    QList<Answer> answers;
    if (bytes.isEmpty())
        return answers;
    // Chunks arriving within ReceiveGapMs of the previous byte join the last entry, so one burst
    // is logged as one line.
    if (receivedOpen_ && !received_.isEmpty() && nowMs - lastByteAt_ <= ReceiveGapMs)
        received_.last() += bytes;
    else
        received_ << bytes;
    receivedOpen_ = true;
    // This is tested before lastByteAt_ moves on, so a pause longer than RequestTimeoutMs discards
    // a half-received request.
    if (!request_.isEmpty() && nowMs - lastByteAt_ > RequestTimeoutMs)
        request_.clear();
    lastByteAt_ = nowMs;

    for (char c : bytes) {
        const quint8 b = quint8(c);
        // While hunting, every byte before a 0xFF is dropped.
        if (request_.isEmpty()) {
            if (b == RequestByte)
                request_ += c;
            continue;
        }
        request_ += c;
        if (request_.size() == 2) {
            if (b == ReadCommand) {
                answers << answerRead(request_);
                request_.clear();
            } else if (b != WriteCommand) {
                // Unknown command: hunt again, a 0xFF may start the next request.
                request_.clear();
                if (b == RequestByte)
                    request_ += c;
            }
            continue;
        }
        // A write completes after writeLength() bytes and is answered only then.
        if (request_.size() == writeLength()) {
            answers << answerWrite(request_);
            request_.clear();
        }
    }
    return answers;
}

bool ModuleSimulator::requestInProgress(qint64 nowMs) const
{
    return !request_.isEmpty() && nowMs - lastByteAt_ <= RequestTimeoutMs;
}

// Drops any partial request and makes the next chunk start a new log entry.
void ModuleSimulator::lineClosed()
{
    request_.clear();
    receivedOpen_ = false;
}

// The swap leaves received_ empty, and clearing receivedOpen_ keeps later bytes out of the taken
// entry.
QList<QByteArray> ModuleSimulator::takeReceived()
{
    QList<QByteArray> r;
    r.swap(received_);
    receivedOpen_ = false;
    return r;
}

// Bytes 0xFF 0xFC become "FF FC".
QString ModuleSimulator::hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
