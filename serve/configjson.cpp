/*
 * ModuleConfig holds both family configurations, but only the one that family() picks from the
 * variant is used. Each accessor branches on family() so that callers never need to know which
 * member to use. configjson turns a ModuleConfig into the retained message: values() turns the
 * list indices into numbers, "off" or null, and the lamp names of the outputs. message() then adds
 * the time, the variant, the revision taken from the stored reply bytes, and the file text.
 */
#include "serve/configjson.h"

#include "link/lamps.h"
#include "parameter/twoportfile.h"
#include "parameter/twoporttelegram.h"
#include "parameter2/singleportfile.h"
#include "parameter2/singleporttelegram.h"

#include <QJsonArray>
#include <QJsonDocument>

int ModuleConfig::outputCount() const
{
    return family() == ModuleFamily::TwoPort ? twoport::SignalOutputCount : 1;
}

// The index must be below outputCount(); the two-port array is indexed without a check, and the
// single-port family ignores the index.
ModuleConfig::Output ModuleConfig::output(int index) const
{
    if (family() == ModuleFamily::TwoPort) {
        const twoport::SignalOutput &p = twoPort.port[size_t(index)];
        // The two-port flags byte is split into the three check boxes, and the event byte passes
        // through unchanged.
        return {p.events, (p.flags & twoport::LowInputVoltage) != 0, (p.flags & twoport::HardwareFault) != 0,
                (p.flags & twoport::InvertOutput) != 0};
    }
    return {singlePort.events, singlePort.lowInputVoltage, singlePort.hardwareFault, singlePort.invertOutput};
}

void ModuleConfig::setOutput(int index, const Output &o)
{
    if (family() == ModuleFamily::TwoPort) {
        twoport::SignalOutput &p = twoPort.port[size_t(index)];
        p.events = o.events;
        // The flags byte is rebuilt from the three booleans alone, so any other bit it held before
        // is cleared.
        p.flags = quint8((o.lowInputVoltage ? twoport::LowInputVoltage : 0) | (o.hardwareFault ? twoport::HardwareFault : 0)
                         | (o.inverted ? twoport::InvertOutput : 0));
        return;
    }
    singlePort.events = o.events;
    singlePort.lowInputVoltage = o.lowInputVoltage;
    singlePort.hardwareFault = o.hardwareFault;
    singlePort.invertOutput = o.inverted;
}

bool ModuleConfig::allowProgramming() const
{
    return family() == ModuleFamily::TwoPort ? twoPort.programmieren : singlePort.allowProgramming;
}

void ModuleConfig::setAllowProgramming(bool on)
{
    if (family() == ModuleFamily::TwoPort)
        twoPort.programmieren = on;
    else
        singlePort.allowProgramming = on;
}

int ModuleConfig::limit(int channel) const
{
    // The list index doubles as the amperes, because entry 0 of each list is "off" and entry n is
    // n A.
    return family() == ModuleFamily::TwoPort ? twoPort.current[size_t(channel)] : singlePort.channel[size_t(channel)];
}

bool ModuleConfig::isComplete() const
{
    return family() == ModuleFamily::TwoPort ? twoPort.isComplete() : singlePort.isComplete();
}

std::optional<QByteArray> ModuleConfig::writeTelegram() const
{
    return family() == ModuleFamily::TwoPort ? twoporttelegram::writeTelegram(twoPort)
                                             : singleporttelegram::writeTelegram(singlePort);
}

std::optional<QByteArray> ModuleConfig::file() const
{
    return family() == ModuleFamily::TwoPort ? twoportfile::contents(twoPort) : singleportfile::contents(singlePort);
}

ModuleConfig ModuleConfig::factorySettings(ModuleVariant variant)
{
    ModuleConfig c;
    c.variant = variant;
    if (familyOf(variant) == ModuleFamily::TwoPort) {
        c.twoPort.applyFactorySettings();
    } else {
        // The channel lists are built for the variant before the factory values are chosen from
        // them, as loadSinglePort also does before reading a file.
        c.singlePort.rebuildChannelLists(variant);
        c.singlePort.applyFactorySettings(variant);
    }
    return c;
}

QByteArray ModuleConfig::storedBytes(ModuleFamily family, const QByteArray &reply)
{
    // The reply carries the write telegram's fields at the same offsets: 2 up to the
    // telegram's trailer.
    const int length = family == ModuleFamily::TwoPort ? twoporttelegram::WriteLength : singleporttelegram::WriteLength;
    // For example, a WriteLength of 12 keeps 7 bytes, offsets 2 to 8. A reply shorter than that
    // yields fewer bytes rather than failing.
    return reply.mid(2, length - 5);
}

namespace configjson {

namespace {

QJsonValue number(double value)
{
    // One decimal is what every list offers: 21.4, not 21.400000000000002.
    return QJsonValue(qRound(value * 10) / 10.0);
}

QJsonValue selected(const QStringList &items, int index)
{
    // A negative index (no selection) or an index past the list's end is published as null, and
    // the file is then null as well.
    if (index < 0 || index >= items.size())
        return QJsonValue(QJsonValue::Null);
    return number(captionValue(items.at(index)));
}

QJsonValue limitValue(int index, int listSize)
{
    if (index < 0 || index >= listSize)
        return QJsonValue(QJsonValue::Null);
    // For example, index 0 gives "off" and index 6 gives 6 (amperes).
    if (index == 0)
        return QStringLiteral("off");
    return index;
}

} // namespace

double captionValue(const QString &caption)
{
    // Captions use a decimal comma, so it is swapped for a point before the conversion.
    return QString(caption).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

QStringList outputLamps(int channels)
{
    QStringList lamps;
    for (int lamp = 0; lamp < status::LampCount; ++lamp) {
        // Lamps of channels the variant lacks are dropped, so the list's order and length depend
        // on the channel count.
        if (lamps::present(lamp, channels))
            lamps << lamps::name(lamp);
    }
    return lamps;
}

QString revision(const ModuleConfig &config)
{
    // A configuration from factorySettings() has no stored bytes, so its revision is an empty
    // text.
    return QString::fromLatin1(config.stored.toHex());
}

QJsonObject values(const ModuleConfig &c)
{
    QJsonObject o;
    QJsonArray limits;
    for (int ch = 0; ch < c.channels(); ++ch) {
        // All two-port channel lists have the same size, while the single-port list sizes are
        // built per channel for the variant.
        const int listSize = c.family() == ModuleFamily::TwoPort ? twoport::CurrentItemCount
                                                                 : c.singlePort.channelListSize[size_t(ch)];
        limits.append(limitValue(c.limit(ch), listSize));
    }
    o.insert(QLatin1String(Limits), limits);
    const int powerGood = c.family() == ModuleFamily::TwoPort ? c.twoPort.powerGood : c.singlePort.powerGood;
    o.insert(QLatin1String(PowerGood), selected(configlists::powerGoodItems(), powerGood));
    if (c.family() == ModuleFamily::TwoPort) {
        // As the file and the write telegram carry it: a time the limit does not offer goes
        // out as the first entry.
        QJsonArray times;
        for (int ch = 0; ch < c.channels(); ++ch) {
            // A channel that is off publishes null whatever its trip-time index holds.
            if (c.twoPort.current[size_t(ch)] <= 0)
                times.append(QJsonValue(QJsonValue::Null));
            else
                times.append(selected(twoport::tripTimeItems(), c.twoPort.tripTimeIndex(ch)));
        }
        o.insert(QLatin1String(TripTimes), times);
    } else {
        o.insert(QLatin1String(TripDelay), selected(singleport::tripDelayItems(), c.singlePort.tripDelay));
    }
    QJsonArray outputs;
    for (int i = 0; i < c.outputCount(); ++i) {
        const ModuleConfig::Output out = c.output(i);
        QJsonArray events;
        for (int lamp = 0; lamp < status::LampCount; ++lamp) {
            if (!lamps::present(lamp, c.channels()))
                continue;
            // The PowerGood and HardwareFault lamps map to the two flags, and every other lamp
            // number is read as a bit of the event byte. Event bits of absent channels are never
            // published.
            const bool on = lamp == status::PowerGood       ? out.lowInputVoltage
                            : lamp == status::HardwareFault ? out.hardwareFault
                                                            : (out.events >> lamp & 1) != 0;
            if (on)
                events.append(lamps::name(lamp));
        }
        outputs.append(QJsonObject{{QLatin1String(Events), events}, {QLatin1String(Inverted), out.inverted}});
    }
    o.insert(QLatin1String(Outputs), outputs);
    o.insert(QLatin1String(AllowProgramming), c.allowProgramming());
    return o;
}

QByteArray message(const ModuleConfig &config, const QDateTime &time)
{
    QJsonObject o = values(config);
    // The time is in UTC with milliseconds, for example "2026-12-13T06:40:00.123Z".
    o.insert(QStringLiteral("time"), time.toUTC().toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("variant"), variantName(config.variant));
    o.insert(QStringLiteral("revision"), revision(config));
    const std::optional<QByteArray> file = config.file();
    // The file is null while any list lacks a value, because file() then returns nothing.
    o.insert(QStringLiteral("file"), file ? QJsonValue(QString::fromLatin1(*file)) : QJsonValue(QJsonValue::Null));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace configjson
