#include "Cipher.h"

#include "base/FastPaths.h"
#include "cipher/TextTable.h"

#include <QtAlgorithms>
#include <QtEndian>

#include <array>
#include <cstring>
#include <utility>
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

struct ByteDecoder::Tables {
    Tables(const KeyGrid &key, TextEncoding encoding) : text(key)
    {
        const KeySnapshot snap(key);
        // Cells by position, as Decoder::Tables has them, in the output's bytes.
        for (int at = 0; at < 256; ++at) {
            const int column = at & Decoder::Tables::kColumnBits;
            const int row = at >> 4;
            QByteArray bytes;
            if (column < KeyGrid::kSide && row < KeyGrid::kSide) {
                encodeText(snap.cells[static_cast<size_t>(column + row * KeyGrid::kSide)], encoding,
                           bytes);
            }
            cells.add(bytes);
            // Up to seven bytes and their count in the eighth, for one load and one store.
            if (bytes.size() <= kPackedBytes) {
                unsigned char slot[8] = {};
                std::memcpy(slot, bytes.constData(), static_cast<size_t>(bytes.size()));
                slot[kPackedBytes] = static_cast<unsigned char>(bytes.size());
                std::memcpy(&packed[static_cast<size_t>(at)], slot, sizeof(slot));
            } else {
                packs = false;
            }
        }
        // Bytes are read straight only when every legend box that can match holds printable
        // ASCII: then a byte of 0x80 and above, a control character and whatever a CR or a
        // paragraph separator becomes stand in no legend, and neither do the halves of a
        // character beyond U+FFFF.
        straight = readsStraight(snap);
        // For two bytes a and b in a row (a + 256 × b), what a pair of them does to the place:
        // the bits it sets and the bits of the place before it that it keeps.
        pairs.resize(65536);
        const auto legendsOf = [this](int b) {
            return text.legends[b < 0x80 ? b : kInNoLegend];
        };
        for (int a = 0; a < 256; ++a) {
            const Decoder::Tables::Legends fa = legendsOf(a);
            for (int b = 0; b < 256; ++b) {
                const Decoder::Tables::Legends fb = legendsOf(b);
                pairs[static_cast<size_t>(a + 256 * b)] =
                    Decoder::Tables::Legends{static_cast<quint8>(fb.value | (fa.value & fb.keep)),
                                             static_cast<quint8>(fa.keep & fb.keep)};
            }
        }
    }

    static bool readsStraight(const KeySnapshot &snap)
    {
        for (int j = 0; j < KeyGrid::kSide; ++j) {
            for (const QString &box :
                 {snap.columns[static_cast<size_t>(j)], snap.rows[static_cast<size_t>(j)]}) {
                if (box.size() == 1 &&
                    (box.at(0).unicode() <= u' ' || box.at(0).unicode() >= 0x7F)) {
                    return false;
                }
            }
        }
        return true;
    }

    // A code unit that, with the legends printable ASCII, stands in no legend.
    static constexpr char16_t kInNoLegend = 0x7F;
    static constexpr int kPackedBytes = 7;
    // Where the count of a packed cell is, in the 64-bit value.
    static constexpr int kCountShift = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 56 : 0;

    Decoder::Tables text;
    std::vector<Decoder::Tables::Legends> pairs; // for a straight read
    ByteTable cells;
    std::array<quint64, 256> packed{};
    bool packs = true; // every cell is packed
    bool straight = false;
};

namespace {

// Each bit k of the result is the parity of bits 0..k of `x`.
constexpr quint64 prefixParity(quint64 x)
{
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// What a straight read of the bytes of one window finds: the bytes it takes (up to 64, fewer
// when a character runs past the window; 0 when the window must go through the text decoder
// instead), where the second character of each pair is, and the character left waiting at its
// end (as ByteDecoder's m_first: -1 for none).
struct Window {
    int length = 0;
    quint64 seconds = 0;
    int waiting = -1;
};

// Looks at the 64 bytes at `p`, which start between characters. They are read straight when
// they hold no CR and, in UTF-8, are valid as far as the last character they hold whole.
// `carried`: a character is waiting from before.
// `Classes`: the steps that tell the bytes' classes (FastPaths::Baseline or FastPaths::Avx2).
template <class Classes>
Q_ALWAYS_INLINE Window lookAt(const unsigned char *p, bool utf8, bool carried)
{
    Window w;
    const FastPaths::ByteClasses c = Classes::bytes(p);
    if (c.returns != 0) {
        return w;
    }
    int length = 64;
    quint64 keep = ~0ULL;
    quint64 units = ~0ULL; // where a code unit of the text begins
    if (utf8 && c.high != 0) {
        const FastPaths::Utf8Classes u = Classes::utf8(p, c.high);
        // A character that runs past the window is left to the next one.
        const quint64 cut =
            (u.leads & (1ULL << 63)) | (u.leads3 & (3ULL << 62)) | (u.leads4 & (7ULL << 61));
        // The bits below the cut, all of them without one; whether a character is cut follows
        // the text, so no branch on it.
        keep = (cut & (0 - cut)) - 1;
        length = 64 - qCountLeadingZeroBits(keep);
        // Continuations exactly where the leads say.
        const quint64 expected = (u.leads << 1) | (u.leads3 << 2) | (u.leads4 << 3);
        if (((u.invalid | (u.continuations ^ expected)) & keep) != 0) {
            return w; // the text decoder says where
        }
        // A character beyond U+FFFF is two code units in the text.
        units = (~u.continuations | (u.leads4 << 2)) & keep;
    }
    const quint64 spaces = c.spaces & keep;
    const quint64 runs = ~c.spaces & keep;
    const quint64 chars = units & ~spaces;
    // As in the decoder: within a run between spaces, the 2nd, 4th, … character closes a pair,
    // a character waiting from before counting as the run's first when the window opens on a
    // run. `odd` marks the characters at an odd count in their run: the first of a pair.
    quint64 odd;
    if (units == ~0ULL) {
        // A character to every byte, so the count is the bit's distance from the run's start,
        // as in the decoder: adding a one at the start of a run clears the whole run, so the
        // runs that start on an odd bit are what changes when those starts are added.
        constexpr quint64 kEvenBits = 0x5555555555555555ULL;
        const quint64 carry = carried ? 1 : 0;
        const quint64 starts = chars & ~((chars << 1) | carry);
        const quint64 oddStarts = (starts & ~kEvenBits) | (carry & chars);
        const quint64 oddRuns = ((chars + oddStarts) ^ chars) & chars;
        odd = (oddRuns & ~kEvenBits) | (chars & ~oddRuns & kEvenBits);
    } else {
        // A character may take several bytes: its count is the parity of the characters before
        // it in the whole window, less that parity where its run begins, which is spread
        // through each run from the space before it by the carry of an addition.
        const quint64 parity = prefixParity(chars);
        const quint64 runStarts = (((parity & spaces) << 1) | (carried ? 1 : 0)) & runs;
        const quint64 startParity = ((runs + runStarts) ^ runs) & runs;
        odd = (parity ^ startParity) & runs;
    }
    w.length = length;
    w.seconds = chars & ~odd;
    // A character waits when the last character or space of the window is a character at an
    // odd count: worked out without a branch, since that follows the text too.
    const int last = 63 - qCountLeadingZeroBits(chars | spaces | 1);
    const unsigned waits = static_cast<unsigned>((chars & odd) >> last) & 1;
    const int ch = p[last] < 0x80 ? p[last] : ByteDecoder::Tables::kInNoLegend;
    w.waiting = static_cast<int>((static_cast<unsigned>(ch + 1) & (0 - waits)) - 1);
    return w;
}

// Writes the cells of the pairs of window `w` at `p`. With `byteBefore`, p[-1] may be read: it
// is then the last byte of the character `first` that was waiting, if one was. `Packed`: the
// cells are.
template <bool Packed>
Q_ALWAYS_INLINE void pairsOf(const Window &w, const unsigned char *p, bool byteBefore, int first,
                             const ByteDecoder::Tables &t, unsigned &at, char *&dst)
{
    using Legends = Decoder::Tables::Legends;
    const Legends *const pairs = t.pairs.data();
    const ByteTable::View cells = t.cells.view();
    const quint64 *const packed = t.packed.data();
    // Locals throughout: the output is written through memcpy, which may alias anything.
    size_t place = at; // as wide as an index: no step to widen it for every cell
    char *out = dst;
    quint64 seconds = w.seconds;
    const auto write = [&]() {
        if constexpr (Packed) {
            const quint64 cell = packed[place];
            std::memcpy(out, &cell, sizeof(cell));
            out += (cell >> ByteDecoder::Tables::kCountShift) & 0xFF;
        } else {
            out = cells.write<false>(static_cast<int>(place), out);
        }
    };
    if (!byteBefore && (seconds & 1)) { // the seldom case first: bit 0 follows the text
        const Legends fa = t.text.legends[static_cast<size_t>(first)];
        const Legends fb = pairs[256 * p[0] + ByteDecoder::Tables::kInNoLegend];
        place = fb.value | (fa.value & fb.keep) | (place & fa.keep & fb.keep);
        write();
        seconds &= seconds - 1;
    }
    // The byte before a second character is the first one's, or the last byte of a character
    // of several bytes, which stands in no legend as that character does. The two bytes read
    // as one number index the pair table.
    const unsigned char *const before = p - 1;
    while (seconds) {
        // Unsigned throughout, and the pair's two bytes read one by one: GCC otherwise widens
        // the index and takes the pair apart in registers, three more steps for every pair.
        const unsigned i = static_cast<unsigned>(__builtin_ctzll(seconds));
        seconds &= seconds - 1;
        const Legends &pair = pairs[qFromLittleEndian<quint16>(before + i)];
        place = pair.value | (place & pair.keep);
        write();
    }
    at = static_cast<unsigned>(place);
    dst = out;
}

// The byte decoder proper, with the state it carries from call to call: the place, the first
// character of a pair not yet complete, and the code units that went through the text decoder.
template <bool Packed, class Classes>
Q_ALWAYS_INLINE bool decipherBytes(const ByteDecoder::Tables &t, bool utf8, unsigned &place,
                                   int &first, QString &units, TextDecoder &input,
                                   const char *bytes, qsizetype size, QByteArray &out)
{
    using Legends = Decoder::Tables::Legends;
    const int maxCell = qMax(1, t.cells.maxLength());
    constexpr qsizetype kWindow = 64;
    // Pieces of at most this many bytes: with a character completed from before, and two more
    // code units than bytes when the text decoder finishes a character of four bytes, a piece
    // gives at most step / 2 + 2 pairs.
    const qsizetype step = qMax<qsizetype>(2 * kWindow, 2 * unitsPerStep(maxCell));
    const auto *const begin = reinterpret_cast<const unsigned char *>(bytes);
    const unsigned char *const end = begin + size;
    const unsigned char *p = begin;
    while (p < end) {
        const unsigned char *const pieceEnd = p + qMin<qsizetype>(step, end - p);
        char *dst = reserveOutput(out, (step / 2 + 2) * maxCell);
        while (p < pieceEnd) {
            // The first window goes through the text decoder, which drops a byte order mark.
            if (t.straight && pieceEnd - p >= kWindow && input.offset() > 0 && input.atBoundary()) {
                Window w = lookAt<Classes>(p, utf8, first >= 0);
                while (w.length > 0) {
                    const unsigned char *const here = p;
                    const int before = first;
                    p += w.length;
                    input.skip(w.length);
                    first = w.waiting;
                    // The next window is looked at before this one's pairs are written, so that
                    // its masks are ready when they are done.
                    const Window next =
                        pieceEnd - p >= kWindow ? lookAt<Classes>(p, utf8, first >= 0) : Window();
                    pairsOf<Packed>(w, here, here > begin, before, t, place, dst);
                    w = next;
                }
                if (p >= pieceEnd) {
                    break;
                }
            }
            const qsizetype n = qMin<qsizetype>(kWindow, pieceEnd - p);
            units.resize(0);
            const bool ok = input.decode(reinterpret_cast<const char *>(p), n, units);
            p += n;
            const ByteTable::View cells = t.cells.view();
            for (const QChar ch : std::as_const(units)) {
                const char16_t unit = ch.unicode();
                if (unit == u' ') {
                    first = -1;
                } else if (first < 0) {
                    first = unit;
                } else {
                    const Legends fa = t.text.legends[static_cast<size_t>(first)];
                    const Legends fb = t.text.legends[unit];
                    place = fb.value | (fa.value & fb.keep) | (place & fa.keep & fb.keep);
                    dst = cells.write<false>(static_cast<int>(place), dst);
                    first = -1;
                }
            }
            if (!ok) {
                finishOutput(out, dst);
                return false;
            }
        }
        finishOutput(out, dst);
    }
    return true;
}

#ifdef QUILLMOOR_AVX2
// The same compiled for AVX2, for a processor that has it.
template <bool Packed>
QUILLMOOR_TARGET_AVX2 bool decipherBytesAvx2(const ByteDecoder::Tables &t, bool utf8, unsigned &at,
                                             int &first, QString &units, TextDecoder &input,
                                             const char *bytes, qsizetype size, QByteArray &out)
{
    return decipherBytes<Packed, FastPaths::Avx2>(t, utf8, at, first, units, input, bytes, size,
                                                  out);
}
#endif

} // namespace

ByteDecoder::ByteDecoder(const KeyGrid &key, TextEncoding encoding)
    : m_tables(std::make_unique<const Tables>(key, encoding)),
      m_utf8(encoding == TextEncoding::Utf8)
{}

ByteDecoder::~ByteDecoder() = default;

bool ByteDecoder::suits(const KeyGrid &key)
{
    const KeySnapshot snap(key);
    if (!Tables::readsStraight(snap)) {
        return false;
    }
    for (const QString &cell : snap.cells) {
        for (const QChar ch : cell) {
            if (ch.isSurrogate()) {
                return false;
            }
        }
    }
    return true;
}

bool ByteDecoder::decipher(TextDecoder &input, const char *bytes, qsizetype size, QByteArray &out)
{
    const Tables &t = *m_tables;
#ifdef QUILLMOOR_AVX2
    if (FastPaths::hasAvx2()) {
        return t.packs ? decipherBytesAvx2<true>(t, m_utf8, m_at, m_first, m_units, input, bytes,
                                                 size, out)
                       : decipherBytesAvx2<false>(t, m_utf8, m_at, m_first, m_units, input, bytes,
                                                  size, out);
    }
#endif
    using FastPaths::Baseline;
    return t.packs ? decipherBytes<true, Baseline>(t, m_utf8, m_at, m_first, m_units, input, bytes,
                                                   size, out)
                   : decipherBytes<false, Baseline>(t, m_utf8, m_at, m_first, m_units, input, bytes,
                                                    size, out);
}
