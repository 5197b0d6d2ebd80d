/*
 * Checks the options of the serve command and turns them into one Options value. parseCommandLine
 * splits the arguments into Settings, where bare words become module settings and --config and
 * --check-config are kept apart. build runs any list of Settings, from a file or the command line,
 * through the Rules table in order: it checks each setting's arity, lets its apply function write
 * into a Building, and once every setting is in, calls conflict for the rules between options. The
 * first refusal ends the build with its text and line. The small checkers return an empty text or
 * nothing when the input passes.
 */
#include "serve/serveoptions.h"

#include "link/portnames.h"
#include "serve/servetexts.h"

#include <QFileInfo>
#include <QUrl>
#include <cmath>

namespace serveoptions {

using serveText::tr;

namespace {

// The device a name resolves to, for telling two names of one device apart without opening it.
QString deviceKey(const QString &deviceName)
{
    // When the path exists, canonicalFilePath resolves symbolic links, so two names that lead to
    // one file give one key. For a path that does not exist it is empty, and the plain system path
    // becomes the key, so an absent device still compares by its path.
    const QString path = portnames::systemPath(deviceName);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

// Empty when QFileInfo reports an existing regular file, or a link to one, that is readable. A
// directory or an unreadable file gets FileNotReadable; a missing one gets NoSuchFile.
QString readableFileError(const QString &file)
{
    const QFileInfo info(file);
    if (!info.exists())
        return tr(serveText::NoSuchFile).arg(file);
    if (!info.isFile() || !info.isReadable())
        return tr(serveText::FileNotReadable).arg(file);
    return QString();
}

} // namespace

// The forbidden characters are tried in a fixed order, not by their position in the name. For
// "a#b/c" the text names '/', because '/' comes first in the list. A NUL is named by the word NUL,
// since the character itself would not show in the text.
QString nameError(const QString &name)
{
    if (name.isEmpty())
        return tr(serveText::NameEmpty);
    for (const QChar c : {QChar(u'/'), QChar(u'+'), QChar(u'#'), QChar(0)}) {
        if (name.contains(c))
            return tr(serveText::NameBadCharacter).arg(name, c.isNull() ? QStringLiteral("NUL") : QString(c));
    }
    return QString();
}

// The checks run in order and the first that fails is reported. "a/+/b" gets the wildcard text,
// "/a" and "a//b" the empty-level text, and "$SYS" the dollar text. Inner single slashes are
// allowed, so "home/fuses" passes.
QString prefixError(const QString &prefix)
{
    if (prefix.isEmpty())
        return tr(serveText::PrefixEmpty);
    if (prefix.contains(QLatin1Char('+')) || prefix.contains(QLatin1Char('#')) || prefix.contains(QChar(0)))
        return tr(serveText::PrefixWildcard).arg(prefix);
    if (prefix.startsWith(QLatin1Char('/')) || prefix.endsWith(QLatin1Char('/')) || prefix.contains(QLatin1String("//")))
        return tr(serveText::PrefixEmptyLevel).arg(prefix);
    if (prefix.startsWith(QLatin1Char('$')))
        return tr(serveText::PrefixDollar).arg(prefix);
    return QString();
}

std::optional<Broker> parseBroker(const QString &url, QString *error)
{
    const auto fail = [&](const QString &why) {
        *error = tr(serveText::BadBroker).arg(url, why);
        return std::nullopt;
    };
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid())
        return fail(u.errorString().section(QLatin1Char(';'), 0, 0));   // without Qt's echo of the text
    Broker b;
    if (u.scheme() == QLatin1String("mqtts"))
        b.tls = true;
    else if (u.scheme() != QLatin1String("mqtt"))
        return fail(tr(serveText::BrokerScheme));
    b.host = u.host();
    if (b.host.isEmpty())
        return fail(tr(serveText::BrokerNoHost));
    if ((!u.path().isEmpty() && u.path() != QLatin1String("/")) || u.hasQuery() || u.hasFragment())
        return fail(tr(serveText::BrokerPath));
    // port() returns the default only when the URL names no port, so the default follows the
    // scheme. An explicit port 0 still reaches the range check and is refused.
    const int port = u.port(b.tls ? 8883 : 1883);
    if (port < 1 || port > 65535)
        return fail(tr(serveText::BrokerPort));
    b.port = port;
    b.user = u.userName();
    b.password = u.password();
    return b;
}

// Seconds from 0 to 86400 inclusive, with fractions. "0.5" passes; "0,5" does not parse; "1e6"
// parses but lies above the range. NaN and infinity are refused even when the text parses.
std::optional<double> parseInterval(const QString &text)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);   // C locale: a decimal point
    if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 86400)
        return std::nullopt;
    return seconds;
}

// A device with COM number n is named COMn. Any other device takes the last part of its path, so a
// path ending in ttyUSB0 gives ttyUSB0.
QString defaultName(const QString &deviceName)
{
    const int com = portnames::portNumber(deviceName);
    if (com > 0)
        return QStringLiteral("COM%1").arg(com);
    return QFileInfo(deviceName).fileName();
}

namespace {

// What the settings have built so far.
struct Building
{
    Options options;
    // Keyed by deviceKey, so two spellings of one device collide. The value names the first
    // claimant in the DeviceTwice text.
    QHash<QString, QString> deviceOwner;   // device -> module name
    // The password of the last accepted broker URL. It is kept apart from the options so conflict
    // can tell a URL password from a password file.
    QString passwordInUrl;
    // Stays 0 when the broker came from the command line. conflict reports it for the two
    // broker-related conflicts.
    int mqttLine = 0;                      // where --mqtt was given
};

// Takes one setting's value into what is being built; the reason when it is refused.
using Apply = QString (*)(const Setting &setting, const QString &value, Building &b);

// Splits at the first '=': "kitchen=COM3" gives name kitchen and port COM3, "COM3" alone takes its
// name from defaultName, and "=COM3" leaves an empty name that nameError refuses. The port is
// checked first, then the name must be new among the modules so far, then the device must not
// belong to another name. The owner is recorded and the module appended only when all of these
// pass.
QString applyModule(const Setting &, const QString &value, Building &b)
{
    Module m;
    m.argument = value;
    QString port = value;
    const int eq = value.indexOf(QLatin1Char('='));
    if (eq >= 0) {
        m.name = value.left(eq);
        port = value.mid(eq + 1);
    }
    m.deviceName = portnames::deviceNameFromText(port);
    if (m.deviceName.isEmpty())
        return tr(serveText::BadModulePort).arg(port);
    if (eq < 0)
        m.name = defaultName(m.deviceName);
    const QString why = nameError(m.name);
    if (!why.isEmpty())
        return why;
    for (const Module &other : std::as_const(b.options.modules)) {
        if (other.name == m.name)
            return tr(serveText::NameTwice).arg(m.name);
    }
    const QString key = deviceKey(m.deviceName);
    if (b.deviceOwner.contains(key))
        return tr(serveText::DeviceTwice).arg(b.deviceOwner.value(key), m.name, key);
    b.deviceOwner.insert(key, m.name);
    b.options.modules << m;
    return QString();
}

// A later mqtt setting replaces the broker, its URL password and its line. On a refusal the broker
// is left empty, but build stops at that refusal anyway.
QString applyMqtt(const Setting &setting, const QString &value, Building &b)
{
    QString why;
    b.options.broker = parseBroker(value, &why);
    if (!b.options.broker)
        return why;
    b.passwordInUrl = b.options.broker->password;
    b.mqttLine = setting.line;
    return QString();
}

// Three spellings select protocol level 4, and only "5" selects 5. Anything else, "3.1" included,
// is refused.
QString applyMqttVersion(const Setting &, const QString &value, Building &b)
{
    if (value == QLatin1String("3.1.1") || value == QLatin1String("311") || value == QLatin1String("4"))
        b.options.mqttVersion = 4;
    else if (value == QLatin1String("5"))
        b.options.mqttVersion = 5;
    else
        return tr(serveText::BadMqttVersion).arg(value);
    return QString();
}

// Writes the field only when the file passes, so a refused value leaves the earlier one in place.
// An empty return means accepted.
QString applyReadableFile(const QString &value, QString &file)
{
    const QString why = readableFileError(value);
    if (why.isEmpty())
        file = value;
    return why;
}

QString applyTopic(const Setting &, const QString &value, Building &b)
{
    const QString why = prefixError(value);
    if (why.isEmpty())
        b.options.topic = value;
    return why;
}

// A refused interval is reported with the text as given, not with any parsed number.
QString applyInterval(const Setting &, const QString &value, Building &b)
{
    const auto seconds = parseInterval(value);
    if (!seconds)
        return tr(serveText::BadInterval).arg(value);
    b.options.interval = *seconds;
    return QString();
}

// Reads setting.value itself rather than the value argument, because build passes an empty string
// when no value was given. The bare option therefore takes the built-in prefix, while an explicit
// empty value such as "--ha-discovery=" reaches prefixError and is refused as empty.
QString applyHaDiscovery(const Setting &setting, const QString &, Building &b)
{
    const QString prefix = setting.value.value_or(QStringLiteral("homeassistant"));
    const QString why = prefixError(prefix);
    if (why.isEmpty())
        b.options.haDiscovery = prefix;
    return why;
}

QString applyMetrics(const Setting &, const QString &value, Building &b)
{
    const int colon = value.lastIndexOf(QLatin1Char(':'));
    const QString address = colon >= 0 ? value.left(colon) : QString();
    bool ok = false;
    const int port = value.mid(colon + 1).toInt(&ok);
    if (!ok || port < 1 || port > 65535 || (colon >= 0 && address.isEmpty()))
        return tr(serveText::BadMetrics).arg(value);
    b.options.metrics = true;
    b.options.metricsPort = port;
    if (!address.isEmpty())
        b.options.metricsAddress = address;
    return QString();
}

// Every option of the configuration file and of the command line (with two dashes; a bare
// word on the command line is a module): its name, whether it takes a value, and what it does.
struct OptionRule
{
    const char *name;
    Arity arity;
    Apply apply;
};

// ruleOf walks this table in order, so the first entry with a given name wins. The flag-only
// lambdas capture nothing, which lets them convert to Apply. cafile and password-file share
// applyReadableFile and differ only in the field they write.
const OptionRule Rules[] = {
    {"module", Arity::Required, applyModule},
    {"all", Arity::None, [](const Setting &, const QString &, Building &b) { b.options.all = true; return QString(); }},
    {"mqtt", Arity::Required, applyMqtt},
    {"mqtt-version", Arity::Required, applyMqttVersion},
    {"cafile", Arity::Required,
     [](const Setting &, const QString &value, Building &b) { return applyReadableFile(value, b.options.caFile); }},
    {"password-file", Arity::Required,
     [](const Setting &, const QString &value, Building &b) { return applyReadableFile(value, b.options.passwordFile); }},
    {"topic", Arity::Required, applyTopic},
    {"interval", Arity::Required, applyInterval},
    {"ha-discovery", Arity::Optional, applyHaDiscovery},
    {"metrics", Arity::Required, applyMetrics},
    {"quiet", Arity::None, [](const Setting &, const QString &, Building &b) { b.options.quiet = true; return QString(); }},
    {"verbose", Arity::None, [](const Setting &, const QString &, Building &b) { b.options.verbose = true; return QString(); }},
};

// An exact, case-sensitive comparison, so "Topic" is unknown.
const OptionRule *ruleOf(const QString &option)
{
    for (const OptionRule &r : Rules) {
        if (option == QLatin1String(r.name))
            return &r;
    }
    return nullptr;
}

// The rules between options, once every setting is in; the reason and where, when one fails.
std::optional<std::pair<QString, int>> conflict(const Building &b)
{
    const Options &o = b.options;
    // Checked in this order, and only the first conflict found is reported. With no module and
    // both quiet and verbose set, only the missing module is named.
    if (o.modules.isEmpty() && !o.all)
        return std::pair{tr(serveText::NoModule), 0};
    if (o.quiet && o.verbose)
        return std::pair{tr(serveText::QuietVerbose), 0};
    if (!o.passwordFile.isEmpty() && !b.passwordInUrl.isEmpty())
        return std::pair{tr(serveText::PasswordTwice), b.mqttLine};
    if (!o.broker && (o.haDiscovery || !o.caFile.isEmpty() || !o.passwordFile.isEmpty()))
        return std::pair{tr(serveText::NeedsBroker), 0};
    if (o.broker && !o.broker->tls && !o.caFile.isEmpty())
        return std::pair{tr(serveText::CaFileWithoutTls), b.mqttLine};
    return std::nullopt;
}

} // namespace

// Knows only the Rules table. config and check-config are unknown here, and parseCommandLine
// handles them itself.
std::optional<Arity> arityOf(const QString &option)
{
    const OptionRule *rule = ruleOf(option);
    return rule ? std::optional<Arity>(rule->arity) : std::nullopt;
}

// Each setting is checked against its rule before apply runs. A None option with any value, even
// an empty one, is refused, and a Required option needs a non-empty value. An Optional option
// hands on its value, or an empty string, together with the setting so apply can tell the two
// apart. The first failure returns with options unset and the failing line; only a build that
// passes every setting and conflict gets options.
Built build(const QList<Setting> &settings)
{
    Built built;
    Building b;
    const auto fail = [&](const QString &why, int line) {
        built.error = why;
        built.line = line;
        return built;
    };
    for (const Setting &s : settings) {
        const OptionRule *rule = ruleOf(s.option);
        if (!rule)
            return fail(tr(serveText::UnknownOption).arg(s.option), s.line);
        if (rule->arity == Arity::None && s.value)
            return fail(tr(serveText::OptionTakesNoValue).arg(s.option), s.line);
        if (rule->arity == Arity::Required && (!s.value || s.value->isEmpty()))
            return fail(tr(serveText::OptionNeedsValue).arg(s.option), s.line);
        const QString why = rule->apply(s, s.value.value_or(QString()), b);
        if (!why.isEmpty())
            return fail(why, s.line);
    }
    if (const auto c = conflict(b))
        return fail(c->first, c->second);
    built.options = b.options;
    return built;
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine c;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments.at(i);
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            c.help = true;
            continue;
        }
        // Bare words, a lone "-" included, are modules. Any other word that starts with '-' is
        // refused here, so "--" and single-dash words such as "-v" are unknown.
        if (!arg.startsWith(QLatin1String("--")) || arg == QLatin1String("--")) {
            if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
                c.error = tr(serveText::UnknownOption).arg(arg);
                return c;
            }
            c.settings << Setting{QStringLiteral("module"), arg, 0};
            continue;
        }
        QString name = arg.mid(2);
        std::optional<QString> value;
        const int eq = name.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        }
        // config and check-config never reach build: they take a file name and are stored apart,
        // and the last one given wins.
        const bool fileOption = name == QLatin1String("config") || name == QLatin1String("check-config");
        const std::optional<Arity> arity = fileOption ? Arity::Required : arityOf(name);
        // module is refused with two dashes, because a module on the command line is a bare word.
        if (!arity || name == QLatin1String("module")) {
            c.error = tr(serveText::UnknownOption).arg(QStringLiteral("--") + name);
            return c;
        }
        // An optional value only with '=': a word after it is a PORT.
        if (*arity == Arity::Required && !value) {
            // The next argument is taken whatever it looks like, so "--topic --all" sets the topic
            // to --all. A None option given with "=x" passes here and is refused later by build.
            if (i + 1 >= arguments.size()) {
                c.error = tr(serveText::OptionNeedsValue).arg(QStringLiteral("--") + name);
                return c;
            }
            value = arguments.at(++i);
        }
        if (name == QLatin1String("config"))
            c.configFile = *value;
        else if (name == QLatin1String("check-config"))
            c.checkConfig = *value;
        else
            c.settings << Setting{name, value, 0};
    }
    return c;
}

} // namespace serveoptions
