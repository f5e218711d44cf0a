#pragma once

#include "key/KeyGrid.h"

#include <QString>

class Random;

struct EncipherResult {
    QString ciphertext;
    // The last cell the scan visited (Transmute's x and y are left there); -1 when nothing was
    // scanned.
    int lastVisitedCell = -1;
};

// Enciphers `plaintext` with `key`, drawing from `random` exactly as the encoder does: for every
// visited cell an order draw and a space draw, and for a matching cell a stop draw.
EncipherResult encipher(const QString &plaintext, const KeyGrid &key, Random &random);

// Deciphers `ciphertext` with `key`: pairs of legend characters, the space as the only separator.
QString decipher(const QString &ciphertext, const KeyGrid &key);

// Case forcing: upper first, then lower (the menu never ticks both).
QString forceCase(const QString &text, bool upper, bool lower);
