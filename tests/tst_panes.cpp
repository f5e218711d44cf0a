/*
 * Drives the cipher program through its panes and menu items with simulated keys, then checks the
 * panes, the typing timer, the message list and the output files. Two paths are exercised: a key
 * released in the plaintext pane starts a single timer whose firing enciphers, while a change on
 * the ciphertext side deciphers at once. The side that was last active decides which path may run,
 * so many tests set it by pressing a key in a pane. Every test but the last builds its own
 * Program, so no pane text, timer or checked item carries over.
 */
#include "ProgramFixture.h"

#include "cipher/Cipher.h"
#include "cipher/PaneRoutines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Enciphering the same text twice gives different codes, so tests can't compare ciphertext with a
// fixed string. They decipher the pane with the program's key instead, which does not depend on
// what the plaintext pane shows.
QString deciphered(Program &p)
{
    return decipher(p.cipher()->text(), p.key());
}

// A file that can't be opened yields a marker rather than empty bytes, so it can't pass for an
// empty file in a comparison.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs the test in a fresh current directory, where the output files go.
struct InTempDir {
    // The members are built before this body runs, dir first and then old, so the former directory
    // is recorded before the switch.
    InTempDir() : old(QDir::currentPath()) { QDir::setCurrent(dir.path()); }
    // Leaves the folder before the member dir is destroyed and deletes it, since some platforms
    // refuse to remove a current directory. Tests declare this object ahead of Program, so the
    // program is destroyed first, still in the temporary folder.
    ~InTempDir() { QDir::setCurrent(old); }
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    QString old;
};

} // namespace

// Qt Test runs the private slots in order of declaration, with initTestCase ahead of them. A slot
// whose name ends in _data is not a test but fills the table for its namesake, which then runs
// once per row.
class TestPanes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreenWarnings(); }
    void typingEnciphersOncePaused();
    void typingDelay_data();
    void typingDelay();
    void keyPressCancelsPendingRun();
    void releaseInEmptyPaneEnciphersNothing();
    void anyReleasedKeyEnciphersAnew();
    void ciphertextKeyPressLeavesTimerButWinsTheSide();
    void typingInCiphertextDeciphersAtOnce();
    void caseItemTransitions_data();
    void caseItemTransitions();
    void caseItemOnCiphertextSide();
    void caseItemOnPlaintextSide();
    void encoderForcesCaseAndKeepsCaret();
    void refreshRoutinesPutCaretAtStart();
    void outputFilesHoldLatestResult();
    void unwritableOutputFileIsReportedOnce();
    void millionCharacterPanes();
    void caseForcing();
};

void TestPanes::typingEnciphersOncePaused()
{
    Program p;
    QTest::keyClicks(p.plain(), QStringLiteral("hello"));
    QVERIFY(p.side() == Side::Plaintext);
    QTimer *timer = p.windows().input().typingTimer();
    QVERIFY(timer->isActive());
    // Five characters give 5 * (5 + 1) = 30 ms, counted anew from the last key release.
    QCOMPARE(timer->interval(), 30);
    QTRY_VERIFY(!timer->isActive());
    QCOMPARE(deciphered(p), QStringLiteral("hello"));
    QCOMPARE(p.plain()->text(), QStringLiteral("hello"));
}

// The delay grows by 5 ms a character, as 5 * (length + 1), up to a ceiling of 65535. For 13,105
// characters that is 5 * 13,106 = 65530, and one character more lands exactly on the ceiling.
void TestPanes::typingDelay_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("delay");
    QTest::newRow("10 characters") << 10 << 55;
    QTest::newRow("13,105 characters") << 13105 << 65530;
    QTest::newRow("13,106 characters: the longest delay") << 13106 << 65535;
    QTest::newRow("200,000 characters stay there") << 200000 << 65535;
}

void TestPanes::typingDelay()
{
    QFETCH(int, length);
    QFETCH(int, delay);
    Program p;
    p.plain()->setText(QString(length, QLatin1Char('e')));
    // setText starts no timer; the release of End does, without altering the text length.
    QTest::keyClick(p.plain(), Qt::Key_End);
    QCOMPARE(p.windows().input().typingDelay(), delay);
    QCOMPARE(p.windows().input().typingTimer()->interval(), delay);
    QVERIFY(p.windows().input().typingTimer()->isActive());
}

void TestPanes::keyPressCancelsPendingRun()
{
    Program p;
    QTest::keyClicks(p.plain(), QStringLiteral("abc"));
    QVERIFY(p.windows().input().typingTimer()->isActive());
    // Only a press, with no release: the press stops the timer, and a release would start it
    // again.
    QTest::keyPress(p.plain(), Qt::Key_Shift);
    QVERIFY(!p.windows().input().typingTimer()->isActive());
    // Three characters had set a delay of 20 ms, so a run that was still pending would have fired
    // by now.
    QTest::qWait(60);
    QCOMPARE(p.cipher()->text(), QString());
}

void TestPanes::releaseInEmptyPaneEnciphersNothing()
{
    Program p;
    QTest::keyClicks(p.plain(), QStringLiteral("ab"));
    QTRY_VERIFY(!p.cipher()->text().isEmpty());
    const QString before = p.cipher()->text();
    QTest::keyClick(p.plain(), Qt::Key_Backspace);
    // The first Backspace leaves one letter and its release starts the timer again. This press
    // cancels that run, and the release finds an empty pane and starts none, so the old ciphertext
    // stays.
    QTest::keyClick(p.plain(), Qt::Key_Backspace);
    QCOMPARE(p.plain()->text(), QString());
    QVERIFY(!p.windows().input().typingTimer()->isActive());
    QTest::qWait(30);
    QCOMPARE(p.cipher()->text(), before);
}

void TestPanes::anyReleasedKeyEnciphersAnew()
{
    Program p;
    const QString text = QStringLiteral("the same plaintext, enciphered twice");
    // A pasted text enciphers nothing until a key is released in the pane.
    p.plain()->setText(text);
    // The 36 characters would mean a delay of 185 ms, so 250 ms is enough to show that no run was
    // started.
    QTest::qWait(250);
    QCOMPARE(p.cipher()->text(), QString());
    QTest::keyClick(p.plain(), Qt::Key_Right);
    QTRY_VERIFY(!p.cipher()->text().isEmpty());
    const QString first = p.cipher()->text();
    QTest::keyClick(p.plain(), Qt::Key_Left);
    // The text is unchanged, so only a fresh choice of codes can make the ciphertext differ from
    // the first.
    QTRY_VERIFY(p.cipher()->text() != first);
    QCOMPARE(deciphered(p), text);
}

void TestPanes::ciphertextKeyPressLeavesTimerButWinsTheSide()
{
    Program p;
    QTest::keyClicks(p.plain(), QStringLiteral("abc"));
    QTimer *timer = p.windows().input().typingTimer();
    QVERIFY(timer->isActive());
    // An editing key, though it finds nothing to delete.
    QTest::keyClick(p.cipher(), Qt::Key_Backspace);
    QVERIFY(p.side() == Side::Ciphertext);
    QVERIFY(timer->isActive());
    QTRY_VERIFY(!timer->isActive());
    // The firing found the plaintext side inactive: nothing was enciphered.
    QCOMPARE(p.cipher()->text(), QString());
}

void TestPanes::typingInCiphertextDeciphersAtOnce()
{
    Program p;
    const KeySnapshot &k = defaultKey();
    // Cells 27, 28 and 29 hold A, B and C: columns 5 to 7 of row 2.
    const auto pair = [&k](int n) {
        return k.column(n % 11) + k.row(n / 11);
    };
    // The second pair is typed row first, the first one column first: either order names the same
    // cell, and the space between pairs is skipped.
    QTest::keyClicks(p.cipher(), pair(27) + QLatin1Char(' ') + k.row(2) + k.column(6));
    QCOMPARE(p.plain()->text(), QStringLiteral("AB"));
    QCOMPARE(p.plain()->caret(), 0);
    p.item("alllower")->trigger();
    QCOMPARE(p.plain()->text(), QStringLiteral("ab"));
    // Moves the caret to the end so that the new pair follows the existing codes. Its C then
    // arrives as c because the lower-case item is still checked.
    QTest::keyClick(p.cipher(), Qt::Key_End);
    QTest::keyClicks(p.cipher(), pair(29));
    QCOMPARE(p.plain()->text(), QStringLiteral("abc"));
}

// At most one of the two items is checked: clicking the checked one clears it, clicking the other
// moves the check.
void TestPanes::caseItemTransitions_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<bool>("lower");
    QTest::newRow("none, upper") << QStringList{"allcap"} << true << false;
    QTest::newRow("none, lower") << QStringList{"alllower"} << false << true;
    QTest::newRow("upper, upper") << QStringList{"allcap", "allcap"} << false << false;
    QTest::newRow("upper, lower") << QStringList{"allcap", "alllower"} << false << true;
    QTest::newRow("lower, upper") << QStringList{"alllower", "allcap"} << true << false;
    QTest::newRow("lower, lower") << QStringList{"alllower", "alllower"} << false << false;
}

void TestPanes::caseItemTransitions()
{
    QFETCH(QStringList, clicks);
    QFETCH(bool, upper);
    QFETCH(bool, lower);
    Program p;
    p.cipher()->setText(QStringLiteral("C0"));
    for (const QString &name : clicks) {
        p.item(name)->trigger();
    }
    QCOMPARE(p.item("allcap")->isChecked(), upper);
    QCOMPARE(p.item("alllower")->isChecked(), lower);
    // Each click lengthens the ciphertext by one space.
    QCOMPARE(p.cipher()->text(), QStringLiteral("C0") + QString(clicks.size(), QLatin1Char(' ')));
}

void TestPanes::caseItemOnCiphertextSide()
{
    Program p;
    const KeySnapshot &k = defaultKey();
    QString pairs;
    for (int n : {1, 2, 3}) { // e t a
        pairs += k.column(n) + k.row(0);
    }
    QTest::keyClicks(p.cipher(), pairs);
    QCOMPARE(p.plain()->text(), QStringLiteral("eta"));
    p.item("allcap")->trigger();
    QCOMPARE(p.plain()->text(), QStringLiteral("ETA"));
    // Clearing the item brings the small letters back because the plaintext is deciphered again
    // from the ciphertext, not converted from the capitals on show.
    p.item("allcap")->trigger();
    QCOMPARE(p.plain()->text(), QStringLiteral("eta"));
}

void TestPanes::caseItemOnPlaintextSide()
{
    Program p;
    QTest::keyClicks(p.plain(), QStringLiteral("Hello World"));
    QTRY_VERIFY(!p.cipher()->text().isEmpty());
    const QString cipher = p.cipher()->text();
    p.plain()->setCaret(4);
    p.item("alllower")->trigger();
    QCOMPARE(p.plain()->text(), QStringLiteral("hello world"));
    QCOMPARE(p.plain()->caret(), 4);
    // Not re-enciphered: the same codes plus the appended space.
    QCOMPARE(p.cipher()->text(), cipher + QLatin1Char(' '));
}

void TestPanes::encoderForcesCaseAndKeepsCaret()
{
    Program p;
    p.item("allcap")->trigger();
    QTest::keyClicks(p.plain(), QStringLiteral("abcd"));
    p.plain()->setCaret(2);
    // The press cancels the run left over from typing, and the release starts a new one with the
    // caret already at 2. That run rewrites the pane in capitals and must put the caret back.
    QTest::keyClick(p.plain(), Qt::Key_Shift);
    QTRY_VERIFY(!p.windows().input().typingTimer()->isActive());
    QCOMPARE(p.plain()->text(), QStringLiteral("ABCD"));
    QCOMPARE(p.plain()->caret(), 2);
    QCOMPARE(deciphered(p), QStringLiteral("ABCD"));
}

void TestPanes::refreshRoutinesPutCaretAtStart()
{
    Program p;
    QTest::keyClicks(p.plain(), QStringLiteral("some text"));
    QTRY_VERIFY(!p.cipher()->text().isEmpty());
    QCOMPARE(p.plain()->caret(), 9);
    p.windows().paneRoutines().refreshActivePane();
    QCOMPARE(p.plain()->text(), QStringLiteral("some text"));
    QCOMPARE(p.plain()->caret(), 0);

    // On the ciphertext side refreshPlaintextPane still re-sets the plaintext pane only.
    QTest::keyClick(p.cipher(), Qt::Key_End);
    const QString cipher = p.cipher()->text();
    p.plain()->setCaret(3);
    p.windows().paneRoutines().refreshPlaintextPane();
    QCOMPARE(p.plain()->caret(), 0);
    QCOMPARE(p.cipher()->text(), cipher);
}

void TestPanes::outputFilesHoldLatestResult()
{
    InTempDir dir;
    Program p;
    QAction *outtt = p.item("outtt");
    QVERIFY(!outtt->isChecked());
    outtt->trigger();
    outtt->trigger();
    QVERIFY(!outtt->isChecked());
    outtt->trigger();
    QVERIFY(outtt->isChecked());

    p.plain()->setText(QStringLiteral("caf\u00e9"));
    QTest::keyClick(p.plain(), Qt::Key_End);
    QTRY_VERIFY(!p.cipher()->text().isEmpty());
    // The file is read without further waiting, so it has to be written in the same timer run that
    // fills the pane.
    QCOMPARE(fileBytes(dir.path(QStringLiteral("encode.txt"))),
             p.cipher()->text().toLatin1() + "\r\n");

    QTest::keyClick(p.cipher(), Qt::Key_End);
    QTest::keyClicks(p.cipher(), QStringLiteral(" "));
    // Files are Latin-1, so the accented letter is the single byte E9. Each result replaces the
    // former content, as the bare line end after clearing the pane shows.
    QCOMPARE(fileBytes(dir.path(QStringLiteral("decode.txt"))), QByteArray("caf\xe9\r\n"));
    p.cipher()->setText(QString());
    QCOMPARE(fileBytes(dir.path(QStringLiteral("decode.txt"))), QByteArray("\r\n"));
    QVERIFY(p.messages.shown.isEmpty());
}

void TestPanes::unwritableOutputFileIsReportedOnce()
{
    InTempDir dir;
    // A folder where the file should go: it can be neither created nor replaced.
    QVERIFY(QDir(dir.dir.path()).mkdir(QStringLiteral("decode.txt")));
    Program p;
    p.item("outtt")->trigger();
    // With the ciphertext side active, setText alone deciphers and so tries to write the file.
    p.windows().paneRoutines().setSide(Side::Ciphertext);
    p.cipher()->setText(QStringLiteral("C0"));
    QCOMPARE(p.messages.shown.size(), 1);
    QVERIFY(p.messages.shown.first().contains(QStringLiteral("\"decode.txt\"")));
    QVERIFY(!p.item("outtt")->isChecked());
    // The failed write has unchecked the item, so this second result attempts no file and adds no
    // message.
    p.cipher()->setText(QStringLiteral("C0R0"));
    QCOMPARE(p.messages.shown.size(), 1);
    // The panes went on working.
    QCOMPARE(p.plain()->text().size(), 2);
}

void TestPanes::millionCharacterPanes()
{
    Program p;
    const QString sample = QStringLiteral("a long text without an end in sight. ");
    QString plain;
    // The sample has 37 characters, so the loop ends at 27,028 copies, or 1,000,036 characters.
    while (plain.size() < 1000000) {
        plain += sample;
    }
    p.plain()->setText(plain);
    QTest::keyClick(p.plain(), Qt::Key_Home);
    QCOMPARE(p.windows().input().typingDelay(), InputWindow::kMaxDelay);
    // Called directly, since waiting for the timer would take over a minute.
    p.windows().paneRoutines().encipherPlaintext();
    QVERIFY(p.cipher()->text().size() > 2000000);
    QCOMPARE(deciphered(p), plain);

    // Deciphering a pane of millions of characters fills the plaintext pane whole.
    p.plain()->setText(QString());
    QTest::keyClick(p.cipher(), Qt::Key_End);
    QTest::keyClick(p.cipher(), Qt::Key_Space);
    QCOMPARE(p.plain()->text(), plain);
}

// The two flags ask for upper and lower case in that order; accented letters are converted too,
// and with neither set the text comes back as it was.
void TestPanes::caseForcing()
{
    QCOMPARE(forceCase(QStringLiteral("Ab\u00e9"), true, false), QStringLiteral("AB\u00c9"));
    QCOMPARE(forceCase(QStringLiteral("Ab\u00c9"), false, true), QStringLiteral("ab\u00e9"));
    QCOMPARE(forceCase(QStringLiteral("Ab"), false, false), QStringLiteral("Ab"));
}

// The Q_OBJECT class is defined in a source file, not a header, so its moc output must be included
// here after the class.
QTEST_MAIN(TestPanes)
#include "tst_panes.moc"
