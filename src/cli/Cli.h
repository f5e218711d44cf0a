#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QCommandLineOption;
class QCommandLineParser;
class QFile;
class QSaveFile;

namespace Cli {

// Exit codes: findings are what check and diagnose report about a key; everything else that
// stops a command (usage, input, I/O) is a failure.
enum ExitCode { Success = 0, Findings = 1, Failure = 2 };

// A command of quillmoor-cli: its name, the line the overview gives it, and what runs it with
// its own arguments (the program name first). The overview and the shell completions are made
// from the table of these.
struct Command {
    const char *name;
    const char *summary;
    int (*run)(const QStringList &arguments);
};
const std::vector<Command> &commands();

// Every byte meant for standard output goes through here. A failed write is remembered and
// ends the program with Failure (see standardOutputError()); a reader that has gone ends it
// quietly.
bool writeOut(const QByteArray &bytes);
bool printOut(const QString &text);
// The reason the last failed write to standard output gave; empty when every write reached it.
QString standardOutputError();
// Standard output is a pipe whose reader has gone.
bool standardOutputClosed();

// Writes `bytes` to standard error; a failure is remembered for finish().
void writeError(const QByteArray &bytes);
// The exit code a command's `code` becomes once its output is checked: Failure, after saying so,
// when standard output or standard error did not take everything written to them.
int finish(int code);

// Writes "quillmoor-cli: NAME: REASON" (or without NAME) as one line to standard error.
void report(const QString &name, const QString &reason);
void report(const QString &reason);

// Parses `arguments` (the command's own, program name first) for `command`. Empty when the
// command should run, else the exit code: 0 after --help, Failure after a usage error, which has
// been reported.
std::optional<int> parseCommand(QCommandLineParser &parser, const QString &command,
                                const QString &synopsis, const QStringList &arguments);
// Reports a usage error of `command` and returns Failure.
int usageError(const QString &command, const QString &reason);
// The generator's seed: the value of `option` when it is given, else one from the system's
// entropy, as the program seeds it. Empty, or the exit code of a usage error when the value is no
// whole number.
std::optional<int> parseSeed(const QCommandLineParser &parser, const QCommandLineOption &option,
                             const QString &command, quint64 &seed);
// False, after saying so, when `path` exists and may only be replaced with --force.
bool mayReplace(const QString &path, bool force);

// A file or standard input ("-" or no path), read in blocks.
class Input
{
public:
    explicit Input(const QString &path);
    ~Input();
    bool open();
    // Up to `size` bytes; 0 at the end, -1 on an error.
    qint64 read(char *data, qint64 size);
    QString name() const;
    QString errorString() const;

private:
    QString m_path;
    std::unique_ptr<QFile> m_file;
};

// A file written through a save file, so an error leaves nothing behind and an existing file
// untouched; or standard output ("-" or no path).
class Output
{
public:
    explicit Output(const QString &path);
    ~Output();
    bool open();
    bool write(const QByteArray &bytes);
    // Puts the file in place; nothing to do for standard output.
    bool commit();
    QString name() const;
    QString errorString() const;
    // Standard output is a pipe whose reader has gone.
    bool brokenPipe() const;

private:
    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    QString m_error;
};

int encipherCommand(const QStringList &arguments);
int decipherCommand(const QStringList &arguments);
int keygenCommand(const QStringList &arguments);
int checkCommand(const QStringList &arguments);
int diagnoseCommand(const QStringList &arguments);
int showCommand(const QStringList &arguments);
int importCommand(const QStringList &arguments);

} // namespace Cli
