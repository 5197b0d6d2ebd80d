/*
 * Holds every user-facing text of the serve command as a constant, plus a tr wrapper that
 * translates it. Each constant is marked with QT_TRANSLATE_NOOP in the same context that tr uses,
 * so translation tools collect it while the constant itself stays the untranslated source. Callers
 * translate at the point of use with tr(constant) and fill the %1, %2 placeholders with
 * QString::arg.
 */
#pragma once

#include <QCoreApplication>

// The texts of efusectl serve, in efusectl's context ("Efusectl"): German is the source,
// English comes from the tool's Qt Linguist file unless the locale is German.
namespace serveText {

// Looks the text up in the installed translators at each call, so a text follows whatever
// translator is loaded at that moment. Without a match, QCoreApplication::translate returns the
// source text unchanged. The context here must equal the one in the markers below, or no
// translation is found.
inline QString tr(const char *source) { return QCoreApplication::translate("Efusectl", source); }

// Options
inline constexpr const char *UnknownOption = QT_TRANSLATE_NOOP("Efusectl", "Unbekannte Option „%1“.");
inline constexpr const char *OptionTakesNoValue = QT_TRANSLATE_NOOP("Efusectl", "Die Option %1 nimmt keinen Wert.");
// %1 is the option name. It carries its two dashes when parseCommandLine reports it, and is bare
// when build reports a setting.
inline constexpr const char *OptionNeedsValue = QT_TRANSLATE_NOOP("Efusectl", "Die Option %1 braucht einen Wert.");
inline constexpr const char *BadModulePort = QT_TRANSLATE_NOOP("Efusectl",
    "„%1“ ist kein Port: COM1 bis COM20 oder ein Gerätepfad.");
inline constexpr const char *NameEmpty = QT_TRANSLATE_NOOP("Efusectl", "Ein Modulname ist leer.");
// %1 is the name as given; %2 is the offending character, or the word NUL for a zero character.
inline constexpr const char *NameBadCharacter = QT_TRANSLATE_NOOP("Efusectl",
    "Der Modulname „%1“ enthält „%2“: ein Name ist eine Ebene eines MQTT-Topics, ohne /, + und #.");
inline constexpr const char *NameTwice = QT_TRANSLATE_NOOP("Efusectl", "Der Modulname „%1“ ist zweimal vergeben.");
// %1 is the module that claimed the device first, %2 the later one, and %3 the device key both
// resolve to.
inline constexpr const char *DeviceTwice = QT_TRANSLATE_NOOP("Efusectl",
    "%1 und %2 sind dasselbe Gerät (%3): ein Gerät hat nur einen Namen.");
inline constexpr const char *PrefixEmpty = QT_TRANSLATE_NOOP("Efusectl", "Das Topic-Präfix ist leer.");
inline constexpr const char *PrefixWildcard = QT_TRANSLATE_NOOP("Efusectl",
    "Das Topic-Präfix „%1“ enthält einen Platzhalter (+ oder #).");
inline constexpr const char *PrefixEmptyLevel = QT_TRANSLATE_NOOP("Efusectl",
    "Das Topic-Präfix „%1“ hat eine leere Ebene (/ am Anfang, am Ende oder doppelt).");
inline constexpr const char *PrefixDollar = QT_TRANSLATE_NOOP("Efusectl",
    "Das Topic-Präfix „%1“ beginnt mit $: solche Topics gehören dem Broker.");
// %1 is the URL as given and %2 the reason. The Broker texts below are those reasons, each written
// to finish the sentence after the colon.
inline constexpr const char *BadBroker = QT_TRANSLATE_NOOP("Efusectl", "Brokeradresse „%1“: %2");
inline constexpr const char *BrokerScheme = QT_TRANSLATE_NOOP("Efusectl", "sie beginnt nicht mit mqtt:// oder mqtts://");
inline constexpr const char *BrokerNoHost = QT_TRANSLATE_NOOP("Efusectl", "der Rechnername fehlt");
inline constexpr const char *BrokerPath = QT_TRANSLATE_NOOP("Efusectl", "nach HOST[:PORT] darf nichts folgen");
inline constexpr const char *BrokerPort = QT_TRANSLATE_NOOP("Efusectl", "der Port ist nicht 1 bis 65535");
inline constexpr const char *BadMqttVersion = QT_TRANSLATE_NOOP("Efusectl",
    "„%1“ ist keine MQTT-Version: 3.1.1 oder 5.");
inline constexpr const char *BadInterval = QT_TRANSLATE_NOOP("Efusectl",
    "„%1“ ist kein Intervall: Sekunden von 0 bis 86400, Dezimalpunkt erlaubt.");
inline constexpr const char *BadMetrics = QT_TRANSLATE_NOOP("Efusectl",
    "„%1“ ist kein Port für die Metriken: [ADRESSE:]PORT mit PORT 1 bis 65535.");
// %1 is the path exactly as the option gave it.
inline constexpr const char *NoSuchFile = QT_TRANSLATE_NOOP("Efusectl", "%1: keine solche Datei");
inline constexpr const char *FileNotReadable = QT_TRANSLATE_NOOP("Efusectl", "%1 ist keine lesbare Datei");
inline constexpr const char *FileUnreadable = QT_TRANSLATE_NOOP("Efusectl", "%1 lässt sich nicht lesen: %2");
inline constexpr const char *NoModule = QT_TRANSLATE_NOOP("Efusectl",
    "Kein Modul angegeben: PORT, NAME=PORT (module in der Datei) oder all.");
inline constexpr const char *QuietVerbose = QT_TRANSLATE_NOOP("Efusectl", "quiet und verbose schließen sich aus.");
inline constexpr const char *PasswordTwice = QT_TRANSLATE_NOOP("Efusectl",
    "Das Passwort steht in der Brokeradresse und in password-file: nur eines von beiden.");
inline constexpr const char *NeedsBroker = QT_TRANSLATE_NOOP("Efusectl",
    "ha-discovery, cafile, password-file und allow-write brauchen einen Broker (mqtt).");
inline constexpr const char *BadAllowWrite = QT_TRANSLATE_NOOP("Efusectl", "allow-write „%1“: %2");
inline constexpr const char *CaFileWithoutTls = QT_TRANSLATE_NOOP("Efusectl",
    "cafile gilt nur für mqtts://.");
inline constexpr const char *ConfNotUtf8 = QT_TRANSLATE_NOOP("Efusectl", "die Zeile ist kein UTF-8-Text");
inline constexpr const char *ConfDashes = QT_TRANSLATE_NOOP("Efusectl",
    "„%1“: Optionen stehen in der Datei ohne die Striche davor");
// %1 is the file, %2 the line number and %3 the error. located uses it only when the line is above
// 0.
inline constexpr const char *ConfAt = QT_TRANSLATE_NOOP("Efusectl", "%1, Zeile %2: %3");
// The --check-config summary. ConfGoodOne is chosen for exactly one module, and ConfGood
// otherwise, zero included, with %2 as the count. The last placeholder takes ConfGoodAll when all
// is set, else an empty string.
inline constexpr const char *ConfGood = QT_TRANSLATE_NOOP("Efusectl", "%1: in Ordnung (%2 Module%3).");
inline constexpr const char *ConfGoodOne = QT_TRANSLATE_NOOP("Efusectl", "%1: in Ordnung (1 Modul%2).");
inline constexpr const char *ConfGoodAll = QT_TRANSLATE_NOOP("Efusectl", ", dazu alle COM-Namen und Adapter");

// Running
inline constexpr const char *LineOpen = QT_TRANSLATE_NOOP("Efusectl", "Offen (%1)");
inline constexpr const char *LineReceiving = QT_TRANSLATE_NOOP("Efusectl", "Empfängt (%1)");
inline constexpr const char *LineSilent = QT_TRANSLATE_NOOP("Efusectl", "Offen, keine Daten: seit %1 s kein Statustelegramm");
inline constexpr const char *LineLost = QT_TRANSLATE_NOOP("Efusectl", "Verbindung verloren: %1 ist verschwunden");
// The caller writes the module name and a colon before this and before ModuleGone; %1 is the
// device.
inline constexpr const char *ModuleFound = QT_TRANSLATE_NOOP("Efusectl", "gefunden: %1");
inline constexpr const char *ModuleGone = QT_TRANSLATE_NOOP("Efusectl", "nicht mehr da: %1");
// %1 is the device that was found, and %2 the name that a module already holds.
inline constexpr const char *NameTaken = QT_TRANSLATE_NOOP("Efusectl",
    "%1 wird nicht überwacht: der Name %2 ist schon vergeben.");
inline constexpr const char *BrokerConnected = QT_TRANSLATE_NOOP("Efusectl", "Broker %1: verbunden.");
// %3 is the backoff in whole seconds, the milliseconds divided by 1000 and rounded down, so 2500
// ms reads as 2 s.
inline constexpr const char *BrokerFailed = QT_TRANSLATE_NOOP("Efusectl",
    "Broker %1: %2. Nächster Versuch in %3 s; die Module werden weiter gelesen.");
inline constexpr const char *BrokerSetup = QT_TRANSLATE_NOOP("Efusectl", "Broker %1 lässt sich nicht einrichten: %2");
// %1 is the count just reported, and %2 the queue size BrokerFeed::MaxEvents.
inline constexpr const char *EventsDropped = QT_TRANSLATE_NOOP("Efusectl",
    "%1 Ereignisse gingen verloren: die Warteschlange fasst %2, solange der Broker fehlt.");
// %1 is the address, %2 the port and %3 the metrics server's reason. At start it is the whole
// error; at reload it is wrapped in ReloadFailed.
inline constexpr const char *MetricsPortInUse = QT_TRANSLATE_NOOP("Efusectl",
    "Die Metriken lassen sich nicht auf %1:%2 anbieten (%3): ist der Port schon belegt?");
inline constexpr const char *PasswordFileEmpty = QT_TRANSLATE_NOOP("Efusectl", "%1: die erste Zeile ist leer");
inline constexpr const char *ConfigAudit = QT_TRANSLATE_NOOP("Efusectl", "%1: Konfigurationsauftrag %2: %3; Ergebnis: %4");
inline constexpr const char *ConfigNoChange = QT_TRANSLATE_NOOP("Efusectl", "keine Änderung");
// %1 is the number of modules running after the reload, %2 the number added and %3 the number
// dropped.
inline constexpr const char *Reloaded = QT_TRANSLATE_NOOP("Efusectl",
    "Konfiguration neu gelesen: %1 Module, %2 dazu, %3 entfernt.");
// %1 holds the inner reason, which is itself an already translated text.
inline constexpr const char *ReloadFailed = QT_TRANSLATE_NOOP("Efusectl",
    "Konfiguration nicht übernommen, die laufende bleibt: %1");
inline constexpr const char *Ending = QT_TRANSLATE_NOOP("Efusectl", "Ende: alle Module offline gemeldet.");

// Help
inline constexpr const char *HelpServe = QT_TRANSLATE_NOOP("Efusectl",
    "viele Module überwachen und an einen MQTT-Broker und Prometheus melden, als Dienst");

} // namespace serveText
