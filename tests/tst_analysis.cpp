// The cryptanalysis: ciphertext statistics, the legend split, the solver's incremental score and
// a solve, and balanced keys.
#include "analysis/Ciphertext.h"
#include "analysis/EnglishModel.h"
#include "analysis/Solver.h"
#include "analysis/Strength.h"
#include "base/Random.h"
#include "cipher/Cipher.h"
#include "tools/RandomFill.h"

#include "Zodiac408.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <numeric>
#include <random>

namespace {

// One thread, restarting until two restarts agree, so that a solve hangs on the seed alone and
// not on the machine's speed; the limit is only a guard.
SolverOptions untilTwoAgree(quint64 seed, double guard = 60)
{
    SolverOptions options;
    options.threads = 1;
    options.agreement = 2;
    options.timeLimit = guard;
    options.seed = seed;
    return options;
}

} // namespace

class TestAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void countsPairsAsTheDecoderReadsThem_data();
    void countsPairsAsTheDecoderReadsThem();
    void splitsCharactersIntoTwoLegends_data();
    void splitsCharactersIntoTwoLegends();
    void skipsLayoutInAnyPieces_data();
    void skipsLayoutInAnyPieces();
    void keepsTheFirstPairsAndCountsTheRest();
    void findsPairsWrittenExactlyAsTheOneBefore_data();
    void findsPairsWrittenExactlyAsTheOneBefore();
    void fitsGroupsIntoLegendsOfElevenByTurningThem();
    void incrementalCostEqualsAFullRescore();
    void solvesAThousandCharacters();
    void holdsFixedLettersAndStopsWhenCancelled();
    void keepsRareSymbolsRareLetters_data();
    void keepsRareSymbolsRareLetters();
    void solvesAKeyWithoutASpaceAsItsHolderReads();
    void letterModelScoresEnglishAsEnglish();
    void solvesTheZodiac408WithoutSpaces();
    void balancedKeysFollowEnglish();
    void expectedMultiplicityMatchesTheEncoder();
};

void TestAnalysis::countsPairsAsTheDecoderReadsThem_data()
{
    QTest::addColumn<QString>("ciphertext");
    QTest::addColumn<int>("pairs");
    QTest::addColumn<int>("symbols");
    QTest::addColumn<double>("ioc");
    QTest::addColumn<double>("entropy");
    QTest::addColumn<QString>("counts"); // "symbol count" by count, then name

    // ab and ba are one symbol: 2 + 1 of 3 pairs.
    const double twoToOne = -(2.0 / 3 * std::log2(2.0 / 3) + 1.0 / 3 * std::log2(1.0 / 3));
    QTest::newRow("spaced") << "ab cd ba" << 3 << 2 << 1.0 / 3 << twoToOne << "ab 2, cd 1";
    QTest::newRow("unspaced") << "abcdba" << 3 << 2 << 1.0 / 3 << twoToOne << "ab 2, cd 1";
    QTest::newRow("runs of spaces")
        << "  ab   cd ba  " << 3 << 2 << 1.0 / 3 << twoToOne << "ab 2, cd 1";
    // The space inside a pair drops its first character: "a" goes, then "bc", then "dc".
    QTest::newRow("space inside a pair") << "a bcdc" << 2 << 2 << 0.0 << 1.0 << "bc 1, cd 1";
    QTest::newRow("odd end") << "abcdc" << 2 << 2 << 0.0 << 1.0 << "ab 1, cd 1";
    QTest::newRow("line break ending the file") << "abab\n" << 2 << 1 << 1.0 << 0.0 << "ab 2";
    // Layout: the pair goes on across the line break.
    QTest::newRow("line break inside") << "a\nbab" << 2 << 1 << 1.0 << 0.0 << "ab 2";
    QTest::newRow("one pair") << "xy" << 1 << 1 << 0.0 << 0.0 << "xy 1";
}

void TestAnalysis::countsPairsAsTheDecoderReadsThem()
{
    QFETCH(QString, ciphertext);
    QFETCH(int, pairs);
    QFETCH(int, symbols);
    QFETCH(double, ioc);
    QFETCH(double, entropy);
    QFETCH(QString, counts);
    const CiphertextStats stats = analyzeCiphertext(readPairs(ciphertext));
    QCOMPARE(stats.pairs, pairs);
    QCOMPARE(stats.symbols, symbols);
    QCOMPARE(stats.multiplicity, double(symbols) / pairs);
    QVERIFY(std::abs(stats.ioc - ioc) < 1e-12);
    QVERIFY(std::abs(stats.entropy - entropy) < 1e-12);
    QStringList listed;
    for (const auto &entry : stats.counts) {
        listed << QStringLiteral("%1 %2").arg(entry.first).arg(entry.second);
    }
    QCOMPARE(listed.join(QStringLiteral(", ")), counts);
}

void TestAnalysis::skipsLayoutInAnyPieces_data()
{
    QTest::addColumn<QString>("ciphertext");
    QTest::addColumn<QString>("pairs");  // the symbols read, in order
    QTest::addColumn<QString>("layout"); // line breaks, carriage returns, tabs

    QTest::newRow("lines of encipher --lines") << "ab cd\nef gh\nab\n"
                                               << "ab cd ef gh ab" << "2 0 0";
    QTest::newRow("CR LF lines") << "ab\r\ncd\r\nef\r\n"
                                 << "ab cd ef" << "2 2 0";
    QTest::newRow("rows that split a pair") << "abc\ndef\ngh" << "ab cd ef gh" << "2 0 0";
    QTest::newRow("tabs between pairs") << "ab\tcd\t\tef" << "ab cd ef" << "0 0 3";
    // A space still drops the character before it, across the layout.
    QTest::newRow("a space before a line break") << "a \nbc" << "bc" << "1 0 0";
    QTest::newRow("layout alone") << "\n\t\r\n" << "" << "1 0 1";
}

void TestAnalysis::skipsLayoutInAnyPieces()
{
    QFETCH(QString, ciphertext);
    QFETCH(QString, pairs);
    QFETCH(QString, layout);
    auto shown = [](const PairText &text) {
        QStringList names;
        for (const int s : text.symbols) {
            names << text.symbolName(s);
        }
        return QStringList{names.join(QLatin1Char(' ')),
                           QStringLiteral("%1 %2 %3")
                               .arg(text.lineBreaks)
                               .arg(text.carriageReturns)
                               .arg(text.tabs)};
    };
    const QStringList expected{pairs, layout};
    QCOMPARE(shown(readPairs(ciphertext)), expected);
    // A block of input may end anywhere, inside a pair or between CR and LF.
    for (qsizetype cut = 0; cut <= ciphertext.size(); ++cut) {
        PairReader reader;
        QVERIFY(reader.add(QStringView(ciphertext).left(cut)));
        QVERIFY(reader.add(QStringView(ciphertext).mid(cut)));
        QCOMPARE(shown(reader.finish()), expected);
    }
}

void TestAnalysis::keepsTheFirstPairsAndCountsTheRest()
{
    const QString text = QStringLiteral("ab cd ef ab ba gh");
    PairReader counting(2);
    counting.add(text);
    const PairText counted = counting.finish();
    QCOMPARE(counted.pairCount(), 2);
    QCOMPARE(counted.totalPairs, qint64(6));
    QVERIFY(counted.sampled());
    QCOMPARE(analyzeCiphertext(counted).counts.front(), (std::pair<QString, qint64>("ab", 3)));

    PairReader sampling(2, false);
    sampling.add(text);
    const PairText sampled = sampling.finish();
    QCOMPARE(sampled.totalPairs, qint64(2));
    QCOMPARE(sampled.symbolCount(), 2);
    QVERIFY(sampled.sampled());
    PairReader whole(6, false);
    whole.add(text);
    QVERIFY(!whole.finish().sampled());

    // A text of ever new pairs is no ciphertext: the reader stops before its memory runs away.
    QString distinct;
    for (int i = 0; i <= kMaxSymbols; ++i) {
        distinct += QChar(char16_t(0x100 + i / 256));
        distinct += QChar(char16_t(0x4000 + i % 256));
    }
    PairReader endless;
    QVERIFY(!endless.add(distinct));
    QCOMPARE(endless.text().symbolCount(), kMaxSymbols);
}

void TestAnalysis::findsPairsWrittenExactlyAsTheOneBefore_data()
{
    QTest::addColumn<QString>("ciphertext");
    QTest::addColumn<QString>("repeats"); // the positions, space-separated

    QTest::newRow("spaced") << "ab ab cd ab"
                            << "1";
    QTest::newRow("unspaced, a run") << "cdababab"
                                     << "2 3";
    // The same symbol, written otherwise: the other order, or a space after one of the two.
    QTest::newRow("other order") << "ab ba"
                                 << "";
    QTest::newRow("space after the first only") << "ab abcd"
                                                << "";
    QTest::newRow("across a line break") << "ab \nab cd"
                                         << "1";
    // A space inside a pair drops its first character: no pair came between the two.
    QTest::newRow("after a dropped character") << "ab a ab"
                                               << "";
}

void TestAnalysis::findsPairsWrittenExactlyAsTheOneBefore()
{
    QFETCH(QString, ciphertext);
    QFETCH(QString, repeats);
    auto shown = [](const PairText &text) {
        QStringList at;
        for (const int p : text.repeats) {
            at << QString::number(p);
        }
        return at.join(QLatin1Char(' '));
    };
    QCOMPARE(shown(readPairs(ciphertext)), repeats);
    for (qsizetype cut = 0; cut <= ciphertext.size(); ++cut) {
        PairReader reader;
        reader.add(QStringView(ciphertext).left(cut));
        reader.add(QStringView(ciphertext).mid(cut));
        QCOMPARE(shown(reader.finish()), repeats);
    }
}

void TestAnalysis::splitsCharactersIntoTwoLegends_data()
{
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<bool>("possible");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    QTest::newRow("a chain") << QStringList{"ab", "bc", "cd"} << true << "ac"
                             << "bd";
    QTest::newRow("a square") << QStringList{"ab", "bc", "cd", "ad"} << true << "ac"
                              << "bd";
    QTest::newRow("two groups") << QStringList{"ab", "xy"} << true << "ax"
                                << "by";
    QTest::newRow("a grid's worth") << QStringList{"A1", "A2", "B1", "C2"} << true << "12"
                                    << "ABC";
    QTest::newRow("a triangle") << QStringList{"ab", "bc", "ac"} << false << ""
                                << "";
    QTest::newRow("an odd circle of five")
        << QStringList{"ab", "bc", "cd", "de", "ae"} << false << ""
        << "";
    QTest::newRow("a character paired with itself") << QStringList{"ab", "bb"} << false << ""
                                                    << "";
}

void TestAnalysis::splitsCharactersIntoTwoLegends()
{
    QFETCH(QStringList, pairs);
    QFETCH(bool, possible);
    QFETCH(QString, first);
    QFETCH(QString, second);
    std::vector<std::pair<QChar, QChar>> chars;
    for (const QString &pair : pairs) {
        chars.emplace_back(pair[0], pair[1]);
    }
    const LegendSplit split = splitLegends(chars);
    QCOMPARE(split.possible, possible);
    QCOMPARE(split.first, first);
    QCOMPARE(split.second, second);
}

void TestAnalysis::fitsGroupsIntoLegendsOfElevenByTurningThem()
{
    auto split = [](const QStringList &pairs) {
        std::vector<std::pair<QChar, QChar>> chars;
        for (const QString &pair : pairs) {
            chars.emplace_back(pair[0], pair[1]);
        }
        return splitLegends(chars);
    };
    QString columns;
    QString rows;
    // Groups a|bc and d|ef: as found, one side has four; turning the second makes three each.
    QVERIFY(fitLegends(split({"ab", "ac", "de", "df"}), 3, columns, rows));
    QCOMPARE(columns.size(), 3);
    QCOMPARE(rows.size(), 3);
    QVERIFY(!fitLegends(split({"ab", "ac", "de", "df"}), 2, columns, rows));
    // One character paired with twelve others needs a legend of twelve.
    QStringList star;
    for (char c = 'b'; c <= 'm'; ++c) {
        star << QString(QLatin1Char('a')) + QLatin1Char(c);
    }
    QVERIFY(!fitLegends(split(star), 11, columns, rows));
    star.removeLast();
    QVERIFY(fitLegends(split(star), 11, columns, rows));
    QCOMPARE(std::min(columns.size(), rows.size()), 1);
    QCOMPARE(QString(columns + rows).size(), 12);
}

void TestAnalysis::incrementalCostEqualsAFullRescore()
{
    for (quint32 seed = 1; seed <= 40; ++seed) {
        // The letter model's 6-grams and backoffs as well, and either model's 4-gram table.
        const EnglishModel &model =
            seed % 2 ? EnglishModel::builtIn() : EnglishModel::builtInLetters();
        const bool coarse = seed % 3 == 0;
        std::mt19937 random(seed);
        const int symbolCount = 2 + int(random() % 60);
        const int length = 5 + int(random() % 400);
        std::vector<int> symbols(static_cast<size_t>(length));
        for (int &s : symbols) {
            s = int(random() % quint32(symbolCount));
        }
        std::vector<uint8_t> key(static_cast<size_t>(symbolCount));
        for (auto &letter : key) {
            letter = uint8_t(random() % quint32(model.letterCount()));
        }
        SolverState state(symbols, symbolCount, model, coarse);
        state.setKey(key);
        QCOMPARE(state.cost(), state.fullCost());
        for (int move = 0; move < 300; ++move) {
            const int symbol = int(random() % quint32(symbolCount));
            const int letter = int(random() % quint32(model.letterCount()));
            const qint64 before = state.cost();
            const int delta = state.tryMove(symbol, letter);
            if (random() % 2) {
                state.commit();
                QCOMPARE(state.cost(), before + delta);
            } else {
                state.revert();
                QCOMPARE(state.cost(), before);
            }
            QCOMPARE(state.fullCost(), state.cost());
        }
    }
}

void TestAnalysis::solvesAThousandCharacters()
{
    const EnglishModel &model = EnglishModel::builtIn();
    const QString sample = EnglishModel::sample();
    const QString plain = sample.mid(sample.indexOf(QLatin1Char('\n')) + 1000, 1000);
    QCOMPARE(plain.size(), 1000);
    QRandomGenerator keyDraws(7);
    const KeySnapshot key = balancedKey(foldedEnglishWeights(model), keyDraws);
    WyRandom draws(11);
    const PairText pairs = readPairs(encipher(plain, key, draws));
    QCOMPARE(pairs.pairCount(), 1000);
    const SolverOptions options = untilTwoAgree(3);
    const SolverResult result = solveHomophonic(pairs.symbols, pairs.symbolCount(), model, options);
    QVERIFY2(recoveredShare(result.plaintext, plain) >= 0.99, qPrintable(result.plaintext));
    QVERIFY(result.agreeing >= 2);
    // English's own score, which solve sets beside the solution's, is counted in the same way.
    QCOMPARE(modelBitsPerCharacter(model, result.plaintext), result.bitsPerCharacter);
    QVERIFY(modelBitsPerCharacter(model, plain) < 2.5);
}

void TestAnalysis::holdsFixedLettersAndStopsWhenCancelled()
{
    const EnglishModel &model = EnglishModel::builtIn();
    const QString sample = EnglishModel::sample();
    const QString plain = sample.mid(sample.indexOf(QLatin1Char('\n')) + 3000, 600);
    QRandomGenerator keyDraws(5);
    const KeySnapshot key = balancedKey(foldedEnglishWeights(model), keyDraws);
    WyRandom draws(2);
    const PairText pairs = readPairs(encipher(plain, key, draws));
    SolverOptions options;
    options.threads = 2;
    options.timeLimit = 2;
    options.seed = 9;
    // The first symbol held to a wrong letter, another to its right one.
    options.fixed.assign(size_t(pairs.symbolCount()), -1);
    const int q = EnglishModel::codeOf(QLatin1Char('q'));
    int at = 10;
    while (pairs.symbols[size_t(at)] == pairs.symbols[0]) {
        ++at;
    }
    const int other = pairs.symbols[size_t(at)];
    const int right = EnglishModel::codeOf(plain[at]);
    options.fixed[size_t(pairs.symbols[0])] = q;
    options.fixed[size_t(other)] = right;
    const SolverResult held = solveHomophonic(pairs.symbols, pairs.symbolCount(), model, options);
    for (int i = 0; i < pairs.pairCount(); ++i) {
        if (pairs.symbols[size_t(i)] == pairs.symbols[0]) {
            QCOMPARE(held.plaintext[i], QLatin1Char('q'));
        } else if (pairs.symbols[size_t(i)] == other) {
            QCOMPARE(held.plaintext[i], plain[at]);
        }
    }
    QVERIFY(!held.cancelled);

    // Cancelled before it starts, the search still gives a whole key at once.
    std::atomic<bool> cancel{true};
    options.cancel = &cancel;
    options.timeLimit = 600;
    const SolverResult cancelled =
        solveHomophonic(pairs.symbols, pairs.symbolCount(), model, options);
    QVERIFY(cancelled.cancelled);
    QCOMPARE(int(cancelled.key.size()), pairs.symbolCount());
    QCOMPARE(cancelled.plaintext.size(), plain.size());
    QCOMPARE(cancelled.key[size_t(other)], uint8_t(right));
}

void TestAnalysis::keepsRareSymbolsRareLetters_data()
{
    QTest::addColumn<int>("draw");
    // Pieces where a search scored by the model alone wrote y as e, j as r and the like
    // ("the draise is ever in the tinkee", 87.5 % right).
    for (const int draw : {9, 11, 37, 38, 54}) {
        QTest::newRow(qPrintable(QStringLiteral("draw %1").arg(draw))) << draw;
    }
}

void TestAnalysis::keepsRareSymbolsRareLetters()
{
    // Keys like Random Key Fill's: one or two cells for each of 73 characters, so a rare
    // letter's symbol stands once or twice in 200 characters of text nobody trained on.
    QFETCH(int, draw);
    const EnglishModel &model = EnglishModel::builtIn();
    std::vector<CharacterWeight> weights;
    for (const QChar c : QStringLiteral("abcdefghijklmnopqrstuvwxyz .,'ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                        "0123456789!?;:-()\"/")) {
        weights.push_back({c, 1.0});
    }
    QRandomGenerator keyDraws(quint32(100 + draw));
    const KeySnapshot key = balancedKey(weights, keyDraws);
    // The Devil's Dictionary pieces at the end of the sample.
    const QStringList lines = EnglishModel::sample().split(QLatin1Char('\n'));
    const QString &line = lines[60 + draw % 35];
    const QString plain = line.mid(211 * draw % (line.size() - 200), 200);
    WyRandom draws{quint64(draw)};
    const PairText pairs = readPairs(encipher(plain, key, draws));
    const SolverResult solved =
        solveHomophonic(pairs.symbols, pairs.symbolCount(), model, untilTwoAgree(1));
    QVERIFY2(recoveredShare(solved.plaintext, plain) >= 0.95,
             qPrintable(solved.plaintext + QLatin1Char('\n') + plain));
}

void TestAnalysis::solvesAKeyWithoutASpaceAsItsHolderReads()
{
    // A key of few homophones that holds every character but the space: the encoder writes the
    // code before each space again, so the key's holder reads "ittwas" for "it was".
    const EnglishModel &model = EnglishModel::builtIn();
    std::vector<CharacterWeight> weights = foldedEnglishWeights(model);
    weights.erase(std::remove_if(weights.begin(), weights.end(),
                                 [](const CharacterWeight &w) { return w.character == ' '; }),
                  weights.end());
    QRandomGenerator keyDraws(3);
    const KeySnapshot key = balancedKey(weights, keyDraws, 45);
    const QString sample = EnglishModel::sample();
    const QString plain = sample.mid(sample.indexOf(QLatin1Char('\n')) + 5000, 200);
    WyRandom draws(4);
    const QString cipher = encipher(plain, key, draws);
    const QString read = decipher(cipher, key).toLower();
    QCOMPARE(read.size(), 200);
    QVERIFY(!read.contains(QLatin1Char(' ')));
    const PairText pairs = readPairs(cipher);
    QVERIFY(pairs.repeats.size() >= size_t(plain.count(QLatin1Char(' '))));
    QCOMPARE(lackingRepeats(pairs), pairs.repeats);
    // The same symbols written alike every time, as a cipher carried over symbol by symbol
    // writes them: its doubled symbols tell nothing of a lacking character.
    QString carried;
    for (const int symbol : pairs.symbols) {
        carried += pairs.symbolName(symbol);
    }
    const PairText alike = readPairs(carried);
    QVERIFY(alike.repeats.size() >= pairs.repeats.size());
    QVERIFY(lackingRepeats(alike).empty());
    SolverOptions options = untilTwoAgree(1);
    options.lacking = lackingRepeats(pairs);
    const SolverResult solved = solveHomophonic(pairs.symbols, pairs.symbolCount(), model, options);
    QVERIFY2(recoveredShare(solved.plaintext, read) >= 0.95,
             qPrintable(solved.plaintext + QLatin1Char('\n') + read));
}

namespace {

double bitsPerLetter(const EnglishModel &model, const QString &text)
{
    std::vector<int> symbols;
    std::vector<uint8_t> key(26);
    for (const QChar c : text) {
        symbols.push_back(EnglishModel::codeOf(c));
    }
    std::iota(key.begin(), key.end(), 0);
    SolverState state(symbols, 26, model);
    state.setKey(key);
    return double(state.modelCost()) / 8 / double(text.size() - model.order() + 1);
}

} // namespace

void TestAnalysis::letterModelScoresEnglishAsEnglish()
{
    const EnglishModel &letters = EnglishModel::builtInLetters();
    QCOMPARE(letters.letterCount(), 26);
    QCOMPARE(letters.order(), 6);
    QVERIFY(!letters.spaced());
    QVERIFY(EnglishModel::builtIn().spaced());
    // Held-out English of several kinds costs two to three bits a letter under 6-grams, near
    // what the entropy of English letters is known to be.
    QVERIFY2(letters.englishBits() > 2.0 && letters.englishBits() < 3.0,
             qPrintable(QString::number(letters.englishBits())));
    // Text from none of the corpora, its letters in order, reversed, and shuffled.
    const QString plain = QStringLiteral(
        "itwasthebestoftimesitwastheworstoftimesitwastheageofwisdomitwastheageoffoolishness"
        "itwastheepochofbeliefitwastheepochofincredulityitwastheseasonoflight");
    QString reversed = plain;
    std::reverse(reversed.begin(), reversed.end());
    QString shuffled = plain;
    std::mt19937 random(1);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    const double english = bitsPerLetter(letters, plain);
    QVERIFY2(english < 3.0, qPrintable(QString::number(english)));
    QVERIFY2(bitsPerLetter(letters, reversed) > english + 1.5,
             qPrintable(QString::number(bitsPerLetter(letters, reversed))));
    QVERIFY2(bitsPerLetter(letters, shuffled) > english + 2,
             qPrintable(QString::number(bitsPerLetter(letters, shuffled))));
    // The Zodiac 408's solution, misspellings and all, scores well above held-out English but far
    // below its own letters shuffled.
    std::vector<int> symbols;
    int symbolCount = 0;
    QString solution;
    QVERIFY(readZodiac408(QStringLiteral(QUILLMOOR_TEST_DATA "/zodiac408.txt"), symbols,
                          symbolCount, solution));
    QCOMPARE(solution.size(), 408);
    const double zodiac = bitsPerLetter(letters, solution);
    std::shuffle(solution.begin(), solution.end(), random);
    QVERIFY2(zodiac < 3.6 && bitsPerLetter(letters, solution) > zodiac + 1.2,
             qPrintable(QString::number(zodiac)));
}

void TestAnalysis::solvesTheZodiac408WithoutSpaces()
{
    std::vector<int> symbols;
    int symbolCount = 0;
    QString solution;
    QVERIFY(readZodiac408(QStringLiteral(QUILLMOOR_TEST_DATA "/zodiac408.txt"), symbols,
                          symbolCount, solution));
    QCOMPARE(int(symbols.size()), 408);
    QCOMPARE(symbolCount, 54);
    SolverOptions options = untilTwoAgree(5, 120);
    // Left to choose, the solver finds that the text has no word spaces. One symbol stands for
    // two letters, so 405 of 408 are the most a key of one letter per symbol gives.
    const ModelSolve solved = solveWithModel(symbols, symbolCount, ModelChoice::Auto, options);
    QVERIFY(!solved.model->spaced());
    QCOMPARE(solved.result.plaintext.size(), 408);
    QVERIFY2(recoveredShare(solved.result.plaintext, solution) >= 0.95,
             qPrintable(solved.result.plaintext));
    QVERIFY(solved.result.plaintext.startsWith(QLatin1String("ilikekillingpeoplebecause")));
    // Told to score with word spaces, it finds no English: its best is far from English's score.
    SolverOptions quick = options;
    quick.timeLimit = 2;
    const ModelSolve spaced = solveWithModel(symbols, symbolCount, ModelChoice::Spaced, quick);
    QVERIFY(spaced.model->spaced());
    QVERIFY2(spaced.normalised > solved.normalised + 0.5,
             qPrintable(QStringLiteral("%1 %2").arg(spaced.normalised).arg(solved.normalised)));
    QVERIFY(recoveredShare(spaced.result.plaintext, solution) < 0.5);
}

void TestAnalysis::balancedKeysFollowEnglish()
{
    const EnglishModel &model = EnglishModel::builtIn();
    // Over the 30 letters: every one gets a cell, the space the most, e next, z one.
    const std::vector<CharacterWeight> letters = foldedEnglishWeights(model);
    const std::vector<int> counts = balancedCellCounts(letters);
    QCOMPARE(std::accumulate(counts.begin(), counts.end(), 0), KeyGrid::kCells);
    QCOMPARE(letters.front().character, QLatin1Char(' '));
    QCOMPARE(letters[1].character, QLatin1Char('e'));
    for (size_t i = 0; i < counts.size(); ++i) {
        QVERIFY(counts[i] >= 1);
        if (i > 0) {
            QVERIFY(counts[i] <= counts[i - 1]);
        }
        // No cell could move to another character and leave the shares per cell more even.
        for (size_t j = 0; j < counts.size(); ++j) {
            if (i != j && counts[j] > 1) {
                QVERIFY(letters[i].weight / (counts[i] + 1) <=
                        letters[j].weight / (counts[j] - 1) + 1e-12);
            }
        }
    }
    QVERIFY(counts.front() > 15);
    QRandomGenerator random(1);
    const KeySnapshot key = balancedKey(letters, random);
    for (size_t i = 0; i < letters.size(); ++i) {
        QCOMPARE(int(std::count(key.cells.begin(), key.cells.end(), QString(letters[i].character))),
                 counts[i]);
    }
    QSet<QString> legends;
    for (int k = 0; k < KeyGrid::kSide; ++k) {
        legends << key.columns[size_t(k)] << key.rows[size_t(k)];
    }
    QCOMPARE(legends.size(), 2 * KeyGrid::kSide);

    // All six classes hold 137 characters: the rarest go without a cell.
    FillChoices all;
    all.special = true;
    const std::vector<CharacterWeight> classes = englishWeights(all, model);
    QCOMPARE(int(classes.size()), 137);
    const std::vector<int> few = balancedCellCounts(classes);
    QCOMPARE(std::accumulate(few.begin(), few.end(), 0), KeyGrid::kCells);
    QCOMPARE(few.front(), 1);
    QCOMPARE(few.back(), 0);
}

void TestAnalysis::expectedMultiplicityMatchesTheEncoder()
{
    // What strength expects against what the encoder gives, on English under two kinds of key:
    // a character's first cells take its codes far more often than its last (the scan stops at
    // each match with 1/3), which an even split across its cells would miss by far.
    const EnglishModel &model = EnglishModel::builtIn();
    const QStringList pieces = EnglishModel::sample().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QRandomGenerator keyDraws(5);
    const KeySnapshot balanced = balancedKey(foldedEnglishWeights(model), keyDraws);
    for (const int length : {100, 500}) {
        double symbols = 0;
        int texts = 0;
        WyRandom draws(9);
        for (const QString &piece : pieces) {
            for (qsizetype at = 0; at + length <= piece.size() && at < 20000; at += 2000) {
                symbols +=
                    readPairs(encipher(piece.mid(at, length), balanced, draws)).symbolCount();
                ++texts;
            }
        }
        const double seen = symbols / texts;
        const double expected = expectedSymbols(balanced, model, length);
        QVERIFY2(std::abs(seen - expected) < 0.04 * expected,
                 qPrintable(QStringLiteral("%1 characters: %2 symbols seen, %3 expected")
                                .arg(length)
                                .arg(seen)
                                .arg(expected)));
    }
}

QTEST_GUILESS_MAIN(TestAnalysis)
#include "tst_analysis.moc"
