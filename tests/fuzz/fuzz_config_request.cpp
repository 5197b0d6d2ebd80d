// A set request as anyone with the broker's permission may publish it, checked against a
// module of every variant: a refusal, or a configuration that every list of the family's
// dialog offers (never something the checks let through unchecked).
#include "parameter/twoportconfig.h"
#include "parameter2/singleportconfig.h"
#include "serve/configjson.h"
#include "serve/configrequest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

namespace {

ModuleConfig factory(ModuleVariant variant)
{
    ModuleConfig c = ModuleConfig::factorySettings(variant);
    const QByteArray telegram = *c.writeTelegram();
    c.stored = telegram.mid(2, telegram.size() - 5);
    return c;
}

// Every value is an entry of its list, looked at without the request's own checks.
bool offered(const ModuleConfig &c)
{
    if (c.family() == ModuleFamily::TwoPort) {
        const TwoPortConfig &t = c.twoPort;
        for (int ch = 0; ch < twoport::ChannelCount; ++ch) {
            if (t.current[ch] < 0 || t.current[ch] >= twoport::CurrentItemCount)
                return false;
            if (t.current[ch] > 0 && (t.tripTime[ch] < 0 || t.tripTime[ch] >= twoport::tripTimeCountFor(t.current[ch])))
                return false;
        }
        return t.powerGood >= 0 && t.powerGood < configlists::PowerGoodItemCount;
    }
    const SinglePortConfig &s = c.singlePort;
    for (int ch = 0; ch < singleport::ChannelCount; ++ch) {
        if (s.channel[ch] < 0 || s.channel[ch] > singleport::channelListMax(c.variant, ch))
            return false;
    }
    return s.powerGood >= 0 && s.powerGood < configlists::PowerGoodItemCount && s.tripDelay >= 0
        && s.tripDelay < singleport::TripDelayItemCount;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray payload(reinterpret_cast<const char *>(data), int(size));
    const configrequest::Parsed parsed = configrequest::parse(payload);
    if (!parsed.request) {
        if (parsed.reason.isEmpty())
            abort();
        return 0;
    }
    for (const VariantFacts &f : AllVariants) {
        const ModuleConfig base = factory(f.variant);
        const configrequest::Checked checked = configrequest::check(*parsed.request, base);
        if (!checked.config) {
            if (checked.reason.isEmpty())
                abort();
            continue;
        }
        if (!checked.reason.isEmpty() || !offered(*checked.config) || !checked.config->writeTelegram())
            abort();
        // What was accepted, published and sent back by name, writes the same bytes.
        // (The release flag is sent once and never read back.)
        ModuleConfig written = *checked.config;
        written.singlePort.releaseTripped = false;
        written.twoPort.loeschen = false;
        const QJsonObject values = configjson::values(written);
        const configrequest::Parsed again =
            configrequest::parse(QJsonDocument(QJsonObject{{QStringLiteral("config"), values}}).toJson());
        if (!again.request)
            abort();
        const configrequest::Checked same = configrequest::check(*again.request, written);
        if (!same.config || *same.config->writeTelegram() != *written.writeTelegram() || !same.changes.isEmpty())
            abort();
    }
    return 0;
}
