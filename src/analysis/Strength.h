#pragma once

#include "analysis/EnglishModel.h"
#include "key/KeyGrid.h"

#include <QChar>
#include <QString>

#include <functional>
#include <vector>

class QRandomGenerator;
struct FillChoices;

struct CharacterWeight {
    QChar character;
    double weight = 0;
};

// The characters of the ticked classes with their shares in English text, the most frequent
// first.
std::vector<CharacterWeight> englishWeights(const FillChoices &choices, const EnglishModel &model);
// The 30 letters the model knows (a–z, space, . , ') with their shares.
std::vector<CharacterWeight> foldedEnglishWeights(const EnglishModel &model);

// How many cells each character gets: one each while cells remain (the most frequent first),
// then every further cell to the character whose share per cell is then highest.
std::vector<int> balancedCellCounts(const std::vector<CharacterWeight> &characters,
                                    int cells = KeyGrid::kCells);

// A key with `cells` cells in proportion to `characters`' weights, on random places (the rest
// empty), and 22 different random letters and digits as legends.
KeySnapshot balancedKey(const std::vector<CharacterWeight> &characters, QRandomGenerator &random,
                        int cells = KeyGrid::kCells);

struct StrengthOptions {
    int trials = 16;       // attacks per length tried
    int threads = 1;       // attacks run side by side
    double timeLimit = 10; // seconds per attack, one thread each
    quint64 seed = 0;
    // Called from the calling thread after each attack: done, and the most there can be.
    std::function<void(int, int)> progress;
};

struct LengthRate {
    int length = 0;
    int trials = 0;
    int successes = 0; // attacks that got at least 95 % of the characters right
};

struct StrengthResult {
    // Ciphertext lengths (in characters) at which half and nine in ten attacks succeed;
    // 0 when even the longest text tried is not enough.
    int n50 = 0;
    int n90 = 0;
    int longestTried = 0;
    // Cells that hold one of the model's letters, per such letter the key holds.
    double cellsPerCharacter = 0;
    // Expected symbols ÷ characters at 100, 200, 500 and 1,000 characters of English.
    double multiplicity[4] = {};
    std::vector<LengthRate> rates;
};

inline constexpr int kMultiplicityLengths[4] = {100, 200, 500, 1000};
// A recovered text counts as a success from this share of right characters on.
inline constexpr double kSuccessShare = 0.95;

// The expected number of different symbols in `length` characters of English under `key`,
// from the letters' shares and the encoder's choice among a character's cells.
double expectedSymbols(const KeyGrid &key, const EnglishModel &model, int length);

// Attacks with the solver on pieces of `sample` enciphered with `key`, at lengths found by
// bisection, until N50 and N90 are known.
StrengthResult rateKey(const KeyGrid &key, const EnglishModel &model, const QString &sample,
                       const StrengthOptions &options);

// The share of `solved` that equals `plain` at the same place.
double recoveredShare(const QString &solved, const QString &plain);
