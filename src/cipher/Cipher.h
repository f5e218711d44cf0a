#pragma once

#include "key/KeyGrid.h"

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

// Enciphers `plaintext` with `key`, drawing from `random` exactly as the encoder does: for every
// visited cell an order draw and a space draw, and for a matching cell a stop draw.
QString encipher(const QString &plaintext, const KeyGrid &key, Random &random);

// Deciphers `ciphertext` with `key`: pairs of legend characters, the space as the only separator.
QString decipher(const QString &ciphertext, const KeyGrid &key);

// Case forcing: upper first, then lower (the menu never ticks both).
QString forceCase(const QString &text, bool upper, bool lower);
