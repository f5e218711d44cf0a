#pragma once

#include <QPointer>
#include <Qt>

class AboutWindow;
class DiagWindow;
class ErrorWindow;
class FileDialogs;
class InputWindow;
class KeyWindow;
class MainBar;
class Messages;
class OutputWindow;
class QWidget;
class Random;
class RandomKeyWindow;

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
    ErrorWindow &errorm();
    AboutWindow &aboutd();
    RandomKeyWindow &randomkeywin();
    DiagWindow &diag();

    Random &random() { return m_random; }
    Messages &messages() { return m_messages; }
    FileDialogs &dialogs() { return m_dialogs; }

    // Places the Output window under the Input window at its size (part of the Output window's
    // load routine; start-up repeats it once the real frames are known).
    void placeOutputUnderInput();

private:
    template <typename W, typename... Args> W &created(QPointer<W> &slot, Args &&...args);

    MainBar &m_main;
    Random &m_random;
    Messages &m_messages;
    FileDialogs &m_dialogs;
    QPointer<KeyWindow> m_key;
    QPointer<InputWindow> m_go;
    QPointer<OutputWindow> m_output;
    QPointer<ErrorWindow> m_errorm;
    QPointer<AboutWindow> m_aboutd;
    QPointer<RandomKeyWindow> m_randomkeywin;
    QPointer<DiagWindow> m_diag;
};
