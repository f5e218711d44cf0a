#pragma once

#include <Qt>

class QAbstractButton;
class QWidget;

// The look and the keys the program's windows share.
namespace WindowStyle {

// A fixed tool window: small caption with a close box, not in the taskbar.
Qt::WindowFlags toolWindowFlags();

// A black client area.
void paintBlack(QWidget *window);

// Escape closes `window` as its close box does.
void closeOnEscape(QWidget *window);

// Return presses `button` wherever the focus is in its window, as a dialog's default button.
// The keypad's Enter is not taken.
void pressOnEnter(QAbstractButton *button);

// The point size that draws a face designed at `points` on a 96-dpi screen as many logical
// pixels high as it was designed, whatever the screen's dots per inch: the windows are laid out
// in logical pixels, and where the ratio is rounded or scaling is off, a point grows while the
// boxes keep their size.
double designPointSize(double points);

// Makes the program's face, a small sans-serif of 8 points at its design size, the
// application's.
void useDesignFont();

// Shows the whole text of a label, check box or button laid out at a fixed width: widened into
// the free room on its right (up to the next control beside it or the edge of its parent),
// and where that is not enough, in a smaller face. A style with a wider check mark or bolder
// letters cuts nothing then.
void fitText(QWidget *control);

// Draws a frame round whichever control of `window` has the focus, from the moment the window
// shows, in the window's text colour (which stands out from its background as its text does),
// whatever the style draws or leaves out.
void showFocusFrame(QWidget *window);

// Starts following where the user works: the last focused widget outside the menu's window
// (the main window) and outside dialogs.
void followFocus();

// Where the keyboard works now: the focused widget; while the focus is in the menu's window or
// a dialog, the last widget worked in elsewhere that is still shown; else the active window.
QWidget *currentFocus();

// Gives `widget` (when it still exists and is shown) the focus again and activates its window,
// as it was before a dialog or a tool window took the focus.
void returnFocus(QWidget *widget);

// When `window`, shown now with the focus, is hidden or closed while it holds the focus, the
// focus goes back to `from` (if that is still shown).
void returnFocusOnHide(QWidget *window, QWidget *from);

// For a window the user reaches by F6 or a click rather than one that opens with the focus:
// when it is hidden or closed while it holds the focus, the focus goes back to wherever the
// user last worked outside it.
void returnFocusToLastWorkPlace(QWidget *window);

} // namespace WindowStyle
