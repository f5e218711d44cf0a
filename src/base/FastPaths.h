#pragma once

// Every hand-written step of the program (inline assembly, SSE2, and AVX2 where the processor
// has it), each beside the plain C++ it stands for and gives exactly the same result as. Building
// with the CMake option QUILLMOOR_PORTABLE selects the plain C++ everywhere, so that path is
// compiled and tested on x86-64 too. Private to the core's sources: no public header includes it.

#include <QtGlobal>

#if !defined(QUILLMOOR_PORTABLE) && defined(__GNUC__) && defined(__x86_64__)
#define QUILLMOOR_ASM_X86_64 1
#endif
#if !defined(QUILLMOOR_PORTABLE) && defined(__SSE2__)
#define QUILLMOOR_SSE2 1
#include <emmintrin.h>
#endif
// AVX2 is not in the baseline the program is built for: the steps that use it are compiled for
// it alone, and the callers choose them at run time by hasAvx2().
#if defined(QUILLMOOR_SSE2) && defined(QUILLMOOR_ASM_X86_64)
#define QUILLMOOR_AVX2 1
#define QUILLMOOR_TARGET_AVX2 __attribute__((target("avx2,bmi")))
#include <immintrin.h>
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

// `high`: bit k set when p[k] is 0x80 or above, as ByteClasses::high has it.
inline Utf8Classes utf8Classes64(const unsigned char *p, quint64 high)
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
    // The leads are the high bytes that are not below a bound: worked out on the whole
    // window's masks at the end, in a step or two rather than in each 16 bytes.
    quint64 belowE0 = 0;
    quint64 belowF0 = 0;
    __m128i previousChunk = _mm_setzero_si128();
    for (int k = 0; k < 64; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
        // Each byte's predecessor; none for the first byte of the window.
        const __m128i before =
            _mm_or_si128(_mm_slli_si128(v, 1), _mm_srli_si128(previousChunk, 15));
        previousChunk = v;
        const __m128i continuation = below(v, 0xC0);
        const __m128i from80To8F = below(v, 0x90);
        const __m128i from80To9F = below(v, 0xA0);
        const __m128i fromF5 = _mm_andnot_si128(below(v, 0xF5), below(v, 0));
        const __m128i c0c1 = equal(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFE))), 0xC0);
        __m128i invalid = _mm_or_si128(fromF5, c0c1);
        invalid = _mm_or_si128(invalid, _mm_and_si128(equal(before, 0xE0), from80To9F));
        invalid = _mm_or_si128(invalid, _mm_and_si128(equal(before, 0xED),
                                                      _mm_andnot_si128(from80To9F, continuation)));
        invalid = _mm_or_si128(invalid, _mm_and_si128(equal(before, 0xF0), from80To8F));
        invalid = _mm_or_si128(invalid, _mm_and_si128(equal(before, 0xF4),
                                                      _mm_andnot_si128(from80To8F, continuation)));
        c.continuations |= mask(continuation) << k;
        belowE0 |= mask(below(v, 0xE0)) << k;
        belowF0 |= mask(below(v, 0xF0)) << k;
        c.invalid |= mask(invalid) << k;
    }
    c.leads = high & ~c.continuations;
    c.leads3 = high & ~belowE0;
    c.leads4 = high & ~belowF0;
    return c;
#else
    Q_UNUSED(high);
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

// The classes of 64 bytes, by the steps above.
struct Baseline {
    static ByteClasses bytes(const unsigned char *p) { return byteClasses64(p); }
    static Utf8Classes utf8(const unsigned char *p, quint64 high) { return utf8Classes64(p, high); }
};

#ifdef QUILLMOOR_AVX2
// The processor has AVX2 (and BMI1, which the code compiled for it may use), and the environment
// variable QUILLMOOR_NO_AVX2 is not set: with it, the SSE2 steps are used, to be tested and
// measured on such a processor too.
inline bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                            !qEnvironmentVariableIsSet("QUILLMOOR_NO_AVX2");
    return has;
}

namespace detail {
QUILLMOOR_TARGET_AVX2 inline quint64 mask64(__m256i low, __m256i high)
{
    return quint64(static_cast<quint32>(_mm256_movemask_epi8(low))) |
           (quint64(static_cast<quint32>(_mm256_movemask_epi8(high))) << 32);
}
QUILLMOOR_TARGET_AVX2 inline __m256i load32(const unsigned char *p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}
QUILLMOOR_TARGET_AVX2 inline __m256i bytes32(char b)
{
    return _mm256_set1_epi8(b);
}
// A table of 16 bytes in both halves, for _mm256_shuffle_epi8.
QUILLMOOR_TARGET_AVX2 inline __m256i table16(const unsigned char (&t)[16])
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t)));
}
// Signed compares, as in utf8Classes64.
QUILLMOOR_TARGET_AVX2 inline __m256i below(__m256i v, int b)
{
    return _mm256_cmpgt_epi8(bytes32(static_cast<char>(b)), v);
}
QUILLMOOR_TARGET_AVX2 inline __m256i highNibbles(__m256i v)
{
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), bytes32(0x0F));
}
QUILLMOOR_TARGET_AVX2 inline __m256i lowNibbles(__m256i v)
{
    return _mm256_and_si256(v, bytes32(0x0F));
}

// byteClasses64 in two steps of 32 bytes.
QUILLMOOR_TARGET_AVX2 inline ByteClasses byteClasses64Avx2(const unsigned char *p)
{
    const __m256i low = load32(p);
    const __m256i high = load32(p + 32);
    const __m256i space = bytes32(' ');
    const __m256i cr = bytes32('\r');
    return ByteClasses{mask64(_mm256_cmpeq_epi8(low, space), _mm256_cmpeq_epi8(high, space)),
                       mask64(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr)),
                       mask64(low, high)};
}

// The bytes of utf8Classes64's `invalid` among the 32 in `v`, whose predecessors are the 32 in
// `before`. Each nibble indexes a table of bits, one bit for each fault, and a byte is invalid
// when a bit stands in all the tables of a product: the byte alone (C0 and C1; F5..FF, its high
// nibble by its low one), or the lead before it by the high nibble of the byte (E0 then 80..9F,
// ED then A0..BF, F0 then 80..8F, F4 then 90..BF).
QUILLMOOR_TARGET_AVX2 inline __m256i invalid32(__m256i v, __m256i before)
{
    // One bit for each fault: C0 or C1; F5..FF; and the lead E0, ED, F0 or F4 before a byte
    // out of its range.
    enum : unsigned char { C0C1 = 0x01, F5On = 0x02, E0 = 0x04, ED = 0x08, F0 = 0x10, F4 = 0x20 };
    // 8x to Bx after the leads; Cx and Fx alone, with their low nibbles.
    static const unsigned char kByteHigh[16] = {
        0, 0, 0, 0, 0, 0, 0, 0, E0 | F0, E0 | F4, ED | F4, ED | F4, C0C1, 0, 0, F5On};
    static const unsigned char kByteLow[16] = {C0C1, C0C1, 0,    0,    0,    F5On, F5On, F5On,
                                               F5On, F5On, F5On, F5On, F5On, F5On, F5On, F5On};
    static const unsigned char kLeadHigh[16] = {0, 0, 0, 0, 0, 0, 0,       0,
                                                0, 0, 0, 0, 0, 0, E0 | ED, F0 | F4};
    static const unsigned char kLeadLow[16] = {E0 | F0, 0, 0, 0, F4, 0,  0, 0,
                                               0,       0, 0, 0, 0,  ED, 0, 0};
    const __m256i lead =
        _mm256_and_si256(_mm256_shuffle_epi8(table16(kLeadHigh), highNibbles(before)),
                         _mm256_shuffle_epi8(table16(kLeadLow), lowNibbles(before)));
    const __m256i faults = _mm256_and_si256(
        _mm256_shuffle_epi8(table16(kByteHigh), highNibbles(v)),
        _mm256_or_si256(_mm256_shuffle_epi8(table16(kByteLow), lowNibbles(v)), lead));
    return _mm256_cmpeq_epi8(faults, _mm256_setzero_si256()); // set where the byte is sound
}

// utf8Classes64 in two steps of 32 bytes.
QUILLMOOR_TARGET_AVX2 inline Utf8Classes utf8Classes64Avx2(const unsigned char *p, quint64 high)
{
    const __m256i low = load32(p);
    const __m256i upper = load32(p + 32);
    // Each byte's predecessor; none for the first byte of the window.
    const __m256i lowBefore =
        _mm256_alignr_epi8(low, _mm256_permute2x128_si256(low, low, 0x08), 15);
    const __m256i upperBefore =
        _mm256_alignr_epi8(upper, _mm256_permute2x128_si256(low, upper, 0x21), 15);
    Utf8Classes c{0, 0, 0, 0, 0};
    c.continuations = mask64(below(low, 0xC0), below(upper, 0xC0));
    c.leads = high & ~c.continuations;
    c.leads3 = high & ~mask64(below(low, 0xE0), below(upper, 0xE0));
    c.leads4 = high & ~mask64(below(low, 0xF0), below(upper, 0xF0));
    c.invalid = ~mask64(invalid32(low, lowBefore), invalid32(upper, upperBefore));
    return c;
}
} // namespace detail

// The classes of 64 bytes by AVX2: to be called from code compiled for it.
struct Avx2 {
    QUILLMOOR_TARGET_AVX2 static ByteClasses bytes(const unsigned char *p)
    {
        return detail::byteClasses64Avx2(p);
    }
    QUILLMOOR_TARGET_AVX2 static Utf8Classes utf8(const unsigned char *p, quint64 high)
    {
        return detail::utf8Classes64Avx2(p, high);
    }
};
#endif

} // namespace FastPaths
