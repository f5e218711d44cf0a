#include "Random.h"

#include <QRandomGenerator>

namespace {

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

WyRandom::WyRandom(quint64 seed) : m_state(splitmix64(seed)) {}

void WyRandom::reseed()
{
    mix(systemSeed());
}

void WyRandom::mix(quint64 bits)
{
    // Mixing the current state in keeps the sequence going rather than starting it anew.
    m_state = splitmix64(m_state ^ splitmix64(bits));
}

quint64 systemSeed()
{
    return QRandomGenerator::system()->generate64();
}

double SystemRandom::next()
{
    // 53 random bits: every double of the form k / 2^53 in [0, 1) is equally likely.
    return QRandomGenerator::system()->generateDouble();
}
