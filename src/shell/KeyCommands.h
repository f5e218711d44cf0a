#pragma once

#include <QString>
#include <QTimer>

class FileDialogs;
class Messages;
class QWidget;
class Windows;

// File > New, Save and Load, and the default key loaded shortly after start. The file dialogs
// keep their folder and the name chosen last between uses.
class KeyCommands
{
public:
    // `mainBar` takes the focus back after a load.
    KeyCommands(Windows &windows, QWidget &mainBar, FileDialogs &dialogs, Messages &messages);

    // Empties the key and both panes (the main bar then resets the windows).
    void newKey();
    // Asks for a file name and writes the key to it.
    void saveKey();
    // Asks for a key file and loads it, or loads the pending default key file without asking.
    void loadKey();
    // The default-key timer's tick: loads the first "default.crk" found.
    void loadDefaultKey();

    // The default-key timer `Timer1`, armed when the Key window is created.
    QTimer *defaultKeyTimer() { return &m_defaultKeyTimer; }
    void armDefaultKeyTimer();

    // The file dialog's state: its initial folder and the name chosen last.
    QString dialogFolder() const { return m_dialogFolder; }
    QString dialogFileName() const { return m_dialogFileName; }
    void setDialogFileName(const QString &name) { m_dialogFileName = name; }
    // The default key file the next Load takes without asking; empty otherwise.
    QString pendingDefaultKeyPath() const { return m_pendingDefaultKeyPath; }

private:
    Windows &m_windows;
    QWidget &m_mainBar;
    FileDialogs &m_dialogs;
    Messages &m_messages;
    QTimer m_defaultKeyTimer;
    QString m_dialogFolder;
    QString m_dialogFileName;
    QString m_pendingDefaultKeyPath;
};

// True when the path names an existing file or folder.
bool fileExists(const QString &path);
