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

// Compares legend box `k` of `side` with the other 21 legend boxes, position by position, the
// column legend's box before the row legend's.
LegendReport checkLegend(const KeyGrid &key, QChar side, int k)
{
    Q_ASSERT(k >= 0 && k < KeyGrid::kSide);
    LegendReport report;
    const QString own = side == kColumn ? key.column(k) : key.row(k);
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        if (i == k) {
            // The pair at one position is always worded from the column side.
            if (own == (side == kColumn ? key.row(k) : key.column(k))) {
                addEntry(report, kColumn, k, own, kRow, k, own);
            }
            continue;
        }
        if (own == key.column(i)) {
            addEntry(report, side, k, own, kColumn, i, key.column(i));
        }
        if (own == key.row(i)) {
            addEntry(report, side, k, own, kRow, i, key.row(i));
        }
    }
    return report;
}

} // namespace

LegendReport checkColumnLegend(const KeyGrid &key, int k)
{
    return checkLegend(key, kColumn, k);
}

LegendReport checkRowLegend(const KeyGrid &key, int k)
{
    return checkLegend(key, kRow, k);
}
