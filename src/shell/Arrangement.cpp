#include "shell/Arrangement.h"

#include "base/Twips.h"
#include "cipher/InputWindow.h"
#include "cipher/OutputWindow.h"
#include "key/KeyWindow.h"
#include "shell/AboutWindow.h"
#include "shell/Windows.h"
#include "tools/DiagWindow.h"
#include "tools/RandomFillWindow.h"

#include <QMainWindow>
#include <QMenuBar>

Arrangement::Arrangement(QMainWindow &mainBar, double barDesignWidth, Windows &windows)
    : m_mainBar(mainBar), m_barDesignWidth(barDesignWidth), m_windows(windows)
{}

double Arrangement::barHeight() const
{
    // The bar shows its caption and menu and nothing below; where those need more than 600
    // twips, it takes the least height that shows them whole. The 600 twips are a caption and a
    // menu at an unscaled screen: on a scaled one the menu grows with the ratio and the window
    // manager's caption need not, so they count in device pixels, or a black band would open
    // under the menu.
    const double frame = m_placer.frameHeight(&m_mainBar);
    const double designHeight = 600.0 * m_placer.devicePixel(&m_mainBar) / Twips::kPerPixel;
    return qMax(designHeight - frame, Twips::fromPixels(m_mainBar.menuBar()->sizeHint().height())) +
           frame;
}

void Arrangement::arrange()
{
    // Every round works from the sizes the windows are created with and the frames as they are
    // now, so that it gives the same result however often it runs.
    QWidget *m = &m_mainBar;
    m_placer.setHeight(m, barHeight());
    const double designWidth = m_barDesignWidth + m_placer.frameWidth(m);
    m_placer.setLeft(m, m_placer.screenWidth() / 2 -
                            (m_placer.width(&m_windows.randomFill()) / 2 + designWidth));
    KeyWindow *k = &m_windows.key();
    // The bar's height as the window manager granted it.
    m_placer.setTop(m, m_placer.screenHeight() / 2 - (m_placer.height(k) + m_placer.height(m) +
                                                      m_placer.height(&m_windows.diagnostic())) /
                                                         2);
    InputWindow *i = &m_windows.input();
    const double inputWidth = InputWindow::kDesignWidth + m_placer.frameWidth(i);
    const double inputHeight = InputWindow::kDesignHeight + m_placer.frameHeight(i);
    m_placer.setWidth(i, inputWidth);
    m_placer.setWidth(m, inputWidth + m_placer.width(k));
    // The Output window takes the size the Input window is created with.
    OutputWindow *o = &m_windows.output();
    m_placer.setWidth(o, inputWidth);
    m_placer.setHeight(o, inputHeight);
    m_placer.setHeight(i, m_placer.height(k) - m_placer.height(o));
    placeKey();
    placeInput();
    placeOutput();
}

void Arrangement::keepArranged()
{
    m_placer.settle({&m_mainBar, &m_windows.key(), &m_windows.input(), &m_windows.output()},
                    [this] { arrange(); });
}

void Arrangement::placeOutputUnderInput()
{
    QWidget *o = &m_windows.output();
    QWidget *i = &m_windows.input();
    m_placer.setLeft(o, m_placer.left(i));
    m_placer.setTop(o, m_placer.top(i) + m_placer.height(i));
    m_placer.setWidth(o, m_placer.width(i));
    m_placer.setHeight(o, m_placer.height(i));
}

void Arrangement::placeKey()
{
    KeyWindow *k = &m_windows.key();
    m_placer.setLeft(k, m_placer.left(&m_mainBar));
    m_placer.setTop(k, m_placer.top(&m_mainBar) + m_placer.height(&m_mainBar));
}

void Arrangement::placeInput()
{
    InputWindow *i = &m_windows.input();
    m_placer.setLeft(i, m_placer.left(&m_mainBar) + m_placer.width(&m_windows.key()));
    m_placer.setTop(i, m_placer.top(&m_mainBar) + m_placer.height(&m_mainBar));
}

void Arrangement::placeOutput()
{
    OutputWindow *o = &m_windows.output();
    QWidget *i = &m_windows.input();
    m_placer.setLeft(o, m_placer.left(&m_mainBar) + m_placer.width(&m_windows.key()));
    const double home = m_placer.top(&m_mainBar) + m_placer.height(&m_mainBar);
    // The same place, told from the Input window's edge while it stands at home: its top may lie
    // a device pixel off the bar's bottom where the ratio is not whole, and Output is to meet it.
    const double inputTop = m_placer.top(i);
    const double from = qAbs(inputTop - home) <= m_placer.devicePixel(i) ? inputTop : home;
    m_placer.setTop(o, from + m_placer.height(i));
}

void Arrangement::placeRandomFill()
{
    QWidget *i = &m_windows.input();
    QWidget *r = &m_windows.randomFill();
    m_placer.setLeft(r, m_placer.left(i) + m_placer.width(i));
    m_placer.setTop(r, m_placer.top(i));
    m_placer.setHeight(r, m_placer.height(&m_windows.output()) + m_placer.height(i));
}

void Arrangement::placeDiagnostic()
{
    QWidget *k = &m_windows.key();
    QWidget *d = &m_windows.diagnostic();
    m_placer.setTop(d, m_placer.top(k) + m_placer.height(k));
    m_placer.setLeft(d, m_placer.left(k));
}

void Arrangement::placeDiagnosticAtKeyHeight()
{
    // Only Run Diagnostic On Key sizes it; Reset Windows leaves its height alone.
    placeDiagnostic();
    m_placer.setHeight(&m_windows.diagnostic(), m_placer.height(&m_windows.key()));
}

void Arrangement::placeAbout()
{
    QWidget *a = &m_windows.about();
    QWidget *m = &m_mainBar;
    m_placer.setLeft(a, m_placer.left(m) + m_placer.width(m) / 2 - m_placer.width(a) / 2);
    m_placer.setTop(a, m_placer.top(m) + 270);
}

void Arrangement::putHome(Window window)
{
    QWidget *placed = nullptr;
    void (Arrangement::*place)() = nullptr;
    switch (window) {
    case Window::Key:
        placed = &m_windows.key();
        place = &Arrangement::placeKey;
        break;
    case Window::Input:
        placed = &m_windows.input();
        place = &Arrangement::placeInput;
        break;
    case Window::Output:
        placed = &m_windows.output();
        place = &Arrangement::placeOutput;
        break;
    case Window::RandomFill:
        placed = &m_windows.randomFill();
        place = &Arrangement::placeRandomFill;
        break;
    case Window::Diagnostic:
        placed = &m_windows.diagnostic();
        place = &Arrangement::placeDiagnosticAtKeyHeight;
        break;
    case Window::About:
        placed = &m_windows.about();
        place = &Arrangement::placeAbout;
        break;
    }
    m_placer.settle({placed}, [this, place] { (this->*place)(); });
}

void Arrangement::resetWindows()
{
    KeyWindow *k = &m_windows.key();
    InputWindow *i = &m_windows.input();
    OutputWindow *o = &m_windows.output();
    const auto place = [this] {
        placeKey();
        placeInput();
        placeOutput();
    };
    place();
    for (QWidget *w :
         {static_cast<QWidget *>(k), static_cast<QWidget *>(i), static_cast<QWidget *>(o)}) {
        Windows::present(*w, Windows::Focus::Keep);
    }
    placeRandomFill();
    placeDiagnostic();
    m_mainBar.activateWindow();
    m_mainBar.raise();
    // Windows shown anew are framed a moment later; the hidden two follow the shown ones.
    m_placer.settle({k, i, o}, [this, place] {
        place();
        placeRandomFill();
        placeDiagnostic();
    });
}
