#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

// The kind of module attached, named by the type byte of every telegram it sends.
enum class ModuleVariant : quint8 {
    TwoChannel6A = 0x11,
    TwoChannel10A = 0x13,
    FourChannelTwoPort = 0x15,
    FourChannel10A = 0x17,
    FourChannel6A = 0x19,
};

// Which configuration dialog, telegram and file a variant uses: one signal output
// (single-port) or two with a trip time per channel (two-port).
enum class ModuleFamily { SinglePort, TwoPort };

// Everything the program knows of a variant. Every place that needs a variant's name,
// channel count, family or largest current limit asks this table.
struct VariantFacts
{
    ModuleVariant variant;
    const char *name;       // as records, efusectl and the service write it
    int channels;           // output channels: 2 or 4
    ModuleFamily family;
    int maxCurrentLimit;    // largest current limit in amperes the single-port lists offer
};

inline constexpr std::array<VariantFacts, 5> AllVariants = {{
    {ModuleVariant::TwoChannel6A, "TwoChannel6A", 2, ModuleFamily::SinglePort, 6},
    {ModuleVariant::TwoChannel10A, "TwoChannel10A", 2, ModuleFamily::SinglePort, 10},
    {ModuleVariant::FourChannelTwoPort, "FourChannelTwoPort", 4, ModuleFamily::TwoPort, 10},
    {ModuleVariant::FourChannel10A, "FourChannel10A", 4, ModuleFamily::SinglePort, 10},
    {ModuleVariant::FourChannel6A, "FourChannel6A", 4, ModuleFamily::SinglePort, 6},
}};

// The variant the program assumes until a telegram names one.
inline constexpr ModuleVariant StartVariant = ModuleVariant::FourChannel10A;

inline constexpr const VariantFacts &facts(ModuleVariant v)
{
    for (const VariantFacts &f : AllVariants) {
        if (f.variant == v)
            return f;
    }
    return AllVariants[3];   // not reached: every enumerator is in the table
}

// The variant a type byte names, or nothing for any other byte.
inline std::optional<ModuleVariant> variantFromTypeByte(quint8 type)
{
    for (const VariantFacts &f : AllVariants) {
        if (quint8(f.variant) == type)
            return f.variant;
    }
    return std::nullopt;
}

// The variant of a name in the table (any case), or nothing.
inline std::optional<ModuleVariant> variantFromName(const QString &name)
{
    for (const VariantFacts &f : AllVariants) {
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return f.variant;
    }
    return std::nullopt;
}

inline constexpr quint8 typeByte(ModuleVariant v) { return static_cast<quint8>(v); }
inline QString variantName(ModuleVariant v) { return QLatin1String(facts(v).name); }
inline int channelCount(ModuleVariant v) { return facts(v).channels; }
inline bool isFourChannel(ModuleVariant v) { return channelCount(v) == 4; }
inline ModuleFamily familyOf(ModuleVariant v) { return facts(v).family; }
inline int maxCurrentLimit(ModuleVariant v) { return facts(v).maxCurrentLimit; }
