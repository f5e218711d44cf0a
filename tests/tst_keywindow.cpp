/*
 * Drives the key window of a running program with synthetic keys, pastes and direct calls, then
 * checks the key it holds, where the focus goes and what the other windows show. Each test builds
 * its own `Program` and so starts from the default key. Two rules run through the tests: a key
 * typed in a cell moves the focus on at once, while a legend entry is first checked for repetition
 * and moves on if there is none. That check also creates and fills the error window, which is
 * looked up by name because it may not exist yet.
 */
#include "ProgramFixture.h"

#include "cipher/Cipher.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// A key that types `text`, as a keyboard layout with that character would.
void typeText(QWidget *box, const QString &text)
{
    // Key code 0 leaves the text as the one clue to what was typed. Both events go straight to
    // `box`, so the release arrives there even if the press has moved the focus elsewhere.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(box, &release);
}

} // namespace

// Qt Test pairs a test with its table by name, as `tooltips` with `tooltips_data`, and runs it
// once per row. Renaming one without the other leaves QFETCH without data.
class TestKeyWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreenWarnings(); }
    void boxesAndDefaultKey();
    void tooltips_data();
    void tooltips();
    void tabOrderRunsLegendsThenCells();
    void typingRunsThroughTheCells_data();
    void typingRunsThroughTheCells();
    void boxesRefuseWhatTheCodePageCannotHold();
    void cellChangeReDeciphersOnCiphertextSide();
    void closingOnlyHides();
    void legendRepetitionIsReported();
    void keyboardTypesAKeyInOneRun();
    void legendsRunOnWithoutRepetition_data();
    void legendsRunOnWithoutRepetition();
    void errorWindowLifetime();
};

void TestKeyWindow::boxesAndDefaultKey()
{
    Program p;
    KeyWindow &k = p.key();
    QCOMPARE(k.windowTitle(), QStringLiteral("Key"));
    QCOMPARE(k.size(), QSize(192, 192));
    // 11 column legends, 11 row legends and 11 * 11 = 121 cells make 143.
    QCOMPARE(k.findChildren<KeyBox *>().size(), 143);
    struct Box {
        const char *name;
        QPoint pos;
        QColor text;
    };
    // The boxes stand 16 pixels apart, with the legends in the first row and column. Cell n lies
    // at x = 16 + 16 * (n % 11), y = 16 + 16 * (n / 11): a(12) is column 1 of row 1, so (32, 32),
    // and a(120) is column 10 of row 10, so (176, 176).
    const Box boxes[] = {
        {"x(0)", {16, 0}, QColor(0, 255, 0)},      {"x(10)", {176, 0}, QColor(0, 255, 0)},
        {"y(0)", {0, 16}, QColor(0, 255, 0)},      {"y(10)", {0, 176}, QColor(0, 255, 0)},
        {"a(0)", {16, 16}, QColor(255, 0, 0)},     {"a(12)", {32, 32}, QColor(255, 0, 0)},
        {"a(120)", {176, 176}, QColor(255, 0, 0)},
    };
    for (const Box &b : boxes) {
        auto *box = k.findChild<KeyBox *>(QString::fromLatin1(b.name));
        QVERIFY2(box, b.name);
        QCOMPARE(box->pos(), b.pos);
        QCOMPARE(box->size(), QSize(17, 19));
        QCOMPARE(box->palette().color(QPalette::Text), b.text);
    }
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        QCOMPARE(k.cell(n), defaultKey().cell(n));
    }
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        QCOMPARE(k.column(i), defaultKey().column(i));
        QCOMPARE(k.row(i), defaultKey().row(i));
    }
}

void TestKeyWindow::tooltips_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("tooltip");
    // Box names count from 0, tooltips from 1. A cell shows its running number, then its column
    // and row: a(11) is number 12, with 11 % 11 = 0 giving x1 and 11 / 11 = 1 giving y2.
    QTest::newRow("x(0)") << "x(0)"
                          << "x1";
    QTest::newRow("x(10)") << "x(10)"
                           << "x11";
    QTest::newRow("y(10)") << "y(10)"
                           << "y11";
    QTest::newRow("a(0)") << "a(0)"
                          << "(1) x1 y1";
    QTest::newRow("a(11)") << "a(11)"
                           << "(12) x1 y2";
    QTest::newRow("a(120)") << "a(120)"
                            << "(121) x11 y11";
}

void TestKeyWindow::tooltips()
{
    QFETCH(QString, box);
    QFETCH(QString, tooltip);
    Program p;
    QCOMPARE(p.key().findChild<KeyBox *>(box)->toolTip(), tooltip);
}

void TestKeyWindow::tabOrderRunsLegendsThenCells()
{
    Program p;
    KeyWindow &k = p.key();
    QWidget *w = k.columnBox(0);
    QStringList order;
    for (int i = 0; i < 143; ++i) {
        order << w->objectName();
        w = w->nextInFocusChain();
    }
    // In the chain, 0 to 10 are column legends, 11 to 21 row legends and 22 to 142 cells. The
    // second and third slices straddle the seams at 10/11 and 21/22, where a wrong link would
    // show.
    QCOMPARE(order.mid(0, 2), (QStringList{"x(0)", "x(1)"}));
    QCOMPARE(order.mid(10, 3), (QStringList{"x(10)", "y(0)", "y(1)"}));
    QCOMPARE(order.mid(21, 3), (QStringList{"y(10)", "a(0)", "a(1)"}));
    QCOMPARE(order.last(), QStringLiteral("a(120)"));
}

void TestKeyWindow::typingRunsThroughTheCells_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("next");
    QTest::newRow("selected character replaced") << 5 << true << int(Qt::Key_Z) << "z"
                                                 << "a(6)";
    // With the cursor behind the "i" and nothing selected, a "z" would make the entry two
    // characters long, so it is refused. The focus moves on all the same, as it does for Enter
    // below.
    QTest::newRow("unselected: refused, focus moves") << 5 << false << int(Qt::Key_Z) << "i"
                                                      << "a(6)";
    QTest::newRow("last cell passes to x(0)") << 120 << true << int(Qt::Key_Q) << "q"
                                              << "x(0)";
    QTest::newRow("Backspace deletes the selection") << 7 << true << int(Qt::Key_Backspace) << ""
                                                     << "a(8)";
    QTest::newRow("Enter changes nothing") << 7 << true << int(Qt::Key_Return) << "s"
                                           << "a(8)";
}

void TestKeyWindow::typingRunsThroughTheCells()
{
    QFETCH(int, cell);
    QFETCH(bool, selected);
    QFETCH(int, key);
    QFETCH(QString, after);
    QFETCH(QString, next);
    Program p;
    KeyWindow &k = p.key();
    KeyBox *box = k.cellBox(cell);
    box->setFocus();
    if (selected) {
        box->selectAll();
    } else {
        box->deselect();
        box->setCursorPosition(1);
    }
    QTest::keyClick(box, Qt::Key(key));
    QCOMPARE(k.cell(cell), after);
    auto *nextBox = k.findChild<KeyBox *>(next);
    QCOMPARE(k.focusWidget(), nextBox);
    // The next box must have its first character selected, so that the following key replaces it.
    // selectionStart() gives -1 without a selection, so this also fails if the next box is empty.
    QCOMPARE(nextBox->selectionStart(), 0);
    QCOMPARE(nextBox->selectedText(), nextBox->text().left(1));
}

void TestKeyWindow::boxesRefuseWhatTheCodePageCannotHold()
{
    Program p;
    KeyBox *box = p.key().cellBox(3);
    box->selectAll();
    // A refused character must not cost the old entry, even though that entry is selected: the
    // default "a" has to survive.
    typeText(box, QStringLiteral("\u03a9"));
    QCOMPARE(p.key().cell(3), QStringLiteral("a"));
    box->selectAll();
    // The euro sign lies outside Latin-1 too, so a plain test for codes up to 255 would wrongly
    // refuse it.
    typeText(box, QStringLiteral("\u20ac"));
    QCOMPARE(p.key().cell(3), QStringLiteral("\u20ac"));

    QGuiApplication::clipboard()->setText(QStringLiteral("\u03a9"));
    box->selectAll();
    box->paste();
    QCOMPARE(p.key().cell(3), QStringLiteral("\u20ac"));
    // Both characters are allowed singly, but together they exceed one character. The paste is
    // refused whole, not cut down to "x".
    QGuiApplication::clipboard()->setText(QStringLiteral("xy"));
    box->selectAll();
    box->paste();
    QCOMPARE(p.key().cell(3), QStringLiteral("\u20ac"));

    // A longer text that a key file put there stays whole, and can be shortened, but a typed
    // character is refused as long as it would leave more than one.
    p.key().setCell(4, QStringLiteral("long entry"));
    QCOMPARE(p.key().cell(4), QStringLiteral("long entry"));
    KeyBox *longBox = p.key().cellBox(4);
    // The cursor stands behind the last of 10 characters. Backspace leaves 9, still more than one,
    // but an edit that shortens the text is let through.
    longBox->setCursorPosition(10);
    QTest::keyClick(longBox, Qt::Key_Backspace);
    QCOMPARE(p.key().cell(4), QStringLiteral("long entr"));
    // Selecting 8 characters from index 1 leaves the "l" outside, so typing "z" would give "lz".
    // That is still two characters, so the text stays as it was.
    longBox->setSelection(1, 8);
    QTest::keyClicks(longBox, QStringLiteral("z"));
    QCOMPARE(p.key().cell(4), QStringLiteral("long entr"));
}

void TestKeyWindow::cellChangeReDeciphersOnCiphertextSide()
{
    Program p;
    const KeySnapshot &k = defaultKey();
    // A ciphertext pair is a column legend followed by a row legend. Column 1 with row 0 names
    // cell 0 * 11 + 1 = 1 and column 2 with row 0 names cell 2, which hold "e" and "t". Taking the
    // pairs from the key keeps the test independent of the legend characters.
    QTest::keyClicks(p.cipher(), k.column(1) + k.row(0) + k.column(2) + k.row(0));
    QCOMPARE(p.plain()->text(), QStringLiteral("et"));
    KeyBox *box = p.key().cellBox(1);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_X);
    QCOMPARE(p.plain()->text(), QStringLiteral("xt"));
    // Editing the key must not switch the active side: the ciphertext remains the text from which
    // the plaintext is worked out.
    QVERIFY(p.side() == Side::Ciphertext);
}

void TestKeyWindow::closingOnlyHides()
{
    Program p;
    KeyWindow &k = p.key();
    QVERIFY(k.isVisible());
    QVERIFY(p.item("Keym")->isChecked());
    k.setCell(0, QStringLiteral("Q"));
    // close() returns false because the window does not accept being closed; it hides and unchecks
    // its item instead.
    QVERIFY(!k.close());
    QVERIFY(!k.isVisible());
    QVERIFY(!p.item("Keym")->isChecked());
    // The hidden grid is still the key.
    QCOMPARE(&p.key(), &k);
    QCOMPARE(decipher(k.column(0) + k.row(0), k), QStringLiteral("Q"));
}

namespace {

QWidget *errorWindow()
{
    // Null means that no error window exists, which lets the tests tell a destroyed window from a
    // hidden one.
    return topLevel(QStringLiteral("errorm"));
}

QString reportText()
{
    // Call this once a check has created the error window, since the lookup result is used
    // directly. It reads a hidden window as well.
    return errorWindow()->findChild<QPlainTextEdit *>(QStringLiteral("Text1"))->toPlainText();
}

} // namespace

void TestKeyWindow::legendRepetitionIsReported()
{
    Program p;
    KeyWindow &k = p.key();
    QVERIFY(!errorWindow());
    // Column 6 is set by a call and column 2 by the keyboard, so column 2 is the one checked and
    // is named first. Indexes 2 and 6 appear in the report as X- 3 and X- 7.
    k.setColumn(6, QStringLiteral("Q"));
    k.columnBox(2)->setFocus();
    k.columnBox(2)->selectAll();
    QTest::keyClicks(k.columnBox(2), QStringLiteral("Q"));
    QVERIFY(errorWindow() && errorWindow()->isVisible());
    QCOMPARE(reportText(), QStringLiteral("( 1) X- 3 (Q) duplicate of X- 7 (Q) "));
    // The focus stays, so the next key released there checks again.
    QCOMPARE(k.focusWidget(), k.columnBox(2));
}

void TestKeyWindow::keyboardTypesAKeyInOneRun()
{
    // A keyboard sends each event to whichever box has the focus at that moment: a release
    // arrives in the box that the press moved the focus to.
    Program p;
    KeyWindow &k = p.key();
    // The receiver is looked up again for each event. `QTest::keyClick` would send press and
    // release to the same box and miss the case tested here.
    const auto press = [&k](Qt::Key key, const QString &text, Qt::KeyboardModifiers mods) {
        QTest::sendKeyEvent(QTest::Press, k.focusWidget(), key, text, mods);
    };
    const auto release = [&k](Qt::Key key, const QString &text, Qt::KeyboardModifiers mods) {
        QTest::sendKeyEvent(QTest::Release, k.focusWidget(), key, text, mods);
    };
    KeyBox *last = k.cellBox(120);
    last->setFocus();
    last->selectAll();
    press(Qt::Key_Q, QStringLiteral("q"), Qt::NoModifier);
    release(Qt::Key_Q, QStringLiteral("q"), Qt::NoModifier);
    QCOMPARE(k.cell(120), QStringLiteral("q"));
    // The release of q landed in x(0) without being an entry there, so x(0) must keep both the
    // focus and its selected text.
    QCOMPARE(k.focusWidget(), k.columnBox(0));
    QCOMPARE(k.columnBox(0)->selectedText(), k.column(0));

    // Capitals into the column legend: Shift goes down in one box and comes up in the next.
    const QString capitals = QStringLiteral("BDEFHIJKLNQ"); // none of them in either legend yet
    // A repeated letter would hold the focus in its box, and the letters after it would end up in
    // the wrong places.
    for (QChar c : capitals) {
        // Qt's key codes for A to Z equal the character codes, so a capital converts directly.
        const auto key = Qt::Key(c.unicode());
        press(Qt::Key_Shift, QString(), Qt::ShiftModifier);
        press(key, QString(c), Qt::ShiftModifier);
        release(key, QString(c), Qt::ShiftModifier);
        release(Qt::Key_Shift, QString(), Qt::NoModifier);
    }
    for (int c = 0; c < KeyGrid::kSide; ++c) {
        QCOMPARE(k.column(c), capitals.mid(c, 1));
    }
    QCOMPARE(k.focusWidget(), k.rowBox(0));
}

void TestKeyWindow::legendsRunOnWithoutRepetition_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("next");
    // The rows cover a step inside each legend and both seams, from columns to rows and from rows
    // to cells.
    QTest::newRow("x(3) to x(4)") << "x(3)"
                                  << "x(4)";
    QTest::newRow("x(10) to y(0)") << "x(10)"
                                   << "y(0)";
    QTest::newRow("y(4) to y(5)") << "y(4)"
                                  << "y(5)";
    QTest::newRow("y(10) to a(0)") << "y(10)"
                                   << "a(0)";
}

void TestKeyWindow::legendsRunOnWithoutRepetition()
{
    QFETCH(QString, box);
    QFETCH(QString, next);
    Program p;
    KeyWindow &k = p.key();
    // With the ciphertext side active, a legend edit re-deciphers at once.
    QTest::keyClicks(p.cipher(), k.column(3) + k.row(0));
    QCOMPARE(p.plain()->text(), k.cell(3));
    auto *legend = k.findChild<KeyBox *>(box);
    legend->selectAll();
    QTest::keyClicks(legend, QStringLiteral("Z")); // Z stands in no legend
    auto *nextBox = k.findChild<KeyBox *>(next);
    QCOMPARE(k.focusWidget(), nextBox);
    QCOMPARE(nextBox->selectedText(), nextBox->text().left(1));
    // Only in the x(3) row is the edited legend one that the ciphertext was built from, so the
    // expected text is worked out from the current key instead of being written down.
    QCOMPARE(p.plain()->text(), decipher(p.cipher()->text(), k));
    // The check created the error window, hidden and empty.
    QVERIFY(errorWindow() && !errorWindow()->isVisible());
    QCOMPARE(reportText(), QString());
}

void TestKeyWindow::errorWindowLifetime()
{
    Program p;
    KeyWindow &k = p.key();
    // After New every legend is empty, and empty boxes are equal.
    p.item("New")->trigger();
    // x(0) is already empty, so Delete removes nothing, yet the key still sets off the check. x(0)
    // then equals the other 21 of the 22 legends, which gives the last entry its number.
    QTest::keyClick(k.columnBox(0), Qt::Key_Delete);
    const QString report = reportText();
    QVERIFY(report.startsWith(QStringLiteral("( 1) X- 1 () duplicate of Y- 1 () ( 2) X- 1 () "
                                             "duplicate of X- 2 () ( 3) X- 1 () duplicate of "
                                             "Y- 2 () ")));
    QVERIFY(report.endsWith(QStringLiteral("( 21) X- 1 () duplicate of Y- 11 () ")));
    QWidget *shown = errorWindow();
    QVERIFY(shown->isVisible());
    // A check without repetition empties the report but leaves the window shown.
    k.setColumn(0, QStringLiteral("A"));
    // The Delete has to leave the "A" standing: emptied again, x(0) would repeat the other empty
    // legends and the report would not be empty.
    QTest::keyClick(k.columnBox(0), Qt::Key_Delete);
    QVERIFY(shown->isVisible());
    QCOMPARE(reportText(), QString());
    // "Close" hides; the close box destroys, and the next check makes a new, hidden one.
    shown->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    QVERIFY(!shown->isVisible());
    QCOMPARE(errorWindow(), shown);
    // `shown` must not be used after this, as its window is gone; the lookup by name takes over.
    shown->close();
    QVERIFY(!errorWindow());
    QTest::keyClick(k.columnBox(0), Qt::Key_Delete);
    QVERIFY(errorWindow() && !errorWindow()->isVisible());
}

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestKeyWindow)
#include "tst_keywindow.moc"
