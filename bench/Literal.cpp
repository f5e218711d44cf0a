/*
 * A cell-by-cell cipher that asks the key again at every step, serving as the reference for
 * results and speed. Enciphering turns each character into a column and row heading in random
 * order; deciphering turns such pairs back into cells. Both carry state from one character or pair
 * to the next, which decides what unmatched input produces.
 */
#include "Literal.h"

#include "base/Random.h"

EncipherResult literalEncipher(const QString &plaintext, const KeyGrid &key, Random &random)
{
    EncipherResult out;
    // Kept across characters: one that no cell holds repeats the previous code, or adds nothing
    // before the first match.
    QString code;
    const qsizetype count = plaintext.size();
    for (qsizetype position = 1; position <= count; ++position) {
        const QString character = plaintext.mid(position - 1, 1);
        for (int number = 0; number < KeyGrid::kCells; ++number) {
            int x = 0;
            int y = 0;
            Transmute(number, x, y);
            out.lastVisitedCell = number;
            // Both draws happen for every visited cell, matching or not. A character found only in
            // cell 5 costs 13 draws if the scan stops there: two for each of cells 0 to 5, and one
            // to stop.
            const int order = random.draw(2, 1);
            const int space = random.draw(2, 1);
            if (key.a(number) == character) {
                if (order == 1) {
                    code = key.x(x) + key.y(y);
                } else {
                    code = key.y(y) + key.x(x);
                }
                if (space == 1) {
                    code += QStringLiteral(" ");
                }
                // Unless this draw gives 1 the scan goes on, and a later cell with the same
                // character replaces the code.
                if (random.draw(3, 1) == 1) {
                    break;
                }
            }
        }
        out.ciphertext += code;
    }
    return out;
}

QString literalDecipher(const QString &ciphertext, const KeyGrid &key)
{
    QString result;
    qsizetype position = 0;
    // Never reset between pairs, so a heading that matches nothing leaves the earlier column or
    // row in force.
    int column = 0;
    int row = 0;
    // Past the end the text yields the empty string.
    const auto at = [&ciphertext](qsizetype p) {
        return ciphertext.mid(p - 1, 1);
    };
    for (;;) {
        QString first;
        QString second;
        ++position;
        QString c = at(position);
        if (c == QStringLiteral(" ")) {
            continue;
        }
        if (c.isEmpty()) {
            break;
        }
        first = c;
        ++position;
        c = at(position);
        if (c == QStringLiteral(" ")) {
            continue;
        }
        if (c.isEmpty()) {
            break;
        }
        second = c;
        // No early exit: among equal headings the last one wins, and the second character's loops
        // override the first's.
        for (int j = 0; j < KeyGrid::kSide; ++j) {
            if (key.x(j) == first) {
                column = j;
            }
        }
        for (int j = 0; j < KeyGrid::kSide; ++j) {
            if (key.y(j) == first) {
                row = j;
            }
        }
        for (int j = 0; j < KeyGrid::kSide; ++j) {
            if (key.x(j) == second) {
                column = j;
            }
        }
        for (int j = 0; j < KeyGrid::kSide; ++j) {
            if (key.y(j) == second) {
                row = j;
            }
        }
        result += key.a(column + row * KeyGrid::kSide);
    }
    return result;
}
