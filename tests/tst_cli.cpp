// quillmoor-cli as a user runs it: the built program in a process of its own, without a display.
#include "FuseMount.h"
#include "TestEnvironment.h"
#include "TestSupport.h"

#include "base/Ansi.h"
#include "base/Random.h"
#include "cipher/Cipher.h"
#include "cipher/PaneRoutines.h"
#include "key/KeyFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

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

// A run whose standard output is a terminal, as when a person reads it: a pseudo-terminal in raw
// mode, so that what arrives is what the program wrote. Standard input and error are pipes.
Run onTerminal(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        return {};
    }
    termios mode{};
    ::tcgetattr(slave, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave, TCSANOW, &mode);
    // The input comes from a file: the loop below gives QProcess no chance to write a pipe.
    QTemporaryFile inputFile;
    if (!inputFile.open() || inputFile.write(input) != input.size() || !inputFile.flush()) {
        return {};
    }
    QProcess process;
    process.setProcessEnvironment(environment(Clock::Running));
    process.setStandardInputFile(inputFile.fileName());
    process.setChildProcessModifier([slave] { ::dup2(slave, STDOUT_FILENO); });
    process.start(QStringLiteral(QUILLMOOR_CLI), arguments);
    ::close(slave);
    Run result;
    if (!process.waitForStarted()) {
        ::close(master);
        return result;
    }
    // Read until the last writer has gone (EIO), so that a long output never fills the terminal.
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 60000) <= 0) {
            break;
        }
        char block[4096];
        const ssize_t n = ::read(master, block, sizeof(block));
        if (n <= 0) {
            break;
        }
        result.out.append(block, n);
    }
    ::close(master);
    process.waitForFinished(60000);
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.err = process.readAllStandardError();
    return result;
}

// The first character of `text` that a terminal would obey or hide, as "U+001B"; empty when
// there is none. Line feeds are layout.
QString rawControl(const QByteArray &text)
{
    const QString decoded = QString::fromUtf8(text);
    for (QChar ch : decoded) {
        const QChar::Category category = ch.category();
        if ((ch != QLatin1Char('\n') && category == QChar::Other_Control) ||
            category == QChar::Other_Format || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph) {
            return QStringLiteral("U+%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    return QString();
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
    void closedStandardStreamsAreNamed();
    void helpAndVersion();
    void outputTargets_data();
    void outputTargets();
    void inputIsNeverItsOwnOutput_data();
    void inputIsNeverItsOwnOutput();
    void fullStandardOutputFails_data();
    void fullStandardOutputFails();
    void checkFindsBrokenLegends_data();
    void checkFindsBrokenLegends();
    void unheldCharactersAreTold_data();
    void unheldCharactersAreTold();
    void controlCharactersAreShownVisibly();
    void terminalsGetVisibleTextPipesTheData_data();
    void terminalsGetVisibleTextPipesTheData();
    void checkFindsLegendsTheDecoderCannotRead_data();
    void checkFindsLegendsTheDecoderCannotRead();
    void linesAreWrittenAsTheyComplete_data();
    void linesAreWrittenAsTheyComplete();
    void completionOffersValuesAndQuotedNames_data();
    void completionOffersValuesAndQuotedNames();
    void messagesSayWhatTheyMean_data();
    void messagesSayWhatTheyMean();
    void keyFilesAreNotWrittenToATerminal_data();
    void keyFilesAreNotWrittenToATerminal();
    void parallelKeygenHasOneWinner();
    void signalCancelsTheWrite_data();
    void signalCancelsTheWrite();
    void dashIsStandardInputAndOutput();
    void builtInKeyIsTold();
    void bashCompletesCommandsAndOptions();
    void completionScriptsAreWhole();
    void filesystemWithoutNamelessFiles();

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
        // The random texts hold characters no cell holds: they are named, in one line.
        QVERIFY2(run.err.startsWith("quillmoor-cli: warning: ") && run.err.count('\n') == 1,
                 run.err.constData());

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
        << QStringList{QStringLiteral("encipher"), QStringLiteral("--quiet"), QStringLiteral("-o"),
                       out}
        << QByteArray("ab\xff")
        << QStringLiteral("standard input: not valid UTF-8 at byte offset 2");
    QTest::newRow("input ending inside a character")
        << QStringList{QStringLiteral("decipher"), QStringLiteral("--quiet"), QStringLiteral("-o"),
                       out}
        << QByteArray("CR0\xc3") << QStringLiteral("not valid UTF-8 at byte offset 3");
    QTest::newRow("missing input file")
        << QStringList{QStringLiteral("decipher"), QStringLiteral("--quiet"), QStringLiteral("-o"),
                       out, QStringLiteral("no-such-file.txt")}
        << QByteArray() << QStringLiteral("no-such-file.txt: ");
    QTest::newRow("broken key file")
        << QStringList{QStringLiteral("encipher"), QStringLiteral("-k"), data + "/short.crk",
                       QStringLiteral("-o"), out}
        << QByteArray("x") << QStringLiteral("short.crk: The file is too short");
    QTest::newRow("output folder missing")
        << QStringList{QStringLiteral("encipher"), QStringLiteral("--quiet"), QStringLiteral("-o"),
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
    QTest::newRow("solve with an unknown model")
        << QStringList{QStringLiteral("solve"), QStringLiteral("--model"), QStringLiteral("words"),
                       QStringLiteral("-o"), out}
        << QByteArray("abcdefghij") << QStringLiteral("--model is spaced, letters or auto");
    QTest::newRow("solve of too few pairs for the letter model")
        << QStringList{QStringLiteral("solve"), QStringLiteral("--model"),
                       QStringLiteral("letters"), QStringLiteral("-o"), out}
        << QByteArray("abcdefghij") << QStringLiteral("5 pairs are too few for the letter model");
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
    // A key that garbles its own ciphertext is not rated: every attack on it would fail.
    const auto keyBytes = [](const QString &column0, const QString &row2) {
        KeySnapshot key = defaultKey();
        key.setColumn(0, column0);
        key.setRow(2, row2);
        QByteArray bytes;
        KeyFileWriter().encode(key, bytes);
        return bytes;
    };
    QTest::newRow("strength of a key with a legend box of two characters")
        << QStringList{QStringLiteral("strength"), QStringLiteral("-")}
        << keyBytes(defaultKey().column(0), QStringLiteral("ab"))
        << QStringLiteral("standard input: the key cannot decipher what it enciphers");
    QTest::newRow("strength of a key with a repeated legend")
        << QStringList{QStringLiteral("strength"), QStringLiteral("-")}
        << keyBytes(defaultKey().column(1), defaultKey().row(2))
        << QStringLiteral("duplicate of X- 2");
    // An unset variable in a script: never the built-in key, standard input or output.
    QTest::newRow("empty key name")
        << QStringList{QStringLiteral("encipher"), QStringLiteral("-k"), QString(),
                       QStringLiteral("-o"), out}
        << QByteArray("x") << QStringLiteral("-k needs a value, not an empty one");
    QTest::newRow("empty output name")
        << QStringList{QStringLiteral("keygen"), QStringLiteral("--output"), QString()}
        << QByteArray() << QStringLiteral("--output needs a value, not an empty one");
    QTest::newRow("empty key file argument") << QStringList{QStringLiteral("show"), QString()}
                                             << QByteArray() << QStringLiteral("an empty argument");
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
    QCOMPARE(bytesOf(out), QByteArray("keep me"));
    // A good run replaces it whole.
    QCOMPARE(cli({QStringLiteral("decipher"), QStringLiteral("-o"), out}, "CR").code, 0);
    QCOMPARE(bytesOf(out), decipher(QStringLiteral("CR"), defaultKey()).toUtf8());

    const QString key = path(QStringLiteral("key.crk"));
    writeAll(key, "not replaced");
    const Run refused = cli({QStringLiteral("keygen"), QStringLiteral("-o"), key});
    QCOMPARE(refused.code, 2);
    QVERIFY(refused.err.contains("--force"));
    QCOMPARE(bytesOf(key), QByteArray("not replaced"));
    const QByteArray json =
        cli({QStringLiteral("show"), QStringLiteral("--format"), QStringLiteral("json"),
             QStringLiteral(QUILLMOOR_TEST_DATA) + QStringLiteral("/valid.crk")})
            .out;
    QCOMPARE(
        cli({QStringLiteral("import"), QStringLiteral("-"), QStringLiteral("-o"), key}, json).code,
        2);
    QCOMPARE(bytesOf(key), QByteArray("not replaced"));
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
    QCOMPARE(bytesOf(a), bytesOf(b));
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
    // Symbols are the ciphertext's own characters: shown visibly, and as written even when they
    // look like a placeholder.
    const Run marks = cli({QStringLiteral("analyze")}, "%1 %1 %2 \x1b]0;owned\x07\n");
    QCOMPARE(marks.code, 0);
    const QString shown = QString::fromUtf8(marks.out);
    QVERIFY2(shown.contains(QStringLiteral("\n  %1 2\n")), marks.out.constData());
    QVERIFY2(shown.contains(QStringLiteral("\n  %2 1\n")), marks.out.constData());
    QVERIFY2(shown.contains(QStringLiteral("\n  \u241b] 1\n")), marks.out.constData());
    QVERIFY2(!marks.out.contains('\x1b') && !marks.out.contains('\x07'), marks.out.constData());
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
    // Not a terminal: no progress, only how sure the search is.
    QVERIFY2(solved.err.startsWith("quillmoor-cli: ") &&
                 solved.err.contains(" restarts agreed; ") && solved.err.count('\n') == 1 &&
                 !solved.err.contains('\r'),
             solved.err.constData());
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
    QCOMPARE(bytesOf(a).size(), KeyFile::kFileSize);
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
    QCOMPARE(bytesOf(c), bytesOf(d));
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
    process.start(QStringLiteral(QUILLMOOR_CLI),
                  {QStringLiteral("encipher"), QStringLiteral("--quiet"), big});
    QVERIFY(process.waitForStarted());
    QVERIFY(process.waitForReadyRead());
    process.closeReadChannel(QProcess::StandardOutput);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardError(), QByteArray());
}

void TestCli::closedStandardStreamsAreNamed()
{
    // A stream the caller closed is named as closed, not mistaken for whatever the program
    // opens next in its place.
    // Under faketime the preloaded clock would open its files into the very slot closed here,
    // and what the program writes would go into the clock the whole build shares.
    const QProcessEnvironment env = withoutPreloadedClock(QProcessEnvironment::systemEnvironment());
    if (env.contains(QStringLiteral("LD_PRELOAD"))) {
        // Another preloaded library opens its own files before the program starts.
        QSKIP("a preloaded library takes the closed descriptor first");
    }
    const QString key = writeKey(QStringLiteral("key.crk"), defaultKey());
    const struct {
        int fd;
        QStringList arguments;
        const char *message;
    } cases[] = {
        {STDIN_FILENO,
         {QStringLiteral("encipher"), QStringLiteral("-k"), key},
         "quillmoor-cli: standard input: Bad file descriptor\n"},
        {STDOUT_FILENO,
         {QStringLiteral("show"), key},
         "quillmoor-cli: standard output: Bad file descriptor\n"},
    };
    for (const auto &c : cases) {
        QProcess process;
        const int fd = c.fd;
        process.setProcessEnvironment(env);
        process.setChildProcessModifier([fd] { ::close(fd); });
        process.start(QStringLiteral(QUILLMOOR_CLI), c.arguments);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 2);
        QCOMPARE(process.readAllStandardError(), QByteArray(c.message));
    }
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

// What a path is after a run: "file:" and its content, "link:" and the target's content,
// "fifo", "char", "folder", "dangling" or "none".
QString describe(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        return info.exists() ? QStringLiteral("link:") + QString::fromUtf8(bytesOf(path))
                             : QStringLiteral("dangling");
    }
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return QStringLiteral("none");
    }
    if (S_ISFIFO(st.st_mode)) {
        return QStringLiteral("fifo");
    }
    if (S_ISCHR(st.st_mode)) {
        return QStringLiteral("char");
    }
    if (S_ISDIR(st.st_mode)) {
        return QStringLiteral("folder");
    }
    return QStringLiteral("file:") + QString::fromUtf8(bytesOf(path));
}

void TestCli::outputTargets_data()
{
    // Each row prepares the target "t" in the test's folder: "@CIPHER@" in an expected content
    // stands for the ciphertext of "CR" deciphered, which is what the run writes.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("after");
    QTest::newRow("new file") << ""
                              << "t" << 0 << ""
                              << "file:@OUT@";
    QTest::newRow("existing file") << "file"
                                   << "t" << 0 << ""
                                   << "file:@OUT@";
    QTest::newRow("link to a file") << "link"
                                    << "t" << 0 << ""
                                    << "link:@OUT@";
    QTest::newRow("dangling link") << "dangling"
                                   << "t" << 2 << "t: a symbolic link to nothing"
                                   << "dangling";
    QTest::newRow("another user's link in a shared folder")
        << "sticky"
        << "shared/t" << 2 << "owned by another user"
        << "link:old";
    QTest::newRow("fifo") << "fifo"
                          << "t" << 0 << ""
                          << "fifo";
    QTest::newRow("device") << ""
                            << "/dev/null" << 0 << ""
                            << "char";
    QTest::newRow("full device") << ""
                                 << "/dev/full" << 2 << "/dev/full: No space left on device"
                                 << "char";
    QTest::newRow("folder") << "folder"
                            << "t" << 2 << "t: Is a directory"
                            << "folder";
    QTest::newRow("read-only folder") << "readonly"
                                      << "ro/t" << 2 << "ro/t: Permission denied"
                                      << "none";
    QTest::newRow("the key in use") << "key"
                                    << "t" << 2 << "t: is the key in use"
                                    << "key";
    QTest::newRow("the input") << "input"
                               << "t" << 2 << "t: is the input"
                               << "file:CR";
    QTest::newRow("the input through a link") << "inputlink"
                                              << "t" << 2 << "t: is the input"
                                              << "link:CR";
}

void TestCli::outputTargets()
{
    QFETCH(QString, setup);
    QFETCH(QString, target);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, after);
    const QString key = writeKey(QStringLiteral("key.crk"), defaultKey());
    const QByteArray keyBytes = bytesOf(key);
    writeAll(path(QStringLiteral("in.txt")), "CR");
    QString input = path(QStringLiteral("in.txt"));
    const bool root = ::geteuid() == 0;
    if (setup == QLatin1String("file")) {
        writeAll(path(target), "old");
    } else if (setup == QLatin1String("link")) {
        writeAll(path(QStringLiteral("real")), "old");
        QVERIFY(QFile::link(QStringLiteral("real"), path(target)));
    } else if (setup == QLatin1String("dangling")) {
        QVERIFY(QFile::link(QStringLiteral("nowhere"), path(target)));
    } else if (setup == QLatin1String("sticky")) {
        if (const QString why = whyNoRealRoot(); !why.isEmpty()) {
            QSKIP(qPrintable(why));
        }
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("shared")));
        QVERIFY(::chmod(QFile::encodeName(path(QStringLiteral("shared"))).constData(), 01777) == 0);
        writeAll(path(QStringLiteral("real")), "old");
        QVERIFY(QFile::link(QStringLiteral("../real"), path(target)));
        QVERIFY(::lchown(QFile::encodeName(path(target)).constData(), 65534, 65534) == 0);
    } else if (setup == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(path(target)).constData(), 0600) == 0);
    } else if (setup == QLatin1String("folder")) {
        QVERIFY(QDir(m_dir->path()).mkdir(target));
    } else if (setup == QLatin1String("readonly")) {
        if (root) {
            QSKIP("root writes into read-only folders");
        }
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("ro")));
        QFile::setPermissions(path(QStringLiteral("ro")),
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    } else if (setup == QLatin1String("key")) {
        QVERIFY(QFile::rename(key, path(target)));
    } else if (setup == QLatin1String("input")) {
        QVERIFY(QFile::rename(input, path(target)));
        input = path(target);
    } else if (setup == QLatin1String("inputlink")) {
        QVERIFY(QFile::link(QStringLiteral("in.txt"), path(target)));
    }
    const QString keyFile = setup == QLatin1String("key") ? path(target) : key;
    const QString out = target.startsWith(QLatin1Char('/')) ? target : path(target);
    const QStringList arguments{QStringLiteral("decipher"),
                                QStringLiteral("-k"),
                                keyFile,
                                QStringLiteral("-o"),
                                out,
                                input};
    Run run;
    QByteArray fromFifo;
    if (setup == QLatin1String("fifo")) {
        // A reader on the FIFO gets what is written: it is not replaced by a file.
        QProcess process;
        process.start(QStringLiteral(QUILLMOOR_CLI), arguments);
        QFile fifo(out);
        QVERIFY(fifo.open(QIODevice::ReadOnly));
        fromFifo = fifo.readAll();
        QVERIFY(process.waitForFinished(60000));
        run.code = process.exitCode();
        run.err = process.readAllStandardError();
    } else {
        run = cli(arguments);
    }
    const QString plain = decipher(QStringLiteral("CR"), defaultKey());
    QCOMPARE(run.code, code);
    if (message.isEmpty()) {
        QVERIFY2(run.err.isEmpty(), run.err.constData());
    } else {
        QVERIFY2(run.err.startsWith("quillmoor-cli: ") && run.err.count('\n') == 1 &&
                     QString::fromUtf8(run.err).contains(message),
                 run.err.constData());
    }
    if (setup == QLatin1String("fifo")) {
        QCOMPARE(QString::fromUtf8(fromFifo), plain);
    }
    if (after == QLatin1String("key")) {
        QCOMPARE(bytesOf(out), keyBytes);
    } else {
        after.replace(QStringLiteral("@OUT@"), plain);
        QCOMPARE(describe(out), after);
    }
    // No temporary file is left beside the target.
    const QStringList left = QDir(QFileInfo(out).absolutePath())
                                 .entryList(QStringList{QStringLiteral(".*.tmp")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    QCOMPARE(left, QStringList());
}

void TestCli::fullStandardOutputFails_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QString key = QStringLiteral(QUILLMOOR_TEST_DATA) + QStringLiteral("/valid.crk");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")};
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")};
    QTest::newRow("command --help")
        << QStringList{QStringLiteral("encipher"), QStringLiteral("--help")};
    QTest::newRow("encipher") << QStringList{QStringLiteral("encipher"), QStringLiteral("--quiet")};
    QTest::newRow("decipher") << QStringList{QStringLiteral("decipher"), QStringLiteral("--quiet")};
    QTest::newRow("keygen -o -") << QStringList{QStringLiteral("keygen"), QStringLiteral("-o"),
                                                QStringLiteral("-")};
    QTest::newRow("check with findings")
        << QStringList{QStringLiteral("check"), QStringLiteral("/dev/zero")};
    QTest::newRow("diagnose") << QStringList{QStringLiteral("diagnose"), key};
    for (const char *format : {"text", "json", "csv"}) {
        QTest::newRow(qPrintable(QStringLiteral("show --format ") + QLatin1String(format)))
            << QStringList{QStringLiteral("show"), QStringLiteral("--format"),
                           QString::fromLatin1(format), key};
    }
    QTest::newRow("completion") << QStringList{QStringLiteral("completion"),
                                               QStringLiteral("bash")};
}

void TestCli::fullStandardOutputFails()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(QUILLMOOR_CLI), arguments);
    process.write("CR0e\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    QCOMPARE(process.readAllStandardError(),
             QByteArray("quillmoor-cli: standard output: No space left on device\n"));
}

void TestCli::checkFindsBrokenLegends_data()
{
    // A change to the built-in key (column legend k, row legend k, every cell) and the lines
    // check prints for it.
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("emptyCells");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("a legend of two characters")
        << 4 << -1 << "TT" << false
        << QByteArray("X- 5 (TT) holds 2 characters; a legend box "
                      "needs exactly one\n");
    QTest::newRow("an empty legend box")
        << -1 << 0 << "" << false
        << QByteArray("Y- 1 () is empty; a legend box needs exactly one "
                      "character\n");
    QTest::newRow("a space as a legend")
        << -1 << 10 << " " << false
        << QByteArray("Y-11 ( ) holds a space, which the ciphertext uses between pairs\n");
    QTest::newRow("a space in a longer legend")
        << 0 << -1 << "C " << false
        << QByteArray("X- 1 (C ) holds 2 characters; a legend box needs exactly one\n"
                      "X- 1 (C ) holds a space, which the ciphertext uses between pairs\n");
    QTest::newRow("all cells empty")
        << -1 << -1 << "" << true << QByteArray("every cell is empty; the key enciphers nothing\n");
}

void TestCli::checkFindsBrokenLegends()
{
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(bool, emptyCells);
    QFETCH(QByteArray, expected);
    KeySnapshot key = defaultKey();
    if (column >= 0) {
        key.setColumn(column, text);
    }
    if (row >= 0) {
        key.setRow(row, text);
    }
    for (int n = 0; emptyCells && n < KeyGrid::kCells; ++n) {
        key.setCell(n, QString());
    }
    const Run run = cli({QStringLiteral("check"), writeKey(QStringLiteral("k.crk"), key)});
    QCOMPARE(run.code, 1);
    QCOMPARE(run.out, expected);
}

void TestCli::unheldCharactersAreTold_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QByteArray>("warning");
    QTest::newRow("all held") << QByteArray("attack at dawn") << false << QByteArray();
    QTest::newRow("all held, strict") << QByteArray("attack at dawn") << true << QByteArray();
    const QByteArray letter("caf\xf0\x9f\x98\x80\nbye\n");
    const QByteArray told("quillmoor-cli: warning: 3 characters of the input stand in no cell of "
                          "the key and cannot be deciphered: '\\n' \xc3\x97"
                          "2, '\xf0\x9f\x98\x80' \xc3\x97"
                          "1\n");
    QTest::newRow("line breaks and an emoji") << letter << false << told;
    QTest::newRow("line breaks and an emoji, strict") << letter << true << told;
    // Eleven different characters: ten are named, most frequent first.
    QTest::newRow("more than ten")
        << QByteArray("a\x01\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e") << false
        << QByteArray("quillmoor-cli: warning: 12 characters of the "
                      "input stand in no cell of the key and cannot be "
                      "deciphered: '\\x01' \xc3\x97"
                      "2, '\\x02' \xc3\x97"
                      "1, '\\x03' \xc3\x97"
                      "1, '\\x04' \xc3\x97"
                      "1, "
                      "'\\x05' \xc3\x97"
                      "1, '\\x06' \xc3\x97"
                      "1, "
                      "'\\x07' \xc3\x97"
                      "1, '\\x08' \xc3\x97"
                      "1, "
                      "'\\x0b' \xc3\x97"
                      "1, '\\x0c' \xc3\x97"
                      "1, and 1 "
                      "more\n");
}

void TestCli::unheldCharactersAreTold()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, strict);
    QFETCH(QByteArray, warning);
    const QString key = writeKey(QStringLiteral("k.crk"), defaultKey());
    QStringList arguments{QStringLiteral("encipher"), QStringLiteral("-k"), key};
    if (strict) {
        arguments << QStringLiteral("--strict");
    }
    const bool refused = strict && !warning.isEmpty();
    // To standard output and to a file alike: under --strict nothing at all is written.
    const Run toStdout = cli(arguments, input);
    QCOMPARE(toStdout.err, warning);
    QCOMPARE(toStdout.code, refused ? 1 : 0);
    QCOMPARE(toStdout.out.isEmpty(), refused);
    const QString out = path(QStringLiteral("out.txt"));
    const Run toFile = cli(arguments + QStringList{QStringLiteral("-o"), out}, input);
    QCOMPARE(toFile.code, refused ? 1 : 0);
    QCOMPARE(QFile::exists(out), !refused);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), refused ? 1 : 2);
}

void TestCli::controlCharactersAreShownVisibly()
{
    // An escape sequence that retitles a terminal, a C1 control and a line break in the legends.
    KeySnapshot key = defaultKey();
    key.setColumn(0, QStringLiteral("\x1b]0;owned\x07"));
    key.setColumn(1, QString(2, QChar(0x81))); // a byte Windows-1252 leaves undefined
    key.setRow(0, QStringLiteral("\n\n"));
    const QString file = writeKey(QStringLiteral("esc.crk"), key);
    for (const QString &command : {QStringLiteral("check"), QStringLiteral("show")}) {
        const Run run = cli({command, file});
        QVERIFY2(run.code == 0 || run.code == 1, run.err.constData());
        const QString out = QString::fromUtf8(run.out);
        QVERIFY2(out.contains(QStringLiteral("\u241b]0;owned\u2407")), run.out.constData());
        QVERIFY2(out.contains(QStringLiteral("\\x81")), run.out.constData());
        QVERIFY2(out.contains(QChar(0x240a)), run.out.constData());
        for (QChar ch : out) {
            QVERIFY(ch == QLatin1Char('\n') || (ch.unicode() >= 0x20 && ch.unicode() != 0x7f &&
                                                (ch.unicode() < 0x80 || ch.unicode() >= 0xa0)));
        }
    }
}

void TestCli::terminalsGetVisibleTextPipesTheData_data()
{
    // Each row runs once with standard output on a terminal and once into a pipe. "@KEY@" is a
    // key whose cell 0 retitles a terminal, whose cell 1 holds DEL, a C1 control, a soft
    // hyphen and a no-break space, and whose column legend 2 is ESC, the only way to write "§".
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("shown"); // what the terminal shows, among the rest
    QTest::addColumn<QByteArray>("piped");  // what the pipe holds; empty: what the terminal shows
    QTest::addColumn<bool>("importable");   // import reads the pipe's text back to the key
    const QStringList show{QStringLiteral("show"), QStringLiteral("--format")};
    const QStringList escape{QStringLiteral("\u241b]0;owned\u2407")};
    QTest::newRow("show as a table")
        << show + QStringList{QStringLiteral("text"), QStringLiteral("@KEY@")} << QByteArray()
        << escape + QStringList{QStringLiteral("\u2421\\x9d<U+00AD><U+00A0>")} << QByteArray()
        << false;
    QTest::newRow("show as csv") << show +
                                        QStringList{QStringLiteral("csv"), QStringLiteral("@KEY@")}
                                 << QByteArray()
                                 << escape +
                                        QStringList{QStringLiteral("\u2421\\x9d<U+00AD><U+00A0>")}
                                 << QByteArray("\x1b]0;owned\x07,\x7f\xc2\x9d\xc2\xad\xc2\xa0,")
                                 << true;
    QTest::newRow("show as json") << show + QStringList{QStringLiteral("json"),
                                                        QStringLiteral("@KEY@")}
                                  << QByteArray()
                                  << QStringList{QStringLiteral("\"\\u001b]0;owned\\u0007\""),
                                                 QStringLiteral("\"\\u007f\\u009d\\u00ad\\u00a0\"")}
                                  << QByteArray() << true;
    QTest::newRow("decipher") << QStringList{QStringLiteral("decipher"), QStringLiteral("-k"),
                                             QStringLiteral("@KEY@")}
                              << QByteArray("@PAIR0@") << escape << QByteArray("\x1b]0;owned\x07")
                              << false;
    QTest::newRow("encipher") << QStringList{QStringLiteral("encipher"), QStringLiteral("-k"),
                                             QStringLiteral("@KEY@")}
                              << QByteArray("\xc2\xa7") << QStringList{QStringLiteral("\u241b")}
                              << QByteArray("\x1b") << false;
    // A ciphertext's own characters: a bidi override, a zero-width space, a line separator
    // and a combining mark that would join the character before it.
    QTest::newRow("analyze")
        << QStringList{QStringLiteral("analyze")}
        << QByteArray("a\xe2\x80\xae b\xe2\x80\x8b c\xe2\x80\xa8 d\xcc\x81 e\x1b")
        << QStringList{QStringLiteral("  a<U+202E> 1\n"), QStringLiteral("  b<U+200B> 1\n"),
                       QStringLiteral("  c<U+2028> 1\n"), QStringLiteral("  d<U+0301> 1\n"),
                       QStringLiteral("  \u241be 1\n")}
        << QByteArray() << false;
    QTest::newRow("analyze as json")
        << QStringList{QStringLiteral("analyze"), QStringLiteral("--format"),
                       QStringLiteral("json")}
        << QByteArray("a\xe2\x80\xae b\xe2\x80\x8b c\xe2\x80\xa8 d\xcc\x81")
        << QStringList{QStringLiteral("\"a\\u202e\": 1"), QStringLiteral("\"b\\u200b\": 1"),
                       QStringLiteral("\"c\\u2028\": 1"), QStringLiteral("\"d\\u0301\": 1")}
        << QByteArray() << false;
}

void TestCli::terminalsGetVisibleTextPipesTheData()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QStringList, shown);
    QFETCH(QByteArray, piped);
    QFETCH(bool, importable);
    KeySnapshot key = defaultKey();
    key.setCell(0, QStringLiteral("\x1b]0;owned\x07"));
    key.setCell(1, QStringLiteral("\x7f\u009d\u00ad\u00a0"));
    key.setColumn(2, QStringLiteral("\x1b"));
    key.setCell(2, QStringLiteral("\u00a7"));
    const QString keyFile = writeKey(QStringLiteral("evil.crk"), key);
    arguments.replaceInStrings(QStringLiteral("@KEY@"), keyFile);
    input.replace("@PAIR0@", (key.column(0) + key.row(0)).toUtf8());

    const Run terminal = onTerminal(arguments, input);
    QCOMPARE(terminal.code, 0);
    QVERIFY2(rawControl(terminal.out).isEmpty(), terminal.out.constData());
    const QString seen = QString::fromUtf8(terminal.out);
    for (const QString &text : shown) {
        QVERIFY2(seen.contains(text), qPrintable(seen));
    }

    const Run pipe = cli(arguments, input);
    QCOMPARE(pipe.code, 0);
    if (piped.isEmpty()) {
        QCOMPARE(pipe.out, terminal.out);
    } else {
        QVERIFY2(pipe.out.contains(piped), pipe.out.constData());
    }
    if (importable) {
        const QString copy = path(QStringLiteral("copy.crk"));
        const QString text =
            path(arguments.contains(QStringLiteral("csv")) ? "key.csv" : "key.json");
        writeAll(text, pipe.out);
        QCOMPARE(cli({QStringLiteral("import"), text, QStringLiteral("-o"), copy}).code, 0);
        QVERIFY(sameKey(readKey(copy), key));
    }
}

void TestCli::checkFindsLegendsTheDecoderCannotRead_data()
{
    // A change to the built-in key, what check prints for it, and the decipher options under
    // which the key loses what it enciphers (empty: none tried).
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("file"); // read instead of the key, when given
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QStringList>("breaks");
    QTest::newRow("a carriage return")
        << 2 << -1 << "\r"
        << ""
        << QByteArray("X- 3 (\xe2\x90\x8d) holds a carriage return, which every input reads as "
                      "a line break, so it never matches\n")
        << QStringList{QString()};
    QTest::newRow("a line feed, under --lines")
        << -1 << 4 << "\n"
        << ""
        << QByteArray("Y- 5 (\xe2\x90\x8a) holds a line feed, which --lines takes as the end "
                      "of a line\n")
        << QStringList{QStringLiteral("--lines")};
    QTest::newRow("a carriage return in a longer legend")
        << 0 << -1 << "C\r"
        << ""
        << QByteArray("X- 1 (C\xe2\x90\x8d) holds 2 characters; a legend box needs exactly one\n"
                      "X- 1 (C\xe2\x90\x8d) holds a carriage return, which every input reads as "
                      "a line break, so it never matches\n")
        << QStringList();
    QTest::newRow("every legend empty")
        << -2 << -2 << ""
        << "" << QByteArray("every legend box is empty; a legend box needs exactly one character\n")
        << QStringList();
    QTest::newRow("a device of zeros")
        << -1 << -1 << ""
        << "/dev/zero" << QByteArray("every box of the key is empty, legends and cells alike\n")
        << QStringList();
}

void TestCli::checkFindsLegendsTheDecoderCannotRead()
{
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, file);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, breaks);
    KeySnapshot key = defaultKey();
    for (int k = 0; k < KeyGrid::kSide; ++k) {
        if (column == k || column == -2) {
            key.setColumn(k, text);
        }
        if (row == k || row == -2) {
            key.setRow(k, text);
        }
    }
    const QString keyFile = file.isEmpty() ? writeKey(QStringLiteral("k.crk"), key) : file;
    const Run check = cli({QStringLiteral("check"), keyFile});
    QCOMPARE(check.out, expected);
    QCOMPARE(check.code, 1);
    // Such a key is not rated: its own ciphertext would fail the attacks.
    const Run strength =
        cli({QStringLiteral("strength"), QStringLiteral("--trials"), QStringLiteral("1"), keyFile});
    QCOMPARE(strength.code, 2);
    QVERIFY2(strength.err.contains("the key cannot decipher what it enciphers"),
             strength.err.constData());
    QVERIFY2(strength.err.contains(expected.left(expected.indexOf('\n'))),
             strength.err.constData());
    // And what check says is so: every cell of the broken legend's column or row, enciphered
    // and deciphered under those options, does not come back.
    for (const QString &options : breaks) {
        QString plain;
        for (int i = 0; i < KeyGrid::kSide; ++i) {
            plain += column >= 0 ? key.cell(column + i * KeyGrid::kSide)
                                 : key.cell(i + row * KeyGrid::kSide);
        }
        plain = plain.repeated(4);
        QStringList extra = options.isEmpty() ? QStringList() : QStringList{options};
        const Run cipher = cli(QStringList{QStringLiteral("encipher"), QStringLiteral("-k"),
                                           keyFile, QStringLiteral("--seed"), QStringLiteral("3")} +
                                   extra,
                               plain.toUtf8());
        QCOMPARE(cipher.code, 0);
        const Run back =
            cli(QStringList{QStringLiteral("decipher"), QStringLiteral("-k"), keyFile} + extra,
                cipher.out);
        QVERIFY(QString::fromUtf8(back.out) != plain);
    }
}

void TestCli::linesAreWrittenAsTheyComplete_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("terminal");
    QTest::newRow("encipher to a pipe") << "encipher" << false;
    QTest::newRow("decipher to a pipe") << "decipher" << false;
    QTest::newRow("encipher to a terminal") << "encipher" << true;
    QTest::newRow("decipher to a terminal") << "decipher" << true;
}

void TestCli::linesAreWrittenAsTheyComplete()
{
    QFETCH(QString, command);
    QFETCH(bool, terminal);
    const bool encipher = command == QLatin1String("encipher");
    // The first line's result is there while the input is still open: the program has not
    // waited for more of it.
    const QString line = encipher ? QStringLiteral("tea") : QStringLiteral("CR");
    const QByteArray first =
        (encipher ? enciphered(line, defaultKey(), 5) : decipher(line, defaultKey())).toUtf8() +
        "\n";
    QProcess process;
    process.setProcessEnvironment(environment(Clock::Running));
    int master = -1;
    int slave = -1;
    if (terminal) {
        QVERIFY(::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
        termios mode{};
        ::tcgetattr(slave, &mode);
        ::cfmakeraw(&mode);
        ::tcsetattr(slave, TCSANOW, &mode);
        process.setChildProcessModifier([slave] { ::dup2(slave, STDOUT_FILENO); });
    }
    QStringList arguments{command, QStringLiteral("--lines"), QStringLiteral("--quiet")};
    if (encipher) {
        arguments << QStringLiteral("--seed") << QStringLiteral("5");
    }
    process.start(QStringLiteral(QUILLMOOR_CLI), arguments);
    if (terminal) {
        ::close(slave);
    }
    QVERIFY(process.waitForStarted());
    process.write((line + QLatin1Char('\n')).toUtf8());
    QVERIFY(process.waitForBytesWritten(20000));
    QByteArray out;
    if (terminal) {
        while (out.size() < first.size()) {
            pollfd ready{master, POLLIN, 0};
            if (::poll(&ready, 1, 20000) <= 0) {
                break;
            }
            char block[256];
            const ssize_t n = ::read(master, block, sizeof(block));
            if (n <= 0) {
                break;
            }
            out.append(block, n);
        }
        ::close(master);
    } else {
        while (out.size() < first.size() && process.waitForReadyRead(20000)) {
            out += process.readAllStandardOutput();
        }
    }
    QCOMPARE(out, first);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 0);
}

void TestCli::completionOffersValuesAndQuotedNames_data()
{
    // What a shell offers after "quillmoor-cli WORDS", the last word being completed, in a
    // folder that holds "my file.txt" and "my other.crk"; sorted, one to a line.
    QTest::addColumn<QString>("shell");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("offered");
    const QStringList formats{QStringLiteral("csv"), QStringLiteral("json"),
                              QStringLiteral("text")};
    const QStringList shells{QStringLiteral("bash"), QStringLiteral("fish"), QStringLiteral("zsh")};
    const QStringList names{QStringLiteral("my file.txt"), QStringLiteral("my other.crk")};
    for (const QString &shell :
         {QStringLiteral("bash"), QStringLiteral("fish"), QStringLiteral("zsh")}) {
        const QString s = shell + QStringLiteral(": ");
        QTest::newRow(qPrintable(s + QStringLiteral("show --format")))
            << shell << QStringList{QStringLiteral("show"), QStringLiteral("--format"), QString()}
            << formats;
        QTest::newRow(qPrintable(s + QStringLiteral("analyze --format")))
            << shell
            << QStringList{QStringLiteral("analyze"), QStringLiteral("--format"), QString()}
            << QStringList{QStringLiteral("json"), QStringLiteral("text")};
        QTest::newRow(qPrintable(s + QStringLiteral("decipher --encoding")))
            << shell
            << QStringList{QStringLiteral("decipher"), QStringLiteral("--encoding"), QString()}
            << QStringList{QStringLiteral("utf-8"), QStringLiteral("windows-1252")};
        QTest::newRow(qPrintable(s + QStringLiteral("completion")))
            << shell << QStringList{QStringLiteral("completion"), QString()} << shells;
        QTest::newRow(qPrintable(s + QStringLiteral("names with a space")))
            << shell << QStringList{QStringLiteral("decipher"), QStringLiteral("my")} << names;
        QTest::newRow(qPrintable(s + QStringLiteral("a key's name")))
            << shell
            << QStringList{QStringLiteral("decipher"), QStringLiteral("-k"), QStringLiteral("my")}
            << names;
        QTest::newRow(qPrintable(s + QStringLiteral("a number")))
            << shell << QStringList{QStringLiteral("solve"), QStringLiteral("--threads"), QString()}
            << QStringList();
    }
    // bash hands the word over as typed: escaped or opened with a quotation mark.
    QTest::newRow("bash: an escaped space")
        << "bash" << QStringList{QStringLiteral("decipher"), QStringLiteral("my\\ f")}
        << QStringList{QStringLiteral("my file.txt")};
    QTest::newRow("bash: a quoted name")
        << "bash" << QStringList{QStringLiteral("decipher"), QStringLiteral("'my o")}
        << QStringList{QStringLiteral("my other.crk")};
}

void TestCli::completionOffersValuesAndQuotedNames()
{
    QFETCH(QString, shell);
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    if (QStandardPaths::findExecutable(shell).isEmpty()) {
        QSKIP("the shell is not installed");
    }
    const Run script = cli({QStringLiteral("completion"), shell});
    QCOMPARE(script.code, 0);
    const QString file = path(QStringLiteral("completion.") + shell);
    writeAll(file, script.out);
    writeAll(path(QStringLiteral("my file.txt")), "x");
    writeAll(path(QStringLiteral("my other.crk")), "x");
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    if (shell == QLatin1String("bash")) {
        // The words as bash's completion sees them, each an argument.
        process.start(QStringLiteral("bash"),
                      QStringList{QStringLiteral("-c"),
                                  QStringLiteral("source \"$1\"; shift; "
                                                 "COMP_WORDS=(quillmoor-cli \"$@\"); "
                                                 "COMP_CWORD=$#; _quillmoor_cli; "
                                                 "printf '%s\\n' \"${COMPREPLY[@]}\""),
                                  QStringLiteral("bash"), file} +
                          words);
    } else if (shell == QLatin1String("fish")) {
        // fish's own completion of the line as typed so far.
        process.start(QStringLiteral("fish"),
                      {QStringLiteral("-c"),
                       QStringLiteral("source $argv[1]; complete -C $argv[2]"), file,
                       QStringLiteral("quillmoor-cli ") + words.join(QLatin1Char(' '))});
    } else {
        // zsh completes only in its line editor: an interactive zsh on a terminal of its own
        // (zpty) is given the line and a Tab, and every match the completion adds is printed.
        const QString functions = path(QStringLiteral("functions"));
        QVERIFY(QDir().mkpath(functions));
        writeAll(functions + QStringLiteral("/_quillmoor-cli"), script.out);
        const QString probe = path(QStringLiteral("probe.zsh"));
        writeAll(probe,
                 "zmodload zsh/zpty\n"
                 "zpty z zsh -f -i\n"
                 "zpty -w z \"PROMPT=''; fpath=($1 \\$fpath); autoload -Uz compinit; "
                 "compinit -u -D\"\n"
                 "zpty -w z 'compadd() { local -a m; builtin compadd -O m \"$@\"; "
                 "print -rl -- ${m/#/MATCH:}; builtin compadd \"$@\" }'\n"
                 "zpty -w z 'print READY'\n"
                 "zpty -r z line '*READY*'\n"
                 "zpty -w -n z \"$2\"$'\\t'\n"
                 "zpty -w -n z $'\\C-u'\"print DONE\"$'\\n'\n"
                 "out=''\n"
                 "while zpty -r z line; do out+=$line; [[ $out == *DONE*DONE* ]] && break; done\n"
                 "for l in ${(f)out//$'\\r'/}; do\n"
                 "    [[ $l == *MATCH:* ]] && print -r -- MATCH:${${l#*MATCH:}%%[[:cntrl:]]*}\n"
                 "done\n"
                 "zpty -d z\n"
                 "print PROBED\n");
        process.start(QStringLiteral("zsh"),
                      {QStringLiteral("-f"), probe, functions,
                       QStringLiteral("quillmoor-cli ") + words.join(QLatin1Char(' '))});
    }
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 0);
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    // The probe went through to its end, so that nothing offered means nothing was.
    QVERIFY(shell != QLatin1String("zsh") || output.endsWith(QLatin1String("PROBED\n")));
    QSet<QString> seen;
    for (QString line : output.split(QLatin1Char('\n'))) {
        line = line.section(QLatin1Char('\t'), 0, 0); // fish adds the description
        if (shell == QLatin1String("zsh")) {
            // zsh adds a name both as it is and as it will be typed, its space escaped.
            if (!line.startsWith(QLatin1String("MATCH:"))) {
                continue;
            }
            line = line.mid(6).remove(QLatin1Char('\\'));
        }
        if (!line.isEmpty()) {
            seen << line;
        }
    }
    QStringList lines(seen.begin(), seen.end());
    lines.sort();
    QCOMPARE(lines, offered);
}

void TestCli::messagesSayWhatTheyMean_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("message");
    const QStringList solve{QStringLiteral("solve"), QStringLiteral("-o"),
                            QStringLiteral("@DIR@/out.txt")};
    QTest::newRow("one pair") << solve << QByteArray("ab")
                              << QByteArray("quillmoor-cli: standard input: 1 pair is too few to "
                                            "solve; it takes at least 5\n");
    QTest::newRow("two pairs") << solve << QByteArray("ab cd")
                               << QByteArray("quillmoor-cli: standard input: 2 pairs are too few "
                                             "to solve; it takes at least 5\n");
    QTest::newRow("a character no key file holds")
        << QStringList{QStringLiteral("import"), QStringLiteral("-"), QStringLiteral("-o"),
                       QStringLiteral("@DIR@/k.crk")}
        << QByteArray(",a,b,c,d,e,f,g,h,i,j,k\n") + QByteArray("r,1,2,3,4,5,6,7,8,9,10,11\n") +
               QByteArray("s,1,2,\xe4\xb8\x80,4,5,6,7,8,9,10,11\n") +
               QByteArray("t,1,2,3,4,5,6,7,8,9,10,11\n").repeated(9)
        << QByteArray("quillmoor-cli: standard input: The text of cell 14 has a character that a "
                      "key file cannot hold: U+4E00 (\xe4\xb8\x80).\n");
    // A name that reverses what follows it on the screen, and one that holds a line feed.
    QTest::newRow("a bidi control in a name")
        << QStringList{QStringLiteral("decipher"), QStringLiteral("--quiet"),
                       QStringLiteral("@DIR@/txt.\u202eexe")}
        << QByteArray()
        << QByteArray("quillmoor-cli: @DIR@/txt.<U+202E>exe: No such file or directory\n");
    QTest::newRow("a zero-width space in a key's name")
        << QStringList{QStringLiteral("check"), QStringLiteral("@DIR@/my\u200bkey.crk")}
        << QByteArray()
        << QByteArray("quillmoor-cli: @DIR@/my<U+200B>key.crk: Cannot open the key file: No "
                      "such file or directory.\n");
}

void TestCli::messagesSayWhatTheyMean()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, message);
    arguments.replaceInStrings(QStringLiteral("@DIR@"), m_dir->path());
    message.replace("@DIR@", QFile::encodeName(m_dir->path()));
    const Run run = cli(arguments, input);
    QCOMPARE(run.code, 2);
    QCOMPARE(run.err, message);
}

void TestCli::keyFilesAreNotWrittenToATerminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("keygen") << QStringList{QStringLiteral("keygen"), QStringLiteral("-o"),
                                           QStringLiteral("-")}
                            << QByteArray();
    // A key whose cell would clear the screen.
    QTest::newRow("import") << QStringList{QStringLiteral("import"), QStringLiteral("-"),
                                           QStringLiteral("-o"), QStringLiteral("-")}
                            << QByteArray(",a,b,c,d,e,f,g,h,i,j,k\n") +
                                   QByteArray("r,\x1b[2J,2,3,4,5,6,7,8,9,10,11\n").repeated(11);
}

void TestCli::keyFilesAreNotWrittenToATerminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    const Run terminal = onTerminal(arguments, input);
    QCOMPARE(terminal.code, 2);
    QCOMPARE(terminal.out, QByteArray());
    QCOMPARE(terminal.err, QByteArray("quillmoor-cli: standard output: a key file is not written "
                                      "to a terminal; name a file with -o, or pipe it (show "
                                      "prints a key)\n"));
    // Into a pipe it is the key file.
    const Run pipe = cli(arguments, input);
    QCOMPARE(pipe.code, 0);
    const QString file = path(QStringLiteral("piped.crk"));
    writeAll(file, pipe.out);
    KeySnapshot key;
    KeyFileReader reader;
    QVERIFY2(reader.read(file, key), qPrintable(reader.errorString()));
    QVERIFY(input.isEmpty() || key.cell(0) == QLatin1String("\x1b[2J"));
}

void TestCli::parallelKeygenHasOneWinner()
{
    const QString target = path(QStringLiteral("kc.crk"));
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < 12; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(QStringLiteral(QUILLMOOR_CLI),
                           {QStringLiteral("keygen"), QStringLiteral("-o"), target});
    }
    int won = 0;
    for (auto &run : runs) {
        QVERIFY(run->waitForFinished(60000));
        if (run->exitCode() == 0) {
            ++won;
        } else {
            QCOMPARE(run->exitCode(), 2);
            QVERIFY(run->readAllStandardError().contains("kc.crk: the file exists"));
        }
    }
    QCOMPARE(won, 1);
    QVERIFY2(QFileInfo(target).permissions() == (QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser),
             "a new key file is its owner's alone");
    KeySnapshot key;
    KeyFileReader reader;
    QVERIFY2(reader.read(target, key), qPrintable(reader.errorString()));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("kc.crk")});
}

void TestCli::signalCancelsTheWrite_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestCli::signalCancelsTheWrite()
{
    QFETCH(int, signal);
    // Standard input stays open, so the write is under way when the signal comes.
    const QString out = path(QStringLiteral("out.txt"));
    QProcess process;
    process.start(
        QStringLiteral(QUILLMOOR_CLI),
        {QStringLiteral("encipher"), QStringLiteral("--quiet"), QStringLiteral("-o"), out});
    QVERIFY(process.waitForStarted());
    process.write(QByteArray(1 << 20, 'e'));
    QVERIFY(process.waitForBytesWritten(10000));
    QTest::qWait(200);
    ::kill(static_cast<pid_t>(process.processId()), signal);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 128 + signal);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList());
}

void TestCli::inputIsNeverItsOwnOutput_data()
{
    // "@IN@" is the input file, "@DIR@" a folder beside it.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString in = QStringLiteral("@IN@");
    const QStringList solve{QStringLiteral("solve"), QStringLiteral("--threads"),
                            QStringLiteral("1"),     QStringLiteral("--time-limit"),
                            QStringLiteral("1"),     in};
    QTest::newRow("solve's text onto its input")
        << solve + QStringList{QStringLiteral("-o"), in} << QStringLiteral("is the input");
    QTest::newRow("solve's key onto its input, forced")
        << solve + QStringList{QStringLiteral("--key-out"), in, QStringLiteral("--force")}
        << QStringLiteral("is the input");
    QTest::newRow("solve's key into a folder")
        << solve + QStringList{QStringLiteral("--key-out"), QStringLiteral("@DIR@")}
        << QStringLiteral("Is a directory");
    QTest::newRow("import onto its input, forced")
        << QStringList{QStringLiteral("import"), in, QStringLiteral("-o"), in,
                       QStringLiteral("--force")}
        << QStringLiteral("is the input");
}

void TestCli::inputIsNeverItsOwnOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const bool import = arguments.first() == QLatin1String("import");
    // A json key for import, a ciphertext of English for solve.
    const QByteArray content =
        import ? cli({QStringLiteral("show"), QStringLiteral("--format"), QStringLiteral("json"),
                      QStringLiteral(QUILLMOOR_TEST_DATA) + QStringLiteral("/valid.crk")})
                     .out
               : cli({QStringLiteral("encipher"), QStringLiteral("--quiet"),
                      QStringLiteral("--seed"), QStringLiteral("3")},
                     "it was the best of times, it was the worst of times")
                     .out;
    QVERIFY(!content.isEmpty());
    const QString in = path(import ? QStringLiteral("key.json") : QStringLiteral("letter.qm"));
    writeAll(in, content);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    arguments.replaceInStrings(QStringLiteral("@IN@"), in);
    arguments.replaceInStrings(QStringLiteral("@DIR@"), path(QStringLiteral("folder")));
    const Run run = cli(arguments);
    QCOMPARE(run.code, 2);
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    // Refused before the search: nothing printed, the input as it was.
    QVERIFY2(run.out.isEmpty(), run.out.constData());
    QCOMPARE(bytesOf(in), content);
}

void TestCli::dashIsStandardInputAndOutput()
{
    const QByteArray key = cli({QStringLiteral("keygen"), QStringLiteral("--seed"),
                                QStringLiteral("8"), QStringLiteral("-o"), QStringLiteral("-")})
                               .out;
    const QString file = path(QStringLiteral("k.crk"));
    QCOMPARE(cli({QStringLiteral("keygen"), QStringLiteral("--seed"), QStringLiteral("8"),
                  QStringLiteral("-o"), file})
                 .code,
             0);
    QCOMPARE(key, bytesOf(file));
    QCOMPARE(cli({QStringLiteral("show"), QStringLiteral("-")}, key).out,
             cli({QStringLiteral("show"), file}).out);
    QCOMPARE(cli({QStringLiteral("check"), QStringLiteral("-")}, key).code, 0);
    writeAll(path(QStringLiteral("in.txt")), "abc");
    const Run fromStdin =
        cli({QStringLiteral("encipher"), QStringLiteral("-k"), QStringLiteral("-"),
             QStringLiteral("--seed"), QStringLiteral("1"), path(QStringLiteral("in.txt"))},
            key);
    QCOMPARE(fromStdin.code, 0);
    QCOMPARE(QString::fromUtf8(fromStdin.out), enciphered(QStringLiteral("abc"), readKey(file), 1));
    // The key and the text cannot both come from standard input.
    QCOMPARE(cli({QStringLiteral("encipher"), QStringLiteral("-k"), QStringLiteral("-")}, key).code,
             2);
    const Run json =
        cli({QStringLiteral("show"), QStringLiteral("--format"), QStringLiteral("json"), file});
    const Run imported = cli(
        {QStringLiteral("import"), QStringLiteral("-"), QStringLiteral("-o"), QStringLiteral("-")},
        json.out);
    QCOMPARE(imported.code, 0);
    QCOMPARE(imported.out, key);
}

void TestCli::builtInKeyIsTold()
{
    const QByteArray notice = "quillmoor-cli: warning: no key given with -k: the built-in key is "
                              "used, and everyone has it\n";
    for (const QString &command : {QStringLiteral("encipher"), QStringLiteral("decipher")}) {
        // A text every key's reader understands: held by the built-in key, and pairs of it.
        const QByteArray text = command == QLatin1String("encipher") ? "tea" : "CR";
        QCOMPARE(cli({command}, text).err, notice);
        QCOMPARE(cli({command, QStringLiteral("--quiet")}, text).err, QByteArray());
        QCOMPARE(
            cli({command, QStringLiteral("-k"), writeKey(QStringLiteral("k.crk"), defaultKey())},
                text)
                .err,
            QByteArray());
    }
}

void TestCli::bashCompletesCommandsAndOptions()
{
    const Run script = cli({QStringLiteral("completion"), QStringLiteral("bash")});
    QCOMPARE(script.code, 0);
    const QString file = path(QStringLiteral("quillmoor-cli.bash"));
    writeAll(file, script.out);
    // What bash offers after "quillmoor-cli WORDS", the last word being completed.
    auto complete = [&](const QString &words) {
        QProcess bash;
        bash.start(QStringLiteral("bash"),
                   {QStringLiteral("-c"),
                    QStringLiteral("source \"$1\"; COMP_WORDS=(quillmoor-cli %1); "
                                   "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _quillmoor_cli; "
                                   "echo \"${COMPREPLY[*]}\"")
                        .arg(words),
                    QStringLiteral("bash"), file});
        bash.waitForFinished(10000);
        return QString::fromUtf8(bash.readAllStandardOutput()).trimmed();
    };
    QCOMPARE(complete(QStringLiteral("d")), QStringLiteral("decipher diagnose"));
    QCOMPARE(complete(QStringLiteral("encipher --st")), QStringLiteral("--strict"));
    QCOMPARE(complete(QStringLiteral("show --f")), QStringLiteral("--format"));
    QCOMPARE(complete(QStringLiteral("keygen --no")), QStringLiteral("--no-verify"));
    // Every command of the overview is offered.
    const QString help = QString::fromUtf8(cli({QStringLiteral("--help")}).out);
    const QStringList offered = complete(QStringLiteral("''")).split(QLatin1Char(' '));
    const QString commands = help.mid(help.indexOf(QStringLiteral("Commands:")));
    for (const QString &line : commands.split(QLatin1Char('\n')).mid(1)) {
        if (line.isEmpty()) {
            break;
        }
        QVERIFY2(offered.contains(line.trimmed().section(QLatin1Char(' '), 0, 0)),
                 qPrintable(line));
    }
}

void TestCli::completionScriptsAreWhole()
{
    // Each shell reads its script without a syntax error, and a description the help wraps
    // onto two lines reaches the shell whole, not cut at the wrap.
    for (const QString &shell :
         {QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("fish")}) {
        const Run script = cli({QStringLiteral("completion"), shell});
        QCOMPARE(script.code, 0);
        QVERIFY2(script.out.contains("keep the line breaks (default: the whole input is one "
                                     "text).") ||
                     shell == QLatin1String("bash"),
                 qPrintable(shell));
        if (QStandardPaths::findExecutable(shell).isEmpty()) {
            continue;
        }
        const QString file = path(QStringLiteral("completion.") + shell);
        writeAll(file, script.out);
        QProcess check;
        check.start(shell, {QStringLiteral("-n"), file});
        QVERIFY(check.waitForFinished(10000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardError().constData());
    }
}

void TestCli::filesystemWithoutNamelessFiles()
{
    // FUSE has no O_TMPFILE, so writes there go through a named temporary file: a bindfs mount
    // of a folder of the test's shows both what the program sees and what is left on disk.
    const QString disk = path(QStringLiteral("disk"));
    const QString mount = path(QStringLiteral("mount"));
    const FuseMount fuse(disk, mount);
    if (!fuse.skipReason().isEmpty()) {
        QSKIP(qPrintable(fuse.skipReason()));
    }
    const auto onDisk = [&] {
        return QDir(disk).entryList(QDir::Files | QDir::Hidden | QDir::System);
    };

    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        QProcess process;
        process.start(QStringLiteral(QUILLMOOR_CLI),
                      {QStringLiteral("encipher"), QStringLiteral("--quiet"), QStringLiteral("-o"),
                       mount + QStringLiteral("/out.txt")});
        QVERIFY(process.waitForStarted());
        process.write(QByteArray(1 << 20, 'e'));
        QVERIFY(process.waitForBytesWritten(10000));
        // The temporary file is there while the write goes on...
        QTRY_COMPARE_WITH_TIMEOUT(onDisk().size(), 1, 10000);
        QVERIFY2(onDisk().first().startsWith(QLatin1String(".out.txt.")),
                 qPrintable(onDisk().first()));
        ::kill(static_cast<pid_t>(process.processId()), signal);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 128 + signal);
        // ...and gone with it. FUSE hides a file removed while open (.fuse_hidden…) until it
        // hears of the close, which comes a moment after the program has ended.
        QTRY_COMPARE_WITH_TIMEOUT(onDisk(), QStringList(), 5000);
    }

    // A finished write takes the old file's place and keeps its permissions.
    writeAll(mount + QStringLiteral("/out.txt"), "old");
    QFile::setPermissions(mount + QStringLiteral("/out.txt"), QFileDevice::ReadOwner |
                                                                  QFileDevice::WriteOwner |
                                                                  QFileDevice::ReadGroup);
    QCOMPARE(cli({QStringLiteral("decipher"), QStringLiteral("--quiet"), QStringLiteral("-o"),
                  mount + QStringLiteral("/out.txt")},
                 "CR")
                 .code,
             0);
    QCOMPARE(bytesOf(disk + QStringLiteral("/out.txt")),
             decipher(QStringLiteral("CR"), defaultKey()).toUtf8());
    QCOMPARE(QFileInfo(disk + QStringLiteral("/out.txt")).permissions() & 0x0fff,
             QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup);

    // Of many key files made at once, one is.
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < 8; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(
            QStringLiteral(QUILLMOOR_CLI),
            {QStringLiteral("keygen"), QStringLiteral("-o"), mount + QStringLiteral("/k.crk")});
    }
    int won = 0;
    for (auto &run : runs) {
        QVERIFY(run->waitForFinished(60000));
        won += run->exitCode() == 0;
    }
    QCOMPARE(won, 1);
    QTRY_COMPARE_WITH_TIMEOUT(
        onDisk(), (QStringList{QStringLiteral("k.crk"), QStringLiteral("out.txt")}), 5000);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
