#include "config/configfile.h"

#include "support/testfiles.h"
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

// What both families' configuration files share: reading the lines, saving, the checks
// of line 1 and line 4 and the reading of hexadecimal fields. The families' tests cover
// their data lines and error numbers.

namespace {

// The factory settings of each family as bytes on disk: four lines, each closed by CR LF, the last
// being the same marker line that fileOf puts in.
const QByteArray TwoPortFactoryFile("config\r\n88,88,D6,00,00;\r\n02,80,08,C0;\r\nAE081DDD12F256\r\n");
const QByteArray SinglePortFactoryFile("config\r\nAA,AA,D6,07;\r\nAA,C0;\r\nAE081DDD12F256\r\n");

QStringList fileOf(const QString &line2, const QString &line3)
{
    return {"config", line2, line3, "AE081DDD12F256"};
}

} // namespace

// QTest runs each private slot in turn, feeding the rows of a _data slot to the slot of the same
// name.
class tst_ConfigFile : public QObject
{
    Q_OBJECT
private slots:
    void readLines_data();
    void readLines();
    void readLinesOfNoRegularFile_data();
    void readLinesOfNoRegularFile();
    void overlongLineIsCut();
    void contentsOfLines();
    void saveWithoutLinesWritesNothing();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
    void saveIntoMissingFolderFails();
    void saveOntoNoRegularFileFails();
    void fieldReader_data();
    void fieldReader();
    void applyChecksTheFrame_data();
    void applyChecksTheFrame();
    void stopByTextReportsNoCode();

private:
    // Created once for the test object and shared by every slot and row, which is why file names
    // carry a test name or data tag.
    QTemporaryDir dir_;
};

void tst_ConfigFile::readLines_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("lines");
    // Each row pairs file bytes with the four lines expected. Line ends may be LF or CR LF, mixed,
    // or missing on the last line, and the result always has exactly four entries, padded with
    // empty strings or cut after the fourth.
    QTest::newRow("CR LF") << QByteArray("config\r\nA\r\nB\r\nM\r\n") << QStringList{"config", "A", "B", "M"};
    QTest::newRow("LF only") << QByteArray("config\nA\nB\nM\n") << QStringList{"config", "A", "B", "M"};
    QTest::newRow("no final line end") << QByteArray("config\r\nA\r\nB\r\nM") << QStringList{"config", "A", "B", "M"};
    QTest::newRow("mixed, no final line end") << QByteArray("config\r\nA\nB\r\nM") << QStringList{"config", "A", "B", "M"};
    QTest::newRow("fifth line ignored") << QByteArray("config\nA\nB\nM\nextra\n") << QStringList{"config", "A", "B", "M"};
    QTest::newRow("missing line 4 reads empty") << QByteArray("config\nA\nB\n") << QStringList{"config", "A", "B", ""};
    QTest::newRow("missing lines 3 and 4 read empty") << QByteArray("config\nA\n") << QStringList{"config", "A", "", ""};
    QTest::newRow("empty file") << QByteArray() << QStringList{"", "", "", ""};
    // Only a CR right before the LF ends a line; one inside the text is kept, as is a trailing
    // blank.
    QTest::newRow("a CR inside a line stays") << QByteArray("con\rfig\n") << QStringList{"con\rfig", "", "", ""};
    QTest::newRow("trailing blank stays") << QByteArray("config \n") << QStringList{"config ", "", "", ""};
}

void tst_ConfigFile::readLines()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, lines);
    // The data tag gives each row its own file, because the folder is shared across rows.
    const QString path = dir_.filePath(QStringLiteral("lines-%1.txt").arg(QTest::currentDataTag()));
    QVERIFY(writeAll(path, contents));
    QCOMPARE(configfile::readLines(path), lines);
}

void tst_ConfigFile::readLinesOfNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("directory") << "directory";
#ifdef Q_OS_UNIX
    // Opening a FIFO for reading waits for a writer; /dev/zero never ends a line.
    QTest::newRow("FIFO without a writer") << "fifo";
    QTest::newRow("endless device") << "/dev/zero";
#endif
}

void tst_ConfigFile::readLinesOfNoRegularFile()
{
    QFETCH(QString, kind);
    // Starts as the kind itself, which is the path for the /dev/zero row; the named kinds replace
    // it below.
    QString path = kind;
    if (kind == "missing") {
        path = dir_.filePath("does-not-exist.txt");
    } else if (kind == "directory") {
        // A folder with a .txt name, so only its kind on disk, not its name, sets it apart from a
        // configuration file.
        path = dir_.filePath("a-folder.txt");
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "fifo") {
        path = dir_.filePath("a-fifo.txt");
#ifdef Q_OS_UNIX
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    }
    QElapsedTimer clock;
    clock.start();
    // Every kind that is not a regular file reads as four empty lines, the same as an empty file.
    QCOMPARE(configfile::readLines(path), QStringList({"", "", "", ""}));
    // No time is the behaviour here, only a guard: a read that opened the FIFO would wait
    // for a writer, one that read /dev/zero would go on for as long as memory lasted; a
    // look at the file's kind takes microseconds, so the bound is generous for a loaded machine.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void tst_ConfigFile::overlongLineIsCut()
{
    const QString path = dir_.filePath("long.txt");
    QVERIFY(writeAll(path, "config\n" + QByteArray(100000, 'A') + "\nAA,C0;\nAE081DDD12F256\n"));
    const QStringList lines = configfile::readLines(path);
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[1].size() < 1000);
    QCOMPARE(lines[2], QStringLiteral("AA,C0;"));
    QCOMPARE(lines[3], QStringLiteral("AE081DDD12F256"));
}

void tst_ConfigFile::contentsOfLines()
{
    // Each of the four lines gets CR LF, the last one included, giving exactly the single-port
    // factory bytes.
    QCOMPARE(configfile::contents(QStringList{"config", "AA,AA,D6,07;", "AA,C0;", "AE081DDD12F256"}),
             SinglePortFactoryFile);
    // Without lines there is no contents at all, not an empty byte array.
    QVERIFY(!configfile::contents(std::optional<QStringList>()).has_value());
}

void tst_ConfigFile::saveWithoutLinesWritesNothing()
{
    const QString path = dir_.filePath("incomplete.txt");
    QVERIFY(writeAll(path, "old contents"));
    // save with no lines fails without touching the disk: an existing file keeps its bytes and a
    // missing one is not created.
    QVERIFY(!configfile::save(path, std::optional<QStringList>()));
    QCOMPARE(readAll(path), QByteArray("old contents"));
    QVERIFY(!configfile::save(dir_.filePath("never.txt"), std::optional<QStringList>()));
    QVERIFY(!QFile::exists(dir_.filePath("never.txt")));
}

void tst_ConfigFile::failedSaveKeepsTheOldFile_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("two-port file") << QByteArray("config\r\n11,11,C8,00,00;\r\n00,00,00,00;\r\nAE081DDD12F256\r\n")
                                   << TwoPortFactoryFile;
    QTest::newRow("single-port file") << QByteArray("config\r\n11,11,C8,00;\r\n00,00;\r\nAE081DDD12F256\r\n")
                                      << SinglePortFactoryFile;
}

void tst_ConfigFile::failedSaveKeepsTheOldFile()
{
#ifdef Q_OS_UNIX
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, contents);
    // Spaces in the data tag become dashes; the name is also the prefix of the pattern in the
    // temporary-file check at the end.
    const QString name = QStringLiteral("kept-%1.txt").arg(QTest::currentDataTag()).replace(' ', '-');
    const QString path = dir_.filePath(name);
    QVERIFY(writeAll(path, old));

    // A file system that takes no more than 16 bytes per file, like a full disk.
    rlimit saved{};
    // The current limits are kept so they can be restored right after the save.
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; with the
    // signal ignored, the write fails instead, and save must report that.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 16 bytes is less than either file's contents, so the save cannot complete; the old file was
    // written before the limit was set.
    small.rlim_cur = 16;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    QString reason;
    // Limit and handler are restored before any QVERIFY, because a failing QVERIFY returns from
    // the function and would leave the whole test process under the small limit.
    const bool saved16 = configfile::save(path, contents, &reason);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!saved16);
    QVERIFY(!reason.isEmpty());
    // The target still holds the old bytes, so the failed write never reached it.
    QCOMPARE(readAll(path), old);
    // No temporary file is left behind.
    QCOMPARE(QDir(dir_.path()).entryList({name + "*"}, QDir::Files | QDir::Hidden), QStringList{name});
#else
    QSKIP("needs a file size limit");
#endif
}

void tst_ConfigFile::saveIntoMissingFolderFails()
{
    QString reason;
    // Both overloads fail on a missing folder: the byte overload also fills the reason, the line
    // overload only returns false.
    QVERIFY(!configfile::save(dir_.filePath("no/such/folder/config.txt"), TwoPortFactoryFile, &reason));
    QVERIFY(!reason.isEmpty());
    QVERIFY(!configfile::save(dir_.filePath("no/such/folder/config.txt"), fileOf("AA,AA,D6,07;", "AA,C0;")));
}

// Saving renames a temporary file over the target: a FIFO or device would be replaced by
// a plain file (as root even /dev/null). It is left as it is and the save fails.
void tst_ConfigFile::saveOntoNoRegularFileFails()
{
#ifdef Q_OS_UNIX
    const QString fifo = dir_.filePath("save-fifo.txt");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The line overload refuses first; afterwards the FIFO must still be a FIFO, not a regular
    // file.
    QVERIFY(!configfile::save(fifo, fileOf("AA,AA,D6,07;", "AA,C0;")));
    QVERIFY(!QFileInfo(fifo).isFile());
    QString reason;
    // The byte overload refuses too and gives a reason.
    QVERIFY(!configfile::save(fifo, "x", &reason));
    QVERIFY(!reason.isEmpty());
    // QDir::Files leaves the FIFO itself out, so any match here would be a leftover temporary.
    QVERIFY(QDir(dir_.path()).entryList(QDir::Files).filter("save-fifo").isEmpty());   // no temporary left
#else
    QSKIP("FIFOs are a Unix matter");
#endif
}

void tst_ConfigFile::fieldReader_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("value");   // -1: no number
    QTest::addColumn<QString>("invalidText");
    // Each row reads length characters from offset. Upper and lower case both give 0xD6, and "A5"
    // read from offset 1 with length 1 reads just "5".
    QTest::newRow("upper case") << "AA,D6;" << 3 << 2 << 0xD6 << QString();
    QTest::newRow("lower case") << "aa,d6;" << 3 << 2 << 0xD6 << QString();
    QTest::newRow("one digit") << "A5" << 1 << 1 << 5 << QString();
    // A character that is not a hex digit rejects the whole field, whether it is a letter past F,
    // a sign, a blank or a separator, and invalidText holds the slice exactly as read.
    QTest::newRow("letter beyond F") << "AG" << 0 << 2 << -1 << "AG";
    QTest::newRow("minus sign") << "-1" << 0 << 2 << -1 << "-1";
    QTest::newRow("blank") << " 7" << 0 << 2 << -1 << " 7";
    QTest::newRow("a separator") << "A," << 0 << 2 << -1 << "A,";
}

void tst_ConfigFile::fieldReader()
{
    QFETCH(QString, line);
    QFETCH(int, offset);
    QFETCH(int, length);
    QFETCH(int, value);
    QFETCH(QString, invalidText);
    configfile::LoadResult result;
    // The reader writes any failure into result, which the checks below inspect after one read.
    const configfile::FieldReader hex{line, result};
    const std::optional<int> read = hex(offset, length);
    // value_or(-1) folds a missing number into the column's -1.
    QCOMPARE(read.value_or(-1), value);
    QCOMPARE(result.notHexadecimal, value < 0);
    QCOMPARE(result.invalidText, invalidText);
    // In every row ok() is false exactly when the field held no number.
    QCOMPARE(result.ok(), value >= 0);
}

void tst_ConfigFile::applyChecksTheFrame_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("code");   // 1: wrong length, 2: wrong text, 0: correct
    QTest::newRow("correct") << fileOf("x", "y") << 0;
    QTest::newRow("Config with capital C") << QStringList{"Config", "x", "y", "AE081DDD12F256"} << 2;
    QTest::newRow("marker in lower case") << QStringList{"config", "x", "y", "ae081ddd12f256"} << 2;
    QTest::newRow("config followed by a space") << QStringList{"config ", "x", "y", "AE081DDD12F256"} << 1;
    QTest::newRow("marker with a trailing blank") << QStringList{"config", "x", "y", "AE081DDD12F256 "} << 1;
    QTest::newRow("marker line missing") << QStringList{"config", "x", "y", ""} << 1;
    // Four empty lines, which is what readLines returns for a file it cannot read, fail on length.
    QTest::newRow("four empty lines (an unreadable file)") << QStringList{"", "", "", ""} << 1;
    QTest::newRow("fewer than four lines") << QStringList{"config"} << 1;
    QTest::newRow("wrong length wins over wrong text") << QStringList{"CONFIG", "x", "y", "marker"} << 1;
}

void tst_ConfigFile::applyChecksTheFrame()
{
    QFETCH(QStringList, lines);
    QFETCH(int, code);
    QStringList entered;
    const auto step = [&entered](const QString &line, configfile::LoadResult &) {
        entered << line;
        return true;
    };
    const configfile::LoadResult result = configfile::apply(lines, {1, 2}, step, step);
    QCOMPARE(result.errorCode, code);
    // A frame error is not a hexadecimal error, so the flag stays clear.
    QVERIFY(!result.notHexadecimal);
    // A wrong line 1 or 4 enters nothing; otherwise line 2, then line 3.
    QCOMPARE(entered, code == 0 ? (QStringList{"x", "y"}) : QStringList());
}

void tst_ConfigFile::stopByTextReportsNoCode()
{
    QStringList entered;
    // Line 2 finds an error code, then line 3 stops on text that is no number.
    const auto line2 = [&entered](const QString &line, configfile::LoadResult &result) {
        entered << line;
        // Sets a code as a data step would, then lets apply go on.
        result.errorCode = 5;
        return true;
    };
    const auto line3 = [&entered](const QString &line, configfile::LoadResult &result) {
        entered << line;
        // Returns false, and so stops apply, when the first two characters are no hex number;
        // FieldReader has already recorded the text.
        return configfile::FieldReader{line, result}(0, 2).has_value();
    };
    configfile::LoadResult result = configfile::apply(fileOf("x", "ZZ"), {1, 2}, line2, line3);
    QCOMPARE(result.errorCode, 0);
    QVERIFY(result.notHexadecimal);
    QCOMPARE(result.invalidText, QStringLiteral("ZZ"));
    QCOMPARE(entered, (QStringList{"x", "ZZ"}));

    // A stop in line 2 does not go on to line 3.
    entered.clear();
    const auto stop = [&entered](const QString &line, configfile::LoadResult &) {
        entered << line;
        return false;
    };
    result = configfile::apply(fileOf("x", "y"), {1, 2}, stop, line3);
    QCOMPARE(entered, QStringList{"x"});
    // A step that stops without setting a code leaves errorCode at 0.
    QCOMPARE(result.errorCode, 0);
}

QTEST_GUILESS_MAIN(tst_ConfigFile)
#include "tst_configfile.moc"
