// The solver's goals, measured on English the model was not built from (bench/data). Each
// attack: a random piece of the held-out texts, enciphered with a fresh key, solved on one thread.
// Usage: bench_solver [SCENARIO...] [--trials N] [--seed N] [--jobs N] [--texts FILE]
//   scenarios: zodiac unspaced340 ticks200 drawn200 keygen600 keygen340 balanced600
//   balanced340 strength (default: all); balanced* spread the 121 cells over the 30 letters by
//   their shares, keygen* are keygen --balanced of the default classes
//   --model spaced|letters|auto: the model of every scenario (default: letters for zodiac and
//   unspaced340, spaced for the others); --failures prints each attack below its goal

#include "analysis/Ciphertext.h"
#include "analysis/EnglishModel.h"
#include "analysis/Solver.h"
#include "analysis/Strength.h"
#include "base/Random.h"
#include "cipher/Cipher.h"
#include "tools/RandomFill.h"

#include "Zodiac408.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

namespace {

struct NullMessages : Messages {
    void show(const QString &) override {}
};

struct Attack {
    double share = 0;
    double seconds = 0;
    // For --failures: the model chosen, what the key lacks of the text, what the holder reads
    // and what the attack got.
    QString model, lacks, read, got;
    Attack() = default;
    Attack(double share, double seconds) : share(share), seconds(seconds) {}
};

// --failures: print every attack below its goal.
bool g_failures = false;

QStringList g_texts;
// --model: every scenario's model; without it the zodiac and unspaced ones use the letter
// model and the others the spaced one.
std::optional<ModelChoice> g_model;

QString randomPiece(QRandomGenerator &random, int length)
{
    QString line;
    do {
        line = g_texts[random.bounded(int(g_texts.size()))];
    } while (line.size() < length);
    return line.mid(random.bounded(int(line.size()) - length + 1), length);
}

KeySnapshot drawTicks(quint64 seed, bool complete);

// The window's first ticks, drawn again until the key holds every letter, the space and . , '.
KeySnapshot firstTicksKey(quint64 seed)
{
    return drawTicks(seed, true);
}

// The window's first ticks as drawn: a character no cell holds is written as the one before it.
KeySnapshot drawnKey(quint64 seed)
{
    return drawTicks(seed, false);
}

// The balanced key keygen makes of the default classes.
KeySnapshot keygenBalanced(quint64 seed)
{
    QRandomGenerator random(quint32(seed ^ (seed >> 32)));
    return balancedKey(englishWeights(FillChoices(), EnglishModel::builtIn()), random);
}

// Random Key Fill takes fresh entropy from the system at every cell; here the fresh bits come
// from the seed, so that a seed gives the same keys in every run and two solvers can be set
// against the same attacks.
class SeededRandom final : public Random
{
public:
    explicit SeededRandom(quint64 seed) : m_random(seed) {}
    double next() override { return m_random.next(); }
    void discard(qint64 count) override { m_random.discard(count); }
    void reseed() override { m_random.mix(++m_reseeds); }

private:
    WyRandom m_random;
    quint64 m_reseeds = 0;
};

KeySnapshot drawTicks(quint64 seed, bool complete)
{
    SeededRandom random(seed);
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
        if (all || !complete) {
            return key;
        }
    }
}

KeySnapshot balanced(quint64 seed)
{
    QRandomGenerator random(quint32(seed ^ (seed >> 32)));
    return balancedKey(foldedEnglishWeights(EnglishModel::builtIn()), random);
}

Attack attack(const KeyGrid &key, const QString &plain, quint64 seed, double limit,
              ModelChoice model = ModelChoice::Spaced)
{
    WyRandom draws(seed);
    const QString cipher = encipher(plain, key, draws);
    const PairText pairs = readPairs(cipher);
    SolverOptions options;
    options.threads = 1;
    options.timeLimit = limit;
    options.seed = seed;
    options.lacking = lackingRepeats(pairs);
    const ModelSolve solved =
        solveWithModel(pairs.symbols, pairs.symbolCount(), g_model.value_or(model), options);
    // Scored against what the key's holder reads, which for a key that lacks a character is
    // not the plaintext.
    const QString read = decipher(cipher, key).toLower();
    Attack out;
    out.share = recoveredShare(solved.result.plaintext, read);
    out.seconds = solved.result.seconds;
    if (g_failures) {
        const KeySnapshot snap(key);
        for (const QChar c : plain) {
            if (!out.lacks.contains(c) &&
                std::find(snap.cells.begin(), snap.cells.end(), QString(c)) == snap.cells.end()) {
                out.lacks += c;
            }
        }
        out.model = solved.model->spaced() ? QStringLiteral("spaced") : QStringLiteral("letters");
        out.read = read;
        out.got = solved.result.plaintext;
    }
    return out;
}

// A piece of the held-out texts with everything but a–z taken out.
QString unspacedPiece(QRandomGenerator &random, int length)
{
    QString line;
    do {
        line = g_texts[random.bounded(int(g_texts.size()))];
        line.remove(QRegularExpression(QStringLiteral("[^a-z]")));
    } while (line.size() < length);
    return line.mid(random.bounded(int(line.size()) - length + 1), length);
}

// The Zodiac 340's share of homophones: 63 cells over the 26 letters by their shares.
KeySnapshot lettersKey(quint64 seed)
{
    QRandomGenerator random(quint32(seed ^ (seed >> 32)));
    std::vector<CharacterWeight> weights;
    for (int code = 0; code < 26; ++code) {
        weights.push_back({EnglishModel::letter(code), EnglishModel::builtIn().frequency(code)});
    }
    std::stable_sort(weights.begin(), weights.end(),
                     [](const auto &a, const auto &b) { return a.weight > b.weight; });
    return balancedKey(weights, random, 63);
}

// The Zodiac 408 as a Quillmoor ciphertext: each of its 54 symbols the pair of a cell of its
// own, written in the cipher's order.
struct Zodiac {
    PairText pairs;
    QString solution; // lower case, one letter per symbol
};
Zodiac readZodiac()
{
    std::vector<int> numbers;
    int count = 0;
    QString solution;
    readZodiac408(QStringLiteral(QUILLMOOR_ZODIAC), numbers, count, solution);
    const QString legend = QStringLiteral("abcdefghijk");
    QString text;
    for (const int n : numbers) {
        text += legend[n % 11];
        text += QString::number(n / 11);
    }
    return {readPairs(text), solution};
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
    if (g_failures) {
        for (size_t t = 0; t < runs.size(); ++t) {
            const Attack &run = runs[t];
            if (run.share < goalShare && !run.read.isEmpty()) {
                std::printf("  attack %zu: %.1f%% right, %.2f s, %s model, key lacks \"%s\"\n"
                            "    read: %s\n    got:  %s\n",
                            t, run.share * 100, run.seconds, qPrintable(run.model),
                            qPrintable(run.lacks), qPrintable(run.read), qPrintable(run.got));
            }
        }
    }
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
        } else if (args[i] == QLatin1String("--model") && i + 1 < args.size()) {
            const QString name = args[++i];
            g_model = name == QLatin1String("auto")     ? ModelChoice::Auto
                            : name == QLatin1String("spaced") ? ModelChoice::Spaced
                                                              : ModelChoice::Letters;
        } else if (args[i] == QLatin1String("--failures")) {
            g_failures = true;
        } else if (args[i] == QLatin1String("--jobs") && i + 1 < args.size()) {
            threads = args[++i].toInt();
        } else {
            scenarios << args[i];
        }
    }
    if (scenarios.isEmpty()) {
        scenarios = {QStringLiteral("zodiac"),      QStringLiteral("unspaced340"),
                     QStringLiteral("ticks200"),    QStringLiteral("drawn200"),
                     QStringLiteral("keygen600"),   QStringLiteral("keygen340"), QStringLiteral("balanced600"),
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

    if (scenarios.contains(QLatin1String("zodiac"))) {
        const Zodiac zodiac = readZodiac();
        std::vector<Attack> runs(static_cast<size_t>(trials));
        std::vector<QString> models(static_cast<size_t>(trials));
        std::atomic<int> next{0};
        auto work = [&] {
            for (int t; (t = next.fetch_add(1)) < trials;) {
                SolverOptions options;
                options.threads = 1;
                options.timeLimit = 30;
                options.seed = seed * 1000003ULL + quint64(t);
                options.lacking = lackingRepeats(zodiac.pairs);
                const ModelSolve solved = solveWithModel(
                    zodiac.pairs.symbols, zodiac.pairs.symbolCount(),
                    g_model.value_or(ModelChoice::Letters), options);
                runs[size_t(t)] = {recoveredShare(solved.result.plaintext, zodiac.solution),
                                   solved.result.seconds};
                models[size_t(t)] = solved.model->spaced() ? QStringLiteral("spaced")
                                                           : QStringLiteral("letters");
            }
        };
        std::vector<std::thread> pool;
        for (int k = 0; k < threads; ++k) {
            pool.emplace_back(work);
        }
        for (auto &thread : pool) {
            thread.join();
        }
        {
            // The published solution's own score: what the search has to reach.
            const EnglishModel &letters = EnglishModel::builtInLetters();
            std::vector<uint8_t> key(size_t(zodiac.pairs.symbolCount()), 0);
            for (int i = 0; i < zodiac.pairs.pairCount(); ++i) {
                key[size_t(zodiac.pairs.symbols[size_t(i)])] =
                    uint8_t(EnglishModel::codeOf(zodiac.solution[i]));
            }
            SolverState state(zodiac.pairs.symbols, zodiac.pairs.symbolCount(), letters);
            state.setKey(key);
            std::printf("zodiac 408: the solution's key scores %.3f bits a letter, held-out "
                        "English %.3f\n",
                        double(state.modelCost()) / 8 /
                            (zodiac.pairs.pairCount() - letters.order() + 1),
                        letters.englishBits());
        }
        std::printf("zodiac 408: %d symbols, %d pairs; models chosen: %d letters of %d\n",
                    zodiac.pairs.symbolCount(), zodiac.pairs.pairCount(),
                    int(std::count(models.begin(), models.end(), QStringLiteral("letters"))),
                    trials);
        report("zodiac 408", 408, 0.95, 0.9, 3, runs);
    }
    if (scenarios.contains(QLatin1String("unspaced340"))) {
        std::vector<Attack> runs(static_cast<size_t>(trials));
        std::atomic<int> next{0};
        auto work = [&] {
            for (int t; (t = next.fetch_add(1)) < trials;) {
                const quint64 s = seed * 1000003ULL + quint64(t) * 7919ULL + 17;
                QRandomGenerator random(quint32(s ^ (s >> 32)));
                const KeySnapshot key = lettersKey(s);
                runs[size_t(t)] = attack(key, unspacedPiece(random, 340), s, 30,
                                         ModelChoice::Letters);
            }
        };
        std::vector<std::thread> pool;
        for (int k = 0; k < threads; ++k) {
            pool.emplace_back(work);
        }
        for (auto &thread : pool) {
            thread.join();
        }
        report("unspaced", 340, 0.95, 0.80, 20, runs);
    }
    if (scenarios.contains(QLatin1String("ticks200"))) {
        report("first ticks", 200, 0.95, 0.90, 2,
               attacks(firstTicksKey, 200, trials, seed, 10, threads));
    }
    if (scenarios.contains(QLatin1String("drawn200"))) {
        report("as drawn", 200, 0.95, 0.90, 2, attacks(drawnKey, 200, trials, seed, 10, threads));
    }
    if (scenarios.contains(QLatin1String("keygen600"))) {
        report("keygen bal.", 600, 0.97, 0.90, 5,
               attacks(keygenBalanced, 600, trials, seed, 10, threads));
    }
    if (scenarios.contains(QLatin1String("keygen340"))) {
        report("keygen bal.", 340, 0.95, 0.80, 15,
               attacks(keygenBalanced, 340, trials, seed, 30, threads));
    }
    if (scenarios.contains(QLatin1String("balanced600"))) {
        report("balanced", 600, 0.97, 0.90, 5, attacks(balanced, 600, trials, seed, 10, threads));
    }
    if (scenarios.contains(QLatin1String("balanced340"))) {
        report("balanced", 340, 0.95, 0.50, 30, attacks(balanced, 340, trials, seed, 30, threads));
    }
    if (scenarios.contains(QLatin1String("strength"))) {
        // strength's N50 for one key of each kind, then real attacks at that length on the
        // texts given, which strength never sees: a key of the first ticks as drawn, keygen
        // --balanced, and keygen --balanced --lower --space --punct.
        FillChoices few;
        few.upperCase = false;
        few.digits = false;
        const char *names[] = {"as drawn", "keygen bal.", "bal. lower"};
        for (int kind = 0; kind < 3; ++kind) {
            QRandomGenerator random(quint32(seed * 31 + 7));
            const KeySnapshot key =
                kind == 0 ? drawnKey(seed)
                          : balancedKey(englishWeights(kind == 1 ? FillChoices() : few,
                                                       EnglishModel::builtIn()),
                                        random);
            StrengthOptions options;
            options.threads = threads;
            options.seed = seed;
            const auto start = std::chrono::steady_clock::now();
            const StrengthResult rating =
                rateKey(key, EnglishModel::builtIn(), EnglishModel::sample(), options);
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("strength %-11s N50 %d, N90 %d (%.1f s)\n", names[kind], rating.n50,
                        rating.n90, took);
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
