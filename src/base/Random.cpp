#include "Random.h"

#include <QTime>

#include <array>
#include <cstring>

namespace {

constexpr quint64 kMultiplier = Pcg32Random::kMultiplier;
constexpr quint64 kIncrement = Pcg32Random::kIncrement;

// Affine map state -> mult * state + plus.
struct Jump {
    quint64 mult;
    quint64 plus;
};

// Jump for `delta` steps in O(log delta).
Jump jumpFor(quint64 delta)
{
    quint64 accMult = 1;
    quint64 accPlus = 0;
    quint64 curMult = kMultiplier;
    quint64 curPlus = kIncrement;
    while (delta > 0) {
        if (delta & 1) {
            accMult *= curMult;
            accPlus = accPlus * curMult + curPlus;
        }
        curPlus = (curMult + 1) * curPlus;
        curMult *= curMult;
        delta >>= 1;
    }
    return {accMult, accPlus};
}

// The encoder discards at most 242 values at a time; those jumps come from a table.
constexpr int kTableSize = 256;

const std::array<Jump, kTableSize> &jumpTable()
{
    static const std::array<Jump, kTableSize> table = [] {
        std::array<Jump, kTableSize> t{};
        for (int i = 0; i < kTableSize; ++i) {
            t[i] = jumpFor(static_cast<quint64>(i));
        }
        return t;
    }();
    return table;
}

quint64 splitmix64(quint64 x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

} // namespace

void Random::discard(qint64 count)
{
    for (qint64 i = 0; i < count; ++i) {
        next();
    }
}

Pcg32Random::Pcg32Random(quint64 seed) : m_state(splitmix64(seed)) {}

void Pcg32Random::discard(qint64 count)
{
    if (count <= 0) {
        return;
    }
    const Jump j = count < kTableSize ? jumpTable()[static_cast<size_t>(count)]
                                      : jumpFor(static_cast<quint64>(count));
    m_state = m_state * j.mult + j.plus;
}

void Pcg32Random::reseed(double secondsSinceMidnight)
{
    quint64 bits = 0;
    static_assert(sizeof(bits) == sizeof(secondsSinceMidnight), "double is 64 bits");
    std::memcpy(&bits, &secondsSinceMidnight, sizeof(bits));
    // Mixing the current state in keeps the sequence going: equal times still differ afterwards.
    m_state = splitmix64(m_state ^ splitmix64(bits));
}

double secondsSinceMidnight()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}
