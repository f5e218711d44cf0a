/*
 * Builds a small fixed-size window from plain labels, a picture, a read-only box and two labels
 * that can be pressed. A mouse click, a key or a screen reader's action all end in
 * PressableLabel::press(), which runs the handler that the window's constructor gave the label.
 * The accessible class and its factory tell a screen reader the role and action of such a label.
 * The website label's red is worked out from the window's background, so it stays readable on
 * light and dark palettes.
 */
#include "shell/AboutWindow.h"

#include "base/Places.h"
#include "base/Twips.h"
#include "base/WindowStyle.h"
#include "shell/Icon.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <cmath>
#include <functional>

// A label that works like a button: a left click, or Enter or Space while it has the focus,
// presses it, and a screen reader sees it with a press action.
class PressableLabel : public QLabel
{
    Q_OBJECT
public:
    PressableLabel(const QString &text, QAccessible::Role role, QWidget *parent)
        : QLabel(text, parent), m_role(role)
    {
        // A QLabel takes no focus by default; without this policy keyPressEvent would get no keys
        // and Tab would pass the label by.
        setFocusPolicy(Qt::StrongFocus);
    }

    QAccessible::Role role() const { return m_role; }
    void setOnPress(std::function<void()> press) { m_press = std::move(press); }
    void press()
    {
        // Calling an empty std::function throws, so a label without a handler ignores the press.
        if (m_press) {
            m_press();
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            press();
            return;
        }
        QLabel::mouseReleaseEvent(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        // A held key sends repeats; they go to the base class, so holding Enter presses the label
        // once.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            !event->isAutoRepeat()) {
            press();
            return;
        }
        QLabel::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        if (hasFocus()) {
            // In the label's own text colour, which stands out from the window as the text does.
            QPainter painter(this);
            painter.setPen(palette().color(QPalette::WindowText));
            // A one-pixel pen draws the right and bottom lines at x + width and y + height. In a
            // 40 x 20 label that would be column 40 and row 20, just outside, hence one less each
            // way.
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

private:
    QAccessible::Role m_role;
    std::function<void()> m_press;
};

namespace {

// Relative luminance: each sRGB channel is made linear, then weighted by how bright it looks. The
// weights add up to 1, so black gives 0 and white 1.
double luminance(const QColor &c)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
// give 1, black and white 1.05 / 0.05 = 21.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The reddest red that reads at 4.5 : 1 on `background`: darker on a light window, lighter on a
// dark one.
QColor readableRed(const QColor &background)
{
    // Near 0.18 black and white contrast about equally with the background, at just over 4.5, so
    // whichever end the loop runs towards passes. On white, pure red reaches only about 4.0; step
    // 17, red 238, is the first to pass, at about 4.53.
    const bool light = luminance(background) > 0.18;
    for (int step = 0; step <= 255; ++step) {
        const QColor red = light ? QColor(255 - step, 0, 0) : QColor(255, step, step);
        if (contrast(red, background) >= 4.5) {
            return red;
        }
    }
    return light ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

class PressableLabelAccessible : public QAccessibleWidget
{
public:
    explicit PressableLabelAccessible(PressableLabel *label)
        : QAccessibleWidget(label, label->role())
    {}

    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the widget wins; otherwise the visible text serves as the
        // name.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return label()->text();
        }
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction()) {
            label()->press();
        }
    }

private:
    // The cast holds because the constructor accepts only a PressableLabel.
    PressableLabel *label() const { return static_cast<PressableLabel *>(widget()); }
};

// Qt offers each factory an object's class name; null leaves the object to the others. The name
// comes from Q_OBJECT, so renaming PressableLabel means changing the string here too.
QAccessibleInterface *pressableLabelAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("PressableLabel") && object && object->isWidgetType()) {
        return new PressableLabelAccessible(static_cast<PressableLabel *>(object));
    }
    return nullptr;
}

} // namespace

AboutWindow::AboutWindow() : QWidget(nullptr, WindowStyle::toolWindowFlags())
{
    setObjectName(QStringLiteral("aboutd"));
    setWindowTitle(QStringLiteral("About"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(Twips::toPixels(4680), Twips::toPixels(3690));
    // Qt keeps a factory once however often it is installed, so every new window may repeat this.
    QAccessible::installFactory(pressableLabelAccessible);

    auto *credits = new QLabel(
        QStringLiteral("Quillmoor " QUILLMOOR_VERSION " was written by the Quillmoor developers."),
        this);
    credits->setObjectName(QStringLiteral("Label1"));
    credits->setWordWrap(true);
    credits->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    credits->setGeometry(Twips::toRect(120, 120, 4455, 495));
    // The first thing the keyboard meets, so that a screen reader reads who wrote the program.
    credits->setFocusPolicy(Qt::StrongFocus);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(Twips::toRect(960, 840, 2400, 1800));
    // The picture is made at the label's size, so the geometry has to be set first.
    picture->setPixmap(programPicture(picture->width(), picture->height()));
    picture->setAccessibleName(QStringLiteral("Quillmoor's picture"));

    // The project has no contact address yet: the box stays empty.
    auto *contactBox = new QLineEdit(this);
    contactBox->setObjectName(QStringLiteral("Text1"));
    contactBox->setFrame(false);
    contactBox->setAccessibleName(QStringLiteral("E-mail address"));
    // It shows an address and takes no typing; while it is empty the keyboard passes it by.
    contactBox->setReadOnly(true);
    // The text is looked at once, here; one set later would not change the focus policy.
    contactBox->setFocusPolicy(contactBox->text().isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    contactBox->setGeometry(Twips::toRect(1200, 2760, 1935, 285));
    QPalette p = contactBox->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Button));
    contactBox->setPalette(p);

    m_closeLabel = new PressableLabel(QStringLiteral("CLOSE"), QAccessible::Button, this);
    m_closeLabel->setObjectName(QStringLiteral("Label3"));
    QFont closeFont(QStringLiteral("MS Sans Serif"));
    closeFont.setPointSizeF(WindowStyle::designPointSize(15));
    closeFont.setBold(true);
    m_closeLabel->setFont(closeFont);
    m_closeLabel->setGeometry(Twips::toRect(1560, 3240, 1215, 375));
    // Hiding does not set off WA_DeleteOnClose, so the window and its labels outlive the press.
    m_closeLabel->setOnPress([this] { hide(); });

    m_websiteLabel = new PressableLabel(QStringLiteral("Website"), QAccessible::Link, this);
    m_websiteLabel->setObjectName(QStringLiteral("Label2"));
    QPalette red = m_websiteLabel->palette();
    // PressableLabel also draws its focus frame in WindowText, so the frame turns red with the
    // text.
    red.setColor(QPalette::WindowText, readableRed(palette().color(QPalette::Window)));
    m_websiteLabel->setPalette(red);
    m_websiteLabel->setCursor(Qt::CrossCursor);
    m_websiteLabel->setGeometry(Twips::toRect(120, 3360, 615, 255));
    m_websiteLabel->setOnPress([] { QDesktopServices::openUrl(QUrl(readmeUrl())); });
    for (QWidget *label : {static_cast<QWidget *>(credits), static_cast<QWidget *>(m_closeLabel),
                           static_cast<QWidget *>(m_websiteLabel)}) {
        WindowStyle::fitText(label);
    }

    // Each call links one pair, and the shared CLOSE label joins them: credits, CLOSE, Website.
    setTabOrder(credits, m_closeLabel);
    setTabOrder(m_closeLabel, m_websiteLabel);
    credits->setFocus(Qt::OtherFocusReason);
    WindowStyle::closeOnEscape(this);
    WindowStyle::showFocusFrame(this);
}

QString AboutWindow::readmeUrl()
{
    // Starting from the program's own folder makes the result independent of the current
    // directory.
    return QUrl::fromLocalFile(readmePath(QCoreApplication::applicationDirPath())).toString();
}

#include "AboutWindow.moc"
