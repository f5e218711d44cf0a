/*
 * Gives the window its name, title and fixed size, and unticks its main-bar action when it closes.
 */
#include "tools/RandomKeyWindow.h"

#include "base/Twips.h"
#include "shell/MainBar.h"
#include "shell/Windows.h"

#include <QAction>
#include <QCloseEvent>

RandomKeyWindow::RandomKeyWindow(Windows &windows)
    : QWidget(nullptr, Windows::toolFlags()), m_windows(windows)
{
    setObjectName(QStringLiteral("randomkeywin"));
    setWindowTitle(QStringLiteral("Random Key Fill"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(Twips::toPixels(2025), Twips::toPixels(2835));
}

void RandomKeyWindow::closeEvent(QCloseEvent *event)
{
    // Runs before the deletion, so whatever reacts to the untick still finds the window.
    m_windows.main().action(QStringLiteral("rndkeygen"))->setChecked(false);
    event->accept();
}
