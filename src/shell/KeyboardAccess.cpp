#include "shell/KeyboardAccess.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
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

// Opens `menu` of the main bar's menu bar, as F10 or an access key does from any window.
void openMenu(QMainWindow *mainBar, QAction *menu)
{
    mainBar->raise();
    mainBar->activateWindow();
    mainBar->menuBar()->setActiveAction(menu);
    // As the menu bar's own access keys open a menu: on its first item, so that Return or
    // the item's letter chooses at once.
    if (QMenu *opened = menu->menu()) {
        for (QAction *item : opened->actions()) {
            if (item->isVisible() && item->isEnabled() && !item->isSeparator()) {
                opened->setActiveAction(item);
                break;
            }
        }
    }
}

// Alt with a letter is an access key in every window of the program and never types: the main
// bar's menus open from the others too. (In the main bar its menu bar takes them itself.)
class AccessKeys : public QObject
{
public:
    explicit AccessKeys(QMainWindow *mainBar) : QObject(mainBar), m_mainBar(mainBar) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
            return false;
        }
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers held =
            key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
        const QString text = key->text();
        if (held != Qt::AltModifier || text.isEmpty() || !text.at(0).isPrint()) {
            return false;
        }
        // A dialog keeps its own access keys; the main bar's menu bar has its own.
        auto *widget = static_cast<QWidget *>(watched);
        if (QApplication::activeModalWidget() || widget->window() == m_mainBar) {
            return false;
        }
        const QKeySequence pressed(key->modifiers() | Qt::Key(key->key()));
        for (QAction *menu : m_mainBar->menuBar()->actions()) {
            if (QKeySequence::mnemonic(menu->text()) == pressed && menu->isVisible()) {
                openMenu(m_mainBar, menu);
                break;
            }
        }
        return true;
    }

private:
    QMainWindow *m_mainBar;
};

} // namespace

void giveAccessKeys(QMenuBar *bar)
{
    giveAccessKeys(bar->actions());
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
        if (!bar->actions().isEmpty()) {
            openMenu(mainBar, bar->actions().constFirst());
        }
    });
    qApp->installEventFilter(new AccessKeys(mainBar));
}

} // namespace KeyboardAccess
