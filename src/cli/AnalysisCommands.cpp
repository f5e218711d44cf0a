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
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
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

// Reads the whole ciphertext (a file, or standard input) as UTF-8. Failures are reported.
bool readCiphertext(const QString &path, QString &text, QString &name)
{
    Input input(path);
    name = input.name();
    if (!input.open()) {
        report(input.name(), input.errorString());
        return false;
    }
    TextDecoder decoder(TextEncoding::Utf8);
    char block[1 << 16];
    for (;;) {
        const qint64 n = input.read(block, sizeof(block));
        if (n < 0) {
            report(input.name(), input.errorString());
            return false;
        }
        if (n == 0) {
            break;
        }
        if (!decoder.decode(block, n, text)) {
            report(input.name(),
                   QStringLiteral("not valid UTF-8 at byte offset %1").arg(decoder.errorOffset()));
            return false;
        }
    }
    if (!decoder.finish()) {
        report(input.name(),
               QStringLiteral("not valid UTF-8 at byte offset %1").arg(decoder.errorOffset()));
        return false;
    }
    return true;
}

// The pairs of the ciphertext; reports and fails when there are fewer than `least`.
bool readPairText(const QString &path, int least, PairText &pairs)
{
    QString text;
    QString name;
    if (!readCiphertext(path, text, name)) {
        return false;
    }
    pairs = readPairs(text);
    if (pairs.pairCount() == 0) {
        report(name, text.trimmed().isEmpty()
                         ? QStringLiteral("the ciphertext is empty")
                         : QStringLiteral("the ciphertext holds no pair of characters"));
        return false;
    }
    if (pairs.pairCount() < least) {
        report(name, QStringLiteral("%1 pairs are too few to solve; it takes at least %2")
                         .arg(pairs.pairCount())
                         .arg(least));
        return false;
    }
    return true;
}

QCommandLineOption formatOption()
{
    return QCommandLineOption(QStringLiteral("format"), QStringLiteral("text (default) or json."),
                              QStringLiteral("FORMAT"), QStringLiteral("text"));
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

std::optional<int> parseSeconds(const QCommandLineParser &parser, const QCommandLineOption &option,
                                const QString &command, double &value)
{
    if (!parser.isSet(option)) {
        return std::nullopt;
    }
    bool ok = false;
    value = parser.value(option).toDouble(&ok);
    if (!ok || !(value > 0) || value > 1e6) {
        return usageError(command,
                          QStringLiteral("--time-limit needs a number of seconds above 0"));
    }
    return std::nullopt;
}

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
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
        "count."));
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
    PairText pairs;
    if (!readPairText(files.value(0), 1, pairs)) {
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
        };
        printOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
        return Success;
    }
    QString out;
    out += QStringLiteral("Pairs:                %1\n").arg(stats.pairs);
    out += QStringLiteral("Symbols:              %1\n").arg(stats.symbols);
    out += QStringLiteral("Multiplicity:         %1\n").arg(number(stats.multiplicity, 3));
    out += QStringLiteral("Index of coincidence: %1\n").arg(number(stats.ioc, 4));
    out += QStringLiteral("Entropy:              %1 bits\n").arg(number(stats.entropy, 3));
    if (stats.legends.possible) {
        out +=
            QStringLiteral("Legends:              %1 | %2\n")
                .arg(visibleControls(stats.legends.first), visibleControls(stats.legends.second));
    } else {
        out += QStringLiteral("Legends:              none (some pair joins two characters that "
                              "must share a legend)\n");
    }
    out += QStringLiteral("Counts:\n");
    for (const auto &entry : stats.counts) {
        // One arg() for both: a symbol such as "%1" is text, not a place for the count.
        out += QStringLiteral("  %1 %2\n")
                   .arg(visibleControls(entry.first), QString::number(entry.second));
    }
    printOut(out);
    return Success;
}

int solveCommand(const QStringList &arguments)
{
    const QString command = QStringLiteral("solve");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Attacks a ciphertext with no key, on the guess that the plaintext is English: prints "
        "the recovered text in lower case, one character per pair. The search restarts on "
        "every thread until its restarts agree or the time limit is reached; on a terminal its "
        "progress goes to standard error."));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Write the text to FILE instead of standard "
                                                   "output."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption threads(QStringLiteral("threads"),
                                     QStringLiteral("Search on N threads (default: every core)."),
                                     QStringLiteral("N"));
    const QCommandLineOption timeLimit(QStringLiteral("time-limit"),
                                       QStringLiteral("Stop after S seconds (default: 30)."),
                                       QStringLiteral("S"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed the search with N (default: from the "
                                                 "system); with one thread the same N gives the "
                                                 "same search."),
                                  QStringLiteral("N"));
    const QCommandLineOption keyOut(QStringLiteral("key-out"),
                                    QStringLiteral("Write the key as far as the solution fixes "
                                                   "it: legends from the pairs, the used cells "
                                                   "with their letters, the others empty."),
                                    QStringLiteral("KEY.crk"));
    const QCommandLineOption force(QStringLiteral("force"),
                                   QStringLiteral("Replace the key file if it exists."));
    const QCommandLineOption model(
        QStringLiteral("model"),
        QStringLiteral("Score as English with word spaces (spaced), as letters alone (letters: "
                       "for ciphers written without spaces), or try both and keep the one "
                       "nearer English (auto, the default)."),
        QStringLiteral("MODEL"), QStringLiteral("auto"));
    for (const QCommandLineOption &option :
         {output, threads, timeLimit, seed, keyOut, force, model}) {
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
    if (const auto failed = parseCount(parser, threads, command, 1, options.threads)) {
        return *failed;
    }
    if (const auto failed = parseSeconds(parser, timeLimit, command, options.timeLimit)) {
        return *failed;
    }
    if (const auto failed = parseSeed(parser, seed, command, options.seed)) {
        return *failed;
    }
    ModelChoice choice = ModelChoice::Auto;
    const QString modelName = parser.value(model);
    if (modelName == QLatin1String("spaced")) {
        choice = ModelChoice::Spaced;
    } else if (modelName == QLatin1String("letters")) {
        choice = ModelChoice::Letters;
    } else if (modelName != QLatin1String("auto")) {
        return usageError(command, QStringLiteral("--model is spaced, letters or auto, not \"%1\"")
                                       .arg(modelName));
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        return usageError(command, QStringLiteral("one input file at most"));
    }
    const QString inputPath = files.isEmpty() ? QStringLiteral("-") : files.first();
    const QString keyPath = parser.value(keyOut);
    if (!keyPath.isEmpty() && !mayReplace(keyPath, parser.isSet(force))) {
        return Failure;
    }
    // Both outputs are refused before the search, not after it: the input itself, a folder.
    Output out(parser.value(output));
    out.protect(inputPath, QStringLiteral("the input"));
    if (!out.resolve()) {
        report(out.name(), out.errorString());
        return Failure;
    }
    if (!keyPath.isEmpty()) {
        Output keyTarget(keyPath);
        keyTarget.protect(inputPath, QStringLiteral("the input"));
        if (!keyTarget.resolve()) {
            report(keyTarget.name(), keyTarget.errorString());
            return Failure;
        }
    }
    PairText pairs;
    if (!readPairText(inputPath, kMinimumPairs, pairs)) {
        return Failure;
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
    if (choice == ModelChoice::Letters && pairs.pairCount() < EnglishModel::kMaxOrder) {
        report(inputPath, QStringLiteral("%1 pairs are too few for the letter model (%2 at least)")
                              .arg(pairs.pairCount())
                              .arg(EnglishModel::kMaxOrder));
        return Failure;
    }
    const ModelSolve modelled = solveWithModel(pairs.symbols, pairs.symbolCount(), choice, options);
    const SolverResult &solved = modelled.result;
    if (status) {
        printStatus(QStringLiteral("%1 restarts, %2 bits per character, %3 s, %4 model%5")
                        .arg(solved.restarts)
                        .arg(number(solved.bitsPerCharacter, 3))
                        .arg(number(solved.seconds, 1))
                        .arg(modelled.model->spaced() ? QStringLiteral("spaced")
                                                      : QStringLiteral("letter"))
                        .arg(choice == ModelChoice::Auto ? QStringLiteral(" (chosen)")
                                                         : QString()));
        writeError("\n");
    }
    if (!out.open() || !out.write((solved.plaintext + QLatin1Char('\n')).toUtf8()) ||
        !out.commit()) {
        if (!out.brokenPipe()) {
            report(out.name(), out.errorString());
        }
        return out.brokenPipe() ? Success : Failure;
    }
    if (!keyPath.isEmpty()) {
        KeySnapshot key;
        QString error;
        if (!keyFromSolution(pairs, solved, key, error)) {
            report(keyPath, QStringLiteral("no key written: ") + error);
            return Failure;
        }
        if (!saveKey(keyPath, key, parser.isSet(force), keyPath, inputPath)) {
            return Failure;
        }
    }
    return Success;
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
    if (const auto failed = parseCount(parser, threads, command, 1, options.threads)) {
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
        // The seconds run on, so the line moves while a long attack has nothing new to say.
        QElapsedTimer clock;
        clock.start();
        options.progress = [clock](int done, int most) {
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
