// The key commands: keygen, check, diagnose, show and import.

#include "cli/Cli.h"
#include "cli/Command.h"
#include "cli/KeySource.h"

#include "analysis/EnglishModel.h"
#include "analysis/Strength.h"
#include "base/ByteText.h"
#include "base/Messages.h"
#include "base/Random.h"
#include "key/LegendCheck.h"
#include "tools/Diagnostic.h"
#include "tools/RandomFill.h"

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
        // The key is the text without its prefix, and filled() uses one object for both the
        // drawing and the redrawing. A warning already given while the cells were drawn is
        // therefore not repeated by the second step.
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

// keygen: a random key, as Random Key Fill makes one.
class KeygenCommand : public CommandBase
{
    // These option objects serve twice: shape() lists them for the command line, and isSet() and
    // value() ask for them by object. An option added here must also go into shape.options to be
    // offered.
    const QCommandLineOption m_lower{QStringLiteral("lower"),
                                     QStringLiteral("Lower-case letters a to z.")};
    const QCommandLineOption m_upper{QStringLiteral("upper"),
                                     QStringLiteral("Upper-case letters A to Z.")};
    const QCommandLineOption m_numbers{QStringLiteral("numbers"), QStringLiteral("Digits 0 to 9.")};
    const QCommandLineOption m_space{QStringLiteral("space"), QStringLiteral("Spaces.")};
    const QCommandLineOption m_punct{QStringLiteral("punct"),
                                     QStringLiteral("Punctuation marks: ! \" ' ( ) , . : ; ?")};
    const QCommandLineOption m_special{
        QStringLiteral("special"),
        QStringLiteral("Special characters: the Windows-1252 characters 191 to 254.")};
    const QCommandLineOption m_verify{
        QStringLiteral("verify"),
        QStringLiteral("Run the verify doubler, as the window does by default: draw again every "
                       "cell that repeats an earlier one (spaces excepted), then draw 22 "
                       "different random legend characters.")};
    const QCommandLineOption m_noVerify{
        QStringLiteral("no-verify"),
        QStringLiteral("Leave the verify doubler out: the cells as drawn, the built-in key's "
                       "legends.")};
    const QCommandLineOption m_balanced{
        QStringLiteral("balanced"),
        QStringLiteral("Homophones in proportion to English: every character of the classes "
                       "gets a cell, each further cell goes to the character with the highest "
                       "share of English per cell; places and legends random.")};
    const QCommandLineOption m_seed{QStringLiteral("seed"),
                                    QStringLiteral("Seed the random generator with N, so the same "
                                                   "N gives the same key. A seeded key is only as "
                                                   "secret as its seed: for tests and scripts, "
                                                   "never for a key to keep (default: the "
                                                   "system's secure generator)."),
                                    QStringLiteral("N")};
    const QCommandLineOption m_output = keyFileOutputOption();
    const QCommandLineOption m_force = keyFileForceOption();
    // Has a meaning only when isSet(m_seed): the 0 it starts with does not tell a missing seed
    // from a given one. balanced() and filled() therefore test the option and never this value.
    quint64 m_seedValue = 0;

    Shape shape() const override
    {
        Shape shape;
        shape.name = QStringLiteral("keygen");
        shape.description = QStringLiteral(
            "Makes a random key as Random Key Fill does with its first ticks, starting from the "
            "built-in key: the cells drawn, then the verify doubler with random legends. Without "
            "a class option the classes are those the window ticks at first: lower, upper, "
            "numbers, space and punct.");
        shape.synopsis = QStringLiteral("[options] -o KEY.crk");
        shape.options = {m_lower,  m_upper,    m_numbers,  m_space, m_punct,  m_special,
                         m_verify, m_noVerify, m_balanced, m_seed,  m_output, m_force};
        shape.writesKeyFile = true;
        return shape;
    }

    std::optional<int> readOptions() override
    {
        // With neither option the doubler runs, because filled() looks at --no-verify alone.
        // --verify only spells out that default, but it still counts in run(), which refuses it
        // beside --balanced.
        if (isSet(m_verify) && isSet(m_noVerify)) {
            return usage(QStringLiteral("--verify and --no-verify cannot be combined"));
        }
        return readSeed(m_seed, m_seedValue);
    }

    // Turns the class options into the choices both ways of drawing use. Naming one class replaces
    // the default set instead of adding to it: --numbers alone assigns true to digits and false to
    // the other five. With no class named, the five assignments and the special one are skipped
    // and FillChoices keeps its own defaults.
    FillChoices choices() const
    {
        FillChoices choices;
        const bool anyClass = isSet(m_lower) || isSet(m_upper) || isSet(m_numbers) ||
                              isSet(m_space) || isSet(m_punct) || isSet(m_special);
        if (anyClass) {
            choices.lowerCase = isSet(m_lower);
            choices.upperCase = isSet(m_upper);
            choices.digits = isSet(m_numbers);
            choices.spaces = isSet(m_space);
            choices.punctuation = isSet(m_punct);
            choices.special = isSet(m_special);
        }
        // Set whatever the options say. With --no-verify the legends stay as they are because
        // filled() then leaves out redrawRepeats(), not because of this flag.
        choices.randomLegend = true;
        return choices;
    }

    // The other way to make a key: the chosen classes and the built-in English model give weights,
    // and balancedKey() builds the whole grid from them in one call. Neither fillCell() nor
    // redrawRepeats() takes part, so there is no doubler to switch on or off.
    KeySnapshot balanced(const FillChoices &choices) const
    {
        // Drawn from the system's entropy; a seed makes the key repeatable, for tests.
        const quint32 words[2] = {quint32(m_seedValue), quint32(m_seedValue >> 32)};
        // The 64-bit seed goes in as two 32-bit words, the low one first, so no bit of it is lost:
        // seed 1 gives {1, 0} and seed 4294967297 gives {1, 1}. Another word order would give
        // other keys for the same seeds.
        QRandomGenerator seeded(words, words + 2);
        // A reference, so the shared system generator is used itself and not copied. `seeded` is
        // built in either case, but without --seed nothing is drawn from it.
        QRandomGenerator &generator = isSet(m_seed) ? seeded : *QRandomGenerator::system();
        return balancedKey(englishWeights(choices, EnglishModel::builtIn()), generator);
    }

    // Makes the key in the window's way: start from the built-in key, draw every cell, then let
    // the doubler work on the full grid. The same generator runs through both steps, so the second
    // continues where the first stopped.
    KeySnapshot filled(const FillChoices &choices) const
    {
        std::unique_ptr<Random> random;
        if (isSet(m_seed)) {
            random = std::make_unique<SeededRandom>(m_seedValue);
        } else {
            random = std::make_unique<SystemRandom>();
        }
        WarningMessages messages;
        KeySnapshot key = defaultKey();
        // The command line's choices do not change while the key is drawn.
        const CurrentFillChoices fixed = [&choices] {
            return choices;
        };
        // The cells are drawn in rising order from one stream of random numbers. With a seed that
        // order is part of the result: walking the grid another way would give a different key for
        // the same seed.
        for (int cell = 0; cell < KeyGrid::kCells; ++cell) {
            fillCell(cell, key, fixed, *random, messages);
        }
        // Has to follow the loop above, since a repeat can be told only when the cells it is
        // compared with have been drawn. Running it earlier would compare against cells of the
        // built-in key that are about to be overwritten.
        if (!isSet(m_noVerify)) {
            redrawRepeats(key, fixed, *random, messages);
        }
        return key;
    }

    int run() override
    {
        // Both options are refused, even --no-verify, which would ask for what happens anyway. The
        // test comes before any drawing, so a refused command line writes no file.
        if (isSet(m_balanced) && (isSet(m_verify) || isSet(m_noVerify))) {
            return usage(QStringLiteral("--balanced draws no duplicates to verify"));
        }
        const QString path = value(m_output);
        const KeySnapshot key = isSet(m_balanced) ? balanced(choices()) : filled(choices());
        // A generated key has no file it came from, so the output path also stands as the source
        // to blame in messages. For the same reason the last parameter of saveKey() keeps its
        // default: there is no input to protect from being overwritten.
        return saveKey(path, key, isSet(m_force), path) ? Success : Failure;
    }
};

} // namespace

namespace {

// What else keeps the legend box `name`-`k`, holding `text`, from naming its column or row.
QStringList boxFindings(const QString &name, int k, const QString &text)
{
    // Beside a repetition: the decoder reads one
    // character at a time, takes the space as the end of a pair, and reads its input as a pane
    // holds it: CR LF, a lone CR and the paragraph separator become one LF, which --lines takes
    // as the end of a text, and a byte order mark that opens UTF-8 input is dropped.
    static const struct {
        // One UTF-16 unit is enough, as every character in the table lies below U+10000. A
        // character above that would need a string here and another search below.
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
    QStringList findings;
    // The number is padded to two places, so k = 0 gives "X- 1" and k = 10 gives "X-11". The
    // legend is filled in last, and the arg() further down applies to its own literal before the
    // strings are joined, so a legend that reads "%1" is never taken for a placeholder.
    const QString box = QStringLiteral("%1-%2 (%3)").arg(name).arg(k + 1, 2).arg(text);
    // size() counts UTF-16 units, so a character above U+FFFF counts as two and is reported as
    // such.
    if (text.isEmpty()) {
        findings << box + QStringLiteral(" is empty; a legend box needs exactly one character");
    } else if (text.size() != 1) {
        findings << box + QStringLiteral(" holds %1 characters; a legend box needs exactly one")
                              .arg(text.size());
    }
    // Runs whatever the length was, so one box can give several lines. A legend of CR LF gives
    // three: two characters, a carriage return and a line feed. A single space passes the length
    // test and is caught only here.
    for (const auto &breaker : kBreakers) {
        if (text.contains(QChar(breaker.ch))) {
            findings << box + QLatin1Char(' ') + QLatin1String(breaker.why);
        }
    }
    return findings;
}

} // namespace

// The order of the findings is fixed: repeated column legends, repeated row legends, then the
// contents of the column boxes and of the row boxes, and the empty cells last. A box can turn up
// in both halves, once as a repetition and once for what it holds. The caller takes an empty list
// to mean that nothing was found.
QStringList keyFindings(const KeyGrid &key)
{
    QStringList findings;
    auto print = [&](const QString &line) {
        findings << line;
    };
    bool anyLegend = false;
    // One filled box among the columns or rows is enough, so the loop ends at the first. The cell
    // loop below works the same way.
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
        // Returns even when cells are filled, with the wording telling the two cases apart. As
        // soon as one legend box holds something, the full run below takes place instead, and each
        // box still empty gets a line of its own from boxFindings().
        print(anyCell ? QStringLiteral("every legend box is empty; a legend box needs exactly one "
                                       "character")
                      : QStringLiteral("every box of the key is empty, legends and cells alike"));
        return findings;
    }
    for (int k = 0; k < KeyGrid::kSide; ++k) {
        // `report` is the LegendReport inside this statement and hides the function of that name,
        // which the rest of the file uses for messages.
        if (const LegendReport report = checkColumnLegend(key, k); report.found) {
            print(report.text.trimmed());
        }
    }
    for (int k = 0; k < KeyGrid::kSide; ++k) {
        if (const LegendReport report = checkRowLegend(key, k); report.found) {
            print(report.text.trimmed());
        }
    }
    for (int k = 0; k < KeyGrid::kSide; ++k) {
        findings << boxFindings(QStringLiteral("X"), k, key.column(k));
    }
    for (int k = 0; k < KeyGrid::kSide; ++k) {
        findings << boxFindings(QStringLiteral("Y"), k, key.row(k));
    }
    // Reached only when some legend box is filled, since a key with no legend has returned above.
    // The line therefore never doubles the one about a wholly empty key.
    if (!anyCell) {
        print(QStringLiteral("every cell is empty; the key enciphers nothing"));
    }
    return findings;
}

namespace {

// A command that reads one key file, named by its argument.
CommandBase::Shape keyCommandShape(const QString &name, const QString &description)
{
    // Sets what check, diagnose and show have in common. The caller gets the shape by value and
    // may add to it, as show does with its --format option.
    CommandBase::Shape shape;
    shape.name = name;
    shape.description = description;
    shape.synopsis = QStringLiteral("[options] KEY.crk");
    shape.arguments = CommandBase::Arguments::One;
    shape.argumentName = QStringLiteral("KEY.crk");
    shape.argumentDescription = QStringLiteral("The key file (- for standard input).");
    shape.argumentsError = QStringLiteral("give one key file");
    shape.key = CommandBase::KeyFrom::Argument;
    return shape;
}

class CheckCommand : public CommandBase
{
    Shape shape() const override
    {
        return keyCommandShape(
            QStringLiteral("check"),
            QStringLiteral("Checks every legend box as the Key window does and prints each "
                           "repetition in the error window's words, one box to a line; then each "
                           "legend box that is not exactly one character or holds a character the "
                           "decoder cannot read as a legend (a space, a line break, a byte order "
                           "mark), and a key whose cells are all empty. Exits with 1 when it "
                           "finds anything."));
    }

    int run() override
    {
        const QStringList findings = keyFindings(key());
        for (const QString &line : findings) {
            // keyFindings() puts legends in raw, so a line break in one would split the finding
            // over two lines. The line is converted first and its own line feed added after, which
            // keeps one finding to one line.
            printOut(visibleControls(line) + QLatin1Char('\n'));
        }
        return findings.isEmpty() ? Success : Findings;
    }
};

class DiagnoseCommand : public CommandBase
{
    Shape shape() const override
    {
        return keyCommandShape(
            QStringLiteral("diagnose"),
            QStringLiteral("Runs the key diagnostic: the letters, punctuation marks and digits "
                           "that no cell holds, and the number of cells that hold a space. Exits "
                           "with 1 when any character is missing."));
    }

    int run() override
    {
        const DiagnosticResult result = runDiagnostic(key(), DiagnosticRows());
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
            // The longest captions, "Punctuation:" and "Space Count:", have 12 characters, so a
            // width of 13 leaves at least one space and lines the values up.
            out += (row[0] + QLatin1Char(':')).leftJustified(13) + visibleControls(row[1]);
            // A row with nothing missing would otherwise end in the padding of its caption. The
            // loop cannot reach into an earlier row, because the colon of this caption stops it at
            // the latest.
            while (out.endsWith(QLatin1Char(' '))) {
                out.chop(1);
            }
            out += QLatin1Char('\n');
        }
        printOut(out);
        // The space count takes no part: it is a number to read, not a list of missing characters,
        // so it never changes the exit status.
        const bool missing = !result.lower.isEmpty() || !result.upper.isEmpty() ||
                             !result.punctuation.isEmpty() || !result.digits.isEmpty();
        return missing ? Findings : Success;
    }
};

class ShowCommand : public CommandBase
{
    const QCommandLineOption m_format{QStringLiteral("format"),
                                      QStringLiteral("text (default), json or csv."),
                                      QStringLiteral("text|json|csv"), QStringLiteral("text")};

    Shape shape() const override
    {
        Shape shape = keyCommandShape(
            QStringLiteral("show"),
            QStringLiteral("Prints a key: as a table with the column legend on top and the row "
                           "legend at the left (text, where a space shows as \u2423), or all 143 "
                           "texts exactly (json, csv), in the form import reads back. Control and "
                           "invisible characters are shown visibly, in json as escapes; csv holds "
                           "them as they are, except on a terminal."));
        shape.options = {m_format};
        return shape;
    }

    // Turns away every other word here, before run(), whose last branch takes whatever is neither
    // json nor csv as text. A new format needs a place in both.
    std::optional<int> readOptions() override
    {
        const QString format = value(m_format);
        if (format != QLatin1String("text") && format != QLatin1String("json") &&
            format != QLatin1String("csv")) {
            return usage(
                QStringLiteral("unknown format \"%1\"; use text, json or csv").arg(format));
        }
        return std::nullopt;
    }

    int run() override
    {
        const QString format = value(m_format);
        if (format == QLatin1String("json")) {
            writeOut(keyAsJson(key()));
        } else if (format == QLatin1String("csv")) {
            // Only standard output decides. Sent to a file or a pipe, or when isatty() fails, the
            // csv is exact and can be imported again; text copied from a terminal may hold
            // pictures in place of the control characters.
            printOut(
                keyAsCsv(key(), ::isatty(STDOUT_FILENO) == 1 ? CsvFor::Terminal : CsvFor::Data));
        } else {
            printOut(keyAsTable(key()));
        }
        return Success;
    }
};

// Takes the input through one of two readers into a KeySnapshot and hands that to saveKey(). Each
// failure on the way returns before saveKey(), so input that cannot be read leaves the output file
// untouched.
class ImportCommand : public CommandBase
{
    const QCommandLineOption m_output = keyFileOutputOption();
    const QCommandLineOption m_force = keyFileForceOption();

    Shape shape() const override
    {
        Shape shape;
        shape.name = QStringLiteral("import");
        shape.description =
            QStringLiteral("Reads a key in the json or csv form that show prints (by the file's "
                           "extension, else by its first character) and writes it as a key file.");
        shape.synopsis = QStringLiteral("[options] FILE -o KEY.crk");
        shape.options = {m_output, m_force};
        shape.arguments = Arguments::One;
        shape.argumentName = QStringLiteral("FILE");
        shape.argumentDescription = QStringLiteral("The json or csv file (- for standard input).");
        shape.argumentsError = QStringLiteral("give one file to import");
        shape.writesKeyFile = true;
        shape.input = true;
        return shape;
    }

    bool readCsv(const QByteArray &bytes, KeyText &reader, KeySnapshot &key)
    {
        // This first decoding serves as a check and for the offset in the message; its text is
        // thrown away. It cannot be left out, because QString::fromUtf8() below does not fail on
        // invalid bytes but puts replacement characters in their place, which would end up in the
        // key.
        TextDecoder decoder(TextEncoding::Utf8);
        QString text;
        if (!decoder.decode(bytes.constData(), bytes.size(), text) || !decoder.finish()) {
            reportInvalidText(input().name(), TextEncoding::Utf8, decoder.errorOffset());
            return false;
        }
        // Read again without the panes' line-break rules: a quoted field keeps its CR LF.
        text = QString::fromUtf8(bytes);
        // A mark still at the front would become part of the first field, the empty corner before
        // the column legend. Only one is removed, so a second would stay as text.
        if (text.startsWith(QChar(0xFEFF))) {
            text.remove(0, 1);
        }
        if (!reader.fromCsv(text, key)) {
            report(input().name(), reader.errorString());
            return false;
        }
        return true;
    }

    int run() override
    {
        // The whole input is read before the form is known, since the choice may depend on its
        // first character. The limit of 1 << 20 is 1048576 bytes.
        QByteArray bytes;
        // A key in either form is a few kilobytes; anything far larger is not one.
        if (!input().readAll(bytes, 1 << 20, QStringLiteral("too large to be a key"))) {
            return Failure;
        }
        const QString suffix = QFileInfo(argument()).suffix().toLower();
        // The extension wins over the content: a .csv file that starts with "{" is still read as
        // csv, and "KEY.JSON" counts as json because the suffix is in lower case. Standard input,
        // named "-", has no suffix, so its first character after white space decides. What is not
        // recognised as json, empty input included, goes to the csv reader.
        const bool json = suffix == QLatin1String("json") ||
                          (suffix != QLatin1String("csv") && bytes.trimmed().startsWith('{'));
        KeySnapshot key;
        KeyText reader;
        if (json && !reader.fromJson(bytes, key)) {
            report(input().name(), reader.errorString());
            return Failure;
        }
        // No message here, unlike the json branch above: readCsv() has already reported its own
        // failure, whether in the encoding or in the csv itself.
        if (!json && !readCsv(bytes, reader, key)) {
            return Failure;
        }
        // The argument is passed as well as the input's name: the name is for messages, while the
        // argument lets saveKey() refuse to write over the file just read, even with --force.
        return saveKey(value(m_output), key, isSet(m_force), input().name(), argument()) ? Success
                                                                                         : Failure;
    }
};

} // namespace

// The command classes sit in unnamed namespaces, so this function and the ones after it are the
// only way to reach them from other files.
int keygenCommand(const QStringList &arguments)
{
    return runCommand<KeygenCommand>(arguments);
}

int checkCommand(const QStringList &arguments)
{
    return runCommand<CheckCommand>(arguments);
}

int diagnoseCommand(const QStringList &arguments)
{
    return runCommand<DiagnoseCommand>(arguments);
}

int showCommand(const QStringList &arguments)
{
    return runCommand<ShowCommand>(arguments);
}

int importCommand(const QStringList &arguments)
{
    return runCommand<ImportCommand>(arguments);
}

} // namespace Cli
