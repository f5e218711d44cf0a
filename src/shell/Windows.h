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
class Panes;
class PaneState;
class QWidget;
class Random;
class RandomKeyWindow;

// Owns the program's windows and hands each out, creating it hidden with its design contents
// (and running its load routine) on first use. Windows destroyed on close are created anew by
// the next use. No window creates another one itself, and no window reaches another: the
// registry connects what each window announces to what should follow when it creates it.
namespace Geometry {
class Placer;
}

class Windows : public QObject
{
    Q_OBJECT
public:
    // `mainBar` is shown by the Output window's load routine, which `placer` places; `state` is
    // what the pane routines read of the menu and the option buttons.
    Windows(QWidget &mainBar, Geometry::Placer &placer, PaneState &state, Random &random,
            Messages &messages);
    ~Windows() override;

    KeyWindow &key();
    InputWindow &input();
    OutputWindow &output();
    ErrorWindow &errors();
    AboutWindow &about();
    RandomKeyWindow &randomFill();
    DiagWindow &diagnostic();

    // Shows a window above the program's others, restored if the window manager had minimised
    // it, and with the focus where `focus` says.
    enum class Focus { Keep, Take };
    static void present(QWidget &window, Focus focus);

    // The pane routines over the Input and Output panes and the Key window.
    Panes &panes();

    Random &random() { return m_random; }
    Messages &messages() { return m_messages; }

signals:
    // The Key window came into being; its load routine arms the default-key timer.
    void keyWindowCreated();
    // The user closed one of the windows the View menu ticks.
    void keyWindowClosed();
    void inputWindowClosed();
    void outputWindowClosed();
    void randomFillClosed();

private:
    template <typename W, typename... Args> W &created(QPointer<W> &slot, Args &&...args);
    // The Output window's load routine: under the Input window, at its size.
    void placeOutputUnderInput();

    QWidget &m_mainBar;
    Geometry::Placer &m_placer;
    PaneState &m_state;
    Random &m_random;
    Messages &m_messages;
    QPointer<KeyWindow> m_key;
    QPointer<InputWindow> m_input;
    QPointer<OutputWindow> m_output;
    QPointer<ErrorWindow> m_errors;
    QPointer<AboutWindow> m_about;
    QPointer<RandomKeyWindow> m_randomFill;
    QPointer<DiagWindow> m_diagnostic;
    std::unique_ptr<Panes> m_panes;
};
