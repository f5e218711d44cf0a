/*
 * Checks which paths are picked for the README, the default key and the folder in which file
 * dialogs open. The tests build temporary directory trees, call the path functions and compare the
 * results. Where the answer depends on the user's configuration folder, a test first sets
 * XDG_CONFIG_HOME and the application name, because both are part of the expected path. They are
 * settings of the whole process, so each such test sets them itself.
 */
#include "base/Places.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestPlaces : public QObject
{
    Q_OBJECT
private slots:
    void readmeBesideTheProgramOrInstalled_data();
    void readmeBesideTheProgramOrInstalled();
    void defaultKeyBesideTheProgramThenInTheUsersConfiguration();
    void dialogsStartWhereTheUserCanWrite_data();
    void dialogsStartWhereTheUserCanWrite();
};

void TestPlaces::readmeBesideTheProgramOrInstalled_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("build folder") << true << false << "bin/README.md";
    QTest::newRow("installed") << false << true << "share/quillmoor/README.md";
    QTest::newRow("both: the one beside wins") << true << true << "bin/README.md";
    // With no README in either place the path beside the program is still returned, so getting a
    // path does not mean that the file exists.
    QTest::newRow("neither") << false << false << "bin/README.md";
}

// A prefix laid out as the install rules lay it out: bin/ and share/quillmoor/.
void TestPlaces::readmeBesideTheProgramOrInstalled()
{
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    QFETCH(QString, expected);
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    const QDir root(prefix.path());
    QVERIFY(root.mkpath(QStringLiteral("bin")));
    QVERIFY(root.mkpath(QStringLiteral("share/quillmoor")));
    // Creates an empty file under the prefix and tells whether it could be opened; f closes when
    // it goes out of scope.
    const auto touch = [&](const QString &path) {
        QFile f(root.filePath(path));
        return f.open(QIODevice::WriteOnly);
    };
    if (beside) {
        QVERIFY(touch(QStringLiteral("bin/README.md")));
    }
    if (installed) {
        QVERIFY(touch(QStringLiteral("share/quillmoor/README.md")));
    }
    QCOMPARE(readmePath(root.filePath(QStringLiteral("bin"))), root.filePath(expected));
}

// The README tells users to put their key in ~/.config/Quillmoor/default.crk.
void TestPlaces::defaultKeyBesideTheProgramThenInTheUsersConfiguration()
{
    QTemporaryDir config;
    QVERIFY(config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmoor"));
    // Lists compare element by element, so this also fixes the order: the program's folder comes
    // first. The test creates neither file, yet both paths are listed.
    QCOMPARE(defaultKeyPaths(QStringLiteral("/opt/q/bin")),
             QStringList({QStringLiteral("/opt/q/bin/default.crk"),
                          config.path() + QStringLiteral("/Quillmoor/default.crk")}));
}

void TestPlaces::dialogsStartWhereTheUserCanWrite_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("kept");
    // A build folder is the user's own.
    QTest::newRow("writable program folder") << QString() << true;
    // Not writable even for root, as an installed program's folder is not for its users.
    QTest::newRow("read-only program folder") << QStringLiteral("/proc/self") << false;
    QTest::newRow("program folder gone") << QStringLiteral("/nonexistent/bin") << false;
}

// Save and Load of an installed program start where its default key is looked for, which the
// dialog then can write to.
void TestPlaces::dialogsStartWhereTheUserCanWrite()
{
    QFETCH(QString, program);
    QFETCH(bool, kept);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // An empty program stands for the temporary home, whose path is not known when the data rows
    // are built.
    if (program.isEmpty()) {
        program = home.path();
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmoor"));
    const QString folder = dialogFolder(program);
    const QString config = home.filePath(QStringLiteral("config/Quillmoor"));
    QCOMPARE(folder, kept ? program : config);
    QVERIFY(defaultKeyPaths(program).contains(QDir(folder).filePath(QStringLiteral("default.crk"))));
    QFile saved(QDir(folder).filePath(QStringLiteral("key.crk")));
    // The test never creates config/Quillmoor, and QFile does not make missing parent folders. In
    // the rows that fall back to it, this open succeeds only if the calls above made the folder.
    QVERIFY2(saved.open(QIODevice::WriteOnly), qPrintable(saved.errorString()));
}

QTEST_GUILESS_MAIN(TestPlaces)
#include "tst_places.moc"
