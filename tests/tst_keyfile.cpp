/*
 * Saves keys to disk and loads them back, checks the saved bytes record by record, and tries
 * several ways in which a read or a save has to be refused. Keys built in memory go through the
 * writer into a temporary folder, and the resulting bytes or a fresh read are held against the
 * original. Prepared files from the test data folder are read and compared with the key they are
 * known to hold. A refused read must leave the caller's key as it was, and a refused save must
 * leave the file as it was.
 */
#include "TestSupport.h"

#include "base/Ansi.h"
#include "key/KeyFile.h"
#include "key/KeyGrid.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Does not check that the file exists; the row for a missing file relies on that.
QString dataPath(const char *name)
{
    return QDir(QStringLiteral(QUILLMOOR_TEST_DATA)).filePath(QString::fromLatin1(name));
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    // WriteOnly empties a file that is already there, so the path ends up with just these bytes.
    // The file is closed on return, before a caller opens the path again.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Both ends are included, so 0x01 to 0x7e gives 126 bytes, the most text a record takes. The
// counter is an int because a byte-sized one could not pass 0xff and end the loop.
QString bytesText(int first, int last)
{
    QByteArray bytes;
    for (int b = first; b <= last; ++b) {
        bytes.append(static_cast<char>(b));
    }
    return Ansi::decode(bytes);
}

// Every entry different, with the corners that break a format: high Windows-1252 bytes,
// an empty entry, a full 126-byte entry in the last cell and a 126-byte row legend entry.
KeySnapshot sampleKey()
{
    KeySnapshot key;
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        key.setCell(n, QStringLiteral("a%1").arg(n));
    }
    for (int c = 0; c < KeyGrid::kSide; ++c) {
        key.setColumn(c, QString(QChar(u'A' + c)));
        key.setRow(c, QStringLiteral("y%1").arg(c));
    }
    // The entries from here on replace ones the loops have filled, so they have to come after
    // them. The three byte ranges together cover 0x01 to 0xff except 0x7f, which puts the text
    // conversion to work in both directions.
    key.setCell(0, QStringLiteral("é"));
    key.setCell(1, bytesText(0x80, 0xbf));
    key.setCell(2, bytesText(0xc0, 0xff));
    key.setCell(3, bytesText(0x01, 0x7e));
    key.setCell(60, QString());
    // 1 + 124 + 1 characters, each one byte in Windows-1252, make 126, so this record has no
    // filler before the first column entry.
    key.setCell(120, QStringLiteral("€") + QString(124, u'z') + QStringLiteral("é"));
    // This is the last record of the file, so the file ends on text and not on zeros.
    key.setRow(10, QString(126, u'\u00ff'));
    return key;
}

// The key valid.crk holds (see make_fixtures.py).
KeySnapshot fixtureKey()
{
    KeySnapshot key;
    key.setCell(0, QStringLiteral("é"));
    key.setCell(1, QStringLiteral("€uro"));
    key.setCell(2, QString());
    for (int n = 3; n < 120; ++n) {
        key.setCell(n, QString::number(n));
    }
    key.setCell(120, QStringLiteral("€") + QString(124, u'x') + QStringLiteral("é"));
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        key.setColumn(i, QString(QChar(u'A' + i)));
        key.setRow(i, QString(QChar(u'L' + i)));
    }
    // Replaces the V that the loop put here. fileMayEndAfterLastText counts on this entry being a
    // single byte.
    key.setRow(10, QStringLiteral("ÿ"));
    return key;
}

// A key that no file holds, to see that a refused read leaves it alone.
KeySnapshot untouchedKey()
{
    KeySnapshot key;
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        // Cells, columns and rows get different texts, so one kind stored in place of another
        // would show. Successful reads start from this key too, because an entry the reader
        // skipped would then still hold its old text.
        key.setCell(n, QStringLiteral("old"));
    }
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        key.setColumn(i, QStringLiteral("oldx"));
        key.setRow(i, QStringLiteral("oldy"));
    }
    return key;
}

// Compares entry by entry so a failure names the box.
void compareKeys(const KeyGrid &actual, const KeyGrid &expected)
{
    // QVERIFY2 returns from this helper alone and the calling test runs on, so callers make the
    // comparison their last step.
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        QVERIFY2(actual.cell(n) == expected.cell(n), qPrintable(QStringLiteral("a(%1)").arg(n)));
    }
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        QVERIFY2(actual.column(i) == expected.column(i),
                 qPrintable(QStringLiteral("x(%1)").arg(i)));
        QVERIFY2(actual.row(i) == expected.row(i), qPrintable(QStringLiteral("y(%1)").arg(i)));
    }
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the slot of
// the same name without the ending runs once for each row. The class has no fields; what a test
// needs it builds itself, so no test depends on another having run first.
class TestKeyFile : public QObject
{
    Q_OBJECT
private slots:
    void writeThenReadRestoresEveryEntry();
    void writtenFileLayout();
    void readsTheFixture_data();
    void readsTheFixture();
    void refusesBrokenFiles_data();
    void refusesBrokenFiles();
    void fileMayEndAfterLastText_data();
    void fileMayEndAfterLastText();
    void savingOverLongerFileKeepsItsTail();
    void keyFilesAreForTheirOwner_data();
    void keyFilesAreForTheirOwner();
    void unreadableTailIsNotDropped();
    void refusesEntryTooLongForRecord();
    void writingIntoMissingFolderFails();
};

void TestKeyFile::writeThenReadRestoresEveryEntry()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("key.crk"));
    const KeySnapshot key = sampleKey();

    KeyFileWriter writer;
    QVERIFY2(writer.write(path, key), qPrintable(writer.errorString()));
    KeySnapshot loaded = untouchedKey();
    KeyFileReader reader;
    QVERIFY2(reader.read(path, loaded), qPrintable(reader.errorString()));
    compareKeys(loaded, key);
}

// Looks at the raw bytes without the reader, so that a mistake shared by writer and reader, which
// a round trip would hide, still fails here.
void TestKeyFile::writtenFileLayout()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("key.crk"));
    const KeySnapshot key = sampleKey();
    KeyFileWriter writer;
    QVERIFY2(writer.write(path, key), qPrintable(writer.errorString()));

    const QByteArray bytes = bytesOf(path);
    // 121 cells, 11 column and 11 row legend entries make 143 records. Each has 2 length bytes and
    // room for 126 text bytes, 18304 bytes in all.
    QCOMPARE(bytes.size(), 143 * 128);
    // A few records spelled out byte for byte: first cell, first column and row legend entries.
    QCOMPARE(bytes.mid(0, 4), QByteArray("\x01\x00\xe9\x00", 4));
    // The literal is split because a hex escape takes in the hex digits that follow it, and A is
    // one. The size is given because the bytes include zeros, at which a plain C string would end.
    QCOMPARE(bytes.mid(121 * 128, 4), QByteArray("\x01\x00"
                                                 "A\x00",
                                                 4));
    QCOMPARE(bytes.mid(132 * 128, 5), QByteArray("\x02\x00"
                                                 "y0\x00",
                                                 5));

    // Every record: its length, its text, and zeros up to the next record.
    for (int record = 0; record < 143; ++record) {
        // Cells come first, then columns, then rows: index 121 is column 0, 132 is row 0 and 142
        // is row 10.
        const QString entry = record < 121   ? key.cell(record)
                              : record < 132 ? key.column(record - 121)
                                             : key.row(record - 132);
        const QByteArray text = Ansi::encode(entry);
        const QByteArray chunk = bytes.mid(record * 128, 128);
        const QString where = QStringLiteral("record %1").arg(record + 1);
        // The length is stored low byte first, and with at most 126 bytes of text the high byte
        // stays zero.
        QVERIFY2(quint8(chunk[0]) == text.size() && chunk[1] == 0, qPrintable(where));
        QVERIFY2(chunk.mid(2, text.size()) == text, qPrintable(where));
        // The entry y0 leaves 126 - 2 = 124 zeros. A full entry leaves none, and both sides are
        // then empty.
        QVERIFY2(chunk.mid(2 + text.size()) == QByteArray(126 - text.size(), '\0'),
                 qPrintable(where));
    }
}

void TestKeyFile::readsTheFixture_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("valid") << dataPath("valid.crk");
    QTest::newRow("with data after the key") << dataPath("trailing.crk");
}

void TestKeyFile::readsTheFixture()
{
    QFETCH(QString, path);
    KeySnapshot loaded = untouchedKey();
    KeyFileReader reader;
    QVERIFY2(reader.read(path, loaded), qPrintable(reader.errorString()));
    compareKeys(loaded, fixtureKey());
}

void TestKeyFile::refusesBrokenFiles_data()
{
    QTest::addColumn<QString>("path");
    // Pieces of text that the error message has to contain. The last two rows ask for none, so
    // there any message that is not empty will do.
    QTest::addColumn<QStringList>("mentions");

    QTest::newRow("cut off") << dataPath("short.crk")
                             << QStringList{QStringLiteral("short"), QStringLiteral("101")};
    QTest::newRow("length over 126")
        << dataPath("badlength.crk") << QStringList{QStringLiteral("57"), QStringLiteral("300")};
    QTest::newRow("text file") << dataPath("notakey.crk") << QStringList{QStringLiteral("1")};
    QTest::newRow("missing") << dataPath("no-such-key.crk") << QStringList();
    QTest::newRow("folder") << QStringLiteral(QUILLMOOR_TEST_DATA) << QStringList();
}

void TestKeyFile::refusesBrokenFiles()
{
    QFETCH(QString, path);
    QFETCH(QStringList, mentions);

    KeySnapshot key = untouchedKey();
    KeyFileReader reader;
    QVERIFY(!reader.read(path, key));
    QVERIFY(!reader.errorString().isEmpty());
    for (const QString &word : mentions) {
        QVERIFY2(reader.errorString().contains(word), qPrintable(reader.errorString()));
    }
    // Entries read before the failure must not reach the caller's key, which would leave it part
    // old and part new.
    compareKeys(key, untouchedKey());
}

void TestKeyFile::fileMayEndAfterLastText_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("readable");

    // The last row legend entry of valid.crk is one byte long, so its record's filler is cut.
    const int lastText = 142 * 128 + 2 + 1;
    // The last record starts at 142 * 128 = 18176. Two length bytes and one text byte bring the
    // end of the text to 18179, 125 bytes before the full 18304.
    QTest::newRow("whole file") << 143 * 128 << true;
    QTest::newRow("ends after the last text") << lastText << true;
    // Cut at 18178, the length still promises one byte that is no longer there.
    QTest::newRow("one byte of the last text missing") << lastText - 1 << false;
    QTest::newRow("ends inside the last length") << 142 * 128 + 1 << false;
    QTest::newRow("empty") << 0 << false;
}

void TestKeyFile::fileMayEndAfterLastText()
{
    QFETCH(int, cut);
    QFETCH(bool, readable);

    QByteArray bytes = bytesOf(dataPath("valid.crk")).left(cut);
    // left() returns less than asked when the source is too small, so this stops the test if the
    // fixture does not reach the cut.
    QCOMPARE(bytes.size(), cut);
    // The buffer works on the array itself and makes no copy, so the array has to outlive it.
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    KeySnapshot loaded = untouchedKey();
    KeyFileReader reader;
    QCOMPARE(reader.read(&buffer, loaded), readable);
    if (readable) {
        compareKeys(loaded, fixtureKey());
    } else {
        QVERIFY(!reader.errorString().isEmpty());
        compareKeys(loaded, untouchedKey());
    }
}

void TestKeyFile::savingOverLongerFileKeepsItsTail()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("key.crk"));
    const QByteArray old = bytesOf(dataPath("trailing.crk"));
    // Without bytes after the key, the comparison of the tails below would pass on two empty
    // arrays.
    QVERIFY(old.size() > 143 * 128);
    QVERIFY(writeBytes(path, old));

    KeyFileWriter writer;
    QVERIFY2(writer.write(path, sampleKey()), qPrintable(writer.errorString()));
    const QByteArray now = bytesOf(path);
    QCOMPARE(now.size(), old.size());
    QCOMPARE(now.mid(143 * 128), old.mid(143 * 128));

    KeySnapshot loaded;
    KeyFileReader reader;
    QVERIFY2(reader.read(path, loaded), qPrintable(reader.errorString()));
    compareKeys(loaded, sampleKey());
}

// Modes and masks are octal. A new file has to come out as 0600 under each mask, even 0, and a
// file saved over keeps its mode. Creating a file under mask 077 strips the group and other bits,
// so the last row passes only if the old mode is carried over.
void TestKeyFile::keyFilesAreForTheirOwner_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("existing"); // the mode of the file saved over, or -1 for none
    QTest::addColumn<int>("expected");
    QTest::newRow("new, umask 022") << 022 << -1 << 0600;
    QTest::newRow("new, umask 0") << 0 << -1 << 0600;
    QTest::newRow("new, umask 077") << 077 << -1 << 0600;
    QTest::newRow("replaced 0640 stays 0640") << 022 << 0640 << 0640;
    QTest::newRow("replaced 0644 stays 0644") << 077 << 0644 << 0644;
}

void TestKeyFile::keyFilesAreForTheirOwner()
{
    QFETCH(int, mask);
    QFETCH(int, existing);
    QFETCH(int, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("key.crk"));
    if (existing >= 0) {
        QVERIFY(writeBytes(path, QByteArray(143 * 128, '\0')));
        // Set outright, because the mode of a newly created file depends on the mask in force.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(existing)), 0);
    }

    // The mask belongs to the whole process, and umask() reports it only by setting a new one. The
    // result of the write is kept in a variable so that the old mask is back before a failing
    // check can leave the function.
    const mode_t before = ::umask(mode_t(mask));
    KeyFileWriter writer;
    const bool written = writer.write(path, sampleKey());
    // Whatever the writer does to create the file, the process keeps its own umask.
    const mode_t after = ::umask(before);
    QVERIFY2(written, qPrintable(writer.errorString()));
    QCOMPARE(int(after), mask);
    QCOMPARE(modeOf(path), expected);
    KeySnapshot loaded;
    KeyFileReader reader;
    QVERIFY2(reader.read(path, loaded), qPrintable(reader.errorString()));
    compareKeys(loaded, sampleKey());
}

// Bytes after the key cannot be carried over from a file that cannot be read, so the save has to
// fail and not leave a shorter file behind.
void TestKeyFile::unreadableTailIsNotDropped()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("key.crk"));
    const QByteArray old = bytesOf(dataPath("trailing.crk"));
    QVERIFY(writeBytes(path, old));
    QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
    // Some users, root among them, can read the file whatever its mode, and the refusal cannot be
    // brought about then.
    if (QFile file(path); file.open(QIODevice::ReadOnly)) {
        QSKIP("File permissions do not stop this user from reading");
    }

    KeyFileWriter writer;
    QVERIFY(!writer.write(path, sampleKey()));
    QVERIFY(!writer.errorString().isEmpty());
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(bytesOf(path), old);
}

void TestKeyFile::refusesEntryTooLongForRecord()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("key.crk"));
    const QByteArray old = bytesOf(dataPath("valid.crk"));
    QVERIFY(writeBytes(path, old));

    KeySnapshot key = sampleKey();
    // One byte more than a record holds. Column 4 is record index 125, so 125 entries that fit
    // come before it, and the comparison at the end shows that none of them was written either.
    key.setColumn(4, QString(127, u'q'));
    KeyFileWriter writer;
    QVERIFY(!writer.write(path, key));
    QVERIFY2(writer.errorString().contains(QStringLiteral("127")),
             qPrintable(writer.errorString()));
    QCOMPARE(bytesOf(path), old);
}

void TestKeyFile::writingIntoMissingFolderFails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("missing/key.crk"));
    KeyFileWriter writer;
    QVERIFY(!writer.write(path, sampleKey()));
    QVERIFY(!writer.errorString().isEmpty());
    QVERIFY(!QFile::exists(path));
    // An empty listing shows that the writer neither created the missing folder nor left a stray
    // file beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// This main creates no GUI application, so the tests need no display. The moc output is included
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestKeyFile)
#include "tst_keyfile.moc"
