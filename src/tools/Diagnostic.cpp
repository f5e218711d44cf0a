/*
 * Compares the key with fixed check strings and returns the texts for the result boxes.
 * runDiagnostic scans the whole grid once per check character for a ticked row, or counts the
 * space cells, and only reads the key.
 */
#include "Diagnostic.h"

namespace {

// The order of each string is the order of the result ("o" comes before "n" on purpose).
const QString kLower = QStringLiteral("abcdefghijklmonpqrstuvwxyz");
const QString kUpper = QStringLiteral("ABCDEFGHIJKLMONPQRSTUVWXYZ");
const QString kPunctuation = QStringLiteral("!;:',.?()\"");
const QString kDigits = QStringLiteral("1234567890");

bool anyCellHolds(const KeyGrid &key, const QString &character)
{
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        // The whole cell text is compared, so a cell holding "ab" would count for neither a nor b.
        if (key.cell(n) == character) {
            return true;
        }
    }
    return false;
}

// A key that lacks just n and o gives "on" for kLower; one that lacks nothing gives an empty
// string.
QString missing(const KeyGrid &key, const QString &checkString)
{
    QString result;
    for (QChar ch : checkString) {
        const QString character(ch);
        if (!anyCellHolds(key, character)) {
            result += character;
        }
    }
    return result;
}

int spaceCells(const KeyGrid &key)
{
    int count = 0;
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        if (key.cell(n) == QLatin1String(" ")) {
            ++count;
        }
    }
    return count;
}

} // namespace

DiagnosticResult runDiagnostic(const KeyGrid &key, const DiagnosticRows &rows)
{
    DiagnosticResult result;
    if (rows.lower) {
        result.lower = missing(key, kLower);
    }
    if (rows.upper) {
        result.upper = missing(key, kUpper);
    }
    if (rows.spaceCount) {
        // No space cells gives "0", which tells a ticked row from an unticked one.
        result.spaceCount = QString::number(spaceCells(key));
    }
    if (rows.punctuation) {
        result.punctuation = missing(key, kPunctuation);
    }
    if (rows.numbers) {
        result.digits = missing(key, kDigits);
    }
    return result;
}
