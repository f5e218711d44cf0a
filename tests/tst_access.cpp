#include "ProgramFixture.h"
#include "UrlCatcher.h"

#include "key/ErrorWindow.h"
#include "shell/AboutWindow.h"
#include "tools/DiagWindow.h"
#include "tools/RandomKeyWindow.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace {

QString accessibleText(QObject *object, QAccessible::Text which)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(which) : QStringLiteral("<no interface>");
}

// Contrast ratio of two colours as the web's accessibility guidelines define it.
double luminance(const QColor &c)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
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
    return QTest::qWaitForWindowActive(window);
}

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
    p.setColor(QPalette::Highlight, QColor(0, 220, 0));
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    return p;
}

} // namespace

class TestAccess : public QObject
{
    Q_OBJECT
private slots:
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
    const auto row = [](const char *what, const char *change, const QString &changeTo,
                        const char *box, const char *name, const QString &description) {
        QTest::newRow(what) << change << changeTo << box << name << description;
    };
    const KeySnapshot &k = defaultKey();
    // a(15) lies in row 2, column 5: its code is x(4) and y(1).
    const QString code15 = k.column(4) + " " + k.row(1);
    const char *cell15 = "Cell, row 2, column 5";
    // clang-format off
    row("column legend", "", "", "x(2)", "Column legend 3", k.column(2));
    row("row legend", "", "", "y(4)", "Row legend 5", k.row(4));
    row("cell", "", "", "a(15)", cell15, k.cell(15) + ", code " + code15);
    row("last cell", "", "", "a(120)", "Cell, row 11, column 11", k.cell(120) + ", code " + k.column(10) + " " + k.row(10));
    row("cell holding a space", "a(15)", " ", "a(15)", cell15, "space, code " + code15);
    row("empty cell", "a(15)", "", "a(15)", cell15, "empty, code " + code15);
    row("longer text from a key file", "a(15)", "ab", "a(15)", cell15, "ab, code " + code15);
    row("control character from a key file", "a(15)", "\t", "a(15)", cell15, "character 9, code " + code15);
    row("its column legend changed", "x(4)", "Z", "a(15)", cell15, k.cell(15) + ", code Z " + k.row(1));
    row("its row legend emptied", "y(1)", "", "a(15)", cell15, k.cell(15) + ", code " + k.column(4) + " empty");
    row("legend holding a space", "y(1)", " ", "y(1)", "Row legend 2", "space");
    row("another column's legend changed", "x(5)", "Z", "a(15)", cell15, k.cell(15) + ", code " + code15);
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
    if (!change.isEmpty()) {
        p.key().findChild<KeyBox *>(change)->setKeyText(changeTo);
    }
    auto *b = p.key().findChild<KeyBox *>(box);
    QCOMPARE(accessibleText(b, QAccessible::Name), name);
    QCOMPARE(accessibleText(b, QAccessible::Description), description);
}

void TestAccess::everyBoxHasItsOwnName()
{
    Program p;
    KeyWindow &k = p.key();
    QSet<QString> names;
    for (KeyBox *box : k.findChildren<KeyBox *>()) {
        names.insert(accessibleText(box, QAccessible::Name));
    }
    QCOMPARE(names.size(), 143);
    // Whatever changes the key keeps the descriptions current: a load, a fill, typing.
    KeySnapshot other(k);
    other.setCell(0, QStringLiteral("%"));
    other.setColumn(0, QStringLiteral("#"));
    copyKey(other, k);
    QCOMPARE(accessibleText(k.cellBox(0), QAccessible::Description),
             QStringLiteral("%, code # ") + k.row(0));
    KeyBox *cell = k.cellBox(1);
    cell->setFocus();
    cell->selectAll();
    QTest::keyClick(cell, Qt::Key_Space);
    QCOMPARE(accessibleText(cell, QAccessible::Description),
             QStringLiteral("space, code ") + k.column(1) + " " + k.row(0));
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
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        key.setCell(n, n < letters.size() ? letters.mid(n, 1) : QStringLiteral("#"));
    }
    for (int n : {100, 101, 102}) {
        key.setCell(n, QStringLiteral(" "));
    }
    copyKey(key, k);
    p.item("rundiag")->trigger();
    auto *d = qobject_cast<DiagWindow *>(topLevel("diag"));
    QVERIFY(d);
    d->findChild<QCheckBox *>("numc")->setChecked(false);
    d->findChild<QPushButton *>("Command1")->click();
    const std::pair<const char *, const char *> boxes[] = {
        {"lower", "Missing lower-case letters"}, {"upper", "Missing upper-case letters"},
        {"punct", "Missing punctuation marks"},  {"numm", "Missing digits"},
        {"numspaces", "Cells holding a space"},
    };
    for (const auto &[box, name] : boxes) {
        auto *b = d->findChild<QLineEdit *>(box);
        QVERIFY(!b->isEnabled());
        QCOMPARE(accessibleText(b, QAccessible::Name), QString::fromLatin1(name));
    }
    QCOMPARE(d->findChild<QLineEdit *>("lower")->text(), QStringLiteral("on"));
    QCOMPARE(accessibleText(d, QAccessible::Description),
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
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    struct Label {
        const char *name;
        QString spoken;
        QAccessible::Role role;
    };
    for (const Label &l : {Label{"Label2", QStringLiteral("Website"), QAccessible::Link},
                           Label{"Label3", QStringLiteral("CLOSE"), QAccessible::Button}}) {
        auto *label = about->findChild<QLabel *>(l.name);
        QVERIFY(label->focusPolicy() & Qt::TabFocus);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(label);
        QCOMPARE(face->text(QAccessible::Name), l.spoken);
        QCOMPARE(face->role(), l.role);
        QAccessibleActionInterface *actions = face->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        actions->doAction(QAccessibleActionInterface::pressAction());
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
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
    row("Down to the cell below", none, "key", "a(15)", Qt::Key_Down, plain, "a(26)");
    row("Left to the cell before", none, "key", "a(15)", Qt::Key_Left, plain, "a(14)");
    row("Up to the cell above", none, "key", "a(15)", Qt::Key_Up, plain, "a(4)");
    row("Up from the first row to its column legend", none, "key", "a(4)", Qt::Key_Up, plain, "x(4)");
    row("Left from the first column to its row legend", none, "key", "a(11)", Qt::Key_Left, plain, "y(1)");
    row("Down from a column legend into the grid", none, "key", "x(7)", Qt::Key_Down, plain, "a(7)");
    row("Right from a row legend into the grid", none, "key", "y(3)", Qt::Key_Right, plain, "a(33)");
    row("Left at the window's edge stays", none, "key", "x(0)", Qt::Key_Left, plain, "x(0)");
    row("Up at the window's edge stays", none, "key", "y(0)", Qt::Key_Up, plain, "y(0)");
    row("Right at the window's edge stays", none, "key", "a(21)", Qt::Key_Right, plain, "a(21)");
    row("Down at the window's edge stays", none, "key", "a(115)", Qt::Key_Down, plain, "a(115)");
    row("Home to the row legend", none, "key", "a(15)", Qt::Key_Home, plain, "y(1)");
    row("End to the row's last cell", none, "key", "a(15)", Qt::Key_End, plain, "a(21)");
    row("Home in the column legend", none, "key", "x(5)", Qt::Key_Home, plain, "x(0)");
    row("Ctrl+End to the last cell", none, "key", "x(5)", Qt::Key_End, ctrl, "a(120)");
    row("Ctrl+Home to the first box", none, "key", "a(60)", Qt::Key_Home, ctrl, "x(0)");
    row("Tab still follows the tab order", none, "key", "x(10)", Qt::Key_Tab, plain, "y(0)");
    row("Shift+Tab back", none, "key", "a(0)", Qt::Key_Backtab, shift, "y(10)");
    // Between the windows, from any of them.
    row("F6 from Key to Input", none, "key", "a(3)", Qt::Key_F6, plain, "window go");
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
    row("Ctrl+N elsewhere is not New", none, "go", "", Qt::Key_N, ctrl, "key kept");
    // The tool windows.
    row("Esc closes Random Key Fill", {"randomkey"}, "randomkeywin", "lowerc", Qt::Key_Escape, plain, "closed");
    row("Enter presses Go in Random Key Fill", {"randomkey"}, "randomkeywin", "space", Qt::Key_Return, plain, "filled");
    row("Esc closes Key Diagnostic", {"rundiag"}, "diag", "lowerc", Qt::Key_Escape, plain, "closed");
    row("Enter presses Go in Key Diagnostic", {"rundiag"}, "diag", "upperc", Qt::Key_Enter, plain, "diagnosed");
    row("Esc closes About", {"About"}, "aboutd", "Label3", Qt::Key_Escape, plain, "closed");
    row("Tab from CLOSE to Website", {"About"}, "aboutd", "Label3", Qt::Key_Tab, plain, "Label2");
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
    QPointer<QWidget> w = window == QLatin1String("main") ? p.main.get() : topLevel(window);
    QVERIFY(w);
    QVERIFY(activate(w));
    QWidget *focus = start.isEmpty() ? w->focusWidget() : w->findChild<QWidget *>(start);
    if (focus) {
        focus->setFocus();
    } else {
        focus = w;
    }
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    p.dialogs.answers.clear();
    const KeySnapshot before(p.key());
    QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    if (expected.startsWith(QLatin1String("window "))) {
        QWidget *to =
            expected == QLatin1String("window main") ? p.main.get() : topLevel(expected.mid(7));
        QTRY_COMPARE(QApplication::activeWindow(), to);
    } else if (expected == QLatin1String("menu File")) {
        QMenu *file = p.main->findChild<QMenu *>(QStringLiteral("File"));
        QTRY_VERIFY(file->isVisible());
        QCOMPARE(p.main->menuBar()->activeAction(), file->menuAction());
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
        if (window == QLatin1String("randomkeywin")) {
            QVERIFY(!p.item("rndkeygen")->isChecked());
        }
    } else if (expected == QLatin1String("hidden")) {
        QVERIFY(w && !w->isVisible());
    } else if (expected == QLatin1String("filled")) {
        int changed = 0;
        for (int n = 0; n < KeyGrid::kCells; ++n) {
            changed += p.key().cell(n) != before.cell(n);
        }
        QVERIFY2(changed > 60, qPrintable(QString::number(changed)));
    } else if (expected == QLatin1String("diagnosed")) {
        int spaces = 0;
        for (int n = 0; n < KeyGrid::kCells; ++n) {
            spaces += p.key().cell(n) == QLatin1String(" ");
        }
        QCOMPARE(w->findChild<QLineEdit *>("numspaces")->text(), QString::number(spaces));
    } else if (expected == QLatin1String("website")) {
        QCOMPARE(catcher.opened.size(), 1);
        QVERIFY(w->isVisible());
    } else if (expected == QLatin1String("report kept")) {
        QCOMPARE(w->findChild<QPlainTextEdit *>("Text1")->toPlainText(),
                 QStringLiteral("( 1) X- 1 (A) duplicate of X- 2 (A) "));
    } else {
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
    k.setColumn(6, k.column(2));
    const int keys[] = {Qt::Key_Shift,  Qt::Key_Control, Qt::Key_Alt, Qt::Key_CapsLock,
                        Qt::Key_Escape, Qt::Key_F2,      Qt::Key_F12};
    for (const char *name : {"x(2)", "y(4)", "a(30)"}) {
        auto *box = k.findChild<KeyBox *>(QString::fromLatin1(name));
        const QString text = box->text();
        for (const int key : keys) {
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
    const QPalette before = QApplication::palette();
    if (dark) {
        QApplication::setPalette(darkPalette());
    }
    {
        Program p;
        KeyWindow &k = p.key();
        QVERIFY(activate(&k));
        // The thinnest characters come off worst when their edges are smoothed.
        k.setCell(60, QStringLiteral("'"));
        k.setColumn(3, QStringLiteral("i"));
        KeyBox *focused = k.cellBox(12);
        focused->setFocus();
        focused->deselect();
        const QImage shot = k.grab().toImage();
        const QColor black(0, 0, 0);
        struct Box {
            KeyBox *box;
            QColor text;
        };
        const Box boxes[] = {{k.columnBox(3), QColor(0, 255, 0)},
                             {k.rowBox(5), QColor(0, 255, 0)},
                             {k.cellBox(60), QColor(255, 0, 0)}};
        for (const Box &b : boxes) {
            for (const auto group : {QPalette::Active, QPalette::Inactive}) {
                QCOMPARE(b.box->palette().color(group, QPalette::Base), black);
                QCOMPARE(b.box->palette().color(group, QPalette::Text), b.text);
            }
            // On the screen: the box's middle is black, and its character's strongest pixel
            // reads at 4.5 : 1 or more against it.
            const QRect inside = b.box->geometry().adjusted(3, 3, -3, -3);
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
        const QPoint edges[] = {{frame.center().x(), frame.top()},
                                {frame.center().x(), frame.bottom()},
                                {frame.left(), frame.center().y()},
                                {frame.right(), frame.center().y()}};
        for (const QPoint &at : edges) {
            QCOMPARE(shot.pixelColor(at), KeyBox::focusFrameColour());
        }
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
        QCOMPARE(focused->palette().color(QPalette::Highlight), QColor(255, 0, 0));
        QVERIFY(contrast(focused->palette().color(QPalette::HighlightedText), QColor(255, 0, 0)) >=
                4.5);
    }
    QApplication::setPalette(before);
}

QTEST_MAIN(TestAccess)
#include "tst_access.moc"
