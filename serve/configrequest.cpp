/*
 * A set request is handled in two steps. parse() checks only the JSON structure (id, expect,
 * exactly one of file or config, known fields and their types), and check() then applies the
 * request to a copy of the module's configuration as it was read. A file is loaded through
 * configfilecheck, as `efusectl write` loads one. A config object is applied field by field in
 * setValues, which limits trip times to what each limit offers and refuses values the lists do not
 * offer. Every step returns one text reason and stops at the first problem. On success check()
 * gives the new configuration and the readable changes, found by comparing configjson::values()
 * before and after.
 */
#include "serve/configrequest.h"

#include "config/configbytes.h"
#include "config/configfile.h"
#include "link/lamps.h"
#include "serve/configfilecheck.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <cmath>

namespace configrequest {

namespace {

// Two list values are the same entry when they differ by less than this (a tenth is the
// finest step any list has).
constexpr double Tolerance = 1e-6;

// Renders a value for an error or change text; for example 2.5 gives "2.5", a string is quoted,
// and undefined gives "null".
QString compact(const QJsonValue &value)
{
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isString())
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble())
        return QString::number(value.toDouble());
    return QStringLiteral("null");
}

QString channelField(const char *name, int channel)
{
    // Channels are zero-based in code but shown one-based: ("limits", 2) gives "limits, channel
    // 3".
    return QStringLiteral("%1, channel %2").arg(QLatin1String(name)).arg(channel + 1);
}

QString outputField(int output, const char *name)
{
    // Outputs are shown one-based too: (0, "events") gives "outputs, output 1, events".
    return QStringLiteral("outputs, output %1, %2").arg(output + 1).arg(QLatin1String(name));
}

// The captions as numbers: "0,1 s, 0,5 s" -> "0.1, 0.5".
QString offered(const QStringList &items)
{
    QStringList numbers;
    for (const QString &item : items)
        numbers << QString::number(configjson::captionValue(item));
    return numbers.join(QStringLiteral(", "));
}

// The entry of the list whose value a number is, or nothing.
std::optional<int> entryOf(const QStringList &items, double value)
{
    for (int i = 0; i < items.size(); ++i) {
        // This is a linear scan, and the first entry within Tolerance wins.
        if (std::fabs(configjson::captionValue(items.at(i)) - value) < Tolerance)
            return i;
    }
    return std::nullopt;
}

// What a field may hold, checked while parsing: the structure, not the module's offer.
QString structureProblem(const QJsonObject &values)
{
    static const QSet<QString> known{QLatin1String(configjson::Limits),      QLatin1String(configjson::PowerGood),
                                     QLatin1String(configjson::TripDelay),   QLatin1String(configjson::TripTimes),
                                     QLatin1String(configjson::Outputs),     QLatin1String(configjson::AllowProgramming),
                                     QLatin1String(configjson::ReleaseTripped)};
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Any unknown key fails before the types are checked.
        if (!known.contains(it.key()))
            return QStringLiteral("config: unknown field \"%1\"").arg(it.key());
    }
    if (values.contains(QLatin1String(configjson::Limits))) {
        const QJsonValue v = values.value(QLatin1String(configjson::Limits));
        if (!v.isArray())
            return QStringLiteral("limits: not a list");
        for (const QJsonValue &e : v.toArray()) {
            // Each entry may be a number, null (keep the current value) or the text "off". The
            // range of the number is checked later against the module by setLimits.
            if (!e.isDouble() && !e.isNull() && e != QJsonValue(QStringLiteral("off")))
                return QStringLiteral("limits: %1 is neither amperes nor \"off\"").arg(compact(e));
        }
    }
    if (values.contains(QLatin1String(configjson::TripTimes))) {
        const QJsonValue v = values.value(QLatin1String(configjson::TripTimes));
        if (!v.isArray())
            return QStringLiteral("trip_times: not a list");
        for (const QJsonValue &e : v.toArray()) {
            // Unlike limits, trip times take no "off": a channel that is off is given as null.
            if (!e.isDouble() && !e.isNull())
                return QStringLiteral("trip_times: %1 is not seconds").arg(compact(e));
        }
    }
    // These two only have to be numbers here; whether the module's family has the field is decided
    // in setValues.
    for (const char *name : {configjson::PowerGood, configjson::TripDelay}) {
        if (values.contains(QLatin1String(name)) && !values.value(QLatin1String(name)).isDouble())
            return QStringLiteral("%1: not a number").arg(QLatin1String(name));
    }
    for (const char *name : {configjson::AllowProgramming, configjson::ReleaseTripped}) {
        if (values.contains(QLatin1String(name)) && !values.value(QLatin1String(name)).isBool())
            return QStringLiteral("%1: neither true nor false").arg(QLatin1String(name));
    }
    if (values.contains(QLatin1String(configjson::Outputs))) {
        const QJsonValue v = values.value(QLatin1String(configjson::Outputs));
        if (!v.isArray())
            return QStringLiteral("outputs: not a list");
        for (const QJsonValue &e : v.toArray()) {
            // Each output object may hold only events and inverted, and both are optional.
            if (!e.isObject())
                return QStringLiteral("outputs: %1 is not an object").arg(compact(e));
            const QJsonObject o = e.toObject();
            for (auto it = o.begin(); it != o.end(); ++it) {
                if (it.key() != QLatin1String(configjson::Events) && it.key() != QLatin1String(configjson::Inverted))
                    return QStringLiteral("outputs: unknown field \"%1\"").arg(it.key());
            }
            if (o.contains(QLatin1String(configjson::Inverted)) && !o.value(QLatin1String(configjson::Inverted)).isBool())
                return QStringLiteral("outputs: inverted is neither true nor false");
            if (o.contains(QLatin1String(configjson::Events))) {
                const QJsonValue events = o.value(QLatin1String(configjson::Events));
                if (!events.isArray())
                    return QStringLiteral("outputs: events is not a list");
                for (const QJsonValue &name : events.toArray()) {
                    // Names are only checked to be texts here; whether they name a present lamp is
                    // checked in setOutputs.
                    if (!name.isString())
                        return QStringLiteral("outputs: event %1 is not a lamp name").arg(compact(name));
                }
            }
        }
    }
    // An empty text means the structure passed.
    return QString();
}

QStringList fileLines(const QString &text)
{
    QByteArray bytes = text.toLatin1();
    // The request's text goes through the same line reader as a file on disk, by way of an
    // in-memory buffer over the local bytes.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return configfile::readLines(buffer);
}

QString familyWord(ModuleFamily family)
{
    return family == ModuleFamily::TwoPort ? QStringLiteral("two-port") : QStringLiteral("single-port");
}

// The file checked by the loading of the module's family, as `efusectl write` checks it.
QString loadFile(const QString &text, ModuleConfig &config)
{
    // Loading resets the family's part of the configuration, so none of the read values survive.
    // Only the variant and the stored bytes are kept.
    const QStringList lines = fileLines(text);
    configfilecheck::Result loaded;
    if (config.family() == ModuleFamily::TwoPort) {
        loaded = configfilecheck::loadTwoPort(lines, config.twoPort);
    } else {
        loaded = configfilecheck::loadSinglePort(lines, config.variant, config.singlePort);
    }
    using configfilecheck::Result;
    // Each of the five kinds is handled, so only a loaded file reaches the trip-time check below.
    switch (loaded.kind) {
    case Result::Loaded:
        break;
    case Result::FileError:
        return QStringLiteral("file: the %1 file format is not kept (error C%2)")
            .arg(familyWord(config.family()))
            .arg(loaded.errorCode);
    case Result::NotHexadecimal:
        return QStringLiteral("file: \"%1\" is no hexadecimal number").arg(loaded.invalidText);
    case Result::OtherFamily:
        // The file's family is named as the opposite of the module's, because OtherFamily means
        // the other family's loader accepted it.
        return QStringLiteral("file: a %1 file, but the module is %2 (%3)")
            .arg(familyWord(config.family() == ModuleFamily::TwoPort ? ModuleFamily::SinglePort : ModuleFamily::TwoPort),
                 familyWord(config.family()), variantName(config.variant));
    case Result::Incomplete:
        return QStringLiteral("file: no value the lists offer for %1").arg(loaded.emptyFields.join(QStringLiteral(", ")));
    }
    // A trip time beyond what the channel's limit offers is loaded as no selection, and the
    // dialog would send the first time instead: refused here, nothing is guessed.
    if (config.family() == ModuleFamily::TwoPort) {
        for (int ch = 0; ch < twoport::ChannelCount; ++ch) {
            // A channel with a limit but a negative trip-time index has no time selected.
            if (config.twoPort.current[size_t(ch)] > 0 && config.twoPort.tripTime[size_t(ch)] < 0)
                return QStringLiteral("file: trip time of channel %1 is not offered with %2 A (%3 s)")
                    .arg(ch + 1)
                    .arg(config.twoPort.current[size_t(ch)])
                    .arg(offered(twoport::tripTimeItemsFor(config.twoPort.current[size_t(ch)])));
        }
    }
    return QString();
}

QString setLimits(const QJsonArray &limits, ModuleConfig &c)
{
    // There must be one entry per channel; for example, a four-channel variant needs exactly four
    // entries, nulls included.
    if (limits.size() != c.channels())
        return QStringLiteral("limits: %1 entries for %2 channels").arg(limits.size()).arg(c.channels());
    for (int ch = 0; ch < c.channels(); ++ch) {
        const QJsonValue v = limits.at(ch);
        if (v.isNull())
            continue;   // kept
        const int size = c.family() == ModuleFamily::TwoPort ? twoport::CurrentItemCount
                                                             : c.singlePort.channelListSize[size_t(ch)];
        // Item 0 is "off", which is what the text "off" leaves here, since only numbers change the
        // item.
        int item = 0;
        if (v.isDouble()) {
            const double a = v.toDouble();
            // Only whole amperes from 1 to size - 1 are accepted; with a list of 11 entries that
            // is 1 to 10 A, and 2.5 or 11 is refused.
            if (a != std::floor(a) || a < 1 || a > size - 1)
                return QStringLiteral("%1: %2 A is not offered by %3 (off, 1 to %4 A)")
                    .arg(channelField(configjson::Limits, ch), compact(v), variantName(c.variant))
                    .arg(size - 1);
            item = int(a);
        }
        if (c.family() == ModuleFamily::TwoPort) {
            // A program's selection: the trip-time list follows the limit, and the time kept
            // must be one the new limit offers (checked at the end).
            const int time = c.twoPort.tripTime[size_t(ch)];
            // The old trip-time index is saved before the limit changes. The time list is then
            // refilled for the new limit before the old index is selected again, so that the
            // selection is made from the new limit's list.
            c.twoPort.selectCurrent(ch, item);
            c.twoPort.fillTripTimes(ch, item);
            c.twoPort.selectTripTime(ch, time);
        } else {
            c.singlePort.selectCurrent(ch, item);
        }
    }
    return QString();
}

QString setTripTimes(const QJsonArray &times, ModuleConfig &c)
{
    // Single-port modules have one trip_delay instead, so trip_times are refused rather than
    // ignored.
    if (c.family() != ModuleFamily::TwoPort)
        return QStringLiteral("trip_times: %1 has one trip_delay for all channels").arg(variantName(c.variant));
    if (times.size() != c.channels())
        return QStringLiteral("trip_times: %1 entries for %2 channels").arg(times.size()).arg(c.channels());
    for (int ch = 0; ch < c.channels(); ++ch) {
        const QJsonValue v = times.at(ch);
        if (v.isNull())
            continue;
        const int current = c.twoPort.current[size_t(ch)];
        // Limits are applied earlier in setValues, so a limit switched on in the same request
        // counts here. A time for a channel that is off is refused, not dropped.
        if (current <= 0)
            return QStringLiteral("%1: the channel is off (null)").arg(channelField(configjson::TripTimes, ch));
        const QStringList items = twoport::tripTimeItemsFor(current);
        // The number must lie within Tolerance of one entry of the list for this limit.
        const std::optional<int> item = entryOf(items, v.toDouble());
        if (!item)
            return QStringLiteral("%1: %2 s is not offered with %3 A (%4 s)")
                .arg(channelField(configjson::TripTimes, ch), compact(v))
                .arg(current)
                .arg(offered(items));
        c.twoPort.selectTripTime(ch, *item);
    }
    return QString();
}

QString setOutputs(const QJsonArray &outputs, ModuleConfig &c)
{
    // The count must match: one output for single-port modules, and the family's count for
    // two-port.
    if (outputs.size() != c.outputCount())
        return QStringLiteral("outputs: %1 entries, %2 has %3").arg(outputs.size()).arg(variantName(c.variant)).arg(c.outputCount());
    const QStringList lamps = configjson::outputLamps(c.channels());
    for (int i = 0; i < c.outputCount(); ++i) {
        const QJsonObject o = outputs.at(i).toObject();
        // The output starts from its current values, so an omitted events or inverted keeps what
        // the module holds.
        ModuleConfig::Output out = c.output(i);
        if (o.contains(QLatin1String(configjson::Events))) {
            // Events of absent channels keep what the module holds (the dialog hides their boxes).
            for (int lamp = 0; lamp < status::LampCount; ++lamp) {
                // Only the bits of present channels are cleared (lamps below 8). Together with the
                // two flags cleared below, a given events list fully replaces the visible boxes,
                // and an empty list clears them all.
                if (lamp < 8 && lamps::present(lamp, c.channels()))
                    out.events = configbytes::withBit(out.events, quint8(1u << lamp), false);
            }
            out.lowInputVoltage = false;
            out.hardwareFault = false;
            for (const QJsonValue &name : o.value(QLatin1String(configjson::Events)).toArray()) {
                // Names are looked up among the present lamps only, so a lamp of an absent channel
                // is refused like an unknown name.
                const int lamp = int(lamps.indexOf(name.toString()));
                if (lamp < 0)
                    return QStringLiteral("%1: \"%2\" is none of %3")
                        .arg(outputField(i, configjson::Events), name.toString(), lamps.join(QStringLiteral(", ")));
                // outputLamps() lists the present channels' events in bit order, then the two flags.
                const int channelEvents = 2 * c.channels();
                if (lamp < channelEvents)
                    out.events = configbytes::withBit(out.events, quint8(1u << lamp), true);
                else if (lamp == channelEvents)
                    out.lowInputVoltage = true;
                else
                    out.hardwareFault = true;
            }
        }
        if (o.contains(QLatin1String(configjson::Inverted)))
            out.inverted = o.value(QLatin1String(configjson::Inverted)).toBool();
        c.setOutput(i, out);
    }
    return QString();
}

QString setValues(const QJsonObject &values, ModuleConfig &c)
{
    const auto has = [&](const char *name) { return values.contains(QLatin1String(name)); };
    const auto value = [&](const char *name) { return values.value(QLatin1String(name)); };
    QString problem;
    // Limits go first because trip_times and the final trip-time check depend on them. A failure
    // returns with c half-changed, and check() then discards that copy.
    if (has(configjson::Limits) && !(problem = setLimits(value(configjson::Limits).toArray(), c)).isEmpty())
        return problem;
    if (has(configjson::TripTimes) && !(problem = setTripTimes(value(configjson::TripTimes).toArray(), c)).isEmpty())
        return problem;
    if (has(configjson::PowerGood)) {
        const double volts = value(configjson::PowerGood).toDouble();
        const QStringList items = configlists::powerGoodItems();
        const double low = configjson::captionValue(items.first());
        const double high = configjson::captionValue(items.last());
        // The range is checked before the steps so that a value outside the list gets its own
        // message.
        if (volts < low - Tolerance || volts > high + Tolerance)
            return QStringLiteral("power_good: %1 V is outside %2 to %3 V").arg(volts).arg(low).arg(high);
        const std::optional<int> item = entryOf(items, volts);
        if (!item)
            return QStringLiteral("power_good: %1 V is not on the 0.1 V steps").arg(volts);
        if (c.family() == ModuleFamily::TwoPort)
            c.twoPort.selectPowerGood(*item);
        else
            c.singlePort.selectPowerGood(*item);
    }
    if (has(configjson::TripDelay)) {
        // The field is refused for two-port modules even when its value would be valid.
        if (c.family() == ModuleFamily::TwoPort)
            return QStringLiteral("trip_delay: %1 has trip_times per channel").arg(variantName(c.variant));
        const QStringList items = singleport::tripDelayItems();
        const std::optional<int> item = entryOf(items, value(configjson::TripDelay).toDouble());
        if (!item)
            return QStringLiteral("trip_delay: %1 s is not offered (%2 s)")
                .arg(compact(value(configjson::TripDelay)), offered(items));
        c.singlePort.selectTripDelay(*item);
    }
    if (has(configjson::Outputs) && !(problem = setOutputs(value(configjson::Outputs).toArray(), c)).isEmpty())
        return problem;
    if (has(configjson::AllowProgramming))
        c.setAllowProgramming(value(configjson::AllowProgramming).toBool());
    // Every present channel with a limit needs a time its limit offers.
    if (c.family() == ModuleFamily::TwoPort) {
        // This catches limits that were changed without a trip_times entry, as well as kept times
        // that the new limit does not offer.
        for (int ch = 0; ch < c.channels(); ++ch) {
            const int current = c.twoPort.current[size_t(ch)];
            if (current > 0 && c.twoPort.tripTime[size_t(ch)] < 0)
                return QStringLiteral("%1: none of %2 s given for %3 A")
                    .arg(channelField(configjson::TripTimes, ch), offered(twoport::tripTimeItemsFor(current)))
                    .arg(current);
        }
    }
    // What the module holds and the lists do not offer is not written back unchanged.
    const QStringList empty = c.family() == ModuleFamily::TwoPort ? configfilecheck::emptyFields(c.twoPort)
                                                                  : configfilecheck::emptyFields(c.singlePort);
    if (!empty.isEmpty())
        return QStringLiteral("config: the module holds no value the lists offer for %1; give it")
            .arg(empty.join(QStringLiteral(", ")));
    return QString();
}

void setRelease(ModuleConfig &c, bool on)
{
    // The release flag is kept separately by each family's configuration.
    if (c.family() == ModuleFamily::TwoPort)
        c.twoPort.loeschen = on;
    else
        c.singlePort.releaseTripped = on;
}

QStringList changesBetween(const ModuleConfig &before, const ModuleConfig &after)
{
    QStringList changes;
    // Changes are listed by comparing the published values, so each differing key gives a line
    // such as "power_good: 21.4 -> 22".
    const QJsonObject a = configjson::values(before);
    const QJsonObject b = configjson::values(after);
    for (auto it = b.begin(); it != b.end(); ++it) {
        const QJsonValue old = a.value(it.key());
        if (old != it.value())
            changes << QStringLiteral("%1: %2 -> %3").arg(it.key(), compact(old), compact(it.value()));
    }
    const bool release = after.family() == ModuleFamily::TwoPort ? after.twoPort.loeschen : after.singlePort.releaseTripped;
    // values() does not carry the release flag, so it is added as its own change.
    if (release)
        changes << QStringLiteral("release_tripped");
    return changes;
}

} // namespace

Parsed parse(const QByteArray &payload)
{
    Parsed parsed;
    // The id is null by default and is copied as soon as the object parses, so a refusal can still
    // carry it back.
    parsed.id = QJsonValue(QJsonValue::Null);
    // Size is checked before parsing; MaxBytes is reported in whole KiB.
    if (payload.size() > MaxBytes) {
        parsed.reason = QStringLiteral("the request is larger than %1 KiB").arg(MaxBytes / 1024);
        return parsed;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError) {
        parsed.reason = QStringLiteral("malformed JSON at byte %1: %2").arg(error.offset).arg(error.errorString());
        return parsed;
    }
    if (!document.isObject()) {
        parsed.reason = QStringLiteral("malformed request: not a JSON object");
        return parsed;
    }
    const QJsonObject o = document.object();
    if (o.contains(QLatin1String("id")))
        parsed.id = o.value(QLatin1String("id"));
    for (auto it = o.begin(); it != o.end(); ++it) {
        static const QSet<QString> known{QStringLiteral("id"), QStringLiteral("file"), QStringLiteral("config"),
                                         QStringLiteral("expect")};
        if (!known.contains(it.key())) {
            parsed.reason = QStringLiteral("unknown field \"%1\"").arg(it.key());
            return parsed;
        }
    }
    // The id must be a text when given; null counts as no id.
    if (!parsed.id.isNull() && !parsed.id.isString()) {
        parsed.reason = QStringLiteral("id: not a text");
        return parsed;
    }
    const bool hasFile = o.contains(QLatin1String("file"));
    const bool hasConfig = o.contains(QLatin1String("config"));
    // Exactly one of file and config is needed: both together are refused, and so is neither.
    if (hasFile == hasConfig) {
        parsed.reason = hasFile ? QStringLiteral("either file or config, not both")
                                : QStringLiteral("neither file nor config");
        return parsed;
    }
    Request request;
    request.id = parsed.id;
    // expect only has to be a text here; this file does not compare it with the revision.
    if (o.contains(QLatin1String("expect"))) {
        if (!o.value(QLatin1String("expect")).isString()) {
            parsed.reason = QStringLiteral("expect: not a revision");
            return parsed;
        }
        request.expect = o.value(QLatin1String("expect")).toString();
    }
    if (hasFile) {
        if (!o.value(QLatin1String("file")).isString()) {
            parsed.reason = QStringLiteral("file: not a text");
            return parsed;
        }
        request.file = o.value(QLatin1String("file")).toString();
    } else {
        if (!o.value(QLatin1String("config")).isObject()) {
            parsed.reason = QStringLiteral("config: not an object");
            return parsed;
        }
        request.values = o.value(QLatin1String("config")).toObject();
        // Only the structure is checked here; the values are checked against the module in
        // check().
        if (const QString problem = structureProblem(request.values); !problem.isEmpty()) {
            parsed.reason = problem;
            return parsed;
        }
    }
    // The request is set only when every check passed, and otherwise the reason is filled.
    parsed.request = request;
    return parsed;
}

Checked check(const Request &request, const ModuleConfig &base)
{
    Checked checked;
    // The work is done on a copy, so base stays as read and can be compared afterwards.
    ModuleConfig c = base;
    // Released with this write only: what was read never carries it.
    setRelease(c, false);
    if (request.file) {
        checked.reason = loadFile(*request.file, c);
    } else {
        checked.reason = setValues(request.values, c);
        if (checked.reason.isEmpty())
            setRelease(c, request.values.value(QLatin1String(configjson::ReleaseTripped)).toBool());
    }
    if (!checked.reason.isEmpty())
        return checked;
    // Even after all checks, a list without a value leaves no write telegram, so the request is
    // refused.
    if (!c.writeTelegram()) {
        checked.reason = QStringLiteral("config: incomplete");
        return checked;
    }
    // Changes are taken against base, so they also cover fields that a loaded file replaced.
    checked.changes = changesBetween(base, c);
    checked.config = c;
    return checked;
}

} // namespace configrequest
