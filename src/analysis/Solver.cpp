#include "analysis/Solver.h"

#include "analysis/Workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

constexpr int kBits = EnglishModel::kBits;

// splitmix64 for the search's own draws: fast, and seeded per thread.
class FastRandom
{
public:
    explicit FastRandom(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        quint64 z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in 0 … n − 1.
    int below(int n) { return int(((next() >> 32) * quint64(n)) >> 32); }
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    quint64 m_state;
};

// -ln(u) for u spread evenly over (0, 1): the acceptance test without a logarithm per move.
struct ExpTable {
    float value[1 << 16];
    ExpTable()
    {
        for (int i = 0; i < (1 << 16); ++i) {
            value[i] = float(-std::log((i + 0.5) / 65536.0));
        }
    }
};
const ExpTable &expTable()
{
    static const ExpTable table;
    return table;
}

} // namespace

SolverState::SolverState(const std::vector<int> &symbols, int symbolCount,
                         const EnglishModel &model, bool coarse)
    : m_model(&model), m_table(coarse ? model.coarseTable() : model.table()),
      m_order(coarse ? EnglishModel::kCoarseOrder : model.order()),
      m_plain(symbols.size(), 0), m_key(size_t(symbolCount), 0)
{
    const int n = int(symbols.size());
    const int windows = std::max(0, n - m_order + 1);
    m_windowCost.assign(size_t(windows), 0);
    // Positions of each symbol.
    m_posStart.assign(size_t(symbolCount) + 1, 0);
    for (const int s : symbols) {
        ++m_posStart[size_t(s) + 1];
    }
    for (int s = 0; s < symbolCount; ++s) {
        m_posStart[size_t(s) + 1] += m_posStart[size_t(s)];
    }
    m_positions.resize(symbols.size());
    std::vector<int> fill(m_posStart.begin(), m_posStart.end() - 1);
    for (int i = 0; i < n; ++i) {
        m_positions[size_t(fill[size_t(symbols[size_t(i)])]++)] = i;
    }
    // The windows each symbol touches, each once.
    m_winStart.assign(size_t(symbolCount) + 1, 0);
    std::vector<int> mark(size_t(windows), -1);
    for (int s = 0; s < symbolCount; ++s) {
        for (int k = m_posStart[size_t(s)]; k < m_posStart[size_t(s) + 1]; ++k) {
            const int p = m_positions[size_t(k)];
            for (int w = std::max(0, p - m_order + 1); w <= std::min(p, windows - 1);
                 ++w) {
                if (mark[size_t(w)] != s) {
                    mark[size_t(w)] = s;
                    m_windows.push_back(w);
                }
            }
        }
        m_winStart[size_t(s) + 1] = int(m_windows.size());
    }
    size_t most = 0;
    for (int s = 0; s < symbolCount; ++s) {
        most = std::max(most, size_t(m_winStart[size_t(s) + 1] - m_winStart[size_t(s)]));
    }
    m_trialCost.resize(most);
    m_countTable.assign(symbols.size() + 1, 0);
    for (size_t count = 2; count < m_countTable.size(); ++count) {
        m_countTable[count] = int(std::lround(8 * double(count) * std::log2(double(count))));
    }
}

uint32_t SolverState::windowIndex(int w) const
{
    const uint8_t *p = m_plain.data() + w;
    return (uint32_t(p[0]) << (4 * kBits)) | (uint32_t(p[1]) << (3 * kBits)) |
           (uint32_t(p[2]) << (2 * kBits)) | (uint32_t(p[3]) << kBits) | uint32_t(p[4]);
}

int SolverState::windowCost(int w) const
{
    // The flat tables straight, without the letter model's hash probe.
    if (m_order == EnglishModel::kCoarseOrder) {
        const uint8_t *p = m_plain.data() + w;
        return m_table[(uint32_t(p[0]) << (3 * kBits)) | (uint32_t(p[1]) << (2 * kBits)) |
                       (uint32_t(p[2]) << kBits) | uint32_t(p[3])];
    }
    return m_order == EnglishModel::kOrder ? m_table[windowIndex(w)]
                                           : m_model->windowCost(m_plain.data() + w);
}

std::vector<int> SolverState::letterCounts() const
{
    std::vector<int> counts(EnglishModel::kLetters, 0);
    for (const uint8_t c : m_plain) {
        ++counts[c];
    }
    return counts;
}

qint64 SolverState::countCost(const std::vector<int> &counts) const
{
    qint64 cost = 0;
    for (const int n : counts) {
        cost += countTerm(n);
    }
    return cost;
}

void SolverState::setKey(const std::vector<uint8_t> &key)
{
    m_key = key;
    for (size_t i = 0; i < m_key.size(); ++i) {
        for (int k = m_posStart[i]; k < m_posStart[i + 1]; ++k) {
            m_plain[size_t(m_positions[size_t(k)])] = m_key[i];
        }
    }
    m_cost = 0;
    for (int w = 0; w < int(m_windowCost.size()); ++w) {
        m_windowCost[size_t(w)] = uint8_t(windowCost(w));
        m_cost += m_windowCost[size_t(w)];
    }
    m_letterCount = letterCounts();
    m_countCost = countCost(m_letterCount);
    m_trialSymbol = -1;
}

qint64 SolverState::fullCost() const
{
    qint64 cost = 0;
    for (int w = 0; w < int(m_windowCost.size()); ++w) {
        cost += windowCost(w);
    }
    return cost + countCost(letterCounts());
}

int SolverState::tryMove(int symbol, int letter)
{
    const size_t s = size_t(symbol);
    const uint8_t l = uint8_t(letter);
    const int *pos = m_positions.data();
    for (int k = m_posStart[s], end = m_posStart[s + 1]; k < end; ++k) {
        m_plain[size_t(pos[k])] = l;
    }
    int delta = 0;
    const int *win = m_windows.data() + m_winStart[s];
    const int count = m_winStart[s + 1] - m_winStart[s];
    uint8_t *trial = m_trialCost.data();
    for (int k = 0; k < count; ++k) {
        const int w = win[k];
        const uint8_t c = uint8_t(windowCost(w));
        trial[k] = c;
        delta += int(c) - int(m_windowCost[size_t(w)]);
    }
    const int from = m_key[s];
    m_trialCountDelta = 0;
    if (from != letter) {
        const int k = m_posStart[s + 1] - m_posStart[s];
        m_trialCountDelta = countTerm(m_letterCount[size_t(from)] - k) +
                            countTerm(m_letterCount[l] + k) -
                            countTerm(m_letterCount[size_t(from)]) - countTerm(m_letterCount[l]);
    }
    m_trialSymbol = symbol;
    m_trialLetter = letter;
    m_trialDelta = delta;
    return delta + m_trialCountDelta;
}

void SolverState::commit()
{
    const size_t s = size_t(m_trialSymbol);
    const int *win = m_windows.data() + m_winStart[s];
    const int count = m_winStart[s + 1] - m_winStart[s];
    for (int k = 0; k < count; ++k) {
        m_windowCost[size_t(win[k])] = m_trialCost[size_t(k)];
    }
    const int k = m_posStart[s + 1] - m_posStart[s];
    m_letterCount[m_key[s]] -= k;
    m_letterCount[size_t(m_trialLetter)] += k;
    m_countCost += m_trialCountDelta;
    m_key[s] = uint8_t(m_trialLetter);
    m_cost += m_trialDelta;
    m_trialSymbol = -1;
}

void SolverState::revert()
{
    const size_t s = size_t(m_trialSymbol);
    const uint8_t l = m_key[s];
    for (int k = m_posStart[s], end = m_posStart[s + 1]; k < end; ++k) {
        m_plain[size_t(m_positions[size_t(k)])] = l;
    }
    m_trialSymbol = -1;
}

QString SolverState::plaintext() const
{
    QString text;
    text.reserve(qsizetype(m_plain.size()));
    for (const uint8_t c : m_plain) {
        text += EnglishModel::letter(c);
    }
    return text;
}

namespace {

using Clock = std::chrono::steady_clock;

struct Shared {
    explicit Shared(const std::atomic<bool> *cancel) : workers(cancel) {}

    Workers workers;
    std::mutex mutex;
    std::atomic<int> restarts{0};
    qint64 bestCost = std::numeric_limits<qint64>::max();
    qint64 bestModelCost = 0; // the model's part of it
    std::vector<uint8_t> bestKey;
    int agreeing = 0;
    std::vector<std::vector<uint8_t>> found; // every restart's key
    Clock::time_point deadline;
    // The symbols a move may change, and each symbol's held letter or -1.
    std::vector<int> free;
    std::vector<int> fixed;

    bool over() const
    {
        return workers.stopped() || Clock::now() >= deadline || workers.cancelled();
    }
};

// One restart: anneal from a random key on `search`, then climb on `state` until no single move
// helps. The search scores with the model's 4-grams, whose table sits in the cache and whose
// landscape has fewer traps; the climb with the model's full order (5- or 6-grams).
void anneal(SolverState &search, SolverState &state, const EnglishModel &model, FastRandom &random,
            Shared &shared, std::vector<uint8_t> &bestKey, qint64 &bestCost)
{
    const int symbols = state.symbolCount();
    const int letters = model.letterCount();
    // Letters drawn by their English shares, so the start is already text-like in its counts.
    std::vector<double> cumulative(static_cast<size_t>(letters));
    double sum = 0;
    for (int c = 0; c < letters; ++c) {
        sum += model.frequency(c);
        cumulative[size_t(c)] = sum;
    }
    std::vector<uint8_t> key(static_cast<size_t>(symbols));
    for (auto &letter : key) {
        const double u = random.unit() * sum;
        letter =
            uint8_t(std::lower_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin());
        letter = std::min<uint8_t>(letter, uint8_t(letters - 1));
    }
    for (size_t s = 0; s < shared.fixed.size(); ++s) {
        if (shared.fixed[s] >= 0) {
            key[s] = uint8_t(shared.fixed[s]);
        }
    }
    const int movable = int(shared.free.size());
    search.setKey(key);
    bestKey = key;
    bestCost = search.cost();

    // Tuned on the held-out texts (bench_solver): a hot start that lets most letters move,
    // cooled geometrically to where only small losses pass.
    const bool spaced = model.spaced();
    // Without word spaces the traps are deeper, and the search is made longer.
    const qint64 iterations = movable > 0 ? qint64(symbols) * (spaced ? 5000 : 40000) : 0;
    const double startTemperature = spaced ? 80 : 160; // eighths of a bit
    const double endTemperature = 3;
    const float *minusLog = expTable().value;
    // While annealing without word spaces, letter counts far from English's cost extra
    // (chi-square against the shares, weighted): without it a text of little but e, s and t is
    // a trap the search falls into and rarely leaves. Word spaces keep the spaced model out of it.
    const double weight = spaced ? 0 : 8;
    const double pairs = state.pairCount();
    std::vector<double> expected(static_cast<size_t>(letters));
    std::vector<double> counts(static_cast<size_t>(letters), 0);
    for (int c = 0; c < letters; ++c) {
        expected[size_t(c)] = std::max(0.5, pairs * model.frequency(c) / sum);
    }
    for (int s = 0; s < symbols; ++s) {
        counts[key[size_t(s)]] += state.occurrences(s);
    }
    const auto skew = [&](int c, double count) {
        const double d = count - expected[size_t(c)];
        return d * d / expected[size_t(c)];
    };
    double temperature = startTemperature;
    const double ratio = std::pow(endTemperature / startTemperature, 1024.0 / double(iterations));
    for (qint64 it = 0; it < iterations; ++it) {
        if ((it & 1023) == 0) {
            temperature = startTemperature * std::pow(ratio, double(it / 1024));
            // A move costs as much as its symbol occurs, so on a long text a block of them can
            // take a while: the limit is looked at every block.
            if (shared.over()) {
                break;
            }
        }
        const quint64 r = random.next();
        const int symbol = shared.free[size_t(((r >> 32) * quint64(movable)) >> 32)];
        const int from = search.key()[size_t(symbol)];
        int letter = int(((r & 0xffff) * quint64(letters - 1)) >> 16);
        if (letter >= from) {
            ++letter;
        }
        double delta = search.tryMove(symbol, letter);
        const double k = search.occurrences(symbol);
        if (weight > 0) {
            delta += weight * (skew(from, counts[size_t(from)] - k) -
                               skew(from, counts[size_t(from)]) +
                               skew(letter, counts[size_t(letter)] + k) -
                               skew(letter, counts[size_t(letter)]));
        }
        if (delta <= 0 || delta < temperature * minusLog[(r >> 16) & 0xffff]) {
            counts[size_t(from)] -= k;
            counts[size_t(letter)] += k;
            search.commit();
            if (search.cost() < bestCost) {
                bestCost = search.cost();
                bestKey = search.key();
            }
        } else {
            search.revert();
        }
    }
    // Climb from the best key of the run.
    state.setKey(bestKey);
    const auto timeIsUp = [&shared] { return shared.over(); };
    for (bool better = true; better && !timeIsUp();) {
        better = false;
        for (int s = 0; s < symbols && !timeIsUp(); ++s) {
            if (!shared.fixed.empty() && shared.fixed[size_t(s)] >= 0) {
                continue;
            }
            int bestLetter = -1;
            int bestDelta = 0;
            for (int l = 0; l < letters; ++l) {
                if (l == state.key()[size_t(s)]) {
                    continue;
                }
                const int delta = state.tryMove(s, l);
                state.revert();
                if (delta < bestDelta) {
                    bestDelta = delta;
                    bestLetter = l;
                }
            }
            if (bestLetter >= 0) {
                state.tryMove(s, bestLetter);
                state.commit();
                better = true;
            }
        }
    }
    bestKey = state.key();
    bestCost = state.cost();
}

} // namespace

SolverResult solveHomophonic(const std::vector<int> &givenSymbols, int givenCount,
                             const EnglishModel &model, const SolverOptions &options)
{
    // The repeats of a lacking character are scored as a symbol of their own, the last.
    const bool lacking = !options.lacking.empty();
    std::vector<int> scoredSymbols;
    if (lacking) {
        scoredSymbols = givenSymbols;
        for (const int p : options.lacking) {
            scoredSymbols[size_t(p)] = givenCount;
        }
    }
    const std::vector<int> &symbols = lacking ? scoredSymbols : givenSymbols;
    const int symbolCount = givenCount + (lacking ? 1 : 0);
    const auto start = Clock::now();
    Shared shared(options.cancel);
    shared.deadline = start + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(options.timeLimit));
    shared.fixed = options.fixed;
    shared.fixed.resize(options.fixed.empty() ? 0 : size_t(symbolCount), -1);
    for (int s = 0; s < symbolCount; ++s) {
        if (shared.fixed.empty() || shared.fixed[size_t(s)] < 0) {
            shared.free.push_back(s);
        }
    }
    auto work = [&](int index) {
        FastRandom random(options.seed * 0x2545f4914f6cdd1dULL +
                          quint64(index) * 0x9e3779b97f4a7c15ULL + 1);
        SolverState state(symbols, symbolCount, model);
        SolverState coarse(symbols, symbolCount, model, true);
        std::vector<uint8_t> key;
        qint64 cost = 0;
        while (!shared.workers.stopped()) {
            anneal(coarse, state, model, random, shared, key, cost);
            std::lock_guard<std::mutex> lock(shared.mutex);
            // Restarts agree when their texts differ in at most 1 % of the places: a rare
            // symbol may come out either way without the text being any less solved.
            auto agrees = [&](const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
                int differing = 0;
                for (size_t s = 0; s < a.size(); ++s) {
                    if (a[s] != b[s]) {
                        differing += state.occurrences(int(s));
                    }
                }
                return differing * 100 <= state.pairCount();
            };
            shared.found.push_back(key);
            if (cost < shared.bestCost) {
                shared.bestCost = cost;
                shared.bestModelCost = state.modelCost();
                shared.bestKey = key;
                shared.agreeing = 0;
                for (const auto &other : shared.found) {
                    shared.agreeing += agrees(other, key);
                }
            } else if (agrees(key, shared.bestKey)) {
                ++shared.agreeing;
            }
            shared.restarts.fetch_add(1);
            if (shared.agreeing >= options.agreement || shared.over()) {
                shared.workers.stop();
            }
        }
    };
    auto seconds = [&] {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    const int windows = std::max(1, int(symbols.size()) - model.order() + 1);
    std::function<void()> report;
    if (options.progress) {
        report = [&] {
            SolverProgress progress;
            {
                std::lock_guard<std::mutex> lock(shared.mutex);
                progress.restarts = shared.restarts;
                progress.bestCost =
                    shared.bestKey.empty() ? 0 : double(shared.bestModelCost) / 8 / windows;
            }
            progress.seconds = seconds();
            options.progress(progress);
        };
    }
    shared.workers.run(std::max(1, options.threads), work, report);
    SolverResult result;
    result.key = shared.bestKey;
    if (lacking && !result.key.empty()) {
        result.lacking = result.key.back();
        result.key.pop_back();
    }
    result.plaintext.reserve(qsizetype(givenSymbols.size()));
    for (const int s : givenSymbols) {
        result.plaintext += EnglishModel::letter(result.key.empty() ? 0 : result.key[size_t(s)]);
    }
    result.bitsPerCharacter = double(shared.bestModelCost) / 8 / windows;
    result.restarts = shared.restarts;
    result.agreeing = shared.agreeing;
    result.cancelled = shared.workers.cancelled();
    result.seconds = seconds();
    return result;
}

double modelBitsPerCharacter(const EnglishModel &model, QStringView text)
{
    qint64 cost = 0;
    qint64 windows = 0;
    uint32_t index = 0;
    int run = 0; // letters since the last line break
    constexpr uint32_t mask = EnglishModel::kTableSize - 1;
    for (const QChar c : text) {
        const int code = EnglishModel::codeOf(c);
        if (code < 0) {
            run = 0;
            continue;
        }
        index = ((index << kBits) | uint32_t(code)) & mask;
        if (++run >= EnglishModel::kOrder) {
            cost += model.cost(index);
            ++windows;
        }
    }
    return windows > 0 ? double(cost) / 8 / double(windows) : 0;
}

namespace {

// A normalised score up to this is English (held-out texts of 200 characters score 0.9–1.2).
constexpr double kEnglishLike = 1.25;

double normalisedScore(const SolverResult &result, const EnglishModel &model)
{
    return model.englishBits() > 0 ? result.bitsPerCharacter / model.englishBits() : 0;
}

} // namespace

ModelSolve solveWithModel(const std::vector<int> &symbols, int symbolCount, ModelChoice choice,
                          const SolverOptions &options)
{
    // The letter model needs six pairs, and knows no space or mark that a pair is held to.
    const int letterCount = EnglishModel::builtInLetters().letterCount();
    const bool lettersFit =
        int(symbols.size()) >= EnglishModel::kMaxOrder &&
        std::none_of(options.fixed.begin(), options.fixed.end(),
                     [letterCount](int code) { return code >= letterCount; });
    if (choice == ModelChoice::Auto && lettersFit) {
        // The spaced model first, briefly or until two restarts agree: when it finds English
        // the text has word spaces. Otherwise the letter model, and the one whose score is
        // nearer what English scores under it wins: text with word spaces scored as letters,
        // or letters scored as spaced text, stays far from English either way.
        const auto start = Clock::now();
        const EnglishModel &spaced = EnglishModel::builtIn();
        const EnglishModel &letters = EnglishModel::builtInLetters();
        SolverOptions probe = options;
        probe.agreement = 2;
        probe.timeLimit =
            std::min(options.timeLimit / 4, std::max(0.5, 0.001 * double(symbols.size())));
        const SolverResult asSpaced = solveHomophonic(symbols, symbolCount, spaced, probe);
        SolverResult asLetters;
        if (normalisedScore(asSpaced, spaced) > kEnglishLike) {
            // The letter model's full search, for a while: on text without spaces its restarts
            // soon agree, on spaced text that the spaced model found hard they rarely do.
            probe.agreement = options.agreement;
            probe.timeLimit = std::min(options.timeLimit / 2, std::max(5.0, options.timeLimit / 6));
            asLetters = solveHomophonic(symbols, symbolCount, letters, probe);
            if (asLetters.agreeing >= options.agreement &&
                normalisedScore(asLetters, letters) < normalisedScore(asSpaced, spaced)) {
                ModelSolve out;
                out.model = &letters;
                out.result = asLetters;
                out.result.restarts += asSpaced.restarts;
                out.result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
                out.normalised = normalisedScore(out.result, letters);
                return out;
            }
        }
        SolverOptions rest = options;
        const double spent = std::chrono::duration<double>(Clock::now() - start).count();
        rest.timeLimit = std::max(0.0, options.timeLimit - spent);
        ModelSolve out;
        out.model = &spaced;
        out.result = solveHomophonic(symbols, symbolCount, spaced, rest);
        // The probe may have found more than what the time left allowed.
        if (out.result.key.empty() || asSpaced.bitsPerCharacter < out.result.bitsPerCharacter) {
            out.result.key = asSpaced.key;
            out.result.plaintext = asSpaced.plaintext;
            out.result.bitsPerCharacter = asSpaced.bitsPerCharacter;
        }
        out.result.seconds += spent;
        out.result.restarts += asSpaced.restarts + asLetters.restarts;
        out.normalised = normalisedScore(out.result, spaced);
        // Letters that never agreed may still be nearer English than spaced text never found.
        if (!asLetters.key.empty() && normalisedScore(asLetters, letters) < out.normalised) {
            const int restarts = out.result.restarts;
            const double seconds = out.result.seconds;
            out.model = &letters;
            out.result = asLetters;
            out.result.restarts = restarts;
            out.result.seconds = seconds;
            out.normalised = normalisedScore(asLetters, letters);
        }
        return out;
    }
    ModelSolve out;
    out.model = choice == ModelChoice::Letters && lettersFit ? &EnglishModel::builtInLetters()
                                                             : &EnglishModel::builtIn();
    out.result = solveHomophonic(symbols, symbolCount, *out.model, options);
    out.normalised = normalisedScore(out.result, *out.model);
    return out;
}
