// Arbitrary bytes as a key file. The reader must never crash; a file it accepts must survive a
// save and a second load unchanged, and the saved records must hold the very bytes it read.
#include "key/KeyFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

const QString &savePath()
{
    static QTemporaryDir dir;
    static const QString path = QDir(dir.path()).filePath(QStringLiteral("key.crk"));
    if (!dir.isValid()) {
        __builtin_trap();
    }
    return path;
}

bool sameTexts(const KeySnapshot &a, const KeySnapshot &b)
{
    return a.cells == b.cells && a.columns == b.columns && a.rows == b.rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        __builtin_trap();
    }

    KeySnapshot key;
    KeyFileReader reader;
    if (!reader.read(&buffer, key)) {
        if (reader.errorString().isEmpty()) {
            __builtin_trap(); // a refusal must say why
        }
        return 0;
    }

    // Saving over an existing file keeps what follows its records; start from nothing so the
    // saved file is the key alone.
    const QString &path = savePath();
    QFile::remove(path);
    KeyFileWriter writer;
    if (!writer.write(path, key)) {
        __builtin_trap(); // every text a key file can hold must be writable again
    }

    KeySnapshot again;
    KeyFileReader second;
    if (!second.read(path, again) || !sameTexts(key, again)) {
        __builtin_trap();
    }

    // Each record's length and text are the bytes that were read, byte for byte.
    QFile saved(path);
    if (!saved.open(QIODevice::ReadOnly)) {
        __builtin_trap();
    }
    const QByteArray out = saved.readAll();
    if (out.size() != KeyFile::kFileSize) {
        __builtin_trap();
    }
    for (int record = 0; record < KeyFile::kRecordCount; ++record) {
        const qsizetype start = qsizetype(record) * KeyFile::kRecordSize;
        const int length = static_cast<unsigned char>(bytes[start]) |
                           (static_cast<unsigned char>(bytes[start + 1]) << 8);
        if (out.mid(start, 2 + length) != bytes.mid(start, 2 + length)) {
            __builtin_trap();
        }
    }
    return 0;
}
