/*
 * Tests the random filling of a key: drawing one grid cell, drawing one legend character, and the
 * pass that redraws repeated cells and then draws new legends. Most tests queue the exact draws in
 * a ScriptedRandom, run the function on a KeySnapshot and then check the key, that the queue is
 * used up without overrun, and how often the generator was reseeded. The settings are passed as a
 * callable, so a change made during a pass is seen at the next query. The last tests use real
 * generators and check properties of the result instead of exact characters.
 */
#include "TestSupport.h"

#include "key/KeyGrid.h"
#include "tools/RandomFill.h"

#include <QDateTime>
#include <QSet>
#include <QTest>

namespace {

// Compared as a whole string, so the wording, the double space and the spelling have to match the
// message that fillCell shows, character for character.
const QString kWarning = QStringLiteral(
    "It is impossible for all special characters, numbers, uppercase, and lower case characters "
    "with spaces to fill into the given area.  You should try again with less selected, or go back "
    "over the outputed key manually");

// Clears the legend box as well as the six class boxes, so a test ticks just what it needs and
// does not depend on the defaults of FillChoices.
FillChoices noneTicked()
{
    FillChoices c;
    c.lowerCase = c.upperCase = c.digits = c.spaces = c.punctuation = c.special = false;
    c.randomLegend = false;
    return c;
}

// Sets the six class boxes only. The legend box keeps its default, which is ticked, so
// redrawRepeats also draws new legends with these settings.
FillChoices allTicked()
{
    FillChoices c;
    c.lowerCase = c.upperCase = c.digits = c.spaces = c.punctuation = c.special = true;
    return c;
}

// Scripts one successful fillCell draw of an upper-case letter or a space, for settings in which
// both of those classes are ticked.
void scriptCell(ScriptedRandom &random, QChar ch)
{
    // A space takes class 4 and then a 1 out of 45, the one value that is accepted. An upper-case
    // letter takes class 2 and its place in the alphabet counted from 1, so 'C' is scripted as 2
    // of 6, then 3 of 26. With either class unticked, fillCell would reject the class draw and the
    // rest of the script would be out of step.
    if (ch == QLatin1Char(' ')) {
        random.then(4, 6).then(1, 45);
    } else {
        random.then(2, 6).then(ch.unicode() - 'A' + 1, 26);
    }
}

// Scripts one drawLegendCharacter attempt drawing the letter or digit `ch`.
void scriptLegend(ScriptedRandom &random, QChar ch)
{
    // The first draw picks one of three groups and the second a place in it counted from 1: 'b' is
    // 1 of 3, then 2 of 26, and '0' is 3 of 3, then 1 of 10. Anything that is not an ASCII letter
    // is taken for a digit, so callers pass only letters and digits.
    const char16_t c = ch.unicode();
    if (c >= 'a' && c <= 'z') {
        random.then(1, 3).then(c - 'a' + 1, 26);
    } else if (c >= 'A' && c <= 'Z') {
        random.then(2, 3).then(c - 'A' + 1, 26);
    } else {
        random.then(3, 3).then(c - '0' + 1, 10);
    }
}

void scriptLegends(ScriptedRandom &random, const QString &chars)
{
    for (QChar ch : chars) {
        scriptLegend(random, ch);
    }
}

// Cells that all differ and that no scripted draw can produce; legends that would fail the
// legend check, so leaving them alone is visible.
KeySnapshot distinctKey()
{
    KeySnapshot key;
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        // Runs from 0x100 for cell 0 to 0x178 for cell 120, above 0xFE, the highest character that
        // the special class draws.
        key.cells[n] = QChar(0x100 + n);
    }
    for (int m = 0; m < KeyGrid::kSide; ++m) {
        key.columns[m] = QStringLiteral("x");
        key.rows[m] = QString();
    }
    return key;
}

bool isLetterOrDigit(const QString &text)
{
    // An empty string fails here, so a legend place that was never filled is caught too. The
    // ranges below are plain ASCII, which QChar's own letter test would not be.
    if (text.size() != 1) {
        return false;
    }
    const char16_t c = text.at(0).unicode();
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Clears the six class boxes when a message is shown, as a user could while the warning of a
// show-process tick is open.
class ClearingMessages : public Messages
{
public:
    explicit ClearingMessages(FillChoices &choices) : m_choices(choices) {}
    void show(const QString &text) override
    {
        shown.append(text);
        // The legend box is put back after the clearing, so that the legend step still runs once
        // the cell pass has ended.
        const bool legend = m_choices.randomLegend;
        m_choices = noneTicked();
        m_choices.randomLegend = legend;
    }
    QStringList shown;

private:
    // Refers to the test's own settings, the same object that its callable copies from, so the
    // clearing shows up in the next query. The settings must outlive this object.
    FillChoices &m_choices;
};

} // namespace

// The name is needed because QFETCH is a macro: the comma in QMap<int, QString> would split the
// type into two macro arguments. The map goes from cell index to cell text.
typedef QMap<int, QString> Cells;

class TestRandomFill : public QObject
{
    Q_OBJECT
private slots:
    void fillCellDrawsEachClass_data();
    void fillCellDrawsEachClass();
    void fillCellRedrawsUntickedClassesAndRareSpaces_data();
    void fillCellRedrawsUntickedClassesAndRareSpaces();
    void fillCellWarnsOncePerCallWhenAllSixTicked();
    void fillCellWithNoClassLeavesCell();
    void drawLegendCharacterDrawsAndStores_data();
    void drawLegendCharacterDrawsAndStores();
    void drawLegendCharacterRetriesOnAnyLegendCharacterWithFreshReseed();
    void redrawRepeatsDuplicatePass_data();
    void redrawRepeatsDuplicatePass();
    void redrawRepeatsLegendEmptiesBothLegendsFirst();
    void redrawRepeatsLegendIsPairwiseDifferent();
    void redrawRepeatsEndsWithNoClassTicked();
    void redrawRepeatsEndsWhenClassesAreClearedDuringThePass();
    void keysDrawnAtOneInstantDiffer();
};

void TestRandomFill::fillCellDrawsEachClass_data()
{
    QTest::addColumn<int>("charClass");
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");

    QTest::newRow("lower first") << 1 << 1 << 26 << QStringLiteral("a");
    QTest::newRow("lower last") << 1 << 26 << 26 << QStringLiteral("z");
    QTest::newRow("upper first") << 2 << 1 << 26 << QStringLiteral("A");
    QTest::newRow("upper last") << 2 << 26 << 26 << QStringLiteral("Z");
    QTest::newRow("digit first") << 3 << 1 << 10 << QStringLiteral("0");
    QTest::newRow("digit last") << 3 << 10 << 10 << QStringLiteral("9");
    QTest::newRow("space") << 4 << 1 << 45 << QStringLiteral(" ");
    // The special class is one unbroken run that starts at 0xBF: k gives 0xBF + k - 1, so 2 gives
    // 0xC0 and 64 gives 0xFE.
    QTest::newRow("special first") << 6 << 1 << 64 << QString(QChar(0x00BF));
    QTest::newRow("special 0x80 row is not touched") << 6 << 2 << 64 << QString(QChar(0x00C0));
    QTest::newRow("special last") << 6 << 64 << 64 << QString(QChar(0x00FE));
    const char marks[] = {'!', '"', '\'', '(', ')', ',', '.', ':', ';', '?'};
    for (int i = 0; i < 10; ++i) {
        QTest::addRow("punctuation %d", i + 1) << 5 << i + 1 << 10 << QString(QChar(marks[i]));
    }
}

void TestRandomFill::fillCellDrawsEachClass()
{
    QFETCH(int, charClass);
    QFETCH(int, k);
    QFETCH(int, n);
    QFETCH(QString, expected);

    // Exactly one class is ticked, and it is the one that the scripted class draw names, so the
    // first attempt succeeds and the two queued draws are all that is needed.
    FillChoices only = noneTicked();
    only.lowerCase = charClass == 1;
    only.upperCase = charClass == 2;
    only.digits = charClass == 3;
    only.spaces = charClass == 4;
    only.punctuation = charClass == 5;
    only.special = charClass == 6;

    KeySnapshot key;
    // The old text shows that the cell is overwritten, and the empty cells on both sides show that
    // no neighbour is written.
    key.cells[17] = QStringLiteral("old");
    ScriptedRandom random;
    random.then(charClass, 6).then(k, n);
    RecordingMessages messages;
    fillCell(
        17, key, [&] { return only; }, random, messages);

    QCOMPARE(key.cell(17), expected);
    QCOMPARE(key.cell(16), QString());
    QCOMPARE(key.cell(18), QString());
    QCOMPARE(random.remaining(), size_t(0));
    QCOMPARE(random.overrun(), 0);
    QCOMPARE(random.reseeds(), 1);
    QVERIFY(messages.shown.isEmpty());
}

void TestRandomFill::fillCellRedrawsUntickedClassesAndRareSpaces_data()
{
    // Each attempt is (class, value draw); an unticked class costs only its class draw.
    QTest::addColumn<QList<int>>("script"); // pairs of (k, n) for draw(n, 1)
    // In the first row class 6 is unticked and costs one draw; then class 3 with 8 of 10 gives
    // "7", as digits count from "0" at 1. In the second row the spaces with 2 and 45 are refused,
    // and each refusal goes back to a new class draw, not just a new value draw.
    QTest::addColumn<QString>("expected");

    // Window defaults: all but the special class.
    QTest::newRow("unticked special rejected for one draw")
        << QList<int>{6, 6, 3, 6, 8, 10} << QStringLiteral("7");
    QTest::newRow("space needs n = 1, back to the class draw")
        << QList<int>{4, 6, 2, 45, 4, 6, 45, 45, 1, 6, 3, 26} << QStringLiteral("c");
    QTest::newRow("space after two refusals")
        << QList<int>{4, 6, 44, 45, 6, 6, 4, 6, 1, 45} << QStringLiteral(" ");
}

void TestRandomFill::fillCellRedrawsUntickedClassesAndRareSpaces()
{
    QFETCH(QList<int>, script);
    QFETCH(QString, expected);

    ScriptedRandom random;
    // The script is flat, with two numbers to a draw, so its length has to be even or the last
    // at(i + 1) would read past the end.
    for (int i = 0; i < script.size(); i += 2) {
        random.then(script.at(i), script.at(i + 1));
    }
    KeySnapshot key;
    RecordingMessages messages;
    fillCell(
        0, key, [] { return FillChoices(); }, random, messages);

    QCOMPARE(key.cell(0), expected);
    QCOMPARE(random.remaining(), size_t(0));
    QCOMPARE(random.overrun(), 0);
    QCOMPARE(random.reseeds(), 1); // once per call, not per attempt
    QVERIFY(messages.shown.isEmpty());
}

void TestRandomFill::fillCellWarnsOncePerCallWhenAllSixTicked()
{
    KeySnapshot key;
    ScriptedRandom random;
    // The first call takes two draws: class 1, then 2 of 26 for "b". The second takes four: a
    // space refused at 7 of 45, then class 6 with 3 of 64 for 0xC1. It makes two attempts but
    // still adds only one warning.
    random.then(1, 6).then(2, 26).then(4, 6).then(7, 45).then(6, 6).then(3, 64);
    RecordingMessages messages;

    fillCell(
        0, key, [] { return allTicked(); }, random, messages);
    QCOMPARE(messages.shown, QStringList{kWarning});
    fillCell(
        120, key, [] { return allTicked(); }, random, messages);
    QCOMPARE(messages.shown, (QStringList{kWarning, kWarning}));

    QCOMPARE(key.cell(0), QStringLiteral("b"));
    QCOMPARE(key.cell(120), QString(QChar(0x00C1)));
    QCOMPARE(random.remaining(), size_t(0));
    QCOMPARE(random.reseeds(), 2);
}

void TestRandomFill::fillCellWithNoClassLeavesCell()
{
    KeySnapshot key;
    key.cells[40] = QStringLiteral("k");
    FillChoices none = noneTicked();
    none.randomLegend = true; // not a class box
    ScriptedRandom random;
    random.filler(4);
    RecordingMessages messages;

    fillCell(
        40, key, [&] { return none; }, random, messages);

    QCOMPARE(key.cell(40), QStringLiteral("k"));
    QVERIFY(messages.shown.isEmpty());
    // Nothing is drawn and nothing reseeded: with no class to accept, the redrawing could never
    // come to an end, so fillCell has to return before it starts.
    QCOMPARE(random.consumed(), size_t(0));
    QCOMPARE(random.reseeds(), 0);
}

void TestRandomFill::drawLegendCharacterDrawsAndStores_data()
{
    QTest::addColumn<Legend>("legend");
    QTest::addColumn<QString>("drawn");
    QTest::addColumn<QString>("column"); // x(6) afterwards
    QTest::addColumn<QString>("row");    // y(6) afterwards

    QTest::newRow("x lower first")
        << Legend::Column << QStringLiteral("a") << QStringLiteral("a") << QStringLiteral("r");
    QTest::newRow("x lower last") << Legend::Column << QStringLiteral("z") << QStringLiteral("z")
                                  << QStringLiteral("r");
    QTest::newRow("y upper first")
        << Legend::Row << QStringLiteral("A") << QStringLiteral("c") << QStringLiteral("A");
    QTest::newRow("y upper last") << Legend::Row << QStringLiteral("Z") << QStringLiteral("c")
                                  << QStringLiteral("Z");
    QTest::newRow("x digit first")
        << Legend::Column << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("r");
    QTest::newRow("y digit last") << Legend::Row << QStringLiteral("9") << QStringLiteral("c")
                                  << QStringLiteral("9");
}

// Starts with "c" and "r" at place 6, so the row data can show both that the chosen legend is
// replaced and that the other one keeps its character.
void TestRandomFill::drawLegendCharacterDrawsAndStores()
{
    QFETCH(Legend, legend);
    QFETCH(QString, drawn);

    KeySnapshot key;
    key.columns[6] = QStringLiteral("c");
    key.rows[6] = QStringLiteral("r");
    key.cells[0] = drawn; // grid cells do not count against a legend character
    ScriptedRandom random;
    scriptLegend(random, drawn.at(0));

    drawLegendCharacter(legend, 6, key, random);

    QTEST(key.column(6), "column");
    QTEST(key.row(6), "row");
    // No other place in either legend may be written.
    for (int m = 0; m < KeyGrid::kSide; ++m) {
        if (m != 6) {
            QCOMPARE(key.column(m), QString());
            QCOMPARE(key.row(m), QString());
        }
    }
    QCOMPARE(random.remaining(), size_t(0));
    QCOMPARE(random.overrun(), 0);
    QCOMPARE(random.reseeds(), 1);
}

void TestRandomFill::drawLegendCharacterRetriesOnAnyLegendCharacterWithFreshReseed()
{
    KeySnapshot key;
    key.columns[10] = QStringLiteral("q");
    key.rows[0] = QStringLiteral("Q");
    key.rows[10] = QStringLiteral("4");
    ScriptedRandom random;
    scriptLegends(random, QStringLiteral("q4Qw")); // the last column, first and last row, then free

    drawLegendCharacter(Legend::Column, 3, key, random);

    QCOMPARE(key.column(3), QStringLiteral("w"));
    QCOMPARE(key.column(10), QStringLiteral("q"));
    QCOMPARE(key.row(0), QStringLiteral("Q"));
    QCOMPARE(key.row(10), QStringLiteral("4"));
    QCOMPARE(random.remaining(), size_t(0));
    QCOMPARE(random.overrun(), 0);
    // One reseed for each of the four attempts, unlike fillCell, which reseeds once a call however
    // many attempts it makes.
    QCOMPARE(random.reseeds(), 4);
}

void TestRandomFill::redrawRepeatsDuplicatePass_data()
{
    // Of two equal cells the later one is drawn again and the earlier one keeps its text. The pass
    // does not promise that all cells end up different: in the "already passed" row, cell 9 draws
    // M, which clashes with cell 30, then K, and keeps K although cell 2 holds K as well.
    QTest::addColumn<Cells>("planted");
    QTest::addColumn<QString>("draws"); // what each fillCell call draws, in order
    QTest::addColumn<Cells>("changed"); // cells that end up differing from `planted`

    const QString sp = QStringLiteral(" ");
    QTest::newRow("all different: unchanged") << Cells() << QString() << Cells();
    QTest::newRow("spaces exempt")
        << Cells{{0, sp}, {3, sp}, {4, sp}, {119, sp}, {120, sp}} << QString() << Cells();
    QTest::newRow("later Q drawn again, kept until it differs")
        << Cells{{5, "Q"}, {9, "Q"}} << QStringLiteral("QQR") << Cells{{9, "R"}};
    QTest::newRow("new draw matching an earlier cell is drawn again there")
        << Cells{{3, "M"}, {5, "Q"}, {9, "Q"}} << QStringLiteral("MN") << Cells{{9, "N"}};
    QTest::newRow("new draw matching a later cell is drawn again there")
        << Cells{{5, "Q"}, {9, "Q"}, {30, "M"}} << QStringLiteral("MN") << Cells{{9, "N"}};
    QTest::newRow("new draw matching a cell already passed stays")
        << Cells{{2, "K"}, {5, "Q"}, {9, "Q"}, {30, "M"}} << QStringLiteral("MK")
        << Cells{{9, "K"}};
    QTest::newRow("new space never counts as a duplicate")
        << Cells{{5, "Q"}, {9, "Q"}, {40, sp}} << sp << Cells{{9, sp}};
    QTest::newRow("three equal cells") << Cells{{10, "A"}, {20, "A"}, {30, "A"}}
                                       << QStringLiteral("BC") << Cells{{20, "B"}, {30, "C"}};
    QTest::newRow("cell 120 alone is kept") << Cells{{120, "Z"}} << QString() << Cells();
    QTest::newRow("cell 120 drawn when an earlier cell matches")
        << Cells{{0, "Z"}, {120, "Z"}} << QStringLiteral("Y") << Cells{{120, "Y"}};
}

void TestRandomFill::redrawRepeatsDuplicatePass()
{
    QFETCH(Cells, planted);
    QFETCH(QString, draws);
    QFETCH(Cells, changed);

    KeySnapshot key = distinctKey();
    for (auto it = planted.cbegin(); it != planted.cend(); ++it) {
        key.cells[it.key()] = it.value();
    }
    // Built from the planted key plus the expected changes, so the comparison below covers all
    // cells and both legends, not just the cells that were planted.
    KeySnapshot expected = key;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        expected.cells[it.key()] = it.value();
    }
    // Both classes that scriptCell relies on are ticked. The special class is not, so no warning
    // is due, and the legend box is not, so the legends have to stay as they were.
    FillChoices settings = noneTicked();
    settings.upperCase = true;
    settings.spaces = true;
    ScriptedRandom random;
    for (QChar ch : draws) {
        scriptCell(random, ch);
    }
    RecordingMessages messages;

    redrawRepeats(
        key, [&] { return settings; }, random, messages);

    for (int n = 0; n < KeyGrid::kCells; ++n) {
        QCOMPARE(key.cell(n), expected.cell(n));
    }
    for (int m = 0; m < KeyGrid::kSide; ++m) {
        QCOMPARE(key.column(m), expected.column(m));
        QCOMPARE(key.row(m), expected.row(m));
    }
    QCOMPARE(random.remaining(), size_t(0));
    QCOMPARE(random.overrun(), 0);
    // Each character in draws stands for one fillCell call, and each call reseeds once.
    QCOMPARE(random.reseeds(), int(draws.size()));
    QVERIFY(messages.shown.isEmpty());
}

void TestRandomFill::redrawRepeatsLegendEmptiesBothLegendsFirst()
{
    KeySnapshot key = distinctKey();
    for (int m = 0; m < KeyGrid::kSide; ++m) {
        // The old legends use up "0" to "9" and "a" to "l", 22 characters in all. If they were not
        // emptied first, the scripted "0" would clash with an old entry and be drawn again.
        key.columns[m] = QStringLiteral("0123456789a").at(m);
        key.rows[m] = QStringLiteral("bcdefghijkl").at(m);
    }
    FillChoices settings; // "Random Legend" ticked
    ScriptedRandom random;
    // "0" and "l" were legend characters before and are free again; "A" and "0" clash with
    // characters just drawn and are drawn again.
    scriptLegends(random, QStringLiteral("0lABCDEFGHI"));
    // The columns are all drawn before the rows, so "A" and "0" are already taken here. That makes
    // 11 draws for the columns and 13 for the rows, the 24 reseeds checked below. "a" is accepted
    // although a column holds "A": case counts as a difference.
    scriptLegends(random, QStringLiteral("A0abcdefghijk"));
    RecordingMessages messages;

    redrawRepeats(
        key, [&] { return settings; }, random, messages);

    QString columns;
    QString rows;
    for (int m = 0; m < KeyGrid::kSide; ++m) {
        columns += key.column(m);
        rows += key.row(m);
    }
    QCOMPARE(columns, QStringLiteral("0lABCDEFGHI"));
    QCOMPARE(rows, QStringLiteral("abcdefghijk"));
    QCOMPARE(random.remaining(), size_t(0));
    QCOMPARE(random.overrun(), 0);
    QCOMPARE(random.reseeds(), 24);
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        QCOMPARE(key.cell(n), distinctKey().cell(n));
    }
}

void TestRandomFill::redrawRepeatsLegendIsPairwiseDifferent()
{
    // A fixed seed makes the draws the same on every run of the test. The generator is shared by
    // the 20 rounds, so each round goes on from where the last one stopped.
    WyRandom random(2024);
    RecordingMessages messages;
    for (int run = 0; run < 20; ++run) {
        KeySnapshot key = distinctKey();
        redrawRepeats(
            key, [] { return FillChoices(); }, random, messages);

        QSet<QString> seen;
        for (int m = 0; m < KeyGrid::kSide; ++m) {
            QVERIFY2(isLetterOrDigit(key.column(m)), qPrintable(key.column(m)));
            QVERIFY2(isLetterOrDigit(key.row(m)), qPrintable(key.row(m)));
            seen.insert(key.column(m));
            seen.insert(key.row(m));
        }
        // The set drops repeats, so 22 entries mean that all 11 columns and 11 rows differ from
        // one another.
        QCOMPARE(seen.size(), 22);
    }
    QVERIFY(messages.shown.isEmpty());
}

void TestRandomFill::redrawRepeatsEndsWithNoClassTicked()
{
    KeySnapshot key = distinctKey();
    key.cells[5] = QStringLiteral("Q");
    key.cells[9] = QStringLiteral("Q");
    // The two equal cells must still be equal afterwards: with no class ticked there is nothing to
    // replace them with, and the pass has to end instead of trying for ever.
    const KeySnapshot before = key;
    FillChoices settings = noneTicked();
    settings.randomLegend = true;
    ScriptedRandom random;
    scriptLegends(random, QStringLiteral("abcdefghijkABCDEFGHIJK"));
    RecordingMessages messages;

    redrawRepeats(
        key, [&] { return settings; }, random, messages);

    for (int n = 0; n < KeyGrid::kCells; ++n) {
        QCOMPARE(key.cell(n), before.cell(n));
    }
    // The legends still follow.
    QCOMPARE(key.column(0), QStringLiteral("a"));
    QCOMPARE(key.row(10), QStringLiteral("K"));
    QCOMPARE(random.remaining(), size_t(0));
    QCOMPARE(random.overrun(), 0);
    QVERIFY(messages.shown.isEmpty());
}

void TestRandomFill::redrawRepeatsEndsWhenClassesAreClearedDuringThePass()
{
    // Cell 9 repeats cell 5, so fillCell is called with all six classes ticked and shows its
    // warning. That clears the boxes, and cell 9 keeps its "Q". Cell 70 is a repeat too, but the
    // script holds no draw for it and only one warning is expected, so the pass must not start on
    // it.
    KeySnapshot key = distinctKey();
    key.cells[5] = QStringLiteral("Q");
    key.cells[9] = QStringLiteral("Q");
    key.cells[70] = QStringLiteral("Q");
    const KeySnapshot before = key;
    FillChoices settings = allTicked();
    ClearingMessages messages(settings);
    ScriptedRandom random;
    random.then(2, 6); // the class draw fillCell makes before it sees the cleared boxes
    scriptLegends(random, QStringLiteral("0123456789abcdefghijkl"));

    redrawRepeats(
        key, [&] { return settings; }, random, messages);

    QCOMPARE(messages.shown, QStringList{kWarning});
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        QCOMPARE(key.cell(n), before.cell(n));
    }
    QCOMPARE(key.column(0), QStringLiteral("0"));
    QCOMPARE(key.row(10), QStringLiteral("l"));
    QCOMPARE(random.remaining(), size_t(0));
    QCOMPARE(random.overrun(), 0);
}

// The key tools' generator, as the program and quillmoor-cli use it: two whole fills (cells,
// verify doubler, legends) within one instant by the clock give two different keys. CTest also
// runs this under a frozen clock (tst_randomfill_frozen_clock).
void TestRandomFill::keysDrawnAtOneInstantDiffer()
{
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    RecordingMessages messages;
    KeySnapshot keys[2];
    for (KeySnapshot &key : keys) {
        // Made anew for each key, so a generator seeded from the clock alone would give the same
        // key twice within one instant.
        SystemRandom random;
        for (int n = 0; n < KeyGrid::kCells; ++n) {
            fillCell(
                n, key, [] { return FillChoices(); }, random, messages);
        }
        redrawRepeats(
            key, [] { return FillChoices(); }, random, messages);
    }
    if (qEnvironmentVariableIsSet("QUILLMOOR_FROZEN_CLOCK")) {
        // Checked only when the variable is set, since under a running clock the time may well
        // have moved on during the two fills.
        QCOMPARE(QDateTime::currentMSecsSinceEpoch(), start); // the clock really stood still
    }
    QVERIFY(keys[0].cells != keys[1].cells);
    // The legends are compared apart from the cells, so a repeated legend sequence is noticed even
    // when the cells differ. A difference in either legend is enough.
    QVERIFY(keys[0].columns != keys[1].columns || keys[0].rows != keys[1].rows);
    QVERIFY(messages.shown.isEmpty());
}

QTEST_GUILESS_MAIN(TestRandomFill)

#include "tst_randomfill.moc"
