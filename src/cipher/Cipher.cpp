#include "Cipher.h"

#include "base/Random.h"

#include <array>
#include <vector>

namespace {

constexpr int kNoCell = -1;

// For each UTF-16 code unit, the cells holding exactly that character, ascending, as a linked
// list. Cells whose text is not one character never match and are left out.
class CellIndex
{
public:
    explicit CellIndex(const std::array<QString, KeyGrid::kCells> &cells)
        : m_head(65536, static_cast<qint8>(kNoCell))
    {
        for (int n = KeyGrid::kCells - 1; n >= 0; --n) {
            const QString &text = cells[static_cast<size_t>(n)];
            if (text.size() == 1) {
                const char16_t ch = text.at(0).unicode();
                m_next[static_cast<size_t>(n)] = m_head[ch];
                m_head[ch] = static_cast<qint8>(n);
            }
        }
    }
    int first(QChar ch) const { return m_head[ch.unicode()]; }
    int next(int cell) const { return m_next[static_cast<size_t>(cell)]; }

private:
    std::vector<qint8> m_head;
    std::array<qint8, KeyGrid::kCells> m_next{};
};

// For each code unit, the last legend box holding exactly it: what a full scan with the last
// match winning yields.
class LegendIndex
{
public:
    explicit LegendIndex(const std::array<QString, KeyGrid::kSide> &legend)
        : m_last(65536, static_cast<qint8>(kNoCell))
    {
        for (int j = 0; j < KeyGrid::kSide; ++j) {
            const QString &text = legend[static_cast<size_t>(j)];
            if (text.size() == 1) {
                m_last[text.at(0).unicode()] = static_cast<qint8>(j);
            }
        }
    }
    int find(QChar ch) const { return m_last[ch.unicode()]; }

private:
    std::vector<qint8> m_last;
};

} // namespace

EncipherResult encipher(const QString &plaintext, const KeyGrid &key, Random &random)
{
    const KeySnapshot snap(key);
    const CellIndex index(snap.cells);

    // The four codes each cell can give: column first or row first, with or without the space. The
    // legends are found through Transmute as the scan does. Building them once per run keeps the
    // loop below free of allocations.
    std::vector<QString> codes(static_cast<size_t>(KeyGrid::kCells) * 4);
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        int x = 0;
        int y = 0;
        Transmute(n, x, y);
        const QString &col = snap.columns[static_cast<size_t>(x)];
        const QString &row = snap.rows[static_cast<size_t>(y)];
        QString *cell = &codes[static_cast<size_t>(n) * 4];
        cell[0] = col + row + QLatin1Char(' ');
        cell[1] = row + col + QLatin1Char(' ');
        cell[2] = col + row;
        cell[3] = row + col;
    }

    EncipherResult out;
    out.ciphertext.reserve(plaintext.size() * 3);
    // The current code is not cleared between characters: a character that stands in no cell
    // repeats the code of the last one that did. Null until the first match: nothing to repeat.
    const QString *code = nullptr;
    for (QChar ch : plaintext) {
        // Every visited cell costs an order draw and a space draw; cells between matches are
        // only skipped over, which leaves the generator exactly where the full scan would.
        int visited = 0; // cells 0..visited-1 have been visited
        bool stopped = false;
        for (int m = index.first(ch); m != kNoCell; m = index.next(m)) {
            random.discard(2 * (m - visited));
            const int order = random.draw(2, 1);
            const int space = random.draw(2, 1);
            const size_t variant = (order == 1 ? 0 : 1) + (space == 1 ? 0 : 2);
            code = &codes[static_cast<size_t>(m) * 4 + variant];
            visited = m + 1;
            if (random.draw(3, 1) == 1) {
                stopped = true;
                break;
            }
        }
        if (!stopped) {
            random.discard(2 * (KeyGrid::kCells - visited));
            visited = KeyGrid::kCells;
        }
        out.lastVisitedCell = visited - 1;
        if (code) {
            out.ciphertext += *code;
        }
    }
    return out;
}

QString decipher(const QString &ciphertext, const KeyGrid &key)
{
    const KeySnapshot snap(key);
    const LegendIndex columns(snap.columns);
    const LegendIndex rows(snap.rows);

    QString result;
    result.reserve(ciphertext.size() / 2 + 1);
    const QChar space(QLatin1Char(' '));
    const qsizetype size = ciphertext.size();
    const QChar *text = ciphertext.constData();
    // Indices carry over from pair to pair within one run.
    int column = 0;
    int row = 0;
    qsizetype pos = 0;
    while (pos < size) {
        const QChar first = text[pos++];
        if (first == space) {
            continue;
        }
        if (pos >= size) {
            break; // a lone first character is dropped
        }
        const QChar second = text[pos++];
        if (second == space) {
            continue; // the space breaks the pair; the first character is dropped
        }
        int j = columns.find(first);
        if (j != kNoCell) {
            column = j;
        }
        j = rows.find(first);
        if (j != kNoCell) {
            row = j;
        }
        j = columns.find(second);
        if (j != kNoCell) {
            column = j;
        }
        j = rows.find(second);
        if (j != kNoCell) {
            row = j;
        }
        result += snap.cells[static_cast<size_t>(column + row * KeyGrid::kSide)];
    }
    return result;
}

QString forceCase(const QString &text, bool upper, bool lower)
{
    QString out = text;
    if (upper) {
        out = out.toUpper();
    }
    if (lower) {
        out = out.toLower();
    }
    return out;
}
