#pragma once

#include "analysis/EnglishModel.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// One guess at the letters of a homophonic ciphertext and its cost under the English model,
// kept up to date move by move: a move gives one symbol a new letter, and only the 5-gram
// windows that hold one of that symbol's positions are scored again.
class SolverState
{
public:
    // `coarse`: scored with the model's 4-grams instead, for a search's first stage.
    SolverState(const std::vector<int> &symbols, int symbolCount, const EnglishModel &model,
                bool coarse = false);

    int pairCount() const { return int(m_plain.size()); }
    int symbolCount() const { return int(m_key.size()); }
    // Sets every symbol's letter and scores the whole text.
    void setKey(const std::vector<uint8_t> &key);
    const std::vector<uint8_t> &key() const { return m_key; }
    // The cost of the text under the current key (lower is more English), kept by the moves:
    // the model's and the letter counts'. A letter standing n times costs n log2 n bits more:
    // what the symbols cost, up to a constant, given the letters they stand for, where a letter
    // written through more symbols makes each of them rarer. Without it the model alone gains
    // by writing a rare symbol as a common letter, and a text comes out with too many e's.
    qint64 cost() const { return m_cost + m_countCost; }
    // The model's part alone, in eighths of a bit.
    qint64 modelCost() const { return m_cost; }
    // The same as cost(), counted afresh from the whole text.
    qint64 fullCost() const;

    // Puts `letter` on `symbol` for trial and returns the change of cost; follow it with
    // commit() or revert() before the next trial.
    int tryMove(int symbol, int letter);
    void commit();
    void revert();

    // How often each symbol stands in the text.
    int occurrences(int symbol) const
    {
        return m_posStart[size_t(symbol) + 1] - m_posStart[size_t(symbol)];
    }
    QString plaintext() const;

private:
    uint32_t windowIndex(int w) const;
    int windowCost(int w) const;
    int countTerm(int count) const { return m_countTable[size_t(count)]; }
    // Each letter's count in the current text, and what those counts cost.
    std::vector<int> letterCounts() const;
    qint64 countCost(const std::vector<int> &counts) const;

    const EnglishModel *m_model;
    const uint8_t *m_table;
    int m_order;
    std::vector<uint8_t> m_plain; // the letter at each position
    std::vector<uint8_t> m_key;   // the letter of each symbol
    // Per symbol, its positions and the windows they touch (start positions), side by side.
    std::vector<int> m_posStart, m_positions, m_winStart, m_windows;
    std::vector<uint8_t> m_windowCost; // the current cost of each window
    std::vector<uint8_t> m_trialCost;
    qint64 m_cost = 0;
    // The letter counts' part: each letter's count, the cost of a count in eighths of a bit
    // (rounded), and their sum.
    std::vector<int> m_letterCount;
    std::vector<int> m_countTable;
    qint64 m_countCost = 0;
    int m_trialCountDelta = 0;
    int m_trialSymbol = -1;
    int m_trialLetter = 0;
    int m_trialDelta = 0;
};

struct SolverProgress {
    int restarts = 0;
    double bestCost = 0; // bits per character
    double seconds = 0;
};

struct SolverOptions {
    int threads = 1;
    double timeLimit = 10; // seconds
    quint64 seed = 0;
    // Stop once this many restarts have found the best solution so far.
    int agreement = 3;
    // Called about five times a second from the calling thread while the search runs.
    std::function<void(const SolverProgress &)> progress;
    // When it turns true the search ends as at the time limit, with the best key so far.
    const std::atomic<bool> *cancel = nullptr;
    // The letter code each symbol is held to through the search, or -1 for a free symbol; empty
    // when every symbol is free.
    std::vector<int> fixed;
    // The positions whose pair stands for a character the key lacks (lackingRepeats): they are
    // scored as one symbol of their own, whose letter the search finds.
    std::vector<int> lacking;
};

struct SolverResult {
    std::vector<uint8_t> key; // the letter code of each symbol
    QString plaintext;        // one letter per pair
    double bitsPerCharacter = 0;
    int restarts = 0;
    // How many restarts ended on the best solution (it included), give or take 1 % of the text.
    int agreeing = 0;
    bool cancelled = false;
    double seconds = 0;
    // The letter the search gave the repeats it took for a character the key lacks, or -1 when
    // it took them for what they read as.
    int lacking = -1;
};

// The fewest pairs the solver works on: one 5-gram window.
inline constexpr int kMinimumPairs = EnglishModel::kOrder;

// What the model makes of `text` (pieces one to a line, folded to its letters), in the bits per
// character the solver reports: English's own score, to hold a solution's against.
double modelBitsPerCharacter(const EnglishModel &model, QStringView text);

// Simulated annealing from random keys, restarted on `threads` threads until the time limit or
// until enough restarts agree on the best solution. The pairs of `options.lacking` are scored
// as one symbol of their own; the text still gives each pair its symbol's letter, as the key's
// holder reads it.
SolverResult solveHomophonic(const std::vector<int> &symbols, int symbolCount,
                             const EnglishModel &model, const SolverOptions &options);

// Which English a solve scores with: word-spaced text, letters only, or whichever fits better.
enum class ModelChoice { Auto, Spaced, Letters };

struct ModelSolve {
    SolverResult result;
    const EnglishModel *model = nullptr; // the model the result was scored with
    // The result's score over what held-out English scores under that model: about 1 for
    // English, well above for letters that only resemble it.
    double normalised = 0;
};

// solveHomophonic with the built-in model `choice` names. Auto searches with the spaced model
// briefly, and when that finds no English, with the letter model (which needs six pairs at
// least) for a while; letters whose restarts agree and score nearer English win, otherwise the
// spaced search goes on, and the better of the two normalised scores is kept.
ModelSolve solveWithModel(const std::vector<int> &symbols, int symbolCount, ModelChoice choice,
                          const SolverOptions &options);
