/*
 * Copies keys between grids and builds the key that a new Key window starts with. The copy goes
 * through the virtual accessors, so it works the same whether either side is a snapshot or the
 * window's boxes.
 */
#include "KeyGrid.h"

KeySnapshot::KeySnapshot(const KeyGrid &grid)
{
    // The arrays are already constructed here, and the virtual setters called are KeySnapshot's
    // own.
    copyKey(grid, *this);
}

void copyKey(const KeyGrid &from, KeyGrid &to)
{
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        to.setCell(n, from.cell(n));
    }
    for (int c = 0; c < KeyGrid::kSide; ++c) {
        to.setColumn(c, from.column(c));
    }
    for (int r = 0; r < KeyGrid::kSide; ++r) {
        to.setRow(r, from.row(r));
    }
}

const KeySnapshot &defaultKey()
{
    // Built at the first call and shared by later ones.
    static const KeySnapshot key = [] {
        // Frequent characters come first; the space and a few common letters stand twice or
        // three times. All 121 are Windows-1252 characters.
        const QString cells = QStringLiteral(" etaoinshrdlucmfwypvbgkjqxz"
                                             "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                             "0123456789"
                                             ".,;:!?'\"()-"
                                             " #$%&*+/<=>@[\\]^_{|}"
                                             "eatoi\u00e0\u00e1\u00e2\u00e4\u00e7\u00e8\u00e9"
                                             "\u00ea\u00eb\u00ec\u00ed\u00ee\u00ef\u00f1\u00f2"
                                             "\u00f3\u00f4\u00f6\u00f9\u00fa e");
        const QString columns = QStringLiteral("CRYPTOGAMSW");
        const QString rows = QStringLiteral("0123456789#");
        Q_ASSERT(cells.size() == KeyGrid::kCells);
        KeySnapshot k;
        for (int n = 0; n < KeyGrid::kCells; ++n) {
            // Character n goes to cell n: "A", at index 27, lands in row 2, column 5, counted from
            // 0.
            k.cells[static_cast<size_t>(n)] = cells.mid(n, 1);
        }
        for (int i = 0; i < KeyGrid::kSide; ++i) {
            k.columns[static_cast<size_t>(i)] = columns.mid(i, 1);
            k.rows[static_cast<size_t>(i)] = rows.mid(i, 1);
        }
        return k;
    }();
    return key;
}
