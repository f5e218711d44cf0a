#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

// A ciphertext read as the decoder reads it: pairs of characters, a space between pairs skipped,
// a space inside a pair dropping its first character, a lone last character dropped. A symbol is
// the unordered pair of its two characters, so both orders the encoder writes are one symbol.
struct PairText {
    // The symbol of each pair, numbered in the order of first appearance.
    std::vector<int> symbols;
    // The two characters of each symbol, the lower code first.
    std::vector<std::pair<QChar, QChar>> symbolChars;

    int pairCount() const { return static_cast<int>(symbols.size()); }
    int symbolCount() const { return static_cast<int>(symbolChars.size()); }
    // The symbol's two characters, the lower code first.
    QString symbolName(int symbol) const;
};

// The line break that ends a file is not part of the ciphertext; every other character is read
// as the decoder reads it.
PairText readPairs(QStringView ciphertext);

// The characters split into two legends so that every pair joins one of each (a two-colouring
// of the graph whose edges are the pairs). Characters that no chain of pairs links can go on
// either side; each linked group is placed so that the first legend starts with the lowest code.
struct LegendSplit {
    bool possible = false;
    QString first;  // in increasing code order
    QString second; // in increasing code order
    // The linked groups: for each, its characters on the first and on the second side.
    std::vector<std::pair<QString, QString>> groups;
};
LegendSplit splitLegends(const std::vector<std::pair<QChar, QChar>> &pairs);

// Places the groups of a possible split into a column and a row legend of at most `side`
// characters each, turning groups over where needed. False when no placement fits.
bool fitLegends(const LegendSplit &split, int side, QString &columns, QString &rows);

struct CiphertextStats {
    int pairs = 0;
    int symbols = 0;
    double multiplicity = 0; // symbols ÷ pairs
    double ioc = 0;          // Σ n(n−1) ÷ (N(N−1))
    double entropy = 0;      // of the symbols, in bits
    LegendSplit legends;
    // Each symbol with its count, the most frequent first (ties by name).
    std::vector<std::pair<QString, int>> counts;
};
CiphertextStats analyzeCiphertext(const PairText &text);
