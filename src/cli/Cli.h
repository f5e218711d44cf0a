#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QCommandLineOption;
class QCommandLineParser;
class QFile;
class QSaveFile;

namespace Cli {

// Exit codes: findings are what check and diagnose report about a key; everything else that
// stops a command (usage, input, I/O) is a failure.
enum ExitCode { Success = 0, Findings = 1, Failure = 2 };

// Writes "quillmoor-cli: NAME: REASON" (or without NAME) as one line to standard error.
void report(const QString &name, const QString &reason);
void report(const QString &reason);

// Parses `arguments` (the command's own, program name first) for `command`. Returns -1 when the
// command should run, else the exit code: 0 after --help, Failure after a usage error, which has
// been reported.
int parseCommand(QCommandLineParser &parser, const QString &command, const QString &synopsis,
                 const QStringList &arguments);
// Reports a usage error of `command` and returns Failure.
int usageError(const QString &command, const QString &reason);
// The generator's seed: the value of `option` when it is given, else one from the system's
// entropy, as the program seeds it. Returns -1, or the exit code of a usage error when the value is
// no whole number.
int parseSeed(const QCommandLineParser &parser, const QCommandLineOption &option,
              const QString &command, quint64 &seed);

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
    bool brokenPipe() const { return m_brokenPipe; }

private:
    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    QString m_error;
    bool m_brokenPipe = false;
};

int encipherCommand(const QStringList &arguments);
int decipherCommand(const QStringList &arguments);
int keygenCommand(const QStringList &arguments);
int checkCommand(const QStringList &arguments);
int diagnoseCommand(const QStringList &arguments);
int showCommand(const QStringList &arguments);
int importCommand(const QStringList &arguments);

} // namespace Cli
