// Bytes cut into blocks at arbitrary places, as a stream is read: the text decoded block by
// block, and then deciphered and enciphered piece by piece, must be what the whole input gives
// at once; the bytes deciphered straight to bytes must give what the text gives; and the decoder
// must call UTF-8 invalid exactly where Qt's own decoder does.
#include "base/ByteText.h"
#include "base/Random.h"
#include "cipher/Cipher.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QStringDecoder>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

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
    const bool ansi = in.ConsumeBool();
    std::vector<size_t> cuts;
    for (int n = in.ConsumeIntegralInRange<int>(0, 6); n > 0; --n) {
        cuts.push_back(in.ConsumeIntegralInRange<size_t>(0, 4096));
    }
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    const TextEncoding encoding = ansi ? TextEncoding::Windows1252 : TextEncoding::Utf8;

    TextDecoder whole(encoding);
    QString wholeText;
    const bool wholeOk =
        whole.decode(bytes.data(), qsizetype(bytes.size()), wholeText) && whole.finish();

    TextDecoder pieces(encoding);
    QString pieceText;
    bool pieceOk = true;
    size_t at = 0;
    for (size_t cut : cuts) {
        cut = std::min(cut, bytes.size());
        if (cut < at || !pieceOk) {
            continue;
        }
        pieceOk = pieces.decode(bytes.data() + at, qsizetype(cut - at), pieceText);
        at = cut;
    }
    pieceOk = pieceOk &&
              pieces.decode(bytes.data() + at, qsizetype(bytes.size() - at), pieceText) &&
              pieces.finish();
    check(wholeOk == pieceOk);
    check(whole.errorOffset() == pieces.errorOffset());
    if (!wholeOk) {
        check(!ansi);
        check(whole.errorOffset() >= 0 && whole.errorOffset() < qint64(bytes.size()));
    }
    if (!ansi) {
        // Stateless: an input that ends inside a character is an error there too.
        QStringDecoder qt(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString qtText = qt(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        Q_UNUSED(qtText);
        check(qt.hasError() == !wholeOk);
    }

    // The bytes deciphered straight to bytes, cut at the same places: what the text gives, or an
    // error at the same byte.
    const KeySnapshot &key = defaultKey();
    TextDecoder input(encoding);
    ByteDecoder direct(key, encoding);
    QByteArray directOut;
    bool directOk = true;
    at = 0;
    for (size_t cut : cuts) {
        cut = std::min(cut, bytes.size());
        if (cut < at || !directOk) {
            continue;
        }
        directOk = direct.decipher(input, bytes.data() + at, qsizetype(cut - at), directOut);
        at = cut;
    }
    directOk = directOk &&
               direct.decipher(input, bytes.data() + at, qsizetype(bytes.size() - at), directOut) &&
               input.finish();
    check(directOk == wholeOk);
    check(input.errorOffset() == whole.errorOffset());

    if (!wholeOk) {
        return 0;
    }
    check(wholeText == pieceText);
    QByteArray expected;
    encodeText(decipher(wholeText, key), encoding, expected);
    check(directOut == expected);

    // The same text through the engine, cut at the same places in its code units.
    const QString plain = decipher(wholeText, key);
    Decoder decoder(key);
    WyRandom a(size);
    WyRandom b(size);
    const QString cipher = encipher(wholeText, key, a);
    Encoder encoder(key, b);
    QString plainPieces;
    QString cipherPieces;
    qsizetype from = 0;
    for (size_t cut : cuts) {
        const qsizetype to = std::min<qsizetype>(qsizetype(cut), wholeText.size());
        if (to < from) {
            continue;
        }
        decoder.decipher(QStringView(wholeText).mid(from, to - from), plainPieces);
        encoder.encipher(QStringView(wholeText).mid(from, to - from), cipherPieces);
        from = to;
    }
    decoder.decipher(QStringView(wholeText).mid(from), plainPieces);
    encoder.encipher(QStringView(wholeText).mid(from), cipherPieces);
    check(plainPieces == plain);
    check(cipherPieces == cipher);
    check(a.next() == b.next());
    return 0;
}
