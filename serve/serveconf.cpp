/*
 * Turns the configuration text into settings one line at a time and stops at the first bad line,
 * returning its message and one-based number. read() checks the file before parsing it, and load()
 * passes a read or parse error on as a Built with that error and line; otherwise it hands the
 * settings to serveoptions::build().
 */
#include "serve/serveconf.h"

#include "serve/servetexts.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace serveconf {

using serveText::tr;

Parsed parse(const QByteArray &text)
{
    Parsed parsed;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        QString line = QString::fromUtf8(lines.at(i));
        // Invalid UTF-8 decodes to U+FFFD, so the first such line stops parsing; a U+FFFD written
        // in the file counts the same.
        if (line.contains(QChar::ReplacementCharacter)) {
            parsed.error = tr(serveText::ConfNotUtf8);
            parsed.line = number;
            return parsed;
        }
        // A comment starts at '#' at the line's start or after a blank, so that a '#' inside
        // a value (a password in the broker's address) stays.
        static const QRegularExpression comment(QStringLiteral("(^|\\s)#.*$"));
        line.remove(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // Option up to the first whitespace, value the rest: "topic plant/cabinet1" gives "topic"
        // and "plant/cabinet1", and "all" gives "all" with an empty value.
        const int blank = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
        serveoptions::Setting s;
        s.line = number;
        s.option = blank < 0 ? line : line.left(blank);
        if (blank >= 0)
            s.value = line.mid(blank).trimmed();
        if (s.option.startsWith(QLatin1Char('-'))) {
            parsed.error = tr(serveText::ConfDashes).arg(s.option);
            parsed.line = number;
            return parsed;
        }
        parsed.settings << s;
    }
    return parsed;
}

Parsed read(const QString &fileName)
{
    Parsed parsed;
    const QFileInfo info(fileName);
    QFile file(fileName);
    if (!info.exists())
        parsed.error = tr(serveText::NoSuchFile).arg(fileName);
    else if (!info.isFile())
        parsed.error = tr(serveText::FileNotReadable).arg(fileName);
    else if (!file.open(QIODevice::ReadOnly))
        parsed.error = tr(serveText::FileUnreadable).arg(fileName, file.errorString());
    // A missing, non-regular or unopenable file is never parsed.
    if (!parsed.error.isEmpty())
        return parsed;
    return parse(file.readAll());
}

serveoptions::Built load(const QString &fileName)
{
    const Parsed parsed = read(fileName);
    if (!parsed.error.isEmpty()) {
        serveoptions::Built built;
        built.error = parsed.error;
        built.line = parsed.line;
        return built;
    }
    return serveoptions::build(parsed.settings);
}

} // namespace serveconf
