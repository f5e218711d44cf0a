/*
 * Drives the Save, Load and New commands through the items of a fixture Program whose file dialogs
 * and messages are recorded. A test queues the file name a dialog will return, triggers the item,
 * and then looks at the file on disk, the key grid, the text panes or the recorded requests. The
 * queue must be filled before the trigger, because a dialog that finds no answer counts as
 * cancelled. A Load that fails or is cancelled must leave the key as it was.
 */
#include "ProgramFixture.h"

#include "cipher/Cipher.h"
#include "key/KeyFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(QUILLMOOR_TEST_DATA "/") + QLatin1String(name);
}

// An unusual key: every kind of entry a key file must carry.
void putUnusualKey(KeyGrid &k)
{
    k.setCell(0, QStringLiteral("\u00e9"));
    k.setCell(1, QString());
    // 1 + 124 + 1 = 126 characters, the longest entry a key file may hold;
    // brokenFileIsRefusedWhole() has the case above that length. The two ends differ from the
    // middle, so a cut or shifted entry would show.
    k.setCell(2, QStringLiteral("\u20ac") + QString(124, QLatin1Char('x')) + QStringLiteral("!"));
    k.setCell(120, QStringLiteral("Z"));
    for (int r = 0; r < KeyGrid::kSide; ++r) {
        k.setRow(r, QString(QChar(u'a' + r)));
    }
}

} // namespace

class TestKeyCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreenWarnings(); }
    void saveThenLoadRestoresTheKey();
    void saveAppendsTheExtension_data();
    void saveAppendsTheExtension();
    void replacingAFileIsConfirmed();
    void failedSaveIsReported();
    void brokenFileIsRefusedWhole_data();
    void brokenFileIsRefusedWhole();
    void cancelledDialogsChangeNothing();
    void loadRefreshesAndFocusesTheBar();
    void newEmptiesKeyAndPanes();
};

void TestKeyCommands::saveThenLoadRestoresTheKey()
{
    QTemporaryDir dir;
    Program p;
    putUnusualKey(p.key());
    const KeySnapshot saved(p.key());
    p.dialogs.answers << dir.filePath(QStringLiteral("mine"));
    p.item("Save")->trigger();
    const QString path = dir.filePath(QStringLiteral("mine.crk"));
    // 18304 bytes; the same figure marks the end of the key in replacingAFileIsConfirmed().
    QCOMPARE(bytesOf(path).size(), 143 * 128);

    const FileDialogs::Request &save = p.dialogs.requests.back();
    QCOMPARE(save.title, QStringLiteral("Save Cryptography Key"));
    QCOMPARE(save.filter, QStringLiteral("Cryptography Key (*.crk)"));
    QCOMPARE(save.folder, QCoreApplication::applicationDirPath());
    QVERIFY(!save.mustExist);

    // The grid is overwritten first, so equality with saved has to come from the file and not from
    // a grid that Load left untouched.
    copyKey(defaultKey(), p.key());
    p.dialogs.answers << path;
    p.item("Load")->trigger();
    QVERIFY(sameKey(p.key(), saved));
    const FileDialogs::Request &load = p.dialogs.requests.back();
    QCOMPARE(load.title, QStringLiteral("Load Cryptography Key"));
    QCOMPARE(load.filter, QStringLiteral("Cryptography Key (*.crk);;All Files (*)"));
    QVERIFY(load.mustExist);
    // The dialog proposes the name chosen last.
    QCOMPARE(load.fileName, path);
    QVERIFY(p.messages.shown.isEmpty());
}

void TestKeyCommands::saveAppendsTheExtension_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "key"
                                  << "key.crk";
    // Upper and mixed case count as the extension too, and the chosen spelling is kept.
    QTest::newRow(".CRK") << "key.CRK"
                          << "key.CRK";
    QTest::newRow(".Crk") << "key.Crk"
                          << "key.Crk";
    QTest::newRow(".txt") << "key.txt"
                          << "key.txt.crk";
    // The name is shorter than the four characters of .crk, so a test of its ending must cope with
    // too little text.
    QTest::newRow("short name") << "k"
                                << "k.crk";
}

void TestKeyCommands::saveAppendsTheExtension()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QTemporaryDir dir;
    Program p;
    p.dialogs.answers << dir.filePath(chosen);
    p.item("Save")->trigger();
    // The folder is new for each row, so the full listing also proves that no second file, such as
    // one under the chosen name, was written.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
    QCOMPARE(p.main->keyCommands().dialogFileName(), dir.filePath(written));
    QVERIFY(p.dialogs.questions.isEmpty());
}

void TestKeyCommands::replacingAFileIsConfirmed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.crk"));
    // This fixture is longer than a key; the bytes from offset 18304 on are what the second Save
    // has to keep.
    QVERIFY(QFile::copy(fixture("trailing.crk"), path));
    const QByteArray before = bytesOf(path);
    Program p;
    p.dialogs.confirmAnswer = false;
    p.dialogs.answers << path;
    p.item("Save")->trigger();
    QCOMPARE(p.dialogs.questions.size(), 1);
    QVERIFY(p.dialogs.questions.first().contains(QStringLiteral("long.crk")));
    QCOMPARE(bytesOf(path), before);
    QVERIFY(p.main->keyCommands().dialogFileName().isEmpty()); // declining changed nothing

    // Replacing rewrites the key and keeps whatever follows it in the file.
    p.dialogs.confirmAnswer = true;
    p.dialogs.answers << path;
    p.item("Save")->trigger();
    const QByteArray after = bytesOf(path);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.mid(143 * 128), before.mid(143 * 128));
    KeySnapshot read;
    KeyFileReader reader;
    QVERIFY(reader.read(path, read));
    QVERIFY(sameKey(read, p.key()));
}

void TestKeyCommands::failedSaveIsReported()
{
    QTemporaryDir dir;
    Program p;
    p.dialogs.answers << dir.filePath(QStringLiteral("missing/folder/key"));
    p.item("Save")->trigger();
    QCOMPARE(p.messages.shown.size(), 1);
    // The message names the file as it would have been written, with the extension added to the
    // chosen name.
    QVERIFY(p.messages.shown.first().contains(QStringLiteral("key.crk")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing/folder/key.crk"))));
}

void TestKeyCommands::brokenFileIsRefusedWhole_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("too short") << fixture("short.crk");
    QTest::newRow("length over 126") << fixture("badlength.crk");
    QTest::newRow("not a key file") << fixture("notakey.crk");
    QTest::newRow("a folder") << QStringLiteral(QUILLMOOR_TEST_DATA);
    QTest::newRow("missing") << fixture("no such file.crk");
}

void TestKeyCommands::brokenFileIsRefusedWhole()
{
    QFETCH(QString, path);
    Program p;
    p.dialogs.answers << path;
    p.item("Load")->trigger();
    QCOMPARE(p.messages.shown.size(), 1);
    QVERIFY2(p.messages.shown.first().contains(QDir::toNativeSeparators(path)),
             qPrintable(p.messages.shown.first()));
    // Compares the key as a whole, so a file that turns bad part-way through must not have left
    // its earlier entries behind.
    QVERIFY(sameKey(p.key(), defaultKey()));
    QVERIFY(p.main->keyCommands().pendingDefaultKeyPath().isEmpty());
}

void TestKeyCommands::cancelledDialogsChangeNothing()
{
    QTemporaryDir dir;
    Program p;
    // Gives the cancelled dialogs a name to lose; starting from an empty one, a reset would go
    // unnoticed.
    p.main->keyCommands().setDialogFileName(QStringLiteral("/somewhere/kept.crk"));
    p.item("Load")->trigger(); // no answer queued: cancelled
    p.item("Save")->trigger();
    QCOMPARE(p.dialogs.requests.size(), size_t(2));
    QCOMPARE(p.main->keyCommands().dialogFileName(), QStringLiteral("/somewhere/kept.crk"));
    QVERIFY(sameKey(p.key(), defaultKey()));
    QVERIFY(p.messages.shown.isEmpty());
}

void TestKeyCommands::loadRefreshesAndFocusesTheBar()
{
    Program p;
    const QString pair = p.key().column(0) + p.key().row(0);
    QTest::keyClicks(p.cipher(), pair);
    QCOMPARE(p.plain()->text(), defaultKey().cell(0));
    // The valid fixture holds "\u00e9" in its first cell.
    p.item("Keym")->trigger(); // hidden: the focus step is skipped, the rest goes on
    p.dialogs.answers << fixture("valid.crk");
    p.item("Load")->trigger();
    QCOMPARE(p.key().cell(0), QStringLiteral("\u00e9"));
    // Unlike the automatic load in tst_defaultkey.cpp, Load refreshes the plaintext even with the
    // Key window hidden. The expected text is worked out with the new key, because its labels may
    // place the typed pair elsewhere than cell 0.
    QCOMPARE(p.plain()->text(), decipher(pair, p.key()));
    // Window activation can arrive through the event loop, so this is polled.
    QTRY_COMPARE(QApplication::activeWindow(), p.main.get());
}

void TestKeyCommands::newEmptiesKeyAndPanes()
{
    Program p;
    QTest::keyClicks(p.plain(), QStringLiteral("text"));
    // Closed so that New has a window to bring back; the visibility check at the end would
    // otherwise pass without Reset Windows.
    p.windows().input().close();
    p.item("New")->trigger();
    QCOMPARE(p.plain()->text(), QString());
    QCOMPARE(p.cipher()->text(), QString());
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        QCOMPARE(p.key().cell(n), QString());
    }
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        QCOMPARE(p.key().column(i), QString());
        QCOMPARE(p.key().row(i), QString());
    }
    // Reset Windows ran.
    QVERIFY(p.windows().input().isVisible());
    QVERIFY(p.item("Inputm")->isChecked());
}

QTEST_MAIN(TestKeyCommands)
#include "tst_keycommands.moc"
