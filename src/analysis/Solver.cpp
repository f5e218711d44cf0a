#include "analysis/Solver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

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
                         const EnglishModel &model)
    : m_table(model.table()), m_plain(symbols.size(), 0), m_key(size_t(symbolCount), 0)
{
    const int n = int(symbols.size());
    const int windows = std::max(0, n - EnglishModel::kOrder + 1);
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
            for (int w = std::max(0, p - EnglishModel::kOrder + 1); w <= std::min(p, windows - 1);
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
}

uint32_t SolverState::windowIndex(int w) const
{
    const uint8_t *p = m_plain.data() + w;
    return (uint32_t(p[0]) << (4 * kBits)) | (uint32_t(p[1]) << (3 * kBits)) |
           (uint32_t(p[2]) << (2 * kBits)) | (uint32_t(p[3]) << kBits) | uint32_t(p[4]);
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
        m_windowCost[size_t(w)] = m_table[windowIndex(w)];
        m_cost += m_windowCost[size_t(w)];
    }
    m_trialSymbol = -1;
}

qint64 SolverState::fullCost() const
{
    qint64 cost = 0;
    for (int w = 0; w < int(m_windowCost.size()); ++w) {
        cost += m_table[windowIndex(w)];
    }
    return cost;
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
        const uint8_t c = m_table[windowIndex(w)];
        trial[k] = c;
        delta += int(c) - int(m_windowCost[size_t(w)]);
    }
    m_trialSymbol = symbol;
    m_trialLetter = letter;
    m_trialDelta = delta;
    return delta;
}

void SolverState::commit()
{
    const size_t s = size_t(m_trialSymbol);
    const int *win = m_windows.data() + m_winStart[s];
    const int count = m_winStart[s + 1] - m_winStart[s];
    for (int k = 0; k < count; ++k) {
        m_windowCost[size_t(win[k])] = m_trialCost[size_t(k)];
    }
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
    std::mutex mutex;
    std::condition_variable done;
    std::atomic<bool> stop{false};
    std::atomic<int> restarts{0};
    int running = 0; // guarded by the mutex
    qint64 bestCost = std::numeric_limits<qint64>::max();
    std::vector<uint8_t> bestKey;
    int agreeing = 0;
    std::vector<std::vector<uint8_t>> found; // every restart's key
    Clock::time_point deadline;
    const std::atomic<bool> *cancel = nullptr;
    // The symbols a move may change, and each symbol's held letter or -1.
    std::vector<int> free;
    std::vector<int> fixed;

    bool over() const
    {
        return stop.load(std::memory_order_relaxed) || Clock::now() >= deadline ||
               (cancel && cancel->load(std::memory_order_relaxed));
    }
};

// One restart: anneal from a random key, then climb until no single move helps.
void anneal(SolverState &state, const EnglishModel &model, FastRandom &random, Shared &shared,
            std::vector<uint8_t> &bestKey, qint64 &bestCost)
{
    const int symbols = state.symbolCount();
    // Letters drawn by their English shares, so the start is already text-like in its counts.
    std::vector<double> cumulative(EnglishModel::kLetters);
    double sum = 0;
    for (int c = 0; c < EnglishModel::kLetters; ++c) {
        sum += model.frequency(c);
        cumulative[size_t(c)] = sum;
    }
    std::vector<uint8_t> key(static_cast<size_t>(symbols));
    for (auto &letter : key) {
        const double u = random.unit() * sum;
        letter =
            uint8_t(std::lower_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin());
        letter = std::min<uint8_t>(letter, EnglishModel::kLetters - 1);
    }
    for (size_t s = 0; s < shared.fixed.size(); ++s) {
        if (shared.fixed[s] >= 0) {
            key[s] = uint8_t(shared.fixed[s]);
        }
    }
    const int movable = int(shared.free.size());
    state.setKey(key);
    bestKey = key;
    bestCost = state.cost();

    // Tuned on the held-out texts (bench_solver): a hot start that lets most letters move,
    // cooled geometrically to where only small losses pass.
    const qint64 iterations = movable > 0 ? qint64(symbols) * 5000 : 0;
    const double startTemperature = 80; // eighths of a bit
    const double endTemperature = 3;
    const float *minusLog = expTable().value;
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
        int letter = int(((r & 0xffff) * (EnglishModel::kLetters - 1)) >> 16);
        if (letter >= state.key()[size_t(symbol)]) {
            ++letter;
        }
        const int delta = state.tryMove(symbol, letter);
        if (delta <= 0 || double(delta) < temperature * minusLog[(r >> 16) & 0xffff]) {
            state.commit();
            if (state.cost() < bestCost) {
                bestCost = state.cost();
                bestKey = state.key();
            }
        } else {
            state.revert();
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
            for (int l = 0; l < EnglishModel::kLetters; ++l) {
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

SolverResult solveHomophonic(const std::vector<int> &symbols, int symbolCount,
                             const EnglishModel &model, const SolverOptions &options)
{
    const auto start = Clock::now();
    Shared shared;
    shared.deadline = start + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(options.timeLimit));
    shared.cancel = options.cancel;
    shared.fixed = options.fixed;
    shared.fixed.resize(options.fixed.empty() ? 0 : size_t(symbolCount), -1);
    for (int s = 0; s < symbolCount; ++s) {
        if (shared.fixed.empty() || shared.fixed[size_t(s)] < 0) {
            shared.free.push_back(s);
        }
    }
    const int threads = std::max(1, options.threads);
    auto work = [&](int index) {
        FastRandom random(options.seed * 0x2545f4914f6cdd1dULL +
                          quint64(index) * 0x9e3779b97f4a7c15ULL + 1);
        SolverState state(symbols, symbolCount, model);
        std::vector<uint8_t> key;
        qint64 cost = 0;
        while (!shared.stop.load()) {
            anneal(state, model, random, shared, key, cost);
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
                shared.stop = true;
            }
        }
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (--shared.running == 0) {
            shared.done.notify_all();
        }
    };
    shared.running = threads;
    std::vector<std::thread> pool;
    auto seconds = [&] {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    const int windows = std::max(1, int(symbols.size()) - EnglishModel::kOrder + 1);
    if (options.progress) {
        // Every search on a thread of its own; the calling thread reports.
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back(work, t);
        }
        std::unique_lock<std::mutex> lock(shared.mutex);
        while (shared.running > 0) {
            shared.done.wait_for(lock, std::chrono::milliseconds(200));
            if (shared.running == 0) {
                break;
            }
            SolverProgress progress;
            progress.restarts = shared.restarts;
            progress.bestCost = shared.bestKey.empty() ? 0 : double(shared.bestCost) / 8 / windows;
            progress.seconds = seconds();
            lock.unlock();
            options.progress(progress);
            lock.lock();
        }
    } else {
        for (int t = 1; t < threads; ++t) {
            pool.emplace_back(work, t);
        }
        work(0);
    }
    for (auto &thread : pool) {
        thread.join();
    }
    SolverResult result;
    result.key = shared.bestKey;
    SolverState state(symbols, symbolCount, model);
    state.setKey(result.key);
    result.plaintext = state.plaintext();
    result.bitsPerCharacter = double(shared.bestCost) / 8 / windows;
    result.restarts = shared.restarts;
    result.agreeing = shared.agreeing;
    result.cancelled = options.cancel && options.cancel->load();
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
