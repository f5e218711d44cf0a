/*
 * Runs the random fill window and the diagnostic window inside a complete program and reads the
 * results from the key, the controls and the recorded messages. The ticked boxes decide which
 * characters a fill may draw. startFill() then either fills the whole grid before it returns or,
 * with the proc box ticked, starts a timer that draws one cell per tick. Tests that need exact
 * steps stop that timer and call fillNextCell() themselves. Closing a window discards it, so a
 * test has to fetch it again afterwards.
 */
#include "ProgramFixture.h"

#include "cipher/PaneRoutines.h"
#include "tools/DiagWindow.h"
#include "tools/RandomFillWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

namespace {

// Ticks exactly the named class and option boxes of the fill window.
void tickOnly(RandomFillWindow &r, const QStringList &names)
{
    // Boxes that are not named are unticked, the options proc, verify and legend included. A list
    // of classes alone therefore gives an immediate fill without the verify step. A name that
    // matches no box is passed over silently.
    for (QCheckBox *box : r.findChildren<QCheckBox *>()) {
        box->setChecked(names.contains(box->objectName()));
    }
}

// Joins the entries without separators, so it serves to compare whole keys and not to find a
// single cell.
QString allCells(const KeyGrid &k)
{
    QString cells;
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        cells += k.cell(n);
    }
    return cells;
}

// A message box that, like a real one, keeps the event loop turning while it is open.
class SlowMessages : public Messages
{
public:
    // Takes a reference to the pointer because the message object has to exist before the main bar
    // that creates the window. The pointer may still be null here, but must be set before the
    // first message is shown.
    explicit SlowMessages(RandomFillWindow *&window) : m_window(window) {}
    void show(const QString &) override
    {
        // Noted before the wait, so the list holds the cell the fill stood at when the box opened.
        cellsAtEachBox << m_window->nextCell();
        // 45 ms is longer than two of the fill timer's 20 ms intervals, so ticks come due while
        // the box is open.
        QTest::qWait(45);
    }
    QList<int> cellsAtEachBox;

private:
    RandomFillWindow *&m_window;
};

} // namespace

// Each test builds its own program, with its own key and windows, so ticks and drawn cells do not
// carry over from one test to the next.
class TestKeyTools : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreenWarnings(); }
    void fillWindowControls();
    void goWithoutClassesChangesNothing();
    void immediateFill_data();
    void immediateFill();
    void showProcessDrawsOneCellPerTick();
    void cancelStopsTheFill();
    void everyClassTickedWarnsPerCell();
    void warningBoxDoesNotReenterTheFill();
    void randomLegend();
    void keysAndCipherDrawFromTheirOwnGenerators();
    void closingEndsTheFillAndForgetsTheTicks();
    void diagnosticWindow();
};

void TestKeyTools::fillWindowControls()
{
    Program p;
    RandomFillWindow &r = p.windows().randomFill();
    // One row per check box, found by its object name. The rectangle is x, y, width and height;
    // position and height must match exactly, while the width is a minimum.
    struct Box {
        const char *name;
        const char *caption;
        QRect place;
        bool ticked;
        const char *tooltip;
    };
    const Box boxes[] = {
        {"lowerc", "Lower Case", {8, 0, 97, 17}, true, "Includes upper case letters \"a, b, c\""},
        {"upperc", "Upper Case", {8, 16, 97, 17}, true, "Includes upper case letters \"A, B, C\""},
        {"numbers",
         "Numbers",
         {8, 32, 97, 17},
         true,
         "Includes numbers.  If you are just use text, leave this unchecked for more "
         "possibilities of multiple characters"},
        {"space",
         "Spaces",
         {8, 48, 105, 17},
         true,
         "Determines if spaces have a set key. (Note: unchecking this will make it difficult "
         "to read)"},
        {"punct", "Punctuation Marks", {8, 64, 113, 17}, true, "Punctuation Marks (! . , ; :)"},
        {"spec",
         "Special Characters",
         {8, 80, 113, 17},
         false,
         "Special characters. (*, +, &, @).  This is not recommended"},
        {"proc",
         "Show Process",
         {8, 96, 113, 17},
         false,
         "Allows you to see the random filling of the key"},
        {"verify",
         "Verify Doubler",
         {8, 112, 121, 17},
         true,
         "Rechecks and tries to ensure all characters are used"},
        {"legend", "Random Legend", {8, 128, 113, 17}, true, ""},
    };
    for (const Box &b : boxes) {
        auto *box = r.findChild<QCheckBox *>(QString::fromLatin1(b.name));
        QVERIFY2(box, b.name);
        QCOMPARE(box->text(), QString::fromLatin1(b.caption));
        // At its design place, widened only where the face needs it to show the whole text.
        QCOMPARE(box->pos(), b.place.topLeft());
        QCOMPARE(box->height(), b.place.height());
        QVERIFY2(box->width() >= b.place.width(), b.name);
        QVERIFY2(box->sizeHint().width() <= box->width(), b.name);
        // right() is left + width - 1, the last column the box covers, so less than the window's
        // width means it lies inside.
        QVERIFY2(box->geometry().right() < r.width(), b.name);
        QCOMPARE(box->isChecked(), b.ticked);
        QCOMPARE(box->toolTip(), QString::fromLatin1(b.tooltip));
    }
    auto *go = r.findChild<QPushButton *>("Command1");
    auto *cancel = r.findChild<QPushButton *>("Command2");
    QCOMPARE(go->text(), QStringLiteral("Go"));
    QCOMPARE(go->geometry(), QRect(24, 152, 73, 25));
    QCOMPARE(go->toolTip(), QStringLiteral("Begins random key fill process"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(cancel->toolTip(), QStringLiteral("Cancels the operation"));
    // isHidden() tells whether the button itself was hidden, whereas isVisible() would also depend
    // on the window being shown.
    QVERIFY(cancel->isHidden());
    QCOMPARE(r.fillTimer()->interval(), 20);
    QVERIFY(!r.fillTimer()->isActive());
}

void TestKeyTools::goWithoutClassesChangesNothing()
{
    Program p;
    RandomFillWindow &r = p.windows().randomFill();
    // These three are options and add no characters to draw from. Even with proc ticked, the timer
    // must not start.
    tickOnly(r, {"verify", "legend", "proc"});
    r.startFill();
    QCOMPARE(p.messages.shown,
             QStringList{"You must check some valid boxes for this function to work properly"});
    QCOMPARE(allCells(p.key()), allCells(defaultKey()));
    QCOMPARE(r.nextCell(), 0);
    QVERIFY(!r.fillTimer()->isActive());
}

void TestKeyTools::immediateFill_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("allowed");
    QTest::newRow("numbers only") << QStringList{"numbers"} << "0123456789";
    QTest::newRow("spaces only") << QStringList{"space"} << " ";
    QTest::newRow("capitals and punctuation")
        << QStringList{"upperc", "punct"} << "ABCDEFGHIJKLMNOPQRSTUVWXYZ!\"'(),.:;?";
}

void TestKeyTools::immediateFill()
{
    QFETCH(QStringList, ticked);
    QFETCH(QString, allowed);
    Program p;
    // Moves the caret to 5, so that finding it at 0 after the fill shows the pane was set again.
    QTest::keyClicks(p.plain(), QStringLiteral("plain"));
    RandomFillWindow &r = p.windows().randomFill();
    tickOnly(r, ticked);
    // With proc unticked the fill is complete when this returns, so the cells can be checked
    // without waiting.
    r.startFill();
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        // Has to come before the search below, since contains() is true for an empty text and also
        // for a run such as 01.
        QCOMPARE(p.key().cell(n).size(), 1);
        QVERIFY2(allowed.contains(p.key().cell(n)), qPrintable(p.key().cell(n)));
    }
    // The plaintext pane is re-set even without the verify step.
    QCOMPARE(p.plain()->caret(), 0);
    QVERIFY(!r.fillTimer()->isActive());
    QVERIFY(p.messages.shown.isEmpty());
}

void TestKeyTools::showProcessDrawsOneCellPerTick()
{
    Program p;
    QTest::keyClicks(p.plain(), QStringLiteral("plain"));
    RandomFillWindow &r = p.windows().randomFill();
    tickOnly(r, {"numbers", "proc"});
    r.startFill();
    QVERIFY(r.fillTimer()->isActive());
    r.fillTimer()->stop(); // the test ticks by hand
    // No events were processed between the start and the stop, so the timer has not drawn a cell
    // yet.
    QCOMPARE(r.nextCell(), 0);
    r.fillNextCell();
    QVERIFY(QStringLiteral("0123456789").contains(p.key().cell(0)));
    // The next cell still has its default, so one call draws one cell.
    QCOMPARE(p.key().cell(1), defaultKey().cell(1));
    QVERIFY(!r.findChild<QPushButton *>("Command2")->isHidden());
    // 120 more calls make 121. The last one draws cell 120 and also ends the fill, which hides the
    // Cancel button again.
    for (int tick = 1; tick < 121; ++tick) {
        r.fillNextCell();
    }
    QCOMPARE(r.nextCell(), 121);
    QVERIFY(!r.fillTimer()->isActive());
    QVERIFY(r.findChild<QPushButton *>("Command2")->isHidden());
    QVERIFY(QStringLiteral("0123456789").contains(p.key().cell(120)));
    // Without the verify step the plaintext pane is left as it was.
    QCOMPARE(p.plain()->caret(), 5);

    // Left running, the timer itself ends the fill.
    r.findChild<QCheckBox *>("verify")->setChecked(true);
    r.startFill();
    // 121 ticks of 20 ms take about 2.4 seconds, well within the limit. The macro keeps the event
    // loop running, without which the timer would not fire.
    QTRY_COMPARE_WITH_TIMEOUT(r.nextCell(), 121, 10000);
    QVERIFY(!r.fillTimer()->isActive());
    // With verify ticked, the stepwise fill sets the plaintext pane again as well.
    QCOMPARE(p.plain()->caret(), 0);
}

void TestKeyTools::cancelStopsTheFill()
{
    Program p;
    RandomFillWindow &r = p.windows().randomFill();
    tickOnly(r, {"lowerc", "proc", "verify"});
    r.startFill();
    r.fillTimer()->stop();
    // Counts 0 to 37, which is 38 calls, so cells 0 to 37 are drawn and 38 is next.
    for (int tick = 0; tick <= 37; ++tick) {
        r.fillNextCell();
    }
    r.findChild<QPushButton *>("Command2")->click();
    QVERIFY(!r.fillTimer()->isActive());
    QVERIFY(r.findChild<QPushButton *>("Command2")->isHidden());
    QCOMPARE(r.nextCell(), 38);
    for (int n = 38; n < KeyGrid::kCells; ++n) {
        QCOMPARE(p.key().cell(n), defaultKey().cell(n));
    }
    QCOMPARE(p.key().column(0), defaultKey().column(0)); // no verify step, so no new legend
    r.startFill();
    // A new fill begins at the first cell and does not go on from where Cancel stopped. With proc
    // ticked, nothing is drawn until the first tick.
    QCOMPARE(r.nextCell(), 0);
}

void TestKeyTools::everyClassTickedWarnsPerCell()
{
    Program p;
    RandomFillWindow &r = p.windows().randomFill();
    // All six character classes together bring up the warning, and it comes once for each of the
    // 121 cells, not once per fill.
    tickOnly(r, {"lowerc", "upperc", "numbers", "space", "punct", "spec"});
    r.startFill();
    QCOMPARE(p.messages.shown.size(), 121);
    QVERIFY(p.messages.shown.first().startsWith(
        QStringLiteral("It is impossible for all special characters")));
}

void TestKeyTools::warningBoxDoesNotReenterTheFill()
{
    RandomFillWindow *window = nullptr;
    // Refers to the variable above, which is filled in once the main bar exists. The main bar is
    // declared after the objects passed to it, so it is destroyed before them.
    SlowMessages slow(window);
    WyRandom random(3);
    RecordingMessages unused;
    ScriptedDialogs dialogs;
    MainBar main(random, random, slow, dialogs);
    main.setExitHandler([] {});
    window = &main.windows().randomFill();
    tickOnly(*window, {"lowerc", "upperc", "numbers", "space", "punct", "spec", "proc"});
    window->startFill();
    // Each box stays open for at least 45 ms, so 121 of them take about 5.5 seconds or more.
    QTRY_VERIFY_WITH_TIMEOUT(!window->fillTimer()->isActive(), 30000);
    // Every cell was drawn once, in order, though ticks came due while each box was open.
    QList<int> expected;
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        expected << n;
    }
    // A tick handled while a box was open would open a second box for the same cell or put the
    // numbers out of order.
    QCOMPARE(slow.cellsAtEachBox, expected);
    QCOMPARE(window->nextCell(), 121);
}

void TestKeyTools::randomLegend()
{
    Program p;
    RandomFillWindow &r = p.windows().randomFill();
    r.startFill(); // the ticks a new window starts with: verify and random legend on
    QSet<QString> legend;
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        for (const QString &ch : {p.key().column(i), p.key().row(i)}) {
            QCOMPARE(ch.size(), 1);
            // isLetterOrNumber() also accepts letters such as é, so the limit of 128 is needed to
            // keep the legend to ASCII.
            QVERIFY(ch.at(0).isLetterOrNumber() && ch.at(0).unicode() < 128);
            legend.insert(ch);
        }
    }
    // A set drops duplicates, so 22 members mean that the 11 column and 11 row entries all differ.
    QCOMPARE(legend.size(), 22);

    // The key changes in place during the next fill, so its present state has to be copied first.
    const KeySnapshot before(p.key());
    r.findChild<QCheckBox *>("legend")->setChecked(false);
    r.startFill();
    QCOMPARE(KeySnapshot(p.key()).columns, before.columns);
    QCOMPARE(KeySnapshot(p.key()).rows, before.rows);
    QVERIFY(KeySnapshot(p.key()).cells != before.cells);
}

// The key tools draw from the key generator only, the encoder from the cipher's only.
void TestKeyTools::keysAndCipherDrawFromTheirOwnGenerators()
{
    WyRandom cipherRandom(7);
    WyRandom keyRandom(8);
    RecordingMessages messages;
    ScriptedDialogs dialogs;
    MainBar main(cipherRandom, keyRandom, messages, dialogs);
    main.setExitHandler([] {});
    Windows &w = main.windows();
    const KeySnapshot before(w.key());

    // Comparing the state before and after a step shows whether a generator was drawn from,
    // without looking at the numbers it gave.
    quint64 cipherState = cipherRandom.state();
    quint64 keyState = keyRandom.state();
    w.randomFill().startFill();
    QVERIFY(allCells(w.key()) != allCells(before));
    QVERIFY(keyRandom.state() != keyState);
    QCOMPARE(cipherRandom.state(), cipherState);

    // The fill moved the key generator on, so its state is taken again. The cipher's was just
    // found unchanged and still serves.
    keyState = keyRandom.state();
    QTest::keyClicks(w.input().pane(), QStringLiteral("abc"));
    w.paneRoutines().encipherPlaintext();
    // Shows that the encoder produced something; without output the state checks would say little.
    QVERIFY(!w.output().pane()->text().isEmpty());
    QVERIFY(cipherRandom.state() != cipherState);
    QCOMPARE(keyRandom.state(), keyState);
}

void TestKeyTools::closingEndsTheFillAndForgetsTheTicks()
{
    Program p;
    p.item("rndkeygen")->trigger();
    RandomFillWindow *r = &p.windows().randomFill();
    r->findChild<QCheckBox *>("spec")->setChecked(true);
    r->findChild<QCheckBox *>("proc")->setChecked(true);
    // Hiding through the menu keeps the ticks.
    p.item("rndkeygen")->trigger();
    p.item("rndkeygen")->trigger();
    QVERIFY(r->findChild<QCheckBox *>("spec")->isChecked());
    // The five other classes are ticked in a new window, so leaving this one on would bring up the
    // warning for each cell.
    r->findChild<QCheckBox *>("spec")->setChecked(false);
    r->startFill();
    QVERIFY(r->fillTimer()->isActive());
    r->close();
    // The window is gone from here on and r must not be used again; the rest goes through the
    // program.
    QVERIFY(!topLevel("randomkeywin"));
    QVERIFY(!p.item("rndkeygen")->isChecked());
    const KeySnapshot after(p.key());
    // Three timer intervals of 20 ms, enough for a timer that was still running to change the key.
    QTest::qWait(60);
    QCOMPARE(KeySnapshot(p.key()).cells, after.cells);
    // A new window starts with its first ticks again.
    p.item("randomkey")->trigger();
    QVERIFY(!p.windows().randomFill().findChild<QCheckBox *>("proc")->isChecked());
}

void TestKeyTools::diagnosticWindow()
{
    Program p;
    p.item("rundiag")->trigger();
    DiagWindow *d = &p.windows().diagnostic();
    QCOMPARE(d->findChild<QGroupBox *>("Frame1")->title(), QStringLiteral("Check For Missing "));
    // Captures the pointer by reference, so after the window is reopened below the same helper
    // reads the new one.
    auto result = [&d](const char *name) {
        return d->findChild<QLineEdit *>(name)->text();
    };
    for (const char *name : {"lower", "upper", "punct", "numm", "numspaces"}) {
        QVERIFY(d->findChild<QLineEdit *>(name)->isReadOnly());
    }
    d->diagnose();
    // The default key holds every letter, digit and checked mark, and three spaces.
    QCOMPARE(result("lower"), QString());
    QCOMPARE(result("punct"), QString());
    QCOMPARE(result("numspaces"), QStringLiteral("3"));

    p.key().setCell(6, QStringLiteral("N")); // n gone, and the capital is not n
    p.key().setCell(4, QStringLiteral("xx"));
    p.key().setCell(53, QString()); // the only 0
    d->findChild<QCheckBox *>("spacecount")->setChecked(false);
    d->diagnose();
    QCOMPARE(result("lower"), QStringLiteral("n"));
    QCOMPARE(result("numm"), QStringLiteral("0"));
    // An unticked check leaves its field empty; a count of none would read 0, as it does further
    // down.
    QCOMPARE(result("numspaces"), QString());

    p.item("New")->trigger();
    d->findChild<QCheckBox *>("spacecount")->setChecked(true);
    d->diagnose();
    // New empties the key, so each checked character is missing. The strings follow the window's
    // own order, with o before n and 0 after 9, and have to match it exactly.
    QCOMPARE(result("lower"), QStringLiteral("abcdefghijklmonpqrstuvwxyz"));
    QCOMPARE(result("upper"), QStringLiteral("ABCDEFGHIJKLMONPQRSTUVWXYZ"));
    QCOMPARE(result("punct"), QStringLiteral("!;:',.?()\""));
    QCOMPARE(result("numm"), QStringLiteral("1234567890"));
    QCOMPARE(result("numspaces"), QStringLiteral("0"));

    // Closing forgets the results and ticks.
    d->findChild<QCheckBox *>("numc")->setChecked(false);
    d->close();
    QVERIFY(!topLevel("diag"));
    p.item("rundiag")->trigger();
    // The old window went with close(), so the pointer has to be fetched again before the next
    // use.
    d = &p.windows().diagnostic();
    QVERIFY(d->findChild<QCheckBox *>("numc")->isChecked());
    QCOMPARE(result("lower"), QString());
}

// Widgets need a QApplication, which this main creates.
QTEST_MAIN(TestKeyTools)
#include "tst_keytools.moc"
