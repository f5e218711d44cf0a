#include "TestSupport.h"

#include "Literal.h"
#include "cipher/Cipher.h"
#include "key/KeyGrid.h"

#include <QTest>

namespace {

// Columns A..K, rows 0..9 and #; every cell empty unless a test fills it.
KeySnapshot emptyKey()
{
    KeySnapshot k;
    const QString columns = QStringLiteral("ABCDEFGHIJK");
    const QString rows = QStringLiteral("0123456789#");
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        k.setColumn(i, columns.mid(i, 1));
        k.setRow(i, rows.mid(i, 1));
    }
    return k;
}

// Each cell holds its own number and a comma, so a deciphered text names the cells it read.
KeySnapshot numberedKey()
{
    KeySnapshot k = emptyKey();
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        k.setCell(n, QString::number(n) + QLatin1Char(','));
    }
    return k;
}

// Enciphers `text` with the fast cipher and the step-by-step one, each from a generator seeded
// with `seed`: they must give the same ciphertext and leave their generators at the same place.
void compareWithLiteral(const QString &text, const KeySnapshot &k, quint64 seed)
{
    WyRandom fast(seed);
    WyRandom literal(seed);
    QCOMPARE(encipher(text, k, fast), literalEncipher(text, k, literal));
    QCOMPARE(fast.next(), literal.next());
}

} // namespace

class TestCipher : public QObject
{
    Q_OBJECT
private slots:
    void encipherFollowsTheDraws();
    void homophoneTakenOnStopOrLast();
    void unmatchedCharacterRepeatsTheCurrentCode_data();
    void unmatchedCharacterRepeatsTheCurrentCode();
    void onlyExactSingleCharacterCellsMatch();
    void emptyLegendShortensCodes();
    void drawsPerCharacter();
    void decipher_data();
    void decipher();
    void decipherScansLegendsLastMatchWins();
    void roundTripOverRandomKeys();
    void agreesWithTheLiteralCipher();
    void agreesWithTheLiteralCipherHoweverOftenCharactersRepeat_data();
    void agreesWithTheLiteralCipherHoweverOftenCharactersRepeat();
    void longTextsHaveNoCounterLimit();
};

void TestCipher::encipherFollowsTheDraws()
{
    KeySnapshot k = emptyKey();
    k.setCell(0, QStringLiteral("h"));  // column A, row 0
    k.setCell(12, QStringLiteral("i")); // column B, row 1
    k.setCell(30, QStringLiteral("i")); // column I, row 2

    ScriptedRandom r;
    // h: cell 0 at once: row first, with a space, then a stop.
    r.then(2, 2).then(1, 2).then(1, 3);
    // i: cells 0..11 only advance, cell 12 column first without a space, no stop; cells 13..29,
    // then cell 30 row first with a space, no stop; then cells 31..120.
    r.filler(24).then(1, 2).then(2, 2).then(2, 3);
    r.filler(34).then(2, 2).then(1, 2).then(3, 3);
    r.filler(180);
    // All four orders of the code table.
    QCOMPARE(encipher(QStringLiteral("hi"), k, r), QStringLiteral("0A 2I "));
    QCOMPARE(r.remaining(), size_t(0));
    QCOMPARE(r.overrun(), 0);
    QCOMPARE(r.reseeds(), 0);

    ScriptedRandom r2;
    r2.filler(24).then(1, 2).then(1, 2).then(1, 3);
    QCOMPARE(encipher(QStringLiteral("i"), k, r2), QStringLiteral("B1 "));
    QCOMPARE(r2.remaining(), size_t(0));
}

void TestCipher::homophoneTakenOnStopOrLast()
{
    // A character in cells 5, 50 and 100: a stop draw of 1 takes the cell met; otherwise the
    // scan runs on and the last matching cell's code stands.
    KeySnapshot k = emptyKey();
    k.setCell(5, QStringLiteral("e"));   // F0
    k.setCell(50, QStringLiteral("e"));  // G4
    k.setCell(100, QStringLiteral("e")); // B9
    struct Case {
        int stopAt5, stopAt50, stopAt100;
        QString code;
        int draws;
    };
    const Case cases[] = {
        {1, 0, 0, QStringLiteral("F0"), 13},
        {2, 1, 0, QStringLiteral("G4"), 10 + 3 + 88 + 3},
        {3, 2, 2, QStringLiteral("9B"), 242 + 3},
        {2, 3, 1, QStringLiteral("9B"), 202 + 3},
    };
    for (const Case &c : cases) {
        ScriptedRandom r;
        r.filler(10).then(1, 2).then(2, 2).then(c.stopAt5, 3);
        if (c.stopAt5 != 1) {
            r.filler(88).then(1, 2).then(2, 2).then(c.stopAt50, 3);
            if (c.stopAt50 != 1) {
                r.filler(98).then(2, 2).then(2, 2).then(c.stopAt100, 3);
                if (c.stopAt100 != 1) {
                    r.filler(40);
                }
            }
        }
        QCOMPARE(encipher(QStringLiteral("e"), k, r), c.code);
        QCOMPARE(int(r.consumed()), c.draws);
        QCOMPARE(r.remaining(), size_t(0));
    }
}

void TestCipher::unmatchedCharacterRepeatsTheCurrentCode_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("cipher");
    QTest::newRow("ab: a's code twice") << QStringLiteral("ab") << QStringLiteral("A0 A0 ");
    QTest::newRow("ba: only a's code") << QStringLiteral("ba") << QStringLiteral("A0 ");
    QTest::newRow("bbb: nothing") << QStringLiteral("bbb") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestCipher::unmatchedCharacterRepeatsTheCurrentCode()
{
    QFETCH(QString, plain);
    QFETCH(QString, cipher);
    KeySnapshot k = emptyKey();
    k.setCell(0, QStringLiteral("a"));
    // Every draw is 1: column first, a space, and a stop at the first match.
    ScriptedRandom r(std::vector<double>(2000, 0.0));
    QCOMPARE(encipher(plain, k, r), cipher);
}

void TestCipher::onlyExactSingleCharacterCellsMatch()
{
    KeySnapshot k = emptyKey();
    k.setCell(0, QStringLiteral("A"));  // not a lower-case a
    k.setCell(1, QStringLiteral("aa")); // longer texts never match
    k.setCell(2, QString());            // nor do empty cells
    k.setCell(3, QStringLiteral("a"));
    k.setCell(4, QStringLiteral(" "));
    k.setCell(5, QStringLiteral("\n"));
    ScriptedRandom r(std::vector<double>(2000, 0.0));
    QCOMPARE(encipher(QStringLiteral("a \n"), k, r), QStringLiteral("D0 E0 F0 "));
}

void TestCipher::emptyLegendShortensCodes()
{
    KeySnapshot k = emptyKey();
    k.setCell(0, QStringLiteral("a"));
    k.setColumn(0, QString());
    ScriptedRandom r(std::vector<double>(10, 0.0));
    QCOMPARE(encipher(QStringLiteral("a"), k, r), QStringLiteral("0 "));
    k.setRow(0, QString());
    ScriptedRandom r2(std::vector<double>(10, 0.0));
    QCOMPARE(encipher(QStringLiteral("a"), k, r2), QStringLiteral(" "));
}

void TestCipher::drawsPerCharacter()
{
    // Two draws per visited cell, plus one per matching cell visited.
    KeySnapshot k = emptyKey();
    ScriptedRandom r(std::vector<double>(1000, 0.999));
    encipher(QStringLiteral("zz"), k, r);
    QCOMPARE(int(r.consumed()), 2 * 242);
}

void TestCipher::decipher_data()
{
    QTest::addColumn<QString>("cipher");
    QTest::addColumn<QString>("plain");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("spaces only") << QStringLiteral("   ") << QString();
    QTest::newRow("column then row") << QStringLiteral("B1") << QStringLiteral("12,");
    QTest::newRow("row then column") << QStringLiteral("1B") << QStringLiteral("12,");
    QTest::newRow("spaces between pairs") << QStringLiteral(" B1  2C ") << QStringLiteral("12,24,");
    QTest::newRow("lone last character dropped") << QStringLiteral("B1C") << QStringLiteral("12,");
    QTest::newRow("space inside a pair drops the first")
        << QStringLiteral("B 1C") << QStringLiteral("13,");
    QTest::newRow("two columns keep the row (first pair: 0)")
        << QStringLiteral("BC") << QStringLiteral("2,");
    QTest::newRow("two columns keep the previous row")
        << QStringLiteral("B1CD") << QStringLiteral("12,14,");
    QTest::newRow("two rows keep the previous column")
        << QStringLiteral("B112") << QStringLiteral("12,23,");
    QTest::newRow("unknown pair first: cell 0") << QStringLiteral("zz") << QStringLiteral("0,");
    QTest::newRow("unknown pair repeats the previous cell")
        << QStringLiteral("B1zz") << QStringLiteral("12,12,");
    QTest::newRow("line break is a pair character")
        << QStringLiteral("B\n") << QStringLiteral("1,");
}

void TestCipher::decipher()
{
    QFETCH(QString, cipher);
    QFETCH(QString, plain);
    QCOMPARE(::decipher(cipher, numberedKey()), plain);
}

void TestCipher::decipherScansLegendsLastMatchWins()
{
    KeySnapshot k = numberedKey();
    k.setColumn(4, QStringLiteral("Q"));
    k.setRow(7, QStringLiteral("Q"));     // Q stands in both legends
    k.setColumn(5, QStringLiteral("C"));  // C at columns 2 and 5: the last one wins
    k.setColumn(6, QStringLiteral("GG")); // a two-character legend never matches
    k.setCell(3, QString());              // an empty cell yields nothing
    QCOMPARE(::decipher(QStringLiteral("QB"), k), QStringLiteral("78,"));
    QCOMPARE(::decipher(QStringLiteral("BQ"), k), QStringLiteral("81,"));
    QCOMPARE(::decipher(QStringLiteral("C1"), k), QStringLiteral("16,"));
    QCOMPARE(::decipher(QStringLiteral("G2"), k), QStringLiteral("22,"));
    QCOMPARE(::decipher(QStringLiteral("D0B1"), k), QStringLiteral("12,"));
}

void TestCipher::roundTripOverRandomKeys()
{
    WyRandom rng(2026);
    // Legend characters from anything but the space; cell characters from a small alphabet so
    // that homophones are common, with some characters left out of the grid.
    QString legendPool;
    for (int c = 33; c < 127; ++c) {
        legendPool += QChar(c);
    }
    legendPool += QStringLiteral("\u00e9\u20ac\n");
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz ABC.,\n\u00e9\u20ac");
    for (int round = 0; round < 300; ++round) {
        KeySnapshot k;
        QString pool = legendPool;
        for (int i = 0; i < 2 * KeyGrid::kSide; ++i) {
            const int at = rng.draw(int(pool.size()), 0);
            (i < KeyGrid::kSide ? k.columns[size_t(i)] : k.rows[size_t(i - KeyGrid::kSide)]) =
                pool.mid(at, 1);
            pool.remove(at, 1);
        }
        const int used = rng.draw(int(alphabet.size()) - 5, 5); // characters that stand in cells
        for (int n = 0; n < KeyGrid::kCells; ++n) {
            k.cells[size_t(n)] = alphabet.mid(rng.draw(used, 0), 1);
        }
        QString plain;
        const int length = rng.draw(60, 0);
        for (int i = 0; i < length; ++i) {
            plain += alphabet.at(rng.draw(int(alphabet.size()), 0));
        }
        // A character in no cell comes back as the last one that was, or not at all.
        QString expected;
        QChar last;
        bool any = false;
        for (QChar ch : plain) {
            if (std::find(k.cells.begin(), k.cells.end(), QString(ch)) != k.cells.end()) {
                last = ch;
                any = true;
            }
            if (any) {
                expected += last;
            }
        }
        const QString cipher = encipher(plain, k, rng);
        QCOMPARE(::decipher(cipher, k), expected);
    }
}

void TestCipher::agreesWithTheLiteralCipher()
{
    // Any key at all: empty and longer entries, repeated legends. The fast cipher must draw the
    // same values in the same order as the step-by-step one, and read pairs the same way.
    WyRandom rng(77);
    const QString pool = QStringLiteral("abcAB  \n\u00e9");
    const auto entry = [&] {
        const int kind = rng.draw(10, 0);
        return kind == 0   ? QString()
               : kind == 1 ? pool.mid(rng.draw(8, 0), 2)
                           : pool.mid(rng.draw(9, 0), 1);
    };
    for (int round = 0; round < 200; ++round) {
        KeySnapshot k;
        for (int n = 0; n < KeyGrid::kCells; ++n) {
            k.setCell(n, entry());
        }
        for (int i = 0; i < KeyGrid::kSide; ++i) {
            k.setColumn(i, entry());
            k.setRow(i, entry());
        }
        QString text;
        for (int i = rng.draw(40, 0); i > 0; --i) {
            text += pool.at(rng.draw(int(pool.size()), 0));
        }
        compareWithLiteral(text, k, quint64(round));
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(::decipher(text, k), literalDecipher(text, k));
    }
}

void TestCipher::agreesWithTheLiteralCipherHoweverOftenCharactersRepeat_data()
{
    QTest::addColumn<int>("most");
    QTest::newRow("each character once") << 1;
    QTest::newRow("at most twice") << 2;
    QTest::newRow("at most three times") << 3;
    QTest::newRow("at most four times") << 4;
    QTest::newRow("at most five times") << 5;
    QTest::newRow("up to forty times") << 40;
}

void TestCipher::agreesWithTheLiteralCipherHoweverOftenCharactersRepeat()
{
    // The encoder takes a different road depending on how many cells the most repeated
    // character stands in; every road must draw as the step-by-step cipher does, over texts
    // longer than the pieces it works in, with characters in no cell among them.
    QFETCH(int, most);
    WyRandom rng(most);
    for (int round = 0; round < 20; ++round) {
        KeySnapshot k;
        QString used;
        for (int n = 0; n < KeyGrid::kCells;) {
            const QChar ch(char16_t(0x41 + used.size()));
            for (int copies = 1 + rng.draw(most, 0); copies > 0 && n < KeyGrid::kCells; --copies) {
                k.setCell(n++, ch);
            }
            used += ch;
        }
        // Shuffle, so that the copies of a character lie anywhere in the grid.
        for (int n = KeyGrid::kCells - 1; n > 0; --n) {
            const int m = rng.draw(n + 1, 0);
            const QString a = k.cell(n);
            k.setCell(n, k.cell(m));
            k.setCell(m, a);
        }
        for (int i = 0; i < KeyGrid::kSide; ++i) {
            k.setColumn(i, QString(QChar(0x61 + i)));
            k.setRow(i, QString(QChar(0x30 + i)));
        }
        used += QStringLiteral("\n~");
        QString text;
        for (int i = 200 + rng.draw(800, 0); i > 0; --i) {
            text += used.at(rng.draw(int(used.size()), 0));
        }
        compareWithLiteral(text, k, quint64(round));
        if (QTest::currentTestFailed()) {
            return;
        }
    }
}

void TestCipher::longTextsHaveNoCounterLimit()
{
    const KeySnapshot &k = defaultKey();
    QString plain;
    const QString sample = QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    while (plain.size() < 1000000) {
        plain += sample;
    }
    plain.truncate(1000000);
    WyRandom rng(5);
    const QString cipher = encipher(plain, k, rng);
    QVERIFY(cipher.size() >= 2000000);
    QCOMPARE(::decipher(cipher, k), plain);
}

QTEST_GUILESS_MAIN(TestCipher)
#include "tst_cipher.moc"
