#pragma once

#include <QString>

// Every topic efusectl serve publishes to, composed here and nowhere else:
//
//   PREFIX/availability                      the service's own, online or offline (its will)
//   PREFIX/NAME/state                        a module's state (retained)
//   PREFIX/NAME/event                        a module's lamp events
//   PREFIX/NAME/availability                 a module's availability (retained)
//   PREFIX/NAME/config                       a module's configuration (retained)
//   PREFIX/NAME/config/get, .../config/set   requests to read it afresh, to write it
//   PREFIX/NAME/config/result                each request's result
//   DISCOVERY/COMPONENT/NODE/OBJECT/config   Home Assistant's discovery of one value
namespace topics {

// PREFIX/NAME: the topics of one module lie under it.
QString module(const QString &prefix, const QString &name);
// The availability under the prefix (the service's) or under a module's topic.
QString availability(const QString &under);
QString state(const QString &module);
QString event(const QString &module);
QString config(const QString &module);
QString configGet(const QString &module);
QString configSet(const QString &module);
QString configResult(const QString &module);
QString discoveryConfig(const QString &discoveryPrefix, const QString &component, const QString &node,
                        const QString &object);

} // namespace topics
