#pragma once

#include <QPointer>
#include <Qt>

class FileDialogs;
class InputWindow;
class KeyWindow;
class MainBar;
class Messages;
class OutputWindow;
class QWidget;
class Random;

// Owns the program's windows and hands each out, creating it hidden with its design contents
// (and running its load routine) on first use. Windows destroyed on close are created anew by
// the next use. No window creates another one itself.
class Windows
{
public:
    Windows(MainBar &main, Random &random, Messages &messages, FileDialogs &dialogs);
    ~Windows();
    Windows(const Windows &) = delete;
    Windows &operator=(const Windows &) = delete;

    MainBar &main() { return m_main; }
    KeyWindow &key();
    InputWindow &go();
    OutputWindow &output();

    Random &random() { return m_random; }
    Messages &messages() { return m_messages; }
    FileDialogs &dialogs() { return m_dialogs; }

    // A fixed tool window: small caption with a close box, not in the taskbar.
    static Qt::WindowFlags toolFlags();
    static void paintBlack(QWidget *window);

private:
    void outputLoad();

    MainBar &m_main;
    Random &m_random;
    Messages &m_messages;
    FileDialogs &m_dialogs;
    QPointer<KeyWindow> m_key;
    QPointer<InputWindow> m_go;
    QPointer<OutputWindow> m_output;
};
