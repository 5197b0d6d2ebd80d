#pragma once

#include "serve/configjson.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

// A request to change a module's configuration, as it arrives on PREFIX/NAME/config/set:
//
//   {"id":"ticket 4711","config":{"limits":[6,"off",6,6],"trip_delay":0.5},"expect":"aaaad6aac00f9f"}
//   {"id":"ticket 4712","file":"config\r\nAA,AA,D6,07;\r\nAA,C0;\r\nAE081DDD12F256\r\n"}
//
// "id" is any text and is echoed; either "file" (a configuration file's text) or "config"
// (values named as the published configuration names them, any subset; the rest is kept
// from the configuration just read, and "release_tripped": true releases tripped channels
// with this write only); "expect" optionally names the revision the request was made
// against. Every check that can refuse a request lives here, so that nothing unchecked can
// reach a module: parse() refuses what is no such request, check() what the module's
// variant does not offer, with the checks of the family's dialog and file loading.
namespace configrequest {

// A larger request is refused unread.
constexpr int MaxBytes = 64 * 1024;

struct Request
{
    QJsonValue id;                  // echoed in the result (null when none was given)
    std::optional<QString> file;    // the file's text, or
    QJsonObject values;             // the named values
    std::optional<QString> expect;  // the revision the request expects
};

struct Parsed
{
    std::optional<Request> request;
    QJsonValue id;      // as far as it could be read: for the result of a refused request
    QString reason;     // why there is no request
};

Parsed parse(const QByteArray &payload);

struct Checked
{
    std::optional<ModuleConfig> config;   // complete, every value one the module offers
    QString reason;                       // why not, naming the field
    // What changes against the base, "limits, channel 1: 10 -> 6", for the audit line.
    QStringList changes;
};

// The configuration the request makes of base (the module's configuration as just read;
// its variant decides what is offered).
Checked check(const Request &request, const ModuleConfig &base);

} // namespace configrequest
