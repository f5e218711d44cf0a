#include "LegendCheck.h"

namespace {

// Numbers are written with a leading space, where the sign of a negative number would go.
QString number(int n)
{
    return QLatin1Char(' ') + QString::number(n);
}

void addEntry(LegendReport &report, QChar side, int k, const QString &text, QChar otherSide, int i,
              const QString &otherText)
{
    ++report.entries;
    report.found = true;
    report.text += QLatin1Char('(') + number(report.entries) + QStringLiteral(") ") + side +
                   QLatin1Char('-') + number(k + 1) + QStringLiteral(" (") + text +
                   QStringLiteral(") duplicate of ") + otherSide + QLatin1Char('-') +
                   number(i + 1) + QStringLiteral(" (") + otherText + QStringLiteral(") ");
}

constexpr QChar kColumn = u'X';
constexpr QChar kRow = u'Y';

} // namespace

LegendReport checkColumnLegend(const KeyGrid &key, int k)
{
    Q_ASSERT(k >= 0 && k < KeyGrid::kSide);
    LegendReport report;
    const QString own = key.column(k);
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        if (i != k) {
            if (own == key.column(i)) {
                addEntry(report, kColumn, k, own, kColumn, i, key.column(i));
            }
            if (key.row(i) == own) {
                addEntry(report, kColumn, k, own, kRow, i, key.row(i));
            }
        } else if (own == key.row(k)) {
            addEntry(report, kColumn, k, own, kRow, k, key.row(k));
        }
    }
    return report;
}

LegendReport checkRowLegend(const KeyGrid &key, int k)
{
    Q_ASSERT(k >= 0 && k < KeyGrid::kSide);
    LegendReport report;
    const QString own = key.row(k);
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        if (i != k) {
            if (own == key.column(i)) {
                addEntry(report, kRow, k, own, kColumn, i, key.column(i));
            }
            if (own == key.row(i)) {
                addEntry(report, kRow, k, own, kRow, i, key.row(i));
            }
        } else if (key.column(k) == own) {
            // The pair at one position is always worded from the column side.
            addEntry(report, kColumn, k, key.column(k), kRow, k, own);
        }
    }
    return report;
}
