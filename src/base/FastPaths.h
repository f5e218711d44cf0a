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
    quint64 spaces;  // ' '
    quint64 returns; // CR
    quint64 high;    // 0x80 and above
};
// What the 64 bytes of UTF-8 at `p` are, as far as telling its characters and checking them
// needs. A lead of a character of three bytes counts in `leads` and `leads3`, and so on.
struct Utf8Classes {
    quint64 continuations; // 0x80..0xBF
    quint64 leads;         // 0xC0 and above
    quint64 leads3;        // 0xE0 and above
    quint64 leads4;        // 0xF0 and above
    // C0, C1 and F5..FF, and a second byte out of its lead's narrower range (E0 A0..BF, ED
    // 80..9F, F0 90..BF, F4 80..8F): overlong forms, surrogates and code points past U+10FFFF.
    quint64 invalid;
};

#ifdef QUILLMOOR_SSE2
namespace detail {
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
    // Signed compares: ASCII is 0..127, 0x80..0xBF is -128..-65 and 0xC0..0xFF is -64..-1.
    const auto below = [](__m128i v, int b) {
        return _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(b)));
    };
    const auto equal = [](__m128i v, int b) {
        return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(b)));
    };
    const auto mask = [](__m128i v) {
        return quint64(static_cast<quint16>(_mm_movemask_epi8(v)));
    };
    Utf8Classes c{0, 0, 0, 0, 0};
    __m128i previousChunk = _mm_setzero_si128();
    for (int k = 0; k < 64; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
        // Each byte's predecessor; none for the first byte of the window.
        const __m128i before =
            _mm_or_si128(_mm_slli_si128(v, 1), _mm_srli_si128(previousChunk, 15));
        previousChunk = v;
        const __m128i high = below(v, 0);
        const __m128i continuation = below(v, 0xC0);
        const __m128i from80To8F = below(v, 0x90);
        const __m128i from80To9F = below(v, 0xA0);
        const __m128i fromE0 = _mm_andnot_si128(below(v, 0xE0), high);
        const __m128i fromF0 = _mm_andnot_si128(below(v, 0xF0), high);
        const __m128i fromF5 = _mm_andnot_si128(below(v, 0xF5), high);
        const __m128i c0c1 = equal(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFE))), 0xC0);
        __m128i invalid = _mm_or_si128(fromF5, c0c1);
        invalid = _mm_or_si128(invalid, _mm_and_si128(equal(before, 0xE0), from80To9F));
        invalid = _mm_or_si128(invalid, _mm_and_si128(equal(before, 0xED),
                                                      _mm_andnot_si128(from80To9F, continuation)));
        invalid = _mm_or_si128(invalid, _mm_and_si128(equal(before, 0xF0), from80To8F));
        invalid = _mm_or_si128(invalid, _mm_and_si128(equal(before, 0xF4),
                                                      _mm_andnot_si128(from80To8F, continuation)));
        c.continuations |= mask(continuation) << k;
        c.leads |= mask(_mm_andnot_si128(continuation, high)) << k;
        c.leads3 |= mask(fromE0) << k;
        c.leads4 |= mask(fromF0) << k;
        c.invalid |= mask(invalid) << k;
    }
    return c;
#else
    Utf8Classes c{0, 0, 0, 0, 0};
    for (int k = 0; k < 64; ++k) {
        const unsigned b = p[k];
        const unsigned before = k > 0 ? p[k - 1] : 0;
        const bool continuation = b >= 0x80 && b <= 0xBF;
        const bool invalid = b == 0xC0 || b == 0xC1 || b >= 0xF5 ||
                             (before == 0xE0 && b >= 0x80 && b <= 0x9F) ||
                             (before == 0xED && b >= 0xA0 && b <= 0xBF) ||
                             (before == 0xF0 && b >= 0x80 && b <= 0x8F) ||
                             (before == 0xF4 && b >= 0x90 && b <= 0xBF);
        c.continuations |= quint64(continuation) << k;
        c.leads |= quint64(b >= 0xC0) << k;
        c.leads3 |= quint64(b >= 0xE0) << k;
        c.leads4 |= quint64(b >= 0xF0) << k;
        c.invalid |= quint64(invalid) << k;
    }
    return c;
#endif
}

} // namespace FastPaths
