#pragma once

class Windows;

// Re-sets the active side's pane, so that on the ciphertext side the decoder runs again with the
// current key.
void RefreshActivePane(Windows &windows);

// Re-sets the plaintext pane, whichever side is active; its caret ends at the start.
void RefreshInputPane(Windows &windows);

class QString;

// Writes the latest result to `fileName` in the current directory. When that fails, the user is
// told once and "Output To File" is unticked.
void writeOutputFile(Windows &windows, const QString &fileName, const QString &text);

class QAction;

// "All Upper Case" or "All Lower Case" was clicked (its own mark already toggled): untick the
// other item, re-decipher with the new mode through an appended space, and force the plaintext
// pane's case in place.
void caseItemClicked(Windows &windows, QAction *other);
