/*
 * Supplies the cipher benchmark with repeatable input text, a running program instance and a check
 * that two cipher implementations behave alike. The check enciphers generated text with both from
 * equally seeded generators, deciphers the results with both, and ends the process through fail()
 * at the first difference. Building a BenchProgram pumps the Qt event loop, so the application
 * object has to exist first.
 */
#include "BenchSupport.h"

#include "Literal.h"
#include "cipher/Cipher.h"
#include "key/KeyGrid.h"
#include "shell/MainBar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

// Sentences are added whole until the text reaches `length`, then the surplus is cut, so the last
// word may be incomplete. A length of 0 gives an empty text.
QString englishText(qsizetype length)
{
    static const char *const words[] = {
        "the",    "of",     "and",   "to",      "a",       "in",     "is",     "it",     "that",
        "was",    "he",     "for",   "on",      "are",     "with",   "as",     "his",    "they",
        "be",     "at",     "one",   "have",    "this",    "from",   "or",     "had",    "by",
        "word",   "but",    "what",  "some",    "we",      "can",    "out",    "other",  "were",
        "all",    "there",  "when",  "up",      "use",     "your",   "how",    "said",   "an",
        "each",   "she",    "which", "do",      "their",   "time",   "if",     "will",   "way",
        "about",  "many",   "then",  "them",    "write",   "would",  "like",   "so",     "these",
        "her",    "long",   "make",  "thing",   "see",     "him",    "two",    "has",    "look",
        "more",   "day",    "could", "go",      "come",    "did",    "number", "sound",  "no",
        "most",   "people", "my",    "over",    "know",    "water",  "than",   "call",   "first",
        "who",    "may",    "down",  "side",    "been",    "now",    "find",   "letter", "garden",
        "river",  "winter", "quiet", "message", "journey", "cipher", "don't",  "it's",   "Mary",
        "London", "Monday", "1848",  "42",
    };
    constexpr int wordCount = sizeof(words) / sizeof(words[0]);

    QString text;
    text.reserve(length + 64);
    quint32 state = 12345;
    const auto roll = [&state](quint32 n) {
        // Unsigned wrap-around is the modulus here, and the low 8 bits are dropped because they
        // repeat with short periods. From 12345 the first state is 87628868, shifted 342300, so
        // roll(5) gives 0 and the first paragraph is planned with 3 sentences. Adding, removing or
        // reordering a roll changes all text after it.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    while (text.size() < length) {
        const int sentences = 3 + static_cast<int>(roll(5));
        for (int s = 0; s < sentences && text.size() < length; ++s) {
            const int wordsInSentence = 5 + static_cast<int>(roll(11));
            const bool quoted = roll(8) == 0;
            if (quoted) {
                text += QLatin1Char('"');
            }
            for (int w = 0; w < wordsInSentence; ++w) {
                QString word = QString::fromLatin1(words[roll(wordCount)]);
                if (w == 0) {
                    word[0] = word[0].toUpper();
                }
                text += word;
                if (w + 1 < wordsInSentence) {
                    text += roll(9) == 0 ? QStringLiteral(", ") : QStringLiteral(" ");
                }
            }
            static const char ends[] = {'.', '.', '.', '.', '?', '!', ';'};
            text += QLatin1Char(ends[roll(sizeof(ends))]);
            if (quoted) {
                text += QLatin1Char('"');
            }
            text += QLatin1Char(' ');
        }
        // The sentence loop has run at least once, so the last character is a sentence's trailing
        // space; the line break takes its place.
        text.chop(1);
        text += QLatin1Char('\n');
    }
    text.truncate(length);
    return text;
}

BenchProgram::BenchProgram()
{
    // One fixed-seed generator serves both random arguments, so their draws come from a single
    // sequence.
    main = std::make_unique<MainBar>(random, random, messages, dialogs);
    // Let the start-up firing of the typing timer and the default-key timer pass.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 400) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Defaulted here, where MainBar is a complete type, as unique_ptr needs to delete it. `main` is
// declared last and so goes before the objects handed to it.
BenchProgram::~BenchProgram() = default;

void fail(const QString &why)
{
    std::fprintf(stderr, "\n*** BENCHMARK SAMENESS CHECK FAILED: %s\n\n", qPrintable(why));
    std::fflush(stderr);
    // Objects on the callers' stacks are not destroyed by exit().
    std::exit(3);
}

void requireSameness(const KeyGrid &key)
{
    // The benchmark text, plus characters that stand in no cell (the line break, the first 'b'
    // of "bab" before any match) and upper-case letters.
    const QStringList texts = {englishText(32767), QStringLiteral("bab\nXY z\n\n  Q!"), QString()};
    quint64 seed = 7;
    for (const QString &plain : texts) {
        WyRandom fastRandom(seed);
        WyRandom literalRandom(seed);
        ++seed;
        const QString fast = encipher(plain, key, fastRandom);
        if (fast != literalEncipher(plain, key, literalRandom)) {
            fail(QStringLiteral("the ciphertexts differ for a text of %1 characters")
                     .arg(plain.size()));
        }
        // Equal ciphertexts alone would not show a surplus or missing draw after the last code;
        // comparing the next value does.
        if (fastRandom.next() != literalRandom.next()) {
            fail(QStringLiteral("the generators are left at different places"));
        }
        // A ciphertext with broken pairs as well as a clean one.
        const QString broken = QStringLiteral("C 0R1 ") + fast + QStringLiteral(" ZZ9");
        // In `broken`, "C" and "1" are each dropped at the space after them, "0R" and "ZZ" are
        // read as pairs, and the lone "9" meets the end.
        for (const QString &cipher : {fast, broken}) {
            if (decipher(cipher, key) != literalDecipher(cipher, key)) {
                fail(QStringLiteral("the plaintexts differ for a ciphertext of %1 characters")
                         .arg(cipher.size()));
            }
        }
    }
}
