#include "cli/Cli.h"

#include "base/Random.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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
    // Resolved as the write will be, so that a refusal that --force cannot lift (a folder, a link
    // planted by another user) comes before the advice to give it.
    Output output(path, force ? Output::Mode::Replace : Output::Mode::Create, true);
    output.setForce(force);
    if (!output.resolve()) {
        report(output.name(), output.errorString());
        return false;
    }
    return true;
}

QString argumentText(const char *bytes)
{
    QString text;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    while (*p) {
        // The length of a valid UTF-8 sequence at p, 0 when it is not one.
        int length = 0;
        char32_t code = 0;
        if (p[0] < 0x80) {
            length = 1;
            code = p[0];
        } else if (p[0] >= 0xC2 && p[0] < 0xE0) {
            length = 2;
            code = p[0] & 0x1F;
        } else if (p[0] >= 0xE0 && p[0] < 0xF0) {
            length = 3;
            code = p[0] & 0x0F;
        } else if (p[0] >= 0xF0 && p[0] < 0xF5) {
            length = 4;
            code = p[0] & 0x07;
        }
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            code = (code << 6) | (p[i] & 0x3F);
        }
        static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (length == 0 || code < least[length] || code > 0x10FFFF ||
            (code >= 0xD800 && code < 0xE000)) {
            text += QChar(char16_t(0xDC00 + p[0]));
            ++p;
            continue;
        }
        text += QString::fromUcs4(&code, 1);
        p += length;
    }
    return text;
}

QByteArray fileName(const QString &name)
{
    QByteArray bytes;
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name.at(i).unicode();
        const bool pairedLow = i > 0 && name.at(i - 1).isHighSurrogate();
        if (u >= 0xDC80 && u <= 0xDCFF && !pairedLow) {
            bytes += QStringView(name).mid(start, i - start).toUtf8();
            bytes += char(u - 0xDC00);
            start = i + 1;
        }
    }
    bytes += QStringView(name).mid(start).toUtf8();
    return bytes;
}

QString displayName(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        const bool pairedLow = i > 0 && text.at(i - 1).isHighSurrogate();
        if (u >= 0xDC80 && u <= 0xDCFF && !pairedLow) {
            out += QStringLiteral("\\x%1").arg(uint(u - 0xDC00), 2, 16, QLatin1Char('0'));
        } else {
            out += text.at(i);
        }
    }
    return out;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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
    line = visibleControls(displayName(line));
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
    m_file = std::make_unique<QFile>();
    m_error.clear();
    if (standardStream(m_path)) {
        return m_file->open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Opened by the name's own bytes, and a folder refused in the system's words.
    const int fd = ::open(fileName(m_path).constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))) {
        m_error = errnoText(fd < 0 ? errno : EISDIR);
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    return m_file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered,
                        QFileDevice::AutoCloseHandle);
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
    if (!m_error.isEmpty()) {
        return m_error;
    }
    return m_file ? m_file->errorString() : QString();
}

int Input::handle() const
{
    return m_file ? m_file->handle() : -1;
}

} // namespace Cli
