// analyze, solve and strength: the cryptanalysis in the core, parsed and printed.

#include "cli/AnalysisCommands.h"

#include "cli/Cli.h"
#include "cli/KeySource.h"

#include "analysis/Ciphertext.h"
#include "analysis/EnglishModel.h"
#include "analysis/Solver.h"
#include "analysis/Strength.h"
#include "base/ByteText.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <limits>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <csignal>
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

// Reads the ciphertext (a file, or standard input) as UTF-8 into `reader` block by block, so
// that only what the reader keeps stays in memory. Reading ends early once the reader has all
// it keeps, or at `deadline` (then `timedOut` is set). Failures are reported.
bool readCiphertext(const QString &path, PairReader &reader, bool &empty, QString &name,
                    Clock::time_point deadline, bool &timedOut)
{
    Input input(path);
    name = input.name();
    empty = true;
    timedOut = false;
    if (!input.open()) {
        report(input.name(), input.errorString());
        return false;
    }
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
        if (Clock::now() >= deadline) {
            timedOut = true;
            break;
        }
        if (mayWait) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd wait = {fd, POLLIN, 0};
            const int ready =
                ::poll(&wait, 1, int(std::clamp<qint64>(left.count(), 0, 1 << 30)));
            if (ready == 0) {
                timedOut = true;
                break;
            }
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
bool readPairText(const QString &path, int least, qint64 keep, bool countRest,
                  Clock::time_point deadline, PairText &pairs, QString &name, bool &timedOut)
{
    PairReader reader(keep, countRest);
    bool empty = true;
    if (!readCiphertext(path, reader, empty, name, deadline, timedOut)) {
        return false;
    }
    pairs = reader.finish();
    if (timedOut && pairs.totalPairs < least) {
        report(name, QStringLiteral("the time limit ran out while reading, after %1")
                         .arg(plural(pairs.totalPairs, QStringLiteral("pair"),
                                     QStringLiteral("pairs"))));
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

QCommandLineOption formatOption()
{
    return QCommandLineOption(QStringLiteral("format"), QStringLiteral("text (default) or json."),
                              QStringLiteral("text|json"), QStringLiteral("text"));
}

std::optional<int> parseFormat(const QCommandLineParser &parser, const QCommandLineOption &option,
                               const QString &command, bool &json)
{
    const QString name = parser.value(option);
    json = name == QLatin1String("json");
    if (!json && name != QLatin1String("text")) {
        return usageError(command,
                          QStringLiteral("unknown format \"%1\"; use text or json").arg(name));
    }
    return std::nullopt;
}

// A whole number from `least` up, or a usage error.
std::optional<int> parseCount(const QCommandLineParser &parser, const QCommandLineOption &option,
                              const QString &command, int least, int &value)
{
    if (!parser.isSet(option)) {
        return std::nullopt;
    }
    bool ok = false;
    value = parser.value(option).toInt(&ok);
    if (!ok || value < least) {
        return usageError(command, QStringLiteral("--%1 needs a whole number from %2 up")
                                       .arg(option.names().constLast())
                                       .arg(least));
    }
    return std::nullopt;
}

// The most threads a search may start: more than the processors only wait for them, and
// without a cap a mistyped number asks the system for more threads than it gives.
int threadCap()
{
    return 4 * std::max(1, QThread::idealThreadCount());
}

std::optional<int> parseThreads(const QCommandLineParser &parser, const QCommandLineOption &option,
                                const QString &command, int &value)
{
    if (!parser.isSet(option)) {
        return std::nullopt;
    }
    bool ok = false;
    value = parser.value(option).toInt(&ok);
    if (!ok || value < 1 || value > threadCap()) {
        return usageError(command,
                          QStringLiteral("--threads needs a whole number from 1 to %1 (4 times "
                                         "the %2 processors)")
                              .arg(threadCap())
                              .arg(std::max(1, QThread::idealThreadCount())));
    }
    return std::nullopt;
}

// About eleven and a half days: far beyond any search worth waiting for.
constexpr int kMostSeconds = 1000000;

std::optional<int> parseSeconds(const QCommandLineParser &parser, const QCommandLineOption &option,
                                const QString &command, double &value)
{
    if (!parser.isSet(option)) {
        return std::nullopt;
    }
    bool ok = false;
    value = parser.value(option).toDouble(&ok);
    if (!ok || !(value > 0) || value > kMostSeconds) {
        return usageError(command, QStringLiteral("--time-limit needs a number of seconds above 0 "
                                                  "and at most %1")
                                       .arg(kMostSeconds));
    }
    return std::nullopt;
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
            bool ok = !digits.isEmpty() &&
                      std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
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

bool applyFixes(const PairText &pairs, const std::vector<FixedPair> &fixes,
                std::vector<int> &fixed, const QString &name)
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
        report(name, QStringLiteral("the crib \"%1\" at %2 runs past the end of the %3 pairs%4")
                         .arg(shown)
                         .arg(place + 1)
                         .arg(pairs.pairCount())
                         .arg(pairs.sampled() ? QStringLiteral(" the search works on")
                                              : QString()));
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
                             .arg(visibleControls(pairs.symbolName(s)),
                                  letterName(held[size_t(s)]), letterName(letter)));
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

} // namespace

int analyzeCommand(const QStringList &arguments)
{
    const QString command = QStringLiteral("analyze");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Counts a ciphertext's symbols as the decoder reads its pairs (a symbol is the unordered "
        "pair of its two characters): pairs, symbols, multiplicity (symbols / pairs), index of "
        "coincidence, entropy, the split of the characters into two legends, and each symbol's "
        "count. Line breaks, carriage returns and tabs are layout: they are skipped, and "
        "counted."));
    const QCommandLineOption format = formatOption();
    parser.addOption(format);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("The ciphertext (default: standard input)."),
                                 QStringLiteral("[FILE]"));
    if (const auto code =
            parseCommand(parser, command, QStringLiteral("[options] [FILE]"), arguments)) {
        return *code;
    }
    bool json = false;
    if (const auto failed = parseFormat(parser, format, command, json)) {
        return *failed;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        return usageError(command, QStringLiteral("one input file at most"));
    }
    // Counted as it streams past: nothing of the text is kept but its symbols' counts.
    PairText pairs;
    QString name;
    bool timedOut = false;
    if (!readPairText(files.value(0), 1, 0, true, Clock::time_point::max(), pairs, name,
                      timedOut)) {
        return Failure;
    }
    const CiphertextStats stats = analyzeCiphertext(pairs);
    if (json) {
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
        writeOut(safeJson(QJsonDocument(object).toJson(QJsonDocument::Indented)));
        return Success;
    }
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
        out += QStringLiteral("Legends:              none (some pair joins two characters that "
                              "must share a legend)\n");
    }
    out += QStringLiteral("Counts:\n");
    for (const auto &entry : stats.counts) {
        // One arg() for both: a symbol such as "%1" is text, not a place for the count.
        out += QStringLiteral("  %1 %2\n")
                   .arg(eachVisible(entry.first), QString::number(entry.second));
    }
    printOut(out);
    return Success;
}

int solveCommand(const QStringList &arguments)
{
    // The time limit holds for the whole run, the reading and the model included.
    const Clock::time_point started = Clock::now();
    const QString command = QStringLiteral("solve");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Attacks a ciphertext with no key, on the guess that the plaintext is "
                       "English: prints the recovered text in lower case, one character per "
                       "pair. The search restarts on every thread until three restarts agree or "
                       "the time limit is reached; then it says how many agreed and how the "
                       "text scores against English, and exits 1 when no two agreed. Ctrl-C "
                       "ends it with the best found so far (exit 130). Line breaks, carriage "
                       "returns and tabs are layout and skipped. Of a ciphertext longer than "
                       "%1 pairs the first %1 are attacked; on a terminal the progress goes to "
                       "standard error.")
            .arg(kSolvePairs));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Write the text to FILE instead of standard "
                                                   "output."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("text (default) or json: the text, key, "
                                                   "score, agreement and model."),
                                    QStringLiteral("FORMAT"), QStringLiteral("text"));
    const QCommandLineOption threads(
        QStringLiteral("threads"),
        QStringLiteral("Search on N threads (default: every core; at most 4 per core)."),
        QStringLiteral("N"));
    const QCommandLineOption timeLimit(
        QStringLiteral("time-limit"),
        QStringLiteral("End the run after S seconds, reading included (default: 30; at most "
                       "%1).")
            .arg(kMostSeconds),
        QStringLiteral("S"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed the search with N (default: from the "
                                                 "system); with one thread the same N gives the "
                                                 "same search."),
                                  QStringLiteral("N"));
    const QCommandLineOption crib(
        QStringLiteral("crib"),
        QStringLiteral("Plaintext the text holds: TEXT anywhere, or TEXT@POSITION with the "
                       "position of its first character, counted from 1. Held through the "
                       "search; may be given again."),
        QStringLiteral("TEXT"));
    const QCommandLineOption fix(QStringLiteral("fix"),
                                 QStringLiteral("Hold the pair PAIR (two characters, in either "
                                                "order) to the letter c through the search; may "
                                                "be given again."),
                                 QStringLiteral("PAIR=c"));
    const QCommandLineOption showKey(QStringLiteral("show-key"),
                                     QStringLiteral("Print the key found after the text, as "
                                                    "show prints it."));
    const QCommandLineOption keyOut(QStringLiteral("key-out"),
                                    QStringLiteral("Write the key as far as the solution fixes "
                                                   "it: legends from the pairs, the used cells "
                                                   "with their letters, the others empty."),
                                    QStringLiteral("KEY.crk"));
    const QCommandLineOption force(QStringLiteral("force"),
                                   QStringLiteral("Replace the key file if it exists, and an output file "
                                                  "without write permission."));
    for (const QCommandLineOption &option :
         {output, format, threads, timeLimit, seed, crib, fix, showKey, keyOut, force}) {
        parser.addOption(option);
    }
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("The ciphertext (default: standard input)."),
                                 QStringLiteral("[FILE]"));
    if (const auto code =
            parseCommand(parser, command, QStringLiteral("[options] [FILE]"), arguments)) {
        return *code;
    }
    SolverOptions options;
    options.threads = QThread::idealThreadCount();
    options.timeLimit = 30;
    bool json = false;
    if (const auto failed = parseFormat(parser, format, command, json)) {
        return *failed;
    }
    if (const auto failed = parseThreads(parser, threads, command, options.threads)) {
        return *failed;
    }
    if (const auto failed = parseSeconds(parser, timeLimit, command, options.timeLimit)) {
        return *failed;
    }
    if (const auto failed = parseSeed(parser, seed, command, options.seed)) {
        return *failed;
    }
    std::vector<Crib> cribs;
    if (const auto failed = parseCribs(parser.values(crib), command, cribs)) {
        return *failed;
    }
    std::vector<FixedPair> fixes;
    if (const auto failed = parseFixes(parser.values(fix), command, fixes)) {
        return *failed;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        return usageError(command, QStringLiteral("one input file at most"));
    }
    const QString inputPath = files.isEmpty() ? QStringLiteral("-") : files.first();
    const QString keyPath = parser.value(keyOut);
    // Both outputs are refused before the search, not after it: the input itself, a folder, one
    // file named twice.
    Output out(parser.value(output));
    out.setForce(parser.isSet(force));
    out.protect(inputPath, QStringLiteral("the input"));
    if (!out.resolve()) {
        report(out.name(), out.errorString());
        return Failure;
    }
    if (!keyPath.isEmpty()) {
        Output keyTarget(keyPath, parser.isSet(force) ? Output::Mode::Replace : Output::Mode::Create,
                         true);
        keyTarget.setForce(parser.isSet(force));
        keyTarget.protect(inputPath, QStringLiteral("the input"));
        if (!keyTarget.resolve()) {
            report(keyTarget.name(), keyTarget.errorString());
            return Failure;
        }
        if (keyTarget.sameTarget(out)) {
            report(keyTarget.name(),
                   QStringLiteral("is also where -o writes the text; give two different outputs"));
            return Failure;
        }
    }
    const Clock::time_point deadline =
        started + std::chrono::duration_cast<Clock::duration>(
                      std::chrono::duration<double>(options.timeLimit));
    PairText pairs;
    QString name;
    bool timedOut = false;
    if (!readPairText(inputPath, kMinimumPairs, kSolvePairs, false, deadline, pairs, name,
                      timedOut)) {
        return Failure;
    }
    if (timedOut) {
        report(name, QStringLiteral("the time limit ran out while reading: the search has "
                                    "no time left for the %1 read")
                         .arg(plural(pairs.totalPairs, QStringLiteral("pair"),
                                     QStringLiteral("pairs"))));
    }
    if (const QString layout = layoutText(pairs); !layout.isEmpty()) {
        report(name, layout + QStringLiteral(" skipped as layout"));
    }
    if (pairs.sampled()) {
        report(name, QStringLiteral("longer than %1 pairs: the search and its text cover the "
                                    "first %1; decipher the whole with the key that --key-out "
                                    "writes")
                         .arg(kSolvePairs));
    }
    // The pairs fixed, by --fix and by cribs at a position, and the cribs still to be placed.
    options.fixed.assign(size_t(pairs.symbolCount()), -1);
    if (!applyFixes(pairs, fixes, options.fixed, name)) {
        return Failure;
    }
    std::vector<Crib> floating;
    for (const Crib &c : cribs) {
        if (c.position < 0) {
            floating.push_back(c);
        } else if (!placeCrib(pairs, c, c.position, options.fixed, name)) {
            return Failure;
        }
    }
    for (const Crib &c : floating) {
        if (findCribPlaces(pairs, c, options.fixed).empty()) {
            report(name, QStringLiteral("the crib \"%1\" fits nowhere: at every place, a pair "
                                        "would stand for two letters")
                             .arg(visibleControls(c.text)));
            return Failure;
        }
    }

    const bool status = statusShown();
    if (status) {
        options.progress = [](const SolverProgress &progress) {
            printStatus(QStringLiteral("restart %1, best %2 bits per character, %3 s")
                            .arg(progress.restarts)
                            .arg(number(progress.bestCost, 3))
                            .arg(number(progress.seconds, 1)));
        };
    }
    const EnglishModel &model = EnglishModel::builtIn();
    const QString modelName = QStringLiteral("spaced");
    // Ctrl-C ends the search and keeps what it found; a second one ends the program at once.
    g_interrupted = false;
    options.cancel = &g_interrupted;
    InterruptCatcher catcher;
    const auto timeLeft = [&] {
        return std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count());
    };
    SolverResult solved;
    // A crib of no known place: a search without it guesses the text; short searches try the
    // crib where it fits that guess best, and the one that scores best holds it for the rest.
    for (size_t f = 0; f < floating.size() && !g_interrupted; ++f) {
        const Crib &c = floating[f];
        const double share = timeLeft() * 0.75 / double(floating.size() - f);
        options.timeLimit = share / 3;
        solved = solveHomophonic(pairs.symbols, pairs.symbolCount(), model, options);
        const auto trialsEnd =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(share * 2 / 3));
        const std::vector<int> places =
            likelyCribPlaces(pairs, c, options.fixed, solved.key, model, trialsEnd);
        if (places.empty()) {
            report(name, QStringLiteral("the crib \"%1\" fits nowhere beside the others")
                             .arg(visibleControls(c.text)));
            return Failure;
        }
        int best = places.front();
        double bestScore = std::numeric_limits<double>::infinity();
        SolverOptions trial = options;
        trial.agreement = 2;
        // Long enough for a couple of restarts on each thread, as the first search ran them, so
        // that as many places as the time allows are tried.
        const double restartSeconds =
            solved.seconds * std::max(1, options.threads) / std::max(1, solved.restarts);
        const double trialSeconds = std::clamp(2.5 * restartSeconds, 0.05, share * 2 / 3);
        for (const int place : places) {
            const double left =
                std::chrono::duration<double>(trialsEnd - Clock::now()).count();
            if (g_interrupted || left <= 0) {
                break;
            }
            trial.fixed = options.fixed;
            placeCrib(pairs, c, place, trial.fixed, name);
            trial.timeLimit = std::min(left, trialSeconds);
            const SolverResult tried =
                solveHomophonic(pairs.symbols, pairs.symbolCount(), model, trial);
            if (tried.bitsPerCharacter < bestScore) {
                bestScore = tried.bitsPerCharacter;
                best = place;
                solved = tried;
            }
        }
        placeCrib(pairs, c, best, options.fixed, name);
    }
    if (!g_interrupted) {
        options.timeLimit = timeLeft();
        solved = solveHomophonic(pairs.symbols, pairs.symbolCount(), model, options);
    }
    catcher.release();
    const bool interrupted = g_interrupted;
    // An interrupted first search has not held the crib: it is put in place now.
    for (size_t s = 0; s < options.fixed.size(); ++s) {
        if (options.fixed[s] >= 0) {
            solved.key[s] = uint8_t(options.fixed[s]);
        }
    }
    QString plaintext;
    plaintext.reserve(pairs.pairCount());
    for (const int symbol : pairs.symbols) {
        plaintext += EnglishModel::letter(solved.key[size_t(symbol)]);
    }
    const double english = modelBitsPerCharacter(model, EnglishModel::sample());
    const bool agreed = solved.agreeing >= 2;
    if (status) {
        printStatus(QString());
    }
    if (!json) {
        const QString score =
            QStringLiteral("%1 bits per character, where English scores %2 (%3 model)")
                .arg(number(solved.bitsPerCharacter, 3), number(english, 3), modelName);
        if (interrupted) {
            report(QStringLiteral("interrupted after %1 s: the best text and key of %2, %3")
                       .arg(number(solved.seconds, 1))
                       .arg(plural(solved.restarts, QStringLiteral("restart"),
                                   QStringLiteral("restarts")))
                       .arg(score));
        } else if (agreed) {
            report(QStringLiteral("%1 of %2 agreed; %3")
                       .arg(solved.agreeing)
                       .arg(plural(solved.restarts, QStringLiteral("restart"),
                                   QStringLiteral("restarts")))
                       .arg(score));
        } else if (solved.restarts < 2) {
            report(QStringLiteral("only one restart ended, in %1 s, so nothing confirms the "
                                  "text (give more time with --time-limit); %2")
                       .arg(number(solved.seconds, 1), score));
        } else {
            report(QStringLiteral("no two of %1 agreed in %2 s, so the text is likely wrong "
                                  "(give more time with --time-limit, or more ciphertext); %3")
                       .arg(plural(solved.restarts, QStringLiteral("restart"),
                                   QStringLiteral("restarts")))
                       .arg(number(solved.seconds, 1))
                       .arg(score));
        }
    }

    KeySnapshot key;
    QString keyError;
    const bool haveKey = keyFromSolution(pairs, solved, key, keyError);
    QByteArray payload;
    if (json) {
        const QJsonObject object{
            {QStringLiteral("text"), plaintext},
            {QStringLiteral("key"),
             haveKey ? QJsonValue(QJsonDocument::fromJson(keyAsJson(key)).object())
                     : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("score"), solved.bitsPerCharacter},
            {QStringLiteral("english_score"), english},
            {QStringLiteral("agreement"), solved.agreeing},
            {QStringLiteral("restarts"), solved.restarts},
            {QStringLiteral("model"), modelName},
            {QStringLiteral("pairs"), pairs.pairCount()},
            {QStringLiteral("sampled"), pairs.sampled()},
            {QStringLiteral("layout"), layoutObject(pairs)},
            {QStringLiteral("seconds"), solved.seconds},
            {QStringLiteral("interrupted"), interrupted},
        };
        payload = QJsonDocument(object).toJson(QJsonDocument::Indented);
    } else {
        payload = (plaintext + QLatin1Char('\n')).toUtf8();
    }
    // The key is written even when the text could not be: the search is not to be run again
    // for it. A failed standard output is reported by finish().
    int code = interrupted ? 128 + SIGINT : agreed ? Success : Findings;
    if (!out.open() || !out.write(payload) || !out.commit()) {
        if (!out.isStandardOutput()) {
            report(out.name(), out.errorString());
        }
        if (!out.brokenPipe()) {
            code = Failure;
        }
    }
    if (parser.isSet(showKey) && !json) {
        if (haveKey) {
            printOut(keyAsTable(key));
        } else {
            report(QStringLiteral("no key to show: ") + keyError);
            code = Failure;
        }
    }
    if (!keyPath.isEmpty()) {
        if (!haveKey) {
            report(keyPath, QStringLiteral("no key written: ") + keyError);
            return Failure;
        }
        if (!saveKey(keyPath, key, parser.isSet(force), keyPath, inputPath)) {
            return Failure;
        }
    }
    return code;
}

int strengthCommand(const QStringList &arguments)
{
    const QString command = QStringLiteral("strength");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Rates how much ciphertext a key withstands: attacks the solver makes, on pieces of "
        "English the model was not built from enciphered with this key, at lengths found by "
        "bisection. N50 and N90 are the lengths at which 50 % and 90 % of the attacks recover "
        "at least 95 % of the characters. Each attack is what 'solve --threads 1 --time-limit "
        "10' does. Also prints the cells per character and the expected multiplicity."));
    const QCommandLineOption format = formatOption();
    const QCommandLineOption trials(QStringLiteral("trials"),
                                    QStringLiteral("Attacks per length tried (default: 16)."),
                                    QStringLiteral("N"));
    const QCommandLineOption threads(QStringLiteral("threads"),
                                     QStringLiteral("Attacks run side by side (default: every "
                                                    "core)."),
                                     QStringLiteral("N"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed the texts, the enciphering and the "
                                                 "searches with N (default: from the system)."),
                                  QStringLiteral("N"));
    for (const QCommandLineOption &option : {format, trials, threads, seed}) {
        parser.addOption(option);
    }
    parser.addPositionalArgument(QStringLiteral("KEY.crk"),
                                 QStringLiteral("The key file (- for standard input)."));
    if (const auto code =
            parseCommand(parser, command, QStringLiteral("[options] KEY.crk"), arguments)) {
        return *code;
    }
    bool json = false;
    StrengthOptions options;
    options.threads = QThread::idealThreadCount();
    if (const auto failed = parseFormat(parser, format, command, json)) {
        return *failed;
    }
    if (const auto failed = parseCount(parser, trials, command, 1, options.trials)) {
        return *failed;
    }
    if (const auto failed = parseThreads(parser, threads, command, options.threads)) {
        return *failed;
    }
    if (const auto failed = parseSeed(parser, seed, command, options.seed)) {
        return *failed;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        return usageError(command, QStringLiteral("give one key file"));
    }
    KeySnapshot key;
    if (!loadKey(files.first(), key)) {
        return Failure;
    }
    // Attacks on a key that garbles its own ciphertext fail for that reason alone, which would
    // rate a broken key as a strong one.
    if (const QStringList findings = keyFindings(key); !findings.isEmpty()) {
        report(files.first() == QLatin1String("-") ? QStringLiteral("standard input")
                                                   : files.first(),
               QStringLiteral("the key cannot decipher what it enciphers, so there is nothing to "
                              "rate ('quillmoor-cli check' lists why): ") +
                   findings.first());
        return Failure;
    }
    const bool status = statusShown();
    if (status) {
        options.progress = [](int done, int most) {
            constexpr int kWidth = 30;
            const int filled = most > 0 ? std::min(kWidth, done * kWidth / most) : 0;
            printStatus(QStringLiteral("[%1%2] %3 attacks")
                            .arg(QString(filled, QLatin1Char('#')),
                                 QString(kWidth - filled, QLatin1Char('.')))
                            .arg(done));
        };
    }
    const StrengthResult result =
        rateKey(key, EnglishModel::builtIn(), EnglishModel::sample(), options);
    if (status) {
        printStatus(QString());
    }
    QJsonArray multiplicity;
    QString multiplicityText;
    for (int i = 0; i < 4; ++i) {
        multiplicity.append(QJsonObject{{QStringLiteral("characters"), kMultiplicityLengths[i]},
                                        {QStringLiteral("multiplicity"), result.multiplicity[i]}});
        multiplicityText += QStringLiteral("%1%2 at %3")
                                .arg(i ? QStringLiteral(", ") : QString())
                                .arg(number(result.multiplicity[i], 3))
                                .arg(kMultiplicityLengths[i]);
    }
    if (json) {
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
        printOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
        return Success;
    }
    auto length = [&](int n) {
        return n > 0 ? QStringLiteral("%1 characters").arg(n)
                     : QStringLiteral("more than %1 characters").arg(result.longestTried);
    };
    QString out;
    if (result.rates.empty()) {
        out += QStringLiteral("The key holds none of the characters of English text (a-z, space, "
                              ". , ') the attacks use.\n");
    } else {
        out += QStringLiteral("N50: %1 (half of the attacks recover 95 % of the text)\n")
                   .arg(length(result.n50));
        out += QStringLiteral("N90: %1 (nine in ten attacks do)\n").arg(length(result.n90));
    }
    out += QStringLiteral("Cells per character: %1\n").arg(number(result.cellsPerCharacter, 2));
    out += QStringLiteral("Expected multiplicity: %1 characters\n").arg(multiplicityText);
    printOut(out);
    return Success;
}

} // namespace Cli
