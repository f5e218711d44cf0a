// Where the commands write, and what a signal does to a write under way.

#include "cli/Cli.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Cli {

namespace {

// The named temporary file of the write under way, for the signal handler; empty when none.
char g_tempName[PATH_MAX + 1];

extern "C" void removeTemporaryAndExit(int signal)
{
    if (g_tempName[0] != '\0') {
        ::unlink(g_tempName);
    }
    ::_exit(128 + signal);
}

// Holds SIGINT, SIGTERM and SIGHUP back while it lives, so a temporary file is never named
// without the handler knowing it.
class SignalBlock
{
public:
    SignalBlock()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            sigaddset(&set, signal);
        }
        sigprocmask(SIG_BLOCK, &set, &m_old);
    }
    ~SignalBlock() { sigprocmask(SIG_SETMASK, &m_old, nullptr); }

private:
    sigset_t m_old;
};

void setTempName(const QByteArray &name)
{
    const size_t size = std::min(static_cast<size_t>(name.size()), sizeof(g_tempName) - 1);
    std::memcpy(g_tempName, name.constData(), size);
    g_tempName[size] = '\0';
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool standardStream(const QString &path)
{
    return path.isEmpty() || path == QLatin1String("-");
}

// A name for a temporary file beside `target`: hidden, and unlikely to be anyone else's.
QByteArray temporaryName(const QByteArray &directory, const QByteArray &base)
{
    static quint64 counter = 0;
    const quint64 salt = (quint64(::getpid()) << 32) ^ quint64(std::rand()) ^ ++counter;
    return directory + "/." + base + '.' + QByteArray::number(salt, 36) + ".tmp";
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

void installSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = removeTemporaryAndExit;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

Output::Output(const QString &path, Mode mode, bool privateFile)
    : m_path(path), m_mode(mode), m_private(privateFile)
{}

Output::~Output()
{
    discard();
}

void Output::protect(const QString &path, const QString &what)
{
    m_protected.emplace_back(path, what);
}

bool Output::fail(const QString &reason)
{
    m_error = reason;
    return false;
}

bool Output::failErrno()
{
    return fail(errnoText(errno));
}

bool Output::resolve()
{
    if (m_kind != Kind::Unresolved) {
        return true;
    }
    if (standardStream(m_path)) {
        m_kind = Kind::Standard;
        return true;
    }
    const QByteArray path = QFile::encodeName(m_path);
    struct stat link;
    bool exists = true;
    if (::lstat(path.constData(), &link) != 0) {
        if (errno != ENOENT) {
            return failErrno();
        }
        exists = false;
    }
    if (exists && S_ISLNK(link.st_mode)) {
        // The guard the kernel keeps for links in shared folders, kept here too: a link that
        // someone else planted in a sticky world-writable folder is not followed.
        const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
        struct stat dir;
        if (::stat(folder.constData(), &dir) == 0 && (dir.st_mode & S_ISVTX) &&
            (dir.st_mode & S_IWOTH) && link.st_uid != ::geteuid() && link.st_uid != dir.st_uid) {
            return fail(QStringLiteral("a symbolic link owned by another user in a shared "
                                       "folder; it is not followed"));
        }
    }
    struct stat target;
    if (::stat(path.constData(), &target) != 0) {
        if (errno != ENOENT) {
            return failErrno();
        }
        if (exists) {
            return fail(QStringLiteral("a symbolic link to nothing; it is not followed"));
        }
        m_kind = Kind::Atomic;
        m_target = m_path;
        m_exists = false;
        return true;
    }
    if (S_ISDIR(target.st_mode)) {
        return fail(errnoText(EISDIR));
    }
    for (const auto &[other, what] : m_protected) {
        struct stat read;
        const bool stdinFile = standardStream(other);
        const int status = stdinFile ? ::fstat(STDIN_FILENO, &read)
                                     : ::stat(QFile::encodeName(other).constData(), &read);
        if (status == 0 && S_ISREG(read.st_mode) && sameFile(read, target)) {
            return fail(QStringLiteral("is %1; give another file to write").arg(what));
        }
    }
    struct stat out;
    if (::fstat(STDOUT_FILENO, &out) == 0 && sameFile(out, target)) {
        // /dev/stdout, or the file standard output goes to: written as standard output is.
        m_kind = Kind::Standard;
        return true;
    }
    if (!S_ISREG(target.st_mode)) {
        m_kind = Kind::InPlace;
        m_target = m_path;
        return true;
    }
    m_kind = Kind::Atomic;
    m_exists = true;
    m_fileMode = target.st_mode & 07777;
    if (exists && S_ISLNK(link.st_mode)) {
        // Written through the link: the new file takes the target's place, the link stays.
        char resolved[PATH_MAX];
        if (!::realpath(path.constData(), resolved)) {
            return failErrno();
        }
        m_target = QFile::decodeName(resolved);
    } else {
        m_target = m_path;
    }
    return true;
}

bool Output::replacesFile() const
{
    return m_kind == Kind::Atomic && m_exists;
}

bool Output::open()
{
    if (!resolve()) {
        return false;
    }
    if (m_kind == Kind::Standard) {
        return true;
    }
    const QByteArray target = QFile::encodeName(m_target);
    if (m_kind == Kind::InPlace) {
        // A device or FIFO is opened as it is: never created, truncated or replaced.
        m_fd = ::open(target.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        return m_fd >= 0 || failErrno();
    }
    if (m_mode == Mode::Create && m_exists) {
        return fail(QStringLiteral("the file exists; give --force to replace it"));
    }
    const QFileInfo info(m_target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    // A key file is the user's alone; other files get what the umask allows, and a replaced
    // file keeps its permissions.
    const mode_t mode = m_exists ? m_fileMode : m_private ? 0600 : 0666;
    m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    m_anonymous = m_fd >= 0;
    if (m_fd < 0) {
        // Not every filesystem has nameless files (FUSE, NFS, SMB, vfat): a hidden name then,
        // which a signal handler removes.
        const QByteArray name = temporaryName(folder, QFile::encodeName(info.fileName()));
        SignalBlock block;
        m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            return failErrno();
        }
        m_tempName = name;
        setTempName(name);
    }
    if (m_exists || m_private) {
        ::fchmod(m_fd, mode);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(m_fd, mode & ~mask);
    }
    return true;
}

bool Output::write(const QByteArray &bytes)
{
    if (m_kind == Kind::Standard) {
        if (!writeOut(bytes)) {
            return fail(standardOutputError());
        }
        return true;
    }
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failErrno();
        }
        data += n;
        left -= n;
    }
    return true;
}

bool Output::commit()
{
    if (m_kind == Kind::Standard || m_fd < 0) {
        return true;
    }
    if (m_kind == Kind::InPlace) {
        const int status = ::close(m_fd);
        m_fd = -1;
        return status == 0 || failErrno();
    }
    if (::fsync(m_fd) != 0) {
        return failErrno();
    }
    const QByteArray target = QFile::encodeName(m_target);
    const QByteArray folder = QFile::encodeName(QFileInfo(m_target).absolutePath());
    SignalBlock block;
    if (m_anonymous) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        if (m_mode == Mode::Create) {
            // Linking fails when the name exists, however many runs race for it.
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(),
                         AT_SYMLINK_FOLLOW) != 0) {
                return errno == EEXIST
                           ? fail(QStringLiteral("the file exists; give --force to replace it"))
                           : failErrno();
            }
        } else {
            const QByteArray name =
                temporaryName(folder, QFile::encodeName(QFileInfo(m_target).fileName()));
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(),
                         AT_SYMLINK_FOLLOW) != 0) {
                return failErrno();
            }
            m_tempName = name;
            setTempName(name);
        }
    }
    if (!m_tempName.isEmpty()) {
        int status = 0;
        if (m_mode == Mode::Create) {
            status = ::renameat2(AT_FDCWD, m_tempName.constData(), AT_FDCWD, target.constData(),
                                 RENAME_NOREPLACE);
            if (status != 0 && (errno == EINVAL || errno == ENOSYS)) {
                // No rename without replace here: a hard link refuses an existing name too.
                status = ::link(m_tempName.constData(), target.constData());
                if (status == 0) {
                    ::unlink(m_tempName.constData());
                }
            }
        } else {
            status = ::rename(m_tempName.constData(), target.constData());
        }
        if (status != 0) {
            const int error = errno;
            discard();
            errno = error;
            return error == EEXIST
                       ? fail(QStringLiteral("the file exists; give --force to replace it"))
                       : failErrno();
        }
        m_tempName.clear();
        g_tempName[0] = '\0';
    }
    const int status = ::close(m_fd);
    m_fd = -1;
    return status == 0 || failErrno();
}

void Output::discard()
{
    if (!m_tempName.isEmpty()) {
        SignalBlock block;
        ::unlink(m_tempName.constData());
        m_tempName.clear();
        g_tempName[0] = '\0';
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

QString Output::name() const
{
    return standardStream(m_path) ? QStringLiteral("standard output") : m_path;
}

bool Output::brokenPipe() const
{
    return m_kind == Kind::Standard && standardOutputClosed();
}

bool Output::isTerminal() const
{
    if (m_kind == Kind::Standard) {
        return ::isatty(STDOUT_FILENO) == 1;
    }
    return m_kind == Kind::InPlace && m_fd >= 0 && ::isatty(m_fd) == 1;
}

} // namespace Cli
