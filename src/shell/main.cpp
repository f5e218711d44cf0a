#include "base/Random.h"
#include "base/WindowStyle.h"
#include "shell/MainBar.h"
#include "shell/Platform.h"
#include "shell/QtSeams.h"

#include <QApplication>
#include <QProcessEnvironment>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const QByteArray platform =
        preferredPlatform(arguments, QProcessEnvironment::systemEnvironment());
    if (!platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", platform);
    }
    QApplication app(argc, argv);
    // Programs started from here (the browser for the Website label) choose for themselves.
    if (!platform.isEmpty()) {
        qunsetenv("QT_QPA_PLATFORM");
    }
    app.setApplicationName(QStringLiteral("Quillmoor"));
    // Lets the desktop match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillmoor.Quillmoor"));
    // Tool windows count for nothing here: the program ends only through the main bar.
    app.setQuitOnLastWindowClosed(false);
    // The windows are laid out for a small sans-serif face of 8 points.
    WindowStyle::useDesignFont();

    // Nothing the clock shows may tell what is drawn. The keys come from the system's secure
    // generator; the cipher's many draws from the fast one the encoder is built around, seeded
    // from the system.
    WyRandom cipherRandom(systemSeed());
    SystemRandom keyRandom;
    QtMessages messages;
    QtFileDialogs dialogs;
    MainBar main(cipherRandom, keyRandom, messages, dialogs);
    return app.exec();
}
