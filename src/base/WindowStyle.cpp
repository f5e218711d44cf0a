#include "base/WindowStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace WindowStyle {

Qt::WindowFlags toolWindowFlags()
{
    return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

void paintBlack(QWidget *window)
{
    QPalette p = window->palette();
    p.setColor(QPalette::Window, Qt::black);
    window->setPalette(p);
    window->setAutoFillBackground(true);
}

void closeOnEscape(QWidget *window)
{
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
}

void pressOnEnter(QAbstractButton *button)
{
    // Return only: the keypad's Enter is left to the screen reader ("where am I").
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Return), button->window());
    QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
}

namespace {

class FocusFrame : public QWidget
{
public:
    static constexpr int kWidth = 2;

    explicit FocusFrame(QWidget *window) : QWidget(window), m_window(window)
    {
        setObjectName(QStringLiteral("focusFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        QObject::connect(qApp, &QApplication::focusChanged, this,
                         [this](QWidget *, QWidget *now) { follow(now); });
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            follow(m_window->focusWidget());
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_window->palette().color(QPalette::WindowText));
        const QRect r = rect();
        painter.drawRect(r.left(), r.top(), r.width(), kWidth);
        painter.drawRect(r.left(), r.bottom() - kWidth + 1, r.width(), kWidth);
        painter.drawRect(r.left(), r.top(), kWidth, r.height());
        painter.drawRect(r.right() - kWidth + 1, r.top(), kWidth, r.height());
    }

private:
    void follow(QWidget *now)
    {
        if (!now || now == this || now->window() != m_window || now == m_window) {
            hide();
            return;
        }
        const QRect around(now->mapTo(m_window, QPoint(0, 0)), now->size());
        // Just outside the control, kept within the window.
        setGeometry(around.adjusted(-kWidth, -kWidth, kWidth, kWidth) & m_window->rect());
        // Only the frame's edge is drawn; the control shows through.
        setMask(
            QRegion(rect()).subtracted(QRegion(rect().adjusted(kWidth, kWidth, -kWidth, -kWidth))));
        raise();
        show();
        update();
    }

    QWidget *m_window;
};

QPointer<QWidget> g_workedIn;

bool isWorkPlace(const QWidget *w)
{
    const QWidget *window = w->window();
    return !qobject_cast<const QMainWindow *>(window) && !qobject_cast<const QDialog *>(window);
}

} // namespace

void showFocusFrame(QWidget *window)
{
    new FocusFrame(window);
}

namespace {

// The window system gave a window the focus, but the application does not count it as active:
// a focus change that arrives while a popup (a file name's completion list) is still open is
// dropped, so after a dialog closes from its completion list the window the user returns to
// types but is never activated. Nothing then tells a screen reader where the focus went, and
// nothing would until the user changed windows. Activating it as the window system already has
// does.
void mendLostActivation(int triesLeft)
{
    QWindow *focused = QGuiApplication::focusWindow();
    if (!focused) {
        return;
    }
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) {
        // Once the popup, or the dialog it belongs to, has gone.
        if (triesLeft > 0) {
            QTimer::singleShot(50, qApp, [triesLeft] { mendLostActivation(triesLeft - 1); });
        }
        return;
    }
    QWidget *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() == focused) {
            window = w;
        }
    }
    if (window && window->isVisible() && QApplication::activeWindow() != window) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(window);
        QT_WARNING_POP
    }
}

} // namespace

void followFocus()
{
    static bool following = false;
    if (following) {
        return;
    }
    following = true;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow *now) {
        if (now) {
            QTimer::singleShot(0, qApp, [] { mendLostActivation(40); });
        }
    });
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *, QWidget *now) {
        if (now && isWorkPlace(now)) {
            g_workedIn = now;
        }
    });
}

QWidget *currentFocus()
{
    QWidget *w = QApplication::focusWidget();
    if (w && isWorkPlace(w)) {
        return w;
    }
    if (g_workedIn && g_workedIn->isVisible()) {
        return g_workedIn;
    }
    return w ? w : QApplication::activeWindow();
}

void returnFocus(QWidget *widget)
{
    if (!widget || !widget->isVisible()) {
        return;
    }
    QWidget *window = widget->window();
    window->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
}

namespace {

class FocusReturn : public QObject
{
public:
    static constexpr const char *kName = "focusReturn";

    FocusReturn(QWidget *window, QWidget *from) : QObject(window), m_window(window), m_from(from)
    {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
    }
    void setFrom(QWidget *from) { m_from = from; }
    // From now on `from` is wherever the user last worked outside the window.
    void followOutside()
    {
        QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now && now->window() != m_window && isWorkPlace(now)) {
                m_from = now;
            }
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Hide && !m_window->isVisible()) {
            QWidget *active = QApplication::activeWindow();
            // Only the focus this window holds goes back; one hidden from elsewhere leaves the
            // focus where the user has it.
            if (m_from && (!active || active == m_window)) {
                QPointer<QWidget> from = m_from;
                // Once the window is gone: the window system hands the focus on as it unmaps.
                QTimer::singleShot(0, from, [from] { returnFocus(from); });
            }
        }
        return false;
    }

private:
    QWidget *m_window;
    QPointer<QWidget> m_from;
};

} // namespace

void returnFocusToLastWorkPlace(QWidget *window)
{
    auto *back = new FocusReturn(window, currentFocus());
    back->followOutside();
}

void returnFocusOnHide(QWidget *window, QWidget *from)
{
    if (!from || from->window() == window) {
        return;
    }
    if (auto *existing = window->findChild<FocusReturn *>(QLatin1String(FocusReturn::kName),
                                                          Qt::FindDirectChildrenOnly)) {
        existing->setFrom(from);
    } else {
        new FocusReturn(window, from);
    }
}

double designPointSize(double points)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? points * 96.0 / dpi : points;
}

void useDesignFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(designPointSize(8));
    QApplication::setFont(font);
}

void fitText(QWidget *control)
{
    control->ensurePolished();
    const QRect place = control->geometry();
    int room = place.width();
    if (const QWidget *parent = control->parentWidget()) {
        room = parent->width() - place.x();
        for (const QObject *child : parent->children()) {
            const auto *other = qobject_cast<const QWidget *>(child);
            if (other && other != control && !other->isWindow() && other->x() > place.x() &&
                other->y() < place.bottom() && other->geometry().bottom() > place.y()) {
                room = qMin(room, other->x() - place.x());
            }
        }
    }
    room = qMax(room, place.width());
    if (control->sizeHint().width() <= place.width()) {
        return;
    }
    control->resize(qMin(control->sizeHint().width(), room), place.height());
    QFont f = control->font();
    // Down to half the size, which still reads; below that a cut word is the lesser harm.
    const double smallest = f.pointSizeF() / 2;
    while (control->sizeHint().width() > control->width() && f.pointSizeF() > smallest) {
        f.setPointSizeF(f.pointSizeF() - 0.25);
        control->setFont(f);
    }
}

} // namespace WindowStyle
