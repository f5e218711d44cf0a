/*
 * Turns a command's arguments into an exit code: execute() asks the subclass for its Shape, parses
 * against it, prepares the output, key and input it calls for, and then hands over to run().
 * Between steps, an empty optional means go on and a value is the exit code to stop with. The
 * parser is filled first, and the later steps and the subclass's hooks read from it. input() and
 * output() dereference pointers that are set only when the Shape asks for them, so a body must not
 * use one it did not declare. The read helpers convert option text for a subclass's readOptions().
 */
#include "cli/Command.h"

#include "cli/KeySource.h"

#include "base/Random.h"

#include <QThread>

#include <algorithm>

namespace Cli {

// Always returns Failure, so a caller can report and stop in one return statement.
int usageError(const QString &command, const QString &reason)
{
    report(reason + QStringLiteral(" (see 'quillmoor-cli %1 --help')").arg(command));
    return Failure;
}

namespace {

// Parses `arguments` for `command`. Empty when the command should run, else the exit code: 0
// after --help, Failure after a usage error, which has been reported.
std::optional<int> parseCommand(QCommandLineParser &parser, const QString &command,
                                const QString &synopsis, const QStringList &arguments)
{
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    // Added after the shape's options and not recorded in m_declared, so given() answers false for
    // "help".
    parser.addOption(help);
    // parse() only reports faults, whereas Qt's process() would end the program itself.
    if (!parser.parse(arguments)) {
        // Qt gives a line for each fault it found.
        return usageError(
            command, parser.errorText().trimmed().replace(QLatin1Char('\n'), QLatin1Char(' ')));
    }
    // Tested before the empty-value and argument-count checks, so --help works even when a
    // required argument is missing.
    if (parser.isSet(help)) {
        // Qt names the program by the path it was started with; the usage line names the
        // command instead.
        QString text = parser.helpText();
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
        // Only the text before the first line break is replaced; the break itself stays, and with
        // it the layout of the rest.
        text.replace(0, lineEnd,
                     QStringLiteral("Usage: quillmoor-cli %1 %2").arg(command, synopsis));
        printOut(text);
        return Success;
    }
    // An empty name would stand for standard input or output, or the built-in key: a script's
    // unset variable must not quietly become one of them.
    for (const QString &name : parser.optionNames()) {
        // optionNames() holds only options that were given, so defaults are not tested here. A
        // flag has no values and passes; an option given twice has both values checked.
        const QStringList values = parser.values(name);
        if (std::any_of(values.begin(), values.end(),
                        [](const QString &v) { return v.isEmpty(); })) {
            return usageError(
                command,
                QStringLiteral("%1%2 needs a value, not an empty one")
                    .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
        }
    }
    const QStringList positional = parser.positionalArguments();
    if (std::any_of(positional.begin(), positional.end(),
                    [](const QString &v) { return v.isEmpty(); })) {
        return usageError(
            command, QStringLiteral("an empty argument; name a file, or - for standard input"));
    }
    return std::nullopt;
}

} // namespace

// Meant for one call per object: options and declared names are added to members that are never
// cleared. runCommand() makes a fresh command each time.
int CommandBase::execute(const QStringList &arguments)
{
    const Shape shape = this->shape();
    m_name = shape.name;
    m_parser.setApplicationDescription(shape.description);
    for (const QCommandLineOption &option : shape.options) {
        m_parser.addOption(option);
        // The long name must come last in an option's list: {"o", "output"} is recorded as
        // "output", the name given() is asked for.
        m_declared << option.names().constLast();
    }
    if (shape.arguments != Arguments::None) {
        m_parser.addPositionalArgument(shape.argumentName, shape.argumentDescription,
                                       shape.argumentSyntax);
    }
    // The test is whether there is a code, not its value: after --help the code is 0 and must
    // still end the command.
    if (const auto code = parseCommand(m_parser, m_name, shape.synopsis, arguments)) {
        return *code;
    }
    // Set before readOptions(), because a command with argumentsAmongOptions calls
    // checkArguments() from there.
    m_arguments = shape.arguments;
    m_argumentsError = shape.argumentsError;
    if (!shape.argumentsAmongOptions) {
        if (const auto code = checkArguments()) {
            return *code;
        }
    }
    if (shape.writesKeyFile && !given(QStringLiteral("output"))) {
        return usage(QStringLiteral("name the key file to write with -o"));
    }
    if (const auto code = readOptions()) {
        return *code;
    }
    if (const auto code = prepareOutput(shape)) {
        return *code;
    }
    if (!loadTheKey(shape)) {
        return Failure;
    }
    // Opened before the output, so an input that cannot be opened ends the command before the
    // output is touched by open().
    if (shape.input) {
        m_input = std::make_unique<Input>(argument());
        if (!m_input->open()) {
            report(m_input->name(), m_input->errorString());
            return Failure;
        }
    }
    // openOutput needs output set as well, since m_output is null otherwise.
    if (shape.openOutput && !m_output->open()) {
        report(m_output->name(), m_output->errorString());
        return Failure;
    }
    return run();
}

std::optional<int> CommandBase::checkArguments() const
{
    const QStringList files = m_parser.positionalArguments();
    switch (m_arguments) {
    case Arguments::None:
        if (!files.isEmpty()) {
            return usage(QStringLiteral("unexpected argument \"%1\"").arg(files.first()));
        }
        break;
    case Arguments::AtMostOne:
        if (files.size() > 1) {
            return usage(m_argumentsError);
        }
        break;
    case Arguments::One:
        if (files.size() != 1) {
            return usage(m_argumentsError);
        }
        break;
    }
    return std::nullopt;
}

// Every output is refused before anything is read or written: the key file's with the advice
// --force gives, the others as the write would meet them, never the key in use or the input.
std::optional<int> CommandBase::prepareOutput(const Shape &shape)
{
    const bool force = given(QStringLiteral("force"));
    if (shape.writesKeyFile && !mayReplace(m_parser.value(QStringLiteral("output")), force)) {
        return Failure;
    }
    if (shape.output) {
        m_output = std::make_unique<Output>(m_parser.value(QStringLiteral("output")));
        m_output->setForce(force);
        // Without -k the built-in key is used, so there is no key file to protect.
        if (shape.key == KeyFrom::Option && given(QStringLiteral("key"))) {
            m_output->protect(keyPath(), QStringLiteral("the key in use"));
        }
        if (shape.input) {
            m_output->protect(argument(), QStringLiteral("the input"));
        }
        // Force and the protected paths are handed over first, so that they are known when the
        // target is resolved.
        if (!m_output->resolve()) {
            report(m_output->name(), m_output->errorString());
            return Failure;
        }
    }
    return checkOutputs();
}

bool CommandBase::loadTheKey(const Shape &shape)
{
    if (shape.key == KeyFrom::None) {
        return true;
    }
    if (!loadKey(keyPath(), m_key)) {
        return false;
    }
    // A command that declares no --quiet always gives this warning, as given() is false for it.
    if (shape.key == KeyFrom::Option && !given(QStringLiteral("key")) &&
        !given(QStringLiteral("quiet"))) {
        report(QStringLiteral("warning: no key given with -k: the built-in key is used, and "
                              "everyone has it"));
    }
    return true;
}

bool CommandBase::given(const QString &name) const
{
    // The declared names are checked first because Qt prints a warning when asked about an option
    // it does not know. This lets shared steps ask for "force" or "quiet" of any command.
    return m_declared.contains(name) && m_parser.isSet(name);
}

QString CommandBase::argument() const
{
    const QStringList files = m_parser.positionalArguments();
    return files.isEmpty() ? QStringLiteral("-") : files.first();
}

QString CommandBase::keyPath() const
{
    // A declared key option decides even when it is not given: the argument is then not taken for
    // a key file.
    return m_declared.contains(QStringLiteral("key")) ? m_parser.value(QStringLiteral("key"))
                                                      : argument();
}

int CommandBase::usage(const QString &reason) const
{
    return usageError(m_name, reason);
}

std::optional<int> CommandBase::readSeed(const QCommandLineOption &option, quint64 &seed) const
{
    if (!isSet(option)) {
        seed = systemSeed();
        return std::nullopt;
    }
    bool ok = false;
    seed = value(option).toULongLong(&ok);
    // A number too large for 64 bits, such as 18446744073709551616, clears ok just as letters do.
    if (!ok) {
        return usage(QStringLiteral("--seed needs a whole number from 0 to 18446744073709551615"));
    }
    return std::nullopt;
}

std::optional<int> CommandBase::readFormat(const QCommandLineOption &option, bool &json) const
{
    // No isSet() test is needed: formatOption() has the default "text". The comparison is
    // case-sensitive, so "JSON" is refused.
    const QString format = value(option);
    json = format == QLatin1String("json");
    if (!json && format != QLatin1String("text")) {
        return usage(QStringLiteral("unknown format \"%1\"; use text or json").arg(format));
    }
    return std::nullopt;
}

std::optional<int> CommandBase::readCount(const QCommandLineOption &option, int least,
                                          int &value) const
{
    if (!isSet(option)) {
        return std::nullopt;
    }
    bool ok = false;
    // this-> is needed because the parameter hides the method value(). On bad text the parameter
    // becomes 0, so callers must stop on the returned code.
    value = this->value(option).toInt(&ok);
    if (!ok || value < least) {
        return usage(QStringLiteral("--%1 needs a whole number from %2 up")
                         .arg(option.names().constLast())
                         .arg(least));
    }
    return std::nullopt;
}

// More threads than the processors only wait for them, and without a cap a mistyped number asks
// the system for more threads than it gives.
int threadCap()
{
    // With 8 processors the cap is 32. The max() keeps it at 4 or more if Qt reports a count below
    // 1.
    return 4 * std::max(1, QThread::idealThreadCount());
}

std::optional<int> CommandBase::readThreads(const QCommandLineOption &option, int &value) const
{
    if (!isSet(option)) {
        return std::nullopt;
    }
    bool ok = false;
    value = this->value(option).toInt(&ok);
    if (!ok || value < 1 || value > threadCap()) {
        return usage(QStringLiteral("--threads needs a whole number from 1 to %1 (4 times the %2 "
                                    "processors)")
                         .arg(threadCap())
                         .arg(std::max(1, QThread::idealThreadCount())));
    }
    return std::nullopt;
}

std::optional<int> CommandBase::readSeconds(const QCommandLineOption &option, double &value) const
{
    if (!isSet(option)) {
        return std::nullopt;
    }
    bool ok = false;
    value = this->value(option).toDouble(&ok);
    // Written as !(value > 0) so that NaN, for which every comparison is false, is refused too.
    // Infinity fails the upper bound, while exactly 1000000 passes.
    if (!ok || !(value > 0) || value > kMostSeconds) {
        return usage(QStringLiteral("--time-limit needs a number of seconds above 0 and at most %1")
                         .arg(kMostSeconds));
    }
    return std::nullopt;
}

QCommandLineOption formatOption()
{
    return QCommandLineOption(QStringLiteral("format"), QStringLiteral("text (default) or json."),
                              QStringLiteral("text|json"), QStringLiteral("text"));
}

QCommandLineOption keyFileOutputOption()
{
    // execute() and prepareOutput() look this option up as "output", so the long name must stay as
    // it is and stay last.
    return QCommandLineOption(
        QStringList{QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("The key file to write (required; - for standard output)."),
        QStringLiteral("KEY.crk"));
}

QCommandLineOption keyFileForceOption()
{
    // No value name is given, which makes it a plain flag; prepareOutput() looks it up as "force".
    return QCommandLineOption(QStringLiteral("force"),
                              QStringLiteral("Replace the key file if it exists."));
}

} // namespace Cli
