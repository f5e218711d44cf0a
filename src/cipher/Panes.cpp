/*
 * Moves text between the two panes, asking the shared state at each step which side is active, how
 * to force the case and whether to write a file. Results go out through the panes' own change
 * signals, sent before setting the text returns, so the guards on the active side keep one
 * direction from setting off the other.
 */
#include "cipher/Panes.h"

#include "base/Messages.h"
#include "base/TextFile.h"
#include "cipher/Cipher.h"
#include "cipher/Pane.h"
#include "cipher/PaneState.h"
#include "key/KeyGrid.h"

#include <QDir>

namespace {

// Announces two changes, "abc " and then "abc" for a pane holding "abc", so a listener runs twice
// and the last run sees the original text. The copy is taken first because the pane is
// overwritten.
void reset(Pane &pane)
{
    const QString text = pane.text();
    pane.setText(text + QLatin1Char(' '));
    pane.setText(text);
}

} // namespace

Panes::Panes(Pane &plaintextPane, Pane &ciphertextPane, const KeyGrid &key, Random &random,
             Messages &messages, PaneState &state)
    : m_plaintextPane(plaintextPane), m_ciphertextPane(ciphertextPane), m_key(key),
      m_random(random), m_messages(messages), m_state(state)
{}

void Panes::encipherPlaintext()
{
    if (!m_state.plaintextSideActive()) {
        return;
    }
    const int caret = m_plaintextPane.caret();
    const QString plain = m_plaintextPane.text();
    const QString forced = forceCase(plain, m_state.upperCase(), m_state.lowerCase());
    if (forced != plain) {
        m_plaintextPane.setText(forced);
    }
    m_plaintextPane.setCaret(caret);

    const QString ciphertext = encipher(forced, m_key, m_random);
    m_ciphertextPane.setText(ciphertext);
    // Asked only now, after listeners to the ciphertext change have run, so the answer is the
    // current one.
    if (m_state.outputToFile()) {
        writeOutputFile(QStringLiteral("encode.txt"), ciphertext);
    }
}

void Panes::decipherCiphertext()
{
    if (!m_state.ciphertextSideActive()) {
        return;
    }
    const QString result = forceCase(decipher(m_ciphertextPane.text(), m_key), m_state.upperCase(),
                                     m_state.lowerCase());
    m_plaintextPane.setText(result);
    if (m_state.outputToFile()) {
        writeOutputFile(QStringLiteral("decode.txt"), result);
    }
}

void Panes::refreshActivePane()
{
    if (m_state.plaintextSideActive()) {
        reset(m_plaintextPane);
    }
    if (m_state.ciphertextSideActive()) {
        reset(m_ciphertextPane);
    }
}

void Panes::refreshPlaintextPane()
{
    reset(m_plaintextPane);
}

void Panes::writeOutputFile(const QString &fileName, const QString &text)
{
    const QString why = writeTextLine(QDir::current().filePath(fileName), text);
    // An empty reason means the write succeeded.
    if (why.isEmpty()) {
        return;
    }
    m_state.stopOutputToFile();
    m_messages.show(
        QStringLiteral("\"%1\" could not be written: %2\n\nOutput To File has been turned off.")
            .arg(fileName, why));
}

void Panes::applyCaseForcing()
{
    m_ciphertextPane.setText(m_ciphertextPane.text() + QLatin1Char(' '));
    // Taken after the ciphertext change, so a decoder run by it has already moved this caret to 0.
    const int caret = m_plaintextPane.caret();
    m_plaintextPane.setText(
        forceCase(m_plaintextPane.text(), m_state.upperCase(), m_state.lowerCase()));
    m_plaintextPane.setCaret(caret);
}
