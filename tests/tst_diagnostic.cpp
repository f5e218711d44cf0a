/*
 * Checks runDiagnostic, which takes a key and a set of ticked rows and returns, as text, the
 * characters that no cell holds, split into lower case, upper case, punctuation and digits, plus a
 * count of space cells. The tests start from an empty key or from one holding each checked
 * character, change some cells, and compare the returned strings. Order matters in these strings:
 * it follows the check order, not the cells or the order of removal.
 */
#include "key/KeyGrid.h"
#include "tools/Diagnostic.h"

#include <QTest>

namespace {

// A key holding every checked character once.
KeySnapshot completeKey()
{
    // 26 + 26 letters, 10 punctuation marks and 10 digits fill cells 0 to 71; the cells after them
    // keep their initial value. The letters stand in plain alphabetical order, unlike the check
    // order, which puts o before n, so a result listed in alphabetical order would be noticed.
    const QString all = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                       "!;:',.?()\"1234567890");
    KeySnapshot key;
    for (int n = 0; n < all.size(); ++n) {
        key.cells[n] = all.at(n);
    }
    return key;
}

void removeCell(KeySnapshot &key, const QString &character, const QString &replacement = {})
{
    // Each matching cell is changed, not just the first. The match is on the whole cell and on
    // case: removing q leaves Q and qQ7 alone.
    for (QString &cell : key.cells) {
        if (cell == character) {
            cell = replacement;
        }
    }
}

} // namespace

class TestDiagnostic : public QObject
{
    Q_OBJECT
private slots:
    void emptyKeyListsEverythingInCheckOrder();
    void missingCharacters_data();
    void missingCharacters();
    void untickedRowsStayEmpty();
};

void TestDiagnostic::emptyKeyListsEverythingInCheckOrder()
{
    const DiagnosticResult result = runDiagnostic(KeySnapshot(), DiagnosticRows());
    // o comes before n here and in the upper-case row, so an empty key gives lmonpq, not lmnopq.
    QCOMPARE(result.lower, QStringLiteral("abcdefghijklmonpqrstuvwxyz"));
    QCOMPARE(result.upper, QStringLiteral("ABCDEFGHIJKLMONPQRSTUVWXYZ"));
    QCOMPARE(result.punctuation, QStringLiteral("!;:',.?()\""));
    QCOMPARE(result.digits, QStringLiteral("1234567890"));
    QCOMPARE(result.spaceCount, QStringLiteral("0"));
}

void TestDiagnostic::missingCharacters_data()
{
    QTest::addColumn<QStringList>("removed");      // characters taken out of the complete key
    QTest::addColumn<QStringList>("replacements"); // what their cells hold instead
    // The expected columns are looked up by name in QTEST, so these names and those in
    // missingCharacters() must agree.
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("punct");
    QTest::addColumn<QString>("numm");
    QTest::addColumn<QString>("numspaces");

    QTest::newRow("complete") << QStringList() << QStringList() << QString() << QString()
                              << QString() << QString() << QStringLiteral("0");
    QTest::newRow("n and o missing, o listed first")
        << QStringList{"n", "o"} << QStringList{"", ""} << QStringLiteral("on") << QString()
        << QString() << QString() << QStringLiteral("0");
    QTest::newRow("only z missing") << QStringList{"z"} << QStringList{""} << QStringLiteral("z")
                                    << QString() << QString() << QString() << QStringLiteral("0");
    QTest::newRow("case sensitive: N does not stand for n")
        << QStringList{"n"} << QStringList{"N"} << QStringLiteral("n") << QString() << QString()
        << QString() << QStringLiteral("0");
    QTest::newRow("case sensitive: n does not stand for N")
        << QStringList{"N"} << QStringList{"n"} << QString() << QStringLiteral("N") << QString()
        << QString() << QStringLiteral("0");
    // qQ7 contains all three characters yet supplies none of them, because a cell counts as a
    // whole.
    QTest::newRow("longer cell matches nothing")
        << QStringList{"q", "Q", "7"} << QStringList{"qQ7", "Qq", "77"} << QStringLiteral("q")
        << QStringLiteral("Q") << QString() << QStringLiteral("7") << QStringLiteral("0");
    QTest::newRow("quote, parenthesis and bang in check order")
        << QStringList{"\"", "(", "!"} << QStringList{"", "", ""} << QString() << QString()
        << QStringLiteral("!(\"") << QString() << QStringLiteral("0");
    QTest::newRow("zero is listed last")
        << QStringList{"0", "1"} << QStringList{"", ""} << QString() << QString() << QString()
        << QStringLiteral("10") << QStringLiteral("0");
    // Spaces and symbols outside the check strings are never listed; only exact " " counts.
    QTest::newRow("spaces counted exactly")
        << QStringList{"a", "b", "c", "d"} << QStringList{" ", " ", "  ", " x"}
        << QStringLiteral("abcd") << QString() << QString() << QString() << QStringLiteral("2");
    QTest::newRow("other symbols never listed")
        << QStringList{"A", "B"} << QStringList{"*", QString(QChar(0xBF))} << QString()
        << QStringLiteral("AB") << QString() << QString() << QStringLiteral("0");
}

void TestDiagnostic::missingCharacters()
{
    QFETCH(QStringList, removed);
    QFETCH(QStringList, replacements);
    KeySnapshot key = completeKey();
    // Removals run in list order, so a replacement equal to a character removed later would itself
    // be replaced.
    for (int i = 0; i < removed.size(); ++i) {
        removeCell(key, removed.at(i), replacements.at(i));
    }

    const DiagnosticResult result = runDiagnostic(key, DiagnosticRows());
    QTEST(result.lower, "lower");
    QTEST(result.upper, "upper");
    QTEST(result.punctuation, "punct");
    QTEST(result.digits, "numm");
    QTEST(result.spaceCount, "numspaces");
}

void TestDiagnostic::untickedRowsStayEmpty()
{
    KeySnapshot key; // everything missing, so a ticked row could not be empty
    // One space makes the count 1 when ticked, so an empty string below must come from the
    // unticked row.
    key.cells[3] = QStringLiteral(" ");

    DiagnosticRows rows;
    rows.lower = false;
    rows.spaceCount = false;
    rows.numbers = false;
    const DiagnosticResult some = runDiagnostic(key, rows);
    QCOMPARE(some.lower, QString());
    QCOMPARE(some.upper, QStringLiteral("ABCDEFGHIJKLMONPQRSTUVWXYZ"));
    QCOMPARE(some.spaceCount, QString()); // empty, not "0"
    QCOMPARE(some.punctuation, QStringLiteral("!;:',.?()\""));
    QCOMPARE(some.digits, QString());

    // rows keeps its earlier settings: lower and numbers are still off, which leaves the space
    // count as the sole ticked row.
    rows.upper = false;
    rows.punctuation = false;
    rows.spaceCount = true;
    const DiagnosticResult countOnly = runDiagnostic(key, rows);
    QCOMPARE(countOnly.upper, QString());
    QCOMPARE(countOnly.punctuation, QString());
    QCOMPARE(countOnly.spaceCount, QStringLiteral("1"));
}

QTEST_GUILESS_MAIN(TestDiagnostic)
#include "tst_diagnostic.moc"
