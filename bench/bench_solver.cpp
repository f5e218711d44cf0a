// The solver's goals, measured on English the model was not built from (bench/data). Each
// attack: a random piece of the held-out texts, enciphered with a fresh key, solved on one thread.
// Usage: bench_solver [SCENARIO...] [--trials N] [--seed N] [--jobs N] [--texts FILE]
//   scenarios: ticks200 balanced600 balanced340 strength (default: all)

#include "analysis/Ciphertext.h"
#include "analysis/EnglishModel.h"
#include "analysis/Solver.h"
#include "analysis/Strength.h"
#include "base/Random.h"
#include "cipher/Cipher.h"
#include "tools/RandomFill.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

struct NullMessages : Messages {
    void show(const QString &) override {}
};

struct Attack {
    double share = 0;
    double seconds = 0;
};

QStringList g_texts;

QString randomPiece(QRandomGenerator &random, int length)
{
    QString line;
    do {
        line = g_texts[random.bounded(int(g_texts.size()))];
    } while (line.size() < length);
    return line.mid(random.bounded(int(line.size()) - length + 1), length);
}

// The window's first ticks, drawn again until the key holds every letter, the space and . , '.
KeySnapshot firstTicksKey(quint64 seed)
{
    WyRandom random(seed);
    NullMessages messages;
    FillChoices choices;
    for (;;) {
        KeySnapshot key = defaultKey();
        for (int cell = 0; cell < KeyGrid::kCells; ++cell) {
            fillCell(
                cell, key, [&] { return choices; }, random, messages);
        }
        redrawRepeats(
            key, [&] { return choices; }, random, messages);
        bool all = true;
        for (int code = 0; code < EnglishModel::kLetters && all; ++code) {
            all = std::find(key.cells.begin(), key.cells.end(),
                            QString(EnglishModel::letter(code))) != key.cells.end();
        }
        if (all) {
            return key;
        }
    }
}

KeySnapshot balanced(quint64 seed)
{
    QRandomGenerator random(quint32(seed ^ (seed >> 32)));
    return balancedKey(foldedEnglishWeights(EnglishModel::builtIn()), random);
}

Attack attack(const KeyGrid &key, const QString &plain, quint64 seed, double limit)
{
    WyRandom draws(seed);
    const PairText pairs = readPairs(encipher(plain, key, draws));
    SolverOptions options;
    options.threads = 1;
    options.timeLimit = limit;
    options.seed = seed;
    const SolverResult result =
        solveHomophonic(pairs.symbols, pairs.symbolCount(), EnglishModel::builtIn(), options);
    return {recoveredShare(result.plaintext, plain), result.seconds};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// Runs `trials` attacks side by side, one thread each; returns them in trial order.
template <typename MakeKey>
std::vector<Attack> attacks(MakeKey makeKey, int length, int trials, quint64 seed, double limit,
                            int threads)
{
    std::vector<Attack> out(static_cast<size_t>(trials));
    std::atomic<int> next{0};
    auto work = [&] {
        for (int t; (t = next.fetch_add(1)) < trials;) {
            const quint64 s = seed * 1000003ULL + quint64(t) * 7919ULL + 17;
            QRandomGenerator random(quint32(s ^ (s >> 32)));
            const KeySnapshot key = makeKey(s);
            out[size_t(t)] = attack(key, randomPiece(random, length), s, limit);
        }
    };
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k) {
        pool.emplace_back(work);
    }
    for (auto &thread : pool) {
        thread.join();
    }
    return out;
}

void report(const char *name, int length, double goalShare, double goalRate, double goalSeconds,
            const std::vector<Attack> &runs)
{
    int successes = 0;
    std::vector<double> seconds;
    double mean = 0;
    for (const Attack &run : runs) {
        successes += run.share >= goalShare;
        seconds.push_back(run.seconds);
        mean += run.share;
    }
    const double rate = double(successes) / runs.size();
    const double med = median(seconds);
    std::printf("%-12s %5d chars: %3d attacks, >=%.0f%% right in %5.1f%% (goal %.0f%%), "
                "mean %.1f%% right, median %.2f s (goal %.0f s)  %s\n",
                name, length, int(runs.size()), goalShare * 100, rate * 100, goalRate * 100,
                mean / runs.size() * 100, med, goalSeconds,
                rate >= goalRate && med <= goalSeconds ? "MET" : "NOT MET");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int trials = 40;
    quint64 seed = 1;
    int threads = std::max(1u, std::thread::hardware_concurrency() / 2);
    QStringList scenarios;
    QString textsPath = QStringLiteral(QUILLMOOR_HELDOUT);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--trials") && i + 1 < args.size()) {
            trials = args[++i].toInt();
        } else if (args[i] == QLatin1String("--seed") && i + 1 < args.size()) {
            seed = args[++i].toULongLong();
        } else if (args[i] == QLatin1String("--texts") && i + 1 < args.size()) {
            // Another held-out file, e.g. data/english-sample.txt, on which nothing was tuned.
            textsPath = args[++i];
        } else if (args[i] == QLatin1String("--jobs") && i + 1 < args.size()) {
            threads = args[++i].toInt();
        } else {
            scenarios << args[i];
        }
    }
    if (scenarios.isEmpty()) {
        scenarios = {QStringLiteral("ticks200"), QStringLiteral("balanced600"),
                     QStringLiteral("balanced340"), QStringLiteral("strength")};
    }
    QFile file(textsPath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(textsPath));
        return 2;
    }
    g_texts = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto loadStart = std::chrono::steady_clock::now();
    EnglishModel model;
    QFile modelFile(QStringLiteral(":/analysis/english5.qmm"));
    modelFile.open(QIODevice::ReadOnly);
    QString error;
    model.load(modelFile.readAll(), error);
    std::printf(
        "model load: %.1f ms; %d attacks per goal on %d threads side by side, one "
        "thread per attack\n",
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart)
            .count(),
        trials, threads);
    EnglishModel::builtIn();

    if (scenarios.contains(QLatin1String("ticks200"))) {
        report("first ticks", 200, 0.95, 0.90, 2,
               attacks(firstTicksKey, 200, trials, seed, 10, threads));
    }
    if (scenarios.contains(QLatin1String("balanced600"))) {
        report("balanced", 600, 0.97, 0.90, 5, attacks(balanced, 600, trials, seed, 10, threads));
    }
    if (scenarios.contains(QLatin1String("balanced340"))) {
        report("balanced", 340, 0.95, 0.50, 30, attacks(balanced, 340, trials, seed, 30, threads));
    }
    if (scenarios.contains(QLatin1String("strength"))) {
        // strength's N50 for one key of each kind, then real attacks at that length on the
        // held-out texts, which strength never sees.
        for (int kind = 0; kind < 2; ++kind) {
            const KeySnapshot key = kind == 0 ? firstTicksKey(seed) : balanced(seed);
            StrengthOptions options;
            options.threads = threads;
            options.seed = seed;
            const auto start = std::chrono::steady_clock::now();
            const StrengthResult rating =
                rateKey(key, EnglishModel::builtIn(), EnglishModel::sample(), options);
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("strength %-11s N50 %d, N90 %d (%.1f s)\n",
                        kind == 0 ? "first ticks" : "balanced", rating.n50, rating.n90, took);
            if (rating.n50 > 0) {
                const auto runs = attacks([&](quint64) { return key; }, rating.n50, trials,
                                          seed + 99, options.timeLimit, threads);
                int successes = 0;
                for (const Attack &run : runs) {
                    successes += run.share >= kSuccessShare;
                }
                const double rate = double(successes) / runs.size();
                std::printf("  real attacks at N50: %.1f%% succeed (goal 20-80%%)  %s\n",
                            rate * 100, rate >= 0.2 && rate <= 0.8 ? "MET" : "NOT MET");
            }
        }
    }
    return 0;
}
