#pragma once

#include <QByteArray>
#include <QString>

// Key files and output files hold Windows-1252 bytes. The mapping is small and fixed, so it is
// done here directly: it must be exact, identical on every build, and cheap enough to check each
// keystroke in a key box.
namespace Ansi {

// True when Windows-1252 has a byte for every character of `text`.
bool canEncode(const QString &text);
bool canEncode(QChar ch);

// Windows-1252 bytes of `text`; a character the code page cannot hold becomes one '?'.
QByteArray encode(const QString &text);

// Text of Windows-1252 `bytes`. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the control characters of the same number, so every byte reads back.
QString decode(const QByteArray &bytes);
QChar decodeByte(unsigned char byte);

} // namespace Ansi
