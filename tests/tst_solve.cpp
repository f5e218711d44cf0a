// solve and analyze as a user runs them: layout skipped, cribs and fixed pairs held, how sure the
// search is, Ctrl-C, and the key written whatever standard output does.
#include "TestEnvironment.h"

#include "analysis/Ciphertext.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <memory>
#include <random>

namespace {

// The defaults stand for a program that could not be started: code -1 and both streams empty, so a
// test that expects a real exit code fails on it.
struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs one program to its end and collects what it wrote. The call blocks, so a test that must act
// while the program runs, as ctrlCKeepsTheBest does, drives its own QProcess instead.
Run run(const QString &program, const QStringList &arguments, const QByteArray &input = {},
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        return {};
    }
    process.write(input);
    // Closing the channel gives the program end of input once the bytes are through. Without it a
    // command that reads standard input to its end would go on waiting.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    Run result;
    // After a crash or a killing signal the exit code means nothing, so it is replaced by -1,
    // which matches none of the codes the tests compare with.
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// The arguments go to the program as a list, with no shell between, so spaces, quotes and '#' in
// them need no escaping.
Run cli(const QStringList &arguments, const QByteArray &input = {})
{
    return run(QStringLiteral(QUILLMOOR_CLI), arguments, input);
}

// A file that cannot be opened reads as empty, so a caller has to check the size or the content to
// notice that it is absent.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is flushed and closed on return, so a program started next reads all of it. A failed
// QVERIFY leaves only this helper: the test is marked as failed, but its caller runs on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Compares place by place, so one character too many or too few puts everything after it out of
// step. The divisor is the length of plain, which makes absent characters count as wrong: "abx"
// against "abcd" gives 2 / 4 = 0.5. Characters past the end of plain are ignored, and an empty
// plain gives 0.
double share(const QByteArray &found, const QByteArray &plain)
{
    int right = 0;
    for (qsizetype i = 0; i < std::min(found.size(), plain.size()); ++i) {
        right += found[i] == plain[i];
    }
    return plain.isEmpty() ? 0 : double(right) / double(plain.size());
}

// The text holds no q and no z, so the steering test can force "q", "zebra" and "quartz" on it
// knowing they are wrong. There are five lines, and layoutIsSkipped relies on that number when it
// expects 4 skipped breaks.
const QByteArray kLines[] = {
    "the committee met on tuesday to consider the proposal for a new bridge over the river,",
    "and after a long debate about the cost, the members agreed that the old crossing had",
    "served the town well for more than a century but could no longer carry the traffic of",
    "the growing market. the engineer was asked to prepare drawings before the next meeting,",
    "and the treasurer was told to find out what the county would pay toward the work.",
};

} // namespace

// Qt Test calls initTestCase first and skips the other tests if it fails. They share the key and
// ciphertexts made there and only read them; each test writes its own files under names no other
// test uses, so they do not depend on one another.
class TestSolve : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layoutIsSkipped();
    void cribsAndFixedPairsAreHeld();
    void badSteeringAndLimitsAreUsageErrors_data();
    void badSteeringAndLimitsAreUsageErrors();
    void ctrlCKeepsTheBest();
    void noAgreementExitsOne();
    void aLackingSpaceIsTold();
    void keyIsWrittenWithStandardOutputClosed();

private:
    // Needs m_dir, so it may be called only once initTestCase has made the directory. It builds a
    // name and creates no file.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Owns the directory, which is removed with all the files in it when the test object is
    // destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_key;
    QByteArray m_plain;  // the lines joined, as solve prints them
    QByteArray m_cipher; // enciphered line by line
    QByteArray m_noise;  // random letters enciphered: no two restarts agree on them
};

void TestSolve::initTestCase()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_key = path(QStringLiteral("key.crk"));
    // The fixed seeds here and below give the same key and ciphertexts in each run, which the
    // solving tests need for a repeatable result.
    QCOMPARE(cli({QStringLiteral("keygen"), QStringLiteral("--lower"), QStringLiteral("--space"),
                  QStringLiteral("--punct"), QStringLiteral("--seed"), QStringLiteral("3"),
                  QStringLiteral("-o"), m_key})
                 .code,
             0);
    // The program gets the lines with their breaks, while m_plain is kept without them. Words at a
    // line's end therefore run into the next line, as in "hadserved", and that is the text solve
    // has to find.
    QByteArray lines;
    for (const QByteArray &line : kLines) {
        lines += line + '\n';
        m_plain += line;
    }
    const Run cipher = cli({QStringLiteral("encipher"), QStringLiteral("--lines"),
                            QStringLiteral("-k"), m_key, QStringLiteral("--seed"),
                            QStringLiteral("5")},
                           lines);
    QCOMPARE(cipher.code, 0);
    m_cipher = cipher.out;
    // One break for each line, the last included. The tests below count one fewer, because the
    // break that ends the text is not reported as layout.
    QCOMPARE(m_cipher.count('\n'), qsizetype(std::size(kLines)));

    // The sequence of mt19937 is laid down by the C++ standard, but the results of the library's
    // distributions are not. Taking the remainder by hand keeps the noise the same on every
    // platform.
    std::mt19937 random(17);
    QByteArray noise;
    for (int i = 0; i < 400; ++i) {
        noise += char('a' + random() % 26);
    }
    const Run noisy = cli({QStringLiteral("encipher"), QStringLiteral("-k"), m_key,
                           QStringLiteral("--seed"), QStringLiteral("6")},
                          noise);
    QCOMPARE(noisy.code, 0);
    m_noise = noisy.out;
}

void TestSolve::layoutIsSkipped()
{
    // encipher --lines output, and the same pairs copied in rows of 33 characters, which cut
    // pairs in two: analyze counts the same pairs in all three.
    QByteArray joined = m_cipher;
    // With no breaks left, this form is the reference the two broken-up forms are compared with.
    joined.replace('\n', "");
    QByteArray rows;
    // A row of 33 characters holds 16 pairs and half of another, so the second row opens with the
    // other half. mid() stops at the end of the text, which lets the last row be shorter. The
    // breaks are CR LF here, and each has to count as one.
    for (qsizetype at = 0; at < joined.size(); at += 33) {
        rows += joined.mid(at, 33) + "\r\n";
    }
    const Run whole = cli({QStringLiteral("analyze"), QStringLiteral("--format"),
                           QStringLiteral("json")},
                          joined);
    QCOMPARE(whole.code, 0);
    const QJsonObject expected = QJsonDocument::fromJson(whole.out).object();
    // Shows that the reference was really parsed. Output that is not JSON would give an empty
    // object, and two empty objects would compare equal below.
    QVERIFY(expected.value(QStringLiteral("legends")).isArray());
    for (const QByteArray &input : {m_cipher, rows}) {
        const Run text = cli({QStringLiteral("analyze")}, input);
        QCOMPARE(text.code, 0);
        QVERIFY2(!text.out.contains("Legends:              none"), text.out.constData());
        // The final break is left out of the count: the five lines of m_cipher give 4.
        QVERIFY2(text.out.contains(
                     QStringLiteral("Layout skipped:       %1 line breaks\n")
                         .arg(input.count('\n') - 1)
                         .toUtf8()),
                 text.out.constData());
        QJsonObject json = QJsonDocument::fromJson(
                               cli({QStringLiteral("analyze"), QStringLiteral("--format"),
                                    QStringLiteral("json")},
                                   input)
                                   .out)
                               .object();
        QCOMPARE(json.value(QStringLiteral("layout"))[QStringLiteral("line_breaks")].toInt(),
                 int(input.count('\n')) - 1);
        // The layout entry is the one part that may differ between the forms, so it is taken out
        // of both sides before all the rest is compared.
        json.remove(QStringLiteral("layout"));
        QJsonObject bare = expected;
        bare.remove(QStringLiteral("layout"));
        QCOMPARE(json, bare);
    }

    // solve reads the lines as one text, says what it skipped, and writes a key.
    const QString cipherPath = path(QStringLiteral("lines.qm"));
    writeAll(cipherPath, m_cipher);
    const QString found = path(QStringLiteral("found.crk"));
    // The ciphertext comes from a named file here, where analyze above read it from standard
    // input.
    const Run solved = cli({QStringLiteral("solve"), QStringLiteral("--threads"),
                            QStringLiteral("2"), QStringLiteral("--seed"), QStringLiteral("1"),
                            QStringLiteral("--key-out"), found, cipherPath});
    QCOMPARE(solved.code, 0);
    QVERIFY2(solved.err.contains(": 4 line breaks skipped as layout\n"), solved.err.constData());
    // solve ends its text with a line break that m_plain lacks, hence chopped(1). The search need
    // not be perfect: at 0.95, up to 20 characters in a text of 400 may be wrong.
    QVERIFY2(share(solved.out.chopped(1), m_plain) >= 0.95, solved.out.constData());
    QVERIFY(QFile::exists(found));
}

void TestSolve::cribsAndFixedPairsAreHeld()
{
    const PairText pairs = readPairs(QString::fromUtf8(m_cipher));
    // One pair for each plain character. The checks below depend on it, since they use the same
    // index for a pair in the ciphertext and a character in the solved text.
    QCOMPARE(pairs.pairCount(), m_plain.size());
    // A pair held to a wrong letter, a crib at a place of words it does not match, and a crib
    // that must be fitted somewhere; the pair is one the crib at its place does not touch.
    const int cribAt = 40;
    const QByteArray placed = "zebra";
    const auto under = pairs.symbols.begin() + cribAt;
    int pair = 0;
    // Takes the lowest pair number that is not among the five places under the crib. Those hold at
    // most five different pairs, so the loop stops at 5 at the latest. A pair under the crib would
    // be held to q and to a letter of "zebra" at once, and solve refuses that as a usage error.
    while (std::find(under, under + placed.size(), pair) != under + placed.size()) {
        ++pair;
    }
    const QString pairName = pairs.symbolName(pair);
    const Run solved = cli({QStringLiteral("solve"), QStringLiteral("--threads"),
                            QStringLiteral("2"), QStringLiteral("--seed"), QStringLiteral("2"),
                            QStringLiteral("--time-limit"), QStringLiteral("20"),
                            QStringLiteral("--format"), QStringLiteral("json"),
                            QStringLiteral("--fix"), pairName + QStringLiteral("=q"),
                            QStringLiteral("--crib"),
                            QString::fromLatin1(placed) + QStringLiteral("@%1").arg(cribAt + 1),
                            QStringLiteral("--crib"), QStringLiteral("Quartz")},
                           m_cipher);
    // With wrong letters forced on the text the restarts may or may not agree, so both 0 and 1
    // will do. A 2 would mean that the steering itself was refused.
    QVERIFY2(solved.code == 0 || solved.code == 1, solved.err.constData());
    const QJsonObject json = QJsonDocument::fromJson(solved.out).object();
    const QByteArray text = json.value(QStringLiteral("text")).toString().toUtf8();
    // The text in the json has no line break at its end, unlike the plain output. The equal size
    // also keeps the indexing below within bounds.
    QCOMPARE(text.size(), m_plain.size());
    QCOMPARE(text.mid(cribAt, placed.size()), placed);
    // The crib was given as "Quartz" and is found in lower case, at whatever place the solver
    // chose for it.
    QVERIFY2(text.contains("quartz"), text.constData());
    // The fixed pair has to read q at every place where it stands, not just at one.
    for (int i = 0; i < pairs.pairCount(); ++i) {
        if (pairs.symbols[size_t(i)] == pair) {
            QCOMPARE(text[i], 'q');
        }
    }
    // The rest of the json: the key in show's form, the scores and how many agreed.
    const QJsonObject key = json.value(QStringLiteral("key")).toObject();
    QCOMPARE(key.value(QStringLiteral("cells")).toArray().size(), 11);
    QCOMPARE(json.value(QStringLiteral("model")).toString(), QStringLiteral("spaced"));
    QVERIFY(json.value(QStringLiteral("score")).toDouble() > 0);
    QVERIFY(json.value(QStringLiteral("english_score")).toDouble() > 0);
    QVERIFY(json.value(QStringLiteral("agreement")).toInt() >= 1);
    QVERIFY(json.value(QStringLiteral("agreement")).toInt() <=
            json.value(QStringLiteral("restarts")).toInt());
    QCOMPARE(json.value(QStringLiteral("interrupted")).toBool(), false);

    // --show-key prints the key as show prints the key file --key-out writes.
    const QString found = path(QStringLiteral("steered.crk"));
    const Run shown = cli({QStringLiteral("solve"), QStringLiteral("--threads"),
                           QStringLiteral("2"), QStringLiteral("--seed"), QStringLiteral("2"),
                           QStringLiteral("--show-key"), QStringLiteral("--key-out"), found},
                          m_cipher);
    QCOMPARE(shown.code, 0);
    const Run show = cli({QStringLiteral("show"), found});
    QCOMPARE(show.code, 0);
    // The line break in front makes sure the key starts on a line of its own after the text. Both
    // sides come from the same run's key, so this holds whatever the search found.
    QVERIFY(shown.out.endsWith('\n' + show.out));
}

// Qt Test ties this table to the test by the _data suffix, and the column names and types must
// match the QFETCH lines there.
void TestSolve::badSteeringAndLimitsAreUsageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");

    // The default input is seven pairs, with ab at places 1 and 2, cd at 3 and kl at 7. The rows
    // below depend on those places. The message is only a part of what must appear on standard
    // error.
    auto row = [](const char *name, const QStringList &arguments, const char *message,
                  const QByteArray &input = "ab ab cd ef gh ij kl\n") {
        QTest::newRow(name) << arguments << input << QString::fromUtf8(message);
    };
    row("a fix with no letter", {"--fix", "ab="}, "--fix needs PAIR=c");
    row("a fix to a character the solver lacks", {"--fix", "ab=7"}, "--fix needs PAIR=c");
    row("a fix of a pair not in the text", {"--fix", "xz=e"},
        "the pair xz of --fix is not in the ciphertext");
    // The order within a pair does not matter: ba is the same pair as ab, so the second letter
    // contradicts the first.
    row("one pair fixed to two letters", {"--fix", "ab=e", "--fix", "ba=t"},
        "the pair ba is held to both 'e' and 't'");
    // "et" at 1 covers places 1 and 2, which hold the same pair, so ab would have to be e and t.
    row("a crib that gives a pair two letters", {"--crib", "et@1"},
        "the crib \"et\" does not fit at 1: the pair ab would stand for both 'e' and 't'");
    // "ee" at 3 covers cd and ef, and cd is already fixed to x.
    row("a crib against a fixed pair", {"--fix", "cd=x", "--crib", "ee@3"},
        "the pair cd would stand for both 'x' and 'e'");
    // Three letters from place 6 need places 6, 7 and 8, and there are only seven.
    row("a crib past the end", {"--crib", "the@6"}, "runs past the end of the 7 pairs");
    row("a crib at place 0", {"--crib", "the@0"}, "--crib's position counts from 1");
    // With no '@' in it, the whole of "n#1" is the crib, and '#' is its first character that is
    // refused.
    row("a crib of a character the solver lacks", {"--crib", "n#1"},
        "the crib's \"#\" is not a letter the solver knows");
    // Seven letters fit seven pairs only from place 1, where ab stands twice and would have to be
    // both q and u.
    row("a crib that fits nowhere", {"--crib", "quartzy"}, "fits nowhere");
    // The expected text stops before the cap's value, so the row does not depend on what it is.
    row("more threads than the cap", {"--threads", "100000"}, "--threads needs a whole number from 1 to ");
    row("a time limit above its cap", {"--time-limit", "1e7"},
        "--time-limit needs a number of seconds above 0 and at most 1000000");
    // The two letters stand on separate lines and still count as one pair, because the break
    // between them is layout.
    row("one pair", {}, "standard input: 1 pair is too few to solve; it takes at least 5",
        "a\nb\n");
}

void TestSolve::badSteeringAndLimitsAreUsageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, message);
    const Run result = cli(QStringList{QStringLiteral("solve")} + arguments, input);
    QCOMPARE(result.code, 2);
    QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    // A refused command must leave standard output empty, so that nothing reading it takes an
    // error for a result.
    QVERIFY(result.out.isEmpty());
}

// The noise serves here because the search finds no agreement on it and keeps going; on real text
// it could finish before the signal is sent.
void TestSolve::ctrlCKeepsTheBest()
{
    const QString cipherPath = path(QStringLiteral("noise.qm"));
    writeAll(cipherPath, m_noise);
    const QString textPath = path(QStringLiteral("interrupted.txt"));
    const QString keyPath = path(QStringLiteral("interrupted.crk"));
    QProcess process;
    process.start(QStringLiteral(QUILLMOOR_CLI),
                  {QStringLiteral("solve"), QStringLiteral("--threads"), QStringLiteral("2"),
                   QStringLiteral("--time-limit"), QStringLiteral("100"), QStringLiteral("-o"),
                   textPath, QStringLiteral("--key-out"), keyPath, cipherPath});
    QVERIFY(process.waitForStarted());
    // Long enough for the search to be under way; it would go on for 100 s.
    QThread::msleep(3000);
    // Makes sure the signal meets a running search. Had the program ended by itself, the checks
    // below would say nothing about Ctrl-C.
    QCOMPARE(process.state(), QProcess::Running);
    ::kill(pid_t(process.processId()), SIGINT);
    // About 23 s after the start at the latest, far short of the 100 s limit, so a program that
    // ignored the signal and ran to its limit would fail here.
    QVERIFY(process.waitForFinished(20000));
    // A process killed by the signal would be reported as CrashExit. NormalExit shows that the
    // program caught SIGINT and left by itself, with 130, the shell's 128 plus the signal's number
    // 2.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(err.contains("quillmoor-cli: interrupted after "), err.constData());
    QVERIFY(process.readAllStandardOutput().isEmpty());
    // The text and the key of the best so far, which agree with each other.
    const QByteArray text = readAll(textPath);
    // One character for each pair, and the line break at the end.
    QCOMPARE(text.size(), readPairs(QString::fromUtf8(m_noise)).pairCount() + 1);
    // Deciphering with the saved key has to give the saved text exactly, which shows that both
    // files come from the same solution and not from two moments of the search.
    const Run deciphered = cli({QStringLiteral("decipher"), QStringLiteral("-k"), keyPath},
                               m_noise);
    QCOMPARE(deciphered.code, 0);
    QCOMPARE(deciphered.out, text.chopped(1));
}

// Exit code 1 stands for a search that ran properly but whose result is not confirmed, apart from
// 0 for agreement and 2 for errors.
void TestSolve::noAgreementExitsOne()
{
    const Run solved = cli({QStringLiteral("solve"), QStringLiteral("--threads"),
                            QStringLiteral("2"), QStringLiteral("--time-limit"),
                            QStringLiteral("1")},
                           m_noise);
    QCOMPARE(solved.code, 1);
    QVERIFY2(solved.err.contains("quillmoor-cli: no two of ") &&
                 solved.err.contains(" agreed in ") && solved.err.contains("where English scores"),
             solved.err.constData());
    // The best text is still given.
    QCOMPARE(solved.out.size(), readPairs(QString::fromUtf8(m_noise)).pairCount() + 1);
}

void TestSolve::aLackingSpaceIsTold()
{
    // A key without a space: the encoder writes the code before each space again, and the
    // key's holder reads that character twice. solve gives what the holder reads and says why.
    const QString key = path(QStringLiteral("nospace.crk"));
    QCOMPARE(cli({QStringLiteral("keygen"), QStringLiteral("--balanced"), QStringLiteral("--lower"),
                  QStringLiteral("--punct"), QStringLiteral("--seed"), QStringLiteral("4"),
                  QStringLiteral("-o"), key})
                 .code,
             0);
    const Run cipher = cli({QStringLiteral("encipher"), QStringLiteral("-k"), key,
                            QStringLiteral("--seed"), QStringLiteral("5")},
                           m_plain);
    QCOMPARE(cipher.code, 0);
    const Run held = cli({QStringLiteral("decipher"), QStringLiteral("-k"), key}, cipher.out);
    // With the space lacking, "the committee" is read as "theecommittee": the length stays the
    // same and each space turns into the character before it.
    QVERIFY(!held.out.contains(' '));
    const Run solved = cli({QStringLiteral("solve"), QStringLiteral("--seed"), QStringLiteral("2"),
                            QStringLiteral("--format"), QStringLiteral("json")},
                           cipher.out);
    QCOMPARE(solved.code, 0);
    const QJsonObject result = QJsonDocument::fromJson(solved.out).object();
    // Measured against what the key's holder reads and not against m_plain, whose spaces cannot be
    // read back with this key.
    QVERIFY2(share(result.value(QStringLiteral("text")).toString().toUtf8(), held.out) >= 0.95,
             solved.out.constData());
    const QJsonObject lacking = result.value(QStringLiteral("lacking")).toObject();
    QCOMPARE(lacking.value(QStringLiteral("character")).toString(), QStringLiteral(" "));
    // Each space, and any doubled letter the encoder happened to write alike.
    QVERIFY(lacking.value(QStringLiteral("pairs")).toInt() >= int(m_plain.count(' ')));
    // The same search again without json, to see the notice in words on standard error.
    const Run told =
        cli({QStringLiteral("solve"), QStringLiteral("--seed"), QStringLiteral("2")}, cipher.out);
    QVERIFY2(told.err.contains(" pairs written again exactly as the one before were read as a "
                               "character the key lacks, most likely a space"),
             told.err.constData());
    // A complete key's ciphertext says nothing of the kind.
    const Run complete =
        cli({QStringLiteral("solve"), QStringLiteral("--seed"), QStringLiteral("2"),
             QStringLiteral("--format"), QStringLiteral("json")},
            m_cipher);
    // isNull() is false for a member that is absent, so the entry has to be present and hold null.
    QVERIFY(
        QJsonDocument::fromJson(complete.out).object().value(QStringLiteral("lacking")).isNull());
}

void TestSolve::keyIsWrittenWithStandardOutputClosed()
{
    // Under faketime the preloaded clock would take the closed descriptor, and the text would
    // go into the clock the whole build shares.
    const QProcessEnvironment env = withoutPreloadedClock(QProcessEnvironment::systemEnvironment());
    // Still set once the clock is taken out, so some other library is being preloaded.
    if (env.contains(QStringLiteral("LD_PRELOAD"))) {
        // Another preloaded library opens its own files before the program starts.
        QSKIP("a preloaded library takes the closed descriptor first");
    }
    const QString cipherPath = path(QStringLiteral("closed.qm"));
    writeAll(cipherPath, m_cipher);
    const QString keyPath = path(QStringLiteral("closed.crk"));
    // QProcess would give the program an open pipe, so a shell closes descriptor 1 and then
    // replaces itself with the program, which inherits the closed descriptor. The paths are passed
    // as $0, $1 and $2, which spares quoting them inside the script.
    const Run closed =
        run(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("exec >&-; exec \"$0\" solve --threads 2 "
                                                  "--seed 1 --key-out \"$1\" \"$2\""),
             QStringLiteral(QUILLMOOR_CLI), keyPath, cipherPath},
            {}, env);
    // The search itself succeeds; the code 2 comes from the text that could not be written.
    QCOMPARE(closed.code, 2);
    QVERIFY2(closed.err.contains("quillmoor-cli: standard output: Bad file descriptor\n"),
             closed.err.constData());
    // The failure is to be told once, not again for each further write or at exit.
    QCOMPARE(closed.err.count("standard output"), 1);
    // With descriptor 1 free, the next file opened may be given that number, and text meant for
    // standard output would land in it. A key file that still deciphers the text shows that it was
    // written whole and holds nothing else.
    const Run deciphered = cli(
        {QStringLiteral("decipher"), QStringLiteral("--lines"), QStringLiteral("-k"), keyPath},
        m_cipher);
    QCOMPARE(deciphered.code, 0);
    QVERIFY(share(QByteArray(deciphered.out).replace('\n', ""), m_plain) >= 0.95);
}

// Sets up a QCoreApplication without a GUI, so the tests run where there is no display.
QTEST_GUILESS_MAIN(TestSolve)
#include "tst_solve.moc"
