/*
 * Checks the random generators, the one-byte text encoding, the text file writer and the key grid
 * against fixed expectations. Qt Test runs each private slot as a separate test, and a slot ending
 * in _data fills the table of rows for the slot it is named after. The tests share no state: each
 * builds its own generators, byte strings or temporary folder, so they can run alone or in any
 * order. A failed QVERIFY or QCOMPARE returns from its slot at once, skipping the checks after it.
 */
#include "base/Ansi.h"
#include "base/Random.h"
#include "base/TextFile.h"
#include "key/KeyGrid.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class TestBase : public QObject
{
    Q_OBJECT
private slots:
    void generatorStaysInRangeAndDrawsFloor();
    void discardMatchesRepeatedNext_data();
    void discardMatchesRepeatedNext();
    void mixKeepsTheSequenceGoing();
    void generatorsSetUpTogetherDiffer();
    void ansiRoundTripsEveryByte();
    void ansiRefusesWhatItCannotHold();
    void textLineIsAnsiWithCrLf();
    void textLineReportsFailure();
    void positionOfCell_data();
    void positionOfCell();
    void defaultKeyHasItsProperties();
};

void TestBase::generatorStaysInRangeAndDrawsFloor()
{
    // The fixed seed makes the run repeatable, so the uniformity bounds below cannot fail now and
    // then by chance.
    WyRandom r(42);
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < 30000; ++i) {
        const double v = r.next();
        QVERIFY(v >= 0.0 && v < 1.0);
    }
    for (int i = 0; i < 30000; ++i) {
        // The arguments are the number of outcomes and the lowest one, so draw(3, 1) must give 1,
        // 2 or 3. With 30000 draws each value is expected about 10000 times, and the bounds allow
        // 1000 either way.
        const int d = r.draw(3, 1);
        QVERIFY(d >= 1 && d <= 3);
        ++seen[d - 1];
    }
    for (int count : seen) {
        QVERIFY2(count > 9000 && count < 11000, "draws are roughly uniform");
    }
}

void TestBase::discardMatchesRepeatedNext_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("0") << 0;
    QTest::newRow("1") << 1;
    QTest::newRow("242") << 242;
    QTest::newRow("255") << 255;
    QTest::newRow("256 (past the table)") << 256;
    QTest::newRow("100000") << 100000;
}

// Two generators with the same seed advance by the same count, one step by step and one in a
// single call. Comparing five values afterwards tests the state they continue from, not just one
// output. The row with count 0 requires that discarding nothing changes nothing.
void TestBase::discardMatchesRepeatedNext()
{
    QFETCH(int, count);
    WyRandom stepped(7);
    WyRandom jumped(7);
    for (int i = 0; i < count; ++i) {
        stepped.next();
    }
    jumped.discard(count);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(jumped.next(), stepped.next());
    }
}

void TestBase::mixKeepsTheSequenceGoing()
{
    WyRandom a(1);
    a.mix(0);
    const double first = a.next();
    WyRandom b(1);
    b.mix(0);
    b.mix(0);
    // Mixing in zero still has to alter the state; if it did nothing, one mix and two would lead
    // to the same next value.
    QVERIFY(b.next() != first);

    // Mixing goes into the state rather than restarting it: two generators at different places
    // in their sequences stay different after the same value is mixed in.
    WyRandom c(1);
    c.next();
    c.mix(0);
    QVERIFY(c.next() != first);
}

namespace {

// Takes the generator by reference because drawing advances it. Comparing four values rather than
// one makes a chance match between independent generators negligible.
QList<double> firstDraws(Random &random)
{
    QList<double> draws;
    for (int i = 0; i < 4; ++i) {
        draws << random.next();
    }
    return draws;
}

} // namespace

// Set up back to back, within one tick of any clock: nothing they draw may follow from the time.
void TestBase::generatorsSetUpTogetherDiffer()
{
    WyRandom seededA(systemSeed());
    WyRandom seededB(systemSeed());
    QVERIFY(firstDraws(seededA) != firstDraws(seededB));

    SystemRandom secureA;
    SystemRandom secureB;
    const QList<double> secure = firstDraws(secureA);
    QVERIFY(secure != firstDraws(secureB));
    for (double r : secure) {
        QVERIFY(r >= 0.0 && r < 1.0);
    }

    // A reseed brings fresh entropy: two generators at the same place part at their reseeds.
    WyRandom sameA(5);
    WyRandom sameB(5);
    sameA.reseed();
    sameB.reseed();
    QVERIFY(firstDraws(sameA) != firstDraws(sameB));
}

void TestBase::ansiRoundTripsEveryByte()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(static_cast<char>(b));
    }
    const QString text = Ansi::decode(all);
    QCOMPARE(text.size(), 256);
    // Bytes 0x80 to 0x9F are where this encoding departs from Latin-1: 0x80 is the euro sign,
    // while 0xE9 keeps its own value as a code point.
    QCOMPARE(text.at(0x80), QChar(0x20AC));
    QCOMPARE(text.at(0x9F), QChar(0x0178));
    QCOMPARE(text.at(0xE9), QChar(0xE9));
    QVERIFY(Ansi::canEncode(text));
    QCOMPARE(Ansi::encode(text), all);
}

void TestBase::ansiRefusesWhatItCannotHold()
{
    QVERIFY(Ansi::canEncode(QStringLiteral("a\u20ac\u00ff")));
    QVERIFY(!Ansi::canEncode(QStringLiteral("\u03a9")));
    QVERIFY(!Ansi::canEncode(QString::fromUtf8("\xF0\x9F\x98\x80"))); // a surrogate pair
    QCOMPARE(Ansi::encode(QStringLiteral("a\u03a9b")), QByteArray("a?b"));
    // One character beyond 16 bits is one '?', not one per half.
    QCOMPARE(Ansi::encode(QString::fromUtf8("a\xF0\x9F\x98\x80"
                                            "b")),
             QByteArray("a?b"));
}

void TestBase::textLineIsAnsiWithCrLf()
{
    // Declared before the QFile, so the file object is destroyed, and its handle closed, before
    // the folder is removed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("encode.txt"));
    // An empty return value means success. The omega has no byte in the encoding, so it is written
    // as '?' and the write still succeeds.
    QCOMPARE(writeTextLine(path, QStringLiteral("caf\u00e9 \u20ac\u03a9")), QString());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("caf\xe9 \x80?\r\n"));
    // The same QFile is opened again below, and opening one that is already open fails.
    f.close();
    // An empty text gives a file holding just CR LF; each write replaces the last.
    QCOMPARE(writeTextLine(path, QString()), QString());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("\r\n"));
}

void TestBase::textLineReportsFailure()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/decode.txt"));
    // The parent folders do not exist in the fresh directory, so the write must fail and return a
    // non-empty message.
    QVERIFY(!writeTextLine(missing, QStringLiteral("x")).isEmpty());
}

void TestBase::positionOfCell_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // Cells are numbered along the rows, 11 to a row: 60 = 5 * 11 + 5 gives row 5, column 5. Rows
    // 10 and 11 of this table straddle the first wrap, and 120 is the last cell.
    QTest::newRow("0") << 0 << 0 << 0;
    QTest::newRow("10") << 10 << 0 << 10;
    QTest::newRow("11") << 11 << 1 << 0;
    QTest::newRow("60") << 60 << 5 << 5;
    QTest::newRow("120") << 120 << 10 << 10;
}

void TestBase::positionOfCell()
{
    QFETCH(int, number);
    QFETCH(int, row);
    QFETCH(int, column);
    // Evaluated by the compiler, so positionOf has to remain constexpr; 23 = 2 * 11 + 1.
    static_assert(positionOf(23).row == 2 && positionOf(23).column == 1);
    QCOMPARE(positionOf(number).row, row);
    QCOMPARE(positionOf(number).column, column);
}

void TestBase::defaultKeyHasItsProperties()
{
    const KeySnapshot &k = defaultKey();
    // Maps each character to the number of cells holding it. Upper and lower case count
    // separately.
    QHash<QString, int> counts;
    for (const QString &cell : k.cells) {
        QCOMPARE(cell.size(), 1);
        QVERIFY(Ansi::canEncode(cell));
        ++counts[cell];
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        QVERIFY(counts.contains(QString(QLatin1Char(c))));
        QVERIFY(counts.contains(QString(QLatin1Char(c)).toUpper()));
    }
    for (char c = '0'; c <= '9'; ++c) {
        QVERIFY(counts.contains(QString(QLatin1Char(c))));
    }
    int punctuation = 0;
    int accented = 0;
    int repeated = 0;
    // Visits each distinct character once, so the three totals count characters, not cells: one
    // that fills three cells adds 1 to repeated.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QChar ch = it.key().at(0);
        // The limit of 128 keeps signs outside ASCII, such as the pound sign, out of this total.
        punctuation += (ch.unicode() < 128 && (ch.isPunct() || ch.isSymbol())) ? 1 : 0;
        accented += ch.unicode() >= 0xC0 ? 1 : 0;
        QVERIFY(it.value() <= 3);
        repeated += it.value() > 1 ? 1 : 0;
    }
    QVERIFY(punctuation >= 28);
    QVERIFY(accented >= 18);
    QVERIFY(counts.value(QStringLiteral(" ")) >= 2);
    QVERIFY(repeated >= 2 && repeated <= 8);

    QSet<QString> legend;
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        QVERIFY(k.column(i).size() == 1 && k.column(i).at(0).isUpper());
        QVERIFY(k.row(i).size() == 1 && (k.row(i).at(0).isDigit() || k.row(i).at(0).isPunct()));
        legend.insert(k.column(i));
        legend.insert(k.row(i));
    }
    // Eleven column labels and eleven row labels; the set drops duplicates, so 22 entries means no
    // label is used twice.
    QCOMPARE(legend.size(), 22);
}

// Runs the tests under QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestBase)
#include "tst_base.moc"
