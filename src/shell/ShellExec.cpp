/*
 * Turns the address into a QUrl and leaves the handler to QDesktopServices.
 */
#include "shell/ShellExec.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

void shellExecuteOpen(const QString &address)
{
    QDesktopServices::openUrl(QUrl(address));
}
