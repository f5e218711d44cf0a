// Where the commands write, and what a signal does to a write under way.

#include "cli/Cli.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace Cli {

namespace {

// The named temporary file of the write under way, for the signal handler: the folder it is in
// and its name there; an empty name when there is none.
int g_tempFolder = -1;
char g_tempName[NAME_MAX + 1];

extern "C" void removeTemporaryAndExit(int signal)
{
    if (g_tempName[0] != '\0') {
        ::unlinkat(g_tempFolder, g_tempName, 0);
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

void setTempName(int folder, const QByteArray &name)
{
    const size_t size = std::min(static_cast<size_t>(name.size()), sizeof(g_tempName) - 1);
    std::memcpy(g_tempName, name.constData(), size);
    g_tempName[size] = '\0';
    g_tempFolder = folder;
}

void clearTempName()
{
    g_tempName[0] = '\0';
}

bool standardStream(const QString &path)
{
    return path.isEmpty() || path == QLatin1String("-");
}

// A name for a temporary file beside `leaf`: hidden, unlikely to be anyone else's, and within
// NAME_MAX however long the file's own name is.
QByteArray temporaryName(const QByteArray &leaf)
{
    static quint64 counter = 0;
    const quint64 salt = (quint64(::getpid()) << 32) ^ quint64(std::rand()) ^ ++counter;
    const QByteArray suffix = '.' + QByteArray::number(salt, 36) + ".tmp";
    return '.' + leaf.left(NAME_MAX - 1 - suffix.size()) + suffix;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A descriptor of the program open for writing on the file `target`, standard output first;
// -1 when there is none.
int writableDescriptorOf(const struct stat &target)
{
    const auto writable = [&](int fd) {
        struct stat st;
        const int flags = ::fcntl(fd, F_GETFL);
        return flags != -1 && (flags & O_ACCMODE) != O_RDONLY && ::fstat(fd, &st) == 0 &&
               sameFile(st, target);
    };
    if (writable(STDOUT_FILENO)) {
        return STDOUT_FILENO;
    }
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds) {
        return -1;
    }
    int found = -1;
    while (const dirent *entry = ::readdir(fds)) {
        bool ok = false;
        const int fd = QByteArray(entry->d_name).toInt(&ok);
        if (ok && fd != ::dirfd(fds) && fd != STDOUT_FILENO && writable(fd) &&
            (found < 0 || fd < found)) {
            found = fd;
        }
    }
    ::closedir(fds);
    return found;
}

// The most links one path may pass through, as the kernel allows.
constexpr int kMaxLinks = 40;

// `dir` is in /proc, whose links stand for what the kernel holds, not for a path.
bool onProc(int dir)
{
    struct statfs fs;
    return ::fstatfs(dir, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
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
    // Beyond `ulimit -f` a write then fails with EFBIG, which the run reports and cleans up
    // after, instead of being killed with its temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
}

Output::Output(const QString &path, Mode mode, bool privateFile)
    : m_path(path), m_mode(mode), m_private(privateFile)
{}

Output::~Output()
{
    discard();
    if (m_dirFd >= 0) {
        ::close(m_dirFd);
    }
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

bool Output::failExists()
{
    return fail(QStringLiteral("the file exists; give --force to replace it"));
}

bool Output::failErrno()
{
    return fail(errnoText(errno));
}

namespace {

// Whether nothing but empty parts and "." follow.
bool nothingFollows(const QList<QByteArray> &parts)
{
    return std::all_of(parts.begin(), parts.end(),
                       [](const QByteArray &p) { return p.isEmpty() || p == "."; });
}

} // namespace

// One walk along a path, part by part: the parts still to go, the folder reached, held open
// (and closed with the walk unless the output takes it), and the links followed on the way.
struct Output::Walk {
    QList<QByteArray> parts;
    int dir = -1;
    int links = 0;
    bool lastFromLink = false; // the last part came from a link
    // The part at hand, whether it is the last one, and whether it must be a folder ("name/").
    QByteArray part;
    bool last = false;
    bool folderOnly = false;

    explicit Walk(const QByteArray &path)
        : parts(path.split('/')),
          dir(::open(path.startsWith('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC))
    {}
    ~Walk()
    {
        if (dir >= 0) {
            ::close(dir);
        }
    }
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;

    // Takes the next part that names something; false when none is left.
    bool next()
    {
        while (!parts.isEmpty()) {
            part = parts.takeFirst();
            if (part.isEmpty() || part == ".") {
                continue;
            }
            last = nothingFollows(parts);
            folderOnly = last && !parts.isEmpty();
            return true;
        }
        return false;
    }

    // Opens the folder `name` of the folder reached in its place; false, with errno set, when
    // it cannot be.
    bool stepInto(const char *name, int flags = 0)
    {
        const int next = ::openat(dir, name, O_PATH | O_DIRECTORY | O_CLOEXEC | flags);
        if (next < 0) {
            return false;
        }
        ::close(dir);
        dir = next;
        return true;
    }
};

bool Output::arrive(Walk &walk, bool exists)
{
    m_dirFd = walk.dir;
    walk.dir = -1;
    m_leaf = walk.part;
    m_exists = exists;
    return true;
}

bool Output::arriveAtNothing(Walk &walk, int error)
{
    if (error == ENOENT && walk.lastFromLink) {
        return fail(QStringLiteral("a symbolic link to nothing; it is not followed"));
    }
    // /dev/fd/7 when 7 is not open: nothing can be made there.
    const bool proc = onProc(walk.dir);
    if (error == ENOENT && !proc && walk.last && !walk.folderOnly) {
        return arrive(walk, false);
    }
    errno = error == ENOENT && walk.folderOnly && !proc ? EISDIR : error;
    return failErrno();
}

bool Output::followLink(Walk &walk, const struct stat &link)
{
    // The kernel's guard for shared folders, kept here for every link on the path: a link in a
    // sticky world-writable folder is followed only when it is the caller's or the folder
    // owner's.
    struct stat folder;
    if (::fstat(walk.dir, &folder) == 0 && (folder.st_mode & S_ISVTX) &&
        (folder.st_mode & S_IWOTH) && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid) {
        if (walk.last && !walk.lastFromLink) {
            return fail(QStringLiteral("a symbolic link owned by another user in a shared "
                                       "folder; it is not followed"));
        }
        return fail(QStringLiteral("its path passes through %1, a symbolic link owned by "
                                   "another user in a shared folder; it is not followed")
                        .arg(argumentText(walk.part.constData())));
    }
    if (++walk.links > kMaxLinks) {
        errno = ELOOP;
        return failErrno();
    }
    QByteArray target(PATH_MAX, '\0');
    const ssize_t size =
        ::readlinkat(walk.dir, walk.part.constData(), target.data(), target.size());
    if (size < 0) {
        return failErrno();
    }
    target.truncate(size);
    if (target.startsWith('/') && !walk.stepInto("/")) {
        return failErrno();
    }
    walk.parts = target.split('/') + walk.parts;
    walk.lastFromLink = walk.lastFromLink || walk.last;
    return true;
}

bool Output::walk(const QByteArray &path)
{
    // Part by part, as the kernel follows a path, so that every link on the way is looked at;
    // the folder reached is held open, so what is checked is what is written.
    Walk walk(path);
    if (walk.dir < 0) {
        return failErrno();
    }
    while (walk.next()) {
        struct stat st;
        if (::fstatat(walk.dir, walk.part.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return arriveAtNothing(walk, errno);
        }
        // /proc's links (self, fd/N) stand for what the kernel holds, not for a path.
        const bool kernelLink = S_ISLNK(st.st_mode) && onProc(walk.dir);
        if (S_ISLNK(st.st_mode) && !kernelLink) {
            if (!followLink(walk, st)) {
                return false;
            }
            continue;
        }
        if (!kernelLink && !S_ISDIR(st.st_mode) && (!walk.last || walk.folderOnly)) {
            errno = ENOTDIR;
            return failErrno();
        }
        if (walk.last) {
            m_kernelLink = kernelLink;
            return arrive(walk, true);
        }
        if (!walk.stepInto(walk.part.constData(), kernelLink ? 0 : O_NOFOLLOW)) {
            return failErrno();
        }
    }
    // The path names a folder: "/", ".", "dir/.".
    errno = EISDIR;
    return failErrno();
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
    if (m_dirFd >= 0) {
        ::close(m_dirFd);
        m_dirFd = -1;
    }
    m_kernelLink = false;
    if (!walk(fileName(m_path))) {
        return false;
    }
    if (!m_exists) {
        struct stat folder;
        if (::fstat(m_dirFd, &folder) != 0) {
            return failErrno();
        }
        m_dev = folder.st_dev;
        m_ino = folder.st_ino;
        m_kind = Kind::Atomic;
        return true;
    }
    struct stat target;
    if (::fstatat(m_dirFd, m_leaf.constData(), &target, m_kernelLink ? 0 : AT_SYMLINK_NOFOLLOW) !=
        0) {
        return failErrno();
    }
    if (S_ISDIR(target.st_mode)) {
        return fail(errnoText(EISDIR));
    }
    m_dev = target.st_dev;
    m_ino = target.st_ino;
    for (const auto &[other, what] : m_protected) {
        struct stat read;
        const bool stdinFile = standardStream(other);
        const int status =
            stdinFile ? ::fstat(STDIN_FILENO, &read) : ::stat(fileName(other).constData(), &read);
        if (status == 0 && S_ISREG(read.st_mode) && sameFile(read, target)) {
            return fail(QStringLiteral("is %1; give another file to write").arg(what));
        }
    }
    return resolveExisting(target);
}

bool Output::resolveExisting(const struct stat &target)
{
    // A descriptor of the program (/dev/stderr, /dev/fd/3, or a file one is open on) is written
    // through, in its own mode: appending stays appending, and nothing is replaced.
    int fd = -1;
    if (m_kernelLink) {
        bool number = false;
        const int named = m_leaf.toInt(&number);
        struct stat st;
        if (number && named >= 0 && ::fstat(named, &st) == 0 && sameFile(st, target)) {
            const int flags = ::fcntl(named, F_GETFL);
            if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY) {
                return fail(errnoText(EBADF));
            }
            fd = named;
        }
    }
    if (fd < 0) {
        fd = writableDescriptorOf(target);
    }
    if (fd == STDOUT_FILENO) {
        m_kind = Kind::Standard;
        return true;
    }
    if (fd >= 0) {
        m_kind = Kind::Descriptor;
        m_fd = fd;
        m_ownFd = false;
        return true;
    }
    if (!S_ISREG(target.st_mode)) {
        m_kind = Kind::InPlace;
        return true;
    }
    if (m_kernelLink) {
        return fail(QStringLiteral("names a file through a descriptor this program does not "
                                   "hold; name the file itself"));
    }
    if (m_mode == Mode::Create) {
        return failExists();
    }
    return resolveReplacement(target);
}

bool Output::resolveReplacement(const struct stat &target)
{
    m_fileMode = target.st_mode & 07777;
    m_uid = target.st_uid;
    m_size = target.st_size;
    m_gid = target.st_gid;
    const bool writable = ::faccessat(m_dirFd, m_leaf.constData(), W_OK, AT_EACCESS) == 0;
    if (!writable && errno == EROFS) {
        return failErrno();
    }
    if (!writable && !m_force) {
        // As cp asks before it replaces a file its owner has kept from writing.
        return fail(QStringLiteral("the file is write-protected (%1); give --force to replace it")
                        .arg(errnoText(EACCES)));
    }
    // A file is replaced by renaming a new one over it: that needs its folder writable, and it
    // must not be a mount point of its own (a bind-mounted file).
    struct statx file = {}, folder = {};
    const bool mountPoint =
        ::statx(m_dirFd, m_leaf.constData(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &file) == 0 &&
        ::statx(m_dirFd, "", AT_EMPTY_PATH, STATX_MNT_ID, &folder) == 0 &&
        (file.stx_mask & folder.stx_mask & STATX_MNT_ID) && file.stx_mnt_id != folder.stx_mnt_id;
    const bool folderWritable = ::faccessat(m_dirFd, ".", W_OK | X_OK, AT_EACCESS) == 0;
    if (mountPoint || !folderWritable) {
        if (!writable) {
            return fail(errnoText(EACCES));
        }
        m_kind = Kind::Overwrite;
        m_note = mountPoint ? QStringLiteral("it is a mount point")
                            : QStringLiteral("its folder cannot be written");
        return true;
    }
    m_kind = Kind::Atomic;
    return true;
}

bool Output::replacesFile() const
{
    return (m_kind == Kind::Atomic || m_kind == Kind::Overwrite) && m_exists;
}

bool Output::readExisting(qint64 offset, QByteArray &bytes)
{
    bytes.clear();
    if (m_size <= offset) {
        return true;
    }
    const int fd = ::openat(m_dirFd, m_leaf.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return failErrno();
    }
    char block[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, block, sizeof block, offset);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            errno = error;
            return failErrno();
        }
        if (n == 0) {
            break;
        }
        bytes.append(block, n);
        offset += n;
    }
    ::close(fd);
    return true;
}

bool Output::sameTarget(const Output &other) const
{
    if (m_kind == Kind::Standard || other.m_kind == Kind::Standard) {
        return m_kind == other.m_kind;
    }
    // An existing file by device and inode; a new one by its folder and name.
    return m_exists == other.m_exists && m_dev == other.m_dev && m_ino == other.m_ino &&
           (m_exists || m_leaf == other.m_leaf);
}

namespace {

// The mode, owner and group of a temporary file that replaces a file (`exists`) or makes one.
void giveMode(int fd, bool exists, uid_t uid, gid_t gid, mode_t fileMode, bool privateFile)
{
    if (exists) {
        // As sed -i does: the owner and group stay where the caller may set them (root both, a
        // member of the group the group). Set-id and sticky bits are never carried over, and a
        // group that cannot be kept gets no more than others had, so no one new gains access.
        if (::fchown(fd, uid, gid) != 0) {
            (void)::fchown(fd, uid_t(-1), gid);
        }
        struct stat made;
        mode_t mode = fileMode & 0777;
        if (::fstat(fd, &made) == 0 && made.st_gid != gid) {
            mode &= ~S_IRWXG | ((mode & S_IRWXO) << 3);
        }
        ::fchmod(fd, mode);
    } else if (privateFile) {
        // A key file is the user's alone.
        ::fchmod(fd, 0600);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
}

// Gives the temporary file `temp` its name `leaf`, which must not exist yet when `create`;
// 0, or -1 with errno set.
int placeTemporary(int dir, const char *temp, const char *leaf, bool create)
{
    if (!create) {
        return ::renameat(dir, temp, dir, leaf);
    }
    int status = ::renameat2(dir, temp, dir, leaf, RENAME_NOREPLACE);
    if (status != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // No rename without replace here: a hard link refuses an existing name too.
        status = ::linkat(dir, temp, dir, leaf, 0);
        if (status == 0) {
            ::unlinkat(dir, temp, 0);
        }
    }
    return status;
}

} // namespace

bool Output::open()
{
    if (!resolve()) {
        return false;
    }
    switch (m_kind) {
    case Kind::Unresolved:
    case Kind::Standard:
    case Kind::Descriptor:
        return true;
    case Kind::InPlace:
        // A device or FIFO is opened as it is: never created, truncated or replaced.
        m_fd = ::openat(m_dirFd, m_leaf.constData(),
                        O_WRONLY | O_NOCTTY | O_CLOEXEC | (m_kernelLink ? 0 : O_NOFOLLOW));
        return m_fd >= 0 || failErrno();
    case Kind::Overwrite:
        // Truncated only once something is written, so that a run that fails before (or
        // --strict, which writes nothing) leaves the file as it was.
        m_fd = ::openat(m_dirFd, m_leaf.constData(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
        m_truncate = m_fd >= 0;
        return m_fd >= 0 || failErrno();
    case Kind::Atomic:
        break;
    }
    m_fd = ::openat(m_dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    m_anonymous = m_fd >= 0;
    if (m_fd < 0) {
        // Not every filesystem has nameless files (FUSE, NFS, SMB, vfat): a hidden name then,
        // which a signal handler removes.
        const QByteArray name = temporaryName(m_leaf);
        SignalBlock block;
        m_fd = ::openat(m_dirFd, name.constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            return failErrno();
        }
        m_tempName = name;
        setTempName(m_dirFd, name);
    }
    giveMode(m_fd, m_exists, m_uid, m_gid, m_fileMode, m_private);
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
    if (m_truncate && !truncateInPlace()) {
        return false;
    }
    return writeAll(m_fd, bytes) || failErrno();
}

bool Output::commit()
{
    if (m_kind == Kind::Standard || m_kind == Kind::Descriptor || m_fd < 0) {
        return true;
    }
    if (m_truncate && !truncateInPlace()) {
        return false;
    }
    if (m_kind != Kind::Atomic) {
        const int status = ::close(m_fd);
        m_fd = -1;
        return status == 0 || failErrno();
    }
    if (::fsync(m_fd) != 0) {
        return failErrno();
    }
    const char *leaf = m_leaf.constData();
    const auto exists = [this] {
        return failExists();
    };
    SignalBlock block;
    if (m_anonymous) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        if (m_mode == Mode::Create) {
            // Linking fails when the name exists, however many runs race for it.
            if (::linkat(AT_FDCWD, self.constData(), m_dirFd, leaf, AT_SYMLINK_FOLLOW) != 0) {
                return errno == EEXIST ? exists() : failErrno();
            }
        } else {
            const QByteArray name = temporaryName(m_leaf);
            if (::linkat(AT_FDCWD, self.constData(), m_dirFd, name.constData(),
                         AT_SYMLINK_FOLLOW) != 0) {
                return failErrno();
            }
            m_tempName = name;
            setTempName(m_dirFd, name);
        }
    }
    if (!m_tempName.isEmpty()) {
        if (placeTemporary(m_dirFd, m_tempName.constData(), leaf, m_mode == Mode::Create) != 0) {
            const int error = errno;
            discard();
            errno = error;
            return error == EEXIST ? exists() : failErrno();
        }
        m_tempName.clear();
        clearTempName();
    }
    const int status = ::close(m_fd);
    m_fd = -1;
    return status == 0 || failErrno();
}

bool Output::truncateInPlace()
{
    m_truncate = false;
    report(QStringLiteral("note: %1 is written in place, since %2: not in one step, so an error "
                          "on the way leaves it incomplete")
               .arg(m_path, m_note));
    return ::ftruncate(m_fd, 0) == 0 || failErrno();
}

void Output::discard()
{
    if (!m_tempName.isEmpty()) {
        SignalBlock block;
        ::unlinkat(m_dirFd, m_tempName.constData(), 0);
        m_tempName.clear();
        clearTempName();
    }
    if (m_fd >= 0 && m_ownFd) {
        ::close(m_fd);
    }
    m_fd = -1;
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
    // /dev/tty by name, or /dev/stderr and the like written through the program's descriptor.
    return (m_kind == Kind::InPlace || m_kind == Kind::Descriptor) && m_fd >= 0 &&
           ::isatty(m_fd) == 1;
}

} // namespace Cli
