// The encipher and decipher logic alone, beside the literal baseline that reads the Key
// window's boxes at every use.
#include "BenchSupport.h"
#include "Literal.h"

#include "cipher/Cipher.h"
#include "key/KeyWindow.h"
#include "shell/MainBar.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// Six benchmarks are registered for each size, 18 in all.
const qsizetype kSizes[] = {1000, 32767, 1000000};

// A ciphertext of exactly `length` characters, enciphered from the benchmark text.
QString cipherText(qsizetype length)
{
    // The fixed seed gives the same ciphertext in every run.
    WyRandom random(99);
    QString text = encipher(englishText(length), defaultKey(), random);
    // Needs a non-empty ciphertext to end. The cut below may split a pair, leaving a lone last
    // character.
    while (text.size() < length) {
        text += text;
    }
    text.truncate(length);
    return text;
}

// The benchmarks run only after this function has returned, so the lambdas hold their own copies
// of the texts. The window is held by reference and must outlive the run.
void registerAll(KeyWindow &window)
{
    for (const qsizetype size : kSizes) {
        const QString plain = englishText(size);
        const QString cipher = cipherText(size);
        const QString n = QString::number(size);
        const auto reg = [](const QString &name, auto &&fn) {
            return benchmark::RegisterBenchmark(qPrintable(name), fn)
                ->Unit(benchmark::kMillisecond);
        };

        reg(QStringLiteral("encipher/fast/default-key/") + n, [plain](benchmark::State &state) {
            // Seeded once per call, outside the timed loop: successive iterations continue the
            // sequence and so encipher with different draws.
            WyRandom random(1);
            for (auto _ : state) {
                // Keeps the compiler from discarding the unused result.
                benchmark::DoNotOptimize(encipher(plain, defaultKey(), random));
            }
            state.SetItemsProcessed(state.iterations() * plain.size());
        });
        reg(QStringLiteral("encipher/fast/key-window/") + n,
            [plain, &window](benchmark::State &state) {
                WyRandom random(1);
                for (auto _ : state) {
                    benchmark::DoNotOptimize(encipher(plain, window, random));
                }
                state.SetItemsProcessed(state.iterations() * plain.size());
            });
        // Same text, window and seed as the fast key-window benchmark above, so the two times
        // compare directly.
        reg(QStringLiteral("encipher/BASELINE/key-window/") + n,
            [plain, &window](benchmark::State &state) {
                WyRandom random(1);
                for (auto _ : state) {
                    benchmark::DoNotOptimize(literalEncipher(plain, window, random));
                }
                state.SetItemsProcessed(state.iterations() * plain.size());
            });
        reg(QStringLiteral("decipher/fast/default-key/") + n, [cipher](benchmark::State &state) {
            for (auto _ : state) {
                benchmark::DoNotOptimize(decipher(cipher, defaultKey()));
            }
            // Items are ciphertext characters here, but plaintext characters when enciphering.
            // With one-character headings a pair takes at least two, so 1000 items yield at most
            // 500 deciphered cells, and the two rates are not directly comparable.
            state.SetItemsProcessed(state.iterations() * cipher.size());
        });
        reg(QStringLiteral("decipher/fast/key-window/") + n,
            [cipher, &window](benchmark::State &state) {
                for (auto _ : state) {
                    benchmark::DoNotOptimize(decipher(cipher, window));
                }
                state.SetItemsProcessed(state.iterations() * cipher.size());
            });
        reg(QStringLiteral("decipher/BASELINE/key-window/") + n,
            [cipher, &window](benchmark::State &state) {
                for (auto _ : state) {
                    benchmark::DoNotOptimize(literalDecipher(cipher, window));
                }
                state.SetItemsProcessed(state.iterations() * cipher.size());
            });
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Takes the benchmark library's own flags out of argv before Qt sees the rest.
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // Built after the application object and therefore destroyed before it, as widgets require.
    BenchProgram program;
    KeyWindow &window = program.main->windows().key();
    // The default-key and key-window timings are only comparable if both hold the same cells, and
    // the window gets its key from a timer during start-up.
    if (KeySnapshot(window).cells != defaultKey().cells) {
        fail(QStringLiteral("the Key window does not hold the default key"));
    }
    // Checked before anything is timed, with the plain key and through the window, since a
    // disagreement would make the speed comparison meaningless.
    requireSameness(defaultKey());
    requireSameness(window);
    std::printf("sameness: fast and literal cipher agree\n");

    registerAll(window);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
