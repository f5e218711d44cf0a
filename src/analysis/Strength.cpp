#include "analysis/Strength.h"

#include "analysis/Ciphertext.h"
#include "analysis/Solver.h"
#include "analysis/Workers.h"
#include "base/Random.h"
#include "cipher/Cipher.h"
#include "tools/RandomFill.h"

#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace {

QString classCharacters(const FillChoices &ticked)
{
    QString chars;
    auto range = [&](int from, int to) {
        for (int c = from; c <= to; ++c) {
            chars += QChar(char16_t(c));
        }
    };
    if (ticked.lowerCase) {
        range('a', 'z');
    }
    if (ticked.upperCase) {
        range('A', 'Z');
    }
    if (ticked.digits) {
        range('0', '9');
    }
    if (ticked.spaces) {
        chars += QLatin1Char(' ');
    }
    if (ticked.punctuation) {
        chars += QStringLiteral("!\"'(),.:;?");
    }
    if (ticked.special) {
        // Windows-1252 191 to 254 are Latin-1 there, so the code is the character.
        range(191, 254);
    }
    return chars;
}

void sortByWeight(std::vector<CharacterWeight> &weights)
{
    std::stable_sort(weights.begin(), weights.end(),
                     [](const auto &a, const auto &b) { return a.weight > b.weight; });
}

} // namespace

std::vector<CharacterWeight> englishWeights(const FillChoices &choices, const EnglishModel &model)
{
    std::vector<CharacterWeight> weights;
    for (const QChar c : classCharacters(choices)) {
        weights.push_back({c, model.characterFrequency(c)});
    }
    sortByWeight(weights);
    return weights;
}

std::vector<CharacterWeight> foldedEnglishWeights(const EnglishModel &model)
{
    std::vector<CharacterWeight> weights;
    for (int code = 0; code < EnglishModel::kLetters; ++code) {
        weights.push_back({EnglishModel::letter(code), model.frequency(code)});
    }
    sortByWeight(weights);
    return weights;
}

std::vector<int> balancedCellCounts(const std::vector<CharacterWeight> &characters, int cells)
{
    std::vector<int> counts(characters.size(), 0);
    int left = cells;
    for (size_t i = 0; i < characters.size() && left > 0; ++i, --left) {
        counts[i] = 1;
    }
    for (; left > 0; --left) {
        size_t best = 0;
        double bestShare = -1;
        for (size_t i = 0; i < characters.size(); ++i) {
            // Share per cell if the cells stay as they are: a character without a cell has none.
            const double share = counts[i] > 0 ? characters[i].weight / counts[i] : 0;
            if (share > bestShare) {
                bestShare = share;
                best = i;
            }
        }
        if (characters.empty()) {
            break;
        }
        ++counts[best];
    }
    return counts;
}

KeySnapshot balancedKey(const std::vector<CharacterWeight> &characters, QRandomGenerator &random,
                        int cellCount)
{
    const std::vector<int> counts = balancedCellCounts(characters, cellCount);
    std::vector<QString> cells;
    for (size_t i = 0; i < characters.size(); ++i) {
        for (int k = 0; k < counts[i]; ++k) {
            cells.emplace_back(characters[i].character);
        }
    }
    cells.resize(KeyGrid::kCells);
    // Fisher–Yates with the caller's generator: the places, then the legends.
    for (int i = KeyGrid::kCells - 1; i > 0; --i) {
        std::swap(cells[size_t(i)], cells[size_t(random.bounded(i + 1))]);
    }
    QString legend =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    for (qsizetype i = legend.size() - 1; i > 0; --i) {
        std::swap(legend[i], legend[qsizetype(random.bounded(int(i) + 1))]);
    }
    KeySnapshot key;
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        key.cells[size_t(n)] = cells[size_t(n)];
    }
    for (int k = 0; k < KeyGrid::kSide; ++k) {
        key.columns[size_t(k)] = legend[k];
        key.rows[size_t(k)] = legend[k + KeyGrid::kSide];
    }
    return key;
}

double expectedSymbols(const KeyGrid &key, const EnglishModel &model, int length)
{
    // The cells of each letter in scan order; the encoder stops at each match with 1/3.
    std::map<int, int> cellsOf;
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        const QString text = key.cell(n);
        if (text.size() == 1 && EnglishModel::codeOf(text[0]) >= 0) {
            ++cellsOf[EnglishModel::codeOf(text[0])];
        }
    }
    double symbols = 0;
    for (const auto &[code, k] : cellsOf) {
        const double f = model.frequency(code);
        for (int j = 1; j <= k; ++j) {
            const double q = j < k ? std::pow(2.0 / 3, j - 1) / 3 : std::pow(2.0 / 3, k - 1);
            symbols += 1 - std::pow(1 - f * q, length);
        }
    }
    return symbols;
}

double recoveredShare(const QString &solved, const QString &plain)
{
    if (plain.isEmpty()) {
        return 0;
    }
    int right = 0;
    for (qsizetype i = 0; i < std::min(solved.size(), plain.size()); ++i) {
        right += solved[i] == plain[i];
    }
    return double(right) / double(plain.size());
}

namespace {

// The key's figures that need no attack: cells per character and the expected multiplicity.
// Returns how many cells hold one of the model's letters.
int rateCells(const KeyGrid &key, const EnglishModel &model, StrengthResult &result)
{
    int cells = 0;
    QString letters;
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        const QString text = key.cell(n);
        if (text.size() == 1 && EnglishModel::codeOf(text[0]) >= 0) {
            ++cells;
            if (!letters.contains(text[0])) {
                letters += text[0];
            }
        }
    }
    result.cellsPerCharacter = letters.isEmpty() ? 0 : double(cells) / letters.size();
    for (int i = 0; i < 4; ++i) {
        result.multiplicity[i] =
            expectedSymbols(key, model, kMultiplicityLengths[i]) / kMultiplicityLengths[i];
    }
    return cells;
}

// Lengths from 20 characters up, a tenth longer each step, as far as the sample's longest
// piece (and 4,000) allows.
std::vector<int> lengthLadder(const QStringList &pieces)
{
    int longestPiece = 0;
    for (const QString &piece : pieces) {
        longestPiece = std::max(longestPiece, int(piece.size()));
    }
    std::vector<int> ladder;
    for (double l = 20; l <= std::min(4000, longestPiece); l *= 1.1) {
        ladder.push_back(int(std::lround(l)));
    }
    return ladder;
}

// The attacks on one key, by length; a length probed before keeps its attacks.
class Attacks
{
public:
    Attacks(const KeyGrid &key, const EnglishModel &model, const QStringList &pieces,
            const StrengthOptions &options)
        : m_key(key), m_model(model), m_pieces(pieces), m_options(options),
          m_trials(std::max(1, options.trials)), m_threads(std::max(1, options.threads)),
          // Each probe costs at most `trials` attacks, most of them fewer; about eleven probes
          // find both lengths.
          m_most(m_trials * 7)
    {}

    // The first step of the ladder at which `goal` of the attacks succeed, by bisection from
    // `low`; one past the ladder when none does.
    size_t firstReaching(const std::vector<int> &ladder, double goal, size_t low)
    {
        size_t high = ladder.size();
        while (low < high) {
            const size_t mid = (low + high) / 2;
            if (reaches(ladder[mid], goal)) {
                high = mid;
            } else {
                low = mid + 1;
            }
        }
        return low;
    }

    void finish(StrengthResult &result) const
    {
        if (m_options.progress) {
            m_options.progress(m_most, m_most);
        }
        result.longestTried = m_longestTried;
        for (const auto &entry : m_seen) {
            result.rates.push_back(entry.second);
        }
    }

private:
    // Whether at least `goal` of `trials` attacks at `length` succeed. Attacks stop as soon as
    // the answer is sure either way.
    bool reaches(int length, double goal)
    {
        LengthRate &entry = m_seen[length];
        entry.length = length;
        const int need = int(std::ceil(goal * m_trials - 1e-9));
        int launched = entry.trials;
        auto decided = [&] {
            return entry.successes >= need || entry.trials - entry.successes > m_trials - need;
        };
        Workers workers;
        auto attacker = [&](int) {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!decided() && launched < m_trials) {
                const int t = launched++;
                lock.unlock();
                const bool success = attack(length, t);
                lock.lock();
                ++entry.trials;
                entry.successes += success;
                ++m_done;
                workers.wake();
            }
        };
        std::function<void()> report;
        if (m_options.progress) {
            report = [this] {
                std::unique_lock<std::mutex> lock(m_mutex);
                const int done = m_done;
                lock.unlock();
                m_options.progress(done, m_most);
            };
            report();
        }
        workers.run(std::min(m_threads, m_trials), attacker, report);
        m_longestTried = std::max(m_longestTried, length);
        return entry.successes >= need;
    }

    // Attack `t` at `length`: a stretch of the sample, enciphered with the key and solved
    // without it. The seed makes every attack the same on every run.
    bool attack(int length, int t) const
    {
        const quint64 seed = m_options.seed * 1000003ULL + quint64(length) * 7919ULL + quint64(t);
        QRandomGenerator pick(quint32(seed ^ (seed >> 32)));
        QString piece;
        do {
            piece = m_pieces[pick.bounded(int(m_pieces.size()))];
        } while (piece.size() < length);
        const QString plain = piece.mid(pick.bounded(int(piece.size()) - length + 1), length);
        WyRandom draws(seed);
        const QString cipher = encipher(plain, m_key, draws);
        const PairText pairs = readPairs(cipher);
        if (pairs.pairCount() < kMinimumPairs) {
            return false;
        }
        // Against what the key's holder reads: where the key lacks a character, the one before
        // it is written again, and no attack can do better than that.
        const QString read = decipher(cipher, m_key).toLower();
        SolverOptions solver;
        solver.threads = 1;
        solver.timeLimit = m_options.timeLimit;
        solver.seed = seed;
        solver.lacking = lackingRepeats(pairs);
        const SolverResult solved =
            solveHomophonic(pairs.symbols, pairs.symbolCount(), m_model, solver);
        return recoveredShare(solved.plaintext, read) >= kSuccessShare;
    }

    const KeyGrid &m_key;
    const EnglishModel &m_model;
    const QStringList &m_pieces;
    const StrengthOptions &m_options;
    const int m_trials;
    const int m_threads;
    const int m_most;
    std::mutex m_mutex; // guards the entries of m_seen while a probe runs, and m_done
    std::map<int, LengthRate> m_seen;
    int m_done = 0;
    int m_longestTried = 0;
};

} // namespace

StrengthResult rateKey(const KeyGrid &key, const EnglishModel &model, const QString &sample,
                       const StrengthOptions &options)
{
    StrengthResult result;
    const int cells = rateCells(key, model, result);
    const QStringList pieces = sample.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const std::vector<int> ladder = lengthLadder(pieces);
    if (ladder.empty() || cells == 0) {
        return result;
    }
    Attacks attacks(key, model, pieces, options);
    const size_t at50 = attacks.firstReaching(ladder, 0.5, 0);
    if (at50 < ladder.size()) {
        result.n50 = ladder[at50];
        const size_t at90 = attacks.firstReaching(ladder, 0.9, at50);
        if (at90 < ladder.size()) {
            result.n90 = ladder[at90];
        }
    }
    attacks.finish(result);
    return result;
}
