/*
 * Carries text between the two panes in the direction the active side sets. Setting a pane's text
 * announces the change inside the call, so the decoder can be entered while the encoder is still
 * running; the check of the side that opens each of them ends that chain. Refreshes and case
 * forcing rely on the same announcements.
 */
#include "cipher/PaneRoutines.h"

#include "base/Messages.h"
#include "base/TextFile.h"
#include "cipher/Cipher.h"
#include "cipher/Pane.h"
#include "key/KeyGrid.h"

#include <QDir>

namespace {

// Sets the pane's text again: the change is announced as any other, and the caret goes to the
// start.
void reset(Pane &pane)
{
    pane.setText(pane.text());
}

} // namespace

PaneRoutines::PaneRoutines(Pane &plaintextPane, Pane &ciphertextPane, const KeyGrid &key,
                           Random &random, Messages &messages)
    : m_plaintextPane(plaintextPane), m_ciphertextPane(ciphertextPane), m_key(key),
      m_random(random), m_messages(messages)
{}

void PaneRoutines::encipherPlaintext()
{
    if (m_side != Side::Plaintext) {
        return;
    }
    const int caret = m_plaintextPane.caret();
    const QString plain = m_plaintextPane.text();
    const QString forced = forceCase(plain, m_upperCase, m_lowerCase);
    if (forced != plain) {
        m_plaintextPane.setText(forced);
    }
    // Needed even when the text was left alone: caret() gives the start of a selection, so a
    // selection collapses to that point. After a replacement it undoes the jump to 0.
    m_plaintextPane.setCaret(caret);

    const QString ciphertext = encipher(forced, m_key, m_random);
    m_ciphertextPane.setText(ciphertext);
    if (m_outputToFile) {
        writeOutputFile(QStringLiteral("encode.txt"), ciphertext);
    }
}

void PaneRoutines::decipherCiphertext()
{
    if (m_side != Side::Ciphertext) {
        return;
    }
    const QString result =
        forceCase(decipher(m_ciphertextPane.text(), m_key), m_upperCase, m_lowerCase);
    m_plaintextPane.setText(result);
    if (m_outputToFile) {
        writeOutputFile(QStringLiteral("decode.txt"), result);
    }
}

void PaneRoutines::refreshActivePane()
{
    if (m_side == Side::Plaintext) {
        reset(m_plaintextPane);
    }
    if (m_side == Side::Ciphertext) {
        reset(m_ciphertextPane);
    }
}

void PaneRoutines::refreshPlaintextPane()
{
    reset(m_plaintextPane);
}

void PaneRoutines::writeOutputFile(const QString &fileName, const QString &text)
{
    const QString why = writeTextLine(QDir::current().filePath(fileName), text);
    if (why.isEmpty()) {
        return;
    }
    // Cleared before the signal and the message, so code that either one runs already finds the
    // setting off.
    m_outputToFile = false;
    emit outputToFileStopped();
    m_messages.show(
        QStringLiteral("\"%1\" could not be written: %2\n\nOutput To File has been turned off.")
            .arg(fileName, why));
}

void PaneRoutines::applyCaseForcing()
{
    m_ciphertextPane.setText(m_ciphertextPane.text() + QLatin1Char(' '));
    // Read after the ciphertext change, which may have run the decoder and left this caret at 0.
    const int caret = m_plaintextPane.caret();
    m_plaintextPane.setText(forceCase(m_plaintextPane.text(), m_upperCase, m_lowerCase));
    m_plaintextPane.setCaret(caret);
}
