#include "cli/Cli.h"

#include "base/Random.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace Cli {

namespace {

bool standardStream(const QString &path)
{
    return path.isEmpty() || path == QLatin1String("-");
}

// The first reason a write to standard output failed, as errno.
int g_outputErrno = 0;
// Standard error did not take a message.
bool g_errorLost = false;

// Writes all of `bytes` to `fd`; false with errno set when it cannot.
bool writeAllTo(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

} // namespace

bool writeOut(const QByteArray &bytes)
{
    // After one failure nothing more is tried: the output is incomplete already.
    if (g_outputErrno != 0) {
        return false;
    }
    if (!writeAllTo(STDOUT_FILENO, bytes)) {
        g_outputErrno = errno;
        return false;
    }
    return true;
}

bool printOut(const QString &text)
{
    return writeOut(text.toUtf8());
}

QString standardOutputError()
{
    return g_outputErrno == 0 ? QString() : QString::fromLocal8Bit(std::strerror(g_outputErrno));
}

bool standardOutputClosed()
{
    return g_outputErrno == EPIPE;
}

void writeError(const QByteArray &bytes)
{
    if (!writeAllTo(STDERR_FILENO, bytes)) {
        g_errorLost = true;
    }
}

int finish(int code)
{
    if (g_outputErrno != 0 && !standardOutputClosed()) {
        report(QStringLiteral("standard output"), standardOutputError());
        return Failure;
    }
    return g_errorLost ? Failure : code;
}

bool mayReplace(const QString &path, bool force)
{
    if (!force && QFileInfo::exists(path)) {
        report(path, QStringLiteral("the file exists; give --force to replace it"));
        return false;
    }
    return true;
}

void report(const QString &name, const QString &reason)
{
    report(name + QStringLiteral(": ") + reason);
}

void report(const QString &reason)
{
    // One line, whatever the reason holds.
    QString line = reason;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    writeError((QStringLiteral("quillmoor-cli: ") + line + QLatin1Char('\n')).toUtf8());
}

int usageError(const QString &command, const QString &reason)
{
    report(reason + QStringLiteral(" (see 'quillmoor-cli %1 --help')").arg(command));
    return Failure;
}

std::optional<int> parseSeed(const QCommandLineParser &parser, const QCommandLineOption &option,
                             const QString &command, quint64 &seed)
{
    if (!parser.isSet(option)) {
        seed = systemSeed();
        return std::nullopt;
    }
    bool ok = false;
    seed = parser.value(option).toULongLong(&ok);
    if (!ok) {
        return usageError(
            command, QStringLiteral("--seed needs a whole number from 0 to 18446744073709551615"));
    }
    return std::nullopt;
}

std::optional<int> parseCommand(QCommandLineParser &parser, const QString &command,
                                const QString &synopsis, const QStringList &arguments)
{
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    parser.addOption(help);
    if (!parser.parse(arguments)) {
        return usageError(command, parser.errorText());
    }
    if (parser.isSet(help)) {
        // Qt names the program by the path it was started with; the usage line names the
        // command instead.
        QString text = parser.helpText();
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
        text.replace(0, lineEnd,
                     QStringLiteral("Usage: quillmoor-cli %1 %2").arg(command, synopsis));
        printOut(text);
        return Success;
    }
    return std::nullopt;
}

Input::Input(const QString &path) : m_path(path) {}

Input::~Input() = default;

bool Input::open()
{
    m_file = std::make_unique<QFile>(m_path);
    if (standardStream(m_path)) {
        return m_file->open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    return m_file->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 Input::read(char *data, qint64 size)
{
    return m_file->read(data, size);
}

QString Input::name() const
{
    return standardStream(m_path) ? QStringLiteral("standard input") : m_path;
}

QString Input::errorString() const
{
    return m_file ? m_file->errorString() : QString();
}

Output::Output(const QString &path) : m_path(path) {}

Output::~Output() = default;

bool Output::open()
{
    if (standardStream(m_path)) {
        return true;
    }
    m_file = std::make_unique<QSaveFile>(m_path);
    // Whole blocks are written at a time; a buffer would only copy them once more.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_error = m_file->errorString();
        return false;
    }
    return true;
}

bool Output::write(const QByteArray &bytes)
{
    if (m_file) {
        if (m_file->write(bytes) != bytes.size()) {
            m_error = m_file->errorString();
            return false;
        }
        return true;
    }
    if (!writeOut(bytes)) {
        m_error = standardOutputError();
        return false;
    }
    return true;
}

bool Output::brokenPipe() const
{
    return !m_file && standardOutputClosed();
}

bool Output::commit()
{
    if (m_file && !m_file->commit()) {
        m_error = m_file->errorString();
        return false;
    }
    return true;
}

QString Output::name() const
{
    return standardStream(m_path) ? QStringLiteral("standard output") : m_path;
}

QString Output::errorString() const
{
    return m_error.isEmpty() ? QStringLiteral("the file could not be written") : m_error;
}

} // namespace Cli
