#pragma once

#include "KeyGrid.h"

#include <QString>

// What one check of a legend box found: the report for the error window, the number of its
// entries and whether anything repeats (the window is shown and the focus stays when it does).
struct LegendReport {
    QString text;
    int entries = 0;
    bool found = false;
};

// Compares column legend box k, or row legend box k, with the other 21 legend boxes and lists
// every repetition. k is 0..10.
LegendReport checkColumnLegend(const KeyGrid &key, int k);
LegendReport checkRowLegend(const KeyGrid &key, int k);
