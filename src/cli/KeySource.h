#pragma once

#include "key/KeyGrid.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Cli {

// Reads `path` with the key file reader into `key`, or copies the built-in key when `path` is
// empty. A key file that cannot be read is reported and leaves `key` as it was.
bool loadKey(const QString &path, KeySnapshot &key);

// Writes `key` as a key file to `path`, or to standard output for "-". Without `force` the file
// must not exist, and it is created in one step that many runs cannot both win; with it an
// existing file is replaced by the key file writer. A new file is readable by its owner only.
// Failures are reported; a key that no key file can hold is blamed on `source`. When `input` is
// given ("-" for standard input), the file it names is refused as `path`, even with `force`.
bool saveKey(const QString &path, const KeyGrid &key, bool force, const QString &source,
             const QString &input = QString());

// What keeps `key` from deciphering, as check prints it, one line each (raw: the caller shows
// control characters visibly): repeated legends in the error window's words, a legend box that is
// not one character or holds a character the decoder never reads as a legend (a space, a line
// break, a byte order mark), a key with no cell filled; a key of empty boxes in one line. Empty
// for a sound key.
QStringList keyFindings(const KeyGrid &key);

// The grid as an aligned table: the column legend on top, the row legend at the left. Spaces and
// control characters are shown by their Unicode pictures (a space as "␣"), so every entry can be
// seen; an empty entry is left blank.
QString keyAsTable(const KeyGrid &key);

// All 143 texts, exactly: {"columns": [11], "rows": [11], "cells": [11 rows of 11]}. Control
// and invisible characters are written as \u escapes, so the text is safe on a terminal too.
QByteArray keyAsJson(const KeyGrid &key);
// The same laid out as the grid: a first line with an empty corner and the column legend, then
// one line per row, its legend first. Fields are quoted as RFC 4180 says. CSV has no escapes:
// for a file or a pipe the texts are exact (and lines end in CR LF); for a terminal they are
// shown as visibleControls() shows them, one line to a row.
enum class CsvFor { Data, Terminal };
QString keyAsCsv(const KeyGrid &key, CsvFor reader = CsvFor::Data);

// Reads the two forms back, as the key file reader reads a key file: false with the reason in
// errorString(); `key` changes only on success.
class KeyText
{
public:
    bool fromJson(const QByteArray &json, KeySnapshot &key);
    bool fromCsv(const QString &csv, KeySnapshot &key);
    QString errorString() const { return m_errorString; }

private:
    QString m_errorString;
};

} // namespace Cli
