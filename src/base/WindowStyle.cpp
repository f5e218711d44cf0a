#include "base/WindowStyle.h"

#include <QPalette>
#include <QWidget>

namespace WindowStyle {

Qt::WindowFlags toolWindowFlags()
{
    return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

void paintBlack(QWidget *window)
{
    QPalette p = window->palette();
    p.setColor(QPalette::Window, Qt::black);
    window->setPalette(p);
    window->setAutoFillBackground(true);
}

} // namespace WindowStyle
