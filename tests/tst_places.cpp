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
};

void TestPlaces::readmeBesideTheProgramOrInstalled_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("build folder") << true << false << "bin/README.md";
    QTest::newRow("installed") << false << true << "share/quillmoor/README.md";
    QTest::newRow("both: the one beside wins") << true << true << "bin/README.md";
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
    QCOMPARE(defaultKeyPaths(QStringLiteral("/opt/q/bin")),
             QStringList({QStringLiteral("/opt/q/bin/default.crk"),
                          config.path() + QStringLiteral("/Quillmoor/default.crk")}));
}

QTEST_GUILESS_MAIN(TestPlaces)
#include "tst_places.moc"
