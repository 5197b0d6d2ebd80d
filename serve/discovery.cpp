/*
 * Builds the MQTT discovery messages for one module. A node id is derived from the prefix and
 * name, and a device object and availability list are built once and shared. The add lambda then
 * turns each sensor and lamp into one message on its own config topic. Entities the module lacks
 * still get a message on the same topic but with an empty payload, which removes them, so a module
 * that shrinks from four channels to two loses its extra entities.
 */
#include "serve/discovery.h"

#include "link/lamps.h"
#include "serve/topics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace discovery {

// The '_' joining prefix and name is inserted before the replacement, so prefix "plant/a" and name
// "box 1" give "efuse_plant_a_box_1".
QString nodeId(const QString &prefix, const QString &name)
{
    // Static, so the pattern is compiled once and reused on every call.
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_-]"));
    QString id = QStringLiteral("efuse_") + prefix + QLatin1Char('_') + name;
    return id.replace(other, QStringLiteral("_"));
}

QList<Message> messages(const QString &discoveryPrefix, const QString &prefix, const QString &name,
                        int channels, const QString &model)
{
    const QString node = nodeId(prefix, name);
    const QString base = topics::module(prefix, name);
    const QJsonObject device{{QStringLiteral("identifiers"), QJsonArray{node}},
                             {QStringLiteral("name"), name},
                             {QStringLiteral("model"), model},
                             {QStringLiteral("manufacturer"), QStringLiteral("Tarmeno")}};
    // Every present entity lists both the module's and the prefix-wide availability topic, and
    // "all" below ties it to both.
    const QJsonArray availability{QJsonObject{{QStringLiteral("topic"), topics::availability(base)}},
                                  QJsonObject{{QStringLiteral("topic"), topics::availability(prefix)}}};
    QList<Message> out;
    // The topic is always set but the payload only when present, so an absent entity yields a
    // message with an empty payload. unique_id and object_id are both NODE_OBJECT, e.g.
    // "efuse_p_n_current1".
    const auto add = [&](const QString &component, const QString &object, bool present, QJsonObject config) {
        Message m;
        m.topic = topics::discoveryConfig(discoveryPrefix, component, node, object);
        if (present) {
            config.insert(QStringLiteral("unique_id"), node + QLatin1Char('_') + object);
            config.insert(QStringLiteral("object_id"), node + QLatin1Char('_') + object);
            config.insert(QStringLiteral("state_topic"), topics::state(base));
            config.insert(QStringLiteral("availability"), availability);
            config.insert(QStringLiteral("availability_mode"), QStringLiteral("all"));
            config.insert(QStringLiteral("device"), device);
            m.payload = QJsonDocument(config).toJson(QJsonDocument::Compact);
        }
        out << m;
    };
    const auto sensor = [&](const QString &object, const QString &title, const QString &field, bool present,
                            const char *unit, const char *deviceClass) {
        add(QStringLiteral("sensor"), object, present,
            {{QStringLiteral("name"), title},
             {QStringLiteral("value_template"), QStringLiteral("{{ value_json.%1 }}").arg(field)},
             {QStringLiteral("unit_of_measurement"), QLatin1String(unit)},
             {QStringLiteral("device_class"), QLatin1String(deviceClass)},
             {QStringLiteral("state_class"), QStringLiteral("measurement")}});
    };
    // Runs over four channels whatever channels says, so channels 3 and 4 of a two-channel module
    // get their empty, removing messages. Objects count from 1 and template indices from 0: ch 0
    // gives "current1" reading value_json.channels[0].current.
    for (int ch = 0; ch < 4; ++ch) {
        const bool present = ch < channels;
        const QString index = QString::number(ch + 1);
        sensor(QStringLiteral("current") + index, QStringLiteral("Current ") + index,
               QStringLiteral("channels[%1].current").arg(ch), present, "A", "current");
        sensor(QStringLiteral("max") + index, QStringLiteral("Maximum current ") + index,
               QStringLiteral("channels[%1].max").arg(ch), present, "A", "current");
    }
    // Input voltage and its minimum exist on every module, so they are always present.
    sensor(QStringLiteral("uin"), QStringLiteral("Input voltage"), QStringLiteral("uin"), true, "V", "voltage");
    sensor(QStringLiteral("uin_min"), QStringLiteral("Minimum input voltage"), QStringLiteral("uin_min"), true, "V",
           "voltage");
    for (int lamp = 0; lamp < status::LampCount; ++lamp) {
        const QString object = lamps::name(lamp);
        const int channel = lamps::channel(lamp);
        // A lamp with a channel (1-based, above 0) reads a field inside that channel, e.g. channel
        // 2 gives "channels[1].WORD"; any other lamp reads a top-level field.
        const QString field = channel > 0 ? QStringLiteral("channels[%1].%2").arg(channel - 1).arg(lamps::word(lamp))
                                          : QString(lamps::word(lamp));
        add(QStringLiteral("binary_sensor"), object, lamps::present(lamp, channels),
            {{QStringLiteral("name"), object},
             {QStringLiteral("value_template"), QStringLiteral("{{ 'ON' if value_json.%1 else 'OFF' }}").arg(field)},
             {QStringLiteral("device_class"), QStringLiteral("problem")}});
    }
    return out;
}

} // namespace discovery
