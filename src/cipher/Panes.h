#pragma once

#include <QString>

class KeyGrid;
class Messages;
class Pane;
class PaneState;
class Random;

// The routines that run the two panes: the encoder, the decoder, the refreshes a key change
// ends with, case forcing and the output files. They work on the panes and the key grid given,
// which live as long as the program.
class Panes
{
public:
    Panes(Pane &plaintextPane, Pane &ciphertextPane, const KeyGrid &key, Random &random,
          Messages &messages, PaneState &state);

    // The encoder, run when the typing pauses: on the plaintext side it forces the case,
    // enciphers the whole plaintext into the ciphertext pane and writes "encode.txt" when
    // Output To File is ticked.
    void encipherPlaintext();

    // The decoder, run on every change of the ciphertext pane: on the ciphertext side it
    // deciphers into the plaintext pane and writes "decode.txt" when Output To File is ticked.
    void decipherCiphertext();

    // Re-sets the active side's pane, so that on the ciphertext side the decoder runs again with
    // the current key.
    void refreshActivePane();

    // Re-sets the plaintext pane, whichever side is active; its caret ends at the start.
    void refreshPlaintextPane();

    // After a case item changed its mark: re-deciphers with the new mode through an appended
    // space, and forces the plaintext pane's case in place.
    void applyCaseForcing();

private:
    // Writes the latest result to `fileName` in the current directory. When that fails, the
    // user is told once and Output To File is unticked.
    void writeOutputFile(const QString &fileName, const QString &text);

    Pane &m_plaintextPane;
    Pane &m_ciphertextPane;
    const KeyGrid &m_key;
    Random &m_random;
    Messages &m_messages;
    PaneState &m_state;
};
