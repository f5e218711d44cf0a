/*
 * Checks the automatic load of default.crk that follows start-up: a test lays out the files,
 * constructs Program, and its timer then picks up the key while the event loop runs. A key beside
 * the program is preferred to one in the configuration folder, and an unusable file leaves the
 * built-in key in place without a message. The cases share those two paths on disk, so cleanup
 * clears both after each data row.
 */
#include "ProgramFixture.h"

#include "cipher/Cipher.h"
#include "key/KeyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString defaultPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("default.crk"));
}

QString fixture(const char *name)
{
    return QStringLiteral(QUILLMOOR_TEST_DATA "/") + QLatin1String(name);
}

// The user's configuration folder for the program, kept inside the test's own folder.
QString configPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("default.crk"));
}

bool isDefaultKey(const KeyGrid &k)
{
    // Cells and row labels decide the answer; column labels are not compared.
    return KeySnapshot(k).cells == defaultKey().cells && KeySnapshot(k).rows == defaultKey().rows;
}

} // namespace

class TestDefaultKey : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        quietOffscreenWarnings();
        QVERIFY(m_config.isValid());
        // Set before configPath() is first called: on Unix, QStandardPaths takes the configuration
        // root from this variable, and without it the tests would write and delete default.crk in
        // the user's real folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QVERIFY(QDir().mkpath(QFileInfo(configPath()).path()));
    }
    void cleanup()
    {
        QFile::remove(defaultPath());
        // remove() deletes a file and rmdir() an empty folder, so between them they clear both
        // kinds of default.crk that the tests create; the call that does not fit fails without
        // effect.
        QDir().rmdir(defaultPath());
        QFile::remove(configPath());
    }
    void loadsOnceShortlyAfterStart();
    void unusableDefaultChangesNothing_data();
    void unusableDefaultChangesNothing();
    void hiddenKeyWindowEndsTheLoadBeforeTheRefresh();
    void configurationFolderAfterTheProgramsFolder_data();
    void configurationFolderAfterTheProgramsFolder();

private:
    QTemporaryDir m_config;
};

void TestDefaultKey::loadsOnceShortlyAfterStart()
{
    QVERIFY(QFile::copy(fixture("valid.crk"), defaultPath()));
    Program p;
    QVERIFY(p.main->keyCommands().defaultKeyTimer()->isActive());
    // Polls while running the event loop, which the timer needs in order to fire.
    QTRY_COMPARE(p.key().cell(0), QStringLiteral("\u00e9"));
    QVERIFY(!p.main->keyCommands().defaultKeyTimer()->isActive());
    QVERIFY(p.main->keyCommands().pendingDefaultKeyPath().isEmpty());
    QVERIFY(p.main->keyCommands().dialogFileName().isEmpty());
    QVERIFY(p.messages.shown.isEmpty());

    // Never again by itself: New, hiding and showing the Key window keep the empty grid.
    p.item("New")->trigger();
    p.item("Keym")->trigger();
    p.item("Keym")->trigger();
    // Gives a timer restarted by those commands time to fire, which would fill the first cell
    // again.
    QTest::qWait(300);
    QCOMPARE(p.key().cell(0), QString());
    // The next Load asks for a file.
    p.item("Load")->trigger();
    QCOMPARE(p.dialogs.requests.size(), size_t(1));
}

void TestDefaultKey::unusableDefaultChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("none") << "none";
    QTest::newRow("a folder named default.crk") << "folder";
    QTest::newRow("a broken key file") << "broken";
}

void TestDefaultKey::unusableDefaultChangesNothing()
{
    QFETCH(QString, kind);
    if (kind == "folder") {
        QVERIFY(QDir().mkdir(defaultPath()));
    } else if (kind == "broken") {
        QVERIFY(QFile::copy(fixture("badlength.crk"), defaultPath()));
    }
    Program p;
    // Waits on the timer and not on the key: the grid should stay as it was, so a check of its
    // content would pass before the load had been tried.
    QTRY_VERIFY(!p.main->keyCommands().defaultKeyTimer()->isActive());
    QVERIFY(isDefaultKey(p.key()));
    QVERIFY(p.main->keyCommands().pendingDefaultKeyPath().isEmpty());
    QVERIFY(p.messages.shown.isEmpty());
    p.item("Load")->trigger();
    QCOMPARE(p.dialogs.requests.size(), size_t(1));
}

void TestDefaultKey::hiddenKeyWindowEndsTheLoadBeforeTheRefresh()
{
    QVERIFY(QFile::copy(fixture("valid.crk"), defaultPath()));
    Program p;
    p.item("Keym")->trigger();
    // A column label followed by a row label names a cell, so this pair deciphers to cell 0 under
    // the key in force when it is typed.
    const QString pair = p.key().column(0) + p.key().row(0);
    QTest::keyClicks(p.cipher(), pair);
    QCOMPARE(p.plain()->text(), defaultKey().cell(0));
    QTRY_COMPARE(p.key().cell(0), QStringLiteral("\u00e9"));
    QVERIFY(p.main->keyCommands().pendingDefaultKeyPath().isEmpty());
    // No refresh ran: the plaintext still shows what the old key gave.
    QCOMPARE(p.plain()->text(), defaultKey().cell(0));
}

void TestDefaultKey::configurationFolderAfterTheProgramsFolder_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<QString>("expected");
    QTest::newRow("only in the configuration folder") << false << "from the configuration folder";
    QTest::newRow("beside the program too: that one wins") << true << QStringLiteral("\u00e9");
}

void TestDefaultKey::configurationFolderAfterTheProgramsFolder()
{
    QFETCH(bool, beside);
    QFETCH(QString, expected);
    // A second key, told apart from the fixture by its first cell.
    KeySnapshot own;
    QVERIFY(KeyFileReader().read(fixture("valid.crk"), own));
    own.setCell(0, QStringLiteral("from the configuration folder"));
    QVERIFY(KeyFileWriter().write(configPath(), own));
    if (beside) {
        QVERIFY(QFile::copy(fixture("valid.crk"), defaultPath()));
    }
    Program p;
    QTRY_VERIFY(!p.main->keyCommands().defaultKeyTimer()->isActive());
    QCOMPARE(p.key().cell(0), expected);
    // Both files share this cell, since own differs from the fixture in cell 0 alone; it shows
    // that more of the key came in than the first cell.
    QCOMPARE(p.key().cell(1), QStringLiteral("\u20acuro"));
    QVERIFY(p.main->keyCommands().pendingDefaultKeyPath().isEmpty());
    QVERIFY(p.messages.shown.isEmpty());
    p.item("Load")->trigger();
    QCOMPARE(p.dialogs.requests.size(), size_t(1));
}

QTEST_MAIN(TestDefaultKey)
#include "tst_defaultkey.moc"
