#pragma once

#include "cipher/CaseForcing.h"

#include <QObject>
#include <QString>

class KeyGrid;
class Messages;
class Pane;
class Random;

// The side the user works in. At start neither is active: each is set by a key press in its
// pane.
enum class Side { None, Plaintext, Ciphertext };

// The routines that run the two panes: the encoder, the decoder, the refreshes a key change
// ends with, case forcing and the output files. They work on the panes and the key grid given,
// which live as long as the program, and hold the state they read: the active side, the case
// forcing and Output To File, which the shell sets as the user changes them.
class PaneRoutines : public QObject
{
    Q_OBJECT
public:
    PaneRoutines(Pane &plaintextPane, Pane &ciphertextPane, const KeyGrid &key, Random &random,
                 Messages &messages);

    Side side() const { return m_side; }
    void setSide(Side side) { m_side = side; }
    // "All Upper Case" and "All Lower Case".
    bool upperCase() const { return m_upperCase; }
    bool lowerCase() const { return m_lowerCase; }
    void setUpperCase(bool on) { m_upperCase = on; }
    void setLowerCase(bool on) { m_lowerCase = on; }
    // "Output To File": each result is also written to a file.
    bool outputToFile() const { return m_outputToFile; }
    void setOutputToFile(bool on) { m_outputToFile = on; }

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

signals:
    // An output file could not be written, and Output To File has been turned off.
    void outputToFileStopped();

private:
    // Writes the latest result to `fileName` in the current directory. When that fails, the
    // user is told once and Output To File is turned off.
    void writeOutputFile(const QString &fileName, const QString &text);

    Pane &m_plaintextPane;
    Pane &m_ciphertextPane;
    const KeyGrid &m_key;
    Random &m_random;
    Messages &m_messages;
    Side m_side = Side::None;
    bool m_upperCase = false;
    bool m_lowerCase = false;
    bool m_outputToFile = false;
};
