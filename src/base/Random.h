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
    explicit Pcg32Random(quint64 seed = 0x853c49e6748fea9bULL);

    double next() override;
    void discard(qint64 count) override;
    void reseed(double secondsSinceMidnight) override;

private:
    quint64 m_state = 0;
};

// Seconds since local midnight, with milliseconds as fractions.
double secondsSinceMidnight();
