#pragma once

// A FUSE mount of a folder of the test's (bindfs), for the filesystems that have no nameless
// temporary files: the program sees the mount, the test the folder behind it.

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <unistd.h>

class FuseMount
{
public:
    // Mounts `disk` on `mount`, making both; skipReason() says why it could not.
    FuseMount(const QString &disk, const QString &mount) : m_mount(mount)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty() ||
            ::access("/dev/fuse", R_OK | W_OK) != 0) {
            m_skip = QStringLiteral("needs bindfs and /dev/fuse");
        } else if (!QDir().mkpath(disk) || !QDir().mkpath(mount)) {
            m_skip = QStringLiteral("cannot make the folders to mount");
        } else if (QProcess::execute(QStringLiteral("bindfs"), {disk, mount}) != 0) {
            m_skip = QStringLiteral("bindfs cannot mount here");
        } else {
            m_mounted = true;
        }
    }
    ~FuseMount()
    {
        if (m_mounted &&
            QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), m_mount}) != 0) {
            QProcess::execute(QStringLiteral("umount"), {m_mount});
        }
    }
    FuseMount(const FuseMount &) = delete;
    FuseMount &operator=(const FuseMount &) = delete;

    // Empty once mounted.
    const QString &skipReason() const { return m_skip; }

private:
    QString m_mount;
    QString m_skip;
    bool m_mounted = false;
};
