/*
 * Runs the program's windows under Qt Test and checks what keyboard and screen-reader users get
 * from them: spoken names and descriptions, focus moves, shortcuts and colour contrast. A function
 * ending in _data fills a table, and its namesake runs once for each row, fetching the columns by
 * name. The tests build a Program of their own, find widgets by object name, send keys and then
 * read the windows, the key or the accessibility interface. Application-wide state, such as the
 * palette, the style and the URL handler, outlives a Program, so the test that changes it puts it
 * back.
 */
#include "ProgramFixture.h"
#include "UrlCatcher.h"

#include "base/Announcer.h"
#include "key/ErrorWindow.h"
#include "shell/AboutWindow.h"
#include "tools/DiagWindow.h"
#include "tools/RandomFillWindow.h"

#include "key/KeyFile.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <cmath>

namespace {

// An object without an accessibility interface yields a marker text instead of a null dereference,
// so a comparison fails and prints the marker. In a set of names, several such objects collapse
// into one entry.
QString accessibleText(QObject *object, QAccessible::Text which)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(which) : QStringLiteral("<no interface>");
}

// Contrast ratio of two colours as the web's accessibility guidelines define it.
double luminance(const QColor &c)
{
    // Undoes the sRGB gamma for one channel in the range 0 to 1. Near black the curve is a
    // straight line, above that a power: 0 stays 0, 1 stays 1, and 230 of 255 (0.902) becomes
    // about 0.79.
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1. Pure green alone gives 0.7152
    // and pure red only 0.2126.
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    // The lighter colour goes on top whichever argument it is, so the order of a and b does not
    // matter and the result lies between 1 and 21. Pure red on black gives (0.2126 + 0.05) / 0.05,
    // about 5.25; the added 0.05 also keeps the divisor above zero.
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// Brings a window to the front as the user's click would, so its shortcuts and focus work.
bool activate(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
    // Activation is asynchronous: this runs the event loop until the window is active or the wait
    // times out. False means the window never became active, and keys sent afterwards could miss
    // their shortcuts.
    return QTest::qWaitForWindowActive(window);
}

// Light text on dark surfaces, set for the whole application by the tests that have a dark row.
// setColor with a role and no group sets the active, inactive and disabled colours alike, so a
// window that loses the focus keeps the same look.
QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(45, 45, 45));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 30));
    p.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(50, 50, 50));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Light, QColor(90, 90, 90));
    p.setColor(QPalette::Midlight, QColor(70, 70, 70));
    p.setColor(QPalette::Mid, QColor(40, 40, 40));
    p.setColor(QPalette::Dark, QColor(20, 20, 20));
    p.setColor(QPalette::Shadow, QColor(220, 220, 220));
    // White on this green reads at only about 1.9 : 1. A key box that took its selection colours
    // from the application's palette would therefore fail the 4.5 : 1 check in boxColours.
    p.setColor(QPalette::Highlight, QColor(0, 220, 0));
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    return p;
}

// What a screen reader is told unasked: each time a notification comes to show (the
// accessibility bridge reports it then as showing), the name it shows with.
class Spoken : public QObject
{
public:
    explicit Spoken(QWidget *notification) : m_notification(notification)
    {
        // Recording starts here, so a notification that was already showing is not in `said`. The
        // widget is watched, not owned, and has to exist whenever an event reaches the filter.
        notification->installEventFilter(this);
    }
    QStringList said;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The name is read at the moment of the Show event, so the text has to be set before the
        // widget is shown to be recorded. A text changed while the widget stays visible adds
        // nothing to the list.
        if (watched == m_notification && event->type() == QEvent::Show) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(m_notification);
            if (face && face->role() == QAccessible::Notification) {
                said << face->text(QAccessible::Name);
            }
        }
        // False lets the event go on to the widget, so watching does not change what the
        // notification does.
        return false;
    }

private:
    QWidget *m_notification;
};

// A character typed as the window system sends it: the key's scan code with both the press and
// the release, Shift pressed first and, when `rolling`, let go before the key is.
struct TypedKey {
    int key;          // with Shift, if it needs it
    int unshiftedKey; // the same key without Shift
    QString unshiftedText;
    bool shifted;
    // The same number goes with the press and the release. When Shift is let go in between, the
    // key and the text both differ between the two events, and this is what still ties them
    // together.
    quint32 scanCode;
};

TypedKey usKey(QChar c)
{
    // The US layout's shifted symbols, over the key each lies on.
    const QString shiftedSymbols = QStringLiteral("!@$%^*+?~|");
    const QString baseSymbols = QStringLiteral("1245683=/`\\");
    const qsizetype at = shiftedSymbols.indexOf(c);
    // Built from the upper-case character, so a letter has one scan code in both cases: "q" and
    // "Q" both give 100 + 81 = 181. The codes stay above 100 and cannot meet the one used for
    // Shift.
    const quint32 scan = 100 + c.toUpper().unicode();
    if (at >= 0) {
        const QChar base = baseSymbols.at(at);
        return {c.unicode(), base.toUpper().unicode(), QString(base), true, scan};
    }
    // Qt numbers the letter keys by their capitals, so key and unshiftedKey are equal for a letter
    // and only the text changes: "Q" goes out with key 81, and after Shift is let go its release
    // has key 81 with the text "q".
    if (c.isUpper()) {
        return {c.unicode(), c.unicode(), QString(c.toLower()), true, scan};
    }
    return {c.toUpper().unicode(), c.toUpper().unicode(), QString(c), false, scan};
}

// Sends one key event straight to the focused widget and returns when it has been handled, so the
// next call already sees a focus that this key moved. With no focused widget the QVERIFY marks the
// test as failed, but it leaves only this helper: the caller goes on with the next event.
void sendKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, quint32 scan,
             const QString &text)
{
    // To wherever the focus is by then, as the window system delivers it.
    QWidget *to = QApplication::focusWidget();
    QVERIFY(to);
    QKeyEvent event(type, key, modifiers, scan, 0, 0, text);
    QApplication::sendEvent(to, &event);
}

// Types the text one character at a time, a press and a release each, with Shift's own events
// round a shifted one. The focus is looked up anew for every event, so if a press moves it, the
// release goes to the next box, as it would for someone typing at a keyboard.
void typeLikeAPerson(const QString &text, bool rolling)
{
    constexpr quint32 kShiftScan = 50;
    for (const QChar c : text) {
        const TypedKey k = usKey(c);
        if (!k.shifted) {
            sendKey(QEvent::KeyPress, k.key, Qt::NoModifier, k.scanCode, QString(c));
            sendKey(QEvent::KeyRelease, k.key, Qt::NoModifier, k.scanCode, QString(c));
            continue;
        }
        sendKey(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, kShiftScan, QString());
        sendKey(QEvent::KeyPress, k.key, Qt::ShiftModifier, k.scanCode, QString(c));
        if (rolling) {
            // With Shift up first, the key's release reports the unshifted key and text and no
            // modifier. For "!" the four events are Shift down, "!" down, Shift up, "1" up. In the
            // other branch the last two are "!" up, still with Shift, and then Shift up.
            sendKey(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, kShiftScan, QString());
            sendKey(QEvent::KeyRelease, k.unshiftedKey, Qt::NoModifier, k.scanCode,
                    k.unshiftedText);
        } else {
            sendKey(QEvent::KeyRelease, k.key, Qt::ShiftModifier, k.scanCode, QString(c));
            sendKey(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, kShiftScan, QString());
        }
    }
}

// The strongest contrast any pixel of `area` in `shot` has against `background`.
double strongestContrast(const QImage &shot, const QRect &area, const QColor &background)
{
    // 1 is the lowest ratio there is, so an area in which each pixel equals the background gives
    // 1. The bounds are inclusive because bottom() and right() name the last row and column inside
    // a QRect. The area has to lie within the image.
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            best = qMax(best, contrast(shot.pixelColor(x, y), background));
        }
    }
    return best;
}

} // namespace

class TestAccess : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test. The slots below run in the order in which
    // they are declared, and a _data slot is called only to fill its namesake's table.
    void initTestCase() { quietOffscreenWarnings(); }
    void boxNamesAndDescriptions_data();
    void boxNamesAndDescriptions();
    void everyBoxHasItsOwnName();
    void panesAndDiagnosticAreNamed();
    void aboutLabelsArePressable();
    void keyboard_data();
    void keyboard();
    void navigationKeysAreNotTyping();
    void boxColours_data();
    void boxColours();
    void legendTyping_data();
    void legendTyping();
    void altLettersNeverType_data();
    void altLettersNeverType();
    void readingCiphertextKeepsPlaintext_data();
    void readingCiphertextKeepsPlaintext();
    void focusComesBack_data();
    void focusComesBack();
    void errorWindowIsAnAlert();
    void diagnosticResultsAreSpoken();
    void seenAtOnce_data();
    void seenAtOnce();
    void keyBoxesUnderEveryStyle_data();
    void keyBoxesUnderEveryStyle();
};

void TestAccess::boxNamesAndDescriptions_data()
{
    // A box to set first (or none) and its text, then the box looked at, and what a screen
    // reader gets of it.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("changeTo");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    // Keeps the rows short and their values in the order of the addColumn calls, which the stream
    // relies on: each value goes to the next column and its type has to fit. The C strings arrive
    // in the QString columns converted.
    const auto row = [](const char *what, const char *change, const QString &changeTo,
                        const char *box, const char *name, const QString &description) {
        QTest::newRow(what) << change << changeTo << box << name << description;
    };
    const KeySnapshot &k = defaultKey();
    // The default key: capitals across the top, and a(15) is "f" in row 2, column 5, whose code
    // is x(4) and y(1).
    QVERIFY(k.column(4).at(0).isUpper() && k.cell(15) == QLatin1String("f"));
    // The word "capital" is written in here, which holds only because the line before has checked
    // that this legend is upper case. Since 15 = 4 + 1 x 11 with indexes from zero, the spoken row
    // and column numbers are one higher, 2 and 5.
    const QString code15 = "capital " + k.column(4) + " " + k.row(1);
    const char *cell15 = "Cell, row 2, column 5";
    // clang-format off
    row("column legend", "", "", "x(2)", "Column legend 3", "holds capital " + k.column(2));
    row("row legend", "", "", "y(4)", "Row legend 5", "holds " + k.row(4));
    row("cell", "", "", "a(15)", cell15, "holds f, code " + code15);
    row("last cell", "", "", "a(120)", "Cell, row 11, column 11", "holds " + k.cell(120) + ", code capital " + k.column(10) + " " + k.row(10));
    row("capital letter", "a(15)", "N", "a(15)", cell15, "holds capital N, code " + code15);
    // Capitals are not only A to Z: an accented one is announced as a capital too.
    row("accented capital", "a(15)", "\u00c9", "a(15)", cell15, "holds capital \u00c9, code " + code15);
    row("cell holding a space", "a(15)", " ", "a(15)", cell15, "holds space, code " + code15);
    row("empty cell", "a(15)", "", "a(15)", cell15, "holds empty, code " + code15);
    row("longer text from a key file", "a(15)", "ab", "a(15)", cell15, "holds ab, code " + code15);
    // A character with nothing to pronounce is given by its code number, which is 9 for a tab.
    row("control character from a key file", "a(15)", "\t", "a(15)", cell15, "holds character 9, code " + code15);
    // A cell's description includes both legends of its code, so it has to follow a change made in
    // another box. The small "z" also shows that "capital" is dropped when the legend is no longer
    // upper case.
    row("its column legend changed", "x(4)", "z", "a(15)", cell15, "holds f, code z " + k.row(1));
    row("its row legend emptied", "y(1)", "", "a(15)", cell15, "holds f, code capital " + k.column(4) + " empty");
    row("legend holding a space", "y(1)", " ", "y(1)", "Row legend 2", "holds space");
    // A character that occurs in the name is still heard: the description is no part of it.
    row("legend holding a letter of its name", "x(0)", "l", "x(0)", "Column legend 1", "holds l");
    row("legend holding the digit of its name", "y(0)", "1", "y(0)", "Row legend 1", "holds 1");
    // The opposite case: a(15) lies in column 4, so a change to column 5 must leave its
    // description as it was.
    row("another column's legend changed", "x(5)", "Z", "a(15)", cell15, "holds f, code " + code15);
    // clang-format on
}

void TestAccess::boxNamesAndDescriptions()
{
    QFETCH(QString, change);
    QFETCH(QString, changeTo);
    QFETCH(QString, box);
    QFETCH(QString, name);
    QFETCH(QString, description);
    Program p;
    // The box to change decides whether anything is set, not the new text, because an empty text
    // is itself a case: it empties the box.
    if (!change.isEmpty()) {
        p.key().findChild<KeyBox *>(change)->setKeyText(changeTo);
    }
    auto *b = p.key().findChild<KeyBox *>(box);
    QCOMPARE(accessibleText(b, QAccessible::Name), name);
    // The name is compared at once, but the description may lag behind a change. QTRY_COMPARE
    // keeps the event loop running until the two agree or its time is up.
    QTRY_COMPARE(accessibleText(b, QAccessible::Description), description);
    // A screen reader drops a description that the name holds (case ignored).
    QVERIFY(!name.contains(description, Qt::CaseInsensitive));
}

void TestAccess::everyBoxHasItsOwnName()
{
    Program p;
    KeyWindow &k = p.key();
    QSet<QString> names;
    for (KeyBox *box : k.findChildren<KeyBox *>()) {
        names.insert(accessibleText(box, QAccessible::Name));
    }
    // The set drops duplicates, so the full count proves that no two names are equal: 121 cells,
    // 11 column legends and 11 row legends make 143.
    QCOMPARE(names.size(), 143);
    // Whatever changes the key keeps the descriptions current: a load, a fill, typing.
    KeySnapshot other(k);
    // Cell 0 lies in column 0, so its own character and its column's legend change together in one
    // copy. The expected text has no "capital" before "#", since a symbol has no case.
    other.setCell(0, QStringLiteral("%"));
    other.setColumn(0, QStringLiteral("#"));
    copyKey(other, k);
    QTRY_COMPARE(accessibleText(k.cellBox(0), QAccessible::Description),
                 QStringLiteral("holds %, code # ") + k.row(0));
    KeyBox *cell = k.cellBox(1);
    cell->setFocus();
    // With the old character selected, the space replaces it instead of being added beside it.
    cell->selectAll();
    QTest::keyClick(cell, Qt::Key_Space);
    QTRY_COMPARE(accessibleText(cell, QAccessible::Description),
                 QStringLiteral("holds space, code capital ") + k.column(1) + " " + k.row(0));
}

void TestAccess::panesAndDiagnosticAreNamed()
{
    Program p;
    QCOMPARE(accessibleText(p.plain(), QAccessible::Name), QStringLiteral("Plaintext"));
    QCOMPARE(accessibleText(p.cipher(), QAccessible::Name), QStringLiteral("Ciphertext"));

    // A key without "n" and "o", holding three spaces.
    KeyWindow &k = p.key();
    KeySnapshot key;
    const QString letters = QStringLiteral("abcdefghijklmpqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                           "1234567890!;:',.?()\"");
    // The string has 24 small letters, 26 capitals, 10 digits and 10 punctuation marks, 70 in all.
    // Cells 0 to 69 take them and the remaining 51 get "#", which stands in none of the checked
    // groups.
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        key.setCell(n, n < letters.size() ? letters.mid(n, 1) : QStringLiteral("#"));
    }
    // These three cells lie beyond the 70 letters, so the spaces overwrite only "#" and no further
    // character goes missing.
    for (int n : {100, 101, 102}) {
        key.setCell(n, QStringLiteral(" "));
    }
    copyKey(key, k);
    p.item("rundiag")->trigger();
    auto *d = qobject_cast<DiagWindow *>(topLevel("diag"));
    QVERIFY(d);
    // The digits are all in the key, so without this the result would be "none". Switching the
    // check off makes the announcement tell "not checked" apart from "nothing missing".
    d->findChild<QCheckBox *>("numc")->setChecked(false);
    d->findChild<QPushButton *>("Command1")->click();
    const std::pair<const char *, const char *> boxes[] = {
        {"lower", "Missing lower-case letters"}, {"upper", "Missing upper-case letters"},
        {"punct", "Missing punctuation marks"},  {"numm", "Missing digits"},
        {"numspaces", "Cells holding a space"},
    };
    for (const auto &[box, name] : boxes) {
        auto *b = d->findChild<QLineEdit *>(box);
        QCOMPARE(accessibleText(b, QAccessible::Name), QString::fromLatin1(name));
    }
    // The box shows the two missing letters side by side as "on". The announcement parts them with
    // a space, so that they are heard as two letters and not as the word.
    QCOMPARE(d->findChild<QLineEdit *>("lower")->text(), QStringLiteral("on"));
    QCOMPARE(accessibleText(d->announcer(), QAccessible::Name),
             QStringLiteral("Missing lower-case letters: o n. Missing upper-case letters: none. "
                            "Missing punctuation marks: none. Missing digits: not checked. "
                            "Cells holding a space: 3."));
}

void TestAccess::aboutLabelsArePressable()
{
    Program p;
    p.item("About")->trigger();
    QWidget *about = topLevel("aboutd");
    UrlCatcher catcher;
    // Only addresses with the "file" scheme are diverted to the catcher, which is where the
    // Website label's address is expected to go. The last argument is the name of the slot that is
    // called with the URL. The handler is taken away again before the count is checked.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    struct Label {
        const char *name;
        QString spoken;
        QAccessible::Role role;
    };
    // Website comes first because pressing CLOSE hides the window both labels are in.
    for (const Label &l : {Label{"Label2", QStringLiteral("Website"), QAccessible::Link},
                           Label{"Label3", QStringLiteral("CLOSE"), QAccessible::Button}}) {
        auto *label = about->findChild<QLabel *>(l.name);
        QVERIFY(label->focusPolicy() & Qt::TabFocus);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(label);
        QCOMPARE(face->text(QAccessible::Name), l.spoken);
        QCOMPARE(face->role(), l.role);
        QAccessibleActionInterface *actions = face->actionInterface();
        QVERIFY(actions);
        // Press has to be the one action offered: a label that also listed another one would fail
        // here.
        QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        actions->doAction(QAccessibleActionInterface::pressAction());
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // One address for two presses: Website opened it and CLOSE opened nothing.
    QCOMPARE(catcher.opened.size(), 1);
    QVERIFY(!about->isVisible());
}

void TestAccess::keyboard_data()
{
    // The windows to show first (tool windows come from their menu items, as the user opens
    // them), the window to activate, the widget to focus in it, the key, and the widget that
    // has the focus afterwards or the effect seen.
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");
    // Key and modifiers are stored as int because their columns are int; keyboard() turns them
    // back into the Qt types. An empty start means that no widget is named, and the key then goes
    // to whatever the window itself would focus.
    const auto row = [](const char *what, const QStringList &shown, const char *window,
                        const char *start, Qt::Key key, Qt::KeyboardModifiers modifiers,
                        const char *expected) {
        QTest::newRow(what) << shown << window << start << int(key) << int(modifiers) << expected;
    };
    const QStringList none;
    const Qt::KeyboardModifiers plain = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // clang-format off
    // The grid as it lies on the screen: legends along the top and down the left.
    row("Right to the next cell", none, "key", "a(15)", Qt::Key_Right, plain, "a(16)");
    // A row holds 11 cells, so Down goes from 15 to 26 and Up from 15 to 4. Cell 4 is in the first
    // row, and above it lies the column legend x(4).
    row("Down to the cell below", none, "key", "a(15)", Qt::Key_Down, plain, "a(26)");
    row("Left to the cell before", none, "key", "a(15)", Qt::Key_Left, plain, "a(14)");
    row("Up to the cell above", none, "key", "a(15)", Qt::Key_Up, plain, "a(4)");
    row("Up from the first row to its column legend", none, "key", "a(4)", Qt::Key_Up, plain, "x(4)");
    row("Left from the first column to its row legend", none, "key", "a(11)", Qt::Key_Left, plain, "y(1)");
    row("Down from a column legend into the grid", none, "key", "x(7)", Qt::Key_Down, plain, "a(7)");
    row("Right from a row legend into the grid", none, "key", "y(3)", Qt::Key_Right, plain, "a(33)");
    // The arrows do not wrap round: at an outer edge the focus stays put. a(21) is the last cell
    // of the second row (10 + 1 x 11), so a step to 22 would wrongly land at the start of the
    // third.
    row("Left at the window's edge stays", none, "key", "x(0)", Qt::Key_Left, plain, "x(0)");
    row("Up at the window's edge stays", none, "key", "y(0)", Qt::Key_Up, plain, "y(0)");
    row("Right at the window's edge stays", none, "key", "a(21)", Qt::Key_Right, plain, "a(21)");
    row("Down at the window's edge stays", none, "key", "a(115)", Qt::Key_Down, plain, "a(115)");
    row("Home to the row legend", none, "key", "a(15)", Qt::Key_Home, plain, "y(1)");
    row("End to the row's last cell", none, "key", "a(15)", Qt::Key_End, plain, "a(21)");
    row("Home in the column legend", none, "key", "x(5)", Qt::Key_Home, plain, "x(0)");
    row("Ctrl+End to the last cell", none, "key", "x(5)", Qt::Key_End, ctrl, "a(120)");
    row("Ctrl+Home to the first box", none, "key", "a(60)", Qt::Key_Home, ctrl, "x(0)");
    // The tab order is separate from the arrows' geometry: first the column legend, then the row
    // legend, then the cells. That is why x(10) leads to y(0), and a(0) leads back to y(10).
    row("Tab still follows the tab order", none, "key", "x(10)", Qt::Key_Tab, plain, "y(0)");
    row("Shift+Tab back", none, "key", "a(0)", Qt::Key_Backtab, shift, "y(10)");
    // Between the windows, from any of them.
    row("F6 from Key to Input", none, "key", "a(3)", Qt::Key_F6, plain, "window go");
    // The ring these rows describe is Key, Input, Output and the main bar, then the tool windows
    // that are shown, then Key again. Shift+F6 goes round it the other way, so from Key it reaches
    // the last shown tool window or, without one, the main bar.
    row("F6 from Input to Output", none, "go", "", Qt::Key_F6, plain, "window output");
    row("F6 from Output to the main bar", none, "output", "", Qt::Key_F6, plain, "window main");
    row("F6 from the main bar to Key", none, "main", "", Qt::Key_F6, plain, "window key");
    row("Shift+F6 from Key to the main bar", none, "key", "a(3)", Qt::Key_F6, shift, "window main");
    row("Shift+F6 from Input to Key", none, "go", "", Qt::Key_F6, shift, "window key");
    row("F6 from the main bar to a shown Key Diagnostic", {"rundiag"}, "main", "", Qt::Key_F6, plain, "window diag");
    row("F6 from Output to the main bar before Key Diagnostic", {"rundiag"}, "output", "", Qt::Key_F6, plain, "window main");
    row("F6 from Key Diagnostic to a shown About", {"rundiag", "About"}, "diag", "", Qt::Key_F6, plain, "window aboutd");
    row("Shift+F6 from Key to a shown error window", {"errors"}, "key", "a(3)", Qt::Key_F6, shift, "window errorm");
    row("F6 from the last tool window to Key", {"rundiag", "errors"}, "errorm", "", Qt::Key_F6, plain, "window key");
    row("F10 opens the menu", none, "key", "a(3)", Qt::Key_F10, plain, "menu File");
    row("F10 from the main bar", none, "main", "", Qt::Key_F10, plain, "menu File");
    // The main bar's standard keys.
    row("Ctrl+N is New", none, "main", "", Qt::Key_N, ctrl, "key emptied");
    row("Ctrl+O is Load", none, "main", "", Qt::Key_O, ctrl, "open dialog");
    row("Ctrl+S is Save", none, "main", "", Qt::Key_S, ctrl, "save dialog");
    row("Ctrl+Q is Exit", none, "main", "", Qt::Key_Q, ctrl, "ended");
    // The same keys pressed while another window is active, so a shortcut that worked only in the
    // main bar would fail here.
    row("Ctrl+N from Input is New", none, "go", "", Qt::Key_N, ctrl, "key emptied");
    row("Ctrl+O from a key box is Load", none, "key", "a(3)", Qt::Key_O, ctrl, "open dialog");
    row("Ctrl+S from Output is Save", none, "output", "", Qt::Key_S, ctrl, "save dialog");
    row("Ctrl+Q from Random Key Fill is Exit", {"randomkey"}, "randomkeywin", "lowerc", Qt::Key_Q, ctrl, "ended");
    // The tool windows.
    row("Esc closes Random Key Fill", {"randomkey"}, "randomkeywin", "lowerc", Qt::Key_Escape, plain, "closed");
    row("Enter presses Go in Random Key Fill", {"randomkey"}, "randomkeywin", "space", Qt::Key_Return, plain, "filled");
    row("Esc closes Key Diagnostic", {"rundiag"}, "diag", "lowerc", Qt::Key_Escape, plain, "closed");
    row("Enter presses Go in Key Diagnostic", {"rundiag"}, "diag", "upperc", Qt::Key_Return, plain, "diagnosed");
    // The keypad's Enter is the screen reader's.
    row("keypad Enter leaves Key Diagnostic's Go", {"rundiag"}, "diag", "upperc", Qt::Key_Enter, Qt::KeypadModifier, "not diagnosed");
    // The expected words are deliberately negative: "key kept" wants the key as it was, where the
    // Return row above wants it filled.
    row("keypad Enter leaves Random Key Fill's Go", {"randomkey"}, "randomkeywin", "space", Qt::Key_Enter, Qt::KeypadModifier, "key kept");
    row("Esc closes About", {"About"}, "aboutd", "Label3", Qt::Key_Escape, plain, "closed");
    row("Tab from CLOSE to Website", {"About"}, "aboutd", "Label3", Qt::Key_Tab, plain, "Label2");
    // "hidden" and "closed" are different outcomes. CLOSE leaves the About window in existence but
    // out of sight, while Esc gets rid of the window altogether, and keyboard() tells the two
    // apart by whether its pointer has become null.
    row("Enter on CLOSE hides About", {"About"}, "aboutd", "Label3", Qt::Key_Return, plain, "hidden");
    row("Space on CLOSE hides About", {"About"}, "aboutd", "Label3", Qt::Key_Space, plain, "hidden");
    row("Enter on Website opens it", {"About"}, "aboutd", "Label2", Qt::Key_Return, plain, "website");
    row("Esc closes the error window", {"errors"}, "errorm", "Text1", Qt::Key_Escape, plain, "closed");
    row("Tab from the report to Close", {"errors"}, "errorm", "Text1", Qt::Key_Tab, plain, "Command1");
    row("the report takes no typing", {"errors"}, "errorm", "Text1", Qt::Key_A, plain, "report kept");
    // clang-format on
}

void TestAccess::keyboard()
{
    QFETCH(QStringList, shown);
    QFETCH(QString, window);
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    Program p;
    for (const QString &item : shown) {
        if (item == QLatin1String("errors")) {
            // As a legend repetition shows it.
            p.windows().errors().showReport(
                {QStringLiteral("( 1) X- 1 (A) duplicate of X- 2 (A) "), 1, true});
        } else {
            p.item(item)->trigger();
        }
    }
    // The main bar is reached through the fixture's own pointer, the other windows by name. A
    // QPointer becomes null when the window is deleted, which is how "closed" is recognised below
    // without touching a dead object.
    QPointer<QWidget> w = window == QLatin1String("main") ? p.main.get() : topLevel(window);
    QVERIFY(w);
    QVERIFY(activate(w));
    // Where no widget is named, the window's own focus widget is used. A window may have none, and
    // the key is then sent to the window itself.
    QWidget *focus = start.isEmpty() ? w->focusWidget() : w->findChild<QWidget *>(start);
    if (focus) {
        focus->setFocus();
    } else {
        focus = w;
    }
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // With no answer waiting, a file dialog comes back as if cancelled. The request is still
    // counted, and no file is read or written.
    p.dialogs.answers.clear();
    const KeySnapshot before(p.key());
    QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // A window closed with deleteLater lives on until its DeferredDelete event is handled.
    // Delivering those events now lets the "closed" rows find the pointer null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    if (expected.startsWith(QLatin1String("window "))) {
        // "window " is 7 characters long, so mid(7) leaves the window's name: "window output"
        // gives "output".
        QWidget *to =
            expected == QLatin1String("window main") ? p.main.get() : topLevel(expected.mid(7));
        QTRY_COMPARE(QApplication::activeWindow(), to);
    } else if (expected == QLatin1String("menu File")) {
        QMenu *file = p.main->findChild<QMenu *>(QStringLiteral("File"));
        QTRY_VERIFY(file->isVisible());
        QCOMPARE(p.main->menuBar()->activeAction(), file->menuAction());
        // An open menu is a popup that takes the input, so it is closed before the test goes on.
        file->hide();
    } else if (expected == QLatin1String("key emptied")) {
        QCOMPARE(p.key().cell(0), QString());
    } else if (expected == QLatin1String("key kept")) {
        QCOMPARE(p.key().cell(0), before.cell(0));
    } else if (expected == QLatin1String("open dialog") ||
               expected == QLatin1String("save dialog")) {
        QCOMPARE(p.dialogs.requests.size(), size_t(1));
    } else if (expected == QLatin1String("ended")) {
        QCOMPARE(p.exits, 1);
    } else if (expected == QLatin1String("closed")) {
        QVERIFY(!w);
        QVERIFY(!topLevel(window));
        // The menu item that goes with this window must not stay ticked once the window is gone.
        if (window == QLatin1String("randomkeywin")) {
            QVERIFY(!p.item("rndkeygen")->isChecked());
        }
    } else if (expected == QLatin1String("hidden")) {
        QVERIFY(w && !w->isVisible());
    } else if (expected == QLatin1String("filled")) {
        int changed = 0;
        for (int n = 0; n < KeyGrid::kCells; ++n) {
            // Each comparison counts as 1 or 0. A random fill can put the same character back into
            // some cells, so the test asks only for more than 60 of the 121 to differ.
            changed += p.key().cell(n) != before.cell(n);
        }
        QVERIFY2(changed > 60, qPrintable(QString::number(changed)));
    } else if (expected == QLatin1String("diagnosed")) {
        int spaces = 0;
        for (int n = 0; n < KeyGrid::kCells; ++n) {
            spaces += p.key().cell(n) == QLatin1String(" ");
        }
        // The expected number is counted from the key itself, so the row does not depend on how
        // many spaces the default key holds.
        QCOMPARE(w->findChild<QLineEdit *>("numspaces")->text(), QString::number(spaces));
    } else if (expected == QLatin1String("not diagnosed")) {
        // An empty box, rather than "0", shows that the diagnosis has not run.
        QCOMPARE(w->findChild<QLineEdit *>("numspaces")->text(), QString());
    } else if (expected == QLatin1String("website")) {
        QCOMPARE(catcher.opened.size(), 1);
        QVERIFY(w->isVisible());
    } else if (expected == QLatin1String("report kept")) {
        QCOMPARE(w->findChild<QPlainTextEdit *>("Text1")->toPlainText(),
                 QStringLiteral("( 1) X- 1 (A) duplicate of X- 2 (A) "));
    } else {
        // The remaining rows name a widget. For a key box left(1) also covers an empty one, where
        // both the selection and the text are empty.
        QCOMPARE(QApplication::focusWidget()->objectName(), expected);
        if (auto *box = qobject_cast<KeyBox *>(QApplication::focusWidget())) {
            // Arrived with its character selected, so the next key replaces it.
            QCOMPARE(box->selectedText(), box->text().left(1));
        }
    }
    if (w && !expected.startsWith(QLatin1String("closed"))) {
        // The key is as it was unless the key meant to change it.
        if (expected != QLatin1String("key emptied") && expected != QLatin1String("filled")) {
            for (int n = 0; n < KeyGrid::kCells; ++n) {
                QCOMPARE(p.key().cell(n), before.cell(n));
            }
        }
    }
}

void TestAccess::navigationKeysAreNotTyping()
{
    // Navigation keys change no box, and in a legend box they run no check: the focus stays,
    // and no error window opens even where the legend repeats.
    Program p;
    KeyWindow &k = p.key();
    QVERIFY(activate(&k));
    // Makes columns 2 and 6 equal on purpose. A check run by one of the keys below would then find
    // the repetition and open the error window, so its absence proves that no check ran.
    k.setColumn(6, k.column(2));
    const int keys[] = {Qt::Key_Shift,  Qt::Key_Control, Qt::Key_Alt, Qt::Key_CapsLock,
                        Qt::Key_Escape, Qt::Key_F2,      Qt::Key_F12};
    for (const char *name : {"x(2)", "y(4)", "a(30)"}) {
        auto *box = k.findChild<KeyBox *>(QString::fromLatin1(name));
        const QString text = box->text();
        for (const int key : keys) {
            // Focus and selection are set anew for each key, since a key that did type would
            // replace the selected text and one that moved the focus would spoil the next round.
            box->setFocus();
            box->selectAll();
            QTest::keyClick(box, Qt::Key(key));
            QVERIFY2(QApplication::focusWidget() == box, name);
            QCOMPARE(box->text(), text);
        }
    }
    QVERIFY(!topLevel("errorm"));
    // Any other key released there still checks it.
    k.columnBox(2)->setFocus();
    QTest::keyClick(k.columnBox(2), Qt::Key_Delete);
    QVERIFY(topLevel("errorm") && topLevel("errorm")->isVisible());
}

void TestAccess::boxColours_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("default palette") << false;
    QTest::newRow("dark palette") << true;
}

void TestAccess::boxColours()
{
    QFETCH(bool, dark);
    // The palette belongs to the application and would carry over into the tests that follow, so
    // it is kept here and set again at the end.
    const QPalette before = QApplication::palette();
    if (dark) {
        QApplication::setPalette(darkPalette());
    }
    {
        // Created after the palette is set, so that its windows start out with it, and destroyed
        // at the end of this block, before the old palette returns.
        Program p;
        KeyWindow &k = p.key();
        QVERIFY(activate(&k));
        // The thinnest characters come off worst when their edges are smoothed.
        k.setCell(60, QStringLiteral("'"));
        k.setColumn(3, QStringLiteral("i"));
        KeyBox *focused = k.cellBox(12);
        focused->setFocus();
        // Without a selection the focused box shows its normal colours, so the picture is judged
        // on the focus frame alone. The selected look is checked at the end.
        focused->deselect();
        const QImage shot = k.grab().toImage();
        const QColor black(0, 0, 0);
        struct Box {
            KeyBox *box;
            QColor text;
        };
        // Legends are green and cells red. Full red on black reaches only about 5.25 : 1, which
        // leaves little room above 4.5 for a thin character whose edges are smoothed.
        const Box boxes[] = {{k.columnBox(3), QColor(0, 255, 0)},
                             {k.rowBox(5), QColor(0, 255, 0)},
                             {k.cellBox(60), QColor(255, 0, 0)}};
        for (const Box &b : boxes) {
            // Both groups count, because the Key window stays in view while another window is
            // active, and its boxes are then drawn with the inactive colours.
            for (const auto group : {QPalette::Active, QPalette::Inactive}) {
                QCOMPARE(b.box->palette().color(group, QPalette::Base), black);
                QCOMPARE(b.box->palette().color(group, QPalette::Text), b.text);
            }
            // On the screen: the box's middle is black, and its character's strongest pixel
            // reads at 4.5 : 1 or more against it.
            const QRect inside = b.box->geometry().adjusted(3, 3, -3, -3);
            // The corner 3 pixels in from the box's edge is inside the border and, for a thin
            // character in the middle, still background.
            QCOMPARE(shot.pixelColor(inside.topLeft()), black);
            double best = 1;
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                for (int x = inside.left(); x <= inside.right(); ++x) {
                    best = qMax(best, contrast(shot.pixelColor(x, y), black));
                }
            }
            QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
        }
        // The focused box's frame shows whole, over the neighbours that overlap it, and stands
        // at 3 : 1 or more against the boxes round it.
        const QRect frame = focused->geometry();
        // The middle of each side. QRect's bottom() and right() are the last pixels inside the
        // box, so these points lie on its own outermost row or column, the part a neighbour drawn
        // later would cover first.
        const QPoint edges[] = {{frame.center().x(), frame.top()},
                                {frame.center().x(), frame.bottom()},
                                {frame.left(), frame.center().y()},
                                {frame.right(), frame.center().y()}};
        for (const QPoint &at : edges) {
            QCOMPARE(shot.pixelColor(at), KeyBox::focusFrameColour());
        }
        // One pixel outside each side, and two more points 3 pixels out below and to the right.
        // The frame has to stand out from what is next to it, not only have the right colour
        // itself.
        const QPoint around[] = {
            {frame.center().x(), frame.top() - 1},    {frame.center().x(), frame.bottom() + 1},
            {frame.left() - 1, frame.center().y()},   {frame.right() + 1, frame.center().y()},
            {frame.center().x(), frame.bottom() + 3}, {frame.right() + 3, frame.center().y()}};
        for (const QPoint &at : around) {
            const double ratio = contrast(KeyBox::focusFrameColour(), shot.pixelColor(at));
            QVERIFY2(ratio >= 3,
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(ratio).arg(at.x()).arg(at.y())));
        }
        // A selected character shows in reverse, as readable as the rest.
        focused->selectAll();
        // The selection takes the cell's red as its background, whatever highlight the
        // application's palette has. The text colour is not fixed here, only its contrast with
        // that red.
        QCOMPARE(focused->palette().color(QPalette::Highlight), QColor(255, 0, 0));
        QVERIFY(contrast(focused->palette().color(QPalette::HighlightedText), QColor(255, 0, 0)) >=
                4.5);
    }
    QApplication::setPalette(before);
}

void TestAccess::legendTyping_data()
{
    // A legend typed in one run into the boxes from `first` on, Shift held over each shifted
    // key or let go first (as fast typists and xdotool do): the legend that results and where
    // the focus ends.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("rolling");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("focus");
    // clang-format off
    QTest::newRow("row legend of symbols, Shift held") << "y(0)" << "!$%*+=?@^~|" << false << "!$%*+=?@^~|" << "a(0)";
    // Eleven characters fill the eleven boxes of a legend, so the focus runs on to the first box
    // of the next group: from the row legend to a(0), and from the column legend, in the rows
    // below, to y(0).
    QTest::newRow("row legend of symbols, Shift let go first") << "y(0)" << "!$%*+=?@^~|" << true << "!$%*+=?@^~|" << "a(0)";
    QTest::newRow("column legend of capitals, Shift let go first") << "x(0)" << "QWERTYUIOPA" << true << "QWERTYUIOPA" << "y(0)";
    QTest::newRow("mixed, Shift let go first") << "x(0)" << "a!B@c#D$e%F" << true << "a!B@c#D$e%F" << "y(0)";
    // A repetition stops the run where it is, however Shift was let go.
    QTest::newRow("a repeated symbol stops the run") << "y(0)" << "!!" << true << "!!" << "y(1)";
    // clang-format on
}

void TestAccess::legendTyping()
{
    QFETCH(QString, first);
    QFETCH(QString, typed);
    QFETCH(bool, rolling);
    QFETCH(QString, result);
    QFETCH(QString, focus);
    Program p;
    KeyWindow &k = p.key();
    // Legends of small letters that nothing typed here repeats.
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        // The columns get "m" to "w" and the rows the characters 0xe0 to 0xea, so the 22 legends
        // also differ from each other. Without that, a repetition left over from the default key
        // could stop the run early.
        k.setColumn(i, QString(QChar('m' + i)));
        k.setRow(i, QString(QChar(0xe0 + i)));
    }
    QVERIFY(activate(&k));
    auto *start = k.findChild<KeyBox *>(first);
    start->setFocus();
    // Selected, so the first character replaces the one in the box. No later box is selected here:
    // the program has to do that itself as the focus moves on.
    start->selectAll();
    typeLikeAPerson(typed, rolling);
    const bool rows = first.startsWith(QLatin1Char('y'));
    QString legend;
    // Only as many boxes are read as the result has characters. For "!!" these are the first two,
    // and the other nine keep what the loop above gave them.
    for (int i = 0; i < result.size(); ++i) {
        legend += rows ? k.row(i) : k.column(i);
    }
    QCOMPARE(legend, result);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
}

void TestAccess::altLettersNeverType_data()
{
    // A box to type into, Alt with a letter, and the main bar's menu that opens (or none).
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("menu");
    // clang-format off
    QTest::newRow("Alt+F in a cell") << "key" << "a(5)" << int(Qt::Key_F) << "File";
    QTest::newRow("Alt+E in a legend box") << "key" << "x(3)" << int(Qt::Key_E) << "Edit";
    QTest::newRow("Alt+V in the Input pane") << "go" << "Text1" << int(Qt::Key_V) << "View";
    QTest::newRow("Alt+A in the Output pane") << "output" << "Text1" << int(Qt::Key_A) << "Aboutblah";
    // No menu is expected for Alt+Z, and an empty name says so. These rows show that a letter
    // without a menu is not typed as a plain character instead.
    QTest::newRow("Alt+Z in a cell") << "key" << "a(5)" << int(Qt::Key_Z) << "";
    QTest::newRow("Alt+Z in the Input pane") << "go" << "Text1" << int(Qt::Key_Z) << "";
    QTest::newRow("Alt+F in Random Key Fill") << "randomkeywin" << "lowerc" << int(Qt::Key_F) << "File";
    // clang-format on
}

void TestAccess::altLettersNeverType()
{
    QFETCH(QString, window);
    QFETCH(QString, box);
    QFETCH(int, key);
    QFETCH(QString, menu);
    Program p;
    // This is the one window of the table that has to be opened first; the others are there as
    // soon as the Program is.
    if (window == QLatin1String("randomkeywin")) {
        p.item("randomkey")->trigger();
    }
    QWidget *w = topLevel(window);
    QVERIFY(activate(w));
    QWidget *target = w->findChild<QWidget *>(box);
    target->setFocus();
    // With the character selected, a letter that slipped through would replace it and show up in
    // the comparison of the cells.
    if (auto *cell = qobject_cast<KeyBox *>(target)) {
        cell->selectAll();
    }
    const KeySnapshot before(p.key());
    const QString plain = p.plain()->text();
    const QString cipher = p.cipher()->text();
    QTest::keyClick(target, Qt::Key(key), Qt::AltModifier);
    // Nothing typed anywhere.
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        QCOMPARE(p.key().cell(n), before.cell(n));
    }
    for (int c = 0; c < KeyGrid::kSide; ++c) {
        QCOMPARE(p.key().column(c), before.column(c));
    }
    QCOMPARE(p.plain()->text(), plain);
    QCOMPARE(p.cipher()->text(), cipher);
    // Alt alone is a key pressed in the Input pane, as any other; it never makes the ciphertext
    // the source.
    QVERIFY(p.side() != Side::Ciphertext);
    // With no menu to open, nothing at all may happen: the focus stays in the same widget and each
    // of the main bar's menus stays shut.
    if (menu.isEmpty()) {
        QCOMPARE(QApplication::focusWidget(), target);
        for (QMenu *m : p.main->findChildren<QMenu *>()) {
            QVERIFY(!m->isVisible());
        }
    } else {
        QMenu *opened = p.main->findChild<QMenu *>(menu);
        QTRY_VERIFY(opened->isVisible());
        QCOMPARE(p.main->menuBar()->activeAction(), opened->menuAction());
        // On its first item, so that Return chooses it.
        QCOMPARE(opened->activeAction(), opened->actions().constFirst());
        opened->hide();
    }
}

void TestAccess::readingCiphertextKeepsPlaintext_data()
{
    // A key pressed in the Ciphertext pane after a plaintext was enciphered, and whether it
    // makes the ciphertext the source that a key change deciphers anew.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("source");
    // The table's columns are int, so the modifiers are turned into int once here and then used in
    // the rows.
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const int ctrl = Qt::ControlModifier;
    // clang-format off
    QTest::newRow("Right") << int(Qt::Key_Right) << none << false;
    QTest::newRow("Left") << int(Qt::Key_Left) << none << false;
    QTest::newRow("Up") << int(Qt::Key_Up) << none << false;
    QTest::newRow("Down") << int(Qt::Key_Down) << none << false;
    QTest::newRow("Home") << int(Qt::Key_Home) << none << false;
    QTest::newRow("End") << int(Qt::Key_End) << none << false;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << none << false;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << none << false;
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << ctrl << false;
    // Selecting and copying only read the text, so they leave the source alone even though a
    // modifier and a letter are pressed. The rows that expect true press keys that edit the text.
    QTest::newRow("Shift+Right selects") << int(Qt::Key_Right) << shift << false;
    QTest::newRow("Ctrl+A selects all") << int(Qt::Key_A) << ctrl << false;
    QTest::newRow("Ctrl+C copies") << int(Qt::Key_C) << ctrl << false;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << none << false;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << none << false;
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << none << false;
    QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << none << false;
    QTest::newRow("Alt alone") << int(Qt::Key_Alt) << none << false;
    QTest::newRow("a character") << int(Qt::Key_A) << none << true;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << true;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << true;
    QTest::newRow("Return") << int(Qt::Key_Return) << none << true;
    QTest::newRow("Ctrl+V pastes") << int(Qt::Key_V) << ctrl << true;
    // clang-format on
}

void TestAccess::readingCiphertextKeepsPlaintext()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, source);
    Program p;
    const QString plain = QStringLiteral("hello worldx");
    QVERIFY(activate(&p.windows().input()));
    p.plain()->setFocus();
    QTest::keyClicks(p.plain(), plain);
    // The ciphertext may appear a little after the typing, so the test waits for it. It has to be
    // there before the copy is taken, or the later comparison would be with an empty text.
    QTRY_VERIFY(!p.cipher()->text().isEmpty());
    const QString cipher = p.cipher()->text();
    // Gives Ctrl+V something to paste. It is set after the ciphertext has been read, and that text
    // does not depend on it.
    QApplication::clipboard()->setText(QStringLiteral("AB "));

    QVERIFY(activate(&p.windows().output()));
    p.cipher()->setFocus();
    // Puts the caret inside the text, so that Left, Right, Backspace and Delete each have a
    // character to act on.
    p.cipher()->setCaret(3);
    QTest::keyClick(p.cipher(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(p.side() == Side::Ciphertext, source);
    if (!source) {
        QCOMPARE(p.cipher()->text(), cipher);
        // A key change now, as typing into a cell ends: the plaintext is the user's still.
        KeySnapshot other(p.key());
        // A key with "Q" in every cell can decipher to nothing but "Q". Had the key press made the
        // ciphertext the source, the refresh below would replace "hello worldx", and the last
        // comparison would show it.
        for (int n = 0; n < KeyGrid::kCells; ++n) {
            other.setCell(n, QStringLiteral("Q"));
        }
        copyKey(other, p.key());
        p.windows().paneRoutines().refreshActivePane();
        QCOMPARE(p.plain()->text(), plain);
    }
}

void TestAccess::focusComesBack_data()
{
    // Where the focus is, the command (chosen from the menu or by its key), and where the
    // focus is afterwards. The window manager hands the focus to the Output window while a file
    // dialog is open, as mutter does.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("command");
    // A name alone is a box in the Key window. Two words are a window and a widget in it, needed
    // because several windows have a widget called Text1.
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("Save by Ctrl+S from a cell") << "key" << "a(7)" << "Ctrl+S" << "a(7)";
    QTest::newRow("Save cancelled from the Input pane") << "go" << "Text1" << "Save cancelled" << "go Text1";
    QTest::newRow("Save from the menu after the Input pane") << "go" << "Text1" << "menu Save" << "go Text1";
    QTest::newRow("Save replacing a file, from a legend") << "key" << "y(2)" << "Save over" << "y(2)";
    QTest::newRow("Load by Ctrl+O from a cell") << "key" << "a(7)" << "Ctrl+O" << "a(7)";
    QTest::newRow("Load of a broken file from the Input pane") << "go" << "Text1" << "Load broken" << "go Text1";
    QTest::newRow("Load cancelled from the Ciphertext pane") << "output" << "Text1" << "Load cancelled" << "output Text1";
    QTest::newRow("Load chosen in the name's completion list") << "output" << "Text1" << "Load from a list" << "output Text1";
    // The exception among these rows: New does not return to the Input pane but puts the focus
    // into the first cell of the emptied key.
    QTest::newRow("New from the Input pane") << "go" << "Text1" << "Ctrl+N" << "a(0)";
    QTest::newRow("About closed by CLOSE") << "key" << "a(7)" << "About CLOSE" << "a(7)";
    QTest::newRow("About closed by Esc") << "go" << "Text1" << "About Esc" << "go Text1";
    QTest::newRow("Random Key Fill closed by Esc") << "key" << "x(4)" << "randomkey Esc" << "x(4)";
    QTest::newRow("Key Diagnostic closed by Esc") << "key" << "a(9)" << "rundiag Esc" << "a(9)";
    QTest::newRow("error window closed by Esc, back to the legend") << "key" << "x(2)" << "error Esc" << "x(2)";
    QTest::newRow("error window closed by Esc, back to the Input pane") << "go" << "Text1" << "error Esc" << "go Text1";
    QTest::newRow("error window closed by Close, back to a cell") << "key" << "a(30)" << "error Close" << "a(30)";
    // clang-format on
}

void TestAccess::focusComesBack()
{
    QFETCH(QString, window);
    QFETCH(QString, start);
    QFETCH(QString, command);
    QFETCH(QString, expected);
    Program p;
    QTemporaryDir folder;
    const QString saved = folder.filePath(QStringLiteral("saved.crk"));
    // Written with the program's own writer, so the Load rows have a file that can be read, and
    // "Save over" has one that already exists.
    QVERIFY(KeyFileWriter().write(saved, p.key()));
    const QString broken = folder.filePath(QStringLiteral("broken.crk"));
    {
        // The inner block closes the file, which writes it out before a Load reads it.
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a key");
    }
    QWidget *w = topLevel(window);
    QVERIFY(activate(w));
    QWidget *from = w->findChild<QWidget *>(start);
    from->setFocus();
    // The start has to hold the focus for certain: a widget that never had it would make the final
    // comparison meaningless.
    QTRY_COMPARE(QApplication::focusWidget(), from);
    // Runs while a file dialog counts as open and moves the focus to the Output window. The
    // commands that open a dialog therefore pass only if the program itself brings the focus back.
    p.dialogs.whileOpen = [&p] {
        activate(&p.windows().output());
    };

    const auto viaMenu = [&p](const char *item) {
        // The user goes to the main bar's menu first.
        QVERIFY(activate(p.main.get()));
        p.item(QString::fromLatin1(item))->trigger();
    };
    if (command == QLatin1String("Ctrl+S")) {
        p.dialogs.answers << folder.filePath(QStringLiteral("new.crk"));
        QTest::keyClick(from, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("new.crk"))));
    } else if (command == QLatin1String("Save over")) {
        // The name belongs to the file written above, so the program has to ask before it replaces
        // it. The answer is used once, and one question is expected.
        p.dialogs.answers << saved;
        QTest::keyClick(from, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(p.dialogs.questions.size(), 1);
    } else if (command == QLatin1String("Save cancelled")) {
        QTest::keyClick(from, Qt::Key_S, Qt::ControlModifier);
        // No answer is waiting, so the dialog is cancelled; the request shows that it did open.
        QCOMPARE(p.dialogs.requests.size(), size_t(1));
    } else if (command == QLatin1String("menu Save")) {
        p.dialogs.answers << folder.filePath(QStringLiteral("other.crk"));
        viaMenu("Save");
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("other.crk"))));
    } else if (command == QLatin1String("Ctrl+O")) {
        p.dialogs.answers << saved;
        QTest::keyClick(from, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(p.dialogs.requests.size(), size_t(1));
    } else if (command == QLatin1String("Load broken")) {
        p.dialogs.answers << broken;
        QTest::keyClick(from, Qt::Key_O, Qt::ControlModifier);
        // The broken file has to be reported in exactly one message, after which the focus returns
        // as it does from a load that works.
        QCOMPARE(p.messages.shown.size(), 1);
    } else if (command == QLatin1String("Load from a list")) {
        // The dialog closes from its file name's completion list: the window system hands the
        // focus back while that list is still open, as kwin does. The window must count as
        // active all the same, or a screen reader never hears where the focus went.
        p.dialogs.whileOpen = [&p] {
            QWidget dialog;
            QVERIFY(activate(&dialog));
            QMenu list;
            list.addAction(QStringLiteral("saved.crk"));
            list.popup(QPoint(0, 0));
            QTRY_VERIFY(QApplication::activePopupWidget());
            // The order matters here: Output is made active while the list is still open, and the
            // list and the dialog go away only once that has happened. Closing the list first
            // would give the ordinary case that the other rows cover.
            p.windows().output().windowHandle()->requestActivate();
            QTRY_COMPARE(QGuiApplication::focusWindow(), p.windows().output().windowHandle());
            list.close();
            dialog.hide();
        };
        p.dialogs.answers << saved;
        QTest::keyClick(from, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(p.dialogs.requests.size(), size_t(1));
    } else if (command == QLatin1String("Load cancelled")) {
        QTest::keyClick(from, Qt::Key_O, Qt::ControlModifier);
    } else if (command == QLatin1String("Ctrl+N")) {
        QTest::keyClick(from, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(p.key().cell(0), QString());
    } else if (command.startsWith(QLatin1String("error "))) {
        // A repetition typed into a legend shows the report while the focus stays there; the
        // user goes on where they were, then reaches the report as F6 or a click does.
        KeyWindow &k = p.key();
        // Column 6 now repeats column 2, which the key typed below will make the program notice.
        k.setColumn(6, k.column(2));
        QVERIFY(activate(&k));
        KeyBox *legend = k.columnBox(2);
        legend->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), legend);
        legend->selectAll();
        // Types the box's own character again. The legend does not change, but the key still makes
        // the program check it, and the copy in column 6 is reported.
        QTest::keyClick(legend, k.column(2).at(0).toLatin1());
        QWidget *errors = topLevel(QStringLiteral("errorm"));
        QVERIFY(errors && errors->isVisible());
        // Once the moment in which it hands back a focus the window manager gave it is over.
        QTRY_VERIFY(!errors->findChild<QObject *>("whenMapped"));
        QCOMPARE(QApplication::focusWidget(), legend);
        // The user moves on to the row's starting widget only now, after the report has appeared.
        // Esc or Close has to lead back there, and not to the legend box that had the focus when
        // the report opened.
        QVERIFY(activate(w));
        from->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), from);
        QVERIFY(activate(errors));
        QWidget *report = errors->findChild<QWidget *>("Text1");
        report->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), report);
        if (command.endsWith(QLatin1String("Esc"))) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            errors->findChild<QPushButton *>("Command1")->click();
        }
        // Closing may delete the window or only hide it. The lookup by name comes first, so the
        // old pointer is used only while such a window still exists.
        QTRY_VERIFY(!topLevel(QStringLiteral("errorm")) || !errors->isVisible());
    } else {
        // The first word of the command is the menu item and the last one how the window is
        // closed, as in "rundiag Esc".
        const QString item = command.section(QLatin1Char(' '), 0, 0);
        viaMenu(item == QLatin1String("About") ? "About" : qPrintable(item));
        const char *opened = item == QLatin1String("About")       ? "aboutd"
                             : item == QLatin1String("randomkey") ? "randomkeywin"
                                                                  : "diag";
        QWidget *tool = topLevel(QString::fromLatin1(opened));
        QTRY_COMPARE(QApplication::activeWindow(), tool);
        if (command.endsWith(QLatin1String("CLOSE"))) {
            QTest::mouseClick(tool->findChild<QLabel *>("Label3"), Qt::LeftButton);
            // CLOSE acts on the click itself, so this is checked at once; after Esc the window has
            // to be gone altogether, which may take a moment.
            QVERIFY(!tool->isVisible());
        } else {
            QTest::keyClick(tool->focusWidget(), Qt::Key_Escape);
            QTRY_VERIFY(!topLevel(QString::fromLatin1(opened)));
        }
    }
    // An expected text with a space is split into window and widget, so "go Text1" finds the Text1
    // of the Input window and not that of another one.
    QWidget *to = expected.contains(QLatin1Char(' '))
                      ? topLevel(expected.section(QLatin1Char(' '), 0, 0))
                            ->findChild<QWidget *>(expected.section(QLatin1Char(' '), 1))
                      : p.key().findChild<QWidget *>(expected);
    QTRY_COMPARE(QApplication::focusWidget(), to);
    // The focus widget alone is not enough: its window has to be the active one as well, or keys
    // would go elsewhere.
    QCOMPARE(QApplication::activeWindow(), to->window());
}

void TestAccess::errorWindowIsAnAlert()
{
    Program p;
    KeyWindow &k = p.key();
    QVERIFY(activate(&k));
    k.setColumn(6, k.column(2));
    KeyBox *box = k.columnBox(2);
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, k.column(2).at(0).toLatin1());
    auto *e = qobject_cast<ErrorWindow *>(topLevel("errorm"));
    QVERIFY(e && e->isVisible());
    const QString report = e->report()->toPlainText();
    // The report counts from 1, so columns 2 and 6 appear as 3 and 7. Both places marked %1 take
    // the same character, since it is the one that repeats.
    QCOMPARE(report, QStringLiteral("( 1) X- 3 (%1) duplicate of X- 7 (%1) ").arg(k.column(2)));
    QCOMPARE(QAccessible::queryAccessibleInterface(e)->role(), QAccessible::AlertMessage);
    // Spoken as it appears, while the focus stays in the legend box.
    QCOMPARE(QApplication::focusWidget(), box);
    QAccessibleInterface *said = QAccessible::queryAccessibleInterface(e->announcer());
    QCOMPARE(said->role(), QAccessible::Notification);
    QCOMPARE(said->text(QAccessible::Name), report);
    // Made after the first report was shown, so that one is not in the list. What is recorded from
    // here on is the second report and, if there were one, anything said after it.
    const Spoken spoken(e->announcer());
    // A changed report is spoken anew; a check that finds nothing says nothing.
    k.setRow(4, k.column(2));
    box->selectAll();
    QTest::keyClick(box, k.column(2).at(0).toLatin1());
    const QString second = e->report()->toPlainText();
    // Row index 4 is "Y- 5" in the report, so the text has really changed and the second
    // announcement is not the first one repeated.
    QVERIFY(second.contains(QLatin1String("Y- 5")));
    QCOMPARE(said->text(QAccessible::Name), second);
    // Takes both repetitions away, so that the next check finds nothing and empties the report.
    k.setColumn(6, QStringLiteral("m"));
    k.setRow(4, QStringLiteral("n"));
    box->selectAll();
    QTest::keyClick(box, k.column(2).at(0).toLatin1());
    QCOMPARE(e->report()->toPlainText(), QString());
    // Three keys were typed and the list covers the last two. A single entry proves both halves:
    // the changed report was spoken, and the empty one was not.
    QCOMPARE(spoken.said, QStringList{second});
}

void TestAccess::diagnosticResultsAreSpoken()
{
    Program p;
    KeyWindow &k = p.key();
    // Puts a capital "N" into the key, so that no capital is missing in the summary below. The
    // loop that follows leaves it alone, because it compares with the small letters only.
    p.key().setCell(6, QStringLiteral("N"));
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        if (k.cell(n) == QLatin1String("n") || k.cell(n) == QLatin1String("o")) {
            k.setCell(n, QStringLiteral("#"));
        }
    }
    p.item("rundiag")->trigger();
    auto *d = qobject_cast<DiagWindow *>(topLevel("diag"));
    QVERIFY(activate(d));
    // Created before Go is pressed, so the very first result is recorded.
    const Spoken spoken(d->announcer());
    d->findChild<QCheckBox *>("numc")->setChecked(false);
    auto *go = d->findChild<QPushButton *>("Command1");
    go->setFocus();
    QTest::keyClick(go, Qt::Key_Return);
    QCOMPARE(d->findChild<QLineEdit *>("lower")->text(), QStringLiteral("on"));
    int spaces = 0;
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        // Counted from the key as it now stands, since the default key's own spaces are part of
        // the result.
        spaces += k.cell(n) == QLatin1String(" ");
    }
    const QString summary =
        QStringLiteral("Missing lower-case letters: o n. Missing upper-case letters: "
                       "none. Missing punctuation marks: none. Missing digits: not "
                       "checked. Cells holding a space: %1.")
            .arg(spaces);
    QAccessibleInterface *said = QAccessible::queryAccessibleInterface(d->announcer());
    QCOMPARE(said->role(), QAccessible::Notification);
    QCOMPARE(spoken.said, QStringList{summary});
    // The result is spoken without the focus leaving Go, so the user can press it again.
    QCOMPARE(QApplication::focusWidget(), go);

    // Tab walks the rows as they lie on the screen, each result box a read-only field.
    const QStringList order{"lowerc", "lower", "upperc",     "upper",     "punctuation", "punct",
                            "numc",   "numm",  "spacecount", "numspaces", "Command1"};
    d->findChild<QWidget *>("lowerc")->setFocus();
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), order.at(i));
    }
    auto *lower = d->findChild<QLineEdit *>("lower");
    // Read-only rather than disabled: a disabled field would be left out of the Tab order and
    // could not be reached to be read.
    QVERIFY(lower->isEnabled() && lower->isReadOnly());
    QCOMPARE(accessibleText(lower, QAccessible::Name),
             QStringLiteral("Missing lower-case letters"));
    // The description spells the letters with a space, as the announcement does, while the text of
    // the box stays "on".
    QCOMPARE(accessibleText(lower, QAccessible::Description), QStringLiteral("result: o n"));
    QTest::keyClicks(lower, QStringLiteral("xyz"));
    QCOMPARE(lower->text(), QStringLiteral("on"));
}

void TestAccess::seenAtOnce_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("default palette") << false;
    QTest::newRow("dark palette") << true;
}

void TestAccess::seenAtOnce()
{
    QFETCH(bool, dark);
    const QPalette before = QApplication::palette();
    if (dark) {
        QApplication::setPalette(darkPalette());
    }
    {
        Program p;
        // The ciphertext on its black pane.
        p.cipher()->setText(QStringLiteral("ABCD EFGH"));
        QVERIFY(activate(&p.windows().output()));
        // Only the viewport is taken, so the pane's frame and scroll bars, which may have other
        // colours, cannot supply the contrast.
        const QImage pane = p.cipher()->viewport()->grab().toImage();
        const double cipherText = strongestContrast(pane, pane.rect(), Qt::black);
        QVERIFY2(cipherText >= 4.5, qPrintable(QString::number(cipherText)));

        // Each window that opens with the focus shows where it is at once, at 3 : 1 or more.
        const std::pair<const char *, const char *> tools[] = {
            {"randomkey", "randomkeywin"}, {"rundiag", "diag"}, {"About", "aboutd"}};
        for (const auto &[item, name] : tools) {
            p.item(QString::fromLatin1(item))->trigger();
            QWidget *w = topLevel(QString::fromLatin1(name));
            // Opening from the menu item alone has to make the window active; the test does not
            // help with activate() here.
            QTRY_COMPARE(QApplication::activeWindow(), w);
            QWidget *focus = w->focusWidget();
            QVERIFY2(focus, item);
            const QImage shot = w->grab().toImage();
            const QColor background = w->palette().color(QPalette::Window);
            // The focus widget can lie several levels deep, so its corner is mapped into the
            // window's coordinates, which are those of the picture.
            const QRect at(focus->mapTo(w, QPoint(0, 0)), focus->size());
            const QRect outline = at.adjusted(-2, -2, 2, 2) & w->rect();
            // Two small samples, 2 pixels across the outline at the middle of the left side and 2
            // at the middle of the top. The weaker one counts, so a frame that shows on only one
            // side fails. The outline was cut to the window, as a widget at the edge has no 2
            // pixels to spare.
            const double frame =
                qMin(strongestContrast(shot, QRect(outline.left(), outline.center().y(), 2, 1),
                                       background),
                     strongestContrast(shot, QRect(outline.center().x(), outline.top(), 1, 2),
                                       background));
            QVERIFY2(frame >= 3, qPrintable(QStringLiteral("%1: %2").arg(item).arg(frame)));
        }
        QWidget *about = topLevel("aboutd");
        // About opens on who wrote the program, and its picture has a name.
        QCOMPARE(about->focusWidget()->objectName(), QStringLiteral("Label1"));
        QVERIFY(!accessibleText(about->findChild<QLabel *>("Image1"), QAccessible::Name).isEmpty());
        auto *contact = about->findChild<QLineEdit *>("Text1");
        QVERIFY(contact->isReadOnly());
        // The Website label stays red and reads at 4.5 : 1 on the window.
        auto *website = about->findChild<QLabel *>("Label2");
        const QColor red = website->palette().color(QPalette::WindowText);
        // Either test is enough for a red: the channel is more than twice the other two, or it is
        // full. The second lets through a lighter red such as (255, 100, 100), which a dark window
        // may need for its contrast.
        QVERIFY(red.red() > 2 * qMax(red.green(), red.blue()) || red.red() == 255);
        const QImage shot = website->grab().toImage();
        const QColor window = about->palette().color(QPalette::Window);
        const double label = strongestContrast(shot, shot.rect(), window);
        QVERIFY2(label >= 4.5, qPrintable(QString::number(label)));
    }
    QApplication::setPalette(before);
}

void TestAccess::keyBoxesUnderEveryStyle_data()
{
    // Qt's own styles and the Adwaita ones where they are installed.
    QTest::addColumn<QString>("style");
    const QStringList installed = QStyleFactory::keys();
    for (const char *name :
         {"Fusion", "Windows", "Adwaita", "Adwaita-Dark", "Adwaita-HighContrast"}) {
        // Styles that are not installed get no row, so they are not reported as failures. Case is
        // ignored because style names are matched that way when a style is created.
        if (installed.contains(QString::fromLatin1(name), Qt::CaseInsensitive)) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }
}

void TestAccess::keyBoxesUnderEveryStyle()
{
    QFETCH(QString, style);
    // The style's name is kept rather than the object, because setStyle deletes the style it
    // replaces.
    const QString before = QApplication::style()->name();
    // Each box as the Fusion style shows it: the same under every style.
    const auto shots = [](const QString &name) {
        // Set before the Program is created, so that its widgets are built under this style and no
        // other. The application takes ownership of the new style.
        QApplication::setStyle(QStyleFactory::create(name));
        Program p;
        KeyWindow &k = p.key();
        // Wide and round characters, a selected one and one in reverse.
        k.setCell(12, QStringLiteral("O"));
        k.setCell(13, QStringLiteral("W"));
        k.setColumn(1, QStringLiteral("M"));
        k.setRow(1, QStringLiteral("@"));
        const QImage window = k.grab().toImage();
        QList<QImage> boxes;
        for (KeyBox *box : {k.cellBox(12), k.cellBox(13), k.columnBox(1), k.rowBox(1)}) {
            // As the window shows it, neighbours overlapping included.
            boxes << window.copy(box->geometry());
        }
        return boxes;
    };
    // The reference pictures. In the Fusion row both lists come from the same style, so the
    // comparison shows only that the drawing repeats itself, while the check of the edges below
    // still does its work.
    const QList<QImage> fusion = shots(QStringLiteral("Fusion"));
    const QList<QImage> styled = shots(style);
    // Put back before the first comparison, because a failing QCOMPARE leaves the function and
    // would otherwise keep the tested style for the tests that follow.
    QApplication::setStyle(QStyleFactory::create(before));
    for (qsizetype i = 0; i < fusion.size(); ++i) {
        QCOMPARE(styled.at(i), fusion.at(i));
        // The character whole: no lit pixel on the edges that neighbours overlap or frame.
        const QImage &box = fusion.at(i);
        int lit = 0;
        for (int y = 0; y < box.height(); ++y) {
            for (int x = 0; x < box.width(); ++x) {
                if (box.pixelColor(x, y) != QColor(Qt::black)) {
                    // The lit pixels have to keep 1 pixel away from the left, top and right edges
                    // and 3 from the bottom, as y may reach only height - 4. In a box 20 pixels
                    // high the last row allowed is 16.
                    ++lit;
                    QVERIFY2(
                        x >= 1 && x <= box.width() - 2 && y >= 1 && y <= box.height() - 4,
                        qPrintable(QStringLiteral("box %1: lit at %2,%3").arg(i).arg(x).arg(y)));
                }
            }
        }
        // An entirely black box would pass the loop above without a single check, so some of the
        // character has to be there.
        QVERIFY(lit > 10);
    }
}

// Supplies main(), which creates the QApplication and runs the slots. The include after it is
// needed because a class with Q_OBJECT is declared in a source file, so its generated code has to
// be compiled in here.
QTEST_MAIN(TestAccess)
#include "tst_access.moc"
