// quillmoor-cli as a user runs it: the built program in a process of its own, without a display.
#include "base/Ansi.h"
#include "base/Random.h"
#include "cipher/Cipher.h"
#include "key/KeyFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// A run under a frozen clock sees this instant, whenever it runs.
constexpr char kFrozenInstant[] = "2001-02-03 04:05:06";

enum class Clock { Running, Frozen };

QProcessEnvironment environment(Clock clock)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display of any kind: the program needs none.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
    }
    if (clock == Clock::Frozen) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUILLMOOR_FAKETIME));
        env.insert(QStringLiteral("FAKETIME"), QString::fromLatin1(kFrozenInstant));
        // A sanitized build wants its runtime loaded first; the preloaded clock comes before it.
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                       QStringLiteral(":verify_asan_link_order=0"));
    }
    return env;
}

Run run(const QString &program, const QStringList &arguments, const QByteArray &input, Clock clock)
{
    QProcess process;
    process.setProcessEnvironment(environment(clock));
    // The umask most desktops give: new files readable by everyone unless the program says no.
    process.setChildProcessModifier([] { ::umask(022); });
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        return {};
    }
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    Run result;
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

Run cli(const QStringList &arguments, const QByteArray &input = QByteArray(),
        Clock clock = Clock::Running)
{
    return run(QStringLiteral(QUILLMOOR_CLI), arguments, input, clock);
}

int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

KeySnapshot readKey(const QString &path)
{
    KeySnapshot key;
    KeyFileReader reader;
    if (!reader.read(path, key)) {
        qWarning() << reader.errorString();
    }
    return key;
}

bool sameKey(const KeyGrid &a, const KeyGrid &b)
{
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        if (a.cell(n) != b.cell(n)) {
            return false;
        }
    }
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        if (a.column(i) != b.column(i) || a.row(i) != b.row(i)) {
            return false;
        }
    }
    return true;
}

// A random key of Windows-1252 characters: repeated cells and sometimes repeated legends.
KeySnapshot randomKey(WyRandom &rng)
{
    const QString pool =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFG0123456789 .,!?\u00e9\u20ac");
    KeySnapshot key;
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        key.setCell(n, pool.mid(rng.draw(int(pool.size()), 0), 1));
    }
    const QString legends = QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNM0123456789");
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        key.setColumn(i, legends.mid(rng.draw(int(legends.size()), 0), 1));
        key.setRow(i, legends.mid(rng.draw(int(legends.size()), 0), 1));
    }
    return key;
}

QString randomText(WyRandom &rng, int length)
{
    const QStringList pool = QStringLiteral("t h e q u i c k b r o w n f x \u00e9 \u20ac "
                                            "\U0001F600 T H E N D 4 2 ~ { }")
                                 .split(QLatin1Char(' '));
    const QStringList more{QStringLiteral(" "), QStringLiteral("\n"), QStringLiteral("\t")};
    QString text;
    while (text.size() < length) {
        text +=
            rng.draw(4, 0) == 0 ? more.at(rng.draw(3, 0)) : pool.at(rng.draw(int(pool.size()), 0));
    }
    return text;
}

QString enciphered(const QString &text, const KeyGrid &key, quint64 seed)
{
    WyRandom random(seed);
    return encipher(text, key, random);
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void agreesWithThePanesEngine();
    void defaultKeyWithoutKeyOption();
    void streamsAcrossReadBlocks();
    void linesAreTextsOfTheirOwn();
    void windows1252ReadsAndWritesLikeTheOutputFiles();
    void errorsExitWithTwoAndLeaveNoFile_data();
    void errorsExitWithTwoAndLeaveNoFile();
    void existingFilesAreKept();
    void checkListsRepetitionsInTheErrorWindowsWords();
    void diagnoseListsWhatIsMissing();
    void showAndImportRoundTrip_data();
    void showAndImportRoundTrip();
    void showPrintsTheGridWithItsLegends();
    void keygenFollowsTheClasses();
    void analyzeCountsTheSymbols();
    void solveRecoversTheTextAndItsKey();
    void balancedKeysComeFromTheSeedOrTheSystem();
    void frozenClockRevealsNothing();
    void keyFilesAreForTheirOwner();
    void closedPipeEndsQuietly();
    void helpAndVersion();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString writeKey(const QString &name, const KeyGrid &key)
    {
        KeyFileWriter writer;
        const QString file = path(name);
        if (!writer.write(file, key)) {
            qWarning() << writer.errorString();
        }
        return file;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestCli::agreesWithThePanesEngine()
{
    WyRandom rng(2026);
    for (int round = 0; round < 12; ++round) {
        const KeySnapshot key = randomKey(rng);
        const QString keyFile = writeKey(QStringLiteral("k%1.crk").arg(round), key);
        const QString text = randomText(rng, 1 + rng.draw(300, 0));
        const quint64 seed = 1000 + quint64(round);
        const bool upper = round % 3 == 1;
        const bool lower = round % 3 == 2;
        QStringList caseOption;
        if (upper) {
            caseOption << QStringLiteral("--upper");
        } else if (lower) {
            caseOption << QStringLiteral("--lower");
        }
        const QString cipher = enciphered(forceCase(text, upper, lower), key, seed);
        const Run run = cli(QStringList{QStringLiteral("encipher"), QStringLiteral("-k"), keyFile,
                                        QStringLiteral("--seed"), QString::number(seed)} +
                                caseOption,
                            text.toUtf8());
        QCOMPARE(run.code, 0);
        QCOMPARE(QString::fromUtf8(run.out), cipher);
        QVERIFY(run.err.isEmpty());

        const Run back =
            cli(QStringList{QStringLiteral("decipher"), QStringLiteral("-k"), keyFile} + caseOption,
                cipher.toUtf8());
        QCOMPARE(back.code, 0);
        QCOMPARE(QString::fromUtf8(back.out), forceCase(decipher(cipher, key), upper, lower));
    }
}

void TestCli::defaultKeyWithoutKeyOption()
{
    const QString text = QStringLiteral("Attack at dawn, \u00e0 l'aube.");
    const Run run = cli({QStringLiteral("encipher"), QStringLiteral("--seed"), QStringLiteral("7")},
                        text.toUtf8());
    QCOMPARE(run.code, 0);
    QCOMPARE(QString::fromUtf8(run.out), enciphered(text, defaultKey(), 7));
    // Without a seed the draws differ from run to run.
    const Run a = cli({QStringLiteral("encipher")}, QByteArray(200, 'e'));
    const Run b = cli({QStringLiteral("encipher")}, QByteArray(200, 'e'));
    QVERIFY(a.out != b.out);
}

void TestCli::streamsAcrossReadBlocks()
{
    // Characters of one to four bytes in a cycle that does not divide the 64 KiB blocks, so
    // block ends fall inside characters; well past three blocks.
    QString plain;
    while (plain.toUtf8().size() < 200000) {
        plain += QStringLiteral("ab\u00e9 \u20ac\U0001F600e\n");
    }
    writeAll(path(QStringLiteral("plain.txt")), plain.toUtf8());
    const Run run = cli({QStringLiteral("encipher"), QStringLiteral("--seed"), QStringLiteral("5"),
                         path(QStringLiteral("plain.txt"))});
    QCOMPARE(run.code, 0);
    QVERIFY(run.out == enciphered(plain, defaultKey(), 5).toUtf8());

    // A ciphertext of legend characters and runs of spaces: pairs and odd runs cross every
    // block end somewhere.
    WyRandom rng(11);
    const QString pool = QStringLiteral("CRYPTOGAMSW0123456789#   x\u00e9");
    QString cipher;
    while (cipher.size() < 150000) {
        cipher += pool.at(rng.draw(int(pool.size()), 0));
    }
    for (const QString &encoding : {QStringLiteral("utf-8"), QStringLiteral("windows-1252")}) {
        const bool ansi = encoding != QLatin1String("utf-8");
        const QByteArray bytes = ansi ? Ansi::encode(cipher) : cipher.toUtf8();
        const Run back =
            cli({QStringLiteral("decipher"), QStringLiteral("--encoding"), encoding}, bytes);
        QCOMPARE(back.code, 0);
        const QString plainBack = decipher(cipher, defaultKey());
        QVERIFY(back.out == (ansi ? Ansi::encode(plainBack) + "\r\n" : plainBack.toUtf8()));
    }
}

void TestCli::linesAreTextsOfTheirOwn()
{
    // The letter b stands in no cell: at the start of a line it gives nothing, though the line
    // before ended on a code that a whole text would repeat.
    KeySnapshot key = defaultKey();
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        if (key.cells[static_cast<size_t>(n)] == QLatin1String("b")) {
            key.setCell(n, QStringLiteral("#"));
        }
    }
    const QString keyFile = writeKey(QStringLiteral("nob.crk"), key);
    const QStringList lines{QStringLiteral("ab"), QStringLiteral("ba"), QString(),
                            QStringLiteral("last")};
    WyRandom random(3);
    Encoder encoder(key, random);
    QString expected;
    for (const QString &line : lines) {
        encoder.startText();
        encoder.encipher(line, expected);
        expected += QLatin1Char('\n');
    }
    expected.chop(1); // the input's last line has no line break, nor has the output's
    const Run run =
        cli({QStringLiteral("encipher"), QStringLiteral("--lines"), QStringLiteral("-k"), keyFile,
             QStringLiteral("--seed"), QStringLiteral("3")},
            lines.join(QLatin1Char('\n')).toUtf8());
    QCOMPARE(run.code, 0);
    QCOMPARE(QString::fromUtf8(run.out), expected);

    // Deciphering line by line: a pair never continues onto the next line, and CR LF is a
    // line break like LF.
    const Run back =
        cli({QStringLiteral("decipher"), QStringLiteral("--lines")}, QByteArray("C\r\nR0\n\nR0"));
    QCOMPARE(back.code, 0);
    const QString r0 = decipher(QStringLiteral("R0"), defaultKey());
    QCOMPARE(QString::fromUtf8(back.out), QStringLiteral("\n%1\n\n%1").arg(r0));
    // Whole, the same input is one text in which the CR LF is one character.
    const Run whole = cli({QStringLiteral("decipher")}, QByteArray("C\r\nR0"));
    QCOMPARE(QString::fromUtf8(whole.out), decipher(QStringLiteral("C\nR0"), defaultKey()));
}

void TestCli::windows1252ReadsAndWritesLikeTheOutputFiles()
{
    const QByteArray input("caf\xe9 \x80\r\nx");
    const QString text = QStringLiteral("caf\u00e9 \u20ac\nx");
    const Run run = cli({QStringLiteral("encipher"), QStringLiteral("--encoding"),
                         QStringLiteral("windows-1252"), QStringLiteral("--seed"),
                         QStringLiteral("1"), QStringLiteral("--upper")},
                        input);
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, Ansi::encode(enciphered(text.toUpper(), defaultKey(), 1)) + "\r\n");

    const QString cipher = enciphered(QStringLiteral("\u00e9t\u00e9"), defaultKey(), 2);
    const Run lines = cli({QStringLiteral("decipher"), QStringLiteral("--lines"),
                           QStringLiteral("--encoding"), QStringLiteral("windows-1252")},
                          Ansi::encode(cipher) + "\r\n" + Ansi::encode(cipher));
    QCOMPARE(lines.code, 0);
    QCOMPARE(lines.out, QByteArray("\xe9t\xe9\r\n\xe9t\xe9\r\n"));
    // An empty input is one empty text: the output file's lone CR LF.
    QCOMPARE(cli({QStringLiteral("decipher"), QStringLiteral("--encoding"),
                  QStringLiteral("windows-1252")})
                 .out,
             QByteArray("\r\n"));
}

void TestCli::errorsExitWithTwoAndLeaveNoFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");
    const QString data = QStringLiteral(QUILLMOOR_TEST_DATA);
    const QString out = QStringLiteral("@OUT@");
    QTest::newRow("invalid UTF-8 on standard input")
        << QStringList{QStringLiteral("encipher"), QStringLiteral("-o"), out}
        << QByteArray("ab\xff")
        << QStringLiteral("standard input: not valid UTF-8 at byte offset 2");
    QTest::newRow("input ending inside a character")
        << QStringList{QStringLiteral("decipher"), QStringLiteral("-o"), out}
        << QByteArray("CR0\xc3") << QStringLiteral("not valid UTF-8 at byte offset 3");
    QTest::newRow("missing input file")
        << QStringList{QStringLiteral("decipher"), QStringLiteral("-o"), out,
                       QStringLiteral("no-such-file.txt")}
        << QByteArray() << QStringLiteral("no-such-file.txt: ");
    QTest::newRow("broken key file")
        << QStringList{QStringLiteral("encipher"), QStringLiteral("-k"), data + "/short.crk",
                       QStringLiteral("-o"), out}
        << QByteArray("x") << QStringLiteral("short.crk: The file is too short");
    QTest::newRow("output folder missing")
        << QStringList{QStringLiteral("encipher"), QStringLiteral("-o"),
                       QStringLiteral("/nonexistent-folder/out.txt")}
        << QByteArray("x") << QStringLiteral("/nonexistent-folder/out.txt: ");
    QTest::newRow("both cases") << QStringList{QStringLiteral("encipher"),
                                               QStringLiteral("--upper"), QStringLiteral("--lower"),
                                               QStringLiteral("-o"), out}
                                << QByteArray("x") << QStringLiteral("--upper and --lower");
    QTest::newRow("unknown encoding")
        << QStringList{QStringLiteral("decipher"), QStringLiteral("--encoding"),
                       QStringLiteral("latin9"), QStringLiteral("-o"), out}
        << QByteArray("x") << QStringLiteral("unknown encoding \"latin9\"");
    QTest::newRow("seed not a number")
        << QStringList{QStringLiteral("encipher"), QStringLiteral("--seed"), QStringLiteral("-4"),
                       QStringLiteral("-o"), out}
        << QByteArray("x") << QStringLiteral("--seed needs a whole number");
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("encipher"), QStringLiteral("--frobnicate"),
                       QStringLiteral("-o"), out}
        << QByteArray("x") << QStringLiteral("frobnicate");
    QTest::newRow("unknown command") << QStringList{QStringLiteral("encrypt")} << QByteArray()
                                     << QStringLiteral("unknown command \"encrypt\"");
    QTest::newRow("keygen without -o")
        << QStringList{QStringLiteral("keygen")} << QByteArray() << QStringLiteral("with -o");
    QTest::newRow("import of broken json")
        << QStringList{QStringLiteral("import"), QStringLiteral("-"), QStringLiteral("-o"), out}
        << QByteArray("{\"columns\": [") << QStringLiteral("not valid JSON at byte offset");
    QTest::newRow("import of json with a short legend")
        << QStringList{QStringLiteral("import"), QStringLiteral("-"), QStringLiteral("-o"), out}
        << QByteArray("{\"columns\": [\"a\"], \"rows\": [], \"cells\": []}")
        << QStringLiteral("\"columns\" must be a list of 11 texts");
    QTest::newRow("import of csv with too few lines")
        << QStringList{QStringLiteral("import"), QStringLiteral("-"), QStringLiteral("-o"), out}
        << QByteArray(",a,b\r\nc,d,e\r\n") << QStringLiteral("expected 12 lines");
    QTest::newRow("import of a text the key file cannot hold")
        << QStringList{QStringLiteral("import"), QStringLiteral("-"), QStringLiteral("-o"), out}
        << QByteArray(",\xe4\xb8\x80,b,c,d,e,f,g,h,i,j,k\n") +
               QByteArray("r,1,2,3,4,5,6,7,8,9,10,11\n").repeated(11)
        << QStringLiteral("has a character that a key file");
    QTest::newRow("analyze of an empty input")
        << QStringList{QStringLiteral("analyze")} << QByteArray()
        << QStringLiteral("standard input: the ciphertext is empty");
    QTest::newRow("solve of a single character")
        << QStringList{QStringLiteral("solve"), QStringLiteral("-o"), out} << QByteArray("a")
        << QStringLiteral("the ciphertext holds no pair of characters");
    QTest::newRow("solve of characters each alone")
        << QStringList{QStringLiteral("solve"), QStringLiteral("-o"), out}
        << QByteArray("a b c d\n") << QStringLiteral("the ciphertext holds no pair");
    QTest::newRow("solve of too few pairs")
        << QStringList{QStringLiteral("solve"), QStringLiteral("-o"), out} << QByteArray("ab cd ef")
        << QStringLiteral("3 pairs are too few to solve");
    QTest::newRow("solve on no thread")
        << QStringList{QStringLiteral("solve"), QStringLiteral("--threads"), QStringLiteral("0"),
                       QStringLiteral("-o"), out}
        << QByteArray("abcdefghij") << QStringLiteral("--threads needs a whole number from 1");
    QTest::newRow("solve with a time limit that is no number")
        << QStringList{QStringLiteral("solve"), QStringLiteral("--time-limit"),
                       QStringLiteral("soon"), QStringLiteral("-o"), out}
        << QByteArray("abcdefghij") << QStringLiteral("--time-limit needs a number");
    QTest::newRow("analyze in an unknown format")
        << QStringList{QStringLiteral("analyze"), QStringLiteral("--format"), QStringLiteral("xml")}
        << QByteArray("ab") << QStringLiteral("unknown format \"xml\"");
    QTest::newRow("strength of a missing key file")
        << QStringList{QStringLiteral("strength"), QStringLiteral("missing.crk")} << QByteArray()
        << QStringLiteral("missing.crk: Cannot open the key file");
    QTest::newRow("strength with no trial")
        << QStringList{QStringLiteral("strength"), QStringLiteral("--trials"), QStringLiteral("0"),
                       data + "/valid.crk"}
        << QByteArray() << QStringLiteral("--trials needs a whole number from 1");
    QTest::newRow("check of a missing key file")
        << QStringList{QStringLiteral("check"), QStringLiteral("missing.crk")} << QByteArray()
        << QStringLiteral("missing.crk: Cannot open the key file");
}

void TestCli::errorsExitWithTwoAndLeaveNoFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, message);
    const QString out = path(QStringLiteral("out.file"));
    arguments.replaceInStrings(QStringLiteral("@OUT@"), out);
    const Run run = cli(arguments, input);
    QCOMPARE(run.code, 2);
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    QVERIFY2(run.err.startsWith("quillmoor-cli: ") && run.err.count('\n') == 1,
             run.err.constData());
    QVERIFY(run.out.isEmpty());
    QVERIFY(!QFile::exists(out));
    // Nor is a temporary file left in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestCli::existingFilesAreKept()
{
    const QString out = path(QStringLiteral("out.txt"));
    writeAll(out, "keep me");
    QCOMPARE(cli({QStringLiteral("encipher"), QStringLiteral("-o"), out}, "ok\xc3(").code, 2);
    QCOMPARE(readAll(out), QByteArray("keep me"));
    // A good run replaces it whole.
    QCOMPARE(cli({QStringLiteral("decipher"), QStringLiteral("-o"), out}, "CR").code, 0);
    QCOMPARE(readAll(out), decipher(QStringLiteral("CR"), defaultKey()).toUtf8());

    const QString key = path(QStringLiteral("key.crk"));
    writeAll(key, "not replaced");
    const Run refused = cli({QStringLiteral("keygen"), QStringLiteral("-o"), key});
    QCOMPARE(refused.code, 2);
    QVERIFY(refused.err.contains("--force"));
    QCOMPARE(readAll(key), QByteArray("not replaced"));
    const QByteArray json =
        cli({QStringLiteral("show"), QStringLiteral("--format"), QStringLiteral("json"),
             QStringLiteral(QUILLMOOR_TEST_DATA) + QStringLiteral("/valid.crk")})
            .out;
    QCOMPARE(
        cli({QStringLiteral("import"), QStringLiteral("-"), QStringLiteral("-o"), key}, json).code,
        2);
    QCOMPARE(readAll(key), QByteArray("not replaced"));
    QCOMPARE(
        cli({QStringLiteral("keygen"), QStringLiteral("-o"), key, QStringLiteral("--force")}).code,
        0);
    KeySnapshot read;
    KeyFileReader reader;
    QVERIFY2(reader.read(key, read), qPrintable(reader.errorString()));
}

void TestCli::checkListsRepetitionsInTheErrorWindowsWords()
{
    KeySnapshot key = defaultKey();
    key.setColumn(2, QStringLiteral("Q"));
    key.setColumn(6, QStringLiteral("Q"));
    const Run run = cli({QStringLiteral("check"), writeKey(QStringLiteral("dup.crk"), key)});
    QCOMPARE(run.code, 1);
    QCOMPARE(run.out, QByteArray("( 1) X- 3 (Q) duplicate of X- 7 (Q)\n"
                                 "( 1) X- 7 (Q) duplicate of X- 3 (Q)\n"));
    const Run clean =
        cli({QStringLiteral("check"), writeKey(QStringLiteral("ok.crk"), defaultKey())});
    QCOMPARE(clean.code, 0);
    QVERIFY(clean.out.isEmpty());
}

void TestCli::diagnoseListsWhatIsMissing()
{
    KeySnapshot key = defaultKey();
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        const QString cell = key.cells[static_cast<size_t>(n)];
        if (cell == QLatin1String("n") || cell == QLatin1String("o") ||
            cell == QLatin1String("7") || cell == QLatin1String(" ")) {
            key.setCell(n, QStringLiteral("%"));
        }
    }
    key.setCell(5, QStringLiteral(" "));
    const Run run = cli({QStringLiteral("diagnose"), writeKey(QStringLiteral("d.crk"), key)});
    QCOMPARE(run.code, 1);
    QCOMPARE(run.out, QByteArray("Lowercase:   on\n"
                                 "Uppercase:\n"
                                 "Punctuation:\n"
                                 "Numbers:     7\n"
                                 "Space Count: 1\n"));
    const Run full =
        cli({QStringLiteral("diagnose"), writeKey(QStringLiteral("f.crk"), defaultKey())});
    QCOMPARE(full.code, 0);
    QVERIFY(full.out.endsWith("Space Count: 3\n"));
}

void TestCli::showAndImportRoundTrip_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("json") << QStringLiteral("json");
    QTest::newRow("csv") << QStringLiteral("csv");
}

void TestCli::showAndImportRoundTrip()
{
    QFETCH(QString, format);
    // Texts that quoting must carry: quotes, commas, spaces at either end, empty entries, line
    // breaks, a backslash, the longest text a record holds.
    KeySnapshot key = readKey(QStringLiteral(QUILLMOOR_TEST_DATA) + QStringLiteral("/valid.crk"));
    key.setCell(10, QStringLiteral("\""));
    key.setCell(11, QStringLiteral(","));
    key.setCell(12, QStringLiteral(" "));
    key.setCell(13, QStringLiteral(" a, \"b\" "));
    key.setCell(14, QStringLiteral("\r\n"));
    key.setCell(15, QStringLiteral("\\"));
    key.setColumn(3, QString());
    key.setRow(10, QStringLiteral("\u00ff"));
    const QString source = writeKey(QStringLiteral("source.crk"), key);
    const Run shown = cli({QStringLiteral("show"), QStringLiteral("--format"), format, source});
    QCOMPARE(shown.code, 0);
    const QString file = path(QStringLiteral("key.") + format);
    writeAll(file, shown.out);
    const QString copy = path(QStringLiteral("copy.crk"));
    const Run imported = cli({QStringLiteral("import"), file, QStringLiteral("-o"), copy});
    QVERIFY2(imported.code == 0, imported.err.constData());
    QVERIFY(sameKey(readKey(copy), key));
    if (format == QLatin1String("json")) {
        const QJsonObject object = QJsonDocument::fromJson(shown.out).object();
        QCOMPARE(object.value(QStringLiteral("cells")).toArray().at(1).toArray().at(2).toString(),
                 QStringLiteral(" a, \"b\" "));
    }
}

void TestCli::showPrintsTheGridWithItsLegends()
{
    const Run run = cli({QStringLiteral("show"), writeKey(QStringLiteral("d.crk"), defaultKey())});
    QCOMPARE(run.code, 0);
    const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 13); // legend line, 11 rows, and the end of the last line
    QCOMPARE(lines.at(0), QStringLiteral("  C R Y P T O G A M S W"));
    QCOMPARE(lines.at(1), QStringLiteral("0 \u2423 e t a o i n s h r d"));
    QCOMPARE(lines.at(11),
             QStringLiteral(
                 "# \u00ee \u00ef \u00f1 \u00f2 \u00f3 \u00f4 \u00f6 \u00f9 \u00fa \u2423 e"));
}

void TestCli::keygenFollowsTheClasses()
{
    const QString digits = path(QStringLiteral("digits.crk"));
    QCOMPARE(
        cli({QStringLiteral("keygen"), QStringLiteral("--numbers"), QStringLiteral("--no-verify"),
             QStringLiteral("--seed"), QStringLiteral("4"), QStringLiteral("-o"), digits})
            .code,
        0);
    const KeySnapshot key = readKey(digits);
    for (const QString &cell : key.cells) {
        QVERIFY2(cell.size() == 1 && cell.at(0).isDigit(), qPrintable(cell));
    }
    // Without the verify doubler the legends are the built-in key's.
    QCOMPARE(key.columns, defaultKey().columns);

    // The same seed, the same key; the verify doubler, on by default as in the window, draws 22
    // different letters and digits as legends.
    const QString a = path(QStringLiteral("a.crk"));
    const QString b = path(QStringLiteral("b.crk"));
    for (const QString &file : {a, b}) {
        QCOMPARE(cli({QStringLiteral("keygen"), QStringLiteral("--seed"), QStringLiteral("9"),
                      QStringLiteral("-o"), file})
                     .code,
                 0);
    }
    QCOMPARE(readAll(a), readAll(b));
    const KeySnapshot verified = readKey(a);
    QSet<QString> legends;
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        legends << verified.column(i) << verified.row(i);
    }
    QCOMPARE(legends.size(), 22);
    // The window's default classes: no special characters; a check of the key finds nothing.
    for (const QString &cell : verified.cells) {
        QVERIFY2(cell.at(0).unicode() < 128, qPrintable(cell));
    }
    QCOMPARE(cli({QStringLiteral("check"), a}).code, 0);
}

void TestCli::analyzeCountsTheSymbols()
{
    // Seven pairs: ab three times (once as ba), cd twice, cb and ad once; "x" alone before a
    // space is dropped, and so is the lone "q" at the end.
    const QByteArray cipher = "ab ba x cb cdcd ad ab q\n";
    const Run run = cli(
        {QStringLiteral("analyze"), QStringLiteral("--format"), QStringLiteral("json")}, cipher);
    QCOMPARE(run.code, 0);
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(json.value(QStringLiteral("pairs")).toInt(), 7);
    QCOMPARE(json.value(QStringLiteral("symbols")).toInt(), 4);
    QCOMPARE(json.value(QStringLiteral("multiplicity")).toDouble(), 4.0 / 7);
    // ab 3, cd 2, bc 1, ad 1: (6 + 2) / (7 × 6).
    QCOMPARE(json.value(QStringLiteral("ioc")).toDouble(), 8.0 / 42);
    QVERIFY(json.value(QStringLiteral("entropy")).toDouble() > 1.8);
    QCOMPARE(json.value(QStringLiteral("legends")).toArray(),
             (QJsonArray{QStringLiteral("ac"), QStringLiteral("bd")}));
    QCOMPARE(json.value(QStringLiteral("counts")).toObject(),
             (QJsonObject{{QStringLiteral("ab"), 3},
                          {QStringLiteral("cd"), 2},
                          {QStringLiteral("bc"), 1},
                          {QStringLiteral("ad"), 1}}));
    const Run text = cli({QStringLiteral("analyze")}, cipher);
    QCOMPARE(text.code, 0);
    QVERIFY2(text.out.contains("Multiplicity:         0.571\n"), text.out.constData());
    QVERIFY2(text.out.contains("Legends:              ac | bd\n"), text.out.constData());
    // A triangle of pairs fits no two legends.
    const QJsonObject odd =
        QJsonDocument::fromJson(
            cli({QStringLiteral("analyze"), QStringLiteral("--format"), QStringLiteral("json")},
                "ab bc ca")
                .out)
            .object();
    QVERIFY(odd.value(QStringLiteral("legends")).isNull());
}

void TestCli::solveRecoversTheTextAndItsKey()
{
    // English the model was not built from, under a balanced key.
    const QString keyPath = path(QStringLiteral("balanced.crk"));
    QCOMPARE(cli({QStringLiteral("keygen"), QStringLiteral("--balanced"), QStringLiteral("--lower"),
                  QStringLiteral("--space"), QStringLiteral("--punct"), QStringLiteral("--seed"),
                  QStringLiteral("4"), QStringLiteral("-o"), keyPath})
                 .code,
             0);
    const QByteArray plain =
        "it was the best of times, it was the worst of times, it was the age of wisdom, it was "
        "the age of foolishness, it was the epoch of belief, it was the epoch of incredulity, "
        "it was the season of light, it was the season of darkness, it was the spring of hope, "
        "it was the winter of despair, we had everything before us, we had nothing before us, "
        "we were all going direct to heaven, we were all going direct the other way. in short, "
        "the period was so far like the present period, that some of its noisiest authorities "
        "insisted on its being received, for good or for evil, in the superlative degree of "
        "comparison only. there were a king with a large jaw and a queen with a plain face, on "
        "the throne of england; there were a king with a large jaw and a queen with a fair "
        "face, on the throne of france.";
    const Run cipher = cli({QStringLiteral("encipher"), QStringLiteral("-k"), keyPath,
                            QStringLiteral("--seed"), QStringLiteral("8")},
                           plain);
    QCOMPARE(cipher.code, 0);
    const QString solvedKey = path(QStringLiteral("solved.crk"));
    const Run solved =
        cli({QStringLiteral("solve"), QStringLiteral("--threads"), QStringLiteral("2"),
             QStringLiteral("--time-limit"), QStringLiteral("20"), QStringLiteral("--seed"),
             QStringLiteral("1"), QStringLiteral("--key-out"), solvedKey},
            cipher.out);
    QCOMPARE(solved.code, 0);
    // Not a terminal: no progress.
    QVERIFY(solved.err.isEmpty());
    QVERIFY(solved.out.endsWith('\n'));
    const QByteArray text = solved.out.chopped(1);
    QCOMPARE(text.size(), plain.size());
    int right = 0;
    for (int i = 0; i < plain.size(); ++i) {
        right += text[i] == plain[i];
    }
    QVERIFY2(right >= plain.size() * 95 / 100, text.constData());
    // The key written deciphers the ciphertext to the same text.
    const Run again =
        cli({QStringLiteral("decipher"), QStringLiteral("-k"), solvedKey}, cipher.out);
    QCOMPARE(again.out, text);
    // Its legends are the original's characters, column and row kept apart.
    const KeySnapshot original = readKey(keyPath);
    const KeySnapshot recovered = readKey(solvedKey);
    QSet<QString> columns(original.columns.begin(), original.columns.end());
    QSet<QString> rows(original.rows.begin(), original.rows.end());
    for (const QString &c : recovered.columns) {
        QVERIFY(c.isEmpty() || columns.contains(c) || rows.contains(c));
    }
    // And a key file it would replace stays unless --force is given.
    const Run refused =
        cli({QStringLiteral("solve"), QStringLiteral("--key-out"), solvedKey}, cipher.out);
    QCOMPARE(refused.code, 2);
    QVERIFY(refused.err.contains("give --force"));
}

void TestCli::balancedKeysComeFromTheSeedOrTheSystem()
{
    const QString a = path(QStringLiteral("a.crk"));
    const QString b = path(QStringLiteral("b.crk"));
    const QString c = path(QStringLiteral("c.crk"));
    for (const QString &file : {a, b}) {
        QCOMPARE(cli({QStringLiteral("keygen"), QStringLiteral("--balanced"),
                      QStringLiteral("--seed"), QStringLiteral("12"), QStringLiteral("-o"), file})
                     .code,
                 0);
    }
    QCOMPARE(
        cli({QStringLiteral("keygen"), QStringLiteral("--balanced"), QStringLiteral("-o"), c}).code,
        0);
    QVERIFY(sameKey(readKey(a), readKey(b)));
    QVERIFY(!sameKey(readKey(a), readKey(c)));
    // The window's first classes: every one of their 73 characters has a cell, and the space,
    // the most frequent, has the most.
    const KeySnapshot key = readKey(a);
    QMap<QString, int> cells;
    for (const QString &cell : key.cells) {
        ++cells[cell];
    }
    QCOMPARE(cells.size(), 73);
    QCOMPARE(std::max_element(cells.begin(), cells.end()).key(), QStringLiteral(" "));
    QCOMPARE(cli({QStringLiteral("keygen"), QStringLiteral("--balanced"),
                  QStringLiteral("--verify"), QStringLiteral("-o"), path(QStringLiteral("d.crk"))})
                 .code,
             2);
}

// Runs at one instant by the clock still draw different keys and ciphertexts; only a seed
// repeats them.
void TestCli::frozenClockRevealsNothing()
{
    // The clock really stands still for these runs.
    const Run date =
        run(QStringLiteral("date"), {QStringLiteral("+%F %T")}, QByteArray(), Clock::Frozen);
    QCOMPARE(date.out.trimmed(), QByteArray(kFrozenInstant));

    const QStringList keygen{QStringLiteral("keygen"), QStringLiteral("-o")};
    const QString a = path(QStringLiteral("a.crk"));
    const QString b = path(QStringLiteral("b.crk"));
    QCOMPARE(cli(keygen + QStringList{a}, {}, Clock::Frozen).code, 0);
    QCOMPARE(cli(keygen + QStringList{b}, {}, Clock::Frozen).code, 0);
    QCOMPARE(readAll(a).size(), KeyFile::kFileSize);
    QVERIFY(!sameKey(readKey(a), readKey(b)));

    const QByteArray text(200, 'e');
    const Run first = cli({QStringLiteral("encipher")}, text, Clock::Frozen);
    const Run second = cli({QStringLiteral("encipher")}, text, Clock::Frozen);
    QCOMPARE(first.code, 0);
    QVERIFY(first.out != second.out);

    const QStringList seeded{QStringLiteral("--seed"), QStringLiteral("12")};
    const QString c = path(QStringLiteral("c.crk"));
    const QString d = path(QStringLiteral("d.crk"));
    QCOMPARE(cli(keygen + QStringList{c} + seeded, {}, Clock::Frozen).code, 0);
    QCOMPARE(cli(keygen + QStringList{d} + seeded).code, 0);
    QCOMPARE(readAll(c), readAll(d));
    QCOMPARE(cli(QStringList{QStringLiteral("encipher")} + seeded, text, Clock::Frozen).out,
             cli(QStringList{QStringLiteral("encipher")} + seeded, text).out);
}

void TestCli::keyFilesAreForTheirOwner()
{
    const QString made = path(QStringLiteral("made.crk"));
    QCOMPARE(cli({QStringLiteral("keygen"), QStringLiteral("-o"), made}).code, 0);
    QCOMPARE(modeOf(made), 0600);

    const QByteArray json =
        cli({QStringLiteral("show"), QStringLiteral("--format"), QStringLiteral("json"), made}).out;
    const QString imported = path(QStringLiteral("imported.crk"));
    QCOMPARE(
        cli({QStringLiteral("import"), QStringLiteral("-"), QStringLiteral("-o"), imported}, json)
            .code,
        0);
    QCOMPARE(modeOf(imported), 0600);

    // A key file the user shared with a group stays shared when it is replaced.
    QCOMPARE(::chmod(QFile::encodeName(made).constData(), 0640), 0);
    QCOMPARE(
        cli({QStringLiteral("keygen"), QStringLiteral("--force"), QStringLiteral("-o"), made}).code,
        0);
    QCOMPARE(modeOf(made), 0640);
    QVERIFY(!sameKey(readKey(made), readKey(imported)));
}

void TestCli::closedPipeEndsQuietly()
{
    const QString big = path(QStringLiteral("big.txt"));
    writeAll(big, QByteArray(4 << 20, 'e'));
    QProcess process;
    process.start(QStringLiteral(QUILLMOOR_CLI), {QStringLiteral("encipher"), big});
    QVERIFY(process.waitForStarted());
    QVERIFY(process.waitForReadyRead());
    process.closeReadChannel(QProcess::StandardOutput);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardError(), QByteArray());
}

void TestCli::helpAndVersion()
{
    const Run version = cli({QStringLiteral("--version")});
    QCOMPARE(version.code, 0);
    QCOMPARE(version.out, QByteArray("quillmoor-cli " QUILLMOOR_VERSION "\n"));
    const Run help = cli({QStringLiteral("--help")});
    QCOMPARE(help.code, 0);
    QVERIFY(help.out.startsWith("Usage: quillmoor-cli COMMAND"));
    for (const char *command :
         {"encipher", "decipher", "keygen", "check", "diagnose", "show", "import"}) {
        const Run run = cli({QString::fromLatin1(command), QStringLiteral("--help")});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.startsWith(QByteArray("Usage: quillmoor-cli ") + command + ' '),
                 run.out.constData());
    }
    // No command at all is a usage error, with the overview on standard error.
    const Run none = cli({});
    QCOMPARE(none.code, 2);
    QVERIFY(none.err.contains("Commands:"));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
