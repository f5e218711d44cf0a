/*
 * Empties, loads and saves the key shown in the Key window, carrying the file name from one dialog
 * to the next. A single-shot timer leads to loadDefaultKey(), which leaves a path in
 * m_pendingDefaultKeyPath and calls loadKey(); that path makes loadKey() skip its dialog, and
 * loadKey() clears it again. Loading goes through a KeySnapshot, and only a successful read is
 * copied into the window.
 */
#include "shell/KeyCommands.h"

#include "base/Messages.h"
#include "base/Places.h"
#include "base/WindowStyle.h"
#include "cipher/InputWindow.h"
#include "cipher/OutputWindow.h"
#include "cipher/Pane.h"
#include "cipher/PaneRoutines.h"
#include "key/KeyFile.h"
#include "key/KeyWindow.h"
#include "shell/QtSeams.h"
#include "shell/Windows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

bool fileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

KeyCommands::KeyCommands(Windows &windows, QWidget &mainBar, FileDialogs &dialogs,
                         Messages &messages)
    : m_windows(windows), m_mainBar(mainBar), m_dialogs(dialogs), m_messages(messages),
      m_dialogFolder(::dialogFolder(QCoreApplication::applicationDirPath()))
{
    m_defaultKeyTimer.setObjectName(QStringLiteral("Timer1"));
    m_defaultKeyTimer.setInterval(200);
    m_defaultKeyTimer.setSingleShot(true);
    // The timer is also the context object, as this class is no QObject; being a member, it takes
    // the connection with it when the commands are destroyed.
    QObject::connect(&m_defaultKeyTimer, &QTimer::timeout, &m_defaultKeyTimer,
                     [this] { loadDefaultKey(); });
}

void KeyCommands::armDefaultKeyTimer()
{
    // Arming it again while it runs starts the 200 ms afresh.
    m_defaultKeyTimer.start();
}

void KeyCommands::newKey()
{
    // m_dialogFileName is left alone, so the next dialog request still carries the name used last.
    m_windows.input().pane()->setText(QString());
    m_windows.output().pane()->setText(QString());
    KeyWindow &key = m_windows.key();
    for (int c = 0; c < KeyGrid::kSide; ++c) {
        key.setColumn(c, QString());
    }
    for (int r = 0; r < KeyGrid::kSide; ++r) {
        key.setRow(r, QString());
    }
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        key.setCell(n, QString());
    }
}

void KeyCommands::loadKey()
{
    // The user goes on where they were: a dialog must not leave the focus where the window
    // manager puts it.
    const QPointer<QWidget> before = WindowStyle::currentFocus();
    // Noted now because the path is cleared before the later steps, which still depend on how the
    // load began.
    const bool defaultPath = !m_pendingDefaultKeyPath.isEmpty();
    if (defaultPath) {
        m_dialogFileName = m_pendingDefaultKeyPath;
    } else {
        FileDialogs::Request request;
        request.title = QStringLiteral("Load Cryptography Key");
        request.filter = QStringLiteral("Cryptography Key (*.crk);;All Files (*)");
        request.folder = m_dialogFolder;
        request.fileName = m_dialogFileName;
        request.mustExist = true;
        const std::optional<QString> chosen = m_dialogs.openKeyName(request);
        WindowStyle::returnFocus(before);
        // Cancelling leaves both the key and the remembered name as they were.
        if (!chosen) {
            return;
        }
        // Remembered before the read, so a file that fails to load is still the name passed to the
        // next dialog.
        m_dialogFileName = *chosen;
    }

    // The whole file is read and checked before a single box changes.
    const QString path = m_dialogFileName;
    KeySnapshot loaded;
    KeyFileReader reader;
    const bool ok = reader.read(path, loaded);
    // Whatever happens, the next Load shows its dialog again.
    m_pendingDefaultKeyPath.clear();
    // A default key loaded unasked leaves no file name for the next dialog request.
    if (ok && defaultPath) {
        m_dialogFileName.clear();
    }
    // Only a file the user chose is reported; a default key that fails to load is passed over
    // silently.
    if (!ok) {
        if (!defaultPath) {
            m_messages.show(QStringLiteral("The key file \"%1\" could not be loaded.\n\n%2")
                                .arg(QDir::toNativeSeparators(path), reader.errorString()));
            WindowStyle::returnFocus(before);
        }
        return;
    }
    KeyWindow &key = m_windows.key();
    copyKey(loaded, key);

    if (!defaultPath) {
        // Chosen by the user: the focus stays where they work, or comes to the main bar whose
        // command it was when that place is gone.
        if (before && before->isVisible()) {
            WindowStyle::returnFocus(before);
        } else {
            m_mainBar.activateWindow();
        }
    } else if (key.isVisible()) {
        // The order matters: the first column box becomes the Key window's focus widget, then the
        // main bar is activated last and ends up in front for the user.
        key.activateWindow();
        key.columnBox(0)->setFocus(Qt::OtherFocusReason);
        m_mainBar.activateWindow();
    } else {
        // The focus cannot go into a hidden window; on the default path that ends the load.
        return;
    }
    m_windows.paneRoutines().refreshActivePane();
}

void KeyCommands::saveKey()
{
    // Declared before the guard that refers to it, so it outlives the guard; it turns null if the
    // widget is destroyed while a dialog is open.
    const QPointer<QWidget> before = WindowStyle::currentFocus();
    // Whatever the dialogs end in, the user goes on where they were.
    const auto returnFocus = qScopeGuard([&before] { WindowStyle::returnFocus(before); });
    FileDialogs::Request request;
    request.title = QStringLiteral("Save Cryptography Key");
    request.filter = QStringLiteral("Cryptography Key (*.crk)");
    request.folder = m_dialogFolder;
    request.fileName = m_dialogFileName;
    const std::optional<QString> chosen = m_dialogs.saveKeyName(request);
    if (!chosen) {
        return;
    }
    QString path = *chosen;
    // Case is ignored: "my.CRK" stays as it is, while "my.key" becomes "my.key.crk".
    if (path.right(4).toLower() != QLatin1String(".crk")) {
        path += QStringLiteral(".crk");
    }
    // Asked after the suffix is added, since the file written can differ from the one chosen: "my"
    // may be new while "my.crk" exists.
    if (QFileInfo::exists(path) &&
        !m_dialogs.confirm(
            QStringLiteral("\"%1\" already exists.\n\nDo you want to replace the key it holds?")
                .arg(QDir::toNativeSeparators(path)))) {
        return;
    }
    // Set only once the user has agreed to the path, and kept even if the write fails.
    m_dialogFileName = path;
    KeyFileWriter writer;
    if (!writer.write(path, m_windows.key())) {
        m_messages.show(QStringLiteral("The key could not be saved to \"%1\".\n\n%2")
                            .arg(QDir::toNativeSeparators(path), writer.errorString()));
    }
}

void KeyCommands::loadDefaultKey()
{
    // The first path that exists decides; later ones are not tried, even if it fails to load.
    for (const QString &path : defaultKeyPaths(QCoreApplication::applicationDirPath())) {
        if (fileExists(path)) {
            m_pendingDefaultKeyPath = path;
            loadKey();
            break;
        }
    }
    // Called directly while the timer is running, this keeps the tick from loading the key a
    // second time.
    m_defaultKeyTimer.stop();
}
