#pragma once

#include "cli/Cli.h"

#include "key/KeyGrid.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <memory>
#include <optional>
#include <vector>

namespace Cli {

// The shape every command of quillmoor-cli has: it declares its options, its arguments and what it
// needs (a key, an input, an output), and runs its body; execute() takes the steps they share
// once, in one order: parse and --help, the number of arguments, the options' values, every
// output checked before any work, the key, the input, then the body. A step that fails has said
// why, and its exit code ends the command.
class CommandBase
{
public:
    virtual ~CommandBase() = default;
    // `arguments` are the command's own, the program name first.
    int execute(const QStringList &arguments);

    enum class Arguments { None, AtMostOne, One };
    enum class KeyFrom {
        None,
        Option,  // -k KEY.crk, the built-in key when it is not given
        Argument // the one argument names the key file
    };
    struct Shape {
        QString name;
        QString description;
        QString synopsis;
        std::vector<QCommandLineOption> options;
        Arguments arguments = Arguments::None;
        // The argument as --help lists it, and the usage error when there are too many or few.
        QString argumentName;
        QString argumentDescription;
        QString argumentSyntax;
        QString argumentsError;
        // The number of arguments is checked right after parsing, unless the command checks it
        // itself among its options' values with checkArguments(), where a usage error with
        // both has always named that option first.
        bool argumentsAmongOptions = false;
        KeyFrom key = KeyFrom::None;
        // The argument, or standard input when there is none, is read through input().
        bool input = false;
        // What the command makes goes through output(), to --output: checked before the work,
        // opened by the body unless openOutput.
        bool output = false;
        bool openOutput = false;
        // -o names a key file to write, which must be given and is checked with --force first.
        bool writesKeyFile = false;
    };

protected:
    virtual Shape shape() const = 0;
    // Checks the options' values: a usage error's exit code, or nothing to go on.
    virtual std::optional<int> readOptions() { return std::nullopt; }
    // Checks outputs of the command's own, after output() and before the key and the input.
    virtual std::optional<int> checkOutputs() { return std::nullopt; }
    virtual int run() = 0;

    const QCommandLineParser &parser() const { return m_parser; }
    bool isSet(const QCommandLineOption &option) const { return m_parser.isSet(option); }
    QString value(const QCommandLineOption &option) const { return m_parser.value(option); }
    // A declared option, by its long name, is given.
    bool given(const QString &name) const;
    const QString &name() const { return m_name; }
    // The argument; "-" (standard input) when none is given.
    QString argument() const;
    QString keyPath() const;
    const KeySnapshot &key() const { return m_key; }
    Input &input() { return *m_input; }
    Output &output() { return *m_output; }

    // Reports a usage error of this command and returns Failure.
    int usage(const QString &reason) const;
    // The usage error of too many or too few arguments, or nothing.
    std::optional<int> checkArguments() const;
    // The option values shared by several commands, each a usage error when it is off (nothing
    // when the value is sound). Untouched when the option is not given, except the seed, which
    // then comes from the system's entropy, as the program seeds itself.
    std::optional<int> readSeed(const QCommandLineOption &option, quint64 &seed) const;
    // text or json.
    std::optional<int> readFormat(const QCommandLineOption &option, bool &json) const;
    // A whole number from `least` up.
    std::optional<int> readCount(const QCommandLineOption &option, int least, int &value) const;
    // A number of threads, up to threadCap().
    std::optional<int> readThreads(const QCommandLineOption &option, int &value) const;
    // Seconds above 0 and at most kMostSeconds.
    std::optional<int> readSeconds(const QCommandLineOption &option, double &value) const;

private:
    std::optional<int> prepareOutput(const Shape &shape);
    bool loadTheKey(const Shape &shape);

    QCommandLineParser m_parser;
    Arguments m_arguments = Arguments::None;
    QString m_argumentsError;
    QStringList m_declared; // the long names of the shape's options
    QString m_name;
    KeySnapshot m_key;
    std::unique_ptr<Input> m_input;
    std::unique_ptr<Output> m_output;
};

// Reports a usage error of `command` and returns Failure.
int usageError(const QString &command, const QString &reason);

// The most threads a search may start.
int threadCap();
// About eleven and a half days: far beyond any search worth waiting for.
constexpr int kMostSeconds = 1000000;

// The options several commands take, worded alike wherever they stand.
QCommandLineOption formatOption();        // --format text|json
QCommandLineOption keyFileOutputOption(); // -o KEY.crk of keygen and import
QCommandLineOption keyFileForceOption();  // their --force

// Runs the command `C` with `arguments`: what the table of commands holds.
template <typename C> int runCommand(const QStringList &arguments)
{
    C command;
    return command.execute(arguments);
}

} // namespace Cli
