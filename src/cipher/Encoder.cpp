#include "Cipher.h"

#include "base/FastPaths.h"
#include "base/Random.h"
#include "cipher/TextTable.h"

#include <array>
#include <vector>

using namespace CipherText;

namespace {

constexpr int kNoCell = -1;
constexpr int kCodesPerCell = 4;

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

// WyRandom::output(state), through the hand-written multiplication where there is one.
Q_ALWAYS_INLINE quint64 mixed(quint64 state)
{
    return FastPaths::foldedProduct(state, state ^ WyRandom::kMix);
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
        // A stop draw below stopBelow: the counter after the character becomes `stop` and the
        // code comes from this lane.
        FastPaths::takeIfBelow(mixed(stop), row[l].stopBelow, stop, row[l].lane, after, pick);
    }
    state = after;
    return pick; // -1 for plan 0, the character in no cell
}

// The code of a character whose scan picked `lane`, from the counter before the character: the
// lane's cell, and its order and space draws (their top bits).
Q_ALWAYS_INLINE int codeOf(const Encoder::Tables::Lane &lane, quint64 before)
{
    const quint64 order = before + lane.toOrder;
    const int rowFirst = int(mixed(order) >> 63);
    const int noSpace = int(mixed(order + WyRandom::kStep) >> 63);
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
    // The program's own generator is worked out ahead from its counter. The scanning path
    // serves generators other than the program's own: the tests' scripted ones.
    auto *own = dynamic_cast<WyRandom *>(&random);
    if (own == nullptr) {
        const qint8 *const head = t.head.data();
        const qint8 *const next = t.next.data();
        AnyGenerator gen{random};
        return encipherUnits<SlotsOnly>(text, size, dst, t, code, [&](char16_t ch, int &c) {
            scanCharacter(ch, head, next, gen, c);
        });
    }
    switch (t.fixedWidth) {
    case 1:
        return encipherOwn<SlotsOnly, 1>(text, size, dst, t, *own, code);
    case 2:
        return encipherOwn<SlotsOnly, 2>(text, size, dst, t, *own, code);
    case 3:
        return encipherOwn<SlotsOnly, 3>(text, size, dst, t, *own, code);
    case 4:
        return encipherOwn<SlotsOnly, 4>(text, size, dst, t, *own, code);
    default:
        return encipherOwn<SlotsOnly, 0>(text, size, dst, t, *own, code);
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

QString encipher(const QString &plaintext, const KeyGrid &key, Random &random)
{
    Encoder encoder(key, random);
    QString result;
    encoder.encipher(plaintext, result);
    return result;
}
