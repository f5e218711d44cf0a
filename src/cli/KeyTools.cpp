// The key commands: keygen, check, diagnose, show and import.

#include "cli/Cli.h"
#include "cli/KeySource.h"

#include "analysis/EnglishModel.h"
#include "analysis/Strength.h"
#include "base/ByteText.h"
#include "base/Messages.h"
#include "base/Random.h"
#include "key/LegendCheck.h"
#include "tools/Diagnostic.h"
#include "tools/RandomFill.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <optional>
#include <unistd.h>

namespace Cli {

namespace {

// The window's message boxes, as warnings on standard error; a message that repeats (the
// all-classes warning comes once per cell) is written once.
class WarningMessages : public Messages
{
public:
    void show(const QString &text) override
    {
        if (!m_shown.contains(text)) {
            m_shown.insert(text);
            report(QStringLiteral("warning: ") + text);
        }
    }

private:
    QSet<QString> m_shown;
};

// With a seed given, the key tools' reseeds leave the system's entropy out, so one seed always
// gives one key; they still move the generator on as a reseed does.
class SeededRandom : public Random
{
public:
    explicit SeededRandom(quint64 seed) : m_random(seed) {}
    double next() override { return m_random.next(); }
    void discard(qint64 count) override { m_random.discard(count); }
    void reseed() override { m_random.mix(0); }

private:
    WyRandom m_random;
};

// Parses a command that takes one key file (check, diagnose, show); gives its path. Returns the
// exit code to end with, or nothing to go on.
std::optional<int> parseKeyCommand(QCommandLineParser &parser, const QString &command,
                                   const QStringList &arguments, QString &path)
{
    parser.addPositionalArgument(QStringLiteral("KEY.crk"),
                                 QStringLiteral("The key file (- for standard input)."));
    if (const auto code =
            parseCommand(parser, command, QStringLiteral("[options] KEY.crk"), arguments)) {
        return code;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        return usageError(command, QStringLiteral("give one key file"));
    }
    path = files.first();
    return std::nullopt;
}

} // namespace

int keygenCommand(const QStringList &arguments)
{
    const QString command = QStringLiteral("keygen");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Makes a random key as Random Key Fill does with its first ticks, "
                       "starting from the built-in key: the cells drawn, then the verify doubler "
                       "with random legends. Without a class option the classes are those the "
                       "window ticks at first: lower, upper, numbers, space and punct."));
    const QCommandLineOption lower(QStringLiteral("lower"),
                                   QStringLiteral("Lower-case letters a to z."));
    const QCommandLineOption upper(QStringLiteral("upper"),
                                   QStringLiteral("Upper-case letters A to Z."));
    const QCommandLineOption numbers(QStringLiteral("numbers"), QStringLiteral("Digits 0 to 9."));
    const QCommandLineOption space(QStringLiteral("space"), QStringLiteral("Spaces."));
    const QCommandLineOption punct(QStringLiteral("punct"),
                                   QStringLiteral("Punctuation marks: ! \" ' ( ) , . : ; ?"));
    const QCommandLineOption special(
        QStringLiteral("special"),
        QStringLiteral("Special characters: the Windows-1252 characters 191 to 254."));
    const QCommandLineOption verify(
        QStringLiteral("verify"),
        QStringLiteral("Run the verify doubler, as the window does by default: draw again every "
                       "cell that repeats an earlier one (spaces excepted), then draw 22 "
                       "different random legend characters."));
    const QCommandLineOption noVerify(
        QStringLiteral("no-verify"),
        QStringLiteral("Leave the verify doubler out: the cells as drawn, the built-in key's "
                       "legends."));
    const QCommandLineOption balanced(
        QStringLiteral("balanced"),
        QStringLiteral("Homophones in proportion to English: every character of the classes "
                       "gets a cell, each further cell goes to the character with the highest "
                       "share of English per cell; places and legends random."));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed the random generator with N, so the same "
                                                 "N gives the same key. A seeded key is only as "
                                                 "secret as its seed: for tests and scripts, "
                                                 "never for a key to keep (default: the "
                                                 "system's secure generator)."),
                                  QStringLiteral("N"));
    const QCommandLineOption output(
        QStringList{QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("The key file to write (required; - for standard output)."),
        QStringLiteral("KEY.crk"));
    const QCommandLineOption force(QStringLiteral("force"),
                                   QStringLiteral("Replace the key file if it exists."));
    for (const QCommandLineOption &option : {lower, upper, numbers, space, punct, special, verify,
                                             noVerify, balanced, seed, output, force}) {
        parser.addOption(option);
    }
    if (const auto code =
            parseCommand(parser, command, QStringLiteral("[options] -o KEY.crk"), arguments)) {
        return *code;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return usageError(
            command,
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    }
    if (!parser.isSet(output)) {
        return usageError(command, QStringLiteral("name the key file to write with -o"));
    }
    if (parser.isSet(verify) && parser.isSet(noVerify)) {
        return usageError(command, QStringLiteral("--verify and --no-verify cannot be combined"));
    }
    quint64 seedValue = 0;
    if (const auto code = parseSeed(parser, seed, command, seedValue)) {
        return *code;
    }

    FillChoices choices;
    const bool anyClass = parser.isSet(lower) || parser.isSet(upper) || parser.isSet(numbers) ||
                          parser.isSet(space) || parser.isSet(punct) || parser.isSet(special);
    if (anyClass) {
        choices.lowerCase = parser.isSet(lower);
        choices.upperCase = parser.isSet(upper);
        choices.digits = parser.isSet(numbers);
        choices.spaces = parser.isSet(space);
        choices.punctuation = parser.isSet(punct);
        choices.special = parser.isSet(special);
    }
    choices.randomLegend = true;

    const QString path = parser.value(output);
    if (!mayReplace(path, parser.isSet(force))) {
        return Failure;
    }
    if (parser.isSet(balanced)) {
        if (parser.isSet(verify) || parser.isSet(noVerify)) {
            return usageError(command, QStringLiteral("--balanced draws no duplicates to verify"));
        }
        // Drawn from the system's entropy; a seed makes the key repeatable, for tests.
        const quint32 words[2] = {quint32(seedValue), quint32(seedValue >> 32)};
        QRandomGenerator seeded(words, words + 2);
        QRandomGenerator &generator = parser.isSet(seed) ? seeded : *QRandomGenerator::system();
        const KeySnapshot key =
            balancedKey(englishWeights(choices, EnglishModel::builtIn()), generator);
        return saveKey(path, key, parser.isSet(force), path) ? Success : Failure;
    }
    std::unique_ptr<Random> random;
    if (parser.isSet(seed)) {
        random = std::make_unique<SeededRandom>(seedValue);
    } else {
        random = std::make_unique<SystemRandom>();
    }
    WarningMessages messages;
    KeySnapshot key = defaultKey();
    for (int cell = 0; cell < KeyGrid::kCells; ++cell) {
        fillCell(cell, key, choices, *random, messages);
    }
    if (!parser.isSet(noVerify)) {
        redrawRepeats(key, choices, *random, messages);
    }
    return saveKey(path, key, parser.isSet(force), path) ? Success : Failure;
}

QStringList keyFindings(const KeyGrid &key)
{
    QStringList findings;
    auto print = [&](const QString &line) {
        findings << line;
    };
    bool anyLegend = false;
    for (int k = 0; k < KeyGrid::kSide && !anyLegend; ++k) {
        anyLegend = !key.column(k).isEmpty() || !key.row(k).isEmpty();
    }
    bool anyCell = false;
    for (int n = 0; n < KeyGrid::kCells && !anyCell; ++n) {
        anyCell = !key.cell(n).isEmpty();
    }
    // A file of zeros (such as /dev/zero) reads as a key of empty boxes: one line says it, not
    // 22 lists of 21 duplicates.
    if (!anyLegend) {
        print(anyCell ? QStringLiteral("every legend box is empty; a legend box needs exactly one "
                                       "character")
                      : QStringLiteral("every box of the key is empty, legends and cells alike"));
        return findings;
    }
    for (int k = 0; k < KeyGrid::kSide; ++k) {
        if (const LegendReport report = checkColumnLegend(key, k); report.found) {
            print(report.text.trimmed());
        }
    }
    for (int k = 0; k < KeyGrid::kSide; ++k) {
        if (const LegendReport report = checkRowLegend(key, k); report.found) {
            print(report.text.trimmed());
        }
    }
    // What else keeps a legend box from naming its column or row: the decoder reads one
    // character at a time, takes the space as the end of a pair, and reads its input as a pane
    // holds it: CR LF, a lone CR and the paragraph separator become one LF, which --lines takes
    // as the end of a text, and a byte order mark that opens UTF-8 input is dropped.
    static const struct {
        char16_t ch;
        const char *why;
    } kBreakers[] = {
        {u' ', "holds a space, which the ciphertext uses between pairs"},
        {u'\r', "holds a carriage return, which every input reads as a line break, so it never "
                "matches"},
        {u'\n', "holds a line feed, which --lines takes as the end of a line"},
        {u'\u2029', "holds a paragraph separator, which every input reads as a line break, so it "
                    "never matches"},
        {u'\ufeff', "holds a byte order mark, which is dropped where it opens UTF-8 input"},
    };
    auto checkBox = [&](const QString &name, int k, const QString &text) {
        const QString box = QStringLiteral("%1-%2 (%3)").arg(name).arg(k + 1, 2).arg(text);
        if (text.isEmpty()) {
            print(box + QStringLiteral(" is empty; a legend box needs exactly one character"));
        } else if (text.size() != 1) {
            print(box + QStringLiteral(" holds %1 characters; a legend box needs exactly one")
                            .arg(text.size()));
        }
        for (const auto &breaker : kBreakers) {
            if (text.contains(QChar(breaker.ch))) {
                print(box + QLatin1Char(' ') + QLatin1String(breaker.why));
            }
        }
    };
    for (int k = 0; k < KeyGrid::kSide; ++k) {
        checkBox(QStringLiteral("X"), k, key.column(k));
    }
    for (int k = 0; k < KeyGrid::kSide; ++k) {
        checkBox(QStringLiteral("Y"), k, key.row(k));
    }
    if (!anyCell) {
        print(QStringLiteral("every cell is empty; the key enciphers nothing"));
    }
    return findings;
}

int checkCommand(const QStringList &arguments)
{
    const QString command = QStringLiteral("check");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Checks every legend box as the Key window does and prints each "
                       "repetition in the error window's words, one box to a line; then each "
                       "legend box that is not exactly one character or holds a character the "
                       "decoder cannot read as a legend (a space, a line break, a byte order "
                       "mark), and a key whose cells are all empty. Exits with 1 when it finds "
                       "anything."));
    QString path;
    if (const auto code = parseKeyCommand(parser, command, arguments, path)) {
        return *code;
    }
    KeySnapshot key;
    if (!loadKey(path, key)) {
        return Failure;
    }
    const QStringList findings = keyFindings(key);
    for (const QString &line : findings) {
        printOut(visibleControls(line) + QLatin1Char('\n'));
    }
    return findings.isEmpty() ? Success : Findings;
}

int diagnoseCommand(const QStringList &arguments)
{
    const QString command = QStringLiteral("diagnose");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs the key diagnostic: the letters, punctuation marks and digits that "
                       "no cell holds, and the number of cells that hold a space. Exits with 1 "
                       "when any character is missing."));
    QString path;
    if (const auto code = parseKeyCommand(parser, command, arguments, path)) {
        return *code;
    }
    KeySnapshot key;
    if (!loadKey(path, key)) {
        return Failure;
    }
    const DiagnosticResult result = runDiagnostic(key, DiagnosticRows());
    // The rows in the window's order, under its captions.
    const QString rows[][2] = {
        {QStringLiteral("Lowercase"), result.lower},
        {QStringLiteral("Uppercase"), result.upper},
        {QStringLiteral("Punctuation"), result.punctuation},
        {QStringLiteral("Numbers"), result.digits},
        {QStringLiteral("Space Count"), result.spaceCount},
    };
    QString out;
    for (const auto &row : rows) {
        out += (row[0] + QLatin1Char(':')).leftJustified(13) + visibleControls(row[1]);
        while (out.endsWith(QLatin1Char(' '))) {
            out.chop(1);
        }
        out += QLatin1Char('\n');
    }
    printOut(out);
    const bool missing = !result.lower.isEmpty() || !result.upper.isEmpty() ||
                         !result.punctuation.isEmpty() || !result.digits.isEmpty();
    return missing ? Findings : Success;
}

int showCommand(const QStringList &arguments)
{
    const QString command = QStringLiteral("show");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints a key: as a table with the column legend on top and the row "
                       "legend at the left (text, where a space shows as \u2423), or all 143 "
                       "texts exactly (json, csv), in the form import reads back. Control and "
                       "invisible characters are shown visibly, in json as escapes; csv holds "
                       "them as they are, except on a terminal."));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("text (default), json or csv."),
                                    QStringLiteral("text|json|csv"), QStringLiteral("text"));
    parser.addOption(format);
    QString path;
    if (const auto code = parseKeyCommand(parser, command, arguments, path)) {
        return *code;
    }
    const QString name = parser.value(format);
    if (name != QLatin1String("text") && name != QLatin1String("json") &&
        name != QLatin1String("csv")) {
        return usageError(command,
                          QStringLiteral("unknown format \"%1\"; use text, json or csv").arg(name));
    }
    KeySnapshot key;
    if (!loadKey(path, key)) {
        return Failure;
    }
    if (name == QLatin1String("json")) {
        writeOut(keyAsJson(key));
    } else if (name == QLatin1String("csv")) {
        printOut(keyAsCsv(key, ::isatty(STDOUT_FILENO) == 1 ? CsvFor::Terminal : CsvFor::Data));
    } else {
        printOut(keyAsTable(key));
    }
    return Success;
}

int importCommand(const QStringList &arguments)
{
    const QString command = QStringLiteral("import");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads a key in the json or csv form that show prints (by the file's "
                       "extension, else by its first character) and writes it as a key file."));
    const QCommandLineOption output(
        QStringList{QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("The key file to write (required; - for standard output)."),
        QStringLiteral("KEY.crk"));
    const QCommandLineOption force(QStringLiteral("force"),
                                   QStringLiteral("Replace the key file if it exists."));
    parser.addOption(output);
    parser.addOption(force);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("The json or csv file (- for standard input)."));
    if (const auto code =
            parseCommand(parser, command, QStringLiteral("[options] FILE -o KEY.crk"), arguments)) {
        return *code;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        return usageError(command, QStringLiteral("give one file to import"));
    }
    if (!parser.isSet(output)) {
        return usageError(command, QStringLiteral("name the key file to write with -o"));
    }
    const QString path = parser.value(output);
    if (!mayReplace(path, parser.isSet(force))) {
        return Failure;
    }

    Input input(files.first());
    if (!input.open()) {
        report(input.name(), input.errorString());
        return Failure;
    }
    QByteArray bytes;
    // A key in either form is a few kilobytes; anything far larger is not one.
    if (!input.readAll(bytes, 1 << 20, QStringLiteral("too large to be a key"))) {
        return Failure;
    }
    const QString suffix = QFileInfo(files.first()).suffix().toLower();
    const bool json = suffix == QLatin1String("json") ||
                      (suffix != QLatin1String("csv") && bytes.trimmed().startsWith('{'));
    KeySnapshot key;
    KeyText reader;
    if (json) {
        if (!reader.fromJson(bytes, key)) {
            report(input.name(), reader.errorString());
            return Failure;
        }
    } else {
        TextDecoder decoder(TextEncoding::Utf8);
        QString text;
        if (!decoder.decode(bytes.constData(), bytes.size(), text) || !decoder.finish()) {
            reportInvalidText(input.name(), TextEncoding::Utf8, decoder.errorOffset());
            return Failure;
        }
        // Read again without the panes' line-break rules: a quoted field keeps its CR LF.
        text = QString::fromUtf8(bytes);
        if (text.startsWith(QChar(0xFEFF))) {
            text.remove(0, 1);
        }
        if (!reader.fromCsv(text, key)) {
            report(input.name(), reader.errorString());
            return Failure;
        }
    }
    return saveKey(path, key, parser.isSet(force), input.name(), files.first()) ? Success : Failure;
}

} // namespace Cli
