/*
 * Clears, loads and saves the key on behalf of the menu and the default-key timer. A load runs
 * from a path to a snapshot and from there into the Key window, so a file that is refused leaves
 * the grid alone. The main bar carries the state between calls: a path in s() makes Load_Click
 * skip its dialog, and defaultKeyTick relies on this by setting s() just before it calls
 * Load_Click.
 */
#include "key/KeyCommands.h"

#include "base/Messages.h"
#include "base/Places.h"
#include "cipher/InputWindow.h"
#include "cipher/OutputWindow.h"
#include "cipher/Pane.h"
#include "cipher/Panes.h"
#include "key/KeyFile.h"
#include "key/KeyWindow.h"
#include "shell/MainBar.h"
#include "shell/QtSeams.h"
#include "shell/Windows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

bool FileExists(const QString &sFileName)
{
    return !sFileName.isEmpty() && QFileInfo::exists(sFileName);
}

void New_Click(Windows &windows)
{
    windows.go().pane()->setText(QString());
    windows.output().pane()->setText(QString());
    KeyWindow &key = windows.key();
    // The 11 + 11 + 121 entries become empty strings; New does not bring back defaultKey().
    for (int c = 0; c < KeyGrid::kSide; ++c) {
        key.setX(c, QString());
    }
    for (int r = 0; r < KeyGrid::kSide; ++r) {
        key.setY(r, QString());
    }
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        key.setA(n, QString());
    }
    windows.main().Reseter_Click();
}

void Load_Click(Windows &windows)
{
    MainBar &main = windows.main();
    // Noted now because s() is cleared below, while the error message and the focus still depend
    // on which way the load began.
    const bool defaultPath = !main.s().isEmpty();
    if (defaultPath) {
        main.setDialogFileName(main.s());
    } else {
        FileDialogs::Request request;
        request.title = QStringLiteral("Load Cryptography Key");
        request.filter = QStringLiteral("Cryptography Key (*.crk);;All Files (*)");
        request.folder = main.dialogFolder();
        request.fileName = main.dialogFileName();
        request.mustExist = true;
        const std::optional<QString> chosen = windows.dialogs().openKeyName(request);
        if (!chosen) {
            return;
        }
        main.setDialogFileName(*chosen);
    }

    // The whole file is read and checked before a single box changes.
    const QString path = main.dialogFileName();
    KeySnapshot loaded;
    KeyFileReader reader;
    const bool ok = reader.read(path, loaded);
    // Whatever happens, the next Load shows its dialog again.
    main.setS(QString());
    // After a default key has loaded, its path is dropped again, so the next dialog does not start
    // from that file.
    if (ok && defaultPath) {
        main.setDialogFileName(QString());
    }
    if (!ok) {
        // A default key that cannot be read is passed over in silence, as nobody picked it in a
        // dialog.
        if (!defaultPath) {
            windows.messages().show(QStringLiteral("The key file \"%1\" could not be loaded.\n\n%2")
                                        .arg(QDir::toNativeSeparators(path), reader.errorString()));
        }
        return;
    }
    KeyWindow &key = windows.key();
    copyKey(loaded, key);

    if (key.isVisible()) {
        key.activateWindow();
        key.columnBox(0)->setFocus(Qt::OtherFocusReason);
    } else if (defaultPath) {
        // The focus cannot go into a hidden window; on the default path that ends the load.
        return;
    }
    main.activateWindow();
    RefreshActivePane(windows);
}

void Save_Click(Windows &windows)
{
    MainBar &main = windows.main();
    FileDialogs::Request request;
    request.title = QStringLiteral("Save Cryptography Key");
    request.filter = QStringLiteral("Cryptography Key (*.crk)");
    request.folder = main.dialogFolder();
    request.fileName = main.dialogFileName();
    const std::optional<QString> chosen = windows.dialogs().saveKeyName(request);
    if (!chosen) {
        return;
    }
    QString path = *chosen;
    // The ending is compared in lower case: "a.CRK" stays as it is, "a.txt" becomes "a.txt.crk".
    if (path.right(4).toLower() != QLatin1String(".crk")) {
        path += QStringLiteral(".crk");
    }
    // This must follow the added ending: for a typed "a" the question has to be about "a.crk", the
    // file that would be replaced.
    if (QFileInfo::exists(path) &&
        !windows.dialogs().confirm(
            QStringLiteral("\"%1\" already exists.\n\nDo you want to replace the key it holds?")
                .arg(QDir::toNativeSeparators(path)))) {
        return;
    }
    // Set before the write, so the next dialog proposes this name even after a failed save.
    main.setDialogFileName(path);
    KeyFileWriter writer;
    if (!writer.write(path, windows.key())) {
        windows.messages().show(QStringLiteral("The key could not be saved to \"%1\".\n\n%2")
                                    .arg(QDir::toNativeSeparators(path), writer.errorString()));
    }
}

void defaultKeyTick(Windows &windows)
{
    MainBar &main = windows.main();
    for (const QString &path : defaultKeyPaths(QCoreApplication::applicationDirPath())) {
        // The first existing path decides: if it fails to load, the later ones are not tried.
        if (FileExists(path)) {
            main.setS(path);
            Load_Click(windows);
            break;
        }
    }
    // One tick is enough, whether or not a key was found.
    main.defaultKeyTimer()->stop();
}
