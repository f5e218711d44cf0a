// The typing-timer firing and one keystroke in the ciphertext pane, through the real windows,
// beside baselines that run the same steps with the literal cipher reading the Key window, and
// beside the toolkit's floor: a bare QPlainTextEdit breaking anywhere, doing the same step on the
// same text. Texts with and without spaces are both measured, since a run without a break
// opportunity is what makes word wrapping expensive. Every iteration ends by processing the
// events the step left (the repaint the user waits for).
#include "BenchSupport.h"
#include "Literal.h"

#include "cipher/Cipher.h"
#include "cipher/InputWindow.h"
#include "cipher/OutputWindow.h"
#include "cipher/Pane.h"
#include "cipher/PaneRoutines.h"
#include "key/KeyWindow.h"
#include "shell/MainBar.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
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
PaneRoutines &paneRoutines()
{
    return windows().paneRoutines();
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
    if (paneRoutines().side() != Side::Plaintext) {
        return;
    }
    Pane *plain = plainPane();
    const int caret = plain->caret();
    const QString text = plain->text();
    const QString forced = forceCase(text, paneRoutines().upperCase(), paneRoutines().lowerCase());
    if (forced != text) {
        plain->setText(forced);
    }
    plain->setCaret(caret);
    cipherPane()->setText(literalEncipher(forced, windows().key(), windows().random()));
}

// The decoder's steps with the literal decipher.
void literalChange()
{
    if (paneRoutines().side() != Side::Ciphertext) {
        return;
    }
    const QString result = forceCase(literalDecipher(cipherPane()->text(), windows().key()),
                                     paneRoutines().upperCase(), paneRoutines().lowerCase());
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
                         [] { windows().paneRoutines().decipherCiphertext(); });
    }

private:
    QMetaObject::Connection m_connection;
};

enum class Spacing { Spaces, NoSpaces };

// Ordinary text, or the same words run together without spaces or line breaks: a plaintext read
// back from a key whose space cell was rarely hit.
QString plaintextOf(qsizetype length, Spacing spacing)
{
    if (spacing == Spacing::Spaces) {
        return englishText(length);
    }
    QString text = englishText(length + length / 4 + 64);
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('\n'));
    text.truncate(length);
    return text;
}

// A ciphertext as the encoder writes it, or the same pairs typed without separators.
QString ciphertextOf(qsizetype length, Spacing spacing)
{
    WyRandom random(5);
    QString text = encipher(englishText(length), defaultKey(), random);
    if (spacing == Spacing::NoSpaces) {
        text.remove(QLatin1Char(' '));
    }
    text.truncate(length);
    return text;
}

void preparePlaintext(qsizetype length, Spacing spacing = Spacing::Spaces)
{
    paneRoutines().setSide(Side::Plaintext);
    plainPane()->setText(plaintextOf(length, spacing));
    settle();
}

// Fills the ciphertext pane without deciphering and puts the caret at its end.
void prepareCiphertext(qsizetype length, Spacing spacing = Spacing::Spaces)
{
    paneRoutines().setSide(Side::Plaintext);
    cipherPane()->setText(ciphertextOf(length, spacing));
    cipherPane()->moveCursor(QTextCursor::End);
    settle();
}

// The floor: a bare QPlainTextEdit of the ciphertext pane's size and font that breaks anywhere,
// which needs no search for a word boundary.
std::unique_ptr<QPlainTextEdit> bareEdit()
{
    auto edit = std::make_unique<QPlainTextEdit>();
    edit->setWordWrapMode(QTextOption::WrapAnywhere);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setFont(cipherPane()->font());
    edit->resize(cipherPane()->size());
    edit->show();
    settle();
    return edit;
}

// A legend character typed at the end of the ciphertext pane.
void typeOneKey()
{
    QTest::keyClick(cipherPane(), Qt::Key_C, Qt::ShiftModifier);
}

// Takes the typed character back without deciphering.
void untype()
{
    paneRoutines().setSide(Side::Plaintext);
    cipherPane()->textCursor().deletePreviousChar();
    settle();
}

void timerFiring(benchmark::State &state, bool literal, Spacing spacing)
{
    const qsizetype length = state.range(0);
    preparePlaintext(length, spacing);
    for (auto _ : state) {
        if (literal) {
            literalTimerFiring();
        } else {
            windows().paneRoutines().encipherPlaintext();
        }
        settle();
    }
    state.counters["ciphertext_chars"] = static_cast<double>(cipherPane()->length());
}

// The toolkit's share of a firing: the bare widget takes the ciphertext a firing writes.
void timerFiringFloor(benchmark::State &state)
{
    const qsizetype length = state.range(0);
    preparePlaintext(length);
    windows().paneRoutines().encipherPlaintext();
    const QString ciphertext = cipherPane()->text();
    cipherPane()->setText(QString());
    const auto edit = bareEdit();
    for (auto _ : state) {
        edit->setPlainText(ciphertext);
        settle();
    }
    state.counters["ciphertext_chars"] = static_cast<double>(ciphertext.size());
}

void keystroke(benchmark::State &state, bool literal, Spacing spacing)
{
    const qsizetype length = state.range(0);
    prepareCiphertext(length, spacing);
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
    cipherPane()->setText(QString());
}

void keystrokeFloor(benchmark::State &state, Spacing spacing)
{
    const qsizetype length = state.range(0);
    const auto edit = bareEdit();
    edit->setPlainText(ciphertextOf(length, spacing));
    edit->moveCursor(QTextCursor::End);
    settle();
    for (auto _ : state) {
        QTest::keyClick(edit.get(), Qt::Key_C, Qt::ShiftModifier);
        settle();
        state.PauseTiming();
        edit->textCursor().deletePreviousChar();
        settle();
        state.ResumeTiming();
    }
    if (edit->document()->characterCount() - 1 != length) {
        state.SkipWithError("the bare widget did not keep its length");
    }
}

// The windows give the same pane texts as the literal steps.
void requireWindowSameness()
{
    requireSameness(windows().key());

    preparePlaintext(32767);
    WyRandom copy = g_program->random;
    windows().paneRoutines().encipherPlaintext();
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

    const auto add = [](const QString &name, auto run) {
        return benchmark::RegisterBenchmark(qPrintable(name), run)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    };
    for (const bool literal : {false, true}) {
        const QString kind = QLatin1String(literal ? "BASELINE" : "fast");
        auto *firing =
            add(QStringLiteral("timer-firing/%1").arg(kind),
                [literal](benchmark::State &s) { timerFiring(s, literal, Spacing::Spaces); });
        auto *key = add(QStringLiteral("keystroke/%1").arg(kind),
                        [literal](benchmark::State &s) { keystroke(s, literal, Spacing::Spaces); });
        firing->Arg(32767);
        key->Arg(32766);
        if (!literal) {
            firing->Arg(100000);
            key->Arg(100000);
        }
        firing->Arg(1000000);
        key->Arg(1000000);
    }
    add(QStringLiteral("timer-firing/fast-nospace"),
        [](benchmark::State &s) { timerFiring(s, false, Spacing::NoSpaces); })
        ->Arg(100000)
        ->Arg(1000000);
    add(QStringLiteral("timer-firing/floor"), timerFiringFloor)->Arg(100000)->Arg(1000000);
    add(QStringLiteral("keystroke/fast-nospace"),
        [](benchmark::State &s) { keystroke(s, false, Spacing::NoSpaces); })
        ->Arg(100000)
        ->Arg(1000000);
    add(QStringLiteral("keystroke/floor"),
        [](benchmark::State &s) { keystrokeFloor(s, Spacing::Spaces); })
        ->Arg(100000)
        ->Arg(1000000);
    add(QStringLiteral("keystroke/floor-nospace"),
        [](benchmark::State &s) { keystrokeFloor(s, Spacing::NoSpaces); })
        ->Arg(100000)
        ->Arg(1000000);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
