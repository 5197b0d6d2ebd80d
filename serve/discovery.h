#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Home Assistant's MQTT discovery for one module: one device per module, a sensor per
// current, maximum and voltage and a binary sensor per lamp, each reading the module's state
// topic and following its availability and the service's. Configurations of channels the
// module does not have are empty, which removes them from Home Assistant.
//
//   DISCOVERY/sensor/NODE/current1/config
//   {"name":"Current 1","unique_id":"NODE_current1","state_topic":"PREFIX/NAME/state",
//    "value_template":"{{ value_json.channels[0].current }}","unit_of_measurement":"A",
//    "device_class":"current","state_class":"measurement",
//    "availability":[{"topic":"PREFIX/NAME/availability"},{"topic":"PREFIX/availability"}],
//    "availability_mode":"all","device":{"identifiers":["NODE"],"name":"NAME",...}}
namespace discovery {

struct Message
{
    QString topic;
    QByteArray payload;   // empty: remove
};

// NODE: "efuse_" and the prefix and name with every character but letters, digits, '_' and
// '-' replaced by '_'.
QString nodeId(const QString &prefix, const QString &name);

// All configurations of a module with this many channels (2 or 4) and this model name.
QList<Message> messages(const QString &discoveryPrefix, const QString &prefix, const QString &name,
                        int channels, const QString &model);

} // namespace discovery
