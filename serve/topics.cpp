/*
 * Every topic is built by joining levels with one slash through the single helper below, so all
 * topics follow one rule. The config get, set and result topics are built on config() and so
 * always lie under NAME/config. The levels are neither checked nor escaped: module("p", "") gives
 * "p/".
 */
#include "serve/topics.h"

namespace topics {

namespace {

QString below(const QString &topic, const QString &level)
{
    return topic + QLatin1Char('/') + level;
}

} // namespace

QString module(const QString &prefix, const QString &name)
{
    return below(prefix, name);
}

QString availability(const QString &under)
{
    return below(under, QStringLiteral("availability"));
}

QString state(const QString &module)
{
    return below(module, QStringLiteral("state"));
}

QString event(const QString &module)
{
    return below(module, QStringLiteral("event"));
}

QString config(const QString &module)
{
    return below(module, QStringLiteral("config"));
}

QString configGet(const QString &module)
{
    return below(config(module), QStringLiteral("get"));
}

QString configSet(const QString &module)
{
    return below(config(module), QStringLiteral("set"));
}

QString configResult(const QString &module)
{
    return below(config(module), QStringLiteral("result"));
}

QString discoveryConfig(const QString &discoveryPrefix, const QString &component, const QString &node,
                        const QString &object)
{
    // The levels are joined from the left: discoveryConfig("d", "sensor", "n", "o") gives
    // "d/sensor/n/o/config".
    return below(below(below(below(discoveryPrefix, component), node), object), QStringLiteral("config"));
}

} // namespace topics
