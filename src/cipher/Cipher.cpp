#include "Cipher.h"

#include "base/Random.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <typeinfo>
#include <vector>

namespace {

constexpr int kNoCell = -1;
constexpr int kCodesPerCell = 4;
// Texts of at most this many code units are kept in fixed slots that are copied whole, so the
// common one-character cells and two- or three-character codes cost one store each.
constexpr int kSlotUnits = 4;
// Output is reserved for this many code units at a time, however long the piece.
constexpr qsizetype kOutputStep = 1 << 16;

// Texts of a table (the cells, or the four codes of each cell), flat, by number.
class TextTable
{
public:
    void add(const QString &text)
    {
        Entry e;
        e.offset = static_cast<int>(m_units.size());
        e.length = static_cast<int>(text.size());
        std::memcpy(e.slot, text.utf16(),
                    sizeof(char16_t) * static_cast<size_t>(qMin(e.length, kSlotUnits)));
        m_units.insert(m_units.end(), text.utf16(), text.utf16() + text.size());
        m_entries.push_back(e);
        m_maxLength = qMax(m_maxLength, e.length);
    }
    int maxLength() const { return m_maxLength; }
    bool slotsOnly() const { return m_maxLength <= kSlotUnits; }

    // Writes text `i` at `dst`, which must have room for kSlotUnits units past its length, and
    // returns the end of what was written.
    char16_t *write(int i, char16_t *dst) const
    {
        const Entry &e = m_entries[static_cast<size_t>(i)];
        if (e.length <= kSlotUnits) {
            std::memcpy(dst, e.slot, sizeof(e.slot));
        } else {
            std::memcpy(dst, m_units.data() + e.offset, sizeof(char16_t) * size_t(e.length));
        }
        return dst + e.length;
    }

private:
    struct Entry {
        char16_t slot[kSlotUnits] = {};
        int offset = 0;
        int length = 0;
    };
    std::vector<char16_t> m_units;
    std::vector<Entry> m_entries;
    int m_maxLength = 0;
};

// Makes room at the end of `out` for `units` more code units (plus the slack that TextTable
// writes) and returns where they begin; finishOutput() then cuts `out` to what was written.
char16_t *reserveOutput(QString &out, qsizetype units)
{
    const qsizetype old = out.size();
    const qsizetype need = old + units + kSlotUnits;
    if (out.capacity() < need) {
        out.reserve(qMax(need, 2 * out.capacity()));
    }
    out.resize(need);
    return reinterpret_cast<char16_t *>(out.data()) + old;
}

void finishOutput(QString &out, const char16_t *end)
{
    out.resize(end - reinterpret_cast<const char16_t *>(out.constData()));
}

// Pieces are cut so that their output fits one reserved step.
qsizetype unitsPerStep(int maxOutputPerUnit)
{
    return qMax<qsizetype>(1, kOutputStep / qMax(1, maxOutputPerUnit));
}

// The draws of the encoder through any generator.
struct AnyGenerator {
    Random &random;
    void skip(qint64 count) { random.discard(count); }
    bool columnFirst() { return random.draw(2, 1) == 1; }
    bool withSpace() { return random.draw(2, 1) == 1; }
    bool stops() { return random.draw(3, 1) == 1; }
};

// The same draws from the program's own generator, in integers: floor(r × n) is
// (bits × n) >> 32 exactly, since r is bits / 2^32 and the product is exact in a double.
struct PcgGenerator {
    Pcg32Random &random;
    void skip(qint64 count) { random.Pcg32Random::discard(count); }
    bool columnFirst() { return (random.nextBits() >> 31) == 0; }
    bool withSpace() { return (random.nextBits() >> 31) == 0; }
    bool stops() { return ((quint64(random.nextBits()) * 3) >> 32) == 0; }
};

} // namespace

struct Encoder::Tables {
    explicit Tables(const KeyGrid &key) : head(65536, static_cast<qint8>(kNoCell))
    {
        const KeySnapshot snap(key);
        // For each code unit, the cells holding exactly that character, ascending, as a linked
        // list. Cells whose text is not one character never match and are left out.
        for (int n = KeyGrid::kCells - 1; n >= 0; --n) {
            const QString &text = snap.cells[static_cast<size_t>(n)];
            if (text.size() == 1) {
                const char16_t ch = text.at(0).unicode();
                next[static_cast<size_t>(n)] = head[ch];
                head[ch] = static_cast<qint8>(n);
            }
        }
        // The four codes each cell can give: column first or row first, with or without the
        // space. The legends are found through Transmute as the scan does.
        for (int n = 0; n < KeyGrid::kCells; ++n) {
            int x = 0;
            int y = 0;
            Transmute(n, x, y);
            const QString &col = snap.columns[static_cast<size_t>(x)];
            const QString &row = snap.rows[static_cast<size_t>(y)];
            codes.add(col + row + QLatin1Char(' '));
            codes.add(row + col + QLatin1Char(' '));
            codes.add(col + row);
            codes.add(row + col);
        }
    }

    std::vector<qint8> head;
    std::array<qint8, KeyGrid::kCells> next{};
    TextTable codes;
};

namespace {

// The encoder proper. Every visited cell costs an order draw and a space draw; cells between
// matches are only skipped over, which leaves the generator exactly where the full scan would.
template <class Generator>
char16_t *encipherUnits(const char16_t *text, qsizetype size, char16_t *dst,
                        const std::vector<qint8> &head, const std::array<qint8, 121> &next,
                        const TextTable &codes, Generator gen, int &code, int &lastVisited)
{
    for (qsizetype i = 0; i < size; ++i) {
        int visited = 0; // cells 0..visited-1 have been visited
        bool stopped = false;
        for (int m = head[text[i]]; m != kNoCell; m = next[static_cast<size_t>(m)]) {
            gen.skip(2 * (m - visited));
            const bool columnFirst = gen.columnFirst();
            const bool withSpace = gen.withSpace();
            code = m * kCodesPerCell + (columnFirst ? 0 : 1) + (withSpace ? 0 : 2);
            visited = m + 1;
            if (gen.stops()) {
                stopped = true;
                break;
            }
        }
        if (!stopped) {
            gen.skip(2 * (KeyGrid::kCells - visited));
            visited = KeyGrid::kCells;
        }
        lastVisited = visited - 1;
        // The current code is not cleared between characters: a character that stands in no
        // cell repeats the code of the last one that did, and nothing before the first match.
        if (code >= 0) {
            dst = codes.write(code, dst);
        }
    }
    return dst;
}

} // namespace

Encoder::Encoder(const KeyGrid &key, Random &random)
    : m_tables(std::make_unique<const Tables>(key)), m_random(random)
{}

Encoder::~Encoder() = default;

void Encoder::startText()
{
    m_code = -1;
}

void Encoder::encipher(QStringView plaintext, QString &out)
{
    const Tables &t = *m_tables;
    const qsizetype step = unitsPerStep(t.codes.maxLength());
    const auto *text = reinterpret_cast<const char16_t *>(plaintext.utf16());
    // The program's own generator is drawn from directly; any other (a test's scripted one)
    // through its virtual interface.
    Pcg32Random *pcg =
        typeid(m_random) == typeid(Pcg32Random) ? static_cast<Pcg32Random *>(&m_random) : nullptr;
    for (qsizetype pos = 0; pos < plaintext.size(); pos += step) {
        const qsizetype size = qMin(step, plaintext.size() - pos);
        char16_t *dst = reserveOutput(out, size * t.codes.maxLength());
        if (pcg) {
            dst = encipherUnits(text + pos, size, dst, t.head, t.next, t.codes, PcgGenerator{*pcg},
                                m_code, m_lastVisitedCell);
        } else {
            dst = encipherUnits(text + pos, size, dst, t.head, t.next, t.codes,
                                AnyGenerator{m_random}, m_code, m_lastVisitedCell);
        }
        finishOutput(out, dst);
    }
}

struct Decoder::Tables {
    explicit Tables(const KeyGrid &key)
        : column(65536, static_cast<qint8>(kNoCell)), row(65536, static_cast<qint8>(kNoCell))
    {
        const KeySnapshot snap(key);
        // For each code unit, the last legend box holding exactly it: what a full scan with the
        // last match winning yields. A box that is not one character never matches.
        for (int j = 0; j < KeyGrid::kSide; ++j) {
            const QString &x = snap.columns[static_cast<size_t>(j)];
            if (x.size() == 1) {
                column[x.at(0).unicode()] = static_cast<qint8>(j);
            }
            const QString &y = snap.rows[static_cast<size_t>(j)];
            if (y.size() == 1) {
                row[y.at(0).unicode()] = static_cast<qint8>(j);
            }
        }
        for (const QString &cell : snap.cells) {
            cells.add(cell);
        }
    }

    std::vector<qint8> column;
    std::vector<qint8> row;
    TextTable cells;
};

Decoder::Decoder(const KeyGrid &key) : m_tables(std::make_unique<const Tables>(key)) {}

Decoder::~Decoder() = default;

void Decoder::startText()
{
    m_column = 0;
    m_row = 0;
    m_first = -1;
}

void Decoder::decipher(QStringView ciphertext, QString &out)
{
    const Tables &t = *m_tables;
    const qint8 *columnOf = t.column.data();
    const qint8 *rowOf = t.row.data();
    constexpr char16_t space = u' ';
    // A piece of 2k units holds at most k + 1 pairs, counting one completed from the last piece.
    const qsizetype step = 2 * unitsPerStep(t.cells.maxLength());
    const auto *text = reinterpret_cast<const char16_t *>(ciphertext.utf16());
    int column = m_column;
    int row = m_row;
    int pending = m_first;
    for (qsizetype pos = 0; pos < ciphertext.size(); pos += step) {
        const qsizetype size = qMin(step, ciphertext.size() - pos);
        char16_t *dst = reserveOutput(out, (size / 2 + 1) * t.cells.maxLength());
        const char16_t *p = text + pos;
        const char16_t *const end = p + size;
        auto pair = [&](char16_t first, char16_t second) {
            // Four scans in this order, each to its end: a later one overwrites an earlier one.
            int j = columnOf[first];
            column = j != kNoCell ? j : column;
            j = rowOf[first];
            row = j != kNoCell ? j : row;
            j = columnOf[second];
            column = j != kNoCell ? j : column;
            j = rowOf[second];
            row = j != kNoCell ? j : row;
            dst = t.cells.write(column + row * KeyGrid::kSide, dst);
        };
        if (pending >= 0 && p < end) {
            const char16_t second = *p++;
            if (second != space) {
                pair(static_cast<char16_t>(pending), second);
            }
            pending = -1;
        }
        while (p < end) {
            const char16_t first = *p++;
            if (first == space) {
                continue; // skipped between pairs
            }
            if (p == end) {
                pending = first; // the pair may go on in the next piece
                break;
            }
            const char16_t second = *p++;
            if (second == space) {
                continue; // the space breaks the pair; the first character is dropped
            }
            pair(first, second);
        }
        finishOutput(out, dst);
    }
    m_column = column;
    m_row = row;
    m_first = pending;
}

EncipherResult encipher(const QString &plaintext, const KeyGrid &key, Random &random)
{
    Encoder encoder(key, random);
    EncipherResult result;
    encoder.encipher(plaintext, result.ciphertext);
    result.lastVisitedCell = encoder.lastVisitedCell();
    return result;
}

QString decipher(const QString &ciphertext, const KeyGrid &key)
{
    Decoder decoder(key);
    QString result;
    // A lone first character left at the end is dropped.
    decoder.decipher(ciphertext, result);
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
