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

// Enter (either key) presses `button` wherever the focus is in its window, as a dialog's
// default button.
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

} // namespace WindowStyle
