// Where quillmoor-cli writes, tried as an attacker and as an administrator would: owners and
// set-id bits, links anywhere on the path, descriptors, names that are not UTF-8 or are long,
// files that cannot be replaced, two outputs on one file and the file size limit. Run as root,
// the rows for an ordinary user run as uid 65534; run as a user, they run as that user and the
// rows that need root skip.
#include "FuseMount.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// The ordinary user and a group of its, by number: neither needs to be in /etc/passwd.
constexpr uid_t kUser = 65534;
constexpr gid_t kUserGroup = 65534;
constexpr gid_t kSharedGroup = 4242;
// Another user again, who plants links.
constexpr uid_t kOther = 4243;

enum class As { Caller, User };

struct Who {
    As as = As::Caller;
    QList<gid_t> groups; // the user's supplementary groups
};

// `program` run on `input`, as `who`, in `folder` (by default the test's own).
Run runProgram(const QString &program, QStringList arguments, const QByteArray &input,
               const Who &who = {}, const QString &folder = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Who owns the output is what a run as another user is about, not the time.
    const bool switchUser = who.as == As::User && ::geteuid() == 0;
    if (switchUser) {
        env = withoutPreloadedClock(env);
    }
    process.setProcessEnvironment(env);
    process.setChildProcessModifier([] { ::umask(022); });
    QString executable = program;
    if (switchUser) {
        QStringList groups;
        for (gid_t g : who.groups) {
            groups << QString::number(g);
        }
        arguments.prepend(program);
        arguments.prepend(QStringLiteral("--reuid=%1").arg(kUser));
        arguments.prepend(QStringLiteral("--regid=%1").arg(kUserGroup));
        arguments.prepend(groups.isEmpty() ? QStringLiteral("--clear-groups")
                                           : QStringLiteral("--groups=") + groups.join(','));
        executable = QStringLiteral("setpriv");
    }
    process.start(executable, arguments);
    if (!process.waitForStarted()) {
        return {};
    }
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    Run result;
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

Run cli(const QStringList &arguments, const QByteArray &input = "CR", const Who &who = {})
{
    return runProgram(QStringLiteral(QUILLMOOR_CLI), arguments, input, who);
}

// The program run by sh with the redirections of `script`, in which "$0" is the program.
Run shell(const QString &script, const QByteArray &input = "CR", const QString &folder = {})
{
    return runProgram(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         (folder.isEmpty() ? QString() : QStringLiteral("cd '%1' && ").arg(folder)) + script,
         QStringLiteral(QUILLMOOR_CLI)},
        input);
}

QByteArray bytes(const QString &path)
{
    return QFile::encodeName(path);
}

QByteArray readAll(const QByteArray &path)
{
    QFile file;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        return "(none)";
    }
    return file.readAll();
}

void writeAll(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
    ::close(fd);
}

struct stat statOf(const QByteArray &path)
{
    struct stat st = {};
    ::lstat(path.constData(), &st);
    return st;
}

// Hidden names left in `folder`: a temporary file that outlived its run.
QStringList hiddenIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".*")},
                                  QDir::Hidden | QDir::Files | QDir::System);
}

} // namespace

class TestOutputs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ownersAndSetIdBits_data();
    void ownersAndSetIdBits();
    void linksOnThePath_data();
    void linksOnThePath();
    void descriptorsWrittenThrough_data();
    void descriptorsWrittenThrough();
    void namesAsBytes_data();
    void namesAsBytes();
    void filesThatCannotBeReplaced_data();
    void filesThatCannotBeReplaced();
    void bindMountedFileWrittenInPlace();
    void twoOutputsOnOneFile_data();
    void twoOutputsOnOneFile();
    void fileSizeLimit_data();
    void fileSizeLimit();
    void refusalsGiveAdviceThatWorks_data();
    void refusalsGiveAdviceThatWorks();
    void namedTemporaryFiles();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QByteArray bpath(const QString &name) const { return bytes(path(name)); }
    // Why a row cannot run: it needs to play both users, as real root able to give files away;
    // or it runs as an ordinary user, which root in a user namespace cannot become. Null when
    // it can.
    const char *withoutRealRoot() const;
    const char *withoutUser() const;
    // Gives `name` (not following a link) to `uid`:`gid`, as far as the caller can.
    void give(const QString &name, uid_t uid, gid_t gid);

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_text; // what "CR" deciphers to with the built-in key
    bool m_realRoot = false;
};

void TestOutputs::initTestCase()
{
    // What goes to a file must be what goes to standard output.
    const Run plain = cli({QStringLiteral("decipher"), QStringLiteral("--quiet")});
    QCOMPARE(plain.code, 0);
    m_text = plain.out;
    QVERIFY(!m_text.isEmpty());
    // Under `unshare -r` the caller is root in name only: it cannot give a file away; under
    // fakeroot it only seems to, and setpriv would only seem to change users.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("FAKEROOTKEY")) {
        QTemporaryDir probe;
        const QByteArray file = bytes(probe.filePath(QStringLiteral("probe")));
        writeAll(file, "");
        m_realRoot = ::chown(file.constData(), kUser, kUserGroup) == 0 &&
                     !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty();
    }
}

void TestOutputs::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The ordinary user works in the test's folder too.
    QVERIFY(::chmod(bytes(m_dir->path()).constData(), 0777) == 0);
}

void TestOutputs::cleanup()
{
    // A folder made unwritable by a row is made removable again.
    for (const QString &name : QDir(m_dir->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ::chmod(bpath(name).constData(), 0777);
    }
    // Qt cannot remove a name that is not UTF-8: the files of the folder go by their bytes.
    if (DIR *dir = ::opendir(bytes(m_dir->path()).constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
        ::closedir(dir);
    }
    m_dir.reset();
}

const char *TestOutputs::withoutRealRoot() const
{
    if (m_realRoot) {
        return nullptr;
    }
    return ::geteuid() == 0 ? "root in a user namespace cannot give files to other users"
                            : "needs root to give files to other users";
}

const char *TestOutputs::withoutUser() const
{
    return ::geteuid() == 0 && !m_realRoot ? "root in a user namespace cannot become another user"
                                           : nullptr;
}

void TestOutputs::give(const QString &name, uid_t uid, gid_t gid)
{
    if (::geteuid() == 0) {
        QVERIFY(::lchown(bpath(name).constData(), uid, gid) == 0);
    }
}

void TestOutputs::ownersAndSetIdBits_data()
{
    // An existing "f" of `owner`:`group` with `mode`, replaced by decipher -o as `who`.
    QTest::addColumn<int>("who"); // 0 root, 1 the user, 2 the user in the shared group
    QTest::addColumn<uint>("owner");
    QTest::addColumn<uint>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<uint>("newOwner");
    QTest::addColumn<uint>("newGroup");
    QTest::addColumn<int>("newMode");
    QTest::newRow("root keeps a user's file shared with a group")
        << 0 << uint(kUser) << uint(kSharedGroup) << 0640 << uint(kUser) << uint(kSharedGroup)
        << 0640;
    QTest::newRow("root never carries set-user-id")
        << 0 << uint(kUser) << uint(kUserGroup) << 04755 << uint(kUser) << uint(kUserGroup) << 0755;
    QTest::newRow("root never carries set-group-id or sticky")
        << 0 << uint(kUser) << uint(kSharedGroup) << 03775 << uint(kUser) << uint(kSharedGroup)
        << 0775;
    QTest::newRow("a member keeps the group of root's file")
        << 2 << 0u << uint(kSharedGroup) << 0664 << uint(kUser) << uint(kSharedGroup) << 0664;
    QTest::newRow("a user's set-user-id is dropped too")
        << 1 << uint(kUser) << uint(kUserGroup) << 04700 << uint(kUser) << uint(kUserGroup) << 0700;
    QTest::newRow("a group the user is not in gives no more than others had")
        << 1 << uint(kUser) << uint(kSharedGroup) << 0664 << uint(kUser) << uint(kUserGroup)
        << 0644;
}

void TestOutputs::ownersAndSetIdBits()
{
    QFETCH(int, who);
    QFETCH(uint, owner);
    QFETCH(uint, group);
    QFETCH(int, mode);
    QFETCH(uint, newOwner);
    QFETCH(uint, newGroup);
    QFETCH(int, newMode);
    if (const char *reason = withoutRealRoot()) {
        QSKIP(reason);
    }
    const QByteArray f = bpath(QStringLiteral("f"));
    writeAll(f, "old");
    QVERIFY(::chown(f.constData(), owner, group) == 0);
    QVERIFY(::chmod(f.constData(), mode_t(mode)) == 0);
    Who as;
    if (who > 0) {
        as.as = As::User;
    }
    if (who == 2) {
        as.groups = {kSharedGroup};
    }
    const Run run = cli({QStringLiteral("decipher"), QStringLiteral("--quiet"),
                         QStringLiteral("-o"), path(QStringLiteral("f"))},
                        "CR", as);
    QVERIFY2(run.code == 0, run.err.constData());
    QCOMPARE(readAll(f), m_text);
    const struct stat st = statOf(f);
    QCOMPARE(uint(st.st_uid), newOwner);
    QCOMPARE(uint(st.st_gid), newGroup);
    QCOMPARE(int(st.st_mode & 07777), newMode);
}

void TestOutputs::linksOnThePath_data()
{
    // A sticky world-writable "shared" folder of root's holds the link "l", made by `linkOwner`
    // (another user, the caller, or root, the folder's owner) to the folder "victim" or to its
    // file; the caller writes `target` (relative to the test's folder) as `who`.
    QTest::addColumn<bool>("asUser");
    QTest::addColumn<QString>("linkTo");
    QTest::addColumn<QString>("linkOwner");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("followed");
    QTest::addColumn<QString>("message");
    const QString refusedOnTheWay =
        QStringLiteral("its path passes through l, a symbolic link owned by another user");
    const QString refusedLast = QStringLiteral("a symbolic link owned by another user");
    for (bool user : {false, true}) {
        const char *who = user ? "user: " : "root: ";
        QTest::newRow(qPrintable(who + QStringLiteral("another's link to a folder, on the way")))
            << user << "../victim"
            << "other"
            << "shared/l/secret" << false << refusedOnTheWay;
        QTest::newRow(qPrintable(who + QStringLiteral("another's link as the last part")))
            << user << "../victim/secret"
            << "other"
            << "shared/l" << false << refusedLast;
        QTest::newRow(qPrintable(who + QStringLiteral("reached through one's own link")))
            << user << "../victim"
            << "other"
            << "mine/secret" << false << refusedOnTheWay;
        if (user) {
            QTest::newRow(qPrintable(who + QStringLiteral("one's own link on the way")))
                << user << "../victim"
                << "caller"
                << "shared/l/secret" << true << QString();
        }
        QTest::newRow(qPrintable(who + QStringLiteral("the folder owner's link on the way")))
            << user << "../victim"
            << "root"
            << "shared/l/secret" << true << QString();
    }
}

void TestOutputs::linksOnThePath()
{
    QFETCH(bool, asUser);
    QFETCH(QString, linkTo);
    QFETCH(QString, linkOwner);
    QFETCH(QString, target);
    QFETCH(bool, followed);
    QFETCH(QString, message);
    if (const char *reason = withoutRealRoot()) {
        QSKIP(reason);
    }
    const uid_t caller = asUser ? kUser : 0;
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("shared")));
    QVERIFY(::chmod(bpath(QStringLiteral("shared")).constData(), 01777) == 0);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("victim")));
    give(QStringLiteral("victim"), caller, asUser ? kUserGroup : 0);
    writeAll(bpath(QStringLiteral("victim/secret")), "old");
    give(QStringLiteral("victim/secret"), caller, asUser ? kUserGroup : 0);
    QVERIFY(::symlink(bytes(linkTo).constData(), bpath(QStringLiteral("shared/l")).constData()) ==
            0);
    give(QStringLiteral("shared/l"),
         linkOwner == QLatin1String("other")    ? kOther
         : linkOwner == QLatin1String("caller") ? caller
                                                : 0,
         0);
    // A link of the caller's own, elsewhere, into the shared folder's link.
    QVERIFY(::symlink("shared/l", bpath(QStringLiteral("mine")).constData()) == 0);
    give(QStringLiteral("mine"), caller, 0);
    Who who;
    who.as = asUser ? As::User : As::Caller;
    for (const bool force : {false, true}) {
        QStringList arguments{QStringLiteral("keygen"), QStringLiteral("-o"), path(target)};
        if (force) {
            arguments << QStringLiteral("--force");
        }
        const Run run = cli(arguments, {}, who);
        if (followed) {
            // Without --force the existing file is refused; with it, replaced.
            QCOMPARE(run.code, force ? 0 : 2);
            QCOMPARE(readAll(bpath(QStringLiteral("victim/secret"))).size() > 3, force);
        } else {
            QCOMPARE(run.code, 2);
            QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
            QVERIFY2(!run.err.contains("--force"), run.err.constData());
            QCOMPARE(readAll(bpath(QStringLiteral("victim/secret"))), QByteArray("old"));
        }
    }
}

void TestOutputs::descriptorsWrittenThrough_data()
{
    // "f" holds "OLD\n"; the program runs with `redirect` and writes -o `target`.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("redirect");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("after"); // @OUT@ is the deciphered text
    QTest::newRow("/dev/stderr appending") << "/dev/stderr"
                                           << "2>>f" << 0 << ""
                                           << "OLD\n@OUT@";
    QTest::newRow("/dev/fd/3 appending") << "/dev/fd/3"
                                         << "3>>f" << 0 << ""
                                         << "OLD\n@OUT@";
    QTest::newRow("/proc/self/fd/3 appending") << "/proc/self/fd/3"
                                               << "3>>f" << 0 << ""
                                               << "OLD\n@OUT@";
    QTest::newRow("the file's own name, open appending") << "f"
                                                         << "3>>f" << 0 << ""
                                                         << "OLD\n@OUT@";
    QTest::newRow("/dev/fd/3 opened to read and write, at its start") << "/dev/fd/3"
                                                                      << "3<>f" << 0 << ""
                                                                      << "@OVER@";
    QTest::newRow("/dev/fd/3 truncated by the shell") << "/dev/fd/3"
                                                      << "3>f" << 0 << ""
                                                      << "@OUT@";
    QTest::newRow("/dev/fd/3 open for reading only")
        << "/dev/fd/3"
        << "3<f" << 2 << "/dev/fd/3: Bad file descriptor"
        << "OLD\n";
    // A number far above any the program opens itself: a low one that the caller left closed is
    // taken by the program's own first open when a build tool holds the ones below it.
    QTest::newRow("a descriptor that is not open") << "/dev/fd/999"
                                                   << "" << 2 << "/dev/fd/999: No such file"
                                                   << "OLD\n";
}

void TestOutputs::descriptorsWrittenThrough()
{
    QFETCH(QString, target);
    QFETCH(QString, redirect);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, after);
    writeAll(bpath(QStringLiteral("f")), "OLD\n");
    const ino_t inode = statOf(bpath(QStringLiteral("f"))).st_ino;
    const Run run =
        shell(QStringLiteral("exec \"$0\" decipher --quiet -o %1 %2").arg(target, redirect), "CR",
              m_dir->path());
    QCOMPARE(run.code, code);
    QByteArray expected = after.toUtf8();
    expected.replace("@OVER@", m_text + QByteArray("OLD\n").mid(m_text.size()));
    expected.replace("@OUT@", m_text);
    QCOMPARE(readAll(bpath(QStringLiteral("f"))), expected);
    // Written through, never replaced.
    QCOMPARE(statOf(bpath(QStringLiteral("f"))).st_ino, inode);
    if (!message.isEmpty()) {
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
    }
}

void TestOutputs::namesAsBytes_data()
{
    // `script` runs in the test's folder, where "bad\377.txt" holds "CR"; printf makes the names.
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("created"); // a name that must exist afterwards, as bytes
    QTest::addColumn<bool>("key");           // holding a key file, else the text
    QTest::newRow("reads a file whose name is not UTF-8")
        << "exec \"$0\" decipher --quiet -o out \"$(printf 'bad\\377.txt')\"" << 0 << QByteArray()
        << QByteArray("out") << false;
    QTest::newRow("writes the very name given")
        << "exec \"$0\" decipher --quiet -o \"$(printf 'x\\377.txt')\" out" << 0 << QByteArray()
        << QByteArray("x\xff.txt") << false;
    QTest::newRow("a key file named so") << "exec \"$0\" keygen -o \"$(printf 'k\\376.crk')\"" << 0
                                         << QByteArray() << QByteArray("k\xfe.crk") << true;
    QTest::newRow("shows the bytes it cannot decode")
        << "exec \"$0\" decipher --quiet \"$(printf 'none\\372.txt')\"" << 2
        << QByteArray("quillmoor-cli: none\\xfa.txt: No such file or directory\n") << QByteArray()
        << false;
    QTest::newRow("a key named so")
        << "exec \"$0\" decipher -k \"$(printf 'none\\372.crk')\" out" << 2
        << QByteArray("none\\xfa.crk: Cannot open the key file: No such file or directory")
        << QByteArray() << false;
    for (int length : {242, 249, 254, 255}) {
        const QString name(length, QLatin1Char('n'));
        QTest::newRow(qPrintable(QStringLiteral("replaces a file of a %1 byte name").arg(length)))
            << QStringLiteral("echo old > %1 && exec \"$0\" decipher --quiet -o %1 out").arg(name)
            << 0 << QByteArray() << name.toUtf8() << false;
        QTest::newRow(qPrintable(QStringLiteral("keygen --force on a %1 byte name").arg(length)))
            << QStringLiteral("\"$0\" keygen -o %1 && exec \"$0\" keygen --force -o %1").arg(name)
            << 0 << QByteArray() << name.toUtf8() << true;
    }
}

void TestOutputs::namesAsBytes()
{
    QFETCH(QString, script);
    QFETCH(int, code);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, created);
    QFETCH(bool, key);
    writeAll(bpath(QStringLiteral("bad")) + "\xff.txt", "CR");
    writeAll(bpath(QStringLiteral("out")), "CR");
    const Run run = shell(script, "CR", m_dir->path());
    QVERIFY2(run.code == code, run.err.constData());
    if (message.isEmpty()) {
        QVERIFY2(run.err.isEmpty(), run.err.constData());
    } else {
        QVERIFY2(run.err.contains(message), run.err.constData());
    }
    // Listed as raw bytes: no name with a replacement character, none hidden left behind.
    QList<QByteArray> names;
    DIR *dir = ::opendir(bytes(m_dir->path()).constData());
    QVERIFY(dir);
    while (const dirent *entry = ::readdir(dir)) {
        names << QByteArray(entry->d_name);
    }
    ::closedir(dir);
    for (const QByteArray &name : names) {
        QVERIFY2(!name.contains("\xef\xbf\xbd"), name.constData());
        QVERIFY2(name == "." || name == ".." || !name.startsWith('.'), name.constData());
    }
    if (!created.isEmpty()) {
        QVERIFY2(names.contains(created), created.constData());
        const QByteArray content = readAll(bytes(m_dir->path()) + '/' + created);
        if (key) {
            QCOMPARE(content.size(), 18304); // 143 records of 128 bytes
        } else {
            QCOMPARE(content, m_text);
        }
    }
}

void TestOutputs::filesThatCannotBeReplaced_data()
{
    // "d/f" holds "old"; `folderMode` and `fileMode` are set, "d" and "f" belonging to whoever
    // runs `command` -o d/f on `input` (decipher by default, with "CR").
    QTest::addColumn<bool>("asUser");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("replaced");  // the text is there
    QTest::addColumn<bool>("sameInode"); // written in place
    QTest::newRow("user: a read-only file of one's own")
        << true << 0755 << 0444 << "" << 2
        << "d/f: the file is write-protected (Permission denied); give --force to replace it"
        << false << true;
    QTest::newRow("user: the same with --force, as cp -f")
        << true << 0755 << 0444 << "--force" << 0 << "" << true << false;
    QTest::newRow("root: a read-only file")
        << false << 0755 << 0444 << "" << 0 << "" << true << false;
    QTest::newRow("user: a writable file in a folder one cannot write")
        << true << 0555 << 0644 << "" << 0 << "note: " << true << true;
    QTest::newRow("user: in such a folder, --strict that fails leaves the file as it was")
        << true << 0555 << 0644 << "encipher --quiet --strict" << 1 << "stands in no cell" << false
        << true;
    QTest::newRow("user: a read-only file in a folder one cannot write, --force")
        << true << 0555 << 0444 << "--force" << 2 << "d/f: Permission denied" << false << true;
}

void TestOutputs::filesThatCannotBeReplaced()
{
    QFETCH(bool, asUser);
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(QString, command);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(bool, replaced);
    QFETCH(bool, sameInode);
    if (asUser) {
        if (const char *reason = withoutUser()) {
            QSKIP(reason);
        }
    } else if (::geteuid() != 0) {
        QSKIP("needs root");
    }
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("d")));
    const QByteArray f = bpath(QStringLiteral("d/f"));
    writeAll(f, "old");
    if (asUser) {
        give(QStringLiteral("d"), kUser, kUserGroup);
        give(QStringLiteral("d/f"), kUser, kUserGroup);
    }
    QVERIFY(::chmod(f.constData(), mode_t(fileMode)) == 0);
    QVERIFY(::chmod(bpath(QStringLiteral("d")).constData(), mode_t(folderMode)) == 0);
    const ino_t inode = statOf(f).st_ino;
    const bool strict = command.startsWith(QLatin1String("encipher"));
    QStringList arguments =
        strict ? command.split(QLatin1Char(' '))
               : QStringList{QStringLiteral("decipher"), QStringLiteral("--quiet")};
    arguments << QStringLiteral("-o") << QStringLiteral("d/f");
    if (command == QLatin1String("--force")) {
        arguments << command;
    }
    Who who;
    who.as = asUser ? As::User : As::Caller;
    // Started straight from the test's folder: a shell already running as the user could not
    // reach a program built in a folder only its owner may enter (a build in mktemp's folder).
    const Run run = runProgram(QStringLiteral(QUILLMOOR_CLI), arguments,
                               strict ? QByteArray("\xe4\xb8\xad") : QByteArray("CR"), who,
                               m_dir->path());
    QCOMPARE(run.code, code);
    QCOMPARE(readAll(f), replaced ? m_text : QByteArray("old"));
    QCOMPARE(statOf(f).st_ino == inode, sameInode);
    QCOMPARE(int(statOf(f).st_mode & 07777), fileMode);
    if (message.isEmpty()) {
        QVERIFY2(run.err.isEmpty(), run.err.constData());
    } else {
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        QCOMPARE(run.err.count('\n'), 1);
    }
    QCOMPARE(hiddenIn(path(QStringLiteral("d"))), QStringList());
}

void TestOutputs::bindMountedFileWrittenInPlace()
{
    // A file mounted over another (as containers get their /etc/resolv.conf) cannot be renamed
    // over: it is written in place, and the mounted file takes the text.
    writeAll(bpath(QStringLiteral("f")), "old");
    writeAll(bpath(QStringLiteral("source")), "mounted");
    if (::mount(bpath(QStringLiteral("source")).constData(), bpath(QStringLiteral("f")).constData(),
                nullptr, MS_BIND, nullptr) != 0) {
        QSKIP("cannot bind-mount a file here (needs root in its own mount namespace)");
    }
    struct Unmount {
        QByteArray target;
        ~Unmount() { ::umount(target.constData()); }
    } unmount{bpath(QStringLiteral("f"))};
    const Run run = cli({QStringLiteral("decipher"), QStringLiteral("--quiet"),
                         QStringLiteral("-o"), path(QStringLiteral("f"))});
    QCOMPARE(run.code, 0);
    QVERIFY2(run.err.startsWith("quillmoor-cli: note: ") && run.err.contains("mount point") &&
                 run.err.count('\n') == 1,
             run.err.constData());
    QCOMPARE(readAll(bpath(QStringLiteral("f"))), m_text);
    QCOMPARE(readAll(bpath(QStringLiteral("source"))), m_text);
    QCOMPARE(hiddenIn(m_dir->path()), QStringList());
}

void TestOutputs::twoOutputsOnOneFile_data()
{
    // solve's -o and --key-out; "X" exists, holding "old", and "L" is a link to it.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("one name twice")
        << QStringList{QStringLiteral("-o"), QStringLiteral("X"), QStringLiteral("--key-out"),
                       QStringLiteral("X"), QStringLiteral("--force")}
        << "X: is also where -o writes the text";
    QTest::newRow("a link and its file")
        << QStringList{QStringLiteral("-o"), QStringLiteral("L"), QStringLiteral("--key-out"),
                       QStringLiteral("./X"), QStringLiteral("--force")}
        << "./X: is also where -o writes the text";
    QTest::newRow("one new name twice")
        << QStringList{QStringLiteral("-o"), QStringLiteral("new"), QStringLiteral("--key-out"),
                       QStringLiteral("./new")}
        << "./new: is also where -o writes the text";
    QTest::newRow("standard output twice")
        << QStringList{QStringLiteral("--key-out"), QStringLiteral("-")}
        << "standard output: is also where -o writes the text";
    QTest::newRow("/dev/stdout and standard output")
        << QStringList{QStringLiteral("-o"), QStringLiteral("/dev/stdout"),
                       QStringLiteral("--key-out"), QStringLiteral("-")}
        << "standard output: is also where -o writes the text";
}

void TestOutputs::twoOutputsOnOneFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    writeAll(bpath(QStringLiteral("X")), "old");
    QVERIFY(QFile::link(QStringLiteral("X"), path(QStringLiteral("L"))));
    writeAll(bpath(QStringLiteral("in")), QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ").repeated(8));
    const Run run = shell(QStringLiteral("exec \"$0\" solve --time-limit 30 in ") +
                              arguments.join(QLatin1Char(' ')),
                          {}, m_dir->path());
    QCOMPARE(run.code, 2);
    QCOMPARE(run.err,
             QByteArray("quillmoor-cli: ") + message.toUtf8() + "; give two different outputs\n");
    QVERIFY(run.out.isEmpty());
    QCOMPARE(readAll(bpath(QStringLiteral("X"))), QByteArray("old"));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("new"))));
}

void TestOutputs::fileSizeLimit_data()
{
    // Under `ulimit -f 1` (1024 bytes) a write beyond it is an error like a full disk.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("left"); // what "out" holds afterwards
    QTest::newRow("a new file") << "encipher --quiet -o out"
                                << "quillmoor-cli: out: File too large\n"
                                << QByteArray("(none)");
    QTest::newRow("standard output") << "encipher --quiet > out"
                                     << "quillmoor-cli: standard output: File too large\n"
                                     << QByteArray();
    QTest::newRow("a key file replaced") << "keygen --force -o key"
                                         << "quillmoor-cli: key: File too large\n"
                                         << QByteArray("(none)");
}

void TestOutputs::fileSizeLimit()
{
    QFETCH(QString, command);
    QFETCH(QString, message);
    QFETCH(QByteArray, left);
    writeAll(bpath(QStringLiteral("key")), "a key kept");
    const Run run = shell(QStringLiteral("ulimit -f 1 && exec \"$0\" ") + command,
                          QByteArray(100000, 'e'), m_dir->path());
    QCOMPARE(run.code, 2);
    QCOMPARE(run.err, message.toUtf8());
    QCOMPARE(readAll(bpath(QStringLiteral("key"))), QByteArray("a key kept"));
    if (left != "(none)") {
        // The shell made the file; what the program wrote of it is cut at the limit.
        QVERIFY(readAll(bpath(QStringLiteral("out"))).size() <= 1024);
    } else {
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("out"))));
    }
    QCOMPARE(hiddenIn(m_dir->path()), QStringList());
}

void TestOutputs::refusalsGiveAdviceThatWorks_data()
{
    // What is refused for a reason --force cannot lift says that reason, not "give --force";
    // a folder is refused in the system's words whether it is the key or the output.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("needsRoot");
    QTest::newRow("keygen -o another's link")
        << QStringList{QStringLiteral("keygen"), QStringLiteral("-o"), QStringLiteral("shared/l")}
        << "shared/l: a symbolic link owned by another user" << true;
    QTest::newRow("keygen --force -o another's link")
        << QStringList{QStringLiteral("keygen"), QStringLiteral("--force"), QStringLiteral("-o"),
                       QStringLiteral("shared/l")}
        << "shared/l: a symbolic link owned by another user" << true;
    QTest::newRow("import -o a folder")
        << QStringList{QStringLiteral("import"), QStringLiteral("k.json"), QStringLiteral("-o"),
                       QStringLiteral("dir")}
        << "dir: Is a directory" << false;
    QTest::newRow("-k a folder") << QStringList{QStringLiteral("decipher"), QStringLiteral("-k"),
                                                QStringLiteral("dir")}
                                 << "dir: Cannot open the key file: Is a directory." << false;
    QTest::newRow("-o a folder") << QStringList{QStringLiteral("decipher"), QStringLiteral("-o"),
                                                QStringLiteral("dir")}
                                 << "dir: Is a directory" << false;
    QTest::newRow("a folder to read")
        << QStringList{QStringLiteral("decipher"), QStringLiteral("--quiet"), QStringLiteral("dir")}
        << "dir: Is a directory" << false;
}

void TestOutputs::refusalsGiveAdviceThatWorks()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(bool, needsRoot);
    if (needsRoot) {
        if (const char *reason = withoutRealRoot()) {
            QSKIP(reason);
        }
    }
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("dir")));
    writeAll(bpath(QStringLiteral("victim.crk")), "old");
    if (needsRoot) {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("shared")));
        QVERIFY(::chmod(bpath(QStringLiteral("shared")).constData(), 01777) == 0);
        QVERIFY(QFile::link(QStringLiteral("../victim.crk"), path(QStringLiteral("shared/l"))));
        give(QStringLiteral("shared/l"), kOther, kOther);
    }
    const Run json =
        cli({QStringLiteral("show"), QStringLiteral("--format"), QStringLiteral("json"),
             QStringLiteral("-")},
            cli({QStringLiteral("keygen"), QStringLiteral("-o"), QStringLiteral("-")}, {}).out);
    writeAll(bpath(QStringLiteral("k.json")), json.out);
    const Run run = shell(QStringLiteral("exec \"$0\" ") + arguments.join(QLatin1Char(' ')), "CR",
                          m_dir->path());
    QCOMPARE(run.code, 2);
    QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
    QVERIFY2(!run.err.contains("--force"), run.err.constData());
    QCOMPARE(readAll(bpath(QStringLiteral("victim.crk"))), QByteArray("old"));
}

void TestOutputs::namedTemporaryFiles()
{
    // FUSE has no nameless files, so there the hidden temporary name is what is written: a bindfs
    // mount of a folder of the test's shows that it fits beside the longest name and goes with
    // an error.
    const QString disk = path(QStringLiteral("disk"));
    const QString mount = path(QStringLiteral("mount"));
    const FuseMount fuse(disk, mount);
    if (!fuse.skipReason().isEmpty()) {
        QSKIP(qPrintable(fuse.skipReason()));
    }
    const QString longest(255, QLatin1Char('n'));
    const QString key(255, QLatin1Char('k'));
    writeAll(bytes(mount + QLatin1Char('/') + longest), "old");
    Run run = shell(QStringLiteral("exec \"$0\" decipher --quiet -o ") + longest, "CR", mount);
    QVERIFY2(run.code == 0, run.err.constData());
    QCOMPARE(readAll(bytes(disk + QLatin1Char('/') + longest)), m_text);
    run = shell(QStringLiteral("\"$0\" keygen -o %1 && exec \"$0\" keygen --force -o %1").arg(key),
                {}, mount);
    QVERIFY2(run.code == 0, run.err.constData());
    run = shell(QStringLiteral("ulimit -f 1 && exec \"$0\" encipher --quiet -o big"),
                QByteArray(100000, 'e'), mount);
    QCOMPARE(run.code, 2);
    QCOMPARE(run.err, QByteArray("quillmoor-cli: big: File too large\n"));
    // FUSE hides a file removed while open until it hears of the close.
    QTRY_COMPARE_WITH_TIMEOUT(QDir(disk).entryList(QDir::Files | QDir::Hidden | QDir::System),
                              (QStringList{key, longest}), 5000);
}

QTEST_GUILESS_MAIN(TestOutputs)
#include "tst_outputs.moc"
