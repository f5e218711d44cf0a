#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Texts as bytes on their way in and out of the program: UTF-8, or Windows-1252 like the output
// files.
enum class TextEncoding { Utf8, Windows1252 };

// "utf-8" or "windows-1252" (also "utf8", "cp1252"; any case). False for anything else.
bool parseTextEncoding(QStringView name, TextEncoding &encoding);

// Turns bytes, read block by block, into the text a pane would hold had they been pasted into
// it: CR LF, a lone CR and the paragraph separator each become one "\n". In UTF-8 a leading byte
// order mark is dropped. Blocks may split a character or a CR LF anywhere; the text is the same
// as for the whole input at once.
class TextDecoder
{
public:
    explicit TextDecoder(TextEncoding encoding) : m_encoding(encoding) {}

    // Appends the text of the next `size` bytes to `out`. Returns false at the first byte that is
    // not valid in the encoding; errorOffset() then tells where, counted from the first byte of
    // the whole input, and nothing more is decoded.
    bool decode(const char *bytes, qsizetype size, QString &out);
    // Ends the input; false when it ends inside a character.
    bool finish();
    qint64 errorOffset() const { return m_errorOffset; }

    // For a reader that takes some bytes straight (ByteDecoder): between characters, with no CR
    // just read whose LF would be dropped and no error met.
    bool atBoundary() const { return m_carryLength == 0 && !m_afterCr && m_errorOffset < 0; }
    // Bytes consumed so far.
    qint64 offset() const { return m_offset; }
    // `size` bytes were read elsewhere: valid whole characters, none of them a CR.
    void skip(qsizetype size) { m_offset += size; }

private:
    bool decodeUtf8(const unsigned char *p, const unsigned char *end, char16_t *&dst);
    void put(char32_t ch, char16_t *&dst);

    TextEncoding m_encoding;
    qint64 m_offset = 0; // bytes consumed before the current block
    qint64 m_errorOffset = -1;
    bool m_afterCr = false; // the last character was a CR: an LF right after it is dropped
    unsigned char m_carry[4] = {};
    int m_carryLength = 0; // bytes of a character that the previous block left unfinished
};

// Appends `text` to `out` in `encoding`. Windows-1252 writes a character it cannot hold as '?'.
void encodeText(const QString &text, TextEncoding encoding, QByteArray &out);
