#pragma once

#include "link/modulevariant.h"

#include <QLatin1String>
#include <QString>

namespace status {

// The ten lamps in the order of their status bits: byte 2 bits 0..7, byte 3 bits 0..1.
// A channel's lamps come in pairs, overcurrent then tripped.
enum Lamp { Ovc1, Trip1, Ovc2, Trip2, Ovc3, Trip3, Ovc4, Trip4, PowerGood, HardwareFault, LampCount };

} // namespace status

// The words the program names the lamps by, and which lamps a module has. Every place that
// names a lamp or asks whether a module has it asks here.
namespace lamps {

// The channel (1..4) a lamp belongs to, 0 for the module's own (power good, device fault).
inline constexpr int channel(int lamp)
{
    return lamp < status::PowerGood ? lamp / 2 + 1 : 0;
}

// Whether a module with this many output channels has the lamp: the lamps of channels 3
// and 4 exist on four-channel modules only.
inline constexpr bool present(int lamp, int channels)
{
    return channel(lamp) <= channels;
}
inline bool present(int lamp, ModuleVariant variant)
{
    return present(lamp, channelCount(variant));
}

// Its column in the records (CSV and JSON Lines), as its lamp is named in the main window:
// mb1_1 .. mb1_8, mb2, mb2_2.
QLatin1String column(int lamp);
// The word of the lamp in the service's state message, inside its channel's object for a
// channel's lamp: overcurrent, tripped, power_good_low, device_fault.
QLatin1String word(int lamp);
// The service's name of the lamp (events, metrics, discovery): the word, with the channel
// for a channel's lamp: overcurrent1, tripped1, ... tripped4, power_good_low, device_fault.
QString name(int lamp);

} // namespace lamps
