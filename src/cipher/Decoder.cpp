#include "Cipher.h"

#include "base/FastPaths.h"
#include "cipher/TextTable.h"

#include <QtAlgorithms>

#include <vector>

using namespace CipherText;

struct Decoder::Tables {
    explicit Tables(const KeyGrid &key) : legends(65536, Legends{0, kKeepBoth})
    {
        const KeySnapshot snap(key);
        // For each code unit, the last legend box of each legend holding exactly it: what a
        // full scan with the last match winning yields. A box that is not one character never
        // matches.
        for (int j = 0; j < KeyGrid::kSide; ++j) {
            const QString &x = snap.columns[static_cast<size_t>(j)];
            if (x.size() == 1) {
                Legends &l = legends[x.at(0).unicode()];
                l.value = static_cast<quint8>((l.value & kRowBits) | j);
                l.keep &= kRowBits;
            }
            const QString &y = snap.rows[static_cast<size_t>(j)];
            if (y.size() == 1) {
                Legends &l = legends[y.at(0).unicode()];
                l.value = static_cast<quint8>((l.value & kColumnBits) | (j << 4));
                l.keep &= kColumnBits;
            }
        }
        // Cells by position: column in the low four bits, row in the high four.
        for (int at = 0; at < 256; ++at) {
            const int column = at & kColumnBits;
            const int row = at >> 4;
            cells.add(column < KeyGrid::kSide && row < KeyGrid::kSide
                          ? snap.cells[static_cast<size_t>(column + row * KeyGrid::kSide)]
                          : QString());
        }
    }

    // A position is one byte, the column index in the low four bits and the row index in the
    // high four. For each character, `value` holds where it stands in each legend (0 where it
    // stands in none) and `keep` has all bits set in the half whose index is to be kept instead.
    // Masks rather than comparisons keep a pair's arithmetic free of branches, which would
    // follow the random order of the two characters and mostly guess wrong.
    static constexpr quint8 kColumnBits = 0x0F;
    static constexpr quint8 kRowBits = 0xF0;
    static constexpr quint8 kKeepBoth = 0xFF;
    struct Legends {
        quint8 value;
        quint8 keep;
    };
    std::vector<Legends> legends;
    TextTable cells;
};

namespace {

// The decoder proper. Within a run of characters between spaces the pairs are the 1st and 2nd
// character, the 3rd and 4th, and so on: a space is skipped between pairs and drops the first
// character of a pair it breaks. So in windows of 64 units the spaces are found as a bit mask,
// the second character of every pair is found from it with a few word operations, and the loop
// visits the pairs alone, without a branch on the text. A first character left at the end of a
// window or a piece is carried in `first`.
template <bool SlotsOnly>
char16_t *decipherUnits(const char16_t *p, const char16_t *end, char16_t *dst,
                        const Decoder::Tables &t, int &columnIndex, int &rowIndex, int &first)
{
    using Legends = Decoder::Tables::Legends;
    constexpr char16_t space = u' ';
    constexpr quint64 kEvenBits = 0x5555555555555555ULL;
    constexpr quint64 kOddBits = ~kEvenBits;
    // Locals throughout: the output is written through memcpy, which may alias anything, so
    // state kept behind a reference would be stored and loaded at every pair.
    const Legends *const legends = t.legends.data();
    const TextTable::View cells = t.cells.view();
    unsigned at = static_cast<unsigned>(columnIndex | (rowIndex << 4));
    int waiting = first;
    auto pair = [&](char16_t a, char16_t b) {
        // Four scans in this order, each to its end: a later one overwrites an earlier one.
        const Legends fa = legends[a];
        const Legends fb = legends[b];
        at = fb.value | (fa.value & fb.keep) | (at & fa.keep & fb.keep);
        dst = cells.write<SlotsOnly>(static_cast<int>(at), dst);
    };
    for (; end - p >= 64; p += 64) {
        const quint64 chars = ~FastPaths::maskOf64(p, space);
        // A character waiting from before the window makes its first run begin at bit -1.
        const quint64 carried = waiting >= 0 ? 1 : 0;
        const quint64 starts = chars & ~((chars << 1) | carried);
        const quint64 oddStarts = (starts & kOddBits) | (carried & chars);
        // Adding a one at the start of a run clears the whole run: what changed, within the
        // characters, are the runs that start on an odd bit.
        const quint64 oddRuns = ((chars + oddStarts) ^ chars) & chars;
        const quint64 firsts = (oddRuns & kOddBits) | (chars & ~oddRuns & kEvenBits);
        quint64 seconds = chars & ~firsts;
        if (seconds & 1) {
            pair(static_cast<char16_t>(waiting), p[0]);
            seconds &= seconds - 1;
        }
        while (seconds) {
            const int i = qCountTrailingZeroBits(seconds);
            pair(p[i - 1], p[i]);
            seconds &= seconds - 1;
        }
        waiting = (firsts >> 63) ? p[63] : -1;
    }
    for (; p < end; ++p) {
        const char16_t ch = *p;
        if (ch == space) {
            waiting = -1; // skipped between pairs, or breaking one
        } else if (waiting < 0) {
            waiting = ch;
        } else {
            pair(static_cast<char16_t>(waiting), ch);
            waiting = -1;
        }
    }
    columnIndex = static_cast<int>(at & Decoder::Tables::kColumnBits);
    rowIndex = static_cast<int>(at >> 4);
    first = waiting;
    return dst;
}

} // namespace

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
    // A piece of 2k units holds at most k + 1 pairs, counting one completed from the last piece.
    const qsizetype step = 2 * unitsPerStep(t.cells.maxLength());
    const auto *text = reinterpret_cast<const char16_t *>(ciphertext.utf16());
    for (qsizetype pos = 0; pos < ciphertext.size(); pos += step) {
        const qsizetype size = qMin(step, ciphertext.size() - pos);
        char16_t *dst = reserveOutput(out, (size / 2 + 1) * t.cells.maxLength());
        if (t.cells.maxLength() <= kSlotUnits) {
            dst = decipherUnits<true>(text + pos, text + pos + size, dst, t, m_column, m_row,
                                      m_first);
        } else {
            dst = decipherUnits<false>(text + pos, text + pos + size, dst, t, m_column, m_row,
                                       m_first);
        }
        finishOutput(out, dst);
    }
}


QString decipher(const QString &ciphertext, const KeyGrid &key)
{
    Decoder decoder(key);
    QString result;
    // A lone first character left at the end is dropped.
    decoder.decipher(ciphertext, result);
    return result;
}
