// fuse-simulator: an electronic fuse module on a pseudo-terminal, linked as
// <userPortsFolder>/COMn so that the tool opens it as "\\.\COMn". See tools/README.md.
// Its options and its stdin commands are one table (simulatorcommands.h).

#include "tools/simulator/modulesimulator.h"
#include "tools/simulator/simulatorcommands.h"
#include "tools/simulator/simulatorhost.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fuse-simulator"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FUSE_VERSION));

    // The parser knows the options' names and values; their meaning is in the table.
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("?"), QStringLiteral("help"),
                                   QStringLiteral("help-all")},
                                  QString());
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    for (const SimulatorCommands::Command &c : SimulatorCommands::table()) {
        if (!c.option)
            continue;
        QCommandLineOption option(QLatin1String(c.option), QLatin1String(c.help));
        if (c.optionValue)
            option.setValueName(QLatin1String(c.optionValue));
        parser.addOption(option);
    }
    if (parser.parse(app.arguments()) && parser.isSet(help) && !parser.isSet(version)) {
        std::fputs(qPrintable(SimulatorCommands::help()), stdout);
        return 0;
    }
    parser.process(app);   // reports unknown options and missing values; --version

    ModuleSimulator sim;
    SimulatorCommands::Start start;
    for (const SimulatorCommands::Command &c : SimulatorCommands::table()) {
        if (!c.option || !parser.isSet(QLatin1String(c.option)))
            continue;
        const QString name = QLatin1String(c.option);
        const QString error = SimulatorCommands::applyOption(sim, start, c, parser.value(name));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "fuse-simulator: bad value for --%s: %s\n", c.option, qPrintable(error));
            return 2;
        }
    }

    SimulatorHost host(sim, start.port, start.stdinControl);
    if (!host.appear())
        return 1;
    std::printf("%s\n", qPrintable(host.readyLine()));
    std::fflush(stdout);
    return host.run();
}
