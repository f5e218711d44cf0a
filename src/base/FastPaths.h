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

} // namespace FastPaths
