#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The options of efusectl serve, from its command line and from its configuration file
// (serveconf.h), checked by one set of rules before anything is opened.
namespace serveoptions {

// One option as given: its name without dashes and its value; line 0 for the command line.
struct Setting
{
    QString option;
    std::optional<QString> value;
    int line = 0;
};

enum class Arity { None, Required, Optional };
// The options a configuration file may hold, and the command line with two dashes; nothing
// for any other name.
std::optional<Arity> arityOf(const QString &option);

struct Module
{
    QString name;         // one topic level
    QString argument;     // as given: PORT or NAME=PORT
    QString deviceName;   // "\\.\COMn" or a device path
};

struct Broker
{
    bool tls = false;
    QString host;
    int port = 1883;
    QString user;
    QString password;
};

struct Options
{
    QList<Module> modules;
    bool all = false;
    std::optional<Broker> broker;
    QString caFile;
    QString passwordFile;
    int mqttVersion = 4;   // 4: MQTT 3.1.1, 5: MQTT 5
    QString topic = QStringLiteral("electronic-fuse");
    double interval = 1.0;
    std::optional<QString> haDiscovery;   // the discovery prefix, when on
    bool metrics = false;
    QString metricsAddress = QStringLiteral("127.0.0.1");
    int metricsPort = 0;
    bool quiet = false;
    bool verbose = false;
    // Modules whose configuration a set request may write (--allow-write): by name, or all.
    QStringList allowWrite;
    bool allowWriteAll = false;
};

struct Built
{
    std::optional<Options> options;
    QString error;   // what is wrong, in words
    int line = 0;    // where, in a configuration file (0: the command line)
};
// The options the settings give, in order (a later one wins; modules add up).
Built build(const QList<Setting> &settings);

// What serve's command line asks for; error non-empty for a usage error.
struct CommandLine
{
    QList<Setting> settings;
    QString configFile;    // --config FILE
    QString checkConfig;   // --check-config FILE
    bool help = false;
    QString error;
};
CommandLine parseCommandLine(const QStringList &arguments);

// The rules, each empty when the text passes.
QString nameError(const QString &name);       // one MQTT topic level
QString prefixError(const QString &prefix);   // one or more levels, no wildcards
std::optional<Broker> parseBroker(const QString &url, QString *error);
std::optional<double> parseInterval(const QString &text);

// The broker's password from the first line of a file; nothing, with the reason, when it
// cannot be read or that line is empty.
std::optional<QString> passwordFromFile(const QString &file, QString *error);

// The module's name when none is given: the COM name, else the device file's name.
QString defaultName(const QString &deviceName);

} // namespace serveoptions
