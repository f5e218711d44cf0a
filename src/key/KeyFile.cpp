/*
 * Turns a key grid into the fixed-size records of a key file and back. Both directions count
 * through the same record numbers and find the box of each with boxOf(), so they cannot disagree
 * about the order. The reader fills a snapshot of its own and hands it over after the last record;
 * the writer encodes the whole key in memory before it opens any file. Both return false on
 * failure and keep the reason for errorString(), which a success empties.
 */
#include "KeyFile.h"

#include "base/Ansi.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace KeyFile;

bool KeyFile::openOwnerOnly(QSaveFile &file)
{
#ifdef Q_OS_UNIX
    // The save file creates its temporary file under the umask; setting the permissions only
    // afterwards would leave a moment in which others could open it and read what follows.
    // Over an existing file the save file copies that file's permissions itself.
    const mode_t previous = ::umask(S_IRWXG | S_IRWXO);
    // The umask belongs to the whole process, so it is narrowed just for this call and put back
    // even if the open fails. With group and others masked out, a mode of 0666 comes out as 0600.
    const bool opened = file.open(QIODevice::WriteOnly);
    ::umask(previous);
    return opened;
#else
    return file.open(QIODevice::WriteOnly);
#endif
}

namespace {

// The box a record holds: record n (1-based) holds cell n - 1, then the column legend 0..10,
// then the row legend 0..10.
struct RecordBox {
    // Pointers to the virtual accessors, so one record walk serves a snapshot and the Key window
    // alike. The index counts from 0 within its own group.
    QString (KeyGrid::*get)(int) const;
    void (KeyGrid::*set)(int, const QString &);
    const char *name;
    int index;
};

// Records 1 to 121 give cells 0 to 120, 122 to 132 give columns 0 to 10, and 133 to 143 give rows
// 0 to 10. The record must lie in 1..143; it is not checked here.
RecordBox boxOf(int record)
{
    const int i = record - 1;
    if (i < KeyGrid::kCells) {
        return {&KeyGrid::cell, &KeyGrid::setCell, "cell", i};
    }
    if (i < KeyGrid::kCells + KeyGrid::kSide) {
        return {&KeyGrid::column, &KeyGrid::setColumn, "column legend", i - KeyGrid::kCells};
    }
    return {&KeyGrid::row, &KeyGrid::setRow, "row legend", i - KeyGrid::kCells - KeyGrid::kSide};
}

QString entryOf(const KeyGrid &key, int record)
{
    const RecordBox box = boxOf(record);
    return (key.*box.get)(box.index);
}

void setEntry(KeyGrid &key, int record, const QString &text)
{
    const RecordBox box = boxOf(record);
    (key.*box.set)(box.index, text);
}

// How the user knows the box of a record: cells and legend positions counted from 1.
QString boxName(int record)
{
    const RecordBox box = boxOf(record);
    return QLatin1String(box.name) + QLatin1Char(' ') + QString::number(box.index + 1);
}

// The first character of `text` that Windows-1252 has no byte for, as "U+4E00 (一)"; the code
// alone tells a character that does not show, such as a bidi control.
QString firstUnheld(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (Ansi::canEncode(text.at(i))) {
            continue;
        }
        char32_t ch = text.at(i).unicode();
        qsizetype length = 1;
        // A character beyond U+FFFF takes two QChars, which are joined so that the message names
        // the real code: D83D DE00 is shown as U+1F600. A surrogate without its partner is shown
        // by its own value.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        return QStringLiteral("U+%1 (%2)")
            .arg(QString::number(uint(ch), 16).toUpper().rightJustified(4, QLatin1Char('0')),
                 text.mid(i, length));
    }
    return QString();
}

} // namespace

bool KeyFileReader::read(const QString &path, KeySnapshot &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_errorString = QStringLiteral("Cannot open the key file: %1.").arg(file.errorString());
        return false;
    }
    return read(&file, key);
}

bool KeyFileReader::read(QIODevice *device, KeySnapshot &key)
{
    if (!device || !device->isReadable()) {
        m_errorString = QStringLiteral("Cannot read the key file: it is not open for reading.");
        return false;
    }

    // Everything after the last record is ignored, so at most the records themselves are read.
    QByteArray data(kFileSize, '\0');
    qint64 size = 0;
    // A device may return fewer bytes than asked for, so reading goes on until the records are
    // complete or nothing more comes. The checks below go by `size`, not by the buffer's length,
    // or the zeros it was filled with would pass for file contents.
    while (size < kFileSize) {
        const qint64 got = device->read(data.data() + size, kFileSize - size);
        if (got < 0) {
            m_errorString =
                QStringLiteral("Cannot read the key file: %1.").arg(device->errorString());
            return false;
        }
        if (got == 0) {
            break;
        }
        size += got;
    }

    KeySnapshot loaded;
    for (int record = 1; record <= kRecordCount; ++record) {
        const auto tooShort = [&] {
            m_errorString = QStringLiteral("The file is too short to be a key file: it ends in "
                                           "record %1 of %2, after %3 bytes.")
                                .arg(record)
                                .arg(kRecordCount)
                                .arg(size);
            return false;
        };
        const qint64 start = qint64(record - 1) * kRecordSize;
        // The two length bytes must have been read before they can be used.
        if (start + 2 > size) {
            return tooShort();
        }
        // Unsigned, because a plain char of 0x80 or more can be negative and would spoil the
        // length.
        const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData() + start);
        // Low byte first: 2C 01 is 44 + 256 = 300, which the next check refuses as over 126.
        const int length = bytes[0] | (bytes[1] << 8);
        if (length > kMaxTextBytes) {
            m_errorString = QStringLiteral("Record %1 (%2) gives a length of %3 bytes; a key file "
                                           "record holds at most %4.")
                                .arg(record)
                                .arg(boxName(record))
                                .arg(length)
                                .arg(kMaxTextBytes);
            return false;
        }
        // The filler need not be there. The last record starts at byte 18176, so with a
        // one-character text a file of 18179 bytes is accepted, although a full one has 18304.
        if (start + 2 + length > size) {
            return tooShort();
        }
        setEntry(loaded, record, Ansi::decode(data.mid(start + 2, length)));
    }

    key = loaded;
    m_errorString.clear();
    return true;
}

QString KeyFileReader::errorString() const
{
    return m_errorString;
}

// `out` is assigned after the last record, so a key that is refused leaves it unchanged.
bool KeyFileWriter::encode(const KeyGrid &key, QByteArray &out)
{
    QByteArray data(kFileSize, '\0');
    for (int record = 1; record <= kRecordCount; ++record) {
        const QString text = entryOf(key, record);
        if (!Ansi::canEncode(text)) {
            m_errorString = QStringLiteral("The text of %1 has a character that a key file "
                                           "cannot hold: %2.")
                                .arg(boxName(record), firstUnheld(text));
            return false;
        }
        const QByteArray bytes = Ansi::encode(text);
        // This limit also keeps the copy below inside its record: 2 + 126 = 128 bytes.
        if (bytes.size() > kMaxTextBytes) {
            m_errorString = QStringLiteral("The text of %1 is %2 bytes long; a key file record "
                                           "holds at most %3.")
                                .arg(boxName(record))
                                .arg(bytes.size())
                                .arg(kMaxTextBytes);
            return false;
        }
        char *dst = data.data() + qint64(record - 1) * kRecordSize;
        // The text "A" becomes 01 00 41, followed by 125 zero bytes of filler.
        dst[0] = static_cast<char>(bytes.size() & 0xff);
        dst[1] = static_cast<char>((bytes.size() >> 8) & 0xff);
        std::copy(bytes.cbegin(), bytes.cend(), dst + 2);
    }
    out = data;
    m_errorString.clear();
    return true;
}

bool KeyFileWriter::write(const QString &path, const KeyGrid &key)
{
    QByteArray data;
    if (!encode(key, data)) {
        return false;
    }

    // Whatever follows the records in an existing file belongs to someone; it must survive.
    const QFileInfo existing(path);
    // A file of 18304 bytes or fewer has nothing after its records and is simply replaced; one of
    // 18400 has 96 bytes to carry over.
    if (existing.isFile() && existing.size() > kFileSize) {
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly) || !old.seek(kFileSize)) {
            m_errorString = QStringLiteral("Cannot read the existing file to keep the data after "
                                           "its key: %1.")
                                .arg(old.errorString());
            return false;
        }
        const QByteArray tail = old.readAll();
        // readAll() has no return value for an error, so a failed or partial read shows up as a
        // wrong byte count. Going on would cut the tail short.
        if (tail.size() != existing.size() - kFileSize) {
            m_errorString = QStringLiteral("Cannot read the existing file to keep the data after "
                                           "its key: %1.")
                                .arg(old.errorString());
            return false;
        }
        data.append(tail);
    }

    // The old file was closed at the end of the block above, before it is replaced. New contents
    // go to a temporary file until commit() puts them in place.
    QSaveFile file(path);
    if (!openOwnerOnly(file)) {
        m_errorString = QStringLiteral("Cannot write the key file: %1.").arg(file.errorString());
        return false;
    }
    if (file.write(data) != data.size() || !file.commit()) {
        // Taken first, because cancelWriting() sets an error text of its own.
        const QString why = file.errorString();
        file.cancelWriting();
        m_errorString = QStringLiteral("Cannot write the key file: %1.")
                            .arg(why.isEmpty() ? QStringLiteral("unknown error") : why);
        return false;
    }
    m_errorString.clear();
    return true;
}

QString KeyFileWriter::errorString() const
{
    return m_errorString;
}
