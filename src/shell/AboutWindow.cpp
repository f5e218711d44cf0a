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
        setFocusPolicy(Qt::StrongFocus);
    }

    QAccessible::Role role() const { return m_role; }
    void setOnPress(std::function<void()> press) { m_press = std::move(press); }
    void press()
    {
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
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

private:
    QAccessible::Role m_role;
    std::function<void()> m_press;
};

namespace {

class PressableLabelAccessible : public QAccessibleWidget
{
public:
    explicit PressableLabelAccessible(PressableLabel *label)
        : QAccessibleWidget(label, label->role())
    {}

    QString text(QAccessible::Text t) const override
    {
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
    PressableLabel *label() const { return static_cast<PressableLabel *>(widget()); }
};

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
    QAccessible::installFactory(pressableLabelAccessible);

    auto *credits = new QLabel(
        QStringLiteral("Quillmoor " QUILLMOOR_VERSION " was written by the Quillmoor developers."),
        this);
    credits->setObjectName(QStringLiteral("Label1"));
    credits->setWordWrap(true);
    credits->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    credits->setGeometry(Twips::toRect(120, 120, 4455, 495));

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(Twips::toRect(960, 840, 2400, 1800));
    picture->setPixmap(programPicture(picture->width(), picture->height()));

    // The project has no contact address yet: the box stays empty.
    auto *contactBox = new QLineEdit(this);
    contactBox->setObjectName(QStringLiteral("Text1"));
    contactBox->setFrame(false);
    contactBox->setAccessibleName(QStringLiteral("E-mail address"));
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
    m_closeLabel->setOnPress([this] { hide(); });

    m_websiteLabel = new PressableLabel(QStringLiteral("Website"), QAccessible::Link, this);
    m_websiteLabel->setObjectName(QStringLiteral("Label2"));
    QPalette red = m_websiteLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_websiteLabel->setPalette(red);
    m_websiteLabel->setCursor(Qt::CrossCursor);
    m_websiteLabel->setGeometry(Twips::toRect(120, 3360, 615, 255));
    m_websiteLabel->setOnPress([] { QDesktopServices::openUrl(QUrl(readmeUrl())); });
    for (QWidget *label : {static_cast<QWidget *>(credits), static_cast<QWidget *>(m_closeLabel),
                           static_cast<QWidget *>(m_websiteLabel)}) {
        WindowStyle::fitText(label);
    }

    WindowStyle::closeOnEscape(this);
}

QString AboutWindow::readmeUrl()
{
    return QUrl::fromLocalFile(readmePath(QCoreApplication::applicationDirPath())).toString();
}

#include "AboutWindow.moc"
