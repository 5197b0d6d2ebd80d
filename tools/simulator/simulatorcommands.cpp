/*
 * Turns commands read from stdin and command-line options into changes of a ModuleSimulator, using
 * one table for both. The handlers use the simulator's setters or, through its friendship, its
 * private fields. run() splits a stdin line, finds a named entry and calls its handler with no
 * Start. applyOption() builds one or more argument lists from an option's value according to its
 * OptionForm and passes the Start, so start-only handlers can act. A handler that returns false is
 * answered with the entry's usage text unless it set its own error, and help() lists the same
 * table, so the help shows the same options and commands that are accepted.
 */
#include "tools/simulator/simulatorcommands.h"

#include <array>
#include <cctype>

namespace {

using Call = SimulatorCommands::Call;
using Form = SimulatorCommands::OptionForm;

// Argument i as a number in [min, max] in the given base.
bool number(const Call &c, int i, int base, long min, long max, long *value)
{
    // A missing argument leaves ok false, so it is refused like a malformed one; value is written
    // only on success, which leaves the caller's variable untouched on refusal.
    bool ok = false;
    const long v = i < c.args.size() ? c.args[i].toLong(&ok, base) : 0;
    if (!ok || v < min || v > max)
        return false;
    *value = v;
    return true;
}

// The one argument "HEX" into a byte.
bool setByte(const Call &c, quint8 &to)
{
    long v = 0;
    // Exactly one argument in base 16: "1A" gives 26, while "100" gives 256 and is refused by the
    // 0..255 bound.
    if (c.args.size() != 1 || !number(c, 0, 16, 0, 255, &v))
        return false;
    to = quint8(v);
    return true;
}

// The one decimal argument, 0..max, into to.
template<typename T>
bool setNumber(const Call &c, long max, T &to)
{
    long v = 0;
    // T may be narrower than long (quint16 readings, int counters); the caller's max keeps the
    // cast in range, for example 65535 for a quint16 voltage.
    if (c.args.size() != 1 || !number(c, 0, 10, 0, max, &v))
        return false;
    to = T(v);
    return true;
}

// "CH V": channel 1..4 and its value 0..max.
template<typename T>
bool setChannel(const Call &c, long max, std::array<T, 4> &to)
{
    long ch = 0;
    long v = 0;
    // Channels are 1-based on the line and 0-based in the array: "current 3 480" stores 480 in
    // current[2]; channel 0 or 5 is refused before any index is taken.
    if (c.args.size() != 2 || !number(c, 0, 10, 1, 4, &ch) || !number(c, 1, 10, 0, max, &v))
        return false;
    to[ch - 1] = T(v);
    return true;
}

bool onOff(const Call &c, bool *value)
{
    // Only the exact lowercase words are accepted; "On" or "1" is refused.
    if (c.args.size() != 1 || (c.args[0] != QLatin1String("on") && c.args[0] != QLatin1String("off")))
        return false;
    *value = c.args[0] == QLatin1String("on");
    return true;
}

// The arguments joined as hex digits, or empty when they are none or not only hex digits.
QByteArray hexDigits(const Call &c)
{
    // Joining with no separator makes "E4 17 05" and "E41705" the same digit string; whether the
    // digits pair up into whole bytes is left to the callers.
    const QByteArray text = c.args.join(QString()).toLatin1();
    for (char ch : text) {
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            return {};
    }
    return text;
}

// Help columns: the synopsis, then the words wrapped to 80 characters.
constexpr int SynopsisWidth = 26;
constexpr int LineWidth = 80;

void addHelpEntry(QString &text, const QString &synopsis, const QString &words)
{
    // A synopsis longer than 22 characters (plus its two-space indent and two spaces of gap) gets
    // a line of its own, and its words start on the next line at the help column.
    QString line = QStringLiteral("  ") + synopsis;
    if (line.size() + 2 > SynopsisWidth) {
        text += line + QLatin1Char('\n');
        line.clear();
    }
    // For example "  --port COMn" is 13 characters and is padded to column 26 before the first
    // word.
    line = line.leftJustified(SynopsisWidth);
    bool first = true;
    for (const QString &word : words.split(QLatin1Char(' '))) {
        // The first word of a line is always placed, even if it alone passes column 80, so an
        // overlong word cannot make the loop wrap forever.
        if (!first && line.size() + 1 + word.size() > LineWidth) {
            text += line + QLatin1Char('\n');
            // Continuation lines start blank up to the help column, and first is set again so they
            // get no leading space.
            line = QString(SynopsisWidth, QLatin1Char(' '));
            first = true;
        }
        line += (first ? QString() : QStringLiteral(" ")) + word;
        first = false;
    }
    text += line + QLatin1Char('\n');
}

} // namespace

// Built once on first use; the entry order is the order of the help. Each entry is name,
// arguments, option, optionValue, form, help, usage, handler; a null name makes an option only and
// a null option makes a stdin command only.
const std::vector<SimulatorCommands::Command> &SimulatorCommands::table()
{
    static const std::vector<Command> commands = {
        {nullptr, "", "port", "COMn", Form::Value,
         "link name, COM1..COM20 (default COM1)", "--port COM1..COM20",
         [](Call &c) {
             // value(0) gives an empty string when there is no argument, so the COM test fails, n
             // stays 0 and the entry is refused; "COM7" yields port 7.
             const QString name = c.args.value(0);
             bool ok = false;
             const long n = name.startsWith(QLatin1String("COM")) ? name.mid(3).toLong(&ok) : 0;
             // Without a Start (a call from run) the port cannot be changed, and the number must
             // lie in 1..ComPortCount.
             if (!ok || n < 1 || n > ComPortCount || !c.start)
                 return false;
             c.start->port = int(n);
             return true;
         }},
        {"variant", "HEX", "variant", "HEX", Form::Value,
         "type byte of telegrams and replies (11, 13, 15, 17, 19; others are sent as they are; "
         "default 17); 15 switches to the two-port configuration (kept apart from the single-port "
         "one); at start it also sets the variant's rated currents and factory configuration",
         "variant <hex type byte>",
         [](Call &c) {
             quint8 type = 0;
             if (!setByte(c, type))
                 return false;
             // At start the whole factory state of the variant is taken (rated currents and
             // factory configuration); at run time only the type byte changes, so readings and
             // stored configurations survive a switch.
             if (c.start)
                 c.sim.startAs(type);
             else
                 c.sim.setTypeByte(type);
             return true;
         }},
        {"rate", "N", "rate", "N", Form::Value,
         "status telegrams per second, decimals allowed, 0 = none (default 5); a new rate takes "
         "effect at once",
         "rate <telegrams per second, 0 = none>",
         [](Call &c) {
             bool ok = false;
             // A non-numeric argument leaves ok false; 0 is allowed and means no status telegrams,
             // and the upper bound is 1000 per second.
             const double r = c.args.size() == 1 ? c.args[0].toDouble(&ok) : 0;
             if (!ok || r < 0 || r > 1000)
                 return false;
             c.sim.setRate(r);
             // Asks the caller to send a status telegram now, so a new rate does not wait out the
             // period of the old one.
             c.out.statusNow = true;
             return true;
         }},
        {"moving", "on|off", "moving", nullptr, Form::Flag,
         "values change: currents wander within the rated current, maxima follow, occasional "
         "overcurrent warning above 90 %, Uin around 24 V, Uin min follows, power-good bit from "
         "the configured threshold (default off)",
         "moving on|off",
         [](Call &c) {
             bool on = false;
             if (!onOff(c, &on))
                 return false;
             // As an option this is a Flag, so applyOption calls it with "on" and "--moving" alone
             // switches the values on.
             c.sim.setMoving(on);
             return true;
         }},
        {"paced", "on|off", "paced", nullptr, Form::Flag,
         "one character per character time instead of bursts (default off)", "paced on|off",
         [](Call &c) {
             bool on = false;
             if (!onOff(c, &on))
                 return false;
             c.sim.setPaced(on);
             return true;
         }},
        {"status1", "HEX", "status1", "HEX", Form::Value, "status byte 1 (default 00)",
         "status1|status2 <hex>",
         [](Call &c) { return setByte(c, c.sim.readings_.status1); }},
        {"status2", "HEX", "status2", "HEX", Form::Value, "status byte 2 (default 00)",
         "status1|status2 <hex>",
         [](Call &c) { return setByte(c, c.sim.readings_.status2); }},
        {"current", "CH V", "currents", "a,b,c,d", Form::PerChannel,
         "output current of channel CH (1..4) in 0.01 A; the option gives channels 1 to 4 in "
         "turn (default 250,120,480,35)",
         "current|max <channel 1-4> <hundredths 0-65535>",
         [](Call &c) { return setChannel(c, 65535, c.sim.readings_.current); }},
        {"max", "CH V", "max", "a,b,c,d", Form::PerChannel,
         "maximum output current of channel CH (1..4) in 0.01 A; the option gives channels 1 to 4 "
         "in turn (default 310,150,520,60)",
         "current|max <channel 1-4> <hundredths 0-65535>",
         [](Call &c) { return setChannel(c, 65535, c.sim.readings_.maxCurrent); }},
        {"uin", "V", "uin", "V", Form::Value, "input voltage in 0.01 V (default 2410)",
         "uin|uinmin <hundredths 0-65535>",
         [](Call &c) { return setNumber(c, 65535, c.sim.readings_.uin); }},
        {"uinmin", "V", "uin-min", "V", Form::Value, "minimum input voltage in 0.01 V (default 2385)",
         "uin|uinmin <hundredths 0-65535>",
         [](Call &c) { return setNumber(c, 65535, c.sim.readings_.uinMin); }},
        {"rated", "CH A", "rated", "a,b,c,d", Form::PerChannel,
         "rated current of channel CH (1..4) in whole amperes, 0..15; the option gives channels 1 "
         "to 4 in turn (default by variant: 10 or 6 A, 8 A two-port, 0 for channels 3 and 4 of "
         "two-channel variants)",
         "rated <channel 1-4> <amperes 0-15>",
         [](Call &c) { return setChannel(c, 15, c.sim.readings_.rated); }},
        {nullptr, "", "software", "TEXT", Form::Value,
         "four-character software version in read replies (default 1.07)", "--software TEXT",
         [](Call &c) {
             if (c.args.size() != 1)
                 return false;
             // Any single argument is taken; its length is not checked here.
             c.sim.setSoftwareVersion(c.args[0].toLatin1());
             return true;
         }},
        {nullptr, "", "seed", "N", Form::Value, "seed of the moving values and of noise (default 1)",
         "--seed <0-1073741824>",
         [](Call &c) {
             long v = 0;
             // 1L << 30 is 1073741824, the bound named in the usage, and it fits the quint32 seed.
             if (c.args.size() != 1 || !number(c, 0, 10, 0, 1L << 30, &v))
                 return false;
             c.sim.setSeed(quint32(v));
             return true;
         }},
        {nullptr, "", "stdin-control", nullptr, Form::Flag,
         "end when stdin ends (test harnesses: the simulator dies with its parent)", "--stdin-control",
         [](Call &c) {
             // Only meaningful as a start option; from run there is no Start and the entry has no
             // command name anyway.
             if (!c.start)
                 return false;
             c.start->stdinControl = true;
             return true;
         }},
        {"silence", "", nullptr, nullptr, Form::Value,
         "stop status telegrams (configuration requests are still answered)", "silence | resume",
         [](Call &c) {
             if (!c.args.isEmpty())
                 return false;
             // Only status telegrams stop; read and write requests still reach answerRead and
             // answerWrite through receive.
             c.sim.sending_ = false;
             return true;
         }},
        {"resume", "", nullptr, nullptr, Form::Value, "restart status telegrams at once",
         "silence | resume",
         [](Call &c) {
             if (!c.args.isEmpty())
                 return false;
             c.sim.sending_ = true;
             // statusNow makes the first telegram go out at once instead of after a full period.
             c.out.statusNow = true;
             return true;
         }},
        {"noise", "N", nullptr, nullptr, Form::Value,
         "N random bytes, byte-paced at line rate (they may happen to hold a frame)", "noise <count>",
         [](Call &c) {
             long v = 0;
             // Up to 100000 bytes; 0 is accepted and gives an empty send.
             if (c.args.size() != 1 || !number(c, 0, 10, 0, 100000, &v))
                 return false;
             c.out.effect = Outcome::Send;
             c.out.paced = true;
             for (long i = 0; i < v; ++i)
                 c.out.bytes += char(c.sim.random_.bounded(256));
             return true;
         }},
        {"badcheck", "N", nullptr, nullptr, Form::Value,
         "the next N status telegrams carry a wrong check byte", "badcheck|short <telegrams>",
         [](Call &c) { return setNumber(c, 1000000, c.sim.badCheckCount_); }},
        {"short", "N", nullptr, nullptr, Form::Value,
         "the next N status telegrams are cut to 28 bytes (26 bytes and the end pair)",
         "badcheck|short <telegrams>",
         [](Call &c) { return setNumber(c, 1000000, c.sim.shortCount_); }},
        {"raw", "HEX...", nullptr, nullptr, Form::Value,
         "send exactly these bytes as one burst, e.g. raw E4 17 05 00 ...", "raw <hex bytes>",
         [](Call &c) {
             const QByteArray text = hexDigits(c);
             // An odd digit count would leave half a byte, so it is refused; unlike noise this
             // send is not paced and goes out as one burst.
             if (text.isEmpty() || text.size() % 2 != 0)
                 return false;
             c.out.effect = Outcome::Send;
             c.out.bytes = QByteArray::fromHex(text);
             return true;
         }},
        {"endpair", "16|18", nullptr, nullptr, Form::Value,
         "second byte of the end pair of telegrams and read replies (default 16)", "endpair 16|18",
         [](Call &c) {
             quint8 v = 0;
             // The byte is parsed as hex first, then limited to the two end bytes the model knows;
             // "endpair 17" is refused.
             if (!setByte(c, v) || (v != ModuleSimulator::EndByteA && v != ModuleSimulator::EndByteB))
                 return false;
             c.sim.endByte_ = v;
             return true;
         }},
        {"telegram", "", nullptr, nullptr, Form::Value,
         "print the status telegram for the present values (hex), without faults", "telegram",
         [](Call &c) {
             if (!c.args.isEmpty())
                 return false;
             // statusTelegram rather than nextStatusTelegram: printing neither steps the moving
             // values nor uses up a pending badcheck or short count.
             c.out.lines << ModuleSimulator::hex(c.sim.statusTelegram());
             return true;
         }},
        {"count", "", nullptr, nullptr, Form::Value,
         "print telegrams <n>: how many status telegrams without an injected fault were made for "
         "the line so far",
         "count",
         [](Call &c) {
             if (!c.args.isEmpty())
                 return false;
             // Counts only telegrams made without an injected fault, so telegrams changed by
             // badcheck or short are not included.
             c.out.lines << QStringLiteral("telegrams %1").arg(c.sim.validTelegrams_);
             return true;
         }},
        {"vanish", "", nullptr, nullptr, Form::Value,
         "close the pty master and remove the link, as if the adapter were pulled; the process "
         "keeps running",
         "vanish",
         [](Call &c) {
             if (!c.args.isEmpty())
                 return false;
             // The simulator state is untouched; the caller acts on the effect, here by taking the
             // pty and link away.
             c.out.effect = Outcome::Vanish;
             return true;
         }},
        {"appear", "", nullptr, nullptr, Form::Value,
         "a new pty and link after vanish; prints a new ready line before ok", "appear",
         [](Call &c) {
             if (!c.args.isEmpty())
                 return false;
             // Only the effect is set; making the new pty and printing the ready line happen in
             // the caller.
             c.out.effect = Outcome::Appear;
             return true;
         }},
        {"quit", "", nullptr, nullptr, Form::Value, "end (prints ok first)", "quit",
         [](Call &c) {
             if (!c.args.isEmpty())
                 return false;
             // The caller prints ok before ending, as the help promises.
             c.out.effect = Outcome::Quit;
             return true;
         }},
        {"config-delay", "MS", nullptr, nullptr, Form::Value,
         "answers start MS after the request (default 10)", "config-delay|config-split <ms>",
         [](Call &c) { return setNumber(c, 60000, c.sim.configDelayMs_); }},
        {"config-split", "MS", nullptr, nullptr, Form::Value,
         "answers in two halves with MS between them on the line (0 = whole, the default)",
         "config-delay|config-split <ms>",
         [](Call &c) { return setNumber(c, 60000, c.sim.configSplitMs_); }},
        {"config-badcheck", "on|off", nullptr, nullptr, Form::Value,
         "read replies with a wrong check byte; acknowledgements with a wrong byte (the write is "
         "still stored)",
         "config-badcheck|config-mute on|off",
         [](Call &c) { return onOff(c, &c.sim.configBadCheck_); }},
        {"config-type", "HEX|own", nullptr, nullptr, Form::Value, "type byte of read replies",
         "config-type <hex>|own",
         [](Call &c) {
             // v starts at -1 so that "own" is stored as -1, which the field's comment defines as
             // the module's own type byte; for any other word the hex parse must succeed.
             long v = -1;
             if (c.args.size() != 1
                 || (c.args[0] != QLatin1String("own") && !number(c, 0, 16, 0, 255, &v)))
                 return false;
             c.sim.configType_ = int(v);
             return true;
         }},
        {"config-mute", "on|off", nullptr, nullptr, Form::Value,
         "no answer at all (a write is still stored)", "config-badcheck|config-mute on|off",
         [](Call &c) { return onOff(c, &c.sim.configMute_); }},
        {"config-long", "N", nullptr, nullptr, Form::Value, "N extra bytes after every answer",
         "config-long <extra bytes>",
         [](Call &c) { return setNumber(c, 1000, c.sim.configLong_); }},
        {"config-alter", "N HEX|off", nullptr, nullptr, Form::Value,
         "every following write is stored (and acknowledged) with byte N of the configuration "
         "(0-based, write-telegram order as for config-show) replaced by HEX; off stores writes "
         "as sent",
         "config-alter <byte 0-8> <hex>|off",
         [](Call &c) {
             // The whole argument list must be exactly "off"; "off" with further words falls
             // through and is refused by the size check.
             if (c.args == QStringList{QStringLiteral("off")}) {
                 c.sim.configAlterIndex_ = -1;
                 return true;
             }
             long index = 0;
             long v = 0;
             // The index bound is 0..8 (the two-port size) whatever the present variant is.
             if (c.args.size() != 2 || !number(c, 0, 10, 0, ModuleSimulator::TwoPortConfigSize - 1, &index)
                 || !number(c, 1, 16, 0, 255, &v))
                 return false;
             c.sim.configAlterIndex_ = int(index);
             c.sim.configAlterValue_ = quint8(v);
             return true;
         }},
        {"config-show", "", nullptr, nullptr, Form::Value,
         "print the stored configuration in hex, write-telegram order (7 or 9 bytes)", "config-show",
         [](Call &c) {
             if (!c.args.isEmpty())
                 return false;
             c.out.lines << ModuleSimulator::hex(c.sim.configuration());
             return true;
         }},
        {"config-set", "HEX...", nullptr, nullptr, Form::Value,
         "store a configuration (7 or 9 bytes, as above)", "config-set <7 hex bytes>",
         [](Call &c) {
             const QByteArray text = hexDigits(c);
             // The expected size follows the present variant: 14 hex digits for a single-port
             // module, 18 for the two-port one.
             const bool two = c.sim.isTwoPort();
             const int size = two ? ModuleSimulator::TwoPortConfigSize : ModuleSimulator::SinglePortConfigSize;
             if (text.size() != 2 * size) {
                 // The table's usage names 7 bytes, so a two-port module sets its own error and
                 // run then keeps it instead of the table usage.
                 if (two)   // the usage names the size the variant takes
                     c.out.error = QStringLiteral("usage: config-set <9 hex bytes>");
                 return false;
             }
             c.sim.setConfiguration(QByteArray::fromHex(text));
             return true;
         }},
        {"config-factory", "", nullptr, nullptr, Form::Value, "back to factory settings",
         "config-factory",
         [](Call &c) {
             if (!c.args.isEmpty())
                 return false;
             // The factory configuration of the type byte now in use, so after a variant change at
             // run time it follows the new variant.
             c.sim.setConfiguration(ModuleSimulator::factoryConfiguration(c.sim.typeByte()));
             return true;
         }},
        {"received", "", nullptr, nullptr, Form::Value,
         "print every byte string received since the last received, one a line in hex (bytes less "
         "than 20 ms apart form one string)",
         "received",
         [](Call &c) {
             if (!c.args.isEmpty())
                 return false;
             // takeReceived empties the log, so each received prints only what arrived since the
             // previous one.
             for (const QByteArray &r : c.sim.takeReceived())
                 c.out.lines << ModuleSimulator::hex(r);
             return true;
         }},
    };
    return commands;
}

// simplified() collapses runs of whitespace, so "rate   5" and " rate 5 " split alike.
SimulatorCommands::Outcome SimulatorCommands::run(ModuleSimulator &sim, const QString &line)
{
    Outcome out;
    QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        out.error = QStringLiteral("empty command");
        return out;
    }
    const QString name = words.takeFirst();
    for (const Command &command : table()) {
        // Option-only entries have no name and are skipped, so "port" typed on stdin is answered
        // as an unknown command.
        if (!command.name || name != QLatin1String(command.name))
            continue;
        // No Start is passed: handlers that need one refuse, and variant takes its run-time path.
        Call call{sim, words, out, nullptr};
        if (!command.handler(call)) {
            // A handler may have set its own error before refusing (config-set on a two-port
            // module); it is kept across the reset.
            const QString error = out.error;
            out = Outcome{};   // a refused command brings nothing about
            out.error = error.isEmpty() ? QStringLiteral("usage: ") + QLatin1String(command.usage) : error;
        }
        return out;
    }
    out.error = QStringLiteral("unknown command ") + name;
    return out;
}

QString SimulatorCommands::applyOption(ModuleSimulator &sim, Start &start, const Command &command,
                                       const QString &value)
{
    // One Outcome is shared by all calls of an option; only its error is read, so effects such as
    // statusNow from rate are dropped at start.
    Outcome out;
    QList<QStringList> calls;
    switch (command.form) {
    case OptionForm::Value:
        // The whole option value becomes the single argument, so "--variant 15" calls the handler
        // with "15".
        calls << QStringList{value};
        break;
    case OptionForm::Flag:
        calls << QStringList{QStringLiteral("on")};
        break;
    case OptionForm::PerChannel: {
        // "--currents 250,120" becomes the calls "1 250" and "2 120"; channels not named keep
        // their values, and more than four parts are refused before any call.
        const QStringList parts = value.split(QLatin1Char(','));
        if (parts.size() > 4)
            return QStringLiteral("usage: ") + QLatin1String(command.usage);
        // Each part is trimmed, so "250, 120" works; an empty value gives one empty part, which
        // the number check refuses.
        for (int i = 0; i < parts.size(); ++i)
            calls << QStringList{QString::number(i + 1), parts[i].trimmed()};
        break;
    }
    }
    for (const QStringList &args : calls) {
        Call call{sim, args, out, &start};
        // The first refused call ends the option, but channels already set by earlier parts stay
        // set.
        if (!command.handler(call))
            return out.error.isEmpty() ? QStringLiteral("usage: ") + QLatin1String(command.usage) : out.error;
    }
    // An empty string tells the caller the option was applied.
    return {};
}

QString SimulatorCommands::help()
{
    QString text = QStringLiteral(
        "Usage: fuse-simulator [options]\n"
        "An electronic fuse module on a pseudo-terminal linked as COMn in the user's ports folder\n"
        "(see man fuse-simulator).\n\nOptions:\n");
    addHelpEntry(text, QStringLiteral("-h, --help"), QStringLiteral("print the options and commands and end"));
    addHelpEntry(text, QStringLiteral("-v, --version"),
                 QStringLiteral("print the program's name and version and end"));
    for (const Command &c : table()) {
        if (c.option) {
            // Options are listed with "--", followed by their value placeholder when they take
            // one.
            const QString value = c.optionValue ? QStringLiteral(" ") + QLatin1String(c.optionValue) : QString();
            addHelpEntry(text, QStringLiteral("--") + QLatin1String(c.option) + value, QLatin1String(c.help));
        }
    }
    text += QStringLiteral(
        "\nCommands on stdin, one a line. Each prints its output lines (if any), then ok or\n"
        "error <text>. Numbers are decimal unless marked hex. Empty lines are ignored.\n");
    for (const Command &c : table()) {
        if (c.name) {
            // Every named entry has a non-null arguments string (empty when the command takes
            // none), which is why it can be dereferenced here.
            const QString args = *c.arguments ? QStringLiteral(" ") + QLatin1String(c.arguments) : QString();
            addHelpEntry(text, QLatin1String(c.name) + args, QLatin1String(c.help));
        }
    }
    return text;
}
