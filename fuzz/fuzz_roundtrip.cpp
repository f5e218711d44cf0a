// Encipher, then decipher, with a key whose 22 legend characters are distinct single characters
// other than the space and whose cells hold one character each. Deciphering must give the
// plaintext back, except that a character standing in no cell comes back as the last earlier
// character that did stand in one (the encoder repeats its code), or not at all before the first.
#include "base/Random.h"
#include "cipher/Cipher.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// Cells and plaintext share this alphabet so most characters find a cell; the bytes from 0xC0
// up give characters that the cells hold only rarely.
QChar charOf(uint8_t byte)
{
    static const char16_t kOdd[] = {u' ',   u'\n',  u'\r',  u'\t',  0x0000, 0x20AC,
                                    0xD800, 0xDFFF, 0xFFFF, 0x00FF, 0x0100, 0x7FFF};
    constexpr unsigned kOddCount = sizeof(kOdd) / sizeof(kOdd[0]);
    if (byte >= 0xC0) {
        return QChar(char16_t(0x4E00 + byte));
    }
    const unsigned pick = byte % 32u;
    if (pick < kOddCount) {
        return QChar(kOdd[pick]);
    }
    return QChar(char16_t(u'A' + (pick - kOddCount)));
}

// Legend characters: anything but the space, each used once.
QChar legendOf(uint8_t byte, QSet<char16_t> &used)
{
    char16_t ch = char16_t(byte);
    while (ch == u' ' || used.contains(ch)) {
        ch = char16_t(ch + 1); // 256 candidates and 22 legends: this ends
    }
    used.insert(ch);
    return QChar(ch);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    WyRandom random(in.ConsumeIntegral<uint64_t>());

    KeySnapshot key;
    QSet<char16_t> used;
    for (int j = 0; j < KeyGrid::kSide; ++j) {
        key.setColumn(j, QString(legendOf(in.ConsumeIntegral<uint8_t>(), used)));
    }
    for (int j = 0; j < KeyGrid::kSide; ++j) {
        key.setRow(j, QString(legendOf(in.ConsumeIntegral<uint8_t>(), used)));
    }
    QSet<char16_t> inCells;
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        const QChar ch = charOf(in.ConsumeIntegral<uint8_t>());
        key.setCell(n, QString(ch));
        inCells.insert(ch.unicode());
    }
    QString plaintext;
    while (in.remaining_bytes() > 0) {
        plaintext += charOf(in.ConsumeIntegral<uint8_t>());
    }

    QString expected;
    QChar last;
    bool matched = false;
    for (QChar ch : plaintext) {
        if (inCells.contains(ch.unicode())) {
            last = ch;
            matched = true;
        }
        if (matched) {
            expected += last;
        }
    }

    const QString ciphertext = encipher(plaintext, key, random);
    if (decipher(ciphertext, key) != expected) {
        __builtin_trap();
    }
    return 0;
}
