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
