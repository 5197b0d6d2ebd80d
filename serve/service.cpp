/*
 * Runs the serve command. Service owns one ModuleWatch per module name and, when the options ask
 * for them, a metrics server and an MQTT client with the two feeds that publish through it.
 * Reading is driven by a socket notifier on lines_'s descriptor and three timers. A look reads
 * every line at once; a hold timer spaces looks one tick apart while bytes keep coming; a
 * single-shot deadline wakes for the earliest due time of the feed and the modules. reload
 * prepares every part that can fail before it changes anything, then drops, swaps and adds.
 * serve::run parses the command line and configuration, turns signals into bytes on a socket pair
 * for the event loop, and calls finish once the loop ends.
 */
#include "serve/service.h"

#include "link/portdiagnosis.h"
#include "link/portnames.h"
#include "serve/brokerfeed.h"
#include "serve/configfeed.h"
#include "serve/metrics.h"
#include "serve/modulewatch.h"
#include "serve/mqttclient.h"
#include "serve/serveconf.h"
#include "serve/servetexts.h"
#include "serve/topics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSocketNotifier>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif


namespace {

void message(const QString &text)
{
    // Every line goes to standard error with the program prefix. It is flushed at once so each
    // message is out before whatever comes next.
    std::fprintf(stderr, "efusectl: %s\n", qPrintable(text));
    std::fflush(stderr);
}

// Follows the same rule as the options' device check, so scan's duplicates agree with the ones
// build refuses.
QString deviceKey(const QString &deviceName)
{
    const QString path = portnames::systemPath(deviceName);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

} // namespace

Service::Service(const serveoptions::Options &options, QObject *parent)
    : QObject(parent), options_(options)
{
    // With --all, the device folders are scanned once a second.
    scanTimer_.setInterval(1000);
    connect(&scanTimer_, &QTimer::timeout, this, &Service::scan);
    // Periodic while bytes keep coming: Qt keeps a periodic timer on its schedule, where a
    // timer started anew after each look would drift by the look's time.
    holdTimer_.setTimerType(Qt::PreciseTimer);
    connect(&holdTimer_, &QTimer::timeout, this, &Service::onHold);
    deadlineTimer_.setSingleShot(true);
    deadlineTimer_.setTimerType(Qt::PreciseTimer);
    // The deadline fires for a due time with no bytes in sight. It looks at the lines, then sets
    // itself for the next due time.
    connect(&deadlineTimer_, &QTimer::timeout, this, [this] {
        readLines();
        scheduleDeadline();
    });
}

Service::~Service()
{
    qDeleteAll(modules_);
}

// Metrics come first because useBroker hands metrics_ to the configuration feed. The broker comes
// before the modules, and either order adds each module to both feeds, since useBroker adds those
// already present and addModule adds later ones. Any failure returns false with error set.
bool Service::start(QString *error)
{
    if (options_.metrics) {
        metrics_ = std::make_unique<Metrics>();
        QString why;
        if (!metrics_->start(options_.metricsAddress, options_.metricsPort, &why)) {
            *error = serveText::tr(serveText::MetricsPortInUse).arg(options_.metricsAddress).arg(options_.metricsPort).arg(why);
            return false;
        }
    }
    if (options_.broker) {
        MqttClient::Settings settings;
        if (!brokerSettings(options_, &settings, error))
            return false;
        std::unique_ptr<MqttClient> client = startBroker(settings, error);
        if (!client)
            return false;
        useBroker(std::move(client), settings);
    }
    for (const serveoptions::Module &m : options_.modules)
        addModule(m.name, m.deviceName);
    if (options_.all) {
        scan();
        scanTimer_.start();
    }
    // Without a descriptor no notifier is made, and onHold then keeps looking every tick for the
    // whole run.
    if (lines_.descriptor() >= 0) {
        bytesNotifier_ = std::make_unique<QSocketNotifier>(lines_.descriptor(), QSocketNotifier::Read);
        connect(bytesNotifier_.get(), &QSocketNotifier::activated, this, &Service::onBytes);
    }
    // The first look joins the lines opened so far; without the kernel's list, a look every
    // ReadTickMs.
    holdTimer_.start(0);
    return true;
}

// Copies the URL's parts and sets the last will to the availability topic with payload "offline".
// A password file replaces the URL password; conflict refuses having both. It fails only when the
// password file cannot be read. reload compares its result with brokerSettings_ to decide on a
// reconnect.
bool Service::brokerSettings(const serveoptions::Options &options, MqttClient::Settings *settings, QString *error)
{
    const serveoptions::Broker &b = *options.broker;
    MqttClient::Settings &s = *settings;
    s.host = b.host;
    s.port = b.port;
    s.tls = b.tls;
    s.caFile = options.caFile;
    s.user = b.user;
    s.password = b.password;
    s.protocolVersion = options.mqttVersion;
    s.willTopic = topics::availability(options.topic);
    s.willPayload = "offline";
    if (!options.passwordFile.isEmpty()) {
        const std::optional<QString> password = serveoptions::passwordFromFile(options.passwordFile, error);
        if (!password)
            return false;
        s.password = *password;
    }
    return true;
}

// The signals are connected before start so that no report is lost. A failed attempt is logged
// only when its reason differs from the last one, and a success clears that reason, so the next
// failure is reported again.
std::unique_ptr<MqttClient> Service::startBroker(const MqttClient::Settings &settings, QString *error)
{
    auto client = std::make_unique<MqttClient>(settings);
    const QString name = QStringLiteral("%1:%2").arg(settings.host).arg(settings.port);
    connect(client.get(), &MqttClient::connected, this, [this, name] {
        lastBrokerProblem_.clear();
        log(serveText::tr(serveText::BrokerConnected).arg(name), false);
    });
    connect(client.get(), &MqttClient::connectionFailed, this, [this, name](const QString &reason, int backoffMs) {
        // Said once per reason, not at every attempt (with --verbose at every attempt).
        if (reason != lastBrokerProblem_ || options_.verbose)
            log(serveText::tr(serveText::BrokerFailed).arg(name, reason).arg(backoffMs / 1000), true);
        lastBrokerProblem_ = reason;
    });
    QString why;
    if (!client->start(&why)) {
        *error = serveText::tr(serveText::BrokerSetup).arg(name, why);
        return nullptr;
    }
    return client;
}

// A null client leaves no feeds, which is how a reload turns the broker off. The new feeds take
// every module already present, since addModule only adds modules to feeds that exist at that
// time.
void Service::useBroker(std::unique_ptr<MqttClient> client, const MqttClient::Settings &settings)
{
    // The feeds go before the client they publish through.
    configFeed_.reset();
    feed_.reset();
    client_ = std::move(client);
    brokerSettings_ = settings;
    lastBrokerProblem_.clear();
    if (!client_)
        return;
    feed_ = std::make_unique<BrokerFeed>(*client_, options_);
    connect(feed_.get(), &BrokerFeed::eventsDropped, this, [this](qint64 count) {
        log(serveText::tr(serveText::EventsDropped).arg(count).arg(BrokerFeed::MaxEvents), true);
        if (metrics_)
            metrics_->setDroppedEvents(feed_->droppedEvents());
    });
    configFeed_ = std::make_unique<ConfigFeed>(*client_, options_, metrics_.get(),
                                               [](const QString &text) { message(text); });
    for (ModuleWatch *module : std::as_const(modules_)) {
        feed_->add(module);
        configFeed_->add(module);
    }
}

bool Service::readLines()
{
    // Restarted before reading, so onBytes measures from the start of this look.
    sinceLook_.start();
    // The state messages of one look go to the broker together.
    const MqttClient::Batch batch(client_.get());
    std::vector<SerialLine *> lines;
    // Collected afresh on each look, because modules come and go between looks.
    lines.reserve(size_t(modules_.size()));
    for (ModuleWatch *m : std::as_const(modules_))
        lines.push_back(&m->line());
    const bool brought = lines_.readWaiting(lines);
    // Every module is told the time after the read, whether or not its line brought bytes.
    for (ModuleWatch *m : std::as_const(modules_))
        m->keepTime();
    if (feed_)
        feed_->publishDue();
    // True when any line brought bytes; onHold keeps ticking while it is true.
    return brought;
}

void Service::onBytes()
{
    // Bytes soon after a look: more are coming on other lines, taken together a tick after
    // that look. Otherwise the bytes are taken at once.
    const qint64 since = sinceLook_.elapsed();
    // With a tick of T ms, bytes s ms after a look wait T minus s ms. The notifier is muted so the
    // waiting bytes do not wake it again, and the deadline is stopped because onHold reschedules
    // it.
    if (since < ReadTickMs) {
        bytesNotifier_->setEnabled(false);
        deadlineTimer_.stop();
        holdTimer_.start(int(ReadTickMs - since));
        return;
    }
    readLines();
    scheduleDeadline();
}

void Service::onHold()
{
    // While bytes keep coming, a look every tick; the first look that finds none hands back
    // to the kernel's word.
    if (readLines() || !bytesNotifier_) {
        // The first start may be 0 or a shortened wait, so the interval is set back to one tick
        // here.
        if (holdTimer_.interval() != ReadTickMs)
            holdTimer_.start(ReadTickMs);
        return;
    }
    holdTimer_.stop();
    // No bytes in this look: the kernel's notice takes over again, and the deadline covers any due
    // time until then.
    bytesNotifier_->setEnabled(true);
    scheduleDeadline();
}

void Service::scheduleDeadline()
{
    // -1 means nothing is due. The smallest non-negative time among the feed and the modules wins;
    // for example, 300 from the feed and 120 from a module give 120.
    qint64 due = feed_ ? feed_->msUntilDue() : -1;
    for (const ModuleWatch *m : std::as_const(modules_)) {
        const qint64 ms = m->msUntilDue();
        if (ms >= 0 && (due < 0 || ms < due))
            due = ms;
    }
    if (due < 0)
        deadlineTimer_.stop();
    else
        deadlineTimer_.start(int(std::min<qint64>(due, 24 * 3600 * 1000)));
}

// Timers and the notifier stop first, so no look publishes after the feed's finish.
void Service::finish()
{
    scanTimer_.stop();
    holdTimer_.stop();
    deadlineTimer_.stop();
    bytesNotifier_.reset();
    if (feed_)
        feed_->finish();
    log(serveText::tr(serveText::Ending), false);
}

// Three things can fail: a new metrics port, reading the password file, and starting a new client.
// Each failure logs ReloadFailed and returns before options_ changes, so the running setup stays
// whole. A reconnect is needed when the broker appears or disappears, or when any compared setting
// differs. Because the password compared is the one read from the file, changed file contents also
// reconnect.
void Service::reload(const serveoptions::Options &next)
{
    // First what can fail, before anything changes.
    const bool metricsMoved = next.metrics != options_.metrics || next.metricsAddress != options_.metricsAddress
                              || next.metricsPort != options_.metricsPort;
    std::unique_ptr<Metrics> metrics;
    if (metricsMoved && next.metrics) {
        metrics = std::make_unique<Metrics>();
        QString why;
        if (!metrics->start(next.metricsAddress, next.metricsPort, &why)) {
            log(serveText::tr(serveText::ReloadFailed)
                    .arg(serveText::tr(serveText::MetricsPortInUse).arg(next.metricsAddress).arg(next.metricsPort).arg(why)),
                true);
            return;
        }
    }
    MqttClient::Settings settings;
    QString error;
    if (next.broker && !brokerSettings(next, &settings, &error)) {
        log(serveText::tr(serveText::ReloadFailed).arg(error), true);
        return;
    }
    const auto same = [](const MqttClient::Settings &a, const MqttClient::Settings &b) {
        return a.host == b.host && a.port == b.port && a.tls == b.tls && a.caFile == b.caFile && a.user == b.user
               && a.password == b.password && a.protocolVersion == b.protocolVersion && a.willTopic == b.willTopic;
    };
    const bool reconnect = bool(next.broker) != bool(client_) || (client_ && !same(settings, brokerSettings_));
    std::unique_ptr<MqttClient> client;
    if (reconnect && next.broker) {
        client = startBroker(settings, &error);
        if (!client) {
            log(serveText::tr(serveText::ReloadFailed).arg(error), true);
            return;
        }
    }

    // Modules that went from the file, or whose device changed, go; --all's go with it.
    QHash<QString, QString> wanted;   // name -> device name
    for (const serveoptions::Module &m : next.modules)
        wanted.insert(m.name, m.deviceName);
    QStringList gone;
    for (const serveoptions::Module &m : std::as_const(options_.modules)) {
        // A name missing from next gives an empty device, which never equals a real one, so
        // removed modules and moved devices both land in gone.
        if (wanted.value(m.name) != m.deviceName)
            gone << m.name;
    }
    if (!next.all) {
        gone += found_.keys();
        found_.clear();
    }
    // With all still on, a found name that the file now gives to its own device is dropped here,
    // and the loop below adds it with the file's device.
    for (auto it = found_.begin(); it != found_.end();) {
        // A name the file now gives to a device of its own.
        if (!wanted.contains(it.key())) {
            ++it;
            continue;
        }
        gone << it.key();
        it = found_.erase(it);
    }
    for (const QString &name : std::as_const(gone))
        dropModule(name);

    // From here on nothing fails. The metrics are swapped and refilled for each module; a null
    // metrics means they were switched off.
    options_ = next;
    // The metrics first: the configuration feed counts into them.
    if (metricsMoved) {
        metrics_ = std::move(metrics);
        for (ModuleWatch *module : std::as_const(modules_)) {
            if (metrics_)
                metrics_->update(*module, false);
        }
    }
    if (reconnect) {
        // The old feed finishes before useBroker resets it, taking the new client or none.
        if (feed_)
            feed_->finish(true);
        useBroker(std::move(client), settings);
    } else if (feed_) {
        feed_->reconfigure(options_);
        configFeed_->reconfigure(options_, metrics_.get());
    }
    int added = 0;
    // This also re-adds modules dropped above for a changed device, now with the new device.
    for (const serveoptions::Module &m : std::as_const(options_.modules)) {
        if (modules_.contains(m.name))
            continue;
        addModule(m.name, m.deviceName);
        ++added;
    }
    if (options_.all) {
        scan();
        scanTimer_.start();
    } else {
        scanTimer_.stop();
    }
    // gone counts names, including found names whose module may already have gone in an earlier
    // scan.
    log(serveText::tr(serveText::Reloaded).arg(modules_.size()).arg(added).arg(gone.size()), false);
}

void Service::addModule(const QString &name, const QString &deviceName)
{
    // modules_ owns the raw pointer until dropModule or the destructor deletes it. Callers make
    // sure the name is new.
    auto *module = new ModuleWatch(name, deviceName);
    modules_.insert(name, module);
    connect(module, &ModuleWatch::stateChanged, this, [this, name](const QString &text, bool problem) {
        log(name + QStringLiteral(": ") + text, problem);
    });
    // A line opened (again) joins the kernel's list at its first look, which is due now;
    // unless a look is held for a tick anyway.
    connect(module, &ModuleWatch::lineOpened, this, [this] {
        if (!holdTimer_.isActive())
            deadlineTimer_.start(0);
    });
    // Connected also without metrics: a reload may start them.
    const auto update = [this, module](bool telegram) {
        if (metrics_)
            metrics_->update(*module, telegram);
    };
    connect(module, &ModuleWatch::telegram, this, [update] { update(true); });
    connect(module, &ModuleWatch::upChanged, this, [update] { update(false); });
    connect(module, &ModuleWatch::onlineChanged, this, [update] { update(false); });
    update(false);
    if (feed_)
        feed_->add(module);
    if (configFeed_)
        configFeed_->add(module);
    // Started last, after every connection and feed is in place, so none of its first signals is
    // missed.
    module->start();
}

void Service::dropModule(const QString &name)
{
    // An unknown name is ignored. The feeds and metrics let go of the module before it is deleted.
    ModuleWatch *module = modules_.take(name);
    if (!module)
        return;
    if (configFeed_)
        configFeed_->remove(module);
    if (feed_)
        feed_->remove(module);
    if (metrics_)
        metrics_->remove(name);
    delete module;
}

// --all: every COM link in the ports folder (even dangling: its adapter is then absent) and
// every adapter with a stable name, once per device; a module goes when its link goes.
void Service::scan()
{
    QHash<QString, QString> now;   // name -> device name
    QSet<QString> devices;
    // Seeded with the configured modules' devices, so --all never adds a second name for one of
    // them. COM links come before the by-id entries, and the first name seen for a device wins.
    for (const serveoptions::Module &m : options_.modules)
        devices.insert(deviceKey(m.deviceName));
    const QDir ports(portnames::userPortsFolder());
    for (int n = 1; n <= portnames::ComPortCount; ++n) {
        const QFileInfo link(ports.filePath(QStringLiteral("COM%1").arg(n)));
        if (!link.isSymLink())
            continue;
        const QString deviceName = portnames::deviceName(n);
        const QString key = deviceKey(deviceName);
        if (devices.contains(key))
            continue;
        devices.insert(key);
        now.insert(QStringLiteral("COM%1").arg(n), deviceName);
    }
    const portdiagnosis::System system;
    const QDir byId(system.byIdFolder);
    // System is listed along with Files so device entries are not missed; entries come sorted by
    // name.
    for (const QFileInfo &entry : byId.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString key = deviceKey(entry.filePath());
        if (devices.contains(key))
            continue;
        devices.insert(key);
        now.insert(entry.fileName(), entry.filePath());
    }
    for (auto it = found_.begin(); it != found_.end();) {
        // A found module stays only while the same name still leads to the same device; otherwise
        // it is dropped and may be found again below under its new device.
        if (now.value(it.key()) == it.value()) {
            ++it;
            continue;
        }
        log(it.key() + QStringLiteral(": ") + serveText::tr(serveText::ModuleGone).arg(it.value()), false);
        dropModule(it.key());
        it = found_.erase(it);
    }
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (found_.contains(it.key()))
            continue;
        if (modules_.contains(it.key())) {
            // Said once: found_ keeps the name, so the next scan is quiet.
            log(serveText::tr(serveText::NameTaken).arg(it.value(), it.key()), true);
            found_.insert(it.key(), it.value());
            continue;
        }
        found_.insert(it.key(), it.value());
        log(it.key() + QStringLiteral(": ") + serveText::tr(serveText::ModuleFound).arg(it.value()), false);
        addModule(it.key(), it.value());
    }
}

void Service::log(const QString &text, bool problem)
{
    // quiet hides only non-problems, so failures are always written.
    if (options_.quiet && !problem)
        return;
    message(text);
}

namespace serve {

namespace {

#ifdef Q_OS_UNIX
// The read end [0] is watched by the event loop and the write end [1] is written by the handler.
int signalPipe[2] = {-1, -1};

void onSignal(int number)
{
    // The handler only writes one byte, H for SIGHUP and E for anything else; all real work
    // happens in the event loop.
    const char byte = number == SIGHUP ? 'H' : 'E';
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}
#endif

QString located(const QString &file, const serveoptions::Built &built)
{
    if (built.line > 0)
        return serveText::tr(serveText::ConfAt).arg(file).arg(built.line).arg(built.error);
    return file.isEmpty() ? built.error : file + QStringLiteral(": ") + built.error;
}

// The options of the configuration file and the command line, whose options win: at the
// start and at every reload. Without options, fault says what is wrong and where.
std::optional<serveoptions::Options> configure(const serveoptions::CommandLine &line, QString *fault)
{
    QList<serveoptions::Setting> settings;
    if (!line.configFile.isEmpty()) {
        const serveconf::Parsed parsed = serveconf::read(line.configFile);
        if (!parsed.error.isEmpty()) {
            serveoptions::Built failed;
            failed.error = parsed.error;
            failed.line = parsed.line;
            *fault = located(line.configFile, failed);
            return std::nullopt;
        }
        // File settings come first and command-line settings are appended, so a later command-line
        // value wins: a topic a in the file with --topic b gives b. Modules from both add up.
        settings = parsed.settings;
    }
    settings += line.settings;
    const serveoptions::Built built = serveoptions::build(settings);
    if (!built.options)
        *fault = located(built.line > 0 ? line.configFile : QString(), built);
    return built.options;
}

} // namespace

QString helpText(const QString &program)
{
    // Every %1 is replaced by the program name, and the translated one-line description follows
    // the fixed usage lines.
    return QStringLiteral(
               "%1 serve [PORT|NAME=PORT]... [--all] [--mqtt URL] [--topic PREFIX] [--interval SECONDS]\n"
               "      [--cafile FILE] [--password-file FILE] [--mqtt-version 3.1.1|5] [--ha-discovery[=PREFIX]]\n"
               "      [--metrics [ADDR:]PORT] [--allow-write NAME[,NAME...]|all] [--quiet|--verbose] [--config FILE]\n"
               "%1 serve --check-config FILE\n\n")
               .arg(program)
        + serveText::tr(serveText::HelpServe) + QStringLiteral("\n\nman efusectl\n");
}

int run(const QString &program, const QStringList &arguments)
{
    const serveoptions::CommandLine line = serveoptions::parseCommandLine(arguments);
    // Exit codes: 0 for help or a good check, 2 for a usage, configuration or start error, and 1
    // when the socket pair cannot be made.
    if (line.help) {
        std::fputs(qPrintable(helpText(program)), stdout);
        return 0;
    }
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(line.error));
        return 2;
    }
    if (!line.checkConfig.isEmpty()) {
        const serveoptions::Built built = serveconf::load(line.checkConfig);
        if (!built.options) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(located(line.checkConfig, built)));
            return 2;
        }
        const qsizetype count = built.options->modules.size();
        const QString all = built.options->all ? serveText::tr(serveText::ConfGoodAll) : QString();
        // Exactly one module takes the singular text; zero or many take the plural text with the
        // count.
        const QString good = count == 1 ? serveText::tr(serveText::ConfGoodOne).arg(line.checkConfig, all)
                                        : serveText::tr(serveText::ConfGood).arg(line.checkConfig).arg(count).arg(all);
        std::printf("%s\n", qPrintable(good));
        return 0;
    }
    QString fault;
    const std::optional<serveoptions::Options> options = configure(line, &fault);
    if (!options) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(fault));
        return 2;
    }

    Service service(*options);
#ifdef Q_OS_UNIX
    // SIGTERM and SIGINT end the run from the event loop, so that every module is told
    // offline first; SIGHUP reads the configuration again.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return 1;
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    // service and line live until run returns, after exec, so capturing them by reference holds.
    // SIGHUP re-reads with the same command line, so its options still win over the file.
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, qApp, [&service, &line] {
        char byte = 0;
        if (::read(signalPipe[0], &byte, 1) != 1)
            return;
        if (byte != 'H') {
            QCoreApplication::quit();
            return;
        }
        QString fault;
        if (const std::optional<serveoptions::Options> next = configure(line, &fault))
            service.reload(*next);
        else
            service.log(serveText::tr(serveText::ReloadFailed).arg(fault), true);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
#endif
    QString error;
    // Handlers are set before start, so a signal during start waits in the socket until exec reads
    // it.
    if (!service.start(&error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(error));
        return 2;
    }
    QCoreApplication::exec();
    // exec returns after quit from a SIGTERM or SIGINT byte; finish then stops the timers and the
    // feed.
    service.finish();
    return 0;
}

} // namespace serve
