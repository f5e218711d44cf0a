#include "Cipher.h"

#include "base/Random.h"

#include <QtAlgorithms>

#include <algorithm>
#include <array>
#include <cstring>
#include <typeinfo>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

private:
    struct Entry {
        char16_t slot[kSlotUnits] = {};
        int offset = 0;
        int length = 0;
    };

public:
    // Raw pointers into the table, for the inner loops.
    class View
    {
    public:
        View(const Entry *entries, const char16_t *units) : m_entries(entries), m_units(units) {}
        // Writes text `i` at `dst`, which must have room for kSlotUnits units past its length,
        // and returns the end of what was written. With SlotsOnly the caller knows every text
        // fits its slot, and the check is left out.
        template <bool SlotsOnly> char16_t *write(int i, char16_t *dst) const
        {
            const Entry &e = m_entries[i];
            if (SlotsOnly || e.length <= kSlotUnits) {
                std::memcpy(dst, e.slot, sizeof(e.slot));
            } else {
                std::memcpy(dst, m_units + e.offset, sizeof(char16_t) * size_t(e.length));
            }
            return dst + e.length;
        }

    private:
        const Entry *m_entries;
        const char16_t *m_units;
    };
    View view() const { return View(m_entries.data(), m_units.data()); }

private:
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

// The draws of the encoder through any generator: at a matching cell the order draw, the space
// draw and the stop draw, in that order.
struct AnyGenerator {
    Random &random;
    void skip(qint64 count) { random.discard(count); }
    void drawAtMatch(bool &columnFirst, bool &withSpace, bool &stops)
    {
        columnFirst = random.draw(2, 1) == 1;
        withSpace = random.draw(2, 1) == 1;
        stops = random.draw(3, 1) == 1;
    }
};

// The program's own generator is drawn from in integers: floor(r × n) is (bits × n) >> 32
// exactly, since r is bits / 2^32 (the top 32 bits of the mixed value) and that product is exact
// in a double. So a draw of 2 gives 1 exactly when the top bit is clear, and a draw of 3 gives 1
// exactly when the mixed value is below 2^64 / 3 rounded up to whole 2^32 steps.
constexpr quint64 kStopBelow = quint64(0x55555556) << 32;

// How far the generator's counter is moved by `draws` draws.
constexpr quint64 stepsOf(quint64 draws)
{
    return draws * WyRandom::kStep;
}

} // namespace

struct Encoder::Tables {
    explicit Tables(const KeyGrid &key) : head(65536, static_cast<qint8>(kNoCell)), planOf(65536, 0)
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
        // space.
        for (int n = 0; n < KeyGrid::kCells; ++n) {
            const CellPosition at = positionOf(n);
            const QString &col = snap.columns[static_cast<size_t>(at.column)];
            const QString &row = snap.rows[static_cast<size_t>(at.row)];
            codes.add(col + row + QLatin1Char(' '));
            codes.add(row + col + QLatin1Char(' '));
            codes.add(col + row);
            codes.add(row + col);
        }
        // Plan 0 is a character in no cell: the whole grid is scanned, two draws a cell.
        plans.push_back(Plan{0, 0, stepsOf(2 * KeyGrid::kCells)});
        for (int n = 0; n < KeyGrid::kCells; ++n) {
            const QString &text = snap.cells[static_cast<size_t>(n)];
            if (text.size() != 1 || planOf[text.at(0).unicode()] != 0) {
                continue;
            }
            Plan plan{0, static_cast<int>(lanes.size()), 0};
            for (int m = head[text.at(0).unicode()]; m != kNoCell;
                 m = next[static_cast<size_t>(m)]) {
                // Before the k-th match (from 0): two draws for each earlier cell and a stop
                // draw for each earlier match. Its order draw is the next one after those.
                const quint64 before = quint64(2 * m + plan.count);
                lanes.push_back(Lane{stepsOf(before + 1), m});
                ++plan.count;
            }
            plan.noStop = stepsOf(quint64(2 * KeyGrid::kCells + plan.count));
            planOf[text.at(0).unicode()] = static_cast<quint8>(plans.size());
            plans.push_back(plan);
        }
        // The stop draws of each plan's lanes, in a row, plan after plan. When no character
        // stands in more cells than kMaxFixedWidth, every row has the width of the widest, a
        // character in fewer cells padded with lanes that never stop: every character then runs
        // through the same straight code, with no branch on how many cells hold it. Otherwise
        // each row is as long as its plan's lanes, and begins where they do.
        int widest = 0;
        for (const Plan &plan : plans) {
            widest = qMax(widest, plan.count);
        }
        fixedWidth = widest <= kMaxFixedWidth ? qMax(1, widest) : 0;
        for (const Plan &plan : plans) {
            for (int l = 0; l < qMax(plan.count, fixedWidth); ++l) {
                const bool real = l < plan.count;
                const int lane = plan.firstLane + l;
                // The stop draw comes two after the order draw.
                stops.push_back(
                    StopLane{real ? lanes[static_cast<size_t>(lane)].toOrder + stepsOf(2) : 0,
                             real ? kStopBelow : 0, lane});
            }
        }
    }

    // Where the draws for one character fall, as moves of the generator's counter from where it
    // stands before the character. For each cell holding it (a lane): its order draw, the space
    // draw being the one after; and, in `stops`, its stop draw, which is also where the counter
    // stands after a stop there. And where the counter stands after a scan that no stop ended.
    struct Lane {
        quint64 toOrder;
        int cell;
    };
    struct Plan {
        int count;     // cells holding the character
        int firstLane; // its first lane in `lanes`
        quint64 noStop;
    };
    // A lane's stop draw as the encoder's first pass reads it: a draw stops when it is below
    // `stopBelow`, which is 0 for a padding lane.
    struct StopLane {
        quint64 toStop;
        quint64 stopBelow;
        int lane; // in `lanes`
    };
    static constexpr int kMaxFixedWidth = 4;

    std::vector<qint8> head;
    std::array<qint8, KeyGrid::kCells> next{};
    TextTable codes;
    std::vector<quint8> planOf;
    std::vector<Plan> plans;
    std::vector<Lane> lanes;
    int fixedWidth = 0; // stop lanes per plan; 0 when each plan has as many as its cells
    std::vector<StopLane> stops;
};

namespace {

// The encoder proper, for one character: scan the cells in order. Every visited cell costs an
// order draw and a space draw; cells between matches are only skipped over, which leaves the
// generator exactly where the full scan would.
template <class Generator>
void scanCharacter(char16_t ch, const qint8 *head, const qint8 *next, Generator &gen, int &code)
{
    int visited = 0; // cells 0..visited-1 have been visited
    bool stopped = false;
    for (int m = head[ch]; m != kNoCell; m = next[m]) {
        gen.skip(2 * (m - visited));
        bool columnFirst = false;
        bool withSpace = false;
        bool stops = false;
        gen.drawAtMatch(columnFirst, withSpace, stops);
        code = m * kCodesPerCell + (columnFirst ? 0 : 1) + (withSpace ? 0 : 2);
        visited = m + 1;
        if (stops) {
            stopped = true;
            break;
        }
    }
    if (!stopped) {
        gen.skip(2 * (KeyGrid::kCells - visited));
    }
}

// When `mixed` is below `stopBelow` (a stop draw), the counter after the character becomes
// `stop` and the code comes from lane `lane`; without a branch, since the outcome is random
// and a guess would be wrong a third of the time.
Q_ALWAYS_INLINE void takeIfStop(quint64 mixed, quint64 stopBelow, quint64 stop, int lane,
                                quint64 &after, int &pick)
{
#if defined(__GNUC__) && defined(__x86_64__)
    asm("cmpq %[stopBelow], %[mixed]\n\t"
        "cmovbq %[stop], %[after]\n\t"
        "cmovbl %[lane], %[pick]"
        : [after] "+r"(after), [pick] "+r"(pick)
        : [mixed] "r"(mixed), [stopBelow] "rm"(stopBelow), [stop] "r"(stop), [lane] "rm"(lane)
        : "cc");
#else
    if (mixed < stopBelow) {
        after = stop;
        pick = lane;
    }
#endif
}

// The scan of one character for the program's own generator, as far as the next character
// needs it: the counter after the scan, and the lane (in Tables::lanes) whose cell gives the
// code, or -1 for a character in no cell. Each cell's stop draw is worked out straight from
// the counter before the character, the first stop picking without a branch. The draws are
// the scan's; only the branches on their outcomes are gone. `Width` is the plans' fixed width,
// or 0 for as many stop lanes as the character has cells.
template <int Width>
Q_ALWAYS_INLINE int planCharacter(const Encoder::Tables::Plan &plan,
                                  const Encoder::Tables::StopLane *row, quint64 &state)
{
    const quint64 before = state;
    // Until a stop is found: the counter after a scan that no stop ended, and the code from
    // the last cell.
    quint64 after = before + plan.noStop;
    int pick = plan.firstLane + plan.count - 1;
    // From the last cell back, so that the first stop is the one left standing.
    for (int l = (Width > 0 ? Width : plan.count) - 1; l >= 0; --l) {
        const quint64 stop = before + row[l].toStop;
        takeIfStop(WyRandom::output(stop), row[l].stopBelow, stop, row[l].lane, after, pick);
    }
    state = after;
    return pick; // -1 for plan 0, the character in no cell
}

// The code of a character whose scan picked `lane`, from the counter before the character: the
// lane's cell, and its order and space draws (their top bits).
Q_ALWAYS_INLINE int codeOf(const Encoder::Tables::Lane &lane, quint64 before)
{
    const quint64 order = before + lane.toOrder;
    const int rowFirst = int(WyRandom::output(order) >> 63);
    const int noSpace = int(WyRandom::output(order + WyRandom::kStep) >> 63);
    return lane.cell * kCodesPerCell + rowFirst + 2 * noSpace;
}

template <bool SlotsOnly, class Step>
char16_t *encipherUnits(const char16_t *text, qsizetype size, char16_t *dst,
                        const Encoder::Tables &t, int &currentCode, Step step)
{
    // Locals throughout, as in the decoder: the output is written through memcpy.
    const TextTable::View codes = t.codes.view();
    int code = currentCode;
    for (qsizetype i = 0; i < size; ++i) {
        step(text[i], code);
        // The current code is not cleared between characters: a character that stands in no
        // cell repeats the code of the last one that did, and nothing before the first match.
        if (code >= 0) {
            dst = codes.write<SlotsOnly>(code, dst);
        }
    }
    currentCode = code;
    return dst;
}

// The encoder for the program's own generator, in two passes over each block of characters.
// The first runs the counter from character to character and keeps, for each, the counter
// before it and the lane picked; that chain is all it does, so it runs as fast as the chain
// allows. The second makes the codes from what the first kept: nothing in it waits on the
// chain. `Width` is the plans' fixed width, or 0 for plans of any width.
template <bool SlotsOnly, int Width>
char16_t *encipherOwn(const char16_t *text, qsizetype size, char16_t *dst, const Encoder::Tables &t,
                      WyRandom &random, int &currentCode)
{
    quint64 state = random.state(); // a local the compiler can keep in a register
    int code = currentCode;
    const quint8 *const planOf = t.planOf.data();
    const Encoder::Tables::Plan *const plans = t.plans.data();
    const Encoder::Tables::Lane *const lanes = t.lanes.data();
    const Encoder::Tables::StopLane *const stops = t.stops.data();
    // Where plan p's stop lanes begin. At a fixed width that follows from p alone, without
    // waiting on the plan itself.
    const auto stopRow = [&](unsigned p) {
        return stops + (Width > 0 ? p * Width : unsigned(plans[p].firstLane));
    };
    const TextTable::View codes = t.codes.view();
    constexpr int kBlock = 256;
    quint64 befores[kBlock];
    int picks[kBlock];
    for (qsizetype from = 0; from < size; from += kBlock) {
        const int n = static_cast<int>(qMin<qsizetype>(kBlock, size - from));
        const char16_t *const block = text + from;
        for (int i = 0; i < n; ++i) {
            befores[i] = state;
            const unsigned p = planOf[block[i]];
            picks[i] = planCharacter<Width>(plans[p], stopRow(p), state);
        }
        for (int i = 0; i < n; ++i) {
            // The current code is not cleared between characters: a character that stands in
            // no cell repeats the code of the last one that did, and nothing before the first
            // match.
            if (picks[i] >= 0) {
                code = codeOf(lanes[picks[i]], befores[i]);
            }
            if (code >= 0) {
                dst = codes.write<SlotsOnly>(code, dst);
            }
        }
    }
    random.setState(state);
    currentCode = code;
    return dst;
}

template <bool SlotsOnly>
char16_t *encipherPiece(const char16_t *text, qsizetype size, char16_t *dst,
                        const Encoder::Tables &t, Random &random, int &code)
{
    // The program's own generator is drawn from directly; any other (a test's scripted one)
    // through its virtual interface.
    if (typeid(random) != typeid(WyRandom)) {
        const qint8 *const head = t.head.data();
        const qint8 *const next = t.next.data();
        AnyGenerator gen{random};
        return encipherUnits<SlotsOnly>(
            text, size, dst, t, code,
            [&](char16_t ch, int &c) { scanCharacter(ch, head, next, gen, c); });
    }
    auto &own = static_cast<WyRandom &>(random);
    switch (t.fixedWidth) {
    case 1:
        return encipherOwn<SlotsOnly, 1>(text, size, dst, t, own, code);
    case 2:
        return encipherOwn<SlotsOnly, 2>(text, size, dst, t, own, code);
    case 3:
        return encipherOwn<SlotsOnly, 3>(text, size, dst, t, own, code);
    case 4:
        return encipherOwn<SlotsOnly, 4>(text, size, dst, t, own, code);
    default:
        return encipherOwn<SlotsOnly, 0>(text, size, dst, t, own, code);
    }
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
    const bool fitsSlots = t.codes.maxLength() <= kSlotUnits;
    for (qsizetype pos = 0; pos < plaintext.size(); pos += step) {
        const qsizetype size = qMin(step, plaintext.size() - pos);
        char16_t *dst = reserveOutput(out, size * t.codes.maxLength());
        dst = fitsSlots ? encipherPiece<true>(text + pos, size, dst, t, m_random, m_code)
                        : encipherPiece<false>(text + pos, size, dst, t, m_random, m_code);
        finishOutput(out, dst);
    }
}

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

// Bit k set when p[k] is a space, for k = 0..63.
quint64 spaceMask64(const char16_t *p)
{
#ifdef __SSE2__
    const __m128i space = _mm_set1_epi16(u' ');
    quint64 mask = 0;
    for (int k = 0; k < 64; k += 16) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k + 8));
        const __m128i eq = _mm_packs_epi16(_mm_cmpeq_epi16(lo, space), _mm_cmpeq_epi16(hi, space));
        mask |= quint64(static_cast<quint16>(_mm_movemask_epi8(eq))) << k;
    }
    return mask;
#else
    quint64 mask = 0;
    for (int k = 0; k < 64; ++k) {
        mask |= quint64(p[k] == u' ') << k;
    }
    return mask;
#endif
}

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
        const quint64 chars = ~spaceMask64(p);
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

QString encipher(const QString &plaintext, const KeyGrid &key, Random &random)
{
    Encoder encoder(key, random);
    QString result;
    encoder.encipher(plaintext, result);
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
