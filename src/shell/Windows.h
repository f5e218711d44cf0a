#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class AboutWindow;
class DiagWindow;
class ErrorWindow;
class InputWindow;
class KeyWindow;
class Messages;
class OutputWindow;
class PaneRoutines;
class QWidget;
class Random;
class RandomFillWindow;

// Owns the program's windows and hands each out, creating it hidden, with the contents it starts
// with, on first use. Windows destroyed on close are created anew by
// the next use. No window creates another one itself, and no window reaches another: the
// registry connects what each window announces to what should follow when it creates it.
class Windows : public QObject
{
    Q_OBJECT
public:
    // The windows are made transient for `mainBar`. The encoder draws from `cipherRandom`, the
    // key tools from `keyRandom`.
    Windows(QWidget &mainBar, Random &cipherRandom, Random &keyRandom, Messages &messages);
    ~Windows() override;

    KeyWindow &key();
    InputWindow &input();
    OutputWindow &output();
    ErrorWindow &errors();
    AboutWindow &about();
    RandomFillWindow &randomFill();
    DiagWindow &diagnostic();
    // The tool windows that exist now, none created for the asking: Random Key Fill, Key
    // Diagnostic, About and the error window.
    QList<QWidget *> toolWindows() const;

    // Shows a window above the program's others, restored if the window manager had minimised
    // it, and with the focus where `focus` says.
    enum class Focus { Keep, Take };
    static void present(QWidget &window, Focus focus);

    // Raises the program's window under the pointer where a window manager's invisible
    // resize border of another would take its clicks (X11).
    static void letBordersGiveWay();

    // The pane routines over the Input and Output panes and the Key window.
    PaneRoutines &paneRoutines();

    // The encoder's generator.
    Random &random() { return m_random; }
    Messages &messages() { return m_messages; }

signals:
    // The Key window came into being; the default-key timer is armed then.
    void keyWindowCreated();
    // The Output window came into being; it is placed under the Input window then.
    void outputWindowCreated();
    // The user closed one of the windows the View menu ticks.
    void keyWindowClosed();
    void inputWindowClosed();
    void outputWindowClosed();
    void randomFillClosed();
    // A failed output file turned Output To File off.
    void outputToFileStopped();

private:
    template <typename W, typename... Args> W &created(QPointer<W> &slot, Args &&...args);

    QWidget &m_mainBar;
    Random &m_random;
    Random &m_keyRandom;
    Messages &m_messages;
    QPointer<KeyWindow> m_key;
    QPointer<InputWindow> m_input;
    QPointer<OutputWindow> m_output;
    QPointer<ErrorWindow> m_errors;
    QPointer<AboutWindow> m_about;
    QPointer<RandomFillWindow> m_randomFill;
    QPointer<DiagWindow> m_diagnostic;
    std::unique_ptr<PaneRoutines> m_paneRoutines;
};
