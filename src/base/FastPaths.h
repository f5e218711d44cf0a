#pragma once

// Every hand-written step of the program (inline assembly, SSE2), each beside the plain C++ it
// stands for and gives exactly the same result as. Building with the CMake option
// QUILLMOOR_PORTABLE selects the plain C++ everywhere, so that path is compiled and tested on
// x86-64 too. Private to the core's sources: no public header includes it.

#include <QtGlobal>

#if !defined(QUILLMOOR_PORTABLE) && defined(__GNUC__) && defined(__x86_64__)
#define QUILLMOOR_ASM_X86_64 1
#endif
#if !defined(QUILLMOOR_PORTABLE) && defined(__SSE2__)
#define QUILLMOOR_SSE2 1
#include <emmintrin.h>
#endif

namespace FastPaths {

// When `mixed` is below `stopBelow`, `after` becomes `stop` and `pick` becomes `lane`; without a
// branch, since in the encoder the outcome is random and a guess would be wrong a third of the
// time. GCC turns the plain form into a branch there: by hand, 13.3 → 8.2 ms per 1,000,000
// characters.
Q_ALWAYS_INLINE void takeIfBelow(quint64 mixed, quint64 stopBelow, quint64 stop, int lane,
                                 quint64 &after, int &pick)
{
#ifdef QUILLMOOR_ASM_X86_64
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

// The low and the high half of the 128-bit product a × b, xored.
Q_ALWAYS_INLINE quint64 foldedProduct(quint64 a, quint64 b)
{
#ifdef QUILLMOOR_ASM_X86_64
    // One mul by hand: through __int128, GCC sends the low half of the product through memory
    // when the value goes on into the asm statement above.
    quint64 low = a;
    quint64 high;
    asm("mulq %[factor]" : "+a"(low), "=d"(high) : [factor] "r"(b) : "cc");
    return low ^ high;
#else
    __extension__ using Wide = unsigned __int128;
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<quint64>(product) ^ static_cast<quint64>(product >> 64);
#endif
}

// Bit k set when p[k] is `unit`, for k = 0..63.
inline quint64 maskOf64(const char16_t *p, char16_t unit)
{
#ifdef QUILLMOOR_SSE2
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(unit));
    quint64 mask = 0;
    for (int k = 0; k < 64; k += 16) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k + 8));
        const __m128i eq =
            _mm_packs_epi16(_mm_cmpeq_epi16(lo, wanted), _mm_cmpeq_epi16(hi, wanted));
        mask |= quint64(static_cast<quint16>(_mm_movemask_epi8(eq))) << k;
    }
    return mask;
#else
    quint64 mask = 0;
    for (int k = 0; k < 64; ++k) {
        mask |= quint64(p[k] == unit) << k;
    }
    return mask;
#endif
}

// When the 16 bytes at `p` are ASCII and none is `except`, widens them into `dst` and returns
// true; otherwise writes nothing and returns false.
inline bool widenAscii16(const unsigned char *p, unsigned char except, char16_t *dst)
{
#ifdef QUILLMOOR_SSE2
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i hit = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(except)));
    if ((_mm_movemask_epi8(bytes) | _mm_movemask_epi8(hit)) != 0) {
        return false;
    }
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 8), _mm_unpackhi_epi8(bytes, zero));
    return true;
#else
    unsigned bad = 0;
    for (int i = 0; i < 16; ++i) {
        bad |= (p[i] & 0x80u) | unsigned(p[i] == except);
    }
    if (bad != 0) {
        return false;
    }
    for (int i = 0; i < 16; ++i) {
        dst[i] = p[i];
    }
    return true;
#endif
}

// What the 64 bytes at `p` are, one bit for each (bit k for p[k]).
struct ByteClasses {
    quint64 spaces; // ' '
    quint64 returns; // CR
    quint64 high; // 0x80 and above
};
// What the bytes of UTF-8 text at `p` are, as far as telling characters and checking them needs.
struct Utf8Classes {
    quint64 continuations; // 0x80..0xBF
    quint64 leads2; // 0xC2..0xDF: a character of two bytes
    quint64 leads3; // 0xE0..0xEF
    quint64 leads4; // 0xF0..0xF4
    quint64 e0, ed, f0, f4; // the leads whose second byte has a narrower range
    quint64 upTo8F; // 0x80..0x8F
    quint64 upTo9F; // 0x80..0x9F
};

#ifdef QUILLMOOR_SSE2
namespace detail {
// The bytes of `v` in [low, high], as a 16-bit mask.
inline quint64 inRange(__m128i v, unsigned char low, unsigned char high)
{
    const __m128i above = _mm_subs_epu8(_mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(low))),
                                        _mm_set1_epi8(static_cast<char>(high - low)));
    return static_cast<quint16>(_mm_movemask_epi8(_mm_cmpeq_epi8(above, _mm_setzero_si128())));
}
inline quint64 equalTo(__m128i v, unsigned char b)
{
    return static_cast<quint16>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(b)))));
}
} // namespace detail
#else
namespace detail {
template <class Test> quint64 mask64(const unsigned char *p, Test test)
{
    quint64 mask = 0;
    for (int k = 0; k < 64; ++k) {
        mask |= quint64(test(p[k])) << k;
    }
    return mask;
}
} // namespace detail
#endif

inline ByteClasses byteClasses64(const unsigned char *p)
{
#ifdef QUILLMOOR_SSE2
    ByteClasses c{0, 0, 0};
    for (int k = 0; k < 64; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
        c.spaces |= detail::equalTo(v, ' ') << k;
        c.returns |= detail::equalTo(v, '\r') << k;
        c.high |= quint64(static_cast<quint16>(_mm_movemask_epi8(v))) << k;
    }
    return c;
#else
    return ByteClasses{detail::mask64(p, [](unsigned char b) { return b == ' '; }),
                       detail::mask64(p, [](unsigned char b) { return b == '\r'; }),
                       detail::mask64(p, [](unsigned char b) { return b >= 0x80; })};
#endif
}

inline Utf8Classes utf8Classes64(const unsigned char *p)
{
#ifdef QUILLMOOR_SSE2
    Utf8Classes c{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 64; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
        c.continuations |= detail::inRange(v, 0x80, 0xBF) << k;
        c.leads2 |= detail::inRange(v, 0xC2, 0xDF) << k;
        c.leads3 |= detail::inRange(v, 0xE0, 0xEF) << k;
        c.leads4 |= detail::inRange(v, 0xF0, 0xF4) << k;
        c.e0 |= detail::equalTo(v, 0xE0) << k;
        c.ed |= detail::equalTo(v, 0xED) << k;
        c.f0 |= detail::equalTo(v, 0xF0) << k;
        c.f4 |= detail::equalTo(v, 0xF4) << k;
        c.upTo8F |= detail::inRange(v, 0x80, 0x8F) << k;
        c.upTo9F |= detail::inRange(v, 0x80, 0x9F) << k;
    }
    return c;
#else
    using detail::mask64;
    return Utf8Classes{mask64(p, [](unsigned char b) { return b >= 0x80 && b <= 0xBF; }),
                       mask64(p, [](unsigned char b) { return b >= 0xC2 && b <= 0xDF; }),
                       mask64(p, [](unsigned char b) { return b >= 0xE0 && b <= 0xEF; }),
                       mask64(p, [](unsigned char b) { return b >= 0xF0 && b <= 0xF4; }),
                       mask64(p, [](unsigned char b) { return b == 0xE0; }),
                       mask64(p, [](unsigned char b) { return b == 0xED; }),
                       mask64(p, [](unsigned char b) { return b == 0xF0; }),
                       mask64(p, [](unsigned char b) { return b == 0xF4; }),
                       mask64(p, [](unsigned char b) { return b >= 0x80 && b <= 0x8F; }),
                       mask64(p, [](unsigned char b) { return b >= 0x80 && b <= 0x9F; })};
#endif
}

} // namespace FastPaths
