/*
 * Converts between SinglePortConfig and the module's telegrams. writeTelegram packs seven field
 * bytes for the shared telegram builder, checkReply judges a reply's frame and type, and
 * enterReply unpacks bytes 2 to 8 into the config. The trip delay travels as a 16-bit code, high
 * byte first.
 */
#include "parameter2/singleporttelegram.h"

#include "config/configbytes.h"
#include "config/configtelegram.h"
#include "link/frame.h"

namespace singleporttelegram {

namespace {

constexpr quint16 TripTimeCodes[singleport::TripDelayItemCount] = {
    3, 19, 39, 79, 199, 399, 1999, 3999, 23999,
};

} // namespace

using configbytes::byteAt;

quint16 tripTimeCode(int tripDelayIndex)
{
    // Out-of-range indices, no selection included, give 0.
    if (tripDelayIndex < 0 || tripDelayIndex >= singleport::TripDelayItemCount)
        return 0;
    return TripTimeCodes[tripDelayIndex];
}

int tripDelayIndex(quint16 code)
{
    // Comparing (code + 1) * 25 matches only an exact table code: code 3 gives 100 ms and index 0,
    // and any other code gives FactoryTripDelayIndex.
    const quint32 delayMs = (quint32(code) + 1) * 25;
    for (int i = 0; i < singleport::TripDelayItemCount; ++i) {
        if ((quint32(TripTimeCodes[i]) + 1) * 25 == delayMs)
            return i;
    }
    return singleport::FactoryTripDelayIndex;
}

std::optional<QByteArray> writeTelegram(const SinglePortConfig &config)
{
    // An incomplete config writes nothing, so negative selections never reach the packed bytes.
    if (!config.isComplete())
        return std::nullopt;
    const quint16 code = tripTimeCode(config.tripDelay);
    QByteArray fields;
    fields.append(char(config.channelByte12()));
    fields.append(char(config.channelByte34()));
    fields.append(char(config.powerGoodCode()));
    fields.append(char(config.events));
    fields.append(char(config.signalMask2()));
    // Code 3999 goes out as 0x0F, then 0x9F.
    fields.append(char(code >> 8));
    fields.append(char(code & 0xFF));
    return configtelegram::writeTelegram(fields);
}

ReplyCheck checkReply(const QByteArray &reply)
{
    ReplyCheck check;
    // The checks stop at the first failure; variant is set once the type byte names a single-port
    // variant, even when the check byte then fails.
    if (reply.size() < ReplyMinLength) {
        check.verdict = ReplyVerdict::TooShort;
        return check;
    }
    if (byteAt(reply, 0) != frame::StartByte) {
        check.verdict = ReplyVerdict::WrongStartByte;
        return check;
    }
    const auto variant = variantFromTypeByte(byteAt(reply, 1));
    if (!variant || familyOf(*variant) != ModuleFamily::SinglePort) {
        check.verdict = ReplyVerdict::WrongType;
        return check;
    }
    check.variant = variant;
    check.verdict = frame::checkByteMatches(reply, ReplyCheckOffset) ? ReplyVerdict::Accepted
                                                                     : ReplyVerdict::WrongCheckByte;
    return check;
}

void enterReply(const QByteArray &reply, SinglePortConfig &config)
{
    if (reply.size() < ReplyMinLength)
        return;
    // Each nibble is an index into that channel's list; a nibble beyond the list, such as 12 on a
    // seven-entry list, leaves the channel without a selection.
    config.selectCurrent(0, byteAt(reply, 2) & 0x0F);
    config.selectCurrent(1, byteAt(reply, 2) >> 4);
    config.selectCurrent(2, byteAt(reply, 3) & 0x0F);
    config.selectCurrent(3, byteAt(reply, 3) >> 4);
    config.selectPowerGood(byteAt(reply, 4) % 200);
    config.events = byteAt(reply, 5);
    config.setSignalMask2(byteAt(reply, 6), false);
    config.selectTripDelay(tripDelayIndex(quint16(byteAt(reply, 7) << 8 | byteAt(reply, 8))));
}

} // namespace singleporttelegram
