/*
 * Decodes UTF-8 or Windows-1252 input block by block into UTF-16 with uniform line ends, and
 * encodes text back to bytes. Characters pass through put(), which settles line ends, except for
 * runs of ASCII without a CR, which are copied straight. Carried bytes, the CR flag and the offset
 * live on between calls, so blocks must come in input order, with finish() last. The first error
 * is kept and ends decoding.
 */
#include "ByteText.h"

#include "Ansi.h"
#include "FastPaths.h"

#include <array>
#include <cstring>

namespace {

constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kCarriageReturn = u'\r';
constexpr char32_t kParagraphSeparator = 0x2029;
constexpr char32_t kByteOrderMark = 0xFEFF;

// Length of the UTF-8 character that starts at `p`, with its code point in `ch`; 0 when the
// `available` bytes are a valid beginning that needs more; -1 when they cannot be UTF-8.
// Overlong forms, surrogates and code points past U+10FFFF are refused.
int utf8Sequence(const unsigned char *p, qsizetype available, char32_t &ch)
{
    const unsigned char lead = p[0];
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could only begin overlong forms. An ASCII byte also ends in -1, so callers must
    // deal with those before they come here.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        ch = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        ch = lead & 0x0F;
        // Only the second byte has a narrower range: E0 80..9F would be below U+0800, and ED
        // A0..BF would be surrogates.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        ch = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        // Tested byte by byte, so a short piece that is already wrong is refused at once: E0 80
        // gives -1, while E0 A0 gives 0.
        if (i >= available) {
            return 0;
        }
        const unsigned char b = p[i];
        if (b < low || b > high) {
            return -1;
        }
        low = 0x80;
        high = 0xBF;
        ch = (ch << 6) | (b & 0x3F);
    }
    return length;
}

const std::array<char16_t, 256> &windows1252Table()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            t[static_cast<size_t>(b)] = Ansi::decodeByte(static_cast<unsigned char>(b)).unicode();
        }
        return t;
    }();
    return table;
}

// Eight ASCII bytes, none of them a CR: they pass unchanged.
bool plainAsciiWord(const unsigned char *p)
{
    quint64 w = 0;
    std::memcpy(&w, p, sizeof(w));
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kHighBits = 0x8080808080808080ULL;
    // The xor turns each CR into a zero byte, and the next step is nonzero exactly when the word
    // holds a zero byte.
    const quint64 cr = w ^ (kOnes * kCarriageReturn);
    const bool hasCr = ((cr - kOnes) & ~cr & kHighBits) != 0;
    return (w & kHighBits) == 0 && !hasCr;
}

// A byte order mark that opens the input is no part of the text; `endOffset` is where the
// character ends.
bool openingByteOrderMark(char32_t ch, qint64 endOffset)
{
    // The mark takes three bytes, so it ends at offset 3 only when it comes first; a later U+FEFF
    // stays in the text.
    return ch == kByteOrderMark && endOffset == 3;
}

} // namespace

bool parseTextEncoding(QStringView name, TextEncoding &encoding)
{
    const QString n = name.toString().toLower();
    if (n == QLatin1String("utf-8") || n == QLatin1String("utf8")) {
        encoding = TextEncoding::Utf8;
        return true;
    }
    if (n == QLatin1String("windows-1252") || n == QLatin1String("cp1252")) {
        encoding = TextEncoding::Windows1252;
        return true;
    }
    return false;
}

void TextDecoder::put(char32_t ch, char16_t *&dst)
{
    if (ch == kCarriageReturn) {
        *dst++ = kLineFeed;
        // The line feed is written without waiting for the next character, which may be in another
        // block; the flag then drops an LF that follows.
        m_afterCr = true;
        return;
    }
    const bool afterCr = m_afterCr;
    // Cleared before the test, so only one LF is dropped: CR LF LF gives two line feeds.
    m_afterCr = false;
    if (ch == kLineFeed && afterCr) {
        return;
    }
    if (ch == kParagraphSeparator) {
        *dst++ = kLineFeed;
    } else if (ch >= 0x10000) {
        *dst++ = static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10));
        *dst++ = static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF));
    } else {
        *dst++ = static_cast<char16_t>(ch);
    }
}

bool TextDecoder::decodeUtf8(const unsigned char *p, const unsigned char *end, char16_t *&dst)
{
    const unsigned char *const begin = p;
    // A character the previous block began is finished first.
    while (m_carryLength > 0 && p < end) {
        // One byte at a time until the character is whole or wrong, which is settled by the fourth
        // byte at the latest, so m_carry cannot overflow.
        m_carry[m_carryLength++] = *p++;
        char32_t ch = 0;
        const int length = utf8Sequence(m_carry, m_carryLength, ch);
        if (length < 0) {
            // The error is placed at the character's first byte, in an earlier block. With
            // m_offset 100, two bytes carried and the first new one bad, this is 100 - (3 - 1) =
            // 98.
            m_errorOffset = m_offset - (m_carryLength - (p - begin));
            return false;
        }
        if (length > 0) {
            m_carryLength = 0;
            if (!openingByteOrderMark(ch, m_offset + (p - begin))) {
                put(ch, dst);
            }
        }
    }
    while (p < end) {
        // Sixteen ASCII bytes without a CR at a time.
        if (!m_afterCr && end - p >= 16 && FastPaths::widenAscii16(p, kCarriageReturn, dst)) {
            dst += 16;
            p += 16;
            continue;
        }
        if (!m_afterCr && end - p >= 8 && plainAsciiWord(p)) {
            for (int i = 0; i < 8; ++i) {
                dst[i] = p[i];
            }
            dst += 8;
            p += 8;
            continue;
        }
        if (*p < 0x80) {
            put(*p++, dst);
            continue;
        }
        char32_t ch = 0;
        const int length = utf8Sequence(p, end - p, ch);
        if (length < 0) {
            m_errorOffset = m_offset + (p - begin);
            return false;
        }
        if (length == 0) {
            // At most three bytes are left here, since a fourth would have settled the character.
            m_carryLength = static_cast<int>(end - p);
            std::memcpy(m_carry, p, static_cast<size_t>(m_carryLength));
            break;
        }
        p += length;
        if (!openingByteOrderMark(ch, m_offset + (p - begin))) {
            put(ch, dst);
        }
    }
    return true;
}

bool TextDecoder::decode(const char *bytes, qsizetype size, QString &out)
{
    if (m_errorOffset >= 0) {
        return false;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    // Each byte gives at most one code unit, except a four-byte character finished here.
    const qsizetype old = out.size();
    out.resize(old + size + 2);
    // Taken after the resize, which may move the string's storage.
    char16_t *const start = reinterpret_cast<char16_t *>(out.data()) + old;
    char16_t *dst = start;
    bool ok = true;
    if (m_encoding == TextEncoding::Utf8) {
        ok = decodeUtf8(p, p + size, dst);
    } else {
        // Every byte has an entry, so this branch cannot fail.
        const std::array<char16_t, 256> &table = windows1252Table();
        for (qsizetype i = 0; i < size; ++i) {
            put(table[p[i]], dst);
        }
    }
    // Cuts the string to what was written; after an error, the text before the bad character stays
    // in `out`.
    out.resize(old + (dst - start));
    // Must follow the decoding, which counts its offsets from the start of the block.
    m_offset += size;
    return ok;
}

bool TextDecoder::finish()
{
    if (m_errorOffset >= 0) {
        return false;
    }
    if (m_carryLength > 0) {
        // m_offset already includes the carried bytes: input of 10 bytes that ends with two of
        // them reports 8.
        m_errorOffset = m_offset - m_carryLength;
        return false;
    }
    return true;
}

void encodeText(const QString &text, TextEncoding encoding, QByteArray &out)
{
    if (encoding == TextEncoding::Utf8) {
        out += text.toUtf8();
    } else {
        out += Ansi::encode(text);
    }
}
