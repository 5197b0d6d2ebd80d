#include "serve/configfilecheck.h"

#include "config/configfile.h"
#include "parameter/twoportfile.h"
#include "parameter2/singleportfile.h"

namespace configfilecheck {

namespace {

// A file the dialog of the module's family rejects may be a correct file of the other
// family (their data lines have other lengths); that is told apart from a broken file.
bool isTwoPortFile(const QStringList &lines)
{
    TwoPortConfig scratch;
    return twoportfile::apply(lines, scratch).ok();
}

bool isSinglePortFile(const QStringList &lines)
{
    SinglePortConfig scratch;
    return singleportfile::apply(lines, scratch).ok();
}

bool rejected(const configfile::LoadResult &loaded, Result &result)
{
    if (loaded.notHexadecimal) {
        result.kind = Result::NotHexadecimal;
        result.invalidText = loaded.invalidText;
        return true;
    }
    if (loaded.errorCode != 0) {
        result.kind = Result::FileError;
        result.errorCode = loaded.errorCode;
        return true;
    }
    return false;
}

QStringList channelFields(const std::array<bool, 4> &markers)
{
    QStringList fields;
    for (int ch = 0; ch < 4; ++ch) {
        if (markers[ch])
            fields << QStringLiteral("k%1_sel").arg(ch + 1);
    }
    return fields;
}

} // namespace

QStringList emptyFields(const SinglePortConfig &config)
{
    const singleport::Markers markers = config.validate();
    QStringList fields = channelFields(markers.channel);
    if (markers.powerGood)
        fields << QStringLiteral("pgood_sel_");
    if (markers.tripDelay)
        fields << QStringLiteral("abschaltzeit");
    return fields;
}

QStringList emptyFields(const TwoPortConfig &config)
{
    const twoport::Markers markers = config.validate();
    QStringList fields = channelFields(markers.channel);
    if (markers.powerGood)
        fields << QStringLiteral("pgood_sel_");
    return fields;
}

Result loadSinglePort(const QString &path, ModuleVariant variant, SinglePortConfig &config)
{
    return loadSinglePort(configfile::readLines(path), variant, config);
}

Result loadTwoPort(const QString &path, TwoPortConfig &config)
{
    return loadTwoPort(configfile::readLines(path), config);
}

namespace {

// What a family's file reader made of the lines: rejected (a file of the other family told
// apart from a broken one), or read, with the fields it left empty.
template <typename Config, typename OtherFamily>
Result judged(const configfile::LoadResult &loaded, OtherFamily otherFamily, const Config &config)
{
    Result result;
    if (rejected(loaded, result)) {
        if (result.kind == Result::FileError && otherFamily())
            result.kind = Result::OtherFamily;
        return result;
    }
    result.emptyFields = emptyFields(config);
    if (!result.emptyFields.isEmpty())
        result.kind = Result::Incomplete;
    return result;
}

} // namespace

Result loadSinglePort(const QStringList &lines, ModuleVariant variant, SinglePortConfig &config)
{
    config = SinglePortConfig();
    config.rebuildChannelLists(variant);
    const configfile::LoadResult loaded = singleportfile::apply(lines, config);
    return judged(loaded, [&] { return isTwoPortFile(lines); }, config);
}

Result loadTwoPort(const QStringList &lines, TwoPortConfig &config)
{
    config = TwoPortConfig();
    const configfile::LoadResult loaded = twoportfile::apply(lines, config);
    return judged(loaded, [&] { return isSinglePortFile(lines); }, config);
}

} // namespace configfilecheck
