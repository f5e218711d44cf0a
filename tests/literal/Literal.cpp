/*
 * Enciphers text by replacing a character with the column and row legends of a key cell that holds
 * it, and deciphers by looking both legends up again. The encoder takes the pair's order, its
 * trailing space and an early stop from the caller's Random, so equal draws give equal ciphertext.
 * The decoder needs no draws, as it looks for each character of a pair in both legends.
 */
#include "Literal.h"

#include "base/Random.h"

QString literalEncipher(const QString &plaintext, const KeyGrid &key, Random &random)
{
    QString out;
    QString code;
    const qsizetype count = plaintext.size();
    for (qsizetype position = 1; position <= count; ++position) {
        const QString character = plaintext.mid(position - 1, 1);
        for (int number = 0; number < KeyGrid::kCells; ++number) {
            const CellPosition at = positionOf(number);
            // Both draws come before the match is tested, so each visited cell uses up two of
            // them. Drawing only at a match would shift the sequence for what follows.
            const int order = random.draw(2, 1);
            const int space = random.draw(2, 1);
            if (key.cell(number) == character) {
                if (order == 1) {
                    code = key.column(at.column) + key.row(at.row);
                } else {
                    code = key.row(at.row) + key.column(at.column);
                }
                if (space == 1) {
                    code += QStringLiteral(" ");
                }
                if (random.draw(3, 1) == 1) {
                    break;
                }
            }
        }
        out += code;
    }
    return out;
}

QString literalDecipher(const QString &ciphertext, const KeyGrid &key)
{
    QString result;
    qsizetype position = 0;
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
        // A character found in neither legend leaves column and row as they were. With 11 boxes a
        // side, column 4 and row 1 give cell 15.
        for (int j = 0; j < KeyGrid::kSide; ++j) {
            if (key.column(j) == first) {
                column = j;
            }
        }
        for (int j = 0; j < KeyGrid::kSide; ++j) {
            if (key.row(j) == first) {
                row = j;
            }
        }
        for (int j = 0; j < KeyGrid::kSide; ++j) {
            if (key.column(j) == second) {
                column = j;
            }
        }
        for (int j = 0; j < KeyGrid::kSide; ++j) {
            if (key.row(j) == second) {
                row = j;
            }
        }
        result += key.cell(column + row * KeyGrid::kSide);
    }
    return result;
}
