#include "base/Places.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

QString readmePath(const QString &programFolder)
{
    const QString beside = QDir(programFolder).filePath(QStringLiteral("README.md"));
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    // The program's data folder is given relative to the program's, so a package installed
    // under any prefix finds its own README.
    const QString installed = QDir::cleanPath(
        QDir(programFolder).filePath(QStringLiteral(QUILLMOOR_DATA_FROM_PROGRAM "/README.md")));
    return QFileInfo::exists(installed) ? installed : beside;
}

QStringList defaultKeyPaths(const QString &programFolder)
{
    const QString name = QStringLiteral("default.crk");
    QStringList paths{QDir(programFolder).filePath(name)};
    // An unknown configuration folder must not turn into the current one.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (!config.isEmpty()) {
        paths << QDir(config).filePath(name);
    }
    return paths;
}

namespace {

// Whether a file can be made in the folder. Asked by making one: permission bits alone do not
// tell a read-only mount, and they say yes to root everywhere.
bool canWriteIn(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        return false;
    }
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".quillmoor-XXXXXX")));
    return probe.open();
}

} // namespace

QString dialogFolder(const QString &programFolder)
{
    if (canWriteIn(programFolder)) {
        return programFolder;
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (!config.isEmpty() && QDir().mkpath(config) && canWriteIn(config)) {
        return config;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (canWriteIn(documents)) {
        return documents;
    }
    return QDir::homePath();
}
