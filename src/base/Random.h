#pragma once

#include <QtGlobal>

#include <array>
#include <cmath>

// The program-wide uniform generator. Every routine that draws takes it by reference, so tests
// can hand in a scripted sequence and check exact results.
class Random
{
public:
    virtual ~Random() = default;

    // The next value, uniform in [0, 1).
    virtual double next() = 0;

    // Advances the sequence as if next() had been called `count` times.
    virtual void discard(qint64 count);

    // Mixes the time of day into the state without restarting the sequence: two reseeds with the
    // same time still leave different states behind.
    virtual void reseed(double secondsSinceMidnight) = 0;

    // floor(next() * n) + first
    int draw(int n, int first) { return static_cast<int>(std::floor(next() * n)) + first; }
};

namespace Pcg32Detail {
constexpr quint64 kMultiplier = 6364136223846793005ULL;
constexpr quint64 kIncrement = 1442695040888963407ULL;

// The LCG's affine map state -> mult * state + plus, taken `delta` times.
struct Jump {
    quint64 mult = 1;
    quint64 plus = 0;
};

constexpr Jump jumpFor(quint64 delta)
{
    Jump acc;
    quint64 curMult = kMultiplier;
    quint64 curPlus = kIncrement;
    while (delta > 0) {
        if (delta & 1) {
            acc.mult *= curMult;
            acc.plus = acc.plus * curMult + curPlus;
        }
        curPlus = (curMult + 1) * curPlus;
        curMult *= curMult;
        delta >>= 1;
    }
    return acc;
}

// The encoder skips fewer than 1024 values at a time; those jumps come from a table.
constexpr int kTableSize = 1024;

constexpr std::array<Jump, kTableSize> makeJumpTable()
{
    std::array<Jump, kTableSize> t{};
    for (int i = 0; i < kTableSize; ++i) {
        t[static_cast<size_t>(i)] = jumpFor(static_cast<quint64>(i));
    }
    return t;
}

inline constexpr std::array<Jump, kTableSize> kJumpTable = makeJumpTable();
} // namespace Pcg32Detail

// PCG32 (a 64-bit LCG with a permuted 32-bit output). The LCG underneath lets discard() jump
// ahead in constant time, which keeps long texts fast to encipher.
class Pcg32Random : public Random
{
public:
    explicit Pcg32Random(quint64 seed = 0x853c49e6748fea9bULL);

    double next() override { return nextBits() * (1.0 / 4294967296.0); }
    // The 32 bits behind next(), for callers that can do their draws in integers.
    quint32 nextBits()
    {
        const quint64 old = m_state;
        m_state = old * Pcg32Detail::kMultiplier + Pcg32Detail::kIncrement;
        return output(old);
    }
    // The bits next() gives in `state`. With state() and setState(), a caller can compute
    // several draws ahead from one state at once instead of one after another.
    static quint32 output(quint64 state)
    {
        const auto xorshifted = static_cast<quint32>(((state >> 18u) ^ state) >> 27u);
        const auto rot = static_cast<quint32>(state >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
    quint64 state() const { return m_state; }
    void setState(quint64 state) { m_state = state; }
    void discard(qint64 count) override { skip(count); }
    // discard() without the virtual call, for inner loops.
    void skip(qint64 count)
    {
        if (count <= 0) {
            return;
        }
        const Pcg32Detail::Jump j = count < Pcg32Detail::kTableSize
                                        ? Pcg32Detail::kJumpTable[static_cast<size_t>(count)]
                                        : Pcg32Detail::jumpFor(static_cast<quint64>(count));
        m_state = m_state * j.mult + j.plus;
    }
    void reseed(double secondsSinceMidnight) override;

private:
    quint64 m_state = 0;
};

// Seconds since local midnight, with milliseconds as fractions.
double secondsSinceMidnight();
