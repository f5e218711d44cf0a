#pragma once

#include "cipher/Cipher.h"
#include "key/KeyGrid.h"

#include <QString>

class Random;

// The cipher written out step by step, the way a naive implementation would: every key box is
// read through the grid at each use, every visited cell goes through positionOf, and the decoder
// runs its four full legend scans per pair. It is the baseline the fast code is measured
// against, and the reference it must agree with.
QString literalEncipher(const QString &plaintext, const KeyGrid &key, Random &random);
QString literalDecipher(const QString &ciphertext, const KeyGrid &key);
