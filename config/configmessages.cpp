/*
 * Turns each ConfigMessage into the text a configuration dialog shows. German is returned as the
 * source text itself, and every other language gets the translation looked up under context
 * "ConfigMessages", keyed by that German text. The two helpers below build on configMessage: one
 * appends a file error code, the other fills in the text that failed to convert.
 */
#include "config/configmessages.h"

#include "language/translation.h"

#include <QtGlobal>

namespace {

// German source texts; English comes from the translation, context "ConfigMessages".
const char *germanText(ConfigMessage message)
{
    switch (message) {
    case ConfigMessage::CommunicationFailed:
        return QT_TRANSLATE_NOOP("ConfigMessages", "Kommunikation fehlgeschlagen!");
    case ConfigMessage::TransmissionSuccessful:
        return QT_TRANSLATE_NOOP("ConfigMessages", "Übertragung erfolgreich!");
    case ConfigMessage::FillAllFields:
        return QT_TRANSLATE_NOOP("ConfigMessages", "Bitte alle Felder korrekt ausfüllen");
    case ConfigMessage::FileReadCorrectly:
        return QT_TRANSLATE_NOOP("ConfigMessages", "Datei korrekt eingelesen");
    case ConfigMessage::FileError:
        return QT_TRANSLATE_NOOP("ConfigMessages", "Datei fehlerhaft C");
    case ConfigMessage::FileNotSaved:
        return QT_TRANSLATE_NOOP("ConfigMessages", "Datei konnte nicht gespeichert werden");
    case ConfigMessage::NotHexadecimal:
        return QT_TRANSLATE_NOOP("ConfigMessages", "'%1' ist kein gültiger Hexadezimalwert.");
    }
    // Each enumerator returns above, so control reaches here only for a value outside the enum.
    Q_UNREACHABLE();
}

} // namespace

QString configMessage(ConfigMessage message, Language language)
{
    const char *german = germanText(message);
    // Any language other than German takes the English lookup.
    return language == Language::German ? QString::fromUtf8(german) : englishText("ConfigMessages", german);
}

QString fileErrorMessage(int code, Language language)
{
    // The code follows the text with no separator, so code 13 ends the line as "C13".
    return configMessage(ConfigMessage::FileError, language) + QString::number(code);
}

QString notHexadecimalMessage(const QString &text, Language language)
{
    // arg replaces %1 with the text as it stands, for example Z1.
    return configMessage(ConfigMessage::NotHexadecimal, language).arg(text);
}
