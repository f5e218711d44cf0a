/*
 * Chooses the Qt platform plugins to prefer; an empty result leaves the choice to Qt.
 */
#include "shell/Platform.h"

#include <QProcessEnvironment>

QByteArray preferredPlatform(const QStringList &arguments, const QProcessEnvironment &environment)
{
    // Being set is enough, even to an empty value.
    if (environment.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        return {};
    }
    // Covers both "-platform xcb" and "-platform=xcb".
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("-platform") ||
            argument.startsWith(QLatin1String("-platform="))) {
            return {};
        }
    }
    // Either variable suffices; an empty WAYLAND_DISPLAY counts as unset.
    const bool waylandSession =
        !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
        environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
    if (!waylandSession || environment.value(QStringLiteral("DISPLAY")).isEmpty()) {
        return {};
    }
    // Should Xwayland not answer after all, Qt goes on to Wayland itself.
    return QByteArrayLiteral("xcb;wayland");
}
