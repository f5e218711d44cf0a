#pragma once

#include <QString>

// Writes `text` and CR LF as Windows-1252 into `path`, replacing what was there. Returns an empty
// string on success, else why it failed.
QString writeTextLine(const QString &path, const QString &text);
