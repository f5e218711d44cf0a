#pragma once

#include <QtGlobal>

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

// PCG32 (a 64-bit LCG with a permuted 32-bit output). The LCG underneath lets discard() jump
// ahead in constant time, which keeps long texts fast to encipher.
class Pcg32Random : public Random
{
public:
    static constexpr quint64 kMultiplier = 6364136223846793005ULL;
    static constexpr quint64 kIncrement = 1442695040888963407ULL;

    explicit Pcg32Random(quint64 seed = 0x853c49e6748fea9bULL);

    double next() override { return nextBits() * (1.0 / 4294967296.0); }
    // The 32 bits behind next(), for callers that can do their draws in integers.
    quint32 nextBits()
    {
        const quint64 old = m_state;
        m_state = old * kMultiplier + kIncrement;
        const auto xorshifted = static_cast<quint32>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<quint32>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
    void discard(qint64 count) override;
    void reseed(double secondsSinceMidnight) override;

private:
    quint64 m_state = 0;
};

// Seconds since local midnight, with milliseconds as fractions.
double secondsSinceMidnight();
