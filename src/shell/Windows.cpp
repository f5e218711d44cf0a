#include "shell/Windows.h"

#include "base/WindowStyle.h"
#include "cipher/InputWindow.h"
#include "cipher/OutputWindow.h"
#include "cipher/PaneRoutines.h"
#include "key/ErrorWindow.h"
#include "key/KeyWindow.h"
#include "shell/AboutWindow.h"
#include "shell/WindowSystem.h"
#include "tools/DiagWindow.h"
#include "tools/RandomFillWindow.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QTimer>
#include <QWindow>

Windows::Windows(QWidget &mainBar, Random &cipherRandom, Random &keyRandom, Messages &messages)
    : m_mainBar(mainBar), m_random(cipherRandom), m_keyRandom(keyRandom), m_messages(messages)
{
    letBordersGiveWay();
}

Windows::~Windows()
{
    // Ending the program takes the windows down without running their close handlers, and
    // nothing they announce on the way reaches the routines any more.
    for (QObject *window :
         std::initializer_list<QObject *>{m_key, m_input, m_output, m_randomFill}) {
        if (window) {
            window->disconnect(this);
        }
    }
    m_paneRoutines.reset();
    delete m_randomFill;
    delete m_diagnostic;
    delete m_errors;
    delete m_about;
    delete m_key;
    delete m_output;
    delete m_input;
}

template <typename W, typename... Args> W &Windows::created(QPointer<W> &slot, Args &&...args)
{
    if (!slot) {
        slot = new W(std::forward<Args>(args)...);
        // A native window now lets the window system report its frame before it is shown,
        // where it can.
        slot->winId();
        m_mainBar.winId();
        slot->windowHandle()->setTransientParent(m_mainBar.windowHandle());
    }
    return *slot;
}

KeyWindow &Windows::key()
{
    if (!m_key) {
        KeyWindow &k = created(m_key);
        connect(&k, &KeyWindow::keyChanged, this, [this] { paneRoutines().refreshActivePane(); });
        connect(&k, &KeyWindow::legendChecked, this, [this](const LegendReport &report) {
            ErrorWindow &e = errors();
            e.showReport(report);
            if (e.isVisible()) {
                // In front where the desktop puts it; the legend box keeps the focus.
                present(e, Focus::Keep);
            }
        });
        connect(&k, &KeyWindow::closedByUser, this, &Windows::keyWindowClosed);
        emit keyWindowCreated();
    }
    return *m_key;
}

InputWindow &Windows::input()
{
    if (!m_input) {
        InputWindow &i = created(m_input);
        connect(&i, &InputWindow::keyPressed, this,
                [this] { paneRoutines().setSide(Side::Plaintext); });
        connect(&i, &InputWindow::typingPaused, this,
                [this] { paneRoutines().encipherPlaintext(); });
        connect(&i, &InputWindow::closedByUser, this, &Windows::inputWindowClosed);
    }
    return *m_input;
}

OutputWindow &Windows::output()
{
    if (!m_output) {
        OutputWindow &o = created(m_output);
        connect(&o, &OutputWindow::keyPressed, this,
                [this] { paneRoutines().setSide(Side::Ciphertext); });
        connect(&o, &OutputWindow::ciphertextChanged, this,
                [this] { paneRoutines().decipherCiphertext(); });
        connect(&o, &OutputWindow::closedByUser, this, &Windows::outputWindowClosed);
        emit outputWindowCreated();
    }
    return *m_output;
}

ErrorWindow &Windows::errors()
{
    if (!m_errors) {
        created(m_errors).setAttribute(Qt::WA_ShowWithoutActivating);
    }
    return *m_errors;
}

AboutWindow &Windows::about()
{
    return created(m_about);
}

RandomFillWindow &Windows::randomFill()
{
    if (!m_randomFill) {
        // The key is looked up when a fill runs: the window may come into being before the Key
        // window does.
        RandomFillWindow &r = created(
            m_randomFill, [this]() -> KeyGrid & { return key(); }, m_keyRandom, m_messages);
        connect(&r, &RandomFillWindow::keyFilled, this,
                [this] { paneRoutines().refreshPlaintextPane(); });
        connect(&r, &RandomFillWindow::closed, this, &Windows::randomFillClosed);
    }
    return *m_randomFill;
}

DiagWindow &Windows::diagnostic()
{
    return created(m_diagnostic, [this]() -> const KeyGrid & { return key(); });
}

QList<QWidget *> Windows::toolWindows() const
{
    QList<QWidget *> tools;
    for (QWidget *window :
         std::initializer_list<QWidget *>{m_randomFill, m_diagnostic, m_about, m_errors}) {
        if (window) {
            tools << window;
        }
    }
    return tools;
}

PaneRoutines &Windows::paneRoutines()
{
    if (!m_paneRoutines) {
        m_paneRoutines = std::make_unique<PaneRoutines>(*input().pane(), *output().pane(), key(),
                                                        m_random, m_messages);
        connect(m_paneRoutines.get(), &PaneRoutines::outputToFileStopped, this,
                &Windows::outputToFileStopped);
    }
    return *m_paneRoutines;
}

namespace {

// Follows a window shown anew until the window system has mapped it. It raises the window again
// then: a window manager that stacks a new window itself as it maps it (mutter puts one that
// does not take the focus just below the focused window) has the last word over a raise asked
// for before. A window shown without the focus gives it back for a moment after, where the
// window manager hands every new window the focus (xfwm4 does, whatever the window asks).
class WhenMapped : public QObject
{
public:
    static constexpr const char *kName = "whenMapped";
    static constexpr int kGiveBackMs = 1000;

    WhenMapped(QWidget &window, QWidget *focusStaysIn)
        : QObject(&window), m_window(window), m_focusStaysIn(focusStaysIn)
    {
        setObjectName(QLatin1String(kName));
        window.windowHandle()->installEventFilter(this);
        if (m_focusStaysIn) {
            window.installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window.windowHandle() && event->type() == QEvent::Expose &&
            m_window.windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            m_window.raise();
            if (m_focusStaysIn) {
                QTimer::singleShot(kGiveBackMs, this, &QObject::deleteLater);
            } else {
                deleteLater();
            }
        } else if (watched == &m_window && event->type() == QEvent::WindowActivate &&
                   m_focusStaysIn) {
            m_focusStaysIn->activateWindow();
            // Activating may raise the other window; this one stays in front.
            m_window.raise();
        }
        return false;
    }

private:
    QWidget &m_window;
    QPointer<QWidget> m_focusStaysIn;
};

} // namespace

namespace {

// A window manager's invisible resize border round one window may reach over another of the
// program's windows (kwin's reaches 14 pixels out, over the Key window's last column when the
// Input window is stacked above it), so that a click there goes to the wrong window. When the
// pointer leaves one of the program's windows onto such a border that lies over another, that
// other window is raised: its own boxes then lie on top, under the pointer.
class BordersGiveWay : public QObject
{
public:
    explicit BordersGiveWay(QObject *parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Leave || !watched->isWidgetType()) {
            return false;
        }
        auto *left = static_cast<QWidget *>(watched);
        if (!left->isWindow()) {
            return false;
        }
        const QPoint at = QCursor::pos();
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w != left && w->isVisible() && !w->isMinimized() && w->geometry().contains(at) &&
                WindowSystem::pointerOverInputOnlyWindow()) {
                w->raise();
                break;
            }
        }
        return false;
    }
};

} // namespace

void Windows::letBordersGiveWay()
{
    static bool installed = false;
    if (!installed && QGuiApplication::platformName() == QLatin1String("xcb")) {
        installed = true;
        qApp->installEventFilter(new BordersGiveWay(qApp));
    }
}

void Windows::present(QWidget &window, Focus focus)
{
    if (window.isMinimized()) {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    }
    QWidget *active = QApplication::activeWindow();
    if (focus == Focus::Take) {
        WindowStyle::returnFocusOnHide(&window, WindowStyle::currentFocus());
    }
    window.show();
    const QWindow *handle = window.windowHandle();
    if (handle && !handle->isExposed() &&
        !window.findChild<QObject *>(QLatin1String(WhenMapped::kName),
                                     Qt::FindDirectChildrenOnly)) {
        new WhenMapped(window, focus == Focus::Keep && active != &window ? active : nullptr);
    }
    // Some window managers (mutter) map a new window of a running program below the program's
    // others unless it asks to be raised.
    window.raise();
    if (focus == Focus::Take) {
        window.activateWindow();
    }
}
