/*
 * Carries out efusectl's commands without windows: monitor, info, read, write and ports, while
 * serve is handed on to the service. Every command opens the serial line itself and waits in a
 * local event loop, so its steps run one after the other. Read, write and info first find the
 * module's variant, either given or heard in status telegrams. They then build the two-port or
 * single-port module, drive ConfigMachinery through transact and turn the outcome into an exit
 * status. With --mqtt, read and write go instead through a running service's broker in
 * throughServe. Messages go to stderr and data goes to stdout.
 */
#include "cli/commands.h"

#include "serve/configcompare.h"
#include "serve/configfilecheck.h"
#include "cli/configinput.h"
#include "cli/exitstatus.h"
#include "cli/efusectltexts.h"
#include "cli/ports.h"
#include "link/monitorrecord.h"
#include "config/configfile.h"
#include "config/configmessages.h"
#include "config/configmachinery.h"
#include "link/linereceiver.h"
#include "link/monitorport.h"
#include "link/portnames.h"
#include "link/serialline.h"
#include "link/statustelegram.h"
#include "parameter/twoportfile.h"
#include "parameter/twoportmodule.h"
#include "parameter/twoporttelegram.h"
#include "parameter2/singleportfile.h"
#include "parameter2/singleportmodule.h"
#include "parameter2/singleporttelegram.h"
#include "serve/configexchange.h"
#include "serve/mqttclient.h"
#include "serve/topics.h"
#include "serve/serveoptions.h"
#include "serve/service.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUuid>
#include <csignal>
#include <cstdio>
#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace commands {

namespace {

using efusectltext::tr;

// Written only by the signal handler, which is why it is a volatile sig_atomic_t. The loops check
// it between reads.
volatile std::sig_atomic_t interrupted = 0;

void onSignal(int)
{
    interrupted = 1;
}

// Ctrl+C and a polite kill end a monitor run after the record being written.
void catchInterrupts()
{
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

// Every message is prefixed with the program name and goes to stderr, so that stdout carries only
// data.
void message(const QString &text)
{
    std::fprintf(stderr, "efusectl: %s\n", qPrintable(text));
}

// Flushed after each write, so that a reader on a pipe gets every record as soon as it is made.
void out(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// One read of the line, waiting for it in an event loop of its own (nothing else runs here).
QByteArray readLine(SerialLine &line, int maxBytes, int gapMs, int totalMs)
{
    QByteArray bytes;
    QEventLoop loop;
    QObject::connect(&line, &SerialLine::readFinished, &loop, [&](const QByteArray &got) {
        bytes = got;
        loop.quit();
    });
    // The connection is made before the read starts, so the finishing signal cannot be missed.
    line.startRead(maxBytes, gapMs, totalMs);
    loop.exec();
    return bytes;
}

// Why the line would not open, in words (absent, permission denied, held by whom, not a
// serial port).
// Whether a process is efusectl serve (its command line, where the system shows it).
bool isServe(qint64 pid)
{
    // The kernel gives a process's arguments NUL-separated in this file. If it cannot be opened,
    // for example because the process has gone, the answer is false.
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> arguments = file.readAll().split('\0');
    // Needs at least two arguments: the first ends in "efusectl" and the second is exactly
    // "serve".
    return arguments.size() > 1 && arguments.first().endsWith("efusectl") && arguments.at(1) == "serve";
}

// Describes the last failed open and adds a hint for the first holder that is a running serve.
QString portText(const invocation::Invocation &inv, const SerialLine &line)
{
    const portdiagnosis::Diagnosis d = portdiagnosis::diagnoseOpenFailure(line.openedPath(), line.lastOpenFailure());
    QString text = tr(efusectltext::PortUnusable).arg(inv.portArgument, line.openedPath(), portdiagnosis::reason(d));
    // A running service offers the module's configuration through its broker.
    for (const portdiagnosis::Holder &h : d.holders) {
        if (isServe(h.pid))
            return text + QLatin1Char(' ') + tr(efusectltext::HeldByServe).arg(h.pid);
    }
    return text;
}

int monitor(const invocation::Invocation &inv)
{
    SerialLine line;
    if (!line.open(inv.portDeviceName)) {
        message(portText(inv, line));
        return ExitPortUnusable;
    }
    const bool csv = inv.format == invocation::Format::Csv;
    if (csv)
        out(monitorrecord::csvHeader());

    LineReceiver receiver;
    const LineReceiver::Counters &counters = receiver.counters();
    QElapsedTimer clock;
    clock.start();
    // Seconds are turned into milliseconds in qint64, so that a large --seconds cannot overflow
    // int. A value of 0 means no time limit.
    const qint64 endMs = qint64(inv.seconds) * 1000;
    // A count of 0 means no limit on records.
    const auto counted = [&] { return inv.count > 0 && counters.accepted >= inv.count; };
    while (!interrupted && !counted() && (endMs == 0 || clock.elapsed() < endMs)) {
        // The main window's read: at most 120 ms, so an interrupt is seen soon.
        const QByteArray bytes = readLine(line, MonitorPort::ReadSize, MonitorPort::ReadGapMs, MonitorPort::ReadTotalMs);
        for (const char b : bytes) {
            // Checked after each byte, so exactly count records are printed: with --count 3, four
            // telegrams in one read still print only three.
            if (counted())
                break;
            const std::optional<status::Decoded> d = receiver.take(quint8(b));
            if (d && d->outcome == status::Decoded::Valid)
                out(csv ? monitorrecord::csvLine(d->record) : monitorrecord::jsonLine(d->record));
        }
    }
    const qint64 records = counters.accepted;
    // Dropped frames are the rejected ones plus the cut ones, and each number is also given on its
    // own.
    message(tr(efusectltext::DroppedFrames).arg(records).arg(counters.rejected + counters.cut).arg(counters.rejected).arg(counters.cut));
    // A run with no accepted telegram ends as no answer, even if bytes arrived.
    if (records == 0) {
        message(tr(efusectltext::NoTelegram));
        return ExitNoAnswer;
    }
    return ExitDone;
}

// How long read and write listen for a status telegram to learn the module's variant.
constexpr int LearnVariantMs = 2000;
// The first attempt and every retry of the dialogs' protocol.
constexpr int Attempts = 1 + RetryProtocol::MaxRetries;

// What the status telegrams told: the variant (from the first frame whose type byte
// passes, as for the main window) and the first accepted telegram.
struct Heard
{
    // Set by listen() when its own open succeeds; when it is false the other fields stay empty.
    bool portUsable = false;
    QString portProblem;   // why not, when it is not
    std::optional<ModuleVariant> variant;
    std::optional<monitorrecord::Record> record;
};

// Listens until a frame has named the variant (and, when wanted, one was accepted whole),
// at most timeoutMs.
Heard listen(const invocation::Invocation &inv, int timeoutMs, bool wantRecord)
{
    Heard heard;
    SerialLine line;
    heard.portUsable = line.open(inv.portDeviceName);
    if (!heard.portUsable) {
        heard.portProblem = portText(inv, line);
        return heard;
    }
    LineReceiver receiver;
    QElapsedTimer clock;
    clock.start();
    while (!interrupted && clock.elapsed() < timeoutMs) {
        // Each read is capped at the time that is left: with 2000 ms allowed and 1950 ms gone, the
        // read waits at most 50 ms.
        const int left = timeoutMs - int(clock.elapsed());
        const QByteArray bytes = readLine(line, MonitorPort::ReadSize, MonitorPort::ReadGapMs,
                                          std::min(left, MonitorPort::ReadTotalMs));
        receiver.take(bytes, [&](const status::Decoded &d) {
            // Ignored frames name no variant, so they count for nothing here.
            if (d.outcome == status::Decoded::Ignored)
                return;
            // The first frame that is not ignored sets the variant, even when it is not accepted
            // whole.
            if (!heard.variant)
                heard.variant = d.variant;
            if (!heard.record && d.outcome == status::Decoded::Valid)
                heard.record = d.record;
        });
        // Without wantRecord, the variant alone ends the listening.
        if (heard.variant && (heard.record || !wantRecord))
            break;
    }
    return heard;
}

// Why the port cannot be opened; empty when it can.
QString portProblem(const invocation::Invocation &inv)
{
    // Opens the line only to test it, giving the same diagnosis that a failed open would.
    SerialLine line;
    return line.open(inv.portDeviceName) ? QString() : portText(inv, line);
}

// The real serial line, with a note on stderr before every retry when stderr is a terminal.
class ProgressLine : public SerialLine
{
public:
    // Every open counts as one attempt. From the second on, a note "n of Attempts" ends in \r, so
    // the next note overwrites it on the terminal.
    bool open(const QString &deviceName) override
    {
        if (attempts_ > 0 && showProgress_)
            std::fprintf(stderr, "%s\r", qPrintable(tr(efusectltext::AttemptFailed).arg(attempts_).arg(Attempts)));
        ++attempts_;
        return SerialLine::open(deviceName);
    }

    int attempts() const { return attempts_; }
    // Ends the overwritten notes with a newline only if one was printed, and resets the count for
    // the next series.
    void endProgress()
    {
        if (attempts_ > 1 && showProgress_)
            std::fputc('\n', stderr);
        attempts_ = 0;
    }

private:
    int attempts_ = 0;
#ifdef Q_OS_UNIX
    // Decided once for each line: notes appear only when stderr is a terminal.
    const bool showProgress_ = ::isatty(STDERR_FILENO);
#else
    const bool showProgress_ = false;
#endif
};

// One read or write series of the dialogs' protocol: the first attempt, then up to 12
// retries 500 ms apart. True when a reply was accepted or the write acknowledged.
bool transact(ConfigMachinery &machinery, ProgressLine &line, bool read)
{
    // done catches a series that finishes before exec() is reached, which would otherwise leave
    // the loop waiting.
    bool done = false;
    bool success = false;
    QEventLoop loop;
    const auto end = [&](bool ok) {
        done = true;
        success = ok;
        loop.quit();
    };
    // With the loop as context, the connections end when the loop is destroyed at return, so a
    // later series never calls this one's lambdas.
    QObject::connect(&machinery.protocol(), &RetryProtocol::transactionFinished, &loop, end);
    // A write refused for an empty field sends nothing and ends no series.
    QObject::connect(&machinery.protocol(), &RetryProtocol::attemptFinished, &loop, [&](RetryProtocol::Outcome o) {
        if (o == RetryProtocol::Outcome::Refused)
            end(false);
    });
    if (read)
        machinery.read();
    else
        machinery.write();
    if (!done)
        loop.exec();
    // Runs on success and on failure alike, so an unfinished progress line is always closed.
    line.endProgress();
    return success;
}

QString familyName(ModuleFamily family)
{
    return tr(family == ModuleFamily::TwoPort ? efusectltext::FamilyTwoPort : efusectltext::FamilySinglePort);
}

// After a failed read: a well-formed reply of the other family tells that the module is
// not of the family the variant named.
int failedRead(const QByteArray &lastReply, ModuleFamily family)
{
    // Asks whether the last reply is valid for the other family: a single-port read checks it as
    // two-port, and the other way round.
    const bool other = family == ModuleFamily::SinglePort ? twoporttelegram::isAccepted(lastReply)
                                                    : singleporttelegram::checkReply(lastReply).accepted();
    if (other) {
        message(tr(efusectltext::OtherFamilyReply)
                    .arg(familyName(family == ModuleFamily::SinglePort ? ModuleFamily::TwoPort : ModuleFamily::SinglePort),
                         familyName(family)));
        return ExitOtherFamily;
    }
    message(tr(efusectltext::NoAnswer).arg(Attempts));
    return ExitNoAnswer;
}

// The variant given or learnt; an exit status when there is none.
std::optional<int> findVariant(const invocation::Invocation &inv, ModuleVariant &variant)
{
    // A variant that is given still has its port tried, so an unusable port gives the same exit
    // status as when the variant is learnt.
    if (inv.variant) {
        if (const QString problem = portProblem(inv); !problem.isEmpty()) {
            message(problem);
            return ExitPortUnusable;
        }
        variant = *inv.variant;
        return std::nullopt;
    }
    const Heard heard = listen(inv, LearnVariantMs, false);
    if (!heard.portUsable) {
        message(heard.portProblem);
        return ExitPortUnusable;
    }
    if (!heard.variant) {
        // The wait is shown in seconds: 2000 / 1000 = 2.
        message(tr(efusectltext::SilentLine).arg(inv.portArgument).arg(LearnVariantMs / 1000));
        return ExitNoAnswer;
    }
    variant = *heard.variant;
    return std::nullopt;
}

// Writes the file as the dialog's save does: to FILE through a temporary file, or to stdout
// (no FILE, or "-").
int putOut(const std::optional<QByteArray> &contents, const QStringList &emptyFields, const QString &outputFile)
{
    // The contents are missing when fields are empty, and those fields are named in the message.
    if (!contents) {
        message(tr(efusectltext::FileIncomplete).arg(emptyFields.join(QStringLiteral(", "))));
        return ExitFileError;
    }
    if (outputFile.isEmpty() || outputFile == QLatin1String("-")) {
        out(*contents);
        return ExitDone;
    }
    QString reason;
    if (!configfile::save(outputFile, *contents, &reason)) {
        message(tr(efusectltext::OutputNotWritten).arg(outputFile, reason));
        return ExitFileError;
    }
    return ExitDone;
}

// Learns the variant, picks the family's module, reads the configuration and writes it out as a
// file.
int read(const invocation::Invocation &inv, Language language)
{
    ModuleVariant variant{};
    if (const auto status = findVariant(inv, variant))
        return *status;
    ProgressLine line;
    const auto family = familyOf(variant);
    if (family == ModuleFamily::TwoPort) {
        TwoPortModule module;
        ConfigMachinery c(module, line, [&inv] { return inv.portDeviceName; });
        c.protocol().setLanguageSource([language] { return language; });
        if (!transact(c, line, true))
            return failedRead(c.configReply(), family);
        return putOut(twoportfile::contents(module.config()), configfilecheck::emptyFields(module.config()),
                      inv.outputFile);
    }
    // SinglePortModule keeps the variant in a SharedState, so a local one serves here.
    SharedState state;   // the module's variant
    SinglePortModule module(state);
    ConfigMachinery c(module, line, [&inv] { return inv.portDeviceName; });
    c.protocol().setLanguageSource([language] { return language; });
    // The module must be opened for the variant before the read, as in the dialog.
    module.open(variant);
    if (!transact(c, line, true))
        return failedRead(c.configReply(), family);
    return putOut(singleportfile::contents(module.config()), configfilecheck::emptyFields(module.config()),
                  inv.outputFile);
}

// Turns a load result into its message and exit status; a loaded file gives ExitDone.
int fileRejected(const configfilecheck::Result &r, const configinput::Input &input, ModuleFamily family)
{
    using configfilecheck::Result;
    switch (r.kind) {
    case Result::Loaded:
        return ExitDone;
    case Result::FileError:
        message(configinput::describeError(input, family, r.errorCode));
        return ExitFileError;
    case Result::NotHexadecimal:
        message(configinput::describeNotHexadecimal(input, r.invalidText));
        return ExitFileError;
    case Result::Incomplete:
        message(input.name + QStringLiteral(": ")
                + tr(efusectltext::FileIncomplete).arg(r.emptyFields.join(QStringLiteral(", "))));
        return ExitFileError;
    case Result::OtherFamily: {
        const ModuleFamily other = family == ModuleFamily::SinglePort ? ModuleFamily::TwoPort : ModuleFamily::SinglePort;
        message(tr(efusectltext::OtherFamilyFile)
                    .arg(input.name, familyName(other), familyName(family), QStringLiteral("C%1").arg(r.errorCode)));
        return ExitOtherFamily;
    }
    }
    // Reached only for a kind that the switch does not name.
    return ExitFileError;
}

// Each difference goes to stdout as one line, and the summary goes to stderr.
template <typename Config>
int verified(const Config &written, const Config &read)
{
    const QList<configcompare::Difference> differences = configcompare::compare(written, read);
    for (const configcompare::Difference &d : differences)
        out((tr(efusectltext::Difference).arg(d.field, d.written, d.read) + QLatin1Char('\n')).toUtf8());
    if (differences.isEmpty()) {
        message(tr(efusectltext::Verified));
        return ExitDone;
    }
    message(tr(efusectltext::VerifyDifferences).arg(differences.size()));
    return ExitVerifyDifferences;
}

// Loads, writes and, with --verify, reads back with the module's family.
template <typename Module, typename Load>
int writeWith(Module &module, ProgressLine &line, const invocation::Invocation &inv, Language language,
              const configinput::Input &input, ModuleFamily family, Load load)
{
    ConfigMachinery c(module, line, [&inv] { return inv.portDeviceName; });
    c.protocol().setLanguageSource([language] { return language; });
    // The file is loaded before any transaction, so a rejected file never reaches the port.
    const configfilecheck::Result loaded = load(module.config());
    if (!loaded.ok())
        return fileRejected(loaded, input, family);
    if (!transact(c, line, false)) {
        message(tr(efusectltext::NoAnswer).arg(Attempts));
        return ExitNoAnswer;
    }
    message(tr(efusectltext::Written));
    if (!inv.verify)
        return ExitDone;
    // A copy is kept, because the read back overwrites module.config().
    const auto written = module.config();
    if (!transact(c, line, true))
        return failedRead(c.configReply(), family);
    return verified(written, module.config());
}

int write(const invocation::Invocation &inv, Language language)
{
    // Read first: standard input is taken before the port, and a FIFO is never opened.
    const configinput::Input input = configinput::read(inv.configFile);
    ModuleVariant variant{};
    if (const auto status = findVariant(inv, variant))
        return *status;
    ProgressLine line;
    const auto family = familyOf(variant);
    if (family == ModuleFamily::TwoPort) {
        TwoPortModule module;
        return writeWith(module, line, inv, language, input, family, [&](TwoPortConfig &config) {
            return configfilecheck::loadTwoPort(input.lines, config);
        });
    }
    SharedState state;   // the module's variant
    SinglePortModule module(state);
    module.open(variant);
    return writeWith(module, line, inv, language, input, family, [&](SinglePortConfig &config) {
        // A single-port file is checked against the variant, so the variant must be known before
        // loading.
        return configfilecheck::loadSinglePort(input.lines, variant, config);
    });
}


// --- Through a running efusectl serve: its broker, the module's name ---

// How long the service may take: the retries of a read, a write and a read back, with room.
constexpr int ServeResultMs = 60000;
// How long the retained configuration may take to come after subscribing.
constexpr int ServedConfigMs = 5000;

// What a refusal of the service means for the caller.
int refusedStatus(const QString &reason)
{
    // The longer prefix is tested first, because "file: a " also starts with "file:". "file: a …"
    // gives ExitOtherFamily, any other "file:" reason gives ExitFileError, and every other reason
    // counts as an unusable port.
    if (reason.startsWith(QLatin1String("file: a ")))
        return ExitOtherFamily;
    if (reason.startsWith(QLatin1String("file:")))
        return ExitFileError;
    return ExitPortUnusable;
}

// Reads or writes through the service. It subscribes to the configuration and result topics, sends
// one request tagged with a fresh id, and ends on the matching result, on a broker failure or on a
// timeout.
int throughServe(const invocation::Invocation &inv)
{
    const bool write = inv.command == invocation::Command::Write;
    // Read first, as on a local port: standard input is taken before anything else.
    const configinput::Input input = write ? configinput::read(inv.configFile) : configinput::Input{};
    QString why;
    const std::optional<serveoptions::Broker> broker = serveoptions::parseBroker(inv.mqtt, &why);
    if (!broker) {
        message(why);
        return ExitUsage;
    }
    MqttClient::Settings settings;
    settings.host = broker->host;
    settings.port = broker->port;
    settings.tls = broker->tls;
    settings.caFile = inv.caFile;
    settings.user = broker->user;
    settings.password = broker->password;
    settings.protocolVersion = inv.mqttVersion;
    // A password file takes the place of any password given with the broker.
    if (!inv.passwordFile.isEmpty()) {
        const std::optional<QString> password = serveoptions::passwordFromFile(inv.passwordFile, &why);
        if (!password) {
            message(why);
            return ExitUsage;
        }
        settings.password = *password;
    }
    const QString brokerName = QStringLiteral("%1:%2").arg(broker->host).arg(broker->port);
    const QString base = topics::module(inv.topic, inv.portArgument);
    const QString configTopic = topics::config(base);
    const QString resultTopic = topics::configResult(base);
    // A fresh id for each run, so results that answer other clients' requests are ignored.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);

    MqttClient client(settings);
    client.subscribe(configTopic, 1);
    client.subscribe(resultTopic, 1);
    QEventLoop loop;
    int status = ExitNoAnswer;
    bool ended = false;
    const auto end = [&](int s) {
        // std::exchange makes end() take effect once: the first status wins and later calls change
        // nothing.
        if (std::exchange(ended, true))
            return;
        status = s;
        loop.quit();
    };
    std::optional<QJsonObject> config;   // the latest published configuration
    bool connected = false;
    bool sent = false;
    QTimer waitConfig;
    waitConfig.setSingleShot(true);
    QTimer deadline;
    deadline.setSingleShot(true);

    // sent and ended let only one request go out. A read asks at once; a write first needs the
    // published configuration to learn the variant.
    const auto send = [&] {
        if (sent || ended)
            return;
        if (!write) {
            sent = true;
            client.publish(topics::configGet(base),
                           QJsonDocument(QJsonObject{{QStringLiteral("id"), id}}).toJson(QJsonDocument::Compact), 1, false);
            deadline.start(ServeResultMs);
            return;
        }
        // The file checked as on a local port, for the variant the service reads.
        const std::optional<ModuleVariant> variant = variantFromName(config->value(QStringLiteral("variant")).toString());
        if (!variant) {
            message(tr(efusectltext::NoServedConfig).arg(configTopic));
            end(ExitNoAnswer);
            return;
        }
        const ModuleFamily family = familyOf(*variant);
        configfilecheck::Result loaded;
        if (family == ModuleFamily::TwoPort) {
            TwoPortConfig c;
            loaded = configfilecheck::loadTwoPort(input.lines, c);
        } else {
            SinglePortConfig c;
            loaded = configfilecheck::loadSinglePort(input.lines, *variant, c);
        }
        if (!loaded.ok()) {
            end(fileRejected(loaded, input, family));
            return;
        }
        sent = true;
        const QJsonObject request{{QStringLiteral("id"), id},
                                  {QStringLiteral("file"), QString::fromLatin1(configfile::contents(input.lines))}};
        client.publish(topics::configSet(base), QJsonDocument(request).toJson(QJsonDocument::Compact), 1,
                       false);
        deadline.start(ServeResultMs);
    };
    const auto finished = [&](const QJsonObject &result) {
        const QString word = result.value(QStringLiteral("result")).toString();
        const QString reason = result.value(QStringLiteral("reason")).toString();
        if (word == QLatin1String(ConfigOutcome::Failed)) {
            message(tr(efusectltext::NoAnswer).arg(Attempts));
            end(ExitNoAnswer);
            return;
        }
        if (word != QLatin1String(ConfigOutcome::Ok) && word != QLatin1String(ConfigOutcome::Mismatch)) {
            message(tr(efusectltext::ServeRefused).arg(reason));
            end(refusedStatus(reason));
            return;
        }
        // A read takes its file from the latest configuration message. If that has no file text,
        // putOut reports the field "?".
        if (!write) {
            const QJsonValue file = config ? config->value(QStringLiteral("file")) : QJsonValue();
            end(putOut(file.isString() ? std::optional<QByteArray>(file.toString().toLatin1()) : std::nullopt,
                       {QStringLiteral("?")}, inv.outputFile));
            return;
        }
        message(tr(efusectltext::Written));
        // The service reads back every write; --verify says so as on a local port.
        if (word == QLatin1String(ConfigOutcome::Ok)) {
            if (inv.verify)
                message(tr(efusectltext::Verified));
            end(ExitDone);
            return;
        }
        // A mismatch reason lists the differences separated by "; ": "a; b" prints two lines and
        // counts 2.
        const QStringList differences = reason.split(QStringLiteral("; "));
        for (const QString &d : differences)
            out((d + QLatin1Char('\n')).toUtf8());
        message(tr(efusectltext::VerifyDifferences).arg(differences.size()));
        end(ExitVerifyDifferences);
    };

    // Once connected, a read sends at once and a write sends if a configuration has already come;
    // otherwise the write waits ServedConfigMs for one.
    QObject::connect(&client, &MqttClient::connected, &loop, [&] {
        connected = true;
        if (!write || config)
            send();
        else
            waitConfig.start(ServedConfigMs);
    });
    QObject::connect(&client, &MqttClient::connectionFailed, &loop, [&](const QString &reason) {
        message(tr(efusectltext::BrokerUnreachable).arg(brokerName, reason));
        end(ExitNoAnswer);
    });
    QObject::connect(&client, &MqttClient::messageReceived, &loop, [&](const MqttClient::Message &m) {
        const QJsonObject o = QJsonDocument::fromJson(m.payload).object();
        // Each configuration message replaces the stored one. A write sends on the first one after
        // connecting, and send()'s guard stops any repeat.
        if (m.topic == configTopic) {
            config = o;
            if (write && connected)
                send();
        } else if (m.topic == resultTopic && sent && o.value(QStringLiteral("id")).toString() == id) {
            finished(o);
        }
    });
    QObject::connect(&waitConfig, &QTimer::timeout, &loop, [&] {
        message(tr(efusectltext::NoServedConfig).arg(configTopic));
        end(ExitNoAnswer);
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        message(tr(efusectltext::NoServeResult).arg(ServeResultMs / 1000));
        end(ExitNoAnswer);
    });
    if (!client.start(&why)) {
        message(tr(efusectltext::BrokerUnreachable).arg(brokerName, why));
        return ExitNoAnswer;
    }
    // end() may already have run while the client started; the loop is then skipped.
    if (!ended)
        loop.exec();
    client.finish({}, 1000);
    return status;
}

// Needs one whole accepted telegram for the variant and rated currents, then reads the
// configuration to learn the software version.
int info(const invocation::Invocation &inv, Language language)
{
    const Heard heard = listen(inv, LearnVariantMs, true);
    if (!heard.portUsable) {
        message(heard.portProblem);
        return ExitPortUnusable;
    }
    if (!heard.record) {
        message(tr(efusectltext::SilentLine).arg(inv.portArgument).arg(LearnVariantMs / 1000));
        return ExitNoAnswer;
    }
    const monitorrecord::Record &r = *heard.record;
    ProgressLine line;
    const auto family = familyOf(r.variant);
    QString version;
    if (family == ModuleFamily::TwoPort) {
        TwoPortModule module;
        ConfigMachinery c(module, line, [&inv] { return inv.portDeviceName; });
        c.protocol().setLanguageSource([language] { return language; });
        if (!transact(c, line, true))
            return failedRead(c.configReply(), family);
        version = module.versionText(c.configReply());
    } else {
        SharedState state;   // the module's variant
        SinglePortModule module(state);
        ConfigMachinery c(module, line, [&inv] { return inv.portDeviceName; });
        c.protocol().setLanguageSource([language] { return language; });
        module.open(r.variant);
        if (!transact(c, line, true))
            return failedRead(c.configReply(), family);
        version = module.versionText(c.configReply());
    }
    // "SW: 1.07": the dialog's label text; the version is what follows the prefix.
    version = version.mid(4);
    // The type byte as two lowercase hex digits, zero-padded: 5 gives "05" and 0x1a gives "1a".
    const QString type = QStringLiteral("%1").arg(typeByte(r.variant), 2, 16, QLatin1Char('0'));
    if (inv.format == invocation::Format::Json) {
        QJsonArray rated;
        // Only as many rated values as the telegram has channels are given.
        for (int ch = 0; ch < r.channels; ++ch)
            rated.append(int(r.rated[ch]));
        const QJsonObject object{{QStringLiteral("variant"), variantName(r.variant)},
                                 {QStringLiteral("type"), type},
                                 {QStringLiteral("software"), version},
                                 {QStringLiteral("rated"), rated}};
        out(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
        return ExitDone;
    }
    QString text = QStringLiteral("%1: %2 (%3)\n")
                       .arg(tr(efusectltext::InfoVariant), variantName(r.variant), type);
    text += QStringLiteral("%1: %2\n").arg(tr(efusectltext::InfoSoftware), version);
    for (int ch = 0; ch < r.channels; ++ch)
        text += QStringLiteral("%1: %2 A\n").arg(tr(efusectltext::InfoRated).arg(ch + 1)).arg(r.rated[ch]);
    out(text.toUtf8());
    return ExitDone;
}

} // namespace

// Serve is handed on before any handler is installed, so the signal handlers here apply only to
// the other commands.
int run(const invocation::Invocation &inv, Language language)
{
    if (inv.command == invocation::Command::Serve)
        return serve::run(QStringLiteral("efusectl"), inv.serveArguments);
    catchInterrupts();
    switch (inv.command) {
    case invocation::Command::Monitor:
        return monitor(inv);
    case invocation::Command::Info:
        return info(inv, language);
    case invocation::Command::Read:
        // Without --mqtt the port is used directly; with it the service's broker is used.
        return inv.mqtt.isEmpty() ? read(inv, language) : throughServe(inv);
    case invocation::Command::Write:
        return inv.mqtt.isEmpty() ? write(inv, language) : throughServe(inv);
    case invocation::Command::Ports:
        out(ports::report(inv.format == invocation::Format::Json));
        return ExitDone;
    case invocation::Command::Serve:
        // Serve has already returned above, so this case only leads to ExitUsage.
        break;
    }
    return ExitUsage;
}

} // namespace commands
