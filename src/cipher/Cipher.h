#pragma once

#include "base/ByteText.h"
#include "key/KeyGrid.h"

#include <QByteArray>

#include <QString>
#include <QStringView>

#include <memory>

class Random;

// The encoder, fed a text piece by piece. Pieces fed one after another encipher exactly as their
// concatenation would in one run: the generator and the code repeated for a character that stands
// in no cell carry over. The key is copied once, when the encoder is made.
class Encoder
{
public:
    Encoder(const KeyGrid &key, Random &random);
    ~Encoder();
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    // Appends the ciphertext of the next piece of the text to `out`.
    void encipher(QStringView plaintext, QString &out);
    // Begins a new text: there is no earlier code to repeat. The generator goes on.
    void startText();

    struct Tables; // the key's lookup tables, private to the engine

private:
    std::unique_ptr<const Tables> m_tables;
    Random &m_random;
    int m_code = -1; // index of the current code in the tables; -1 before the first match
};

// The decoder, fed a ciphertext piece by piece; a pair split between two pieces is read as one,
// and the column and row indices carry over from pair to pair.
class Decoder
{
public:
    explicit Decoder(const KeyGrid &key);
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    // Appends the plaintext of the next piece of the ciphertext to `out`.
    void decipher(QStringView ciphertext, QString &out);
    // Begins a new text: indices back to 0, and a first character still waiting is dropped.
    void startText();

    struct Tables; // the key's lookup tables, private to the engine

private:
    std::unique_ptr<const Tables> m_tables;
    int m_column = 0;
    int m_row = 0;
    int m_first = -1; // the first character of a pair not yet complete; -1 when none
};

// The decoder from bytes to bytes, for streams: ciphertext bytes (UTF-8 or Windows-1252) in, the
// plaintext's bytes in the same encoding out, exactly as a TextDecoder, a Decoder and encodeText
// in a row give them, but without the text in between. When every legend character is printable
// ASCII (as in every key the random legends make), runs of bytes are deciphered straight from
// the input; the rest goes through the TextDecoder that the caller hands in, which also keeps
// the offsets for its error reports.
class ByteDecoder
{
public:
    ByteDecoder(const KeyGrid &key, TextEncoding encoding);
    ~ByteDecoder();
    ByteDecoder(const ByteDecoder &) = delete;
    ByteDecoder &operator=(const ByteDecoder &) = delete;

    // Whether this is the decoder to use for `key`: it reads runs of the input straight (every
    // legend character is printable ASCII; otherwise it would go through the text all along,
    // slower than the text's own path) and gives what the text gives (no cell holds half of a
    // surrogate pair, which the text can join with the half in the next cell).
    static bool suits(const KeyGrid &key);

    // Appends the plaintext bytes of the next `size` ciphertext bytes to `out`. False, as
    // TextDecoder::decode, at the first byte that is not valid in the encoding; what `out`
    // then holds of this call is to be thrown away.
    bool decipher(TextDecoder &input, const char *bytes, qsizetype size, QByteArray &out);

    struct Tables; // the key's lookup tables, private to the engine

private:
    std::unique_ptr<const Tables> m_tables;
    bool m_utf8;
    unsigned m_at = 0; // the column index in the low four bits, the row index in the high four
    int m_first = -1;  // the first character of a pair not yet complete; -1 when none
    QString m_units;   // what went through the TextDecoder, a piece at a time
};

// Enciphers `plaintext` with `key`, drawing from `random` exactly as the encoder does: for every
// visited cell an order draw and a space draw, and for a matching cell a stop draw.
QString encipher(const QString &plaintext, const KeyGrid &key, Random &random);

// Deciphers `ciphertext` with `key`: pairs of legend characters, the space as the only separator.
QString decipher(const QString &ciphertext, const KeyGrid &key);
