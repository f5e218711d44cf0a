// The typing-timer firing and one keystroke in the ciphertext pane, through the real windows,
// beside baselines that run the same steps with the literal cipher reading the Key window.
// Every iteration ends by processing the events the step left (the repaint the user waits for).
#include "BenchSupport.h"
#include "Literal.h"

#include "cipher/Cipher.h"
#include "cipher/InputWindow.h"
#include "cipher/OutputWindow.h"
#include "cipher/Pane.h"
#include "cipher/Panes.h"
#include "key/KeyWindow.h"
#include "shell/MainBar.h"

#include <QAction>
#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

BenchProgram *g_program = nullptr;

Windows &windows()
{
    return g_program->main->windows();
}
MainBar &mainBar()
{
    return *g_program->main;
}
Pane *plainPane()
{
    return windows().input().pane();
}
Pane *cipherPane()
{
    return windows().output().pane();
}

void settle()
{
    QCoreApplication::processEvents();
}

// The encoder's steps with the literal encipher (output to file stays unticked here).
void literalTimerFiring()
{
    if (!mainBar().plaintextSideActive()) {
        return;
    }
    Pane *plain = plainPane();
    const int caret = plain->caret();
    const QString text = plain->text();
    const QString forced = forceCase(text, mainBar().upperCase(), mainBar().lowerCase());
    if (forced != text) {
        plain->setText(forced);
    }
    plain->setCaret(caret);
    const EncipherResult result = literalEncipher(forced, windows().key(), windows().random());
    cipherPane()->setText(result.ciphertext);
}

// The decoder's steps with the literal decipher.
void literalChange()
{
    if (!mainBar().ciphertextSideActive()) {
        return;
    }
    const QString result = forceCase(literalDecipher(cipherPane()->text(), windows().key()),
                                     mainBar().upperCase(), mainBar().lowerCase());
    plainPane()->setText(result);
}

// Swaps the ciphertext pane's change handler for the literal one while it lives.
class LiteralDecoder
{
public:
    LiteralDecoder()
    {
        // The registry runs the decoder on the Output window's change signal.
        QObject::disconnect(&windows().output(), &OutputWindow::ciphertextChanged, &windows(),
                            nullptr);
        m_connection =
            QObject::connect(&windows().output(), &OutputWindow::ciphertextChanged, literalChange);
    }
    ~LiteralDecoder()
    {
        QObject::disconnect(m_connection);
        QObject::connect(&windows().output(), &OutputWindow::ciphertextChanged, &windows(),
                         [] { windows().panes().decipherCiphertext(); });
    }

private:
    QMetaObject::Connection m_connection;
};

void preparePlaintext(qsizetype length)
{
    mainBar().inputOption()->setChecked(true);
    plainPane()->setText(englishText(length));
    settle();
}

// Fills the ciphertext pane without deciphering and puts the caret at its end.
void prepareCiphertext(qsizetype length)
{
    mainBar().inputOption()->setChecked(true);
    Pcg32Random random(5);
    QString text = encipher(englishText(length), defaultKey(), random).ciphertext;
    text.truncate(length);
    cipherPane()->setText(text);
    cipherPane()->moveCursor(QTextCursor::End);
    settle();
}

// A legend character typed at the end of the ciphertext pane.
void typeOneKey()
{
    QTest::keyClick(cipherPane(), Qt::Key_C, Qt::ShiftModifier);
}

// Takes the typed character back without deciphering.
void untype()
{
    mainBar().inputOption()->setChecked(true);
    cipherPane()->textCursor().deletePreviousChar();
    settle();
}

void timerFiring(benchmark::State &state, bool literal)
{
    const qsizetype length = state.range(0);
    preparePlaintext(length);
    for (auto _ : state) {
        if (literal) {
            literalTimerFiring();
        } else {
            windows().panes().encipherPlaintext();
        }
        settle();
    }
    state.counters["ciphertext_chars"] = static_cast<double>(cipherPane()->length());
}

void keystroke(benchmark::State &state, bool literal)
{
    const qsizetype length = state.range(0);
    prepareCiphertext(length);
    std::unique_ptr<LiteralDecoder> swap;
    if (literal) {
        swap = std::make_unique<LiteralDecoder>();
    }
    for (auto _ : state) {
        typeOneKey();
        settle();
        state.PauseTiming();
        untype();
        state.ResumeTiming();
    }
    if (cipherPane()->length() != length) {
        state.SkipWithError("the ciphertext pane did not keep its length");
    }
    state.counters["plaintext_chars"] = static_cast<double>(plainPane()->length());
}

// The windows give the same pane texts as the literal steps.
void requireWindowSameness()
{
    requireSameness(windows().key());

    preparePlaintext(32767);
    Pcg32Random copy = g_program->random;
    windows().panes().encipherPlaintext();
    const QString fast = cipherPane()->text();
    g_program->random = copy;
    literalTimerFiring();
    if (cipherPane()->text() != fast) {
        fail(QStringLiteral(
            "the typing-timer firing and its literal steps give different ciphertexts"));
    }

    prepareCiphertext(32766);
    typeOneKey();
    const QString fastPlain = plainPane()->text();
    if (fastPlain != literalDecipher(cipherPane()->text(), windows().key())) {
        fail(QStringLiteral("a keystroke in the ciphertext pane gives a different plaintext"));
    }
    untype();
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    BenchProgram program;
    g_program = &program;
    requireWindowSameness();
    std::printf("sameness: the windows and the literal steps agree\n");

    for (const bool literal : {false, true}) {
        const char *kind = literal ? "BASELINE" : "fast";
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("timer-firing/%1").arg(kind)),
                                     [literal](benchmark::State &s) { timerFiring(s, literal); })
            ->Arg(32767)
            ->Arg(1000000)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("keystroke/%1").arg(kind)),
                                     [literal](benchmark::State &s) { keystroke(s, literal); })
            ->Arg(32766)
            ->Arg(1000000)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
