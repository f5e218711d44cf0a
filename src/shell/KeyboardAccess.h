#pragma once

#include <QList>

#include <functional>

class QMainWindow;
class QMenuBar;
class QWidget;

// The keys that reach the menu and move between the program's windows.
namespace KeyboardAccess {

// Gives every title and item of the menu tree an access key without changing what it reads:
// the first letter of a word that no other entry of its menu has taken, else any free letter.
void giveAccessKeys(QMenuBar *bar);

// From any of the program's windows, F10 opens the main bar's first menu, Alt with a menu's
// access key opens that menu (Alt with any other character types nothing), and F6 and Shift+F6
// move the focus forward and back through the windows `cycle` lists, skipping hidden and
// missing ones.
void installWindowKeys(QMainWindow *mainBar, std::function<QList<QWidget *>()> cycle);

// The window F6 (forward) or Shift+F6 moves to from `current` among `windows`; a window outside
// the list goes to the first or the last shown one. Null when none is shown.
QWidget *nextWindow(const QList<QWidget *> &windows, const QWidget *current, bool forward);

} // namespace KeyboardAccess
