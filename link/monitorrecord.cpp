/*
 * Turns decoded status telegrams into text rows. fromFrame keeps only frames the status decoder
 * calls valid and stamps them with the given time. fields() lays out one ordered list of named
 * cells that columnNames, the CSV writers and the JSON writer all walk, so names and order agree
 * in every format. A cell without text becomes an empty CSV field or a JSON null.
 */
#include "link/monitorrecord.h"

#include "link/statustelegram.h"

#include <QStringList>

namespace monitorrecord {

namespace {

// Hundredths with a decimal point and both decimals: 1234 -> "12.34".
QString hundredths(quint16 value)
{
    // Both parts come from integer division of the promoted value: 7 gives "0.07", 65535 gives
    // "655.35".
    return QString::asprintf("%d.%02d", value / 100, value % 100);
}

// The fields in column order; an empty optional for a field of an absent channel.
struct Field
{
    QString name;
    std::optional<QString> text;   // as it is printed
    bool number = false;           // printed bare in JSON, else as a string
};

QList<Field> fields(const Record &r)
{
    QList<Field> f;
    f << Field{QStringLiteral("time"), isoTime(r.time), false};
    f << Field{QStringLiteral("variant"), variantName(r.variant), false};
    // Every channel pattern yields ChannelCount fields whatever r.channels says: a two-channel
    // record still fills four columns, the last two without text, so each line has as many cells
    // as the header.
    const auto perChannel = [&](const QString &pattern, auto text) {
        for (int ch = 0; ch < ChannelCount; ++ch) {
            Field field{pattern.arg(ch + 1), std::nullopt, true};
            if (ch < r.channels)
                field.text = text(ch);
            f << field;
        }
    };
    perChannel(QStringLiteral("i%1"), [&](int ch) { return hundredths(r.current[ch]); });
    perChannel(QStringLiteral("i%1_max"), [&](int ch) { return hundredths(r.maxCurrent[ch]); });
    f << Field{QStringLiteral("uin"), hundredths(r.uin), true};
    f << Field{QStringLiteral("uin_min"), hundredths(r.uinMin), true};
    perChannel(QStringLiteral("i%1_endwert"), [&](int ch) { return QString::number(r.rated[ch]); });
    for (int lamp = 0; lamp < LampCount; ++lamp) {
        Field field{lamps::column(lamp), std::nullopt, true};
        // Whether a lamp belongs to a module with this many channels is decided by lamps::present;
        // an absent lamp stays without text, like an absent channel.
        if (lamps::present(lamp, r.channels))
            field.text = r.lamps[lamp] ? QStringLiteral("1") : QStringLiteral("0");
        f << field;
    }
    return f;
}

QString jsonString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20)
            out += QString::asprintf("\\u%04x", c.unicode());
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

} // namespace

std::optional<Record> fromFrame(const QByteArray &frame, const QDateTime &time)
{
    status::Decoded decoded = status::classify(frame);
    if (decoded.outcome != status::Decoded::Valid)
        return std::nullopt;
    decoded.record.time = time;
    return decoded.record;
}

QStringList columnNames()
{
    QStringList names;
    // A default Record has four channels, and the names are set whatever the values are.
    for (const Field &f : fields(Record{}))
        names << f.name;
    return names;
}

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    // Example: a"b becomes "a""b" once the outer quotes are added.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray csvHeader()
{
    QStringList cells;
    for (const QString &name : columnNames())
        cells << csvField(name);
    return cells.join(QLatin1Char(',')).toUtf8() + '\n';
}

QByteArray csvLine(const Record &record)
{
    QStringList cells;
    for (const Field &f : fields(record))
        cells << csvField(f.text.value_or(QString()));
    return cells.join(QLatin1Char(',')).toUtf8() + '\n';
}

QByteArray jsonLine(const Record &record)
{
    // Written by hand: QJsonObject sorts its keys and prints 3.00 as 3.
    QStringList members;
    for (const Field &f : fields(record)) {
        QString value;
        if (!f.text)
            value = QStringLiteral("null");
        else if (f.number)
            value = *f.text;
        else
            value = jsonString(*f.text);
        members << QLatin1Char('"') + f.name + QLatin1String("\":") + value;
    }
    return (QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}')).toUtf8() + "\n";
}

QString isoTime(const QDateTime &time)
{
    // With the offset written out, so that records of different machines compare.
    const QDateTime withOffset = time.toOffsetFromUtc(time.offsetFromUtc());
    return withOffset.toString(Qt::ISODateWithMs);
}

} // namespace monitorrecord
