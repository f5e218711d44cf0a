#include "Random.h"

#include <QTime>

#include <cstring>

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

void WyRandom::reseed(double secondsSinceMidnight)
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
