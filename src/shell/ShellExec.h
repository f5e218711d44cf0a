#pragma once

class QString;

// Hands `address` to the desktop to open, as the system shell's "open" would. The result is
// not looked at.
void shellExecuteOpen(const QString &address);
