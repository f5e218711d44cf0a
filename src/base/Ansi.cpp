/*
 * Converts between UTF-16 text and Windows-1252 bytes. Both directions share one table for
 * 0x80..0x9F: byteOf() searches it for canEncode() and encode(), decodeByte() indexes it, and
 * every other byte equals its code point.
 */
#include "Ansi.h"

namespace {

// Unicode of bytes 0x80..0x9F; the undefined ones keep their own number.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte of `ch`, or -1.
int byteOf(char16_t ch)
{
    // U+0080..U+009F must go through the table: U+0081 is found there and keeps its number, but
    // U+0080 gives -1, since byte 0x80 belongs to U+20AC.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
        return ch;
    }
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == ch) {
            return 0x80 + i;
        }
    }
    return -1;
}

} // namespace

namespace Ansi {

bool canEncode(QChar ch)
{
    return byteOf(ch.unicode()) >= 0;
}

bool canEncode(const QString &text)
{
    // A character beyond the 16-bit range fails here, as neither of its surrogates has a byte.
    for (QChar ch : text) {
        if (!canEncode(ch)) {
            return false;
        }
    }
    return true;
}

QByteArray encode(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = text.at(i);
        const int b = byteOf(ch.unicode());
        out.append(static_cast<char>(b >= 0 ? b : '?'));
        // A character beyond the 16-bit range is one character, written as one '?'.
        if (ch.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            ++i;
        }
    }
    return out;
}

QChar decodeByte(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0) {
        return QChar(kHigh[byte - 0x80]);
    }
    return QChar(static_cast<char16_t>(byte));
}

QString decode(const QByteArray &bytes)
{
    // One code unit for each byte, so the loop fills the whole uninitialised string.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (char b : bytes) {
        *dst++ = decodeByte(static_cast<unsigned char>(b));
    }
    return out;
}

} // namespace Ansi
