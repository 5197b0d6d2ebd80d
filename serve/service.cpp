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
    std::fprintf(stderr, "efusectl: %s\n", qPrintable(text));
    std::fflush(stderr);
}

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
    scanTimer_.setInterval(1000);
    connect(&scanTimer_, &QTimer::timeout, this, &Service::scan);
    readTick_.setInterval(ReadTickMs);
    readTick_.setTimerType(Qt::PreciseTimer);
    connect(&readTick_, &QTimer::timeout, this, &Service::readLines);
}

Service::~Service()
{
    qDeleteAll(modules_);
}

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
        const serveoptions::Broker &b = *options_.broker;
        brokerName_ = QStringLiteral("%1:%2").arg(b.host).arg(b.port);
        MqttClient::Settings s;
        s.host = b.host;
        s.port = b.port;
        s.tls = b.tls;
        s.caFile = options_.caFile;
        s.user = b.user;
        s.password = b.password;
        s.protocolVersion = options_.mqttVersion;
        s.willTopic = topics::availability(options_.topic);
        s.willPayload = "offline";
        if (!options_.passwordFile.isEmpty()) {
            const std::optional<QString> password = serveoptions::passwordFromFile(options_.passwordFile, error);
            if (!password)
                return false;
            s.password = *password;
        }
        client_ = std::make_unique<MqttClient>(s);
        feed_ = std::make_unique<BrokerFeed>(*client_, options_);
        configFeed_ = std::make_unique<ConfigFeed>(*client_, options_, metrics_.get(),
                                                   [](const QString &text) { message(text); });
        connect(client_.get(), &MqttClient::connected, this, [this] {
            lastBrokerProblem_.clear();
            log(serveText::tr(serveText::BrokerConnected).arg(brokerName_), false);
        });
        connect(client_.get(), &MqttClient::connectionFailed, this, [this](const QString &reason, int backoffMs) {
            // Said once per reason, not at every attempt (with --verbose at every attempt).
            if (reason != lastBrokerProblem_ || options_.verbose)
                log(serveText::tr(serveText::BrokerFailed).arg(brokerName_, reason).arg(backoffMs / 1000), true);
            lastBrokerProblem_ = reason;
        });
        connect(feed_.get(), &BrokerFeed::eventsDropped, this, [this](qint64 count) {
            log(serveText::tr(serveText::EventsDropped).arg(count).arg(BrokerFeed::MaxEvents), true);
            if (metrics_)
                metrics_->setDroppedEvents(feed_->droppedEvents());
        });
        QString why;
        if (!client_->start(&why)) {
            *error = serveText::tr(serveText::BrokerSetup).arg(brokerName_, why);
            return false;
        }
    }
    for (const serveoptions::Module &m : options_.modules)
        addModule(m.name, m.deviceName);
    if (options_.all) {
        scan();
        scanTimer_.start();
    }
    readTick_.start();
    return true;
}

void Service::readLines()
{
    // The state messages of one tick go to the broker together.
    const MqttClient::Batch batch(client_.get());
    std::vector<SerialLine *> lines;
    lines.reserve(size_t(modules_.size()));
    for (ModuleWatch *m : std::as_const(modules_))
        lines.push_back(&m->line());
    lines_.readWaiting(lines);
    for (ModuleWatch *m : std::as_const(modules_))
        m->keepTime();
    if (feed_)
        feed_->publishDue();
}

void Service::finish()
{
    scanTimer_.stop();
    readTick_.stop();
    if (feed_)
        feed_->finish();
    log(serveText::tr(serveText::Ending), false);
}

void Service::addModule(const QString &name, const QString &deviceName)
{
    auto *module = new ModuleWatch(name, deviceName);
    modules_.insert(name, module);
    connect(module, &ModuleWatch::stateChanged, this, [this, name](const QString &text, bool problem) {
        log(name + QStringLiteral(": ") + text, problem);
    });
    if (metrics_) {
        connect(module, &ModuleWatch::telegram, this, [this, module] { metrics_->update(*module, true); });
        connect(module, &ModuleWatch::upChanged, this, [this, module] { metrics_->update(*module, false); });
        connect(module, &ModuleWatch::onlineChanged, this, [this, module] { metrics_->update(*module, false); });
        metrics_->update(*module, false);
    }
    if (feed_)
        feed_->add(module);
    if (configFeed_)
        configFeed_->add(module);
    module->start();
}

void Service::dropModule(const QString &name)
{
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
    for (const QFileInfo &entry : byId.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString key = deviceKey(entry.filePath());
        if (devices.contains(key))
            continue;
        devices.insert(key);
        now.insert(entry.fileName(), entry.filePath());
    }
    for (auto it = found_.begin(); it != found_.end();) {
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
    if (options_.quiet && !problem)
        return;
    message(text);
}

namespace serve {

namespace {

#ifdef Q_OS_UNIX
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}
#endif

QString located(const QString &file, const serveoptions::Built &built)
{
    if (built.line > 0)
        return serveText::tr(serveText::ConfAt).arg(file).arg(built.line).arg(built.error);
    return file.isEmpty() ? built.error : file + QStringLiteral(": ") + built.error;
}

} // namespace

QString helpText(const QString &program)
{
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
        const QString good = count == 1 ? serveText::tr(serveText::ConfGoodOne).arg(line.checkConfig, all)
                                        : serveText::tr(serveText::ConfGood).arg(line.checkConfig).arg(count).arg(all);
        std::printf("%s\n", qPrintable(good));
        return 0;
    }
    QList<serveoptions::Setting> settings;
    if (!line.configFile.isEmpty()) {
        const serveconf::Parsed parsed = serveconf::read(line.configFile);
        if (!parsed.error.isEmpty()) {
            serveoptions::Built failed;
            failed.error = parsed.error;
            failed.line = parsed.line;
            std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(located(line.configFile, failed)));
            return 2;
        }
        settings = parsed.settings;
    }
    settings += line.settings;
    const serveoptions::Built built = serveoptions::build(settings);
    if (!built.options) {
        const QString where = built.line > 0 ? line.configFile : QString();
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(located(where, built)));
        return 2;
    }

    Service service(*built.options);
#ifdef Q_OS_UNIX
    // SIGTERM and SIGINT end the run from the event loop, so that every module is told
    // offline first.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return 1;
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, qApp, [] { QCoreApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
#endif
    QString error;
    if (!service.start(&error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(error));
        return 2;
    }
    QCoreApplication::exec();
    service.finish();
    return 0;
}

} // namespace serve
