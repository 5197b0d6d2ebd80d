// The simulator's one table of commands: each command's good and bad arguments, the same
// verdict and effect as an option and on stdin, and --help, tools/README.md and the manual
// page listing the same commands with the same words.

#include "tools/simulator/modulesimulator.h"
#include "tools/simulator/simulatorcommands.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using Sim = ModuleSimulator;
using Commands = SimulatorCommands;

namespace {

// One case of the parser: a stdin line (setup lines before it separated by ';'), an option
// with its value, or both (then they must do the same), and the error, empty for "ok".
struct Case
{
    const char *line;      // nullptr: only the option
    const char *option;    // nullptr: only the line
    const char *value;     // the option's value; nullptr for a flag
    // Compared word for word with both Outcome::error and the text applyOption returns, so any
    // change to a usage string in the command table must be repeated here. In everyCommandHasCases
    // a nonempty value marks the case as a refusal.
    const char *error;
};

// These usage texts are shared by several rows below, and each one must match the command's usage
// exactly.
const char *const VariantUsage = "usage: variant <hex type byte>";
const char *const RateUsage = "usage: rate <telegrams per second, 0 = none>";
const char *const StatusUsage = "usage: status1|status2 <hex>";
const char *const CurrentUsage = "usage: current|max <channel 1-4> <hundredths 0-65535>";
const char *const UinUsage = "usage: uin|uinmin <hundredths 0-65535>";
const char *const RatedUsage = "usage: rated <channel 1-4> <amperes 0-15>";
const char *const SilenceUsage = "usage: silence | resume";
const char *const FaultUsage = "usage: badcheck|short <telegrams>";
const char *const DelayUsage = "usage: config-delay|config-split <ms>";
const char *const OnOffConfigUsage = "usage: config-badcheck|config-mute on|off";

// In a row with both a line and an option, the two accepted states are compared. The currents, max
// and rated option values are comma lists filled from channel 1, so "current 4 65535" pairs with
// "250,120,480,65535" only when channels 1 to 3 hold 250, 120 and 480 by default. Spaces around
// items are accepted; an empty item or a fifth item is refused.
const Case Cases[] = {
    {"variant 1B", nullptr, nullptr, ""},
    {nullptr, "variant", "13", ""},
    {"variant zz", "variant", "zz", VariantUsage},
    {"variant 100", "variant", "100", VariantUsage},
    {"variant", nullptr, nullptr, VariantUsage},
    {"variant 17 19", nullptr, nullptr, VariantUsage},
    {"rate 0.5", "rate", "0.5", ""},
    {"rate 0", "rate", "0", ""},
    {"rate 1000", "rate", "1000", ""},
    {"rate -1", "rate", "-1", RateUsage},
    {"rate 1001", "rate", "1001", RateUsage},
    {"rate x", "rate", "x", RateUsage},
    {"moving on", "moving", nullptr, ""},
    {"moving off", nullptr, nullptr, ""},
    {"moving maybe", nullptr, nullptr, "usage: moving on|off"},
    {"moving", nullptr, nullptr, "usage: moving on|off"},
    {"paced on", "paced", nullptr, ""},
    {"paced off", nullptr, nullptr, ""},
    {"paced 1", nullptr, nullptr, "usage: paced on|off"},
    {"status1 A5", "status1", "A5", ""},
    {"status1 100", "status1", "100", StatusUsage},
    {"status1 g", "status1", "g", StatusUsage},
    {"status2 3", "status2", "3", ""},
    {"status2", nullptr, nullptr, StatusUsage},
    {"status2 -1", "status2", "-1", StatusUsage},
    {"current 1 300", "currents", "300", ""},
    {"current 4 65535", "currents", "250,120,480,65535", ""},
    {"current 2 0", "currents", " 250 , 0 ", ""},
    {"current 5 100", nullptr, nullptr, CurrentUsage},
    {"current 0 100", nullptr, nullptr, CurrentUsage},
    {"current 1 65536", "currents", "65536", CurrentUsage},
    {"current 2 x", "currents", "1,x", CurrentUsage},
    {"current 1", "currents", "", CurrentUsage},
    {nullptr, "currents", "1,2,3,4,5", CurrentUsage},
    {nullptr, "currents", "1,,3", CurrentUsage},
    {"max 2 7", "max", "310,7", ""},
    {"max 1 -1", "max", "-1", CurrentUsage},
    {"uin 2400", "uin", "2400", ""},
    {"uin 65536", "uin", "65536", UinUsage},
    {"uinmin 2395", "uin-min", "2395", ""},
    {"uinmin -1", "uin-min", "-1", UinUsage},
    {"rated 1 6", "rated", "6", ""},
    {"rated 3 15", "rated", "10,10,15", ""},
    {"rated 1 16", "rated", "16", RatedUsage},
    {"rated 4", nullptr, nullptr, RatedUsage},
    {nullptr, "port", "COM1", ""},
    {nullptr, "port", "COM20", ""},
    {nullptr, "port", "COM21", "usage: --port COM1..COM20"},
    {nullptr, "port", "COM0", "usage: --port COM1..COM20"},
    {nullptr, "port", "ttyS0", "usage: --port COM1..COM20"},
    {"port COM1", nullptr, nullptr, "unknown command port"},
    {nullptr, "software", "4.02", ""},
    {nullptr, "software", "12345", ""},
    {nullptr, "seed", "7", ""},
    {nullptr, "seed", "1073741824", ""},
    {nullptr, "seed", "-1", "usage: --seed <0-1073741824>"},
    {nullptr, "seed", "1073741825", "usage: --seed <0-1073741824>"},
    {nullptr, "stdin-control", nullptr, ""},
    {"stdin-control", nullptr, nullptr, "unknown command stdin-control"},
    {"silence", nullptr, nullptr, ""},
    {"silence now", nullptr, nullptr, SilenceUsage},
    {"resume", nullptr, nullptr, ""},
    {"resume 1", nullptr, nullptr, SilenceUsage},
    {"noise 40", nullptr, nullptr, ""},
    {"noise", nullptr, nullptr, "usage: noise <count>"},
    {"noise 100001", nullptr, nullptr, "usage: noise <count>"},
    {"badcheck 2", nullptr, nullptr, ""},
    {"badcheck -1", nullptr, nullptr, FaultUsage},
    {"short 3", nullptr, nullptr, ""},
    {"short x", nullptr, nullptr, FaultUsage},
    {"raw E4 17 05", nullptr, nullptr, ""},
    {"raw e417", nullptr, nullptr, ""},
    {"raw E4 1", nullptr, nullptr, "usage: raw <hex bytes>"},
    {"raw E4 XY", nullptr, nullptr, "usage: raw <hex bytes>"},
    {"raw", nullptr, nullptr, "usage: raw <hex bytes>"},
    {"endpair 18", nullptr, nullptr, ""},
    {"endpair 16", nullptr, nullptr, ""},
    {"endpair 17", nullptr, nullptr, "usage: endpair 16|18"},
    {"telegram", nullptr, nullptr, ""},
    {"telegram now", nullptr, nullptr, "usage: telegram"},
    {"count", nullptr, nullptr, ""},
    {"count 1", nullptr, nullptr, "usage: count"},
    {"vanish", nullptr, nullptr, ""},
    {"vanish now", nullptr, nullptr, "usage: vanish"},
    {"appear", nullptr, nullptr, ""},
    {"appear now", nullptr, nullptr, "usage: appear"},
    {"quit", nullptr, nullptr, ""},
    {"quit now", nullptr, nullptr, "usage: quit"},
    {"config-delay 20", nullptr, nullptr, ""},
    {"config-delay 60001", nullptr, nullptr, DelayUsage},
    {"config-split 5", nullptr, nullptr, ""},
    {"config-split", nullptr, nullptr, DelayUsage},
    {"config-badcheck on", nullptr, nullptr, ""},
    {"config-badcheck maybe", nullptr, nullptr, OnOffConfigUsage},
    {"config-type own", nullptr, nullptr, ""},
    {"config-type 13", nullptr, nullptr, ""},
    {"config-type 1g", nullptr, nullptr, "usage: config-type <hex>|own"},
    {"config-mute off", nullptr, nullptr, ""},
    {"config-mute on off", nullptr, nullptr, OnOffConfigUsage},
    {"config-long 3", nullptr, nullptr, ""},
    {"config-long 1001", nullptr, nullptr, "usage: config-long <extra bytes>"},
    {"config-alter 2 C8", nullptr, nullptr, ""},
    {"config-alter off", nullptr, nullptr, ""},
    {"config-alter 9 00", nullptr, nullptr, "usage: config-alter <byte 0-8> <hex>|off"},
    {"config-alter 1", nullptr, nullptr, "usage: config-alter <byte 0-8> <hex>|off"},
    {"config-show", nullptr, nullptr, ""},
    {"config-show all", nullptr, nullptr, "usage: config-show"},
    {"config-set AA AA D6 AA C0 0F 9F", nullptr, nullptr, ""},
    {"config-set AA AA", nullptr, nullptr, "usage: config-set <7 hex bytes>"},
    {"config-set AA AA D6 AA C0 0F 9G", nullptr, nullptr, "usage: config-set <7 hex bytes>"},
    {"variant 15;config-set 88 88 D6 02 80 08 C0 00 01", nullptr, nullptr, ""},
    {"variant 15;config-set AA AA D6 AA C0 0F 9F", nullptr, nullptr, "usage: config-set <9 hex bytes>"},
    {"config-factory", nullptr, nullptr, ""},
    {"config-factory 17", nullptr, nullptr, "usage: config-factory"},
    {"received", nullptr, nullptr, ""},
    {"received all", nullptr, nullptr, "usage: received"},
    {" ", nullptr, nullptr, "empty command"},
    {"explode", nullptr, nullptr, "unknown command explode"},
};

// Everything a command may have changed that shows on the line or in the module's settings.
QByteArray state(Sim &sim)
{
    // Status telegram, configuration reply and rate are concatenated, then char(bool) adds one 0
    // or 1 byte each for moving, paced and sending. Two modules that differ in any of these give
    // different arrays.
    QByteArray s = sim.statusTelegram() + sim.configurationReply();
    s += QByteArray::number(sim.rate()) + char(sim.moving()) + char(sim.paced()) + char(sim.sending());
    // Faults and answer shapes show in what comes next: a telegram, and the answer to a read.
    Sim copy = sim;
    s += copy.nextStatusTelegram();
    // The copy is fed one fixed request at time 0. Every piece of every answer adds its bytes and
    // its pause in milliseconds, so a changed answer shape or timing shows up in the comparison.
    for (const Sim::Answer &a : copy.receive(QByteArray::fromHex("FFFC"), 0)) {
        for (const Sim::Piece &p : a.pieces)
            s += p.bytes + QByteArray::number(p.pauseMs);
    }
    return s;
}

// Linear search of the command table. Entries without an option (null option) are skipped, and an
// unknown name gives nullptr. parser checks for that, but variantAtStart dereferences the result
// directly.
const Commands::Command *byOption(const QString &option)
{
    for (const Commands::Command &c : Commands::table()) {
        if (c.option && option == QLatin1String(c.option))
            return &c;
    }
    return nullptr;
}

// A list as --help, tools/README.md or the manual page shows it: per section (options,
// commands) the entries' synopsis and words.
struct Entry
{
    QString synopsis;
    QString words;
    // Two entries are equal when both the synopsis and the words match.
    bool operator==(const Entry &o) const { return synopsis == o.synopsis && words == o.words; }
};
using Listing = QList<QList<Entry>>;

// Each line starting "Options:" or "Commands on stdin" opens a new section. Text before the first
// such header and blank lines are dropped, and lines indented by fewer than two spaces are
// ignored. Every entry comes from a line with a two-space indent, and deeper-indented lines add to
// that entry's words.
Listing helpListing(const QString &help)
{
    Listing listing;
    for (const QString &line : help.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Options:")) || line.startsWith(QLatin1String("Commands on stdin"))) {
            listing.append(QList<Entry>{});
        } else if (listing.isEmpty() || line.trimmed().isEmpty()) {
            // Skipping lines before the first header means listing.last() below always has a
            // section.
            continue;
        } else if (line.startsWith(QLatin1String("   "))) {   // words continued
            QString &words = listing.last().last().words;
            words += (words.isEmpty() ? QString() : QStringLiteral(" ")) + line.trimmed();
        } else if (line.startsWith(QLatin1String("  "))) {
            // The synopsis runs from column 2 up to the first double space after the indent, and
            // the rest, trimmed, is the words. For example, "  --seed N  start value" gives
            // synopsis "--seed N" and words "start value". With no double space the whole trimmed
            // line is the synopsis and the words are empty.
            const int gap = int(line.indexOf(QLatin1String("  "), 2));
            listing.last().append(gap < 0 ? Entry{line.trimmed(), QString()}
                                          : Entry{line.mid(2, gap - 2), line.mid(gap).trimmed()});
        }
    }
    return listing;
}

// A file that cannot be opened gives an empty string. listings then fails on the empty text, so a
// missing file and an empty file look the same there.
QString readSource(const char *path)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The tables under "## Options" and "## Commands on stdin"; code marks are not words.
Listing readmeListing(const QString &readme)
{
    Listing listing;
    bool inSection = false;
    // Splits only on pipes not preceded by a backslash, so an escaped "on\|off" stays inside its
    // cell.
    static const QRegularExpression cellBorder(QStringLiteral("(?<!\\\\)\\|"));
    auto plain = [](QString text) {
        // Removes backticks, turns "\|" back into "|" and trims, so the README's markup compares
        // equal to the plain help text.
        return text.remove(QLatin1Char('`')).replace(QLatin1String("\\|"), QLatin1String("|")).trimmed();
    };
    for (const QString &line : readme.split(QLatin1Char('\n'))) {
        // Any "## " heading closes the current section. Only the two exact headings open a new
        // one, and each gets its own list.
        if (line.startsWith(QLatin1String("## "))) {
            inSection = line == QLatin1String("## Options") || line == QLatin1String("## Commands on stdin");
            if (inSection)
                listing.append(QList<Entry>{});
            continue;
        }
        // Only body rows start with "| `". Header and separator rows and rows outside the two
        // sections are skipped, and listing.last() is safe here because inSection implies a list
        // was appended.
        if (!inSection || !line.startsWith(QLatin1String("| `")))
            continue;
        const QStringList cells = line.split(cellBorder);
        // A proper row such as "| `a` | b |" splits into four cells. A row with any other count is
        // kept as a "bad row: " entry, so the comparison fails and shows the line instead of
        // silently dropping it.
        if (cells.size() == 4)   // "", synopsis, words, ""
            listing.last().append(Entry{plain(cells[1]), plain(cells[2])});
        else
            listing.last().append(Entry{QStringLiteral("bad row: ") + line, QString()});
    }
    return listing;
}

// The entries (.TP, a tag line, the words) of OPTIONS and COMMANDS.
Listing manualListing(const QString &page)
{
    Listing listing;
    bool inSection = false;
    bool tagNext = false;
    // A token is either a double-quoted string, captured without its quotes, or a run of
    // non-spaces.
    static const QRegularExpression token(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
    // Turns the escaped "\-" into a plain hyphen.
    auto plain = [](QString text) { return text.replace(QLatin1String("\\-"), QLatin1String("-")); };
    for (const QString &line : page.split(QLatin1Char('\n'))) {
        // Every .SH request resets tagNext, so a .TP at the end of one section never takes a
        // heading as its tag.
        if (line.startsWith(QLatin1String(".SH "))) {
            inSection = line == QLatin1String(".SH OPTIONS") || line == QLatin1String(".SH COMMANDS");
            if (inSection)
                listing.append(QList<Entry>{});
            tagNext = false;
        } else if (!inSection) {
            continue;
        } else if (line == QLatin1String(".TP")) {
            // After .TP the next line is the tag; any other lines up to the next .TP are that
            // entry's words.
            tagNext = true;
        } else if (tagNext) {
            // ".BI "config\-alter " "N HEX|off"": the font macro's arguments, run together.
            QString tag;
            // The macro name up to the first space is dropped. With no space, indexOf gives -1,
            // mid(0) keeps the whole line, and the line is tokenized as it is.
            auto it = token.globalMatch(line.mid(int(line.indexOf(QLatin1Char(' '))) + 1));
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                // Tokens are joined with no separator, so bare words run together and any space in
                // a tag must sit inside quotes. For example, "config\-alter " plus "N HEX|off"
                // becomes "config\-alter N HEX|off", and plain turns that into "config-alter N
                // HEX|off".
                tag += m.captured(1).isNull() ? m.captured(2) : m.captured(1);
            }
            listing.last().append(Entry{plain(tag), QString()});
            tagNext = false;
        } else if (!listing.last().isEmpty() && !line.startsWith(QLatin1Char('.'))) {
            QString &words = listing.last().last().words;
            words += (words.isEmpty() ? QString() : QStringLiteral(" ")) + plain(line);
        }
    }
    return listing;
}

} // namespace

// Qt Test slots covering the command table in four ways: its parser against the case table, case
// coverage for every command, each command's outcome fields, and its --help text against the
// README and the manual page.
class tst_SimulatorCommands : public QObject
{
    Q_OBJECT
private slots:
    void parser_data();
    void parser();
    void everyCommandHasCases();
    void effects_data();
    void effects();
    void variantAtStart();
    void listings_data();
    void listings();
};

void tst_SimulatorCommands::parser_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    for (const Case &c : Cases) {
        // The row name joins the line, " / --" with the option, and the value, so {"rate 0.5",
        // "rate", "0.5"} becomes "rate 0.5 / --rate 0.5".
        const QByteArray name = QByteArray(c.line ? c.line : "") + (c.option ? QByteArray(" / --") + c.option : "")
            + (c.value ? QByteArray(" ") + c.value : "");
        // A missing line becomes a null QString, which parser tells apart with isNull. The line "
        // " stays non-null, so it still runs as a stdin line.
        QTest::newRow(name.constData()) << (c.line ? QString::fromUtf8(c.line) : QString())
                                        << QString::fromUtf8(c.option) << QString::fromUtf8(c.value)
                                        << QString::fromUtf8(c.error);
    }
}

// A line is answered with the error (or ok) and a refused one changes nothing; an option
// gives the same error, and when both are accepted they leave the module alike.
void tst_SimulatorCommands::parser()
{
    QFETCH(QString, line);
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(QString, error);

    Sim byLine;
    if (!line.isNull()) {
        // Every part before the last ';' is setup that must be accepted. Only the last part is
        // judged against the expected error.
        QStringList lines = line.split(QLatin1Char(';'));
        const QString last = lines.takeLast();
        for (const QString &setup : lines)
            QVERIFY2(Commands::run(byLine, setup).error.isEmpty(), qPrintable(setup));
        // The snapshot is taken after setup, so a refused last command is checked against the
        // state the setup left.
        const QByteArray before = state(byLine);
        const Commands::Outcome out = Commands::run(byLine, last);
        QCOMPARE(out.error, error);
        if (!error.isEmpty()) {
            // A refused command must leave the module as it was, print nothing and have no effect.
            QCOMPARE(state(byLine), before);
            QVERIFY(out.lines.isEmpty());
            QCOMPARE(out.effect, Commands::Outcome::NoEffect);
        }
    }
    // Rows with only a stdin line end here.
    if (option.isEmpty())
        return;
    const Commands::Command *command = byOption(option);
    QVERIFY(command);
    // Declared after the lookup, because from here on the name byOption means this Sim rather than
    // the function. It starts fresh, which is why rows with setup lines carry no option.
    Sim byOption;
    Commands::Start start;
    // applyOption returns the error text, empty when accepted, which must equal the line's.
    QCOMPARE(Commands::applyOption(byOption, start, *command, value), error);
    // States are compared only when there is a line and both sides accepted.
    if (!line.isNull() && error.isEmpty())
        QCOMPARE(state(byOption), state(byLine));
}

// Each command of the table has an accepted and a refused case in the table above, as an
// option and on stdin where it is both (a flag and --software accept anything).
void tst_SimulatorCommands::everyCommandHasCases()
{
    for (const Commands::Command &c : Commands::table()) {
        // Each command needs a handler, and its help and usage texts must have at least one
        // character.
        QVERIFY(c.handler && *c.help && *c.usage);
        QVERIFY(c.name || c.option);
        bool lineGood = false, lineBad = false, optionGood = false, optionBad = false;
        for (const Case &k : Cases) {
            // The command word is the first word of the last ';' part, so "variant 15;config-set
            // 88 ..." counts for config-set.
            const QString first = k.line ? QString::fromUtf8(k.line).section(QLatin1Char(';'), -1).section(QLatin1Char(' '), 0, 0)
                                         : QString();
            if (c.name && first == QLatin1String(c.name))
                (*k.error ? lineBad : lineGood) = true;
            if (c.option && k.option && qstrcmp(k.option, c.option) == 0)
                (*k.error ? optionBad : optionGood) = true;
        }
        const QString name = QLatin1String(c.name ? c.name : c.option);
        // Option-only commands without a value (flags), and the software option, have no refused
        // option case to require.
        const bool acceptsAnything = !c.name && (!c.optionValue || name == QLatin1String("software"));
        QVERIFY2(!c.name || (lineGood && lineBad), qPrintable(name));
        // An option needs an accepted option case and some refusal. For example, moving has only
        // an accepted option row, but "moving maybe" on stdin counts as its refusal.
        QVERIFY2(!c.option || (optionGood && (optionBad || acceptsAnything || (c.name && lineBad))),
                 qPrintable(name));
    }
}

// Each row gives a line run on a fresh module and the Outcome fields it must yield: effect,
// statusNow, burst size in bytes, pacing, and output line count.
void tst_SimulatorCommands::effects_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("effect");
    QTest::addColumn<bool>("statusNow");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("paced");
    QTest::addColumn<int>("lines");

    using O = Commands::Outcome;
    // statusNow asks for the next telegram at once. A refused rate, or a change like rated, leaves
    // it false.
    QTest::newRow("rate: the next telegram at once") << "rate 5" << int(O::NoEffect) << true << 0 << false << 0;
    QTest::newRow("resume: the next telegram at once") << "resume" << int(O::NoEffect) << true << 0 << false << 0;
    QTest::newRow("rated keeps the schedule") << "rated 1 5" << int(O::NoEffect) << false << 0 << false << 0;
    QTest::newRow("a refused rate keeps the schedule") << "rate x" << int(O::NoEffect) << false << 0 << false << 0;
    QTest::newRow("raw: one burst") << "raw E4 17 05" << int(O::Send) << false << 3 << false << 0;
    // noise 40 gives 40 bytes and marks them to be sent paced, while raw's bytes go as one burst.
    QTest::newRow("noise: paced") << "noise 40" << int(O::Send) << false << 40 << true << 0;
    QTest::newRow("vanish") << "vanish" << int(O::Vanish) << false << 0 << false << 0;
    QTest::newRow("appear") << "appear" << int(O::Appear) << false << 0 << false << 0;
    QTest::newRow("quit") << "quit" << int(O::Quit) << false << 0 << false << 0;
    // Each of these answers with exactly one output line and no other effect.
    QTest::newRow("telegram") << "telegram" << int(O::NoEffect) << false << 0 << false << 1;
    QTest::newRow("count") << "count" << int(O::NoEffect) << false << 0 << false << 1;
    QTest::newRow("config-show") << "config-show" << int(O::NoEffect) << false << 0 << false << 1;
}

void tst_SimulatorCommands::effects()
{
    QFETCH(QString, line);
    QFETCH(int, effect);
    QFETCH(bool, statusNow);
    QFETCH(int, bytes);
    QFETCH(bool, paced);
    QFETCH(int, lines);

    Sim sim;
    const Commands::Outcome out = Commands::run(sim, line);
    // The effect is compared as an int because the data column stores the enum as int.
    QCOMPARE(int(out.effect), effect);
    QCOMPARE(out.statusNow, statusNow);
    QCOMPARE(int(out.bytes.size()), bytes);
    QCOMPARE(out.paced, paced);
    QCOMPARE(int(out.lines.size()), lines);
}

// As an option the variant is the module the simulator starts as, with that variant's rated
// currents and factory configuration; on stdin only the type byte changes.
void tst_SimulatorCommands::variantAtStart()
{
    Sim started;
    Commands::Start start;
    // As an option, variant 11 must make the module equal in every state() part to one built
    // directly with type 0x11.
    QCOMPARE(Commands::applyOption(started, start, *byOption(QStringLiteral("variant")), QStringLiteral("11")), QString());
    Sim made(0x11);
    QCOMPARE(state(started), state(made));

    Sim switched;
    QVERIFY(Commands::run(switched, QStringLiteral("variant 11")).error.isEmpty());
    QCOMPARE(switched.typeByte(), quint8(0x11));
    // On stdin the rated currents and configuration stay those of a default module.
    QCOMPARE(switched.readings().rated, Sim().readings().rated);
    QCOMPARE(switched.configuration(), Sim().configuration());

    // The same start record and module are reused. These options fill fields of Start rather than
    // the module.
    QCOMPARE(Commands::applyOption(started, start, *byOption(QStringLiteral("port")), QStringLiteral("COM7")), QString());
    // The flag takes an empty value and only sets stdinControl.
    QCOMPARE(Commands::applyOption(started, start, *byOption(QStringLiteral("stdin-control")), QString()), QString());
    QCOMPARE(start.port, 7);
    QVERIFY(start.stdinControl);
}

void tst_SimulatorCommands::listings_data()
{
    QTest::addColumn<QString>("file");
    // Each row's path comes from a compile-time macro and is read at run time.
    QTest::newRow("tools/README.md") << QStringLiteral(SIMULATOR_README);
    QTest::newRow("manual page") << QStringLiteral(SIMULATOR_MANUAL);
}

// --help, tools/README.md and the manual page list the same options and commands, in the
// same order, with the same words.
void tst_SimulatorCommands::listings()
{
    QFETCH(QString, file);
    const Listing help = helpListing(Commands::help());
    // --help must yield exactly the options section and the commands section.
    QCOMPARE(help.size(), 2);
    // The lower bounds stop two nearly empty parses from passing as equal.
    QVERIFY(help[0].size() > 10 && help[1].size() > 20);

    const QString text = readSource(file.toUtf8().constData());
    QVERIFY2(!text.isEmpty(), qPrintable(file));
    // The file's extension picks the parser: .md for the README table, anything else for the
    // manual page.
    const Listing other = file.endsWith(QLatin1String(".md")) ? readmeListing(text) : manualListing(text);
    QCOMPARE(other.size(), help.size());
    for (int s = 0; s < help.size(); ++s) {
        // Runs to the longer list. value(i) gives an empty Entry past the end, so a missing or
        // extra entry fails as a mismatch against empty strings rather than reading out of range.
        for (int i = 0; i < std::max(help[s].size(), other[s].size()); ++i) {
            const Entry h = help[s].value(i);
            const Entry o = other[s].value(i);
            QCOMPARE(o.synopsis, h.synopsis);
            QCOMPARE(o.words, h.words);
        }
    }
}

// Builds main with a QCoreApplication, so the tests run without a GUI.
QTEST_GUILESS_MAIN(tst_SimulatorCommands)
#include "tst_simulatorcommands.moc"
