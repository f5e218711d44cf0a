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
class EnglishModel
{
public:
    static constexpr int kLetters = 30;
    static constexpr int kOrder = 5;
    static constexpr int kBits = 5;
    static constexpr uint32_t kTableSize = 1u << (kBits * kOrder);
    // Letter codes in order: a–z, space, '.', ',', '\''.
    static QChar letter(int code);
    // The code of `c` (lower case only); -1 for any other character.
    static int codeOf(QChar c);

    // The model built into the program; loaded on first use (thread-safe).
    static const EnglishModel &builtIn();
    // A sample of English none of the model was built from, one piece to a line, folded to
    // the 30 letters; the simulated attacks of the strength rating draw their texts from it.
    static const QString &sample();

    // Reads the compact form that scripts/make-english-model.py writes.
    bool load(const QByteArray &bytes, QString &error);

    const uint8_t *table() const { return m_table.data(); }
    int cost(uint32_t index) const { return m_table[index]; }
    // The share of each letter in English running text.
    double frequency(int code) const { return m_frequency[size_t(code)]; }
    // The share of a character in the unfolded texts (upper case, digits and marks
    // included); 0 for characters they never use.
    double characterFrequency(QChar c) const;

private:
    std::vector<uint8_t> m_table;
    std::array<double, kLetters> m_frequency{};
    std::vector<std::pair<QChar, double>> m_characters;
};

// Folds a text as the model's texts were folded: lower case over the 30 letters, typographic
// apostrophes made plain, other characters dropped, white space and runs of spaces made one
// space.
QString foldEnglish(QStringView text);
