#pragma once

#include "link/modulevariant.h"
#include "parameter/twoportconfig.h"
#include "parameter2/singleportconfig.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

// One module's configuration as efusectl serve reads, publishes and writes it: the
// configuration of its family as the family's dialog holds it after a read, and the
// configuration bytes of the reply it was read from.
struct ModuleConfig
{
    ModuleVariant variant = StartVariant;
    SinglePortConfig singlePort;   // single-port variants
    TwoPortConfig twoPort;         // FourChannelTwoPort
    // The reply's configuration fields (the write telegram's payload offsets), as the
    // module sent them: what the revision is made of.
    QByteArray stored;

    // A signal output's check boxes (the single-port family has one output, the two-port two).
    struct Output
    {
        quint8 events = 0;   // EventMask bits
        bool lowInputVoltage = false;
        bool hardwareFault = false;
        bool inverted = false;
        bool operator==(const Output &o) const
        {
            return events == o.events && lowInputVoltage == o.lowInputVoltage && hardwareFault == o.hardwareFault
                && inverted == o.inverted;
        }
    };

    ModuleFamily family() const { return familyOf(variant); }
    int channels() const { return channelCount(variant); }
    int outputCount() const;
    Output output(int index) const;
    void setOutput(int index, const Output &output);
    bool allowProgramming() const;
    void setAllowProgramming(bool on);
    // The current limit's list index of a channel (amperes, 0 = off; NoSelection when none).
    int limit(int channel) const;
    bool isComplete() const;
    // The write telegram; nothing while a list has no value.
    std::optional<QByteArray> writeTelegram() const;
    // The configuration file's bytes, as `efusectl read` writes them; nothing while a list
    // has no value.
    std::optional<QByteArray> file() const;
    // The reply's configuration fields: offsets 2 to 8 (single-port) or 2 to 10 (two-port).
    static QByteArray storedBytes(ModuleFamily family, const QByteArray &reply);
    // The variant's factory settings, as its dialog sets them; nothing stored (none was read).
    static ModuleConfig factorySettings(ModuleVariant variant);
};

// The retained message PREFIX/NAME/config:
//
//   {"time":"2026-12-13T06:40:00.123Z","variant":"FourChannel10A","revision":"aaaad6aac00f9f",
//    "file":"config\r\nAA,AA,D6,07;\r\nAA,C0;\r\nAE081DDD12F256\r\n",
//    "limits":[10,10,"off",6],"power_good":21.4,"trip_delay":100,
//    "outputs":[{"events":["tripped1","tripped2"],"inverted":true}],"allow_programming":true}
//
// Two-port modules have "trip_times" (seconds per channel, null for a channel that is off)
// instead of "trip_delay", and two outputs. Limits are amperes or "off"; a list the module's
// bytes select no entry of is null (and "file" is then null too). An output's events are
// the lamp names of the state messages.
namespace configjson {

// Names of the values, as a request names them too.
inline constexpr char Limits[] = "limits";
inline constexpr char PowerGood[] = "power_good";
inline constexpr char TripDelay[] = "trip_delay";
inline constexpr char TripTimes[] = "trip_times";
inline constexpr char Outputs[] = "outputs";
inline constexpr char Events[] = "events";
inline constexpr char Inverted[] = "inverted";
inline constexpr char AllowProgramming[] = "allow_programming";
inline constexpr char ReleaseTripped[] = "release_tripped";

// Changes exactly when the module's configuration bytes change: their hexadecimal digits.
QString revision(const ModuleConfig &config);

// The values by name, with units (no time, variant, revision or file).
QJsonObject values(const ModuleConfig &config);

// The whole message.
QByteArray message(const ModuleConfig &config, const QDateTime &time);

// A list caption as a number: "21,4" -> 21.4.
double captionValue(const QString &caption);

// The lamp names an output's events can carry, in bit order: the eight channel events
// (EventMask bits 0..7), then low input voltage and hardware fault. Lamps of absent
// channels are left out.
QStringList outputLamps(int channels);

} // namespace configjson
