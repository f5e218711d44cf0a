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

} // namespace WindowStyle
