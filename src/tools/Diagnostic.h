#pragma once

#include "key/KeyGrid.h"

#include <QString>

// The rows of the Key Diagnostic window that are ticked.
struct DiagnosticRows {
    bool lower = true;
    bool upper = true;
    bool spaceCount = true;
    bool punctuation = true;
    bool numbers = true;
};

// The texts of the window's result boxes; a row that is not ticked stays empty.
struct DiagnosticResult {
    QString lower;
    QString upper;
    QString spaceCount;
    QString punctuation;
    QString digits;
};

// Lists, per ticked row, the characters of its check string that no cell holds, in check-string
// order, and counts the cells that are exactly one space.
DiagnosticResult runDiagnostic(const KeyGrid &key, const DiagnosticRows &rows);
