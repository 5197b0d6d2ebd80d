/*
 * Turns efusectl's command line into an Invocation, or into a request for help, for the version,
 * or a usage error, before any port or file is touched. parse() sends "serve" straight to serve's
 * own parser. For every other command it registers the options of commandOptions() with a
 * QCommandLineParser and handles help and version first. parseCommand() then names the command,
 * rejects options the command does not take, and checks the positional words. After that it
 * applies each option's value in table order and finally checks the broker options against serve's
 * rules. helpText() and commandHelp() build the help from synopsis(), summaryOf() and optionsOf(),
 * which are kept apart from the parsing table.
 */
#include "cli/invocation.h"

#include "cli/efusectltexts.h"
#include "link/portnames.h"
#include "serve/serveoptions.h"
#include "serve/service.h"
#include "serve/servetexts.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace invocation {

using efusectltext::tr;

// An empty name from portnames::deviceNameFromText() means the text is not a port, so it becomes
// nullopt.
std::optional<QString> portDeviceName(const QString &argument)
{
    const QString name = portnames::deviceNameFromText(argument);
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

// A variant name is tried first. Otherwise exactly two hex digits are taken, after an optional
// "0x" in any case. For example, "0x17" becomes "17", which is 0x17 (23) and goes to
// variantFromTypeByte(). "117" or "7" has the wrong length and gives nullopt.
std::optional<ModuleVariant> parseVariant(const QString &text)
{
    if (const auto named = variantFromName(text))
        return named;
    QString hex = text;
    if (hex.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        hex = hex.mid(2);
    if (hex.size() != 2)
        return std::nullopt;
    bool ok = false;
    const int type = hex.toInt(&ok, 16);
    return ok ? variantFromTypeByte(quint8(type)) : std::nullopt;
}

// Gives the word typed on the command line. commandNamed() matches against these strings, so
// changing one renames the command. An out-of-range value gives an empty string.
QString commandName(Command command)
{
    switch (command) {
    case Command::Monitor: return QStringLiteral("monitor");
    case Command::Info: return QStringLiteral("info");
    case Command::Read: return QStringLiteral("read");
    case Command::Write: return QStringLiteral("write");
    case Command::Ports: return QStringLiteral("ports");
    case Command::Serve: return QStringLiteral("serve");
    }
    return QString();
}

namespace {

// The order used for lookup and for both help listings.
constexpr Command AllCommands[] = {Command::Monitor, Command::Info, Command::Read, Command::Write,
                                   Command::Ports, Command::Serve};

// An exact, case-sensitive match against commandName(); "Read" is not a command.
std::optional<Command> commandNamed(const QString &name)
{
    for (const Command c : AllCommands) {
        if (name == commandName(c))
            return c;
    }
    return std::nullopt;
}

// The options of efusectl's commands (serve has its own): names, value name, description,
// the commands that take it, and what its value does to the invocation (the reason when
// the value is refused). The value checks run in this order, after the port is checked.
struct CommandOption
{
    // Several names are aliases, as in "o" and "output". The code looks the option up in the
    // parser by the last name.
    QStringList names;
    const char *valueName;   // nullptr: a switch
    const char *help;
    // A mask built with bit(). For example, format is 1|2|16 = 19 (monitor, info, ports).
    unsigned commands;       // bits of the commands that take it
    // Stores the value in the Invocation and returns an empty string, or returns the translated
    // reason the value is refused.
    QString (*apply)(const QString &value, Invocation &inv);
};

// Monitor is bit 0 (1), Info bit 1 (2), Read 4, Write 8, Ports 16, Serve 32. It follows the order
// of the enum, so reordering Command changes every mask.
constexpr unsigned bit(Command c)
{
    return 1u << unsigned(c);
}

// The number is written even when refused. "0" parses but fails the > 0 test. "abc" fails to parse
// and leaves 0.
QString applyPositive(const QString &value, int &number, const char *error)
{
    bool ok = false;
    number = value.toInt(&ok);
    return ok && number > 0 ? QString() : tr(error);
}

// Monitor accepts csv or json, and the other commands accept json or text. The refusal message is
// picked by command: monitor, ports, or else info's.
QString applyFormat(const QString &f, Invocation &inv)
{
    const bool monitor = inv.command == Command::Monitor;
    if (monitor && f == QLatin1String("csv"))
        inv.format = Format::Csv;
    else if (f == QLatin1String("json"))
        inv.format = Format::Json;
    else if (!monitor && f == QLatin1String("text"))
        inv.format = Format::Text;
    else
        return tr(monitor ? efusectltext::BadFormat
                          : inv.command == Command::Ports ? efusectltext::BadPortsFormat : efusectltext::BadInfoFormat);
    return QString();
}

// The variant is overwritten even when parsing fails, which leaves nullopt next to the returned
// error.
QString applyVariant(const QString &value, Invocation &inv)
{
    inv.variant = parseVariant(value);
    return inv.variant ? QString() : tr(efusectltext::BadVariant).arg(value);
}

// Built once, on first call. The list order is the order in which parseCommand() applies and
// checks the values, so the first refused value wins.
const QList<CommandOption> &commandOptions()
{
    static const QList<CommandOption> options = {
        {{QStringLiteral("seconds")}, "N", efusectltext::OptionSeconds, bit(Command::Monitor),
         [](const QString &v, Invocation &inv) { return applyPositive(v, inv.seconds, efusectltext::BadSeconds); }},
        {{QStringLiteral("count")}, "N", efusectltext::OptionCount, bit(Command::Monitor),
         [](const QString &v, Invocation &inv) { return applyPositive(v, inv.count, efusectltext::BadCount); }},
        {{QStringLiteral("format")}, "FORMAT", efusectltext::OptionFormat,
         bit(Command::Monitor) | bit(Command::Info) | bit(Command::Ports), applyFormat},
        {{QStringLiteral("variant")}, "TYPE", efusectltext::OptionVariant, bit(Command::Read) | bit(Command::Write),
         applyVariant},
        {{QStringLiteral("o"), QStringLiteral("output")}, "FILE", efusectltext::OptionOutput, bit(Command::Read),
         [](const QString &v, Invocation &inv) { inv.outputFile = v; return QString(); }},
        {{QStringLiteral("verify")}, nullptr, efusectltext::OptionVerify, bit(Command::Write),
         [](const QString &, Invocation &inv) { inv.verify = true; return QString(); }},
        // Through a running efusectl serve; checked together by serve's own rules (checkBroker()).
        {{QStringLiteral("mqtt")}, "URL", efusectltext::OptionMqtt, bit(Command::Read) | bit(Command::Write),
         [](const QString &v, Invocation &inv) { inv.mqtt = v; return QString(); }},
        {{QStringLiteral("topic")}, "PREFIX", efusectltext::OptionServeTopic, bit(Command::Read) | bit(Command::Write),
         [](const QString &v, Invocation &inv) { inv.topic = v; return QString(); }},
        {{QStringLiteral("cafile")}, "FILE", efusectltext::OptionBrokerLogin, bit(Command::Read) | bit(Command::Write),
         [](const QString &v, Invocation &inv) { inv.caFile = v; return QString(); }},
        {{QStringLiteral("password-file")}, "FILE", efusectltext::OptionBrokerLogin,
         bit(Command::Read) | bit(Command::Write),
         [](const QString &v, Invocation &inv) { inv.passwordFile = v; return QString(); }},
        {{QStringLiteral("mqtt-version")}, "VERSION", efusectltext::OptionBrokerLogin,
         bit(Command::Read) | bit(Command::Write),
         [](const QString &v, Invocation &inv) { inv.mqttVersionText = v; return QString(); }},
    };
    // The three broker options share one help text, because the help lists them on one line.
    return options;
}

QCommandLineOption parserOption(const CommandOption &option)
{
    // A value name makes the parser expect a value after the option. Without one the option is a
    // switch.
    return option.valueName ? QCommandLineOption(option.names, tr(option.help), QLatin1String(option.valueName))
                            : QCommandLineOption(option.names, tr(option.help));
}

// The options of a command, as they are written in its help.
struct OptionHelp
{
    const char *names;
    const char *text;
};

// Written separately from commandOptions(), so an option added there shows in help only if it is
// also added here.
QList<OptionHelp> optionsOf(Command command)
{
    switch (command) {
    case Command::Monitor:
        return {{"--seconds N", efusectltext::OptionSeconds}, {"--count N", efusectltext::OptionCount},
                {"--format csv|json", efusectltext::OptionFormat}};
    case Command::Info:
        return {{"--format text|json", efusectltext::OptionInfoFormat}};
    case Command::Read:
        return {{"-o, --output FILE", efusectltext::OptionOutput}, {"--variant TYPE", efusectltext::OptionVariant},
                {"--mqtt URL", efusectltext::OptionMqtt}, {"--topic PREFIX", efusectltext::OptionServeTopic},
                {"--cafile FILE, --password-file FILE, --mqtt-version 3.1.1|5", efusectltext::OptionBrokerLogin}};
    case Command::Write:
        return {{"--verify", efusectltext::OptionVerify}, {"--variant TYPE", efusectltext::OptionVariant},
                {"--mqtt URL", efusectltext::OptionMqtt}, {"--topic PREFIX", efusectltext::OptionServeTopic},
                {"--cafile FILE, --password-file FILE, --mqtt-version 3.1.1|5", efusectltext::OptionBrokerLogin}};
    case Command::Ports:
        return {{"--format text|json", efusectltext::OptionPortsFormat}};
    case Command::Serve:
        return {};   // its own, in serve --help and the manual
    }
    return {};
}

QString synopsis(Command command)
{
    switch (command) {
    case Command::Monitor: return QStringLiteral("monitor PORT [--seconds N] [--count N] [--format csv|json]");
    case Command::Info: return QStringLiteral("info PORT [--format text|json]");
    case Command::Read: return QStringLiteral("read PORT|NAME [-o FILE|-] [--variant TYPE] [--mqtt URL [--topic PREFIX]]");
    case Command::Write: return QStringLiteral("write PORT|NAME FILE|- [--verify] [--variant TYPE] [--mqtt URL [--topic PREFIX]]");
    case Command::Ports: return QStringLiteral("ports [--format text|json]");
    case Command::Serve: return QStringLiteral("serve [PORT|NAME=PORT]... [--all] [--mqtt URL] [OPTIONS]");
    }
    return QString();
}

const char *summaryOf(Command command)
{
    switch (command) {
    case Command::Monitor: return efusectltext::HelpMonitor;
    case Command::Info: return efusectltext::HelpInfo;
    case Command::Read: return efusectltext::HelpRead;
    case Command::Write: return efusectltext::HelpWrite;
    case Command::Ports: return efusectltext::HelpPorts;
    case Command::Serve: return serveText::HelpServe;
    }
    return "";
}

// A field width of -20 left-justifies the names in 20 columns. For example, "--seconds N" (11
// characters) gets 9 spaces. Longer names are not cut, and they push the text right.
QString optionLine(const QString &names, const QString &text)
{
    return QStringLiteral("  %1 %2\n").arg(names, -20).arg(text);
}

QString programName(const QStringList &arguments)
{
    // Only the file name is kept. For example, "/usr/bin/efusectl" becomes "efusectl". An empty
    // list or name falls back to "efusectl".
    const QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    return name.isEmpty() ? QStringLiteral("efusectl") : name;
}

} // namespace

namespace {

// The words after the command: PORT, for write FILE, nothing more (ports takes none).
QString takePositionals(QStringList args, Invocation &inv)
{
    // ports takes no words, and its format starts as Text. It is set here, before the options are
    // applied, so a later --format json can still replace it.
    if (inv.command == Command::Ports) {
        inv.format = Format::Text;
        return args.isEmpty() ? QString() : tr(efusectltext::ExtraArguments).arg(args.join(QLatin1Char(' ')));
    }
    if (args.isEmpty())
        return tr(efusectltext::MissingPort);
    inv.portArgument = args.takeFirst();
    // inv.mqtt must already be set, which parseCommand() does before calling. With a broker the
    // word is a module name checked by serve's topic-level rules. Without one it must resolve to a
    // port device.
    if (!inv.mqtt.isEmpty()) {
        // Through serve: the module's name, one topic level.
        if (const QString why = serveoptions::nameError(inv.portArgument); !why.isEmpty())
            return why;
    } else {
        const auto device = portDeviceName(inv.portArgument);
        if (!device)
            return tr(efusectltext::BadPort).arg(inv.portArgument);
        inv.portDeviceName = *device;
    }
    if (inv.command == Command::Write) {
        if (args.isEmpty())
            return tr(efusectltext::MissingFile);
        inv.configFile = args.takeFirst();
    }
    // Any words left over are reported together, joined with spaces.
    return args.isEmpty() ? QString() : tr(efusectltext::ExtraArguments).arg(args.join(QLatin1Char(' ')));
}

// The broker's options of read and write, checked together by serve's own rules.
QString checkBroker(Invocation &inv)
{
    // Only the values actually given count, because empty ones are skipped below. A non-empty
    // value without --mqtt is refused, naming the option, for example "--topic".
    const QList<std::pair<QString, QString>> given{{QStringLiteral("topic"), inv.topic},
                                                   {QStringLiteral("cafile"), inv.caFile},
                                                   {QStringLiteral("password-file"), inv.passwordFile},
                                                   {QStringLiteral("mqtt-version"), inv.mqttVersionText}};
    // The settings are passed to serveoptions::build() as a serve configuration would be. This
    // lets serve's defaults and checks decide the topic, files and MQTT version.
    QList<serveoptions::Setting> settings{{QStringLiteral("module"), QStringLiteral("COM1"), 0},
                                          {QStringLiteral("mqtt"), inv.mqtt, 0}};
    for (const auto &[name, value] : given) {
        if (value.isEmpty())
            continue;
        if (inv.mqtt.isEmpty())
            return tr(efusectltext::NeedsMqtt).arg(QStringLiteral("--") + name);
        settings << serveoptions::Setting{name, value, 0};
    }
    // Without a broker no setting is checked, and the fields stay as they were.
    if (inv.mqtt.isEmpty())
        return QString();
    const serveoptions::Built built = serveoptions::build(settings);
    if (!built.options)
        return built.error;
    // The built values replace what was typed. For example, an empty topic takes serve's default,
    // and mqttVersionText becomes the number in mqttVersion.
    inv.topic = built.options->topic;
    inv.caFile = built.options->caFile;
    inv.passwordFile = built.options->passwordFile;
    inv.mqttVersion = built.options->mqttVersion;
    return QString();
}

// The command and what follows it, once help and version are ruled out.
void parseCommand(const QCommandLineParser &parser, QStringList args, Parsed &result)
{
    if (args.isEmpty()) {
        result.error = tr(efusectltext::NoCommand);
        return;
    }
    Invocation inv;
    const QString command = args.takeFirst();
    const std::optional<Command> named = commandNamed(command);
    if (!named) {
        result.error = tr(efusectltext::UnknownCommand).arg(command);
        return;
    }
    inv.command = *named;
    for (const CommandOption &option : commandOptions()) {
        // First pass: an option given to a command that does not take it is refused before any
        // value is looked at. Using the last name lets the parser find either alias.
        if (!(option.commands & bit(inv.command)) && parser.isSet(option.names.last())) {
            result.error = tr(efusectltext::OptionNotForCommand).arg(QStringLiteral("--") + option.names.last(), command);
            return;
        }
    }
    // Read ahead of the option pass, because takePositionals() needs it to decide between module
    // name and port.
    inv.mqtt = parser.value(QStringLiteral("mqtt"));
    result.error = takePositionals(args, inv);
    // Second pass: the positionals are checked first, then each given option's apply() runs in
    // table order. The loop returns at the first error.
    for (const CommandOption &option : commandOptions()) {
        if (!result.error.isEmpty())
            return;
        if (parser.isSet(option.names.last()))
            result.error = option.apply(parser.value(option.names.last()), inv);
    }
    if (result.error.isEmpty())
        result.error = checkBroker(inv);
    // The invocation is set only when every check passed. A caller tells failure by a missing
    // invocation.
    if (result.error.isEmpty())
        result.invocation = inv;
}

} // namespace

// Help and version are checked before the command, so "efusectl read --help" prints read's help
// even without a port.
Parsed parse(const QStringList &arguments)
{
    Parsed result;
    result.program = programName(arguments);
    // serve has options of its own and reads them from a file too: its parser takes the rest.
    if (arguments.size() >= 2 && arguments.at(1) == QLatin1String("serve")) {
        Invocation inv;
        inv.command = Command::Serve;
        inv.serveArguments = arguments.mid(2);
        result.invocation = inv;
        return result;
    }
    QCommandLineParser parser;
    for (const CommandOption &option : commandOptions())
        parser.addOption(parserOption(option));
    const QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, tr(efusectltext::OptionHelp)};
    const QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")}, tr(efusectltext::OptionVersion)};
    parser.addOptions({help, version});
    // Fails on unknown options or a missing option value. The error uses Qt's own message text.
    if (!parser.parse(arguments)) {
        result.error = tr(efusectltext::OptionError).arg(parser.errorText());
        return result;
    }
    QStringList args = parser.positionalArguments();

    // "help [COMMAND]" and "COMMAND --help".
    const bool helpCommand = !args.isEmpty() && args.first() == QLatin1String("help");
    // Both "help read" and "read --help" name read. "help" alone, or "--help" with no word, asks
    // for the whole help. An unknown word is a usage error.
    if (helpCommand || parser.isSet(help)) {
        if (helpCommand)
            args.removeFirst();
        if (!args.isEmpty()) {
            result.helpCommand = commandNamed(args.first());
            if (!result.helpCommand) {
                result.error = tr(efusectltext::UnknownCommand).arg(args.first());
                return result;
            }
        }
        result.help = true;
        return result;
    }
    // Help takes precedence when both --help and --version are given.
    if (parser.isSet(version)) {
        result.version = true;
        return result;
    }
    parseCommand(parser, args, result);
    return result;
}

QString helpText(const QString &program)
{
    QString text = tr(efusectltext::UsageLine).arg(program) + QLatin1Char('\n');
    text += tr(efusectltext::UsageHelpLine).arg(program) + QLatin1String("\n\n");
    text += tr(efusectltext::Description) + QLatin1String("\n\n");
    text += tr(efusectltext::CommandsHeading) + QLatin1Char('\n');
    // Each command gives two lines: its synopsis, then its translated summary indented below it.
    for (const Command c : AllCommands)
        text += QStringLiteral("  %1\n      %2\n").arg(synopsis(c), tr(summaryOf(c)));
    text += QStringLiteral("  help [COMMAND]\n      %1\n").arg(tr(efusectltext::HelpHelp));
    text += QLatin1Char('\n') + tr(efusectltext::OptionsHeading) + QLatin1Char('\n');
    for (const Command c : AllCommands) {
        for (const OptionHelp &option : optionsOf(c)) {
            // read and write both list --variant, so only the first appearance is printed.
            if (c == Command::Write && QLatin1String(option.names) == QLatin1String("--variant TYPE"))
                continue;   // listed once, under read
            text += optionLine(QLatin1String(option.names), tr(option.text));
        }
    }
    text += optionLine(QStringLiteral("-h, --help"), tr(efusectltext::OptionHelp));
    text += optionLine(QStringLiteral("-v, --version"), tr(efusectltext::OptionVersion));
    text += QLatin1Char('\n') + tr(efusectltext::HelpPort) + QLatin1Char('\n');
    text += tr(efusectltext::HelpDash) + QLatin1Char('\n');
    text += tr(efusectltext::HelpExit) + QLatin1Char('\n');
    return text;
}

QString commandHelp(Command command, const QString &program)
{
    // serve's help comes from serve itself, since its options are not in this table.
    if (command == Command::Serve)
        return serve::helpText(program);
    QString text = tr(efusectltext::UsageCommand).arg(program, synopsis(command)) + QLatin1String("\n\n");
    text += tr(summaryOf(command)) + QLatin1String("\n\n");
    text += tr(efusectltext::OptionsHeading) + QLatin1Char('\n');
    for (const OptionHelp &option : optionsOf(command))
        text += optionLine(QLatin1String(option.names), tr(option.text));
    text += optionLine(QStringLiteral("-h, --help"), tr(efusectltext::OptionHelp));
    // ports takes no port, so the port note is left out. The note on "-" for standard input and
    // output applies only to read and write.
    if (command != Command::Ports)
        text += QLatin1Char('\n') + tr(efusectltext::HelpPort) + QLatin1Char('\n');
    if (command == Command::Read || command == Command::Write)
        text += tr(efusectltext::HelpDash) + QLatin1Char('\n');
    return text;
}

QString usageHint(const QString &program)
{
    return tr(efusectltext::UsageHint).arg(program);
}

} // namespace invocation
