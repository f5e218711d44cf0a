#pragma once

#include <Qt>

class QWidget;

// The look the program's windows share.
namespace WindowStyle {

// A fixed tool window: small caption with a close box, not in the taskbar.
Qt::WindowFlags toolWindowFlags();

// A black client area.
void paintBlack(QWidget *window);

} // namespace WindowStyle
