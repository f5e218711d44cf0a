// Arbitrary keys (any texts: empty, several characters, repeated legends) and ciphertexts into
// the decoder. It must never crash, and it must give what the plain step-by-step reading of the
// ciphertext gives: the fast decoder indexes the legends, the literal one compares every box.
#include "Literal.h"
#include "cipher/Cipher.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// A small alphabet makes legends repeat and ciphertext characters hit them; the odd ones are
// there because they are the characters an index by code unit gets wrong first.
QChar charOf(uint8_t byte)
{
    static const char16_t kOdd[] = {u' ',   u'\n',  u'\r',  u'\t',  0x0000, 0x20AC,
                                    0xD800, 0xDFFF, 0xFFFF, 0x00FF, 0x0100, 0x7FFF};
    constexpr unsigned kOddCount = sizeof(kOdd) / sizeof(kOdd[0]);
    const unsigned pick = byte % 32u;
    if (pick < kOddCount) {
        return QChar(kOdd[pick]);
    }
    return QChar(char16_t(u'A' + (pick - kOddCount)));
}

QString textOf(FuzzedDataProvider &in, size_t length)
{
    QString text;
    for (size_t i = 0; i < length; ++i) {
        text += charOf(in.ConsumeIntegral<uint8_t>());
    }
    return text;
}

// Mostly single characters, sometimes empty or longer.
size_t lengthOf(FuzzedDataProvider &in, size_t longest)
{
    const uint8_t b = in.ConsumeIntegral<uint8_t>();
    if (b < 160) {
        return 1;
    }
    if (b < 200) {
        return 0;
    }
    return 2 + (b - 200) % (longest - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    KeySnapshot key;
    qsizetype longestCell = 0;
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        key.setCell(n, textOf(in, lengthOf(in, 8)));
        longestCell = std::max(longestCell, key.cell(n).size());
    }
    for (int j = 0; j < KeyGrid::kSide; ++j) {
        key.setColumn(j, textOf(in, lengthOf(in, 3)));
    }
    for (int j = 0; j < KeyGrid::kSide; ++j) {
        key.setRow(j, textOf(in, lengthOf(in, 3)));
    }
    const QString ciphertext = textOf(in, in.remaining_bytes());

    const QString plain = decipher(ciphertext, key);

    // Each pair appends exactly one cell, and a pair takes two characters that are not spaces.
    const qsizetype nonSpace = ciphertext.size() - ciphertext.count(QLatin1Char(' '));
    if (plain.size() > (nonSpace / 2) * longestCell) {
        __builtin_trap();
    }
    if (plain != literalDecipher(ciphertext, key)) {
        __builtin_trap();
    }
    return 0;
}
