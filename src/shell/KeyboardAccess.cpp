#include "shell/KeyboardAccess.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QShortcut>

namespace KeyboardAccess {

namespace {

qsizetype freePlace(const QString &text, const QSet<QChar> &taken, bool wordStartsOnly)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool wordStart = i == 0 || text.at(i - 1).isSpace();
        if (c.isLetterOrNumber() && (wordStart || !wordStartsOnly) &&
            !taken.contains(c.toLower())) {
            return i;
        }
    }
    return -1;
}

void giveAccessKeys(const QList<QAction *> &entries)
{
    QSet<QChar> taken;
    for (QAction *entry : entries) {
        const QString text = entry->text();
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < text.size()) {
            taken.insert(text.at(amp + 1).toLower());
        }
    }
    for (QAction *entry : entries) {
        QString text = entry->text();
        if (!entry->isSeparator() && !text.contains(QLatin1Char('&'))) {
            qsizetype place = freePlace(text, taken, true);
            if (place < 0) {
                place = freePlace(text, taken, false);
            }
            if (place >= 0) {
                taken.insert(text.at(place).toLower());
                text.insert(place, QLatin1Char('&'));
                entry->setText(text);
            }
        }
        if (entry->menu()) {
            giveAccessKeys(entry->menu()->actions());
        }
    }
}

} // namespace

void giveAccessKeys(QMenuBar *bar)
{
    giveAccessKeys(bar->actions());
}

QWidget *topLevel(const QString &name)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->objectName() == name) {
            return w;
        }
    }
    return nullptr;
}

QWidget *nextWindow(const QList<QWidget *> &windows, const QWidget *current, bool forward)
{
    QList<QWidget *> shown;
    for (QWidget *w : windows) {
        if (w && w->isVisible()) {
            shown << w;
        }
    }
    if (shown.isEmpty()) {
        return nullptr;
    }
    const qsizetype at = shown.indexOf(const_cast<QWidget *>(current));
    if (at < 0) {
        return forward ? shown.first() : shown.last();
    }
    const qsizetype n = shown.size();
    return shown.at((at + (forward ? 1 : n - 1)) % n);
}

void installWindowKeys(QMainWindow *mainBar, std::function<QList<QWidget *>()> cycle)
{
    const auto applicationKey = [mainBar](const QKeySequence &keys, auto handler) {
        auto *shortcut = new QShortcut(keys, mainBar);
        shortcut->setContext(Qt::ApplicationShortcut);
        QObject::connect(shortcut, &QShortcut::activated, mainBar, handler);
    };
    const auto moveFocus = [cycle](bool forward) {
        QWidget *to = nextWindow(cycle(), QApplication::activeWindow(), forward);
        if (to) {
            to->raise();
            to->activateWindow();
        }
    };
    applicationKey(QKeySequence(Qt::Key_F6), [moveFocus] { moveFocus(true); });
    applicationKey(QKeySequence(Qt::SHIFT | Qt::Key_F6), [moveFocus] { moveFocus(false); });
    applicationKey(QKeySequence(Qt::Key_F10), [mainBar] {
        QMenuBar *bar = mainBar->menuBar();
        if (bar->actions().isEmpty()) {
            return;
        }
        mainBar->raise();
        mainBar->activateWindow();
        bar->setActiveAction(bar->actions().constFirst());
    });
}

} // namespace KeyboardAccess
