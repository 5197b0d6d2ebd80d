/*
 * Drives ConfigMachinery through its read, write, retry, factory-settings, save, load and close
 * paths against a FakeLine and a FakeModule. FakeModule records each call in order and answers
 * from fields the test sets. Each test gets fresh objects from init, and the protocol reads its
 * language from a member at the moment it asks, so a data row can switch the language before
 * acting. Checks look at three places: what the line was asked and sent, what the module was
 * asked, and the protocol's status line, retry state and pending clearing of the status text.
 */
#include "config/configmachinery.h"
#include "config/configmodule.h"
#include "config/configmessages.h"

#include "support/fakeline.h"
#include "support/hexbytes.h"
#include "support/linkwait.h"

#include <QtTest>

// The configuration flow that both families share, over a module that only notes what it
// is asked and answers as the test sets it. The families' module tests check what their
// own part adds: which bytes are sent, what a reply or file enters, which markers show.

using Colour = RetryProtocol::StatusColour;

// Lets Language serve as a QTest data column and pass through QFETCH.
Q_DECLARE_METATYPE(Language)

namespace {

const QString Port = QStringLiteral("\\\\.\\COM5");
// The request that each read attempt writes to the line.
const QByteArray ReadRequest = QByteArray("\xFF\xFC", 2);

// A family that accepts one reply, writes one telegram and is acknowledged by one byte.
class FakeModule : public ConfigModule
{
public:
    // --- Knobs ---
    QByteArray acceptedReply = hexBytes("E4 15 01 02");   // enterReply() takes only this
    // Returned whatever the reply held, so a successful read always shows this text.
    QString version = QStringLiteral("SW: 1.05");          // versionText() of any reply
    bool complete = true;                                  // validate(): no field empty
    QByteArray telegram = hexBytes("FF F3 01 02 03");      // writeTelegram()
    QByteArray acknowledgement = hexBytes("03");           // the reply isAcknowledged() takes
    bool saveSucceeds = true;
    configfile::LoadResult loadResult;                     // what load() reports

    // --- What it was asked ---
    QStringList calls;
    bool markersShown = false;
    QByteArray acknowledgedTelegram;   // the telegram isAcknowledged() was given last

    void clearForRead() override { calls << QStringLiteral("clearForRead"); }
    bool enterReply(const QByteArray &reply) override
    {
        // Logs the reply as spaced upper-case hex, such as "enterReply E4 15 01 02", which is the
        // form the tests match.
        calls << QStringLiteral("enterReply ") + QString::fromLatin1(reply.toHex(' ').toUpper());
        return reply == acceptedReply;
    }
    QString versionText(const QByteArray &) const override { return version; }
    bool validate() override
    {
        calls << QStringLiteral("validate");
        // A failed validation shows markers, and a passing one clears them.
        markersShown = !complete;
        return complete;
    }
    void hideMarkers() override { markersShown = false; }
    QByteArray writeTelegram() const override { return telegram; }
    bool isAcknowledged(const QByteArray &sent, const QByteArray &reply) const override
    {
        // const_cast lets this const override record the telegram, so a test can see which bytes
        // were judged.
        const_cast<FakeModule *>(this)->acknowledgedTelegram = sent;
        return reply == acknowledgement;
    }
    void applyFactorySettings() override { calls << QStringLiteral("applyFactorySettings"); }
    bool save(const QString &path) const override
    {
        const_cast<FakeModule *>(this)->calls << QStringLiteral("save ") + path;
        return saveSucceeds;
    }
    configfile::LoadResult load(const QString &path) override
    {
        calls << QStringLiteral("load ") + path;
        return loadResult;
    }
    void clearOnClose() override { calls << QStringLiteral("clearOnClose"); }
};

} // namespace

class tst_ConfigMachinery : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void readAccepted_data();
    void readAccepted();
    void readRefusedIsRetried();
    void retriesEndInFailure();
    void writeAcknowledged();
    void writeRefused_data();
    void writeRefused();
    void retryReadsTheControlsAgain();
    void factorySettingsClearStatusAndMarkers();
    void factorySettingsWaitForTheAttemptInFlight();
    void prepareSave();
    void saveTo_data();
    void saveTo();
    void loadFrom_data();
    void loadFrom();
    void loadStoppedByText();
    void closeStopsAndResets();

private:
    // Made fresh for each test in init and deleted in cleanup.
    FakeLine *line_ = nullptr;
    FakeModule *module_ = nullptr;
    ConfigMachinery *machinery_ = nullptr;
    Language language_ = Language::German;   // what the protocol is told when it asks
};

void tst_ConfigMachinery::init()
{
    line_ = new FakeLine;
    module_ = new FakeModule;
    // The machinery keeps the module and line by reference and gets the port name from the lambda.
    machinery_ = new ConfigMachinery(*module_, *line_, [] { return Port; });
    language_ = Language::German;
    // The lambda reads language_ when it is called, so it reports whatever the test last set, not
    // the value at init.
    machinery_->protocol().setLanguageSource([this] { return language_; });
}

void tst_ConfigMachinery::cleanup()
{
    // The machinery goes first, because it refers to the module and line that are deleted after
    // it.
    delete machinery_;
    delete module_;
    delete line_;
}

void tst_ConfigMachinery::readAccepted_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("success");
    QTest::newRow("German") << Language::German << QStringLiteral("Übertragung erfolgreich!");
    QTest::newRow("English") << Language::English << QStringLiteral("Transmission successful!");
}

void tst_ConfigMachinery::readAccepted()
{
    QFETCH(Language, language);
    QFETCH(QString, success);
    language_ = language;
    // A stale version is set first so the test can see the read replace it.
    machinery_->protocol().statusLine().setVersionText(QStringLiteral("SW: 9.99"));
    line_->replies << module_->acceptedReply;
    machinery_->read();
    settle(machinery_->protocol());

    // One request is written, between an open of Port and a close.
    QCOMPARE(line_->written, QByteArrayList{ReadRequest});
    QCOMPARE(line_->calls.first(), "open " + Port);
    QCOMPARE(line_->calls.last(), QStringLiteral("close"));
    // The controls are emptied before the request goes out, then the reply is entered.
    QCOMPARE(module_->calls, (QStringList{"clearForRead", "enterReply E4 15 01 02"}));
    // The accepted reply is kept as configReply.
    QCOMPARE(machinery_->configReply(), module_->acceptedReply);

    const RetryProtocol &p = machinery_->protocol();
    QCOMPARE(p.statusLine().text(), success);
    QCOMPARE(p.statusLine().colour(), Colour::Black);
    QVERIFY(p.statusLine().visible());
    QVERIFY(!p.retryActive());
    // A success leaves a clearing of the status text pending.
    QVERIFY(p.clearingActive());
    // The version comes from the module's versionText and replaces the stale one, but it stays
    // hidden until revealVersion.
    QCOMPARE(p.statusLine().versionText(), QStringLiteral("SW: 1.05"));
    QVERIFY(!p.statusLine().versionVisible());
    machinery_->protocol().statusLine().revealVersion();
    QVERIFY(p.statusLine().versionVisible());
}

void tst_ConfigMachinery::readRefusedIsRetried()
{
    machinery_->protocol().statusLine().setVersionText(QStringLiteral("SW: 9.99"));
    // Same as the accepted reply except its last byte, so enterReply returns false.
    line_->replies << hexBytes("E4 15 01 03");   // refused by the module
    machinery_->read();
    settle(machinery_->protocol());
    const RetryProtocol &p = machinery_->protocol();
    QVERIFY(p.retryActive());
    QVERIFY(p.readMode());
    QVERIFY(!p.statusLine().visible());
    QCOMPARE(p.statusLine().versionText(), QString());   // emptied by the read button, not set by a refusal

    // A retry reads again without emptying the controls; the right answer ends the series.
    line_->replies << module_->acceptedReply;
    // Each retryTick call runs one retry attempt directly.
    machinery_->protocol().retryTick();
    settle(machinery_->protocol());
    QVERIFY(!p.retryActive());
    // clearForRead appears only once: a retry keeps the controls as they are.
    QCOMPARE(module_->calls, (QStringList{"clearForRead", "enterReply E4 15 01 03", "enterReply E4 15 01 02"}));
    QCOMPARE(line_->written, (QByteArrayList{ReadRequest, ReadRequest}));
    QCOMPARE(p.statusLine().text(), QStringLiteral("Übertragung erfolgreich!"));
    QCOMPARE(p.statusLine().versionText(), QStringLiteral("SW: 1.05"));
}

void tst_ConfigMachinery::retriesEndInFailure()
{
    line_->usable = false;   // the port is held by another program
    machinery_->read();
    settle(machinery_->protocol());
    // The first read and MaxRetries - 1 ticks all fail quietly: the retry stays active and the
    // status line stays hidden.
    for (int tick = 1; tick < RetryProtocol::MaxRetries; ++tick) {
        machinery_->protocol().retryTick();
        settle(machinery_->protocol());
        QVERIFY(machinery_->protocol().retryActive());
        QVERIFY(!machinery_->protocol().statusLine().visible());
    }
    // The last allowed tick ends the series with red failure text.
    machinery_->protocol().retryTick();
    settle(machinery_->protocol());
    const RetryProtocol &p = machinery_->protocol();
    QVERIFY(!p.retryActive());
    QCOMPARE(p.statusLine().text(), QStringLiteral("Kommunikation fehlgeschlagen!"));
    QCOMPARE(p.statusLine().colour(), Colour::Red);
    // One attempt for the read plus one per tick gives MaxRetries + 1 write calls.
    QCOMPARE(line_->calls.filter("write FF FC").size(), RetryProtocol::MaxRetries + 1);
    QVERIFY(line_->written.isEmpty());   // nothing reached the closed port
    QCOMPARE(module_->calls.filter("clearForRead").size(), 1);
}

void tst_ConfigMachinery::writeAcknowledged()
{
    line_->replies << module_->acknowledgement;
    machinery_->write();
    settle(machinery_->protocol());
    // A write checks the fields, then sends the module's telegram once and judges the reply
    // against that same telegram.
    QCOMPARE(line_->written, QByteArrayList{module_->telegram});
    QCOMPARE(module_->acknowledgedTelegram, module_->telegram);
    QCOMPARE(module_->calls, QStringList{"validate"});   // a write empties nothing
    // configReply holds the last reply of either kind, here the acknowledgement byte.
    QCOMPARE(machinery_->configReply(), module_->acknowledgement);
    const RetryProtocol &p = machinery_->protocol();
    QCOMPARE(p.statusLine().text(), QStringLiteral("Übertragung erfolgreich!"));
    QCOMPARE(p.statusLine().colour(), Colour::Black);
    QVERIFY(!p.retryActive());
    QVERIFY(p.clearingActive());
    QCOMPARE(p.statusLine().versionText(), QString());   // a write sets no version
}

void tst_ConfigMachinery::writeRefused_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("German") << Language::German << QStringLiteral("Bitte alle Felder korrekt ausfüllen");
    QTest::newRow("English") << Language::English << QStringLiteral("All labels fill correctly, please");
}

void tst_ConfigMachinery::writeRefused()
{
    QFETCH(Language, language);
    QFETCH(QString, refusal);
    language_ = language;
    // Incomplete fields stop the write before the port is opened.
    module_->complete = false;
    machinery_->write();
    settle(machinery_->protocol());
    // The line saw nothing at all: no open, write or close.
    QVERIFY(line_->calls.isEmpty());
    QVERIFY(module_->markersShown);
    QCOMPARE(machinery_->protocol().statusLine().text(), refusal);
    QCOMPARE(machinery_->protocol().statusLine().colour(), Colour::Red);
    QVERIFY(machinery_->protocol().statusLine().visible());
    QVERIFY(!machinery_->protocol().retryActive());

    // The markers go at the start of the next attempt.
    module_->complete = true;
    line_->replies << module_->acknowledgement;
    machinery_->write();
    settle(machinery_->protocol());
    QVERIFY(!module_->markersShown);
    QCOMPARE(line_->written, QByteArrayList{module_->telegram});
}

void tst_ConfigMachinery::retryReadsTheControlsAgain()
{
    machinery_->write();
    settle(machinery_->protocol());   // not acknowledged
    QVERIFY(machinery_->protocol().retryActive());
    // The telegram and its acknowledgement change between attempts.
    module_->telegram = hexBytes("FF F3 01 02 04");   // edited while the retries run
    module_->acknowledgement = hexBytes("04");
    // The first tick gets an empty reply and fails again; the second gets the new acknowledgement.
    line_->replies << QByteArray() << hexBytes("04");
    machinery_->protocol().retryTick();
    settle(machinery_->protocol());
    machinery_->protocol().retryTick();
    settle(machinery_->protocol());
    // The first attempt sent the old telegram and both retries sent the edited one, so each retry
    // asks the module for its telegram afresh.
    QCOMPARE(line_->written,
             (QByteArrayList{hexBytes("FF F3 01 02 03"), hexBytes("FF F3 01 02 04"), hexBytes("FF F3 01 02 04")}));
    QCOMPARE(module_->acknowledgedTelegram, hexBytes("FF F3 01 02 04"));
    QVERIFY(!machinery_->protocol().retryActive());
    QCOMPARE(machinery_->protocol().statusLine().text(), QStringLiteral("Übertragung erfolgreich!"));
    // Three transactions: the write and two retries, each opening the port anew.
    QCOMPARE(line_->calls.filter("open " + Port).size(), 3);
}

void tst_ConfigMachinery::factorySettingsClearStatusAndMarkers()
{
    module_->complete = false;
    machinery_->write();
    settle(machinery_->protocol());   // refused: markers and red text
    QVERIFY(module_->markersShown);
    QVERIFY(machinery_->protocol().statusLine().visible());
    // Set after the refusal, so the check below shows that the factory settings leave the version
    // alone.
    machinery_->protocol().statusLine().setVersionText(QStringLiteral("SW: 1.05"));

    machinery_->enterFactorySettings();
    QVERIFY(!module_->markersShown);
    QCOMPARE(machinery_->protocol().statusLine().text(), QString());
    QCOMPARE(machinery_->protocol().statusLine().versionText(), QStringLiteral("SW: 1.05"));   // the version is not touched
    QCOMPARE(module_->calls.filter("applyFactorySettings").size(), 1);
    QVERIFY(line_->calls.isEmpty());   // nothing is sent by the factory settings
}

void tst_ConfigMachinery::factorySettingsWaitForTheAttemptInFlight()
{
    // The fake line now keeps the read open until completeRead is called.
    line_->holdReads = true;
    machinery_->read();
    // QTRY_VERIFY keeps the event loop running until the read has started.
    QTRY_VERIFY(line_->readInFlight());
    // Requested while the read still waits for its reply.
    machinery_->enterFactorySettings();
    QCOMPARE(module_->calls, QStringList{"clearForRead"});   // not yet: the read is in flight

    // Finishing the read lets the held-back request run afterwards, so the late reply cannot
    // overwrite the factory values.
    line_->completeRead(module_->acceptedReply);
    settle(machinery_->protocol());
    // The reply is entered first, then the factory settings replace it.
    QCOMPARE(module_->calls, (QStringList{"clearForRead", "enterReply E4 15 01 02", "applyFactorySettings"}));
}

void tst_ConfigMachinery::prepareSave()
{
    module_->complete = false;
    // prepareSave validates the way a write does: incomplete fields give false, markers and the
    // red refusal text.
    QVERIFY(!machinery_->prepareSave());
    QVERIFY(module_->markersShown);
    QCOMPARE(machinery_->protocol().statusLine().text(), QStringLiteral("Bitte alle Felder korrekt ausfüllen"));
    QCOMPARE(machinery_->protocol().statusLine().colour(), Colour::Red);
    QVERIFY(machinery_->protocol().statusLine().visible());

    module_->complete = true;
    // With complete fields it returns true, hides the markers and empties the status text.
    QVERIFY(machinery_->prepareSave());
    QVERIFY(!module_->markersShown);
    QCOMPARE(machinery_->protocol().statusLine().text(), QString());
    QVERIFY(module_->calls.filter("save").isEmpty());   // the file dialog comes first
}

void tst_ConfigMachinery::saveTo_data()
{
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("status");
    QTest::newRow("saved") << true << Language::German << QString();
    QTest::newRow("failed") << false << Language::German << QStringLiteral("Datei konnte nicht gespeichert werden");
    QTest::newRow("failed, English") << false << Language::English << QStringLiteral("File could not be saved");
}

void tst_ConfigMachinery::saveTo()
{
    QFETCH(bool, succeeds);
    QFETCH(Language, language);
    QFETCH(QString, status);
    language_ = language;
    module_->saveSucceeds = succeeds;
    // A passing prepareSave has emptied the status line, so after a successful save it stays
    // empty.
    QVERIFY(machinery_->prepareSave());
    // saveTo passes the path on unchanged and returns the module's result.
    QCOMPARE(machinery_->saveTo(QStringLiteral("/some/where.txt")), succeeds);
    QCOMPARE(module_->calls.filter("save"), QStringList{"save /some/where.txt"});
    QCOMPARE(machinery_->protocol().statusLine().text(), status);
    if (!succeeds) {
        QCOMPARE(machinery_->protocol().statusLine().colour(), Colour::Red);
        QVERIFY(machinery_->protocol().statusLine().visible());
    }
    // The failure's text is cleared after a while; a success shows nothing to clear.
    QCOMPARE(machinery_->protocol().clearingActive(), !succeeds);
    QVERIFY(line_->calls.isEmpty());
}

void tst_ConfigMachinery::loadFrom_data()
{
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("status");
    // Status texts in both languages; a nonzero code follows a C, so code 11 gives "Datei
    // fehlerhaft C11".
    QTest::newRow("correct") << 0 << Language::German << QStringLiteral("Datei korrekt eingelesen");
    QTest::newRow("correct, English") << 0 << Language::English << QStringLiteral("Read file correctly");
    QTest::newRow("code 4") << 4 << Language::German << QStringLiteral("Datei fehlerhaft C4");
    QTest::newRow("code 11") << 11 << Language::German << QStringLiteral("Datei fehlerhaft C11");
    QTest::newRow("code 12, English") << 12 << Language::English << QStringLiteral("File error C12");
    QTest::newRow("code 14, English") << 14 << Language::English << QStringLiteral("File error C14");
}

void tst_ConfigMachinery::loadFrom()
{
    QFETCH(int, errorCode);
    QFETCH(Language, language);
    QFETCH(QString, status);
    language_ = language;
    // A refused write leaves markers up first, so the test can see loadFrom hide them.
    module_->complete = false;
    machinery_->write();
    settle(machinery_->protocol());   // refused: markers shown
    QVERIFY(module_->markersShown);

    module_->loadResult.errorCode = errorCode;
    // loadFrom hands the path to the module and returns its result unchanged.
    const configfile::LoadResult result = machinery_->loadFrom(QStringLiteral("/some/file.txt"));
    QCOMPARE(result.errorCode, errorCode);
    QCOMPARE(module_->calls.filter("load"), QStringList{"load /some/file.txt"});
    QVERIFY(!module_->markersShown);
    QCOMPARE(machinery_->protocol().statusLine().text(), status);
    // Red for any nonzero code and black for 0; either text is shown and later cleared.
    QCOMPARE(machinery_->protocol().statusLine().colour(), errorCode ? Colour::Red : Colour::Black);
    QVERIFY(machinery_->protocol().statusLine().visible());
    QVERIFY(machinery_->protocol().clearingActive());
    QVERIFY(line_->calls.isEmpty());
}

void tst_ConfigMachinery::loadStoppedByText()
{
    module_->complete = false;
    QVERIFY(!machinery_->prepareSave());   // red text shown
    // A result stopped by text: the flag is set and the text that failed is kept.
    module_->loadResult.notHexadecimal = true;
    module_->loadResult.invalidText = QStringLiteral("DX");
    const configfile::LoadResult result = machinery_->loadFrom(QStringLiteral("/some/file.txt"));
    QVERIFY(result.notHexadecimal);
    QCOMPARE(result.invalidText, QStringLiteral("DX"));
    // The message quotes the invalid text.
    QCOMPARE(notHexadecimalMessage(result.invalidText, Language::German),
             QStringLiteral("'DX' ist kein gültiger Hexadezimalwert."));
    // The dialog's message box says it: the status line stays empty.
    QCOMPARE(machinery_->protocol().statusLine().text(), QString());
    // Nothing is shown, so nothing waits to be cleared; the red text left by prepareSave is gone
    // as well.
    QVERIFY(!machinery_->protocol().clearingActive());
}

void tst_ConfigMachinery::closeStopsAndResets()
{
    // Version, running retries and markers are set up first so that close has something to reset
    // in each.
    machinery_->protocol().statusLine().setVersionText(QStringLiteral("SW: 1.05"));
    machinery_->write();
    settle(machinery_->protocol());   // not acknowledged: retries run
    QVERIFY(machinery_->protocol().retryActive());
    module_->complete = false;
    QVERIFY(!machinery_->prepareSave());   // markers shown
    QVERIFY(module_->markersShown);

    // close stops the retries and the pending clearing, hides the status line, empties the
    // version, hides the markers and has the module clear itself once.
    machinery_->close();
    QVERIFY(!machinery_->protocol().retryActive());
    QVERIFY(!machinery_->protocol().clearingActive());
    QVERIFY(!machinery_->protocol().statusLine().visible());
    QCOMPARE(machinery_->protocol().statusLine().versionText(), QString());
    QVERIFY(!module_->markersShown);
    QCOMPARE(module_->calls.filter("clearOnClose").size(), 1);

    // Counts the transactions so far, then waits: no retry may open the port after close.
    const int transactions = line_->calls.filter("open").size();
    QTest::qWait(700);
    QCOMPARE(line_->calls.filter("open").size(), transactions);
}

QTEST_GUILESS_MAIN(tst_ConfigMachinery)
#include "tst_configmachinery.moc"
