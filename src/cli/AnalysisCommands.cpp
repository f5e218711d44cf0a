// analyze, solve and strength: the cryptanalysis in the core, parsed and printed.

#include "cli/AnalysisCommands.h"

#include "cli/Cli.h"
#include "cli/Command.h"
#include "cli/KeySource.h"

#include "analysis/Ciphertext.h"
#include "analysis/EnglishModel.h"
#include "analysis/Solver.h"
#include "analysis/Strength.h"
#include "base/ByteText.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <limits>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Cli {

namespace {

void printStatus(const QString &text)
{
    // Over the previous status line, which it clears to its end.
    writeError("\r" + text.toUtf8() + "\033[K");
}

bool statusShown()
{
    return isatty(STDERR_FILENO) == 1;
}

using Clock = std::chrono::steady_clock;

QString plural(qint64 n, const QString &one, const QString &many)
{
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
}

// "3 line breaks and 1 tab", or empty when the text had no layout.
QString layoutText(const PairText &pairs)
{
    QStringList parts;
    if (pairs.lineBreaks > 0) {
        parts << plural(pairs.lineBreaks, QStringLiteral("line break"),
                        QStringLiteral("line breaks"));
    }
    if (pairs.carriageReturns > 0) {
        parts << plural(pairs.carriageReturns, QStringLiteral("carriage return"),
                        QStringLiteral("carriage returns"));
    }
    if (pairs.tabs > 0) {
        parts << plural(pairs.tabs, QStringLiteral("tab"), QStringLiteral("tabs"));
    }
    if (parts.size() > 1) {
        const QString last = parts.takeLast();
        return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    }
    return parts.value(0);
}

// False once `deadline` has passed, or when it passes before `fd` has something to read (-1 for
// a descriptor that never keeps the reader waiting).
bool inTime(int fd, Clock::time_point deadline)
{
    if (Clock::now() >= deadline) {
        return false;
    }
    if (fd < 0) {
        return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd wait = {fd, POLLIN, 0};
    return ::poll(&wait, 1, int(std::clamp<qint64>(left.count(), 0, 1 << 30))) != 0;
}

// Reads the ciphertext as UTF-8 from `input` into `reader` block by block, so that only what the
// reader keeps stays in memory. Reading ends early once the reader has all it keeps, or at
// `deadline` (then `timedOut` is set). Failures are reported.
bool readCiphertext(Input &input, PairReader &reader, bool &empty, Clock::time_point deadline,
                    bool &timedOut)
{
    empty = true;
    timedOut = false;
    // A pipe or a terminal may keep the reader waiting; a file never does.
    struct stat info = {};
    const int fd = input.handle();
    const bool mayWait = fd >= 0 && ::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode);
    TextDecoder decoder(TextEncoding::Utf8);
    QString text;
    char block[1 << 16];
    const auto invalid = [&] {
        reportInvalidText(input.name(), TextEncoding::Utf8, decoder.errorOffset());
        return false;
    };
    for (;;) {
        if (!inTime(mayWait ? fd : -1, deadline)) {
            timedOut = true;
            break;
        }
        const qint64 n = input.read(block, sizeof(block));
        if (n < 0) {
            report(input.name(), input.errorString());
            return false;
        }
        if (n == 0) {
            if (!decoder.finish()) {
                return invalid();
            }
            break;
        }
        text.clear();
        if (!decoder.decode(block, n, text)) {
            return invalid();
        }
        if (empty) {
            empty = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
                return c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
                       c == QLatin1Char('\t');
            });
        }
        if (!reader.add(text)) {
            report(input.name(),
                   QStringLiteral("more than %1 different pairs of characters, more than any key "
                                  "writes: this is not the ciphertext of one key")
                       .arg(kMaxSymbols));
            return false;
        }
        if (reader.text().more) {
            break;
        }
    }
    return true;
}

// The pairs of the ciphertext, the first `keep` of them kept (with `countRest`, all counted);
// reports and fails when there are fewer than `least`.
bool readPairText(Input &input, int least, qint64 keep, bool countRest, Clock::time_point deadline,
                  PairText &pairs, bool &timedOut)
{
    PairReader reader(keep, countRest);
    bool empty = true;
    if (!readCiphertext(input, reader, empty, deadline, timedOut)) {
        return false;
    }
    const QString name = input.name();
    pairs = reader.finish();
    if (timedOut && pairs.totalPairs < least) {
        report(name,
               QStringLiteral("the time limit ran out while reading, after %1")
                   .arg(plural(pairs.totalPairs, QStringLiteral("pair"), QStringLiteral("pairs"))));
        return false;
    }
    if (pairs.totalPairs == 0) {
        report(name, empty ? QStringLiteral("the ciphertext is empty")
                           : QStringLiteral("the ciphertext holds no pair of characters"));
        return false;
    }
    if (pairs.totalPairs < least) {
        report(name, QStringLiteral("%1 too few to solve; it takes at least %2")
                         .arg(pairs.totalPairs == 1
                                  ? QStringLiteral("1 pair is")
                                  : QStringLiteral("%1 pairs are").arg(pairs.totalPairs))
                         .arg(least));
        return false;
    }
    return true;
}

// The layout characters skipped, for the json forms.
QJsonObject layoutObject(const PairText &pairs)
{
    return QJsonObject{
        {QStringLiteral("line_breaks"), pairs.lineBreaks},
        {QStringLiteral("carriage_returns"), pairs.carriageReturns},
        {QStringLiteral("tabs"), pairs.tabs},
    };
}

// The characters of `chars` each shown by itself: they are symbols of their own, so a combining
// mark must not join the one before it.
QString eachVisible(const QString &chars)
{
    QString out;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        qsizetype length = 1;
        if (chars.at(i).isHighSurrogate() && i + 1 < chars.size() &&
            chars.at(i + 1).isLowSurrogate()) {
            length = 2;
        }
        out += visibleControls(chars.mid(i, length));
        i += length - 1;
    }
    return out;
}

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// The pairs a search works on at most. Far fewer already solve any key's ciphertext, and the
// search's memory and the time of one restart grow with them.
constexpr int kSolvePairs = 5000;

// Set by the first Ctrl-C of a search, which then ends with what it has found.
std::atomic<bool> g_interrupted{false};
struct sigaction g_beforeInterrupt;

extern "C" void interruptSearch(int)
{
    g_interrupted.store(true);
    // A second Ctrl-C is the program's usual one: it ends the run at once.
    ::sigaction(SIGINT, &g_beforeInterrupt, nullptr);
}

// Catches SIGINT while it lives, or until release().
class InterruptCatcher
{
public:
    InterruptCatcher()
    {
        struct sigaction action = {};
        action.sa_handler = interruptSearch;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &g_beforeInterrupt);
    }
    ~InterruptCatcher() { release(); }
    void release()
    {
        if (m_held) {
            ::sigaction(SIGINT, &g_beforeInterrupt, nullptr);
            m_held = false;
        }
    }

private:
    bool m_held = true;
};

// A plaintext the text holds, folded to the model's letters, at a position counted from 0 or
// -1 for anywhere.
struct Crib {
    QString text;
    int position = -1;
};

struct FixedPair {
    QChar first;
    QChar second;
    int letter = 0;
};

QString letterName(int code)
{
    return QStringLiteral("'%1'").arg(EnglishModel::letter(code));
}

const QString kModelLetters = QStringLiteral("a-z, space, . , '");

std::optional<int> parseCribs(const QStringList &values, const QString &command,
                              std::vector<Crib> &cribs)
{
    for (const QString &value : values) {
        Crib crib;
        crib.text = value;
        const qsizetype at = value.lastIndexOf(QLatin1Char('@'));
        if (at >= 0) {
            const QStringView digits = QStringView(value).mid(at + 1);
            bool ok = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(),
                                                       [](QChar c) { return c.isDigit(); });
            const int position = ok ? digits.toInt(&ok) : 0;
            if (ok) {
                if (position < 1) {
                    return usageError(command, QStringLiteral("--crib's position counts from 1"));
                }
                crib.text = value.left(at);
                crib.position = position - 1;
            }
        }
        crib.text = crib.text.toLower();
        if (crib.text.isEmpty()) {
            return usageError(command, QStringLiteral("--crib needs a text"));
        }
        for (const QChar c : std::as_const(crib.text)) {
            if (EnglishModel::codeOf(c) < 0) {
                return usageError(command,
                                  QStringLiteral("the crib's \"%1\" is not a letter the solver "
                                                 "knows (%2)")
                                      .arg(visibleControls(QString(c)), kModelLetters));
            }
        }
        cribs.push_back(crib);
    }
    return std::nullopt;
}

std::optional<int> parseFixes(const QStringList &values, const QString &command,
                              std::vector<FixedPair> &fixes)
{
    for (const QString &value : values) {
        const int letter = value.size() == 4 ? EnglishModel::codeOf(value[3].toLower()) : -1;
        if (value.size() != 4 || value[2] != QLatin1Char('=') || letter < 0 ||
            value[0] == QLatin1Char(' ') || value[1] == QLatin1Char(' ')) {
            return usageError(command, QStringLiteral("--fix needs PAIR=c: the two characters "
                                                      "of a pair, '=' and one of %1; not \"%2\"")
                                           .arg(kModelLetters, visibleControls(value)));
        }
        fixes.push_back({value[0], value[1], letter});
    }
    return std::nullopt;
}

int symbolOf(const PairText &pairs, QChar a, QChar b)
{
    const std::pair<QChar, QChar> chars(std::min(a, b), std::max(a, b));
    const auto found = std::find(pairs.symbolChars.begin(), pairs.symbolChars.end(), chars);
    return found == pairs.symbolChars.end() ? -1 : int(found - pairs.symbolChars.begin());
}

bool applyFixes(const PairText &pairs, const std::vector<FixedPair> &fixes, std::vector<int> &fixed,
                const QString &name)
{
    for (const FixedPair &f : fixes) {
        const QString pair = visibleControls(QString(f.first) + f.second);
        const int s = symbolOf(pairs, f.first, f.second);
        // Only the symbols of the pairs searched have letters; one that is not among them
        // would be held to nothing.
        if (s < 0 || pairs.symbolCounts[size_t(s)] == 0) {
            report(name, QStringLiteral("the pair %1 of --fix is not in the ciphertext%2")
                             .arg(pair, pairs.sampled() ? QStringLiteral(" the search works on")
                                                        : QString()));
            return false;
        }
        if (fixed[size_t(s)] >= 0 && fixed[size_t(s)] != f.letter) {
            report(name, QStringLiteral("the pair %1 is held to both %2 and %3")
                             .arg(pair, letterName(fixed[size_t(s)]), letterName(f.letter)));
            return false;
        }
        fixed[size_t(s)] = f.letter;
    }
    return true;
}

// Holds the symbols under the crib at `place` to its letters; false, after saying why, when a
// symbol would need two letters or the crib runs past the end.
bool placeCrib(const PairText &pairs, const Crib &crib, int place, std::vector<int> &fixed,
               const QString &name)
{
    const QString shown = visibleControls(crib.text);
    if (place < 0 || qint64(place) + crib.text.size() > pairs.pairCount()) {
        report(name,
               QStringLiteral("the crib \"%1\" at %2 runs past the end of the %3 pairs%4")
                   .arg(shown)
                   .arg(place + 1)
                   .arg(pairs.pairCount())
                   .arg(pairs.sampled() ? QStringLiteral(" the search works on") : QString()));
        return false;
    }
    std::vector<int> held = fixed;
    for (qsizetype i = 0; i < crib.text.size(); ++i) {
        const int s = pairs.symbols[size_t(place + i)];
        const int letter = EnglishModel::codeOf(crib.text[i]);
        if (held[size_t(s)] >= 0 && held[size_t(s)] != letter) {
            report(name, QStringLiteral("the crib \"%1\" does not fit at %2: the pair %3 would "
                                        "stand for both %4 and %5")
                             .arg(shown)
                             .arg(place + 1)
                             .arg(visibleControls(pairs.symbolName(s)), letterName(held[size_t(s)]),
                                  letterName(letter)));
            return false;
        }
        held[size_t(s)] = letter;
    }
    fixed = std::move(held);
    return true;
}

// The places where the crib can stand: no symbol under it would need two letters.
std::vector<int> findCribPlaces(const PairText &pairs, const Crib &crib,
                                const std::vector<int> &fixed)
{
    std::vector<int> places;
    std::vector<int> letterOf(size_t(pairs.symbolCount()), -1);
    std::vector<int> stamp(size_t(pairs.symbolCount()), -1);
    const int length = int(crib.text.size());
    for (int p = 0; p + length <= pairs.pairCount(); ++p) {
        bool fits = true;
        for (int i = 0; i < length && fits; ++i) {
            const size_t s = size_t(pairs.symbols[size_t(p + i)]);
            const int letter = EnglishModel::codeOf(crib.text[i]);
            const int held = fixed[s] >= 0 ? fixed[s] : stamp[s] == p ? letterOf[s] : -1;
            fits = held < 0 || held == letter;
            stamp[s] = p;
            letterOf[s] = letter;
        }
        if (fits) {
            places.push_back(p);
        }
    }
    return places;
}

// The places the crib can stand, the likeliest first: where putting it into the text of `key`
// (a search's guess without it) gives the best score. Stops at `deadline`.
std::vector<int> likelyCribPlaces(const PairText &pairs, const Crib &crib,
                                  const std::vector<int> &fixed, const std::vector<uint8_t> &key,
                                  const EnglishModel &model, Clock::time_point deadline)
{
    SolverState state(pairs.symbols, pairs.symbolCount(), model);
    std::vector<std::pair<qint64, int>> scored;
    for (const int p : findCribPlaces(pairs, crib, fixed)) {
        if (!scored.empty() && Clock::now() >= deadline) {
            break;
        }
        std::vector<uint8_t> placed = key;
        for (qsizetype i = 0; i < crib.text.size(); ++i) {
            placed[size_t(pairs.symbols[size_t(p + i)])] =
                uint8_t(EnglishModel::codeOf(crib.text[i]));
        }
        state.setKey(placed);
        scored.emplace_back(state.cost(), p);
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<int> places;
    for (const auto &entry : scored) {
        places.push_back(entry.second);
    }
    return places;
}

// The key as far as a solution fixes it: the legends from the split of the pairs, each used
// cell holding its symbol's letter, every other cell empty.
bool keyFromSolution(const PairText &pairs, const SolverResult &solved, KeySnapshot &key,
                     QString &error)
{
    const LegendSplit split = splitLegends(pairs.symbolChars);
    QString columns;
    QString rows;
    if (!split.possible) {
        error = QStringLiteral("the pairs cannot be split into a column and a row legend");
        return false;
    }
    if (!fitLegends(split, KeyGrid::kSide, columns, rows)) {
        error = QStringLiteral("the pairs use more legend characters than two legends of %1 hold")
                    .arg(KeyGrid::kSide);
        return false;
    }
    key = KeySnapshot();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        key.columns[size_t(i)] = columns[i];
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        key.rows[size_t(i)] = rows[i];
    }
    for (int s = 0; s < pairs.symbolCount(); ++s) {
        const auto &chars = pairs.symbolChars[size_t(s)];
        qsizetype column = columns.indexOf(chars.first);
        qsizetype row = rows.indexOf(chars.second);
        if (column < 0) {
            column = columns.indexOf(chars.second);
            row = rows.indexOf(chars.first);
        }
        key.cells[size_t(column + row * KeyGrid::kSide)] =
            EnglishModel::letter(solved.key[size_t(s)]);
    }
    return true;
}

// A command that reads a ciphertext: the file argument, or standard input.
CommandBase::Shape ciphertextShape(const QString &name, const QString &description)
{
    CommandBase::Shape shape;
    shape.name = name;
    shape.description = description;
    shape.synopsis = QStringLiteral("[options] [FILE]");
    shape.arguments = CommandBase::Arguments::AtMostOne;
    shape.argumentName = QStringLiteral("FILE");
    shape.argumentDescription = QStringLiteral("The ciphertext (default: standard input).");
    shape.argumentSyntax = QStringLiteral("[FILE]");
    shape.argumentsError = QStringLiteral("one input file at most");
    shape.argumentsAmongOptions = true;
    shape.input = true;
    return shape;
}

class AnalyzeCommand : public CommandBase
{
    const QCommandLineOption m_format = formatOption();
    bool m_json = false;

    Shape shape() const override
    {
        Shape shape = ciphertextShape(
            QStringLiteral("analyze"),
            QStringLiteral("Counts a ciphertext's symbols as the decoder reads its pairs (a "
                           "symbol is the unordered pair of its two characters): pairs, symbols, "
                           "multiplicity (symbols / pairs), index of coincidence, entropy, the "
                           "split of the characters into two legends, and each symbol's count. "
                           "Line breaks, carriage returns and tabs are layout: they are skipped, "
                           "and counted."));
        shape.options = {m_format};
        return shape;
    }

    std::optional<int> readOptions() override
    {
        if (const auto code = readFormat(m_format, m_json)) {
            return code;
        }
        return checkArguments();
    }

    static QByteArray json(const CiphertextStats &stats, const PairText &pairs)
    {
        QJsonObject counts;
        for (const auto &entry : stats.counts) {
            counts.insert(entry.first, entry.second);
        }
        QJsonObject object{
            {QStringLiteral("pairs"), stats.pairs},
            {QStringLiteral("symbols"), stats.symbols},
            {QStringLiteral("multiplicity"), stats.multiplicity},
            {QStringLiteral("ioc"), stats.ioc},
            {QStringLiteral("entropy"), stats.entropy},
            {QStringLiteral("legends"),
             stats.legends.possible
                 ? QJsonValue(QJsonArray{stats.legends.first, stats.legends.second})
                 : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("counts"), counts},
            {QStringLiteral("layout"), layoutObject(pairs)},
        };
        return safeJson(QJsonDocument(object).toJson(QJsonDocument::Indented));
    }

    static QString text(const CiphertextStats &stats, const PairText &pairs)
    {
        QString out;
        out += QStringLiteral("Pairs:                %1\n").arg(stats.pairs);
        if (const QString layout = layoutText(pairs); !layout.isEmpty()) {
            out += QStringLiteral("Layout skipped:       %1\n").arg(layout);
        }
        out += QStringLiteral("Symbols:              %1\n").arg(stats.symbols);
        out += QStringLiteral("Multiplicity:         %1\n").arg(number(stats.multiplicity, 3));
        out += QStringLiteral("Index of coincidence: %1\n").arg(number(stats.ioc, 4));
        out += QStringLiteral("Entropy:              %1 bits\n").arg(number(stats.entropy, 3));
        if (stats.legends.possible) {
            out += QStringLiteral("Legends:              %1 | %2\n")
                       .arg(eachVisible(stats.legends.first), eachVisible(stats.legends.second));
        } else {
            out += QStringLiteral("Legends:              none (some pair joins two characters "
                                  "that must share a legend)\n");
        }
        out += QStringLiteral("Counts:\n");
        for (const auto &entry : stats.counts) {
            // One arg() for both: a symbol such as "%1" is text, not a place for the count.
            out += QStringLiteral("  %1 %2\n")
                       .arg(eachVisible(entry.first), QString::number(entry.second));
        }
        return out;
    }

    int run() override
    {
        // Counted as it streams past: nothing of the text is kept but its symbols' counts.
        PairText pairs;
        bool timedOut = false;
        if (!readPairText(input(), 1, 0, true, Clock::time_point::max(), pairs, timedOut)) {
            return Failure;
        }
        const CiphertextStats stats = analyzeCiphertext(pairs);
        if (m_json) {
            writeOut(json(stats, pairs));
        } else {
            printOut(text(stats, pairs));
        }
        return Success;
    }
};

QString restarts(int n)
{
    return plural(n, QStringLiteral("restart"), QStringLiteral("restarts"));
}

class SolveCommand : public CommandBase
{
    // The time limit holds for the whole run, the reading and the model included.
    const Clock::time_point m_started = Clock::now();
    const QCommandLineOption m_output{QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                      QStringLiteral("Write the text to FILE instead of standard "
                                                     "output."),
                                      QStringLiteral("FILE")};
    const QCommandLineOption m_format{QStringLiteral("format"),
                                      QStringLiteral("text (default) or json: the text, key, "
                                                     "score, agreement and model."),
                                      QStringLiteral("FORMAT"), QStringLiteral("text")};
    const QCommandLineOption m_threads{
        QStringLiteral("threads"),
        QStringLiteral("Search on N threads (default: every core; at most 4 per core)."),
        QStringLiteral("N")};
    const QCommandLineOption m_timeLimit{
        QStringLiteral("time-limit"),
        QStringLiteral("End the run after S seconds, reading included (default: 30; at most %1).")
            .arg(kMostSeconds),
        QStringLiteral("S")};
    const QCommandLineOption m_seed{QStringLiteral("seed"),
                                    QStringLiteral("Seed the search with N (default: from the "
                                                   "system); with one thread the same N gives "
                                                   "the same search."),
                                    QStringLiteral("N")};
    const QCommandLineOption m_crib{
        QStringLiteral("crib"),
        QStringLiteral("Plaintext the text holds: TEXT anywhere, or TEXT@POSITION with the "
                       "position of its first character, counted from 1. Held through the "
                       "search; may be given again."),
        QStringLiteral("TEXT")};
    const QCommandLineOption m_fix{QStringLiteral("fix"),
                                   QStringLiteral("Hold the pair PAIR (two characters, in either "
                                                  "order) to the letter c through the search; may "
                                                  "be given again."),
                                   QStringLiteral("PAIR=c")};
    const QCommandLineOption m_showKey{QStringLiteral("show-key"),
                                       QStringLiteral("Print the key found after the text, as "
                                                      "show prints it.")};
    const QCommandLineOption m_keyOut{QStringLiteral("key-out"),
                                      QStringLiteral("Write the key as far as the solution fixes "
                                                     "it: legends from the pairs, the used cells "
                                                     "with their letters, the others empty."),
                                      QStringLiteral("KEY.crk")};
    const QCommandLineOption m_force{QStringLiteral("force"),
                                     QStringLiteral("Replace the key file if it exists, and an "
                                                    "output file without write permission.")};
    const QCommandLineOption m_modelOption{
        QStringLiteral("model"),
        QStringLiteral("Score as English with word spaces (spaced), as letters alone (letters: "
                       "for ciphers written without spaces), or try both and keep the one "
                       "nearer English (auto, the default)."),
        QStringLiteral("spaced|letters|auto"), QStringLiteral("auto")};
    SolverOptions m_options;
    bool m_json = false;
    ModelChoice m_choice = ModelChoice::Auto;
    std::vector<Crib> m_cribs;
    std::vector<FixedPair> m_fixes;
    Clock::time_point m_deadline;
    PairText m_pairs;
    // The model the search scores with: the one --model names, or under auto the spaced one
    // until the search has chosen.
    const EnglishModel *m_model = &EnglishModel::builtIn();

    Shape shape() const override
    {
        Shape shape = ciphertextShape(
            QStringLiteral("solve"),
            QStringLiteral("Attacks a ciphertext with no key, on the guess that the plaintext is "
                           "English: prints the recovered text in lower case, one character per "
                           "pair. The search restarts on every thread until three restarts agree "
                           "or the time limit is reached; then it says how many agreed and how "
                           "the text scores against English, and exits 1 when no two agreed. "
                           "Ctrl-C ends it with the best found so far (exit 130). Line breaks, "
                           "carriage returns and tabs are layout and skipped. Of a ciphertext "
                           "longer than %1 pairs the first %1 are attacked; on a terminal the "
                           "progress goes to standard error.")
                .arg(kSolvePairs));
        shape.options = {m_output, m_format, m_threads, m_timeLimit, m_seed,
                         m_crib,   m_fix,    m_showKey, m_keyOut,    m_force, m_modelOption};
        shape.output = true;
        return shape;
    }

    std::optional<int> readOptions() override
    {
        m_options.threads = QThread::idealThreadCount();
        m_options.timeLimit = 30;
        if (const auto code = readFormat(m_format, m_json)) {
            return code;
        }
        if (const auto code = readThreads(m_threads, m_options.threads)) {
            return code;
        }
        if (const auto code = readSeconds(m_timeLimit, m_options.timeLimit)) {
            return code;
        }
        if (const auto code = readSeed(m_seed, m_options.seed)) {
            return code;
        }
        if (const QString model = value(m_modelOption); model == QLatin1String("spaced")) {
            m_choice = ModelChoice::Spaced;
        } else if (model == QLatin1String("letters")) {
            m_choice = ModelChoice::Letters;
            m_model = &EnglishModel::builtInLetters();
        } else if (model != QLatin1String("auto")) {
            return usage(QStringLiteral("--model is spaced, letters or auto, not \"%1\"")
                                  .arg(visibleControls(model)));
        }
        if (const auto code = parseCribs(parser().values(m_crib), name(), m_cribs)) {
            return code;
        }
        if (const auto code = parseFixes(parser().values(m_fix), name(), m_fixes)) {
            return code;
        }
        if (const auto code = checkArguments()) {
            return code;
        }
        m_deadline = m_started + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(m_options.timeLimit));
        return std::nullopt;
    }

    // The key file is refused before the search, not after it: the input itself, a folder, the
    // file -o writes.
    std::optional<int> checkOutputs() override
    {
        const QString keyPath = value(m_keyOut);
        if (keyPath.isEmpty()) {
            return std::nullopt;
        }
        Output keyTarget(keyPath, isSet(m_force) ? Output::Mode::Replace : Output::Mode::Create,
                         true);
        keyTarget.setForce(isSet(m_force));
        keyTarget.protect(argument(), QStringLiteral("the input"));
        if (!keyTarget.resolve()) {
            report(keyTarget.name(), keyTarget.errorString());
            return Failure;
        }
        if (keyTarget.sameTarget(output())) {
            report(keyTarget.name(),
                   QStringLiteral("is also where -o writes the text; give two different outputs"));
            return Failure;
        }
        return std::nullopt;
    }

    // The pairs searched, with what the reading left out said.
    bool readPairs()
    {
        bool timedOut = false;
        if (!readPairText(input(), kMinimumPairs, kSolvePairs, false, m_deadline, m_pairs,
                          timedOut)) {
            return false;
        }
        const QString name = input().name();
        if (timedOut) {
            report(name, QStringLiteral("the time limit ran out while reading: the search has "
                                        "no time left for the %1 read")
                             .arg(plural(m_pairs.totalPairs, QStringLiteral("pair"),
                                         QStringLiteral("pairs"))));
        }
        if (const QString layout = layoutText(m_pairs); !layout.isEmpty()) {
            report(name, layout + QStringLiteral(" skipped as layout"));
        }
        if (m_pairs.sampled()) {
            report(name, QStringLiteral("longer than %1 pairs: the search and its text cover the "
                                        "first %1; decipher the whole with the key that "
                                        "--key-out writes")
                             .arg(kSolvePairs));
        }
        return true;
    }

    // Holds the pairs --fix and the cribs at a position name; gives the cribs still to be
    // placed, each known to fit somewhere.
    bool holdPairs(std::vector<Crib> &floating)
    {
        const QString name = input().name();
        m_options.fixed.assign(size_t(m_pairs.symbolCount()), -1);
        m_options.lacking = lackingRepeats(m_pairs);
        if (!applyFixes(m_pairs, m_fixes, m_options.fixed, name)) {
            return false;
        }
        for (const Crib &c : m_cribs) {
            if (c.position < 0) {
                floating.push_back(c);
            } else if (!placeCrib(m_pairs, c, c.position, m_options.fixed, name)) {
                return false;
            }
        }
        if (m_choice == ModelChoice::Letters) {
            if (m_pairs.pairCount() < EnglishModel::kMaxOrder) {
                report(name, QStringLiteral("%1 too few for the letter model (%2 at least)")
                                 .arg(plural(m_pairs.pairCount(), QStringLiteral("pair is"),
                                             QStringLiteral("pairs are")))
                                 .arg(EnglishModel::kMaxOrder));
                return false;
            }
            const int letters = EnglishModel::builtInLetters().letterCount();
            const bool unknown =
                std::any_of(m_options.fixed.begin(), m_options.fixed.end(),
                            [letters](int code) { return code >= letters; }) ||
                std::any_of(floating.begin(), floating.end(), [letters](const Crib &c) {
                    return std::any_of(c.text.begin(), c.text.end(), [letters](QChar ch) {
                        return EnglishModel::codeOf(ch) >= letters;
                    });
                });
            if (unknown) {
                report(name, QStringLiteral("the letter model knows a to z only: a crib or --fix "
                                            "with a space or a mark needs --model spaced"));
                return false;
            }
        }
        for (const Crib &c : floating) {
            if (findCribPlaces(m_pairs, c, m_options.fixed).empty()) {
                report(name, QStringLiteral("the crib \"%1\" fits nowhere: at every place, a pair "
                                            "would stand for two letters")
                                 .arg(visibleControls(c.text)));
                return false;
            }
        }
        return true;
    }

    QString modelName() const
    {
        return m_model->spaced() ? QStringLiteral("spaced") : QStringLiteral("letters");
    }

    double timeLeft() const
    {
        return std::max(0.0, std::chrono::duration<double>(m_deadline - Clock::now()).count());
    }

    // A crib of no known place: a search without it guesses the text; short searches try the
    // crib where it fits that guess best, and the one that scores best holds it for the rest.
    // `share` is the time it may take.
    bool placeFloating(const Crib &c, double share, SolverResult &solved)
    {
        m_options.timeLimit = share / 3;
        solved = solveHomophonic(m_pairs.symbols, m_pairs.symbolCount(), *m_model, m_options);
        const auto trialsEnd = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(share * 2 / 3));
        const std::vector<int> places =
            likelyCribPlaces(m_pairs, c, m_options.fixed, solved.key, *m_model, trialsEnd);
        if (places.empty()) {
            report(input().name(), QStringLiteral("the crib \"%1\" fits nowhere beside the others")
                                       .arg(visibleControls(c.text)));
            return false;
        }
        int best = places.front();
        double bestScore = std::numeric_limits<double>::infinity();
        SolverOptions trial = m_options;
        trial.agreement = 2;
        // Long enough for a couple of restarts on each thread, as the first search ran them, so
        // that as many places as the time allows are tried.
        const double restartSeconds =
            solved.seconds * std::max(1, m_options.threads) / std::max(1, solved.restarts);
        const double trialSeconds = std::clamp(2.5 * restartSeconds, 0.05, share * 2 / 3);
        for (const int place : places) {
            const double left = std::chrono::duration<double>(trialsEnd - Clock::now()).count();
            if (g_interrupted || left <= 0) {
                break;
            }
            trial.fixed = m_options.fixed;
            placeCrib(m_pairs, c, place, trial.fixed, input().name());
            trial.timeLimit = std::min(left, trialSeconds);
            const SolverResult tried =
                solveHomophonic(m_pairs.symbols, m_pairs.symbolCount(), *m_model, trial);
            if (tried.bitsPerCharacter < bestScore) {
                bestScore = tried.bitsPerCharacter;
                best = place;
                solved = tried;
            }
        }
        placeCrib(m_pairs, c, best, m_options.fixed, input().name());
        return true;
    }

    // The search, the floating cribs placed first; false when one fits nowhere.
    bool search(const std::vector<Crib> &floating, SolverResult &solved)
    {
        if (statusShown()) {
            m_options.progress = [](const SolverProgress &progress) {
                printStatus(QStringLiteral("restart %1, best %2 bits per character, %3 s")
                                .arg(progress.restarts)
                                .arg(number(progress.bestCost, 3))
                                .arg(number(progress.seconds, 1)));
            };
        }
        // Ctrl-C ends the search and keeps what it found; a second one ends the program at once.
        g_interrupted = false;
        m_options.cancel = &g_interrupted;
        InterruptCatcher catcher;
        for (size_t f = 0; f < floating.size() && !g_interrupted; ++f) {
            const double share = timeLeft() * 0.75 / double(floating.size() - f);
            if (!placeFloating(floating[f], share, solved)) {
                return false;
            }
        }
        if (!g_interrupted) {
            m_options.timeLimit = timeLeft();
            // Cribs placed by the spaced model keep it; otherwise auto chooses here.
            const ModelChoice choice = floating.empty() ? m_choice
                                       : m_model->spaced() ? ModelChoice::Spaced
                                                           : ModelChoice::Letters;
            const ModelSolve modelled =
                solveWithModel(m_pairs.symbols, m_pairs.symbolCount(), choice, m_options);
            solved = modelled.result;
            m_model = modelled.model;
        }
        return true;
    }

    // How far the search got, on standard error.
    void reportOutcome(const SolverResult &solved, double english, bool interrupted) const
    {
        const QString score =
            QStringLiteral("%1 bits per character, where English scores %2 (%3 model%4)")
                .arg(number(solved.bitsPerCharacter, 3), number(english, 3), modelName(),
                     m_choice == ModelChoice::Auto ? QStringLiteral(", chosen") : QString());
        if (interrupted) {
            report(QStringLiteral("interrupted after %1 s: the best text and key of %2, %3")
                       .arg(number(solved.seconds, 1))
                       .arg(restarts(solved.restarts))
                       .arg(score));
        } else if (solved.agreeing >= 2) {
            report(QStringLiteral("%1 of %2 agreed; %3")
                       .arg(solved.agreeing)
                       .arg(restarts(solved.restarts))
                       .arg(score));
        } else if (solved.restarts < 2) {
            report(QStringLiteral("only one restart ended, in %1 s, so nothing confirms the "
                                  "text (give more time with --time-limit); %2")
                       .arg(number(solved.seconds, 1), score));
        } else {
            report(QStringLiteral("no two of %1 agreed in %2 s, so the text is likely wrong "
                                  "(give more time with --time-limit, or more ciphertext); %3")
                       .arg(restarts(solved.restarts))
                       .arg(number(solved.seconds, 1))
                       .arg(score));
        }
        if (solved.lacking >= 0) {
            report(QStringLiteral("%1 written again exactly as the one before were read as a "
                                  "character the key lacks, most likely %2: there the key's "
                                  "holder, and this text, read the character before it again")
                       .arg(plural(int(m_options.lacking.size()), QStringLiteral("pair"),
                                   QStringLiteral("pairs")),
                            lackingName(solved)));
        }
    }

    static QString lackingName(const SolverResult &solved)
    {
        const QChar c = EnglishModel::letter(solved.lacking);
        return c == QLatin1Char(' ') ? QStringLiteral("a space") : QStringLiteral("\"%1\"").arg(c);
    }

    QByteArray json(const SolverResult &solved, const QString &plaintext, double english,
                    bool haveKey, const KeySnapshot &key, bool interrupted) const
    {
        const QJsonObject object{
            {QStringLiteral("text"), plaintext},
            {QStringLiteral("key"),
             haveKey ? QJsonValue(QJsonDocument::fromJson(keyAsJson(key)).object())
                     : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("score"), solved.bitsPerCharacter},
            {QStringLiteral("english_score"), english},
            {QStringLiteral("agreement"), solved.agreeing},
            {QStringLiteral("restarts"), solved.restarts},
            {QStringLiteral("model"), modelName()},
            {QStringLiteral("pairs"), m_pairs.pairCount()},
            {QStringLiteral("sampled"), m_pairs.sampled()},
            {QStringLiteral("layout"), layoutObject(m_pairs)},
            {QStringLiteral("seconds"), solved.seconds},
            {QStringLiteral("interrupted"), interrupted},
            {QStringLiteral("lacking"),
             solved.lacking >= 0
                 ? QJsonValue(QJsonObject{{QStringLiteral("pairs"), int(m_options.lacking.size())},
                                          {QStringLiteral("character"),
                                           QString(EnglishModel::letter(solved.lacking))}})
                 : QJsonValue(QJsonValue::Null)},
        };
        return QJsonDocument(object).toJson(QJsonDocument::Indented);
    }

    // The text (or the json), then the key as asked; the key is written even when the text
    // could not be: the search is not to be run again for it. A failed standard output is
    // reported by finish().
    int writeResults(const SolverResult &solved, double english, bool interrupted)
    {
        QString plaintext;
        plaintext.reserve(m_pairs.pairCount());
        for (const int symbol : m_pairs.symbols) {
            plaintext += EnglishModel::letter(solved.key[size_t(symbol)]);
        }
        KeySnapshot key;
        QString keyError;
        const bool haveKey = keyFromSolution(m_pairs, solved, key, keyError);
        const QByteArray payload = m_json
                                       ? json(solved, plaintext, english, haveKey, key, interrupted)
                                       : (plaintext + QLatin1Char('\n')).toUtf8();
        int code = interrupted ? 128 + SIGINT : solved.agreeing >= 2 ? Success : Findings;
        if (!output().open() || !output().write(payload) || !output().commit()) {
            reportFailedWrite(output());
            if (!output().brokenPipe()) {
                code = Failure;
            }
        }
        if (isSet(m_showKey) && !m_json) {
            if (haveKey) {
                printOut(keyAsTable(key));
            } else {
                report(QStringLiteral("no key to show: ") + keyError);
                code = Failure;
            }
        }
        const QString keyPath = value(m_keyOut);
        if (!keyPath.isEmpty()) {
            if (!haveKey) {
                report(keyPath, QStringLiteral("no key written: ") + keyError);
                return Failure;
            }
            if (!saveKey(keyPath, key, isSet(m_force), keyPath, argument())) {
                return Failure;
            }
        }
        return code;
    }

    int run() override
    {
        std::vector<Crib> floating;
        SolverResult solved;
        if (!readPairs() || !holdPairs(floating) || !search(floating, solved)) {
            return Failure;
        }
        const bool interrupted = g_interrupted;
        // An interrupted first search has not held the crib: it is put in place now.
        for (size_t s = 0; s < m_options.fixed.size(); ++s) {
            if (m_options.fixed[s] >= 0) {
                solved.key[s] = uint8_t(m_options.fixed[s]);
            }
        }
        const double english = m_model->englishBits();
        if (statusShown()) {
            printStatus(QString());
        }
        if (!m_json) {
            reportOutcome(solved, english, interrupted);
        }
        return writeResults(solved, english, interrupted);
    }
};

class StrengthCommand : public CommandBase
{
    const QCommandLineOption m_format = formatOption();
    const QCommandLineOption m_trials{QStringLiteral("trials"),
                                      QStringLiteral("Attacks per length tried (default: 16)."),
                                      QStringLiteral("N")};
    const QCommandLineOption m_threads{QStringLiteral("threads"),
                                       QStringLiteral("Attacks run side by side (default: every "
                                                      "core)."),
                                       QStringLiteral("N")};
    const QCommandLineOption m_seed{QStringLiteral("seed"),
                                    QStringLiteral("Seed the texts, the enciphering and the "
                                                   "searches with N (default: from the system)."),
                                    QStringLiteral("N")};
    bool m_json = false;
    StrengthOptions m_options;

    Shape shape() const override
    {
        Shape shape;
        shape.name = QStringLiteral("strength");
        shape.description = QStringLiteral(
            "Rates how much ciphertext a key withstands: attacks the solver makes, on pieces of "
            "English the model was not built from enciphered with this key, at lengths found by "
            "bisection. N50 and N90 are the lengths at which 50 % and 90 % of the attacks recover "
            "at least 95 % of the characters. Each attack is what 'solve --threads 1 --time-limit "
            "10' does. Also prints the cells per character and the expected multiplicity.");
        shape.synopsis = QStringLiteral("[options] KEY.crk");
        shape.options = {m_format, m_trials, m_threads, m_seed};
        shape.arguments = Arguments::One;
        shape.argumentName = QStringLiteral("KEY.crk");
        shape.argumentDescription = QStringLiteral("The key file (- for standard input).");
        shape.argumentsError = QStringLiteral("give one key file");
        shape.argumentsAmongOptions = true;
        shape.key = KeyFrom::Argument;
        return shape;
    }

    std::optional<int> readOptions() override
    {
        m_options.threads = QThread::idealThreadCount();
        if (const auto code = readFormat(m_format, m_json)) {
            return code;
        }
        if (const auto code = readCount(m_trials, 1, m_options.trials)) {
            return code;
        }
        if (const auto code = readThreads(m_threads, m_options.threads)) {
            return code;
        }
        if (const auto code = readSeed(m_seed, m_options.seed)) {
            return code;
        }
        return checkArguments();
    }

    static QByteArray json(const StrengthResult &result, const QJsonArray &multiplicity)
    {
        QJsonArray rates;
        for (const LengthRate &rate : result.rates) {
            rates.append(QJsonObject{{QStringLiteral("length"), rate.length},
                                     {QStringLiteral("attacks"), rate.trials},
                                     {QStringLiteral("successes"), rate.successes}});
        }
        auto length = [](int n) {
            return n > 0 ? QJsonValue(n) : QJsonValue(QJsonValue::Null);
        };
        const QJsonObject object{
            {QStringLiteral("n50"), length(result.n50)},
            {QStringLiteral("n90"), length(result.n90)},
            {QStringLiteral("longest_tried"), result.longestTried},
            {QStringLiteral("cells_per_character"), result.cellsPerCharacter},
            {QStringLiteral("multiplicity"), multiplicity},
            {QStringLiteral("attacks"), rates},
        };
        return QJsonDocument(object).toJson(QJsonDocument::Indented);
    }

    static QString text(const StrengthResult &result, const QString &multiplicity)
    {
        auto length = [&](int n) {
            return n > 0 ? QStringLiteral("%1 characters").arg(n)
                         : QStringLiteral("more than %1 characters").arg(result.longestTried);
        };
        QString out;
        if (result.rates.empty()) {
            out += QStringLiteral("The key holds none of the characters of English text (a-z, "
                                  "space, . , ') the attacks use.\n");
        } else {
            out += QStringLiteral("N50: %1 (half of the attacks recover 95 % of the text)\n")
                       .arg(length(result.n50));
            out += QStringLiteral("N90: %1 (nine in ten attacks do)\n").arg(length(result.n90));
        }
        out += QStringLiteral("Cells per character: %1\n").arg(number(result.cellsPerCharacter, 2));
        out += QStringLiteral("Expected multiplicity: %1 characters\n").arg(multiplicity);
        return out;
    }

    StrengthResult rate()
    {
        const bool status = statusShown();
        if (status) {
            // The seconds run on, so the line moves while a long attack has nothing new to say.
            QElapsedTimer clock;
            clock.start();
            m_options.progress = [clock](int done, int most) {
                constexpr int kWidth = 30;
                const int filled = most > 0 ? std::min(kWidth, done * kWidth / most) : 0;
                printStatus(QStringLiteral("[%1%2] %3 attacks, %4 s")
                                .arg(QString(filled, QLatin1Char('#')),
                                     QString(kWidth - filled, QLatin1Char('.')))
                                .arg(done)
                                .arg(clock.elapsed() / 1000));
            };
        }
        const StrengthResult result =
            rateKey(key(), EnglishModel::builtIn(), EnglishModel::sample(), m_options);
        if (status) {
            printStatus(QString());
        }
        return result;
    }

    int run() override
    {
        // Attacks on a key that garbles its own ciphertext fail for that reason alone, which
        // would rate a broken key as a strong one.
        if (const QStringList findings = keyFindings(key()); !findings.isEmpty()) {
            report(argument() == QLatin1String("-") ? QStringLiteral("standard input") : argument(),
                   QStringLiteral("the key cannot decipher what it enciphers, so there is nothing "
                                  "to rate ('quillmoor-cli check' lists why): ") +
                       findings.first());
            return Failure;
        }
        const StrengthResult result = rate();
        QJsonArray multiplicity;
        QString multiplicityText;
        for (int i = 0; i < 4; ++i) {
            multiplicity.append(
                QJsonObject{{QStringLiteral("characters"), kMultiplicityLengths[i]},
                            {QStringLiteral("multiplicity"), result.multiplicity[i]}});
            multiplicityText += QStringLiteral("%1%2 at %3")
                                    .arg(i ? QStringLiteral(", ") : QString())
                                    .arg(number(result.multiplicity[i], 3))
                                    .arg(kMultiplicityLengths[i]);
        }
        printOut(m_json ? QString::fromUtf8(json(result, multiplicity))
                        : text(result, multiplicityText));
        return Success;
    }
};

} // namespace

int analyzeCommand(const QStringList &arguments)
{
    return runCommand<AnalyzeCommand>(arguments);
}

int solveCommand(const QStringList &arguments)
{
    return runCommand<SolveCommand>(arguments);
}

int strengthCommand(const QStringList &arguments)
{
    return runCommand<StrengthCommand>(arguments);
}

} // namespace Cli
