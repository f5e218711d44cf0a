#pragma once

#include "TestSupport.h"

#include "cipher/InputWindow.h"
#include "cipher/OutputWindow.h"
#include "cipher/Pane.h"
#include "cipher/PaneRoutines.h"
#include "key/KeyWindow.h"
#include "shell/MainBar.h"

#include <QAction>
#include <QApplication>

#include <memory>

// The offscreen platform warns about every window feature it only fakes; those lines would bury
// real warnings. Call from initTestCase(), once the test library's own handler is in place.
inline QtMessageHandler g_testLogHandler = nullptr;
inline void quietOffscreenWarnings()
{
    g_testLogHandler = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (!message.startsWith(QLatin1String("This plugin does not support"))) {
                g_testLogHandler(type, context, message);
            }
        });
}

// The live top-level window of this name, or null. Windows closed with their close box are
// deleted later; that is done first.
inline QWidget *topLevel(const QString &name)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name) {
            return w;
        }
    }
    return nullptr;
}

// The real program with its blocking seams answered by the test.
struct Program {
    explicit Program(Random *generator = nullptr)
    {
        Random &r = generator ? *generator : static_cast<Random &>(ownRandom);
        // One generator for both, so a seeded run of the whole program stays the same run.
        main = std::make_unique<MainBar>(r, r, messages, dialogs);
        main->setExitHandler([this] { ++exits; });
    }

    Windows &windows() { return main->windows(); }
    KeyWindow &key() { return windows().key(); }
    Pane *plain() { return windows().input().pane(); }
    Pane *cipher() { return windows().output().pane(); }
    // The menu item or submenu with this object name.
    QAction *item(const QString &name) { return main->findChild<QAction *>(name); }
    Side side() { return windows().paneRoutines().side(); }

    WyRandom ownRandom{20261222};
    RecordingMessages messages;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainBar> main;
    int exits = 0;
};
