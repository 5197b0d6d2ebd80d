#include "serve/serveoptions.h"

#include "link/portnames.h"
#include "serve/servetexts.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cmath>

namespace serveoptions {

using serveText::tr;

namespace {

struct OptionRule
{
    const char *name;
    Arity arity;
};

constexpr OptionRule Rules[] = {
    {"module", Arity::Required},   {"all", Arity::None},         {"mqtt", Arity::Required},
    {"mqtt-version", Arity::Required}, {"cafile", Arity::Required}, {"password-file", Arity::Required},
    {"topic", Arity::Required},    {"interval", Arity::Required}, {"ha-discovery", Arity::Optional},
    {"metrics", Arity::Required},  {"quiet", Arity::None},        {"verbose", Arity::None},
    {"allow-write", Arity::Required},
};

// The device a name resolves to, for telling two names of one device apart without opening it.
QString deviceKey(const QString &deviceName)
{
    const QString path = portnames::systemPath(deviceName);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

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

std::optional<Arity> arityOf(const QString &option)
{
    for (const OptionRule &r : Rules) {
        if (option == QLatin1String(r.name))
            return r.arity;
    }
    return std::nullopt;
}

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
    const int port = u.port(b.tls ? 8883 : 1883);
    if (port < 1 || port > 65535)
        return fail(tr(serveText::BrokerPort));
    b.port = port;
    b.user = u.userName();
    b.password = u.password();
    return b;
}

std::optional<double> parseInterval(const QString &text)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);   // C locale: a decimal point
    if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 86400)
        return std::nullopt;
    return seconds;
}

std::optional<QString> passwordFromFile(const QString &file, QString *error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = tr(serveText::FileUnreadable).arg(file, f.errorString());
        return std::nullopt;
    }
    const QString password = QString::fromUtf8(f.readLine()).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    if (password.isEmpty()) {
        *error = tr(serveText::PasswordFileEmpty).arg(file);
        return std::nullopt;
    }
    return password;
}

QString defaultName(const QString &deviceName)
{
    const int com = portnames::portNumber(deviceName);
    if (com > 0)
        return QStringLiteral("COM%1").arg(com);
    return QFileInfo(deviceName).fileName();
}

Built build(const QList<Setting> &settings)
{
    Built built;
    Options o;
    QHash<QString, QString> deviceOwner;   // device -> name
    QString passwordInUrl;
    int mqttLine = 0;
    for (const Setting &s : settings) {
        const auto fail = [&](const QString &why) {
            built.error = why;
            built.line = s.line;
            return built;
        };
        const std::optional<Arity> arity = arityOf(s.option);
        if (!arity)
            return fail(tr(serveText::UnknownOption).arg(s.option));
        if (*arity == Arity::None && s.value)
            return fail(tr(serveText::OptionTakesNoValue).arg(s.option));
        if (*arity == Arity::Required && (!s.value || s.value->isEmpty()))
            return fail(tr(serveText::OptionNeedsValue).arg(s.option));
        const QString value = s.value.value_or(QString());
        if (s.option == QLatin1String("module")) {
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
                return fail(tr(serveText::BadModulePort).arg(port));
            if (eq < 0)
                m.name = defaultName(m.deviceName);
            const QString why = nameError(m.name);
            if (!why.isEmpty())
                return fail(why);
            for (const Module &other : o.modules) {
                if (other.name == m.name)
                    return fail(tr(serveText::NameTwice).arg(m.name));
            }
            const QString key = deviceKey(m.deviceName);
            if (deviceOwner.contains(key))
                return fail(tr(serveText::DeviceTwice).arg(deviceOwner.value(key), m.name, key));
            deviceOwner.insert(key, m.name);
            o.modules << m;
        } else if (s.option == QLatin1String("all")) {
            o.all = true;
        } else if (s.option == QLatin1String("mqtt")) {
            QString why;
            o.broker = parseBroker(value, &why);
            if (!o.broker)
                return fail(why);
            passwordInUrl = o.broker->password;
            mqttLine = s.line;
        } else if (s.option == QLatin1String("mqtt-version")) {
            if (value == QLatin1String("3.1.1") || value == QLatin1String("311") || value == QLatin1String("4"))
                o.mqttVersion = 4;
            else if (value == QLatin1String("5"))
                o.mqttVersion = 5;
            else
                return fail(tr(serveText::BadMqttVersion).arg(value));
        } else if (s.option == QLatin1String("cafile") || s.option == QLatin1String("password-file")) {
            const QString why = readableFileError(value);
            if (!why.isEmpty())
                return fail(why);
            (s.option == QLatin1String("cafile") ? o.caFile : o.passwordFile) = value;
        } else if (s.option == QLatin1String("topic")) {
            const QString why = prefixError(value);
            if (!why.isEmpty())
                return fail(why);
            o.topic = value;
        } else if (s.option == QLatin1String("interval")) {
            const auto seconds = parseInterval(value);
            if (!seconds)
                return fail(tr(serveText::BadInterval).arg(value));
            o.interval = *seconds;
        } else if (s.option == QLatin1String("ha-discovery")) {
            const QString prefix = s.value.value_or(QStringLiteral("homeassistant"));
            const QString why = prefixError(prefix);
            if (!why.isEmpty())
                return fail(why);
            o.haDiscovery = prefix;
        } else if (s.option == QLatin1String("metrics")) {
            const int colon = value.lastIndexOf(QLatin1Char(':'));
            const QString address = colon >= 0 ? value.left(colon) : QString();
            bool ok = false;
            const int port = value.mid(colon + 1).toInt(&ok);
            if (!ok || port < 1 || port > 65535 || (colon >= 0 && address.isEmpty()))
                return fail(tr(serveText::BadMetrics).arg(value));
            o.metrics = true;
            o.metricsPort = port;
            if (!address.isEmpty())
                o.metricsAddress = address;
        } else if (s.option == QLatin1String("allow-write")) {
            // NAME[,NAME...] or all; given more than once, the names add up.
            for (const QString &part : value.split(QLatin1Char(','))) {
                const QString name = part.trimmed();
                if (name == QLatin1String("all")) {
                    o.allowWriteAll = true;
                    continue;
                }
                const QString why = nameError(name);
                if (!why.isEmpty())
                    return fail(tr(serveText::BadAllowWrite).arg(value, why));
                o.allowWrite << name;
            }
        } else if (s.option == QLatin1String("quiet")) {
            o.quiet = true;
        } else if (s.option == QLatin1String("verbose")) {
            o.verbose = true;
        }
    }
    const auto failAt = [&](int line, const QString &why) {
        built.error = why;
        built.line = line;
        return built;
    };
    if (o.modules.isEmpty() && !o.all)
        return failAt(0, tr(serveText::NoModule));
    if (o.quiet && o.verbose)
        return failAt(0, tr(serveText::QuietVerbose));
    if (!o.passwordFile.isEmpty() && !passwordInUrl.isEmpty())
        return failAt(mqttLine, tr(serveText::PasswordTwice));
    if (!o.broker && (o.haDiscovery || !o.caFile.isEmpty() || !o.passwordFile.isEmpty() || o.allowWriteAll
                      || !o.allowWrite.isEmpty()))
        return failAt(0, tr(serveText::NeedsBroker));
    if (o.broker && !o.broker->tls && !o.caFile.isEmpty())
        return failAt(mqttLine, tr(serveText::CaFileWithoutTls));
    built.options = o;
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
        const bool fileOption = name == QLatin1String("config") || name == QLatin1String("check-config");
        const std::optional<Arity> arity = fileOption ? Arity::Required : arityOf(name);
        if (!arity || name == QLatin1String("module")) {
            c.error = tr(serveText::UnknownOption).arg(QStringLiteral("--") + name);
            return c;
        }
        // An optional value only with '=': a word after it is a PORT.
        if (*arity == Arity::Required && !value) {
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
