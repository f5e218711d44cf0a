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

    // Mixes fresh entropy from the operating system into the state without restarting the
    // sequence.
    virtual void reseed() = 0;

    // floor(next() * n) + first
    int draw(int n, int first) { return static_cast<int>(std::floor(next() * n)) + first; }
};

// wyrand, Wang Yi's generator: a 64-bit counter advanced by a fixed odd step, each counter value
// mixed by one 64 × 64 → 128-bit multiplication. The state is the counter alone, so the value
// any number of draws ahead is one multiply-add and one mix away: the encoder leans on that to
// skip over the cells between matches, and to work out several draws from one state at once.
class WyRandom final : public Random
{
public:
    static constexpr quint64 kStep = 0xa0761d6478bd642fULL;
    static constexpr quint64 kMix = 0xe7037ed1a0b428dbULL;

    explicit WyRandom(quint64 seed = 0x853c49e6748fea9bULL);

    // next() takes the top 32 bits: a draw floor(r × n) is then (bits × n) >> 32 exactly.
    double next() override { return nextBits() * (1.0 / 4294967296.0); }
    quint32 nextBits()
    {
        m_state += kStep;
        return static_cast<quint32>(output(m_state) >> 32);
    }
    // The mixed value of the counter `state`; its top 32 bits are the bits next() uses.
    static quint64 output(quint64 state)
    {
        __extension__ using Wide = unsigned __int128;
        const Wide product = static_cast<Wide>(state) * (state ^ kMix);
        return static_cast<quint64>(product) ^ static_cast<quint64>(product >> 64);
    }
    // With state() and setState(), a caller can work out draws ahead of the generator: the
    // k-th next value from now (k = 1, 2, …) comes from output(state() + k × kStep).
    quint64 state() const { return m_state; }
    void setState(quint64 state) { m_state = state; }
    void discard(qint64 count) override
    {
        if (count > 0) {
            m_state += static_cast<quint64>(count) * kStep;
        }
    }
    void reseed() override;
    // Mixes `bits` into the state; the state stays in the mix, so the same bits mixed into two
    // different states still leave two different states behind.
    void mix(quint64 bits);

private:
    quint64 m_state = 0;
};

// A seed from the operating system's entropy: a generator it seeds cannot be rebuilt from the
// time it was set up.
quint64 systemSeed();

// The system's cryptographically secure generator: every value is drawn afresh, so a key drawn
// from it follows from nothing an observer can know. Slower than WyRandom, which a key of 121
// cells does not notice.
class SystemRandom : public Random
{
public:
    double next() override;
    // Each value already comes fresh from the system; there is no state here to mix into.
    void reseed() override {}
};
