#include "cli/Cli.h"

#include "base/Random.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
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
QByteArray *g_capture = nullptr;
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

void captureOutput(QByteArray *into)
{
    g_capture = into;
}

bool writeOut(const QByteArray &bytes)
{
    if (g_capture) {
        g_capture->append(bytes);
        return true;
    }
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
    // Only a file is replaced: a device or FIFO is written in place.
    if (!force && !standardStream(path) && QFileInfo(path).isFile()) {
        report(path, QStringLiteral("the file exists; give --force to replace it"));
        return false;
    }
    return true;
}

void report(const QString &name, const QString &reason)
{
    report(name + QStringLiteral(": ") + reason);
}

QString visibleControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x20) {
            out += QChar(0x2400 + u);
        } else if (u == 0x7F) {
            out += QChar(0x2421);
        } else if (u >= 0x80 && u < 0xA0) {
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        } else {
            out += ch;
        }
    }
    return out;
}

void report(const QString &reason)
{
    // One line, whatever the reason holds, and nothing a terminal would obey.
    QString line = reason;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line = visibleControls(line);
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
    // An empty name would stand for standard input or output, or the built-in key: a script's
    // unset variable must not quietly become one of them.
    for (const QString &name : parser.optionNames()) {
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

int Input::handle() const
{
    return m_file ? m_file->handle() : -1;
}

} // namespace Cli
