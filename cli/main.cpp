// efusectl: monitor, read, write and verify fuse modules from scripts, without a screen.
#include "cli/commands.h"
#include "cli/exitstatus.h"
#include "cli/invocation.h"
#include "language/translation.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// The language of messages, as for every other program: LC_ALL, then LC_MESSAGES, then
// LANG. (QLocale::system() follows the number format instead: with a German LANG and
// English LC_MESSAGES a run would print both languages.)
Language messageLanguage()
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return value.startsWith("de") ? Language::German : Language::English;
    }
    return Language::English;
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt's own event loop rather than GLib's, which only a desktop program shares with others:
    // serve then takes 0.2 to 0.3 MiB less memory (make bench, 20 modules), its CPU the same
    // within the machine's noise. Set, it stays as it was set.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("efusectl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FUSE_VERSION));

    // German texts are the source; every other locale gets the tool's English translation.
    // Qt's own texts (the option parser's errors) are English unless Qt's German is loaded.
    const Language language = messageLanguage();
    QCoreApplication::installTranslator(language == Language::English ? &englishTranslator() : &qtGermanTranslator());

    const invocation::Parsed parsed = invocation::parse(QCoreApplication::arguments());
    if (parsed.help) {
        const QString text = parsed.helpCommand ? invocation::commandHelp(*parsed.helpCommand, parsed.program)
                                                : invocation::helpText(parsed.program);
        std::fputs(qPrintable(text), stdout);
        return ExitDone;
    }
    if (parsed.version) {
        std::printf("efusectl %s\n", FUSE_VERSION);
        return ExitDone;
    }
    if (!parsed.invocation) {
        std::fprintf(stderr, "%s: %s\n%s\n", qPrintable(parsed.program), qPrintable(parsed.error),
                     qPrintable(invocation::usageHint(parsed.program)));
        return ExitUsage;
    }
    return commands::run(*parsed.invocation, language);
}
