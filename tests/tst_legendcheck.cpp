/*
 * Checks the report on repeated legends. `checkColumnLegend` and `checkRowLegend` take a key and
 * the index of one legend, and report the other legends with the same text. `legends` builds a key
 * from two strings, so that a table row shows all its legends, and `report` picks the function by
 * the row's flag and compares text, count and result flag. The keys are plain `KeySnapshot`
 * values, so no window takes part.
 */
#include "key/KeyGrid.h"
#include "key/LegendCheck.h"

#include <QStringList>
#include <QTest>

namespace {

// A key whose legends are given as space-separated entries, 11 of each.
KeySnapshot legends(const QString &columns, const QString &rows)
{
    // split() keeps empty parts, so a doubled space would add an empty legend and upset the count
    // of 11. Q_ASSERT drops out of release builds, while the loop below relies on that count.
    const QStringList xs = columns.split(QLatin1Char(' '));
    const QStringList ys = rows.split(QLatin1Char(' '));
    Q_ASSERT(xs.size() == KeyGrid::kSide && ys.size() == KeyGrid::kSide);
    KeySnapshot key;
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        key.setColumn(i, xs.at(i));
        key.setRow(i, ys.at(i));
    }
    return key;
}

// Together these are 22 different letters without Q or Z, so a row can plant either of those
// without an accidental match.
const QString kColumns = QStringLiteral("A B C D E F G H I J K");
const QString kRows = QStringLiteral("L M N O P R S T U V W");

} // namespace

class TestLegendCheck : public QObject
{
    Q_OBJECT
private slots:
    void report_data();
    void report();
    void emptyLegendsRepeatEverywhere();
};

void TestLegendCheck::report_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("rowCheck");
    // `k` counts from 0 but the report from 1: checking column 2 yields entries for X- 3.
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("entries");

    QTest::newRow("no repetition") << kColumns << kRows << false << 4 << QString() << 0;
    QTest::newRow("no repetition, row") << kColumns << kRows << true << 10 << QString() << 0;
    QTest::newRow("case matters") << QStringLiteral("A B Q D E F q H I J K") << kRows << false << 2
                                  << QString() << 0;
    // QR in x(1) is compared with Q in x(6), which is its beginning, and with QRS in y(5), which
    // it begins. Neither counts as equal.
    QTest::newRow("whole text, not a prefix")
        << QStringLiteral("A QR C D E F Q H I J K") << QStringLiteral("L M N O P QRS R S T U V")
        << false << 1 << QString() << 0;
    // Q also stands in both x(6) and y(5), but that pair goes unreported: a check compares the
    // legend at `k` with the others, not the others among themselves.
    QTest::newRow("whole text, longer entries equal")
        << QStringLiteral("A QR C D E F Q H I J K") << QStringLiteral("L M N O P Q R S QR U V")
        << false << 1 << QStringLiteral("( 1) X- 2 (QR) duplicate of Y- 9 (QR) ") << 1;

    const QString example = QStringLiteral("A B Q D E F Q H I J K");
    // The checked legend is named first, so the same pair of Qs reads 3 then 7 here, and 7 then 3
    // when checked from the other box.
    QTest::newRow("X-X") << example << kRows << false << 2
                         << QStringLiteral("( 1) X- 3 (Q) duplicate of X- 7 (Q) ") << 1;
    QTest::newRow("X-X, other box") << example << kRows << false << 6
                                    << QStringLiteral("( 1) X- 7 (Q) duplicate of X- 3 (Q) ") << 1;

    const QString samePlace = QStringLiteral("L M N O P Q R S T U Z");
    QTest::newRow("X-Y same place, column check")
        << QStringLiteral("A B C D E F G H I J Z") << samePlace << false << 10
        << QStringLiteral("( 1) X- 11 (Z) duplicate of Y- 11 (Z) ") << 1;
    // Where column and row have the same number, the row check also names the column first, so
    // both checks give the same text.
    QTest::newRow("X-Y same place, row check")
        << QStringLiteral("A B C D E F G H I J Z") << samePlace << true << 10
        << QStringLiteral("( 1) X- 11 (Z) duplicate of Y- 11 (Z) ") << 1;

    const QString crossColumns = QStringLiteral("A B C D E F G H Z J K");
    const QString crossRows = QStringLiteral("L Z N O P Q R S T U V");
    QTest::newRow("Y-X") << crossColumns << crossRows << true << 1
                         << QStringLiteral("( 1) Y- 2 (Z) duplicate of X- 9 (Z) ") << 1;
    QTest::newRow("same repetition from the column side")
        << crossColumns << crossRows << false << 8
        << QStringLiteral("( 1) X- 9 (Z) duplicate of Y- 2 (Z) ") << 1;
    QTest::newRow("Y-Y") << kColumns << QStringLiteral("L M N O P Q R S T M V") << true << 9
                         << QStringLiteral("( 1) Y- 10 (M) duplicate of Y- 2 (M) ") << 1;

    // Z stands in x(0), x(5), y(0), y(3) and y(5).
    const QString manyColumns = QStringLiteral("Z B C D E Z G H I J K");
    const QString manyRows = QStringLiteral("Z M N Z P Z R S T U V");
    // Entries follow the position, with the column before the row at each one: Y- 1, Y- 4, then X-
    // 6 and Y- 6. The checked X- 1 is not compared with itself.
    QTest::newRow("several, column check") << manyColumns << manyRows << false << 0
                                           << QStringLiteral("( 1) X- 1 (Z) duplicate of Y- 1 (Z) "
                                                             "( 2) X- 1 (Z) duplicate of Y- 4 (Z) "
                                                             "( 3) X- 1 (Z) duplicate of X- 6 (Z) "
                                                             "( 4) X- 1 (Z) duplicate of Y- 6 (Z) ")
                                           << 4;
    // At positions 1 and 4 the checked Y- 6 is named first. At its own position the entry turns
    // round to X- 6 duplicate of Y- 6.
    QTest::newRow("several, row check") << manyColumns << manyRows << true << 5
                                        << QStringLiteral("( 1) Y- 6 (Z) duplicate of X- 1 (Z) "
                                                          "( 2) Y- 6 (Z) duplicate of Y- 1 (Z) "
                                                          "( 3) Y- 6 (Z) duplicate of Y- 4 (Z) "
                                                          "( 4) X- 6 (Z) duplicate of Y- 6 (Z) ")
                                        << 4;
}

void TestLegendCheck::report()
{
    QFETCH(QString, columns);
    QFETCH(QString, rows);
    QFETCH(bool, rowCheck);
    QFETCH(int, k);
    QFETCH(QString, expected);
    QFETCH(int, entries);

    const KeySnapshot key = legends(columns, rows);
    const LegendReport report = rowCheck ? checkRowLegend(key, k) : checkColumnLegend(key, k);
    QCOMPARE(report.text, expected);
    QCOMPARE(report.entries, entries);
    // `found` has to agree with the count in each row, so the table needs no column for it.
    QCOMPARE(report.found, entries > 0);
}

void TestLegendCheck::emptyLegendsRepeatEverywhere()
{
    const KeySnapshot empty;
    // Position 1 gives one entry, as X- 1 skips itself, and each later position gives two. X- n
    // therefore has number 2 * (n - 1) and Y- n has 2 * n - 1: X- 6 is 10 and Y- 11 is 21.
    const QStringList expected = {
        QStringLiteral("( 1) X- 1 () duplicate of Y- 1 () "),
        QStringLiteral("( 2) X- 1 () duplicate of X- 2 () "),
        QStringLiteral("( 3) X- 1 () duplicate of Y- 2 () "),
        QStringLiteral("( 4) X- 1 () duplicate of X- 3 () "),
        QStringLiteral("( 5) X- 1 () duplicate of Y- 3 () "),
        QStringLiteral("( 6) X- 1 () duplicate of X- 4 () "),
        QStringLiteral("( 7) X- 1 () duplicate of Y- 4 () "),
        QStringLiteral("( 8) X- 1 () duplicate of X- 5 () "),
        QStringLiteral("( 9) X- 1 () duplicate of Y- 5 () "),
        QStringLiteral("( 10) X- 1 () duplicate of X- 6 () "),
        QStringLiteral("( 11) X- 1 () duplicate of Y- 6 () "),
        QStringLiteral("( 12) X- 1 () duplicate of X- 7 () "),
        QStringLiteral("( 13) X- 1 () duplicate of Y- 7 () "),
        QStringLiteral("( 14) X- 1 () duplicate of X- 8 () "),
        QStringLiteral("( 15) X- 1 () duplicate of Y- 8 () "),
        QStringLiteral("( 16) X- 1 () duplicate of X- 9 () "),
        QStringLiteral("( 17) X- 1 () duplicate of Y- 9 () "),
        QStringLiteral("( 18) X- 1 () duplicate of X- 10 () "),
        QStringLiteral("( 19) X- 1 () duplicate of Y- 10 () "),
        QStringLiteral("( 20) X- 1 () duplicate of X- 11 () "),
        QStringLiteral("( 21) X- 1 () duplicate of Y- 11 () "),
    };
    const LegendReport report = checkColumnLegend(empty, 0);
    // Each entry brings its own trailing space, so they are joined without a separator.
    QCOMPARE(report.text, expected.join(QString()));
    QCOMPARE(report.entries, 21);
    QVERIFY(report.found);
}

// The check needs no display, so a QCoreApplication is enough here.
QTEST_GUILESS_MAIN(TestLegendCheck)
#include "tst_legendcheck.moc"
