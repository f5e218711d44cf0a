#include "base/Places.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString readmePath(const QString &programFolder)
{
    const QString beside = QDir(programFolder).filePath(QStringLiteral("README.md"));
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    // The documentation folder is given relative to the program's, so a package installed
    // under any prefix finds its own README.
    const QString installed = QDir::cleanPath(
        QDir(programFolder).filePath(QStringLiteral(QUILLMOOR_DOC_FROM_PROGRAM "/README.md")));
    return QFileInfo::exists(installed) ? installed : beside;
}

QStringList defaultKeyPaths(const QString &programFolder)
{
    const QString name = QStringLiteral("default.crk");
    return {
        QDir(programFolder).filePath(name),
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(name)};
}
