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
    const QString own = key.x(k);
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        if (i != k) {
            if (own == key.x(i)) {
                addEntry(report, kColumn, k, own, kColumn, i, key.x(i));
            }
            if (key.y(i) == own) {
                addEntry(report, kColumn, k, own, kRow, i, key.y(i));
            }
        } else if (own == key.y(k)) {
            addEntry(report, kColumn, k, own, kRow, k, key.y(k));
        }
    }
    return report;
}

LegendReport checkRowLegend(const KeyGrid &key, int k)
{
    Q_ASSERT(k >= 0 && k < KeyGrid::kSide);
    LegendReport report;
    const QString own = key.y(k);
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        if (i != k) {
            if (own == key.x(i)) {
                addEntry(report, kRow, k, own, kColumn, i, key.x(i));
            }
            if (own == key.y(i)) {
                addEntry(report, kRow, k, own, kRow, i, key.y(i));
            }
        } else if (key.x(k) == own) {
            // The pair at one position is always worded from the column side.
            addEntry(report, kColumn, k, key.x(k), kRow, k, own);
        }
    }
    return report;
}
