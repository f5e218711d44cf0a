#include "cli/Cli.h"

#include "base/Random.h"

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

} // namespace

bool writeAll(int fd, const QByteArray &bytes)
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
    if (!writeAll(STDOUT_FILENO, bytes)) {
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
    if (!writeAll(STDERR_FILENO, bytes)) {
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

void reportFailedWrite(const Output &output)
{
    if (!output.isStandardOutput()) {
        report(output.name(), output.errorString());
    }
}

void reportInvalidText(const QString &name, TextEncoding encoding, qint64 offset)
{
    report(name, QStringLiteral("not valid %1 at byte offset %2")
                     .arg(encoding == TextEncoding::Utf8 ? QStringLiteral("UTF-8")
                                                         : QStringLiteral("Windows-1252"))
                     .arg(offset));
}

namespace {

// A character that a terminal would obey, or that shows as nothing or as a break: it is never
// written as it stands.
bool hiddenCharacter(char32_t ch, Layout layout = Layout::Shown)
{
    if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) {
        return true;
    }
    switch (QChar::category(ch)) {
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Separator_Space:
        // A no-break or a wide space would pass for the space; in a text of its own it is the
        // text's.
        return ch != U' ' && layout == Layout::Shown;
    default:
        return false;
    }
}

bool combiningMark(char32_t ch)
{
    const QChar::Category category = QChar::category(ch);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// A mark may join a letter or a digit (or a mark that joined one), as in a decomposed "é"; on
// a space, a bracket or a quotation mark it would change how the text around it looks.
bool carriesMarks(char32_t ch)
{
    return QChar::isLetterOrNumber(ch) || combiningMark(ch);
}

// Walks `text` by code points, a lone surrogate being one.
template <typename Visit> void forEachCodePoint(const QString &text, Visit visit)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        char32_t ch = text.at(i).unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(ch) && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        visit(ch, QStringView(text).mid(i, length));
        i += length;
    }
}

} // namespace

QString visibleControls(const QString &text, Layout layout)
{
    QString out;
    out.reserve(text.size());
    bool markMayJoin = false; // the last character was written as it stands and carries marks
    qsizetype at = 0;
    forEachCodePoint(text, [&](char32_t ch, QStringView units) {
        at += units.size();
        const bool shown = !hiddenCharacter(ch, layout) && (!combiningMark(ch) || markMayJoin);
        // A CR right before its LF ends a line as the LF does.
        const bool lineEnd =
            ch == U'\n' || (ch == U'\r' && at < text.size() && text.at(at) == QLatin1Char('\n'));
        if (shown || (layout == Layout::Kept && (lineEnd || ch == U'\t'))) {
            out += units;
            markMayJoin = shown && carriesMarks(ch);
            return;
        }
        markMayJoin = false;
        if (ch < 0x20) {
            out += QChar(char16_t(0x2400 + ch));
        } else if (ch == 0x7F) {
            out += QChar(0x2421);
        } else if (ch < 0xA0) {
            out += QStringLiteral("\\x%1").arg(uint(ch), 2, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("<U+%1>").arg(uint(ch), 4, 16, QLatin1Char('0')).toUpper();
        }
    });
    return out;
}

QByteArray safeJson(const QByteArray &json)
{
    // Outside strings Qt writes only ASCII punctuation, digits and layout, none of them hidden:
    // whatever is escaped here stands inside a string. An escape costs the data nothing, so every
    // combining mark is written as one too: in a key or a ciphertext a mark is a character of
    // its own, not part of the one before it.
    const QString text = QString::fromUtf8(json);
    QString out;
    out.reserve(text.size());
    forEachCodePoint(text, [&](char32_t ch, QStringView units) {
        // Qt has escaped the C0 controls in strings already; a line feed is layout.
        if (ch == U'\n' || (!hiddenCharacter(ch) && !combiningMark(ch))) {
            out += units;
            return;
        }
        for (QChar unit : units) {
            out += QStringLiteral("\\u%1").arg(uint(unit.unicode()), 4, 16, QLatin1Char('0'));
        }
    });
    return out.toUtf8();
}

void report(const QString &reason)
{
    // One line, whatever the reason holds, and nothing a terminal would obey: a line feed in a
    // name or a key shows as one, and bytes of a name that are not UTF-8 as "\xff".
    writeError((QStringLiteral("quillmoor-cli: ") + visibleControls(displayName(reason)) +
                QLatin1Char('\n'))
                   .toUtf8());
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
    // One read of the descriptor: on a pipe or a terminal it gives what has come so far, a
    // typed line say, where QFile would wait for the whole block or the end.
    for (;;) {
        const ssize_t n = ::read(m_file->handle(), data, static_cast<size_t>(size));
        if (n >= 0) {
            return n;
        }
        if (errno != EINTR) {
            m_error = errnoText(errno);
            return -1;
        }
    }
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

bool Input::readAll(QByteArray &bytes, qsizetype most, const QString &tooLarge)
{
    char block[1 << 14];
    for (;;) {
        const qint64 n = read(block, sizeof(block));
        if (n < 0) {
            report(name(), errorString());
            return false;
        }
        if (n == 0) {
            return true;
        }
        bytes.append(block, n);
        if (bytes.size() > most) {
            report(name(), tooLarge);
            return false;
        }
    }
}

} // namespace Cli
