// Arbitrary ciphertexts into the analysis's reader and statistics. It must never crash, it must
// find as many pairs as the decoder reads in the text without its line breaks, and a legend split
// it finds must put the two characters of every symbol on different sides.
#include "analysis/Ciphertext.h"
#include "cipher/Cipher.h"
#include "key/KeyGrid.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// A small alphabet, so pairs repeat and circles close; the space and the line break are the two
// characters the reader treats apart.
QChar charOf(uint8_t byte)
{
    const unsigned pick = byte % 16u;
    if (pick == 0) {
        return QLatin1Char(' ');
    }
    if (pick == 1) {
        return QLatin1Char('\n');
    }
    return QChar(char16_t(u'a' + (pick - 2)));
}

// Every cell one character, so the decoder writes one character per pair it reads.
const KeySnapshot &countingKey()
{
    static const KeySnapshot key = [] {
        KeySnapshot k;
        for (auto &cell : k.cells) {
            cell = QStringLiteral("x");
        }
        return k;
    }();
    return key;
}

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    QString text;
    while (in.remaining_bytes() > 0 && text.size() < 4096) {
        text += charOf(in.ConsumeIntegral<uint8_t>());
    }
    const PairText pairs = readPairs(text);
    const CiphertextStats stats = analyzeCiphertext(pairs);
    check(stats.pairs <= text.size() / 2);
    check(stats.symbols <= stats.pairs);
    // The decoder reads layout as characters; the analysis skips it.
    QString bare = text;
    bare.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).remove(QLatin1Char('\t'));
    check(decipher(bare, countingKey()).size() == stats.pairs);
    qint64 counted = 0;
    for (const auto &entry : stats.counts) {
        counted += entry.second;
    }
    check(counted == stats.pairs);
    if (stats.legends.possible) {
        for (const auto &chars : pairs.symbolChars) {
            const bool firstLeft = stats.legends.first.contains(chars.first);
            const bool secondLeft = stats.legends.first.contains(chars.second);
            check(firstLeft != secondLeft);
        }
        QString columns;
        QString rows;
        if (fitLegends(stats.legends, KeyGrid::kSide, columns, rows)) {
            check(columns.size() <= KeyGrid::kSide && rows.size() <= KeyGrid::kSide);
            for (const auto &chars : pairs.symbolChars) {
                check(columns.contains(chars.first) != columns.contains(chars.second));
                check(rows.contains(chars.first) != rows.contains(chars.second));
            }
        }
    }
    return 0;
}
