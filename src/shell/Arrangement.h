#pragma once

#include "shell/Geometry.h"

class QMainWindow;
class Windows;

// Where the program's windows stand: the arrangement start-up builds around the main bar, every
// window's home position in it, and Reset Windows, which puts them back. Every step reads the
// outer rectangles as the window system shows them and is made again, through the placer, as the
// window manager frames the windows and answers the moves. The error window has no home: the
// window manager places it where it places new windows, and nothing moves it.
class Arrangement
{
public:
    // The windows a command shows and then puts home.
    enum class Window { Key, Input, Output, RandomFill, Diagnostic, About };

    // `barDesignWidth` is the client width the main bar is created with, in twips.
    Arrangement(QMainWindow &mainBar, double barDesignWidth, Windows &windows);

    Geometry::Placer &placer() { return m_placer; }

    // Start-up: the main bar's height, place and width, the sizes of the Input and Output
    // windows, and the Key, Input and Output windows at home, all worked out afresh from the
    // sizes the windows are created with and the frames as they are now. The windows come into
    // being as the steps first read them: Random Key Fill, Key, Key Diagnostic, Input and Output.
    void arrange();
    // Once the windows are shown: on X11 the frames come from the window manager only once the
    // windows are mapped, at its own pace, so the arrangement is made again from what it really
    // did until nothing moves.
    void keepArranged();
    // Where the Output window is created: under the Input window, at its size.
    void placeOutputUnderInput();
    // Puts a window just shown (or, for the Key, Input and Output windows, just hidden) at its
    // home position: Random Key Fill as tall as Input and Output together, Key Diagnostic as tall
    // as the Key window, About over the main bar.
    void putHome(Window window);
    // View > Reset Windows: the Key, Input and Output windows shown at home, Random Key Fill and
    // Key Diagnostic moved home without being shown, and the focus to the main bar.
    void resetWindows();

private:
    double barHeight() const;
    void placeKey();
    void placeInput();
    void placeOutput();
    void placeRandomFill();
    void placeDiagnostic();
    void placeDiagnosticAtKeyHeight();
    void placeAbout();

    QMainWindow &m_mainBar;
    const double m_barDesignWidth;
    Windows &m_windows;
    // Outlives every window it places: the main bar destroys its windows first.
    Geometry::Placer m_placer;
};
