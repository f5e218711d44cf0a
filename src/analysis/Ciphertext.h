#pragma once

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringView>

#include <limits>
#include <utility>
#include <vector>

// A ciphertext read as the decoder reads it: pairs of characters, a space between pairs skipped,
// a space inside a pair dropping its first character, a lone last character dropped. A symbol is
// the unordered pair of its two characters, so both orders the encoder writes are one symbol.
// Line breaks, carriage returns and tabs are layout (lines of `encipher --lines`, a cipher
// copied in rows): they are skipped as if absent, and counted.
struct PairText {
    // The symbol of each pair kept, numbered in the order of first appearance.
    std::vector<int> symbols;
    // The two characters of each symbol, the lower code first.
    std::vector<std::pair<QChar, QChar>> symbolChars;
    // The kept pairs written exactly as the pair before them: the same two characters in the
    // same order, and a space after both or after neither. The encoder writes a character that
    // no cell holds so, as the code of the character before it again.
    std::vector<int> repeats;
    // How often a kept pair's symbol came again, not right after itself, and how often it was
    // then written exactly as the time before: the encoder draws the order and the space
    // afresh, so about one in four; a cipher carried over symbol by symbol writes it alike
    // every time.
    qint64 recurrences = 0;
    qint64 alikeRecurrences = 0;
    // Every pair read, kept or not, and each symbol's count over all of them.
    qint64 totalPairs = 0;
    std::vector<qint64> symbolCounts;
    // The layout skipped; the line break (or CR LF) that ends the text is not counted.
    qint64 lineBreaks = 0;
    qint64 carriageReturns = 0;
    qint64 tabs = 0;
    int symbolCount() const { return static_cast<int>(symbolChars.size()); }
    // Pairs follow the ones read, left unread (see PairReader).
    bool more = false;

    int pairCount() const { return static_cast<int>(symbols.size()); }
    // Fewer pairs are kept than the text holds.
    bool sampled() const { return more || totalPairs > qint64(symbols.size()); }
    // The symbol's two characters, the lower code first.
    QString symbolName(int symbol) const;
};

// More different symbols than any key can write many times over: a text with more is not one
// key's ciphertext, and counting it would take memory in proportion to its length.
inline constexpr int kMaxSymbols = 1 << 16;

// Reads a ciphertext piece by piece, as readPairs() reads it whole, in memory that does not grow
// with its length beyond the pairs it keeps: the symbols of the first `keep` pairs are kept, and
// every pair is counted, or with `countRest` false nothing after them is read (`more` tells
// whether a pair followed).
class PairReader
{
public:
    explicit PairReader(qint64 keep = std::numeric_limits<qint64>::max(), bool countRest = true);
    // False once the text holds more than kMaxSymbols symbols; it then reads nothing more.
    bool add(QStringView piece);
    // All the pairs to keep have been read.
    bool full() const { return qint64(m_text.symbols.size()) >= m_keep; }
    const PairText &text() const { return m_text; }
    // Ends the text: a lone last character is dropped.
    PairText finish();

private:
    PairText m_text;
    qint64 m_keep;
    bool m_countRest;
    QHash<quint32, int> m_ids;
    QChar m_pending;          // the first character of a pair begun in an earlier piece
    bool m_hasPending = false;
    bool m_tooMany = false;
    QChar m_last;             // the last two characters read, for the ending line break
    QChar m_beforeLast;
    // The last two pairs as written (their characters in order, and whether a space followed),
    // for the repeats; the last one's space may still come.
    quint32 m_lastPair = 0;
    bool m_lastSpaced = false;
    quint32 m_earlierPair = 0;
    bool m_earlierSpaced = false;
    qint64 m_pairsRead = 0;
    int m_lastId = -1;
    // Per symbol, how its last kept pair was written (its two characters and space) and where.
    struct Written {
        quint64 form = 0;
        qint64 at = -1;
    };
    std::vector<Written> m_written;
    void settleLastPair();
};

PairText readPairs(QStringView ciphertext);

// The repeats of `text` when they stand for a character the key lacks, else none. A key that
// lacks a character has the encoder write the code before it again, so its holder reads a doubled
// letter ("ittwas" for "it was"); a doubled letter is written exactly alike only as often as
// any symbol that comes again is, a lacking character every time.
std::vector<int> lackingRepeats(const PairText &text);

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
    qint64 pairs = 0;
    int symbols = 0;
    double multiplicity = 0; // symbols ÷ pairs
    double ioc = 0;          // Σ n(n−1) ÷ (N(N−1))
    double entropy = 0;      // of the symbols, in bits
    LegendSplit legends;
    // Each symbol with its count, the most frequent first (ties by name).
    std::vector<std::pair<QString, qint64>> counts;
};
CiphertextStats analyzeCiphertext(const PairText &text);
