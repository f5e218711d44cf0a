#pragma once

#include "KeyGrid.h"

#include <QString>

class QIODevice;
class QSaveFile;

// A key file: 143 records of 128 bytes, the 121 cells, then the column legend, then the row
// legend. Each record is a 16-bit little-endian length, that many Windows-1252 bytes, and filler.
namespace KeyFile {
constexpr int kRecordSize = 128;
constexpr int kRecordCount = KeyGrid::kCells + 2 * KeyGrid::kSide;
constexpr int kMaxTextBytes = kRecordSize - 2;
constexpr qint64 kFileSize = qint64(kRecordCount) * kRecordSize;

// Opens `file` for writing so that a new key file is readable and writable by its owner only,
// whatever the umask, from the moment it exists; replacing a file keeps that file's permissions.
bool openOwnerOnly(QSaveFile &file);
} // namespace KeyFile

// Reads a whole key file. A file that cannot be read is refused whole: `key` only changes when
// every record has been read.
class KeyFileReader
{
public:
    bool read(const QString &path, KeySnapshot &key);
    // Reads from the device's current position; the device must be open for reading.
    bool read(QIODevice *device, KeySnapshot &key);
    QString errorString() const;

private:
    QString m_errorString;
};

// Writes a key file through a save file, so a failed save leaves the old file as it was. Bytes
// after the last record of an existing file are carried over: saving never shortens a file.
class KeyFileWriter
{
public:
    bool write(const QString &path, const KeyGrid &key);
    // The 143 records of `key`, as write() puts them in a new file.
    bool encode(const KeyGrid &key, QByteArray &data);
    QString errorString() const;

private:
    QString m_errorString;
};
