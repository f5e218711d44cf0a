#include "ProgramFixture.h"
#include "UrlCatcher.h"

#include "base/Twips.h"
#include "base/WindowStyle.h"
#include "key/ErrorWindow.h"
#include "shell/AboutWindow.h"
#include "shell/Geometry.h"
#include "shell/Platform.h"
#include "shell/WindowSystem.h"
#include "tools/DiagWindow.h"
#include "tools/RandomFillWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcessEnvironment>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Outer sizes are whole pixels, so a formula with halves may be a pixel off.
#define COMPARE_TWIPS(actual, expected)                                                            \
    QVERIFY2(qAbs((actual) - (expected)) <= 15.0,                                                  \
             qPrintable(                                                                           \
                 QStringLiteral("%1 is %2, expected %3").arg(#actual).arg(actual).arg(expected)))

// A window system that holds every window in device pixels, as an X server does on a scaled
// screen, with a frame of odd extents that no ratio divides evenly.
class DeviceWindowSystem : public WindowSystem::Reader
{
public:
    static constexpr QMargins kFrame{1, 23, 1, 5}; // left, top, right, bottom

    bool tellsFrames() override { return true; }
    std::optional<QRect> clientRect(const QWidget *window) override
    {
        const qreal r = window->windowHandle()->devicePixelRatio();
        const QRect g = window->geometry();
        return QRect(qRound(g.x() * r), qRound(g.y() * r), qRound(g.width() * r),
                     qRound(g.height() * r));
    }
    QMargins frameExtents(const QWidget *window) override
    {
        return window->isVisible() ? kFrame : QMargins();
    }
    // The outer rectangle on the screen, in device pixels.
    QRect outer(const QWidget *window) { return clientRect(window)->marginsAdded(kFrame); }
};

// One where the user has dragged a window to a device pixel of their choice, which at a
// fractional ratio or at 2 need not be the image of any logical pixel: Qt's record of it is then
// the nearest logical pixel, and the window system shows it where it was put until it moves.
// With `steps`, its window manager keeps every size to the steps Qt asks for, counted from the
// base size, as openbox does: Qt rounds a step of one logical pixel to whole device pixels.
class DraggedWindowSystem : public DeviceWindowSystem
{
public:
    explicit DraggedWindowSystem(bool steps = false) : m_steps(steps) {}
    void drag(QWidget *window, QPoint device)
    {
        const qreal r = window->windowHandle()->devicePixelRatio();
        const QRect now = *DeviceWindowSystem::clientRect(window);
        m_dragged[window] = QRect(device, now.size());
        window->setGeometry(
            QRect(QPoint(qRound(device.x() / r), qRound(device.y() / r)), window->size()));
    }
    std::optional<QRect> clientRect(const QWidget *window) override
    {
        const auto dragged = m_dragged.constFind(window);
        if (dragged != m_dragged.constEnd()) {
            const qreal r = window->windowHandle()->devicePixelRatio();
            const QRect d = *dragged;
            if (QPoint(qRound(d.x() / r), qRound(d.y() / r)) == window->geometry().topLeft()) {
                return onSteps(window, d);
            }
        }
        return onSteps(window, *DeviceWindowSystem::clientRect(window));
    }

private:
    QRect onSteps(const QWidget *window, QRect client) const
    {
        if (!m_steps) {
            return client;
        }
        const QWindow *handle = window->windowHandle();
        const qreal r = handle->devicePixelRatio();
        QSize step = handle->sizeIncrement();
        if (step.isEmpty()) {
            step = QSize(1, 1);
        }
        const QSize base = handle->baseSize();
        const auto kept = [r](int extent, int step, int base) {
            const int s = qRound(step * r), b = qRound(base * r);
            return s > 1 && extent > b ? b + (extent - b) / s * s : extent;
        };
        client.setSize(QSize(kept(client.width(), step.width(), base.width()),
                             kept(client.height(), step.height(), base.height())));
        return client;
    }

    bool m_steps;
    QHash<const QWidget *, QRect> m_dragged;
};

// A window manager that carries out every request this many milliseconds late, as a busy one
// does, or (at -1) turns every change of size down without a word: the screen shows each window
// as Qt held it that long ago.
class LateWindowSystem : public DeviceWindowSystem
{
public:
    explicit LateWindowSystem(int lateMs) : m_lateMs(lateMs) { m_clock.start(); }
    std::optional<QRect> clientRect(const QWidget *window) override
    {
        const QRect asked = *DeviceWindowSystem::clientRect(window);
        QList<Step> &steps = m_steps[window];
        if (steps.isEmpty()) {
            steps.append({0, asked});
        } else if (steps.last().rect != asked) {
            steps.append({m_clock.elapsed(), asked});
        }
        QRect shown = steps.first().rect;
        for (const Step &step : steps) {
            if (m_lateMs >= 0 && step.at + m_lateMs <= m_clock.elapsed()) {
                shown = step.rect;
            }
        }
        return shown;
    }

private:
    struct Step {
        qint64 at;
        QRect rect;
    };
    int m_lateMs;
    QElapsedTimer m_clock;
    QHash<const QWidget *, QList<Step>> m_steps;
};

// A window manager stopped for a while just as the program maps its windows: until it runs
// again it frames no window shown after it stopped and carries out no request; then it does
// everything at once.
class StalledWindowSystem : public DeviceWindowSystem
{
public:
    explicit StalledWindowSystem(int stallMs) : m_stallMs(stallMs) { m_clock.start(); }
    bool running() const { return m_clock.elapsed() >= m_stallMs; }
    void frameNow(const QWidget *window) { m_framedBefore.insert(window); }
    std::optional<QRect> clientRect(const QWidget *window) override
    {
        const QRect asked = *DeviceWindowSystem::clientRect(window);
        if (running() || !m_shown.contains(window)) {
            m_shown[window] = asked;
        }
        return m_shown[window];
    }
    QMargins frameExtents(const QWidget *window) override
    {
        return window->isVisible() && (running() || m_framedBefore.contains(window)) ? kFrame
                                                                                     : QMargins();
    }

private:
    int m_stallMs;
    QElapsedTimer m_clock;
    QHash<const QWidget *, QRect> m_shown;
    QSet<const QWidget *> m_framedBefore;
};

} // namespace

class TestShell : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreenWarnings(); }
    void windowTable_data();
    void windowTable();
    void startUpArrangement();
    void mainBarFrame();
    void windowsFollowTheGrantedBarHeight();
    void settlingKeepsTheScaledSizes();
    void textFitsAtTheFontsDpi();
    void resetMeetsTheBarAtAnyDevicePixel_data();
    void resetMeetsTheBarAtAnyDevicePixel();
    void settlingWaitsForTheWindowManager_data();
    void settlingWaitsForTheWindowManager();
    void settlingOutwaitsAStalledWindowManager_data();
    void settlingOutwaitsAStalledWindowManager();
    void platformChoice_data();
    void platformChoice();
    void menuTree();
    void viewToggles_data();
    void viewToggles();
    void closeBoxHidesWhereItStands();
    void shownWindowsAreNeverMinimised();
    void resetWindows();
    void randomKeyFillCommands();
    void diagnosticCommand();
    void aboutWindow();
    void websiteOpensTheReadme();
    void exitEndsAtOnce();
};

void TestShell::windowTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("destroyedOnClose");
    QTest::newRow("key") << "key"
                         << "Key" << QSize(192, 192) << false;
    QTest::newRow("go") << "go"
                        << "Input" << QSize(372, 87) << false;
    QTest::newRow("output") << "output"
                            << "Output" << QSize(369, 78) << false;
    QTest::newRow("errorm") << "errorm"
                            << "Error!!!!  You did it too!" << QSize(339, 216) << true;
    QTest::newRow("aboutd") << "aboutd"
                            << "About" << QSize(312, 246) << true;
    QTest::newRow("randomkeywin") << "randomkeywin"
                                  << "Random Key Fill" << QSize(135, 189) << true;
    QTest::newRow("diag") << "diag"
                          << "Key Diagnostic" << QSize(288, 174) << true;
}

void TestShell::windowTable()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QSize, client);
    QFETCH(bool, destroyedOnClose);
    Program p;
    Windows &w = p.windows();
    QWidget *window = name == "key"      ? static_cast<QWidget *>(&w.key())
                      : name == "go"     ? &w.input()
                      : name == "output" ? &w.output()
                      : name == "errorm" ? &w.errors()
                      : name == "aboutd" ? &w.about()
                      : name == "diag"   ? static_cast<QWidget *>(&w.diagnostic())
                                         : &w.randomFill();
    QCOMPARE(window->objectName(), name);
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(window->windowType(), Qt::Tool);
    QVERIFY(
        !(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->testAttribute(Qt::WA_DeleteOnClose), destroyedOnClose);
    // Start-up sizes the Input and Output windows; the rest keep the size they are created with.
    if (name != "go" && name != "output") {
        QCOMPARE(window->size(), client);
    }
}

void TestShell::startUpArrangement()
{
    Program p;
    const Geometry::Placer &g = p.main->placer();
    MainBar *m = p.main.get();
    Windows &w = p.windows();
    QWidget *k = &w.key();
    QWidget *i = &w.input();
    QWidget *o = &w.output();
    QWidget *r = topLevel("randomkeywin");
    QWidget *d = topLevel("diag");
    QVERIFY(r && d);
    QVERIFY(!topLevel("errorm") && !topLevel("aboutd"));
    QVERIFY(m->isVisible() && k->isVisible() && i->isVisible() && o->isVisible());
    QVERIFY(!r->isVisible() && !d->isVisible());

    // The offscreen platform's frames make outer and client differ.
    const double frameW = g.frameWidth(m);
    const double frameH = g.frameHeight(m);
    QVERIFY(frameW > 0 && frameH > 0);

    // The bar is 600 twips high, or as high as it must be to show its menu whole.
    const double menuOuter = Twips::fromPixels(m->menuBar()->sizeHint().height()) + frameH;
    COMPARE_TWIPS(g.height(m), qMax(600.0, menuOuter));
    QCOMPARE(m->menuBar()->height(), m->menuBar()->sizeHint().height());

    COMPARE_TWIPS(g.left(m), g.screenWidth() / 2 - (g.width(r) / 2 + 4710 + frameW));
    COMPARE_TWIPS(g.top(m), g.screenHeight() / 2 - (g.height(k) + g.height(m) + g.height(d)) / 2);
    COMPARE_TWIPS(g.width(m), g.width(i) + g.width(k));
    // Output takes the size the Input window is created with; Input plus Output are as tall as Key.
    COMPARE_TWIPS(g.width(o), 5580 + frameW);
    COMPARE_TWIPS(g.height(o), 1305 + frameH);
    COMPARE_TWIPS(g.height(i) + g.height(o), g.height(k));

    COMPARE_TWIPS(g.left(k), g.left(m));
    COMPARE_TWIPS(g.top(k), g.top(m) + g.height(m));
    COMPARE_TWIPS(g.left(i), g.left(m) + g.width(k));
    COMPARE_TWIPS(g.top(i), g.top(m) + g.height(m));
    COMPARE_TWIPS(g.left(o), g.left(m) + g.width(k));
    COMPARE_TWIPS(g.top(o), g.top(m) + g.height(m) + g.height(i));

    QVERIFY(p.item("Keym")->isChecked() && p.item("Inputm")->isChecked() &&
            p.item("Outputm")->isChecked());
    QVERIFY(!p.item("rndkeygen")->isChecked());
    QVERIFY(!p.item("outtt")->isChecked());
    QCOMPARE(m->keyCommands().dialogFolder(), QCoreApplication::applicationDirPath());
    QVERIFY(m->keyCommands().defaultKeyTimer()->isActive());
    QCOMPARE(m->keyCommands().defaultKeyTimer()->interval(), 200);
}

void TestShell::mainBarFrame()
{
    Program p;
    MainBar *m = p.main.get();
    // A close box only, like the tool windows, but an ordinary window: it is in the taskbar.
    QCOMPARE(m->windowType(), Qt::Window);
    QVERIFY(m->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(m->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(m->minimumSize(), m->maximumSize());
}

void TestShell::windowsFollowTheGrantedBarHeight()
{
    Program p;
    const Geometry::Placer &g = p.main->placer();
    MainBar *m = p.main.get();
    Windows &w = p.windows();
    // Some window managers grant the bar a taller client than it asked for; the windows below
    // then hang from its real bottom edge, and the bar keeps what it was granted.
    const int granted = m->height() + 19;
    m->setFixedHeight(granted);
    const auto hangFromTheBar = [&] {
        QCOMPARE(m->height(), granted);
        COMPARE_TWIPS(g.top(&w.key()), g.top(m) + g.height(m));
        COMPARE_TWIPS(g.top(&w.input()), g.top(m) + g.height(m));
        COMPARE_TWIPS(g.top(&w.output()), g.top(m) + g.height(m) + g.height(&w.input()));
        COMPARE_TWIPS(g.height(&w.input()) + g.height(&w.output()), g.height(&w.key()));
    };
    // Start-up goes on placing until nothing moves; it takes the bar as it was granted.
    QTest::qWait(500);
    hangFromTheBar();
    w.key().move(5, 5);
    p.item("Reseter")->trigger();
    hangFromTheBar();
}

void TestShell::settlingWaitsForTheWindowManager_data()
{
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<int>("shownHeight");
    // A busy window manager's answer can come after a second; the asked size is what it shows.
    QTest::newRow("answers late") << 1100 << 50;
    // One that turns the size down keeps the window as it was, and so does Qt's record then.
    QTest::newRow("turns it down") << -1 << 100;
}

void TestShell::settlingWaitsForTheWindowManager()
{
    QFETCH(int, lateMs);
    QFETCH(int, shownHeight);
    QWidget window(nullptr, Qt::Tool);
    window.setFixedSize(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Geometry::Placer placer;
    auto owned = std::make_unique<LateWindowSystem>(lateMs);
    LateWindowSystem &screen = *owned;
    placer.setReader(std::move(owned));
    screen.clientRect(&window);
    const QMargins frame = DeviceWindowSystem::kFrame;
    placer.settle({&window}, [&] {
        placer.setHeight(&window, Twips::fromPixels(50 + frame.top() + frame.bottom()));
    });
    // The settling ends (its timer goes) once the window system and Qt agree, or at its limit.
    QTRY_VERIFY_WITH_TIMEOUT(window.findChildren<QTimer *>().isEmpty(), 8000);
    QCOMPARE(screen.clientRect(&window)->height(), shownHeight);
    QCOMPARE(window.height(), shownHeight);
}

void TestShell::settlingOutwaitsAStalledWindowManager_data()
{
    QTest::addColumn<int>("stallMs");
    QTest::newRow("1 s") << 1000;
    QTest::newRow("3 s") << 3000;
}

// The window manager stops just after the first window maps: the size asked of that window
// still comes, once it runs again, and is not taken for a refusal on the way.
void TestShell::settlingOutwaitsAStalledWindowManager()
{
    QFETCH(int, stallMs);
    QWidget first(nullptr, Qt::Tool);
    QWidget second(nullptr, Qt::Tool);
    for (QWidget *w : {&first, &second}) {
        w->setFixedSize(100, 100);
    }
    first.show();
    QVERIFY(QTest::qWaitForWindowExposed(&first));
    Geometry::Placer placer;
    auto owned = std::make_unique<StalledWindowSystem>(stallMs);
    StalledWindowSystem &screen = *owned;
    placer.setReader(std::move(owned));
    screen.frameNow(&first);
    screen.clientRect(&first);
    second.show();
    const QMargins frame = DeviceWindowSystem::kFrame;
    placer.settle({&first, &second}, [&] {
        placer.setHeight(&first, Twips::fromPixels(50 + frame.top() + frame.bottom()));
        placer.setTop(&second, placer.top(&first) + placer.height(&first));
    });
    QTRY_VERIFY_WITH_TIMEOUT(first.findChildren<QTimer *>().isEmpty(), 8000);
    QVERIFY(screen.running());
    QCOMPARE(screen.clientRect(&first)->height(), 50);
    QCOMPARE(first.height(), 50);
    QCOMPARE(screen.outer(&second).top(), screen.outer(&first).bottom() + 1);
}

void TestShell::settlingKeepsTheScaledSizes()
{
    // Run at 1 with the other tests, and by ctest at QT_SCALE_FACTOR 2 and 1.25.
    Program p;
    MainBar *m = p.main.get();
    Windows &w = p.windows();
    auto owned = std::make_unique<DeviceWindowSystem>();
    DeviceWindowSystem &screen = *owned;
    m->placer().setReader(std::move(owned));
    const qreal r = m->windowHandle()->devicePixelRatio();
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        QCOMPARE(r, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    }
    QWidget *k = &w.key();
    QWidget *i = &w.input();
    QWidget *o = &w.output();
    const auto near = [](int actual, int expected) {
        return qAbs(actual - expected) <= 1;
    };
    QSize sizes[4];
    for (int round = 0; round < 4; ++round) {
        k->setGeometry(QRect(QPoint(5, 5), k->size()));
        p.item("Reseter")->trigger();
        // Long enough for every settling round to run.
        QTest::qWait(500);
        const QSize now[4] = {m->size(), k->size(), i->size(), o->size()};
        if (round > 0) {
            for (int n = 0; n < 4; ++n) {
                QCOMPARE(now[n], sizes[n]);
            }
        }
        std::copy(std::begin(now), std::end(now), std::begin(sizes));
        // The design size covers r times as many device pixels.
        QCOMPARE(k->size(), QSize(192, 192));
        QCOMPARE(screen.clientRect(k)->size(), QSize(qRound(192 * r), qRound(192 * r)));
        // The arrangement holds on the device's outer rectangles, within a device pixel.
        const QRect bar = screen.outer(m), key = screen.outer(k), in = screen.outer(i),
                    out = screen.outer(o);
        QVERIFY(near(key.left(), bar.left()));
        QVERIFY(near(key.top(), bar.bottom() + 1));
        QVERIFY(near(in.left(), key.right() + 1));
        QVERIFY(near(in.top(), key.top()));
        QVERIFY(near(out.left(), in.left()));
        QVERIFY(near(out.top(), in.bottom() + 1));
        QVERIFY(near(in.height() + out.height(), key.height()));
        QVERIFY(near(key.width() + in.width(), bar.width()));
    }
}

// The tool windows show every label and check box whole, in the face's design size, whatever
// dots per inch the fonts are given apart from the ratio (run by ctest at QT_FONT_DPI 120, 144
// and 192, as rounding policies and scaling turned off give them, and under other styles).
void TestShell::textFitsAtTheFontsDpi()
{
    const QFont before = QApplication::font();
    WindowStyle::useDesignFont();
    {
        Program p;
        p.item("randomkey")->trigger();
        p.item("rundiag")->trigger();
        p.item("About")->trigger();
        for (const char *name : {"randomkeywin", "diag", "aboutd"}) {
            QWidget *window = topLevel(QString::fromLatin1(name));
            QVERIFY2(window, name);
            for (QCheckBox *box : window->findChildren<QCheckBox *>()) {
                QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(box->text()));
                QVERIFY2(box->mapTo(window, QPoint(box->width(), 0)).x() <= window->width(),
                         qPrintable(box->text()));
            }
            for (QLabel *label : window->findChildren<QLabel *>()) {
                if (label->text().isEmpty() || label->wordWrap()) {
                    continue;
                }
                QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                         qPrintable(label->text()));
            }
        }
        // 8 points at 96 dpi: 10.67 logical pixels.
        QCOMPARE(QFontInfo(topLevel("randomkeywin")->font()).pixelSize(), 11);
    }
    QApplication::setFont(before);
}

void TestShell::resetMeetsTheBarAtAnyDevicePixel_data()
{
    QTest::addColumn<QPoint>("bar");
    QTest::addColumn<bool>("steps");
    // Odd and even device pixels, on and off the images of logical pixels at 1.25, 1.5, 1.75
    // and 2.
    QTest::newRow("301, 201") << QPoint(301, 201) << false;
    QTest::newRow("302, 203") << QPoint(302, 203) << false;
    QTest::newRow("333, 117") << QPoint(333, 117) << false;
    QTest::newRow("407, 250") << QPoint(407, 250) << false;
    QTest::newRow("512, 99") << QPoint(512, 99) << false;
    QTest::newRow("95, 311") << QPoint(95, 311) << false;
    // At 1.5 and 1.75 a step is two device pixels, and Input's and Output's widths (651 at
    // 1.75) or heights (131 at 1.5) come out odd.
    QTest::newRow("302, 203, sizes kept to steps") << QPoint(302, 203) << true;
    QTest::newRow("333, 117, sizes kept to steps") << QPoint(333, 117) << true;
}

// After the main bar was dragged, Reset Windows puts every edge of the arrangement within a
// device pixel of the edge it meets, whatever the ratio (run by ctest at 1.25, 1.5, 1.75, 2).
void TestShell::resetMeetsTheBarAtAnyDevicePixel()
{
    QFETCH(QPoint, bar);
    QFETCH(bool, steps);
    Program p;
    MainBar *m = p.main.get();
    Windows &w = p.windows();
    auto owned = std::make_unique<DraggedWindowSystem>(steps);
    DraggedWindowSystem &screen = *owned;
    m->placer().setReader(std::move(owned));
    QTest::qWait(300);
    screen.drag(m, bar);
    QCOMPARE(screen.clientRect(m)->topLeft(), bar);
    p.item("Reseter")->trigger();
    QTest::qWait(500);
    QCOMPARE(screen.clientRect(m)->topLeft(), bar);
    const QRect b = screen.outer(m), k = screen.outer(&w.key()), i = screen.outer(&w.input()),
                o = screen.outer(&w.output());
    const struct {
        const char *edge;
        int at, meets;
    } edges[] = {
        {"Key.Left", k.left(), b.left()},          {"Key.Top", k.top(), b.bottom() + 1},
        {"Input.Left", i.left(), k.right() + 1},   {"Input.Top", i.top(), k.top()},
        {"Input.Right", i.right(), b.right()},     {"Output.Left", o.left(), i.left()},
        {"Output.Top", o.top(), i.bottom() + 1},   {"Output.Right", o.right(), i.right()},
        {"Output.Bottom", o.bottom(), k.bottom()},
    };
    for (const auto &e : edges) {
        QVERIFY2(
            qAbs(e.at - e.meets) <= 1,
            qPrintable(QStringLiteral("%1 at %2, meets %3").arg(e.edge).arg(e.at).arg(e.meets)));
    }
}

void TestShell::platformChoice_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("platform");
    const QStringList x11{"DISPLAY=:0"};
    const QStringList wayland{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"};
    QTest::newRow("X11 session") << x11 << QStringList() << QByteArray();
    QTest::newRow("Wayland with Xwayland") << wayland << QStringList() << QByteArray("xcb;wayland");
    QTest::newRow("session type only") << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:1"}
                                       << QStringList() << QByteArray("xcb;wayland");
    QTest::newRow("Wayland without X")
        << QStringList{"WAYLAND_DISPLAY=wayland-0"} << QStringList() << QByteArray();
    QTest::newRow("platform chosen in the environment")
        << (wayland + QStringList{"QT_QPA_PLATFORM=wayland"}) << QStringList() << QByteArray();
    QTest::newRow("platform chosen on the command line")
        << wayland << QStringList{"-platform", "wayland"} << QByteArray();
    QTest::newRow("platform chosen with =")
        << wayland << QStringList{"-platform=wayland"} << QByteArray();
}

void TestShell::platformChoice()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, platform);
    QProcessEnvironment env;
    for (const QString &pair : environment) {
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    }
    QCOMPARE(preferredPlatform(QStringList{"quillmoor"} + arguments, env), platform);
}

void TestShell::menuTree()
{
    Program p;
    QStringList tree;
    // Each entry reads as it always did, and has an access key no other entry of its menu has.
    QStringList accessKeys;
    const auto readAs = [&accessKeys](QAction *a, const QString &shownIn) {
        accessKeys << shownIn + ":" + QKeySequence::mnemonic(a->text()).toString();
        return QString(a->text()).remove(QLatin1Char('&'));
    };
    std::function<void(QMenu *, const QString &)> walk = [&](QMenu *menu, const QString &indent) {
        for (QAction *a : menu->actions()) {
            QVERIFY(!a->isSeparator());
            QString line = indent + a->objectName() + ":" + readAs(a, menu->objectName());
            if (a->isCheckable()) {
                line += a->isChecked() ? " [x]" : " [ ]";
            }
            if (!a->shortcut().isEmpty()) {
                line += " " + a->shortcut().toString();
            }
            tree << line;
            if (a->menu()) {
                walk(a->menu(), indent + "  ");
            }
        }
    };
    for (QAction *top : p.main->menuBar()->actions()) {
        tree << top->objectName() + ":" + readAs(top, QStringLiteral("bar"));
        walk(top->menu(), "  ");
    }
    const QStringList expected{
        "File:File",
        "  New:New Ctrl+N",
        "  Save:Save Ctrl+S",
        "  Load:Load Ctrl+O",
        "  Exit:Exit Ctrl+Q",
        "Edit:Edit",
        "  outtt:Output To File [ ]",
        "  randomkey:Random Key Fill",
        "  rundiag:Run Diagnostic On Key",
        "  capppp:Capitolization",
        "    allcap:All Upper Case [ ]",
        "    alllower:All Lower Case [ ]",
        "View:View",
        "  Windows:Windows",
        "    Keym:Key [x]",
        "    Inputm:Input [x]",
        "    Outputm:Output [x]",
        "    rndkeygen:Random Key Gen [ ]",
        "  Reseter:Reset Windows Ctrl+R",
        "Aboutblah:About",
        "  About:About",
    };
    QCOMPARE(tree, expected);
    QCOMPARE(accessKeys.size(), expected.size());
    for (const QString &key : accessKeys) {
        QVERIFY2(!key.endsWith(':'), qPrintable(key));
        QCOMPARE(accessKeys.count(key), 1);
    }
}

void TestShell::viewToggles_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("window");
    QTest::newRow("Key") << "Keym"
                         << "key";
    QTest::newRow("Input") << "Inputm"
                           << "go";
    QTest::newRow("Output") << "Outputm"
                            << "output";
}

void TestShell::viewToggles()
{
    QFETCH(QString, item);
    QFETCH(QString, window);
    Program p;
    QWidget *w = topLevel(window);
    const QPoint home = w->pos();
    w->move(5, 5);
    QAction *a = p.item(item);
    a->trigger();
    QVERIFY(!w->isVisible());
    QVERIFY(!a->isChecked());
    QCOMPARE(w->pos(), home); // moved home even while hiding
    w->move(7, 7);
    a->trigger();
    QVERIFY(w->isVisible());
    QVERIFY(a->isChecked());
    QCOMPARE(w->pos(), home);
}

void TestShell::closeBoxHidesWhereItStands()
{
    Program p;
    QWidget *i = &p.windows().input();
    const QPoint home = i->pos();
    p.plain()->setText(QStringLiteral("kept"));
    i->move(40, 40);
    QVERIFY(!i->close());
    QVERIFY(!i->isVisible());
    QVERIFY(!p.item("Inputm")->isChecked());
    QCOMPARE(i->pos(), QPoint(40, 40));
    p.item("Inputm")->trigger();
    QVERIFY(i->isVisible());
    QCOMPARE(i->pos(), home);
    QCOMPARE(p.plain()->text(), QStringLiteral("kept"));
    QCOMPARE(&p.windows().input(), i);
}

void TestShell::shownWindowsAreNeverMinimised()
{
    // Some window managers minimise a tool window behind the program's back; the tool windows
    // have no taskbar entry to bring it back, so whatever shows a window restores it.
    Program p;
    Windows &w = p.windows();
    const auto minimise = [](QWidget &window) {
        window.setWindowState(window.windowState() | Qt::WindowMinimized);
        QVERIFY(window.isMinimized());
    };
    minimise(w.input());
    p.item("Inputm")->trigger();
    p.item("Inputm")->trigger();
    QVERIFY(w.input().isVisible() && !w.input().isMinimized());
    minimise(w.key());
    minimise(w.output());
    p.item("Reseter")->trigger();
    QVERIFY(!w.key().isMinimized() && !w.output().isMinimized());
    p.item("About")->trigger();
    minimise(*topLevel("aboutd"));
    p.item("About")->trigger();
    QVERIFY(!topLevel("aboutd")->isMinimized());
}

void TestShell::resetWindows()
{
    Program p;
    const Geometry::Placer &g = p.main->placer();
    Windows &w = p.windows();
    QWidget *k = &w.key();
    QWidget *i = &w.input();
    QWidget *o = &w.output();
    const QPoint homes[] = {k->pos(), i->pos(), o->pos()};
    p.item("Keym")->trigger();
    i->close();
    o->move(1, 1);
    // A destroyed Random Key Fill window is created anew, hidden, by the reset.
    topLevel("randomkeywin")->close();
    QVERIFY(!topLevel("randomkeywin"));

    QAction *reseter = p.item("Reseter");
    QCOMPARE(reseter->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    reseter->trigger();
    QCOMPARE(k->pos(), homes[0]);
    QCOMPARE(i->pos(), homes[1]);
    QCOMPARE(o->pos(), homes[2]);
    QVERIFY(k->isVisible() && i->isVisible() && o->isVisible());
    QVERIFY(p.item("Keym")->isChecked() && p.item("Inputm")->isChecked() &&
            p.item("Outputm")->isChecked());
    QWidget *r = topLevel("randomkeywin");
    QWidget *d = topLevel("diag");
    QVERIFY(r && !r->isVisible() && !d->isVisible());
    COMPARE_TWIPS(g.left(r), g.left(i) + g.width(i));
    COMPARE_TWIPS(g.top(r), g.top(i));
    COMPARE_TWIPS(g.height(r), g.height(o) + g.height(i));
    COMPARE_TWIPS(g.left(d), g.left(k));
    COMPARE_TWIPS(g.top(d), g.top(k) + g.height(k));
    QVERIFY(!p.item("rndkeygen")->isChecked());
}

void TestShell::randomKeyFillCommands()
{
    Program p;
    const Geometry::Placer &g = p.main->placer();
    Windows &w = p.windows();
    QAction *rndkeygen = p.item("rndkeygen");
    rndkeygen->trigger();
    QWidget *r = &w.randomFill();
    QVERIFY(r->isVisible());
    QVERIFY(rndkeygen->isChecked());
    COMPARE_TWIPS(g.left(r), g.left(&w.input()) + g.width(&w.input()));
    COMPARE_TWIPS(g.height(r), g.height(&w.output()) + g.height(&w.input()));
    r->move(3, 3);
    // Hiding keeps the window; nothing is moved.
    rndkeygen->trigger();
    QVERIFY(!r->isVisible() && !rndkeygen->isChecked());
    QCOMPARE(topLevel("randomkeywin"), r);
    QCOMPARE(r->pos(), QPoint(3, 3));
    // Edit > Random Key Fill only ever shows, and puts the window home.
    p.item("randomkey")->trigger();
    p.item("randomkey")->trigger();
    QVERIFY(r->isVisible() && rndkeygen->isChecked());
    COMPARE_TWIPS(g.top(r), g.top(&w.input()));
    // The close box destroys it and unticks the item; the next use makes a new one.
    r->close();
    QVERIFY(!topLevel("randomkeywin"));
    QVERIFY(!rndkeygen->isChecked());
    rndkeygen->trigger();
    QVERIFY(topLevel("randomkeywin") && topLevel("randomkeywin")->isVisible());
}

void TestShell::diagnosticCommand()
{
    Program p;
    const Geometry::Placer &g = p.main->placer();
    Windows &w = p.windows();
    for (int round = 0; round < 2; ++round) {
        p.item("rundiag")->trigger();
        QWidget *d = &w.diagnostic();
        QVERIFY(d->isVisible());
        COMPARE_TWIPS(g.height(d), g.height(&w.key()));
        COMPARE_TWIPS(g.top(d), g.top(&w.key()) + g.height(&w.key()));
        COMPARE_TWIPS(g.left(d), g.left(&w.key()));
        d->close();
    }
    QVERIFY(!topLevel("diag"));
}

void TestShell::aboutWindow()
{
    Program p;
    const Geometry::Placer &g = p.main->placer();
    MainBar *m = p.main.get();
    QVERIFY(!topLevel("aboutd"));
    p.item("About")->trigger();
    QWidget *a = topLevel("aboutd");
    QVERIFY(a && a->isVisible());
    const QPoint place = a->pos();
    COMPARE_TWIPS(g.left(a), g.left(m) + g.width(m) / 2 - g.width(a) / 2);
    COMPARE_TWIPS(g.top(a), g.top(m) + 270);
    QCOMPARE(a->findChild<QLabel *>("Label3")->text(), QStringLiteral("CLOSE"));
    QCOMPARE(a->findChild<QLabel *>("Label2")->text(), QStringLiteral("Website"));
    QVERIFY(!a->findChild<QLabel *>("Label1")->text().isEmpty());
    QVERIFY(!a->findChild<QLabel *>("Image1")->pixmap().isNull());

    // Shown again, it goes back to its place; "CLOSE" only hides it.
    a->move(9, 9);
    p.item("About")->trigger();
    QCOMPARE(a->pos(), place);
    QTest::mouseClick(a->findChild<QLabel *>("Label3"), Qt::LeftButton);
    QVERIFY(!a->isVisible());
    p.item("About")->trigger();
    QCOMPARE(topLevel("aboutd"), a);
    QVERIFY(a->isVisible());
    // Not modal: the other windows stay usable.
    QVERIFY(!a->isModal());
    QTest::keyClicks(p.cipher(), QStringLiteral("C0"));
    QCOMPARE(p.plain()->text(), p.key().cell(0));
    // Its close box destroys it; About makes a fresh one, and the program goes on.
    a->close();
    QVERIFY(!topLevel("aboutd"));
    p.item("About")->trigger();
    QVERIFY(topLevel("aboutd"));
    QCOMPARE(p.exits, 0);
}

void TestShell::websiteOpensTheReadme()
{
    Program p;
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    p.item("About")->trigger();
    QTest::mouseClick(topLevel("aboutd")->findChild<QLabel *>("Label2"), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.opened.size(), 1);
    QCOMPARE(catcher.opened.first(),
             QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/README.md"));
    QVERIFY(topLevel("aboutd")->isVisible());
}

void TestShell::exitEndsAtOnce()
{
    Program p;
    p.item("Exit")->trigger();
    QCOMPARE(p.exits, 1);
    // No other window's close handler ran.
    QVERIFY(p.item("Keym")->isChecked() && p.item("Inputm")->isChecked());
    QVERIFY(p.windows().key().isVisible());

    QVERIFY(p.main->close());
    QCOMPARE(p.exits, 2);
    // Closing any other window never ends the program.
    p.windows().key().close();
    p.windows().input().close();
    p.windows().output().close();
    p.windows().diagnostic().close();
    p.windows().randomFill().close();
    p.windows().errors().close();
    p.windows().about().close();
    QCOMPARE(p.exits, 2);
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
