#include "tools/DiagWindow.h"

#include "base/Twips.h"
#include "shell/Windows.h"

DiagWindow::DiagWindow(Windows &windows) : QWidget(nullptr, Windows::toolFlags()), m_windows(windows)
{
    setObjectName(QStringLiteral("diag"));
    setWindowTitle(QStringLiteral("Key Diagnostic"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(Twips::toPixels(4320), Twips::toPixels(2610));
}
