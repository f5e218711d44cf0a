#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// English as the solver scores it: characters over a–z, space and . , ' (30 letters), and the
// cost of each letter after the four before it, -log2 P in eighths of a bit, from 5-grams that
// back off to shorter ones. The table is flat, indexed by five 5-bit letter codes, so a lookup
// is a few shifts and one load.
//
// The letter model, for texts written without word spaces, knows a–z only (26 letters) and
// scores each letter after the five before it: the 6-grams worth keeping sit in a small hash
// table over the same flat 5-gram table, which takes the rest with the backoff added.
class EnglishModel
{
public:
    static constexpr int kLetters = 30;
    static constexpr int kOrder = 5;
    static constexpr int kMaxOrder = 6;
    static constexpr int kCoarseOrder = 4;
    static constexpr int kBits = 5;
    static constexpr uint32_t kTableSize = 1u << (kBits * kOrder);
    // Letter codes in order: a–z, space, '.', ',', '\''.
    static QChar letter(int code);
    // The code of `c` (lower case only); -1 for any other character.
    static int codeOf(QChar c);

    // The model built into the program; loaded on first use (thread-safe).
    static const EnglishModel &builtIn();
    // The letter model built into the program, likewise.
    static const EnglishModel &builtInLetters();
    // A sample of English none of the model was built from, one piece to a line, folded to
    // the 30 letters; the simulated attacks of the strength rating draw their texts from it.
    static const QString &sample();

    // Reads the compact form that scripts/make-english-model.py writes.
    bool load(const QByteArray &bytes, QString &error);

    // 30 for the spaced model, 26 for the letter model; codes are those of letter() either way.
    int letterCount() const { return m_letters; }
    // The letters a window holds: 5, or 6 for the letter model.
    int order() const { return m_order; }
    bool spaced() const { return m_letters == kLetters; }

    const uint8_t *table() const { return m_table.data(); }
    int cost(uint32_t index) const { return m_table[index]; }
    // The model's 4-gram table (four 5-bit codes, 1 MB), for a search's first, rough stage.
    const uint8_t *coarseTable() const { return m_coarse.data(); }
    // The cost of the last letter of the order() letter codes at `p`.
    int windowCost(const uint8_t *p) const
    {
        uint32_t index = (uint32_t(p[0]) << (4 * kBits)) | (uint32_t(p[1]) << (3 * kBits)) |
                         (uint32_t(p[2]) << (2 * kBits)) | (uint32_t(p[3]) << kBits) |
                         uint32_t(p[4]);
        if (m_order == kOrder) {
            return m_table[index];
        }
        index = (index << kBits) | p[5];
        for (uint32_t slot = (index * 0x9e3779b1u) >> m_hashShift;;
             slot = (slot + 1) & m_hashMask) {
            const uint64_t entry = m_hash[slot];
            if (uint32_t(entry) == index) {
                return int(entry >> 32);
            }
            if (uint32_t(entry) == kEmpty) {
                const int backedOff = m_table[index & (kTableSize - 1)] + m_backoff;
                return backedOff < 255 ? backedOff : 255;
            }
        }
    }
    // What held-out English costs under this model, in bits a letter: the yardstick a solution's
    // score is measured against when two models are compared.
    double englishBits() const { return m_englishBits; }
    // The share of each letter in English running text.
    double frequency(int code) const { return m_frequency[size_t(code)]; }
    // The share of a character in the unfolded texts (upper case, digits and marks
    // included); 0 for characters they never use.
    double characterFrequency(QChar c) const;

    // Folds spaced text (as foldEnglish gives it) to what this model reads.
    QString foldForModel(QStringView folded) const;

private:
    static constexpr uint32_t kEmpty = 0xffffffffu;
    bool loadLetters(const QByteArray &payload, int backoff, QString &error);
    void measureEnglish();

    int m_letters = kLetters;
    int m_order = kOrder;
    int m_backoff = 0;
    double m_englishBits = 0;
    std::vector<uint8_t> m_table;
    // The kept 6-grams: index in the low 32 bits, cost above; open addressing.
    std::vector<uint64_t> m_hash;
    uint32_t m_hashMask = 0;
    int m_hashShift = 32;
    std::vector<uint8_t> m_coarse; // the 4-grams, flat
    std::array<double, kLetters> m_frequency{};
    std::vector<std::pair<QChar, double>> m_characters;
};

// Folds a text as the model's texts were folded: lower case over the 30 letters, typographic
// apostrophes made plain, other characters dropped, white space and runs of spaces made one
// space.
QString foldEnglish(QStringView text);
