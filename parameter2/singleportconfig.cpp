/*
 * Turns the dialog's list selections and check boxes into the values a single-port module is
 * written with, and back. Selections are item indices checked against their list's size through
 * selectionIn, and a negative value means no selection. validate() turns each missing selection
 * into a "!" marker, and isComplete() is what a write needs. The current-limit lists depend on the
 * module variant: rebuildChannelLists sizes them, applyFactorySettings picks their last entries,
 * and the channel bytes pack two limits per byte.
 */
#include "parameter2/singleportconfig.h"

namespace singleport {

// maxAmperes 6 gives "OFF", "1" .. "6", seven items; 0 or less gives only "OFF".
QStringList currentLimitItems(int maxAmperes)
{
    QStringList items{QStringLiteral("OFF")};
    for (int a = 1; a <= maxAmperes; ++a)
        items << QString::number(a);
    return items;
}

QStringList tripDelayItems()
{
    return {QStringLiteral("0,1"), QStringLiteral("0,5"), QStringLiteral("1,0"),
            QStringLiteral("2,0"), QStringLiteral("5,0"), QStringLiteral("10,0"),
            QStringLiteral("50,0"), QStringLiteral("100,0"), QStringLiteral("600,0")};
}

int channelListMax(ModuleVariant variant, int channel)
{
    // The hidden channels 3 and 4 of a two-channel module keep the lists of the smallest module.
    if (channel >= channelCount(variant))
        return maxCurrentLimit(ModuleVariant::TwoChannel6A);
    return maxCurrentLimit(variant);
}

bool Markers::any() const
{
    return channel[0] || channel[1] || channel[2] || channel[3] || powerGood || tripDelay;
}

bool Markers::operator==(const Markers &other) const
{
    return channel == other.channel && powerGood == other.powerGood && tripDelay == other.tripDelay;
}

} // namespace singleport

using namespace singleport;

using configbytes::selectionIn;

void SinglePortConfig::selectCurrent(int channelIndex, int item)
{
    // An unknown channel index is ignored and leaves the config unchanged.
    if (channelIndex < 0 || channelIndex >= ChannelCount)
        return;
    channel[channelIndex] = selectionIn(item, channelListSize[channelIndex]);
}

void SinglePortConfig::selectTripDelay(int item)
{
    tripDelay = selectionIn(item, TripDelayItemCount);
}

void SinglePortConfig::setEvent(quint8 mask, bool checked)
{
    events = configbytes::withBit(events, mask, checked);
}

quint8 SinglePortConfig::signalMask2() const
{
    // Only the five flag bits can be set; lowInputVoltage plus invertOutput gives 0x41.
    quint8 mask = 0;
    if (lowInputVoltage) mask |= LowInputVoltage;
    if (hardwareFault) mask |= HardwareFault;
    if (releaseTripped) mask |= ReleaseTripped;
    if (invertOutput) mask |= InvertOutput;
    if (allowProgramming) mask |= AllowProgramming;
    return mask;
}

void SinglePortConfig::setSignalMask2(quint8 mask, bool withRelease)
{
    // Mask 0xC1 sets lowInputVoltage, invertOutput and allowProgramming and clears hardwareFault.
    lowInputVoltage = mask & LowInputVoltage;
    hardwareFault = mask & HardwareFault;
    if (withRelease)
        releaseTripped = mask & ReleaseTripped;
    invertOutput = mask & InvertOutput;
    allowProgramming = mask & AllowProgramming;
}

quint8 SinglePortConfig::channelByte12() const
{
    // Channel 1 at 6 A and channel 2 at 10 A give 6 + 16 * 10 = 166 (0xA6). Both selections must
    // be non-negative, which writeTelegram ensures through isComplete().
    return quint8((channel[0] + 16 * channel[1]) & 0xFF);
}

quint8 SinglePortConfig::channelByte34() const
{
    return quint8((channel[2] + 16 * channel[3]) & 0xFF);
}

void SinglePortConfig::rebuildChannelLists(ModuleVariant variant)
{
    for (int c = 0; c < ChannelCount; ++c) {
        // Each list gets one entry more than its largest limit, for "OFF": a largest limit of 10
        // gives 11 entries. Old selections are dropped, since an index may not fit the new list.
        channelListSize[c] = channelListMax(variant, c) + 1;
        channel[c] = NoSelection;
    }
}

void SinglePortConfig::clearSelections()
{
    channel.fill(NoSelection);
    powerGood = NoSelection;
    tripDelay = NoSelection;
}

void SinglePortConfig::uncheckBoxesKeepingRelease()
{
    events = 0;
    lowInputVoltage = false;
    hardwareFault = false;
    invertOutput = false;
    allowProgramming = false;
}

void SinglePortConfig::applyFactorySettings(ModuleVariant variant)
{
    // Each channel gets the largest limit its variant allows: on TwoChannel10A the
    // hidden channels 3 and 4 get 6 A, the last entry of their lists.
    for (int c = 0; c < ChannelCount; ++c)
        selectCurrent(c, channelListMax(variant, c));
    selectPowerGood(FactoryPowerGoodIndex);
    selectTripDelay(FactoryTripDelayIndex);
    // Only the four tripped-channel events are set; all other event bits are cleared.
    events = TrippedChannel1 | TrippedChannel2 | TrippedChannel3 | TrippedChannel4;
    lowInputVoltage = false;
    hardwareFault = false;
    invertOutput = true;
    releaseTripped = false;
    allowProgramming = true;
}

Markers SinglePortConfig::validate() const
{
    // Only the six lists are checked; events and flags have no invalid value.
    Markers m;
    for (int c = 0; c < ChannelCount; ++c)
        m.channel[c] = channel[c] < 0;
    m.powerGood = powerGood < 0;
    m.tripDelay = tripDelay < 0;
    return m;
}

bool SinglePortConfig::operator==(const SinglePortConfig &o) const
{
    // channelListSize is compared too, so lists rebuilt for another variant make two configs
    // unequal even with the same selections.
    return channelListSize == o.channelListSize && channel == o.channel && powerGood == o.powerGood
        && tripDelay == o.tripDelay && events == o.events && lowInputVoltage == o.lowInputVoltage
        && hardwareFault == o.hardwareFault && releaseTripped == o.releaseTripped
        && invertOutput == o.invertOutput && allowProgramming == o.allowProgramming;
}
