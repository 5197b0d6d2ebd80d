/*
 * Checks the byte-level helpers of configtelegram: the write telegram built from field bytes,
 * whether a reply acknowledges a sent telegram, and the version text cut from a reply. Factory
 * telegrams written out by hand are the reference, and sampleBuilderMatchesOracle ties the shared
 * sample builder to them so other tests can rely on it.
 */
#include "config/configtelegram.h"
#include "support/hexbytes.h"
#include "support/sampletelegrams.h"

#include <QtTest>

namespace {

// The factory settings' write telegrams of both families, written out by hand: the
// independent oracle of the write telegram, which sampleBuilderMatchesOracle holds the
// shared builder (support/sampletelegrams.h) to.
const char *const TwoPortFactory = "FF F3 88 88 D6 02 80 08 C0 00 00 DD EE AF";
// In each telegram tested here the last byte is the XOR of the field bytes with DD and EE. For the
// single-port one, AA^AA^D6^AA^C0^0F^9F is 2C, and 2C^DD^EE gives 1F.
const char *const SinglePortFactory = "FF F3 AA AA D6 AA C0 0F 9F DD EE 1F";
// The lengths isAcknowledged is told to expect; they match the byte counts of the two telegrams
// above.
constexpr int TwoPortLength = 14;
constexpr int SinglePortLength = 12;

} // namespace

class tst_ConfigTelegram : public QObject
{
    Q_OBJECT
private slots:
    void sampleBuilderMatchesOracle();
    void writeTelegram_data();
    void writeTelegram();
    void acknowledgement_data();
    void acknowledgement();
    void versionText_data();
    void versionText();
};

void tst_ConfigTelegram::sampleBuilderMatchesOracle()
{
    QCOMPARE(sample::twoPortFactoryWrite(), hexBytes(TwoPortFactory));
    QCOMPARE(sample::singlePortFactoryWrite(), hexBytes(SinglePortFactory));
    // Here the acknowledgement is AF, the telegram's last byte.
    QCOMPARE(sample::acknowledgement(hexBytes(TwoPortFactory)), hexBytes("AF"));
}

void tst_ConfigTelegram::writeTelegram_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QByteArray>("telegram");
    // Each result is FF F3, then the fields, then DD EE, then the check byte.
    QTest::newRow("two-port factory settings") << hexBytes("88 88 D6 02 80 08 C0 00 00") << hexBytes(TwoPortFactory);
    QTest::newRow("single-port factory settings") << hexBytes("AA AA D6 AA C0 0F 9F") << hexBytes(SinglePortFactory);
    // DD EE are part of the check byte: fields of zeros give DD ^ EE.
    QTest::newRow("zero fields") << QByteArray(7, '\0') << hexBytes("FF F3 00 00 00 00 00 00 00 DD EE 33");
}

void tst_ConfigTelegram::writeTelegram()
{
    QFETCH(QByteArray, fields);
    QFETCH(QByteArray, telegram);
    QCOMPARE(configtelegram::writeTelegram(fields), telegram);
}

void tst_ConfigTelegram::acknowledgement_data()
{
    QTest::addColumn<QByteArray>("telegram");
    QTest::addColumn<int>("writeLength");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("acknowledged");

    const QByteArray two = hexBytes(TwoPortFactory);
    // A reply acknowledges only when the telegram has the given length and the reply's first byte
    // equals the telegram's last byte; anything after that first byte is ignored.
    QTest::newRow("two-port: the check byte alone") << two << TwoPortLength << hexBytes("AF") << true;
    QTest::newRow("two-port: the check byte, then more") << two << TwoPortLength << hexBytes("AF E4 15 00") << true;
    QTest::newRow("two-port: empty") << two << TwoPortLength << QByteArray() << false;
    QTest::newRow("two-port: another byte") << two << TwoPortLength << hexBytes("AE") << false;
    QTest::newRow("two-port: a telegram") << two << TwoPortLength << hexBytes("E4 15 88 88") << false;
    // The check byte anywhere but first does not count.
    QTest::newRow("two-port: check byte second") << two << TwoPortLength << hexBytes("00 AF") << false;

    const QByteArray single = hexBytes(SinglePortFactory);
    QTest::newRow("single-port: single byte equal to the check byte") << single << SinglePortLength << hexBytes("1F") << true;
    QTest::newRow("single-port: check byte followed by anything")
        << single << SinglePortLength << hexBytes("1F E4 17 00") << true;
    QTest::newRow("single-port: empty reply") << single << SinglePortLength << QByteArray() << false;
    QTest::newRow("single-port: a telegram from the module") << single << SinglePortLength << hexBytes("E4 17 1F") << false;
    QTest::newRow("single-port: check byte at the second place only")
        << single << SinglePortLength << hexBytes("00 1F") << false;
    // Its check byte is E4, the XOR of C8 and 1F with DD and EE. That byte starts a reply, and the
    // rule still accepts it.
    const QByteArray e4 = hexBytes("FF F3 00 00 C8 00 00 00 1F DD EE E4");
    QTest::newRow("single-port: a telegram start byte equal to the check byte")
        << e4 << SinglePortLength << hexBytes("E4 17") << true;

    // A telegram of the other family's length acknowledges nothing.
    QTest::newRow("single-port telegram, two-port length") << single << TwoPortLength << hexBytes("1F") << false;
    QTest::newRow("two-port telegram, single-port length") << two << SinglePortLength << hexBytes("AF") << false;
    // An empty telegram has no last byte and never acknowledges.
    QTest::newRow("no telegram") << QByteArray() << SinglePortLength << hexBytes("1F") << false;
}

void tst_ConfigTelegram::acknowledgement()
{
    QFETCH(QByteArray, telegram);
    QFETCH(int, writeLength);
    QFETCH(QByteArray, reply);
    QFETCH(bool, acknowledged);
    QCOMPARE(configtelegram::isAcknowledged(telegram, reply, writeLength), acknowledged);
}

void tst_ConfigTelegram::versionText_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("version");
    // The reply is text: "E4", nine digits, "1.05" and "xyz", 18 characters in all, so "1.05"
    // starts at index 11.
    const QByteArray reply = QByteArray("E4") + "012345678" + "1.05" + "xyz";
    QTest::newRow("at offset 11 (two-port)") << reply << 11 << QStringLiteral("SW: 1.05");
    // Up to four characters are taken from the offset, behind "SW: ". Index 9 gives "781.", at 16
    // only "yz" remain, and at 40 nothing is left.
    QTest::newRow("at offset 9 (single-port)") << reply << 9 << QStringLiteral("SW: 781.");
    QTest::newRow("cut at the end of the reply") << reply << 16 << QStringLiteral("SW: yz");
    QTest::newRow("beyond the reply") << reply << 40 << QStringLiteral("SW: ");
}

void tst_ConfigTelegram::versionText()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, offset);
    QFETCH(QString, version);
    QCOMPARE(configtelegram::versionText(reply, offset), version);
}

QTEST_GUILESS_MAIN(tst_ConfigTelegram)
#include "tst_configtelegram.moc"
