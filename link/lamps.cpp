/*
 * Lookup tables for lamp names, indexed by the lamp's status-bit position; lamp must lie in
 * 0..LampCount-1 and is not checked.
 */
#include "link/lamps.h"

namespace lamps {

namespace {

const char *const Columns[status::LampCount] = {
    "mb1_1", "mb1_2", "mb1_3", "mb1_4", "mb1_5", "mb1_6", "mb1_7", "mb1_8", "mb2", "mb2_2",
};

// A channel's pair, then the module's own two.
const char *const ChannelWords[2] = {"overcurrent", "tripped"};
const char *const ModuleWords[2] = {"power_good_low", "device_fault"};

} // namespace

QLatin1String column(int lamp)
{
    return QLatin1String(Columns[lamp]);
}

QLatin1String word(int lamp)
{
    // Channel lamps alternate by parity: lamp 5 (Trip3) is odd and gives tripped; module lamps
    // index from PowerGood, so 8 gives power_good_low.
    return QLatin1String(channel(lamp) > 0 ? ChannelWords[lamp % 2] : ModuleWords[lamp - status::PowerGood]);
}

QString name(int lamp)
{
    const int ch = channel(lamp);
    return ch > 0 ? word(lamp) + QString::number(ch) : QString(word(lamp));
}

} // namespace lamps
