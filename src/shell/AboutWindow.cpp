#include "shell/AboutWindow.h"

#include "base/Places.h"
#include "base/Twips.h"
#include "base/WindowStyle.h"
#include "shell/Icon.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QUrl>

AboutWindow::AboutWindow() : QWidget(nullptr, WindowStyle::toolWindowFlags())
{
    setObjectName(QStringLiteral("aboutd"));
    setWindowTitle(QStringLiteral("About"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(Twips::toPixels(4680), Twips::toPixels(3690));

    auto *credits =
        new QLabel(QStringLiteral("Quillmoor 1.3 was written by the Quillmoor developers."), this);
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
    contactBox->setGeometry(Twips::toRect(1200, 2760, 1935, 285));
    QPalette p = contactBox->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Button));
    contactBox->setPalette(p);

    m_closeLabel = new QLabel(QStringLiteral("CLOSE"), this);
    m_closeLabel->setObjectName(QStringLiteral("Label3"));
    QFont closeFont(QStringLiteral("MS Sans Serif"), 15, QFont::Bold);
    m_closeLabel->setFont(closeFont);
    m_closeLabel->setGeometry(Twips::toRect(1560, 3240, 1215, 375));
    m_closeLabel->installEventFilter(this);

    m_websiteLabel = new QLabel(QStringLiteral("Website"), this);
    m_websiteLabel->setObjectName(QStringLiteral("Label2"));
    QPalette red = m_websiteLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_websiteLabel->setPalette(red);
    m_websiteLabel->setCursor(Qt::CrossCursor);
    m_websiteLabel->setGeometry(Twips::toRect(120, 3360, 615, 255));
    m_websiteLabel->installEventFilter(this);
}

QString AboutWindow::readmeUrl()
{
    return QUrl::fromLocalFile(readmePath(QCoreApplication::applicationDirPath())).toString();
}

bool AboutWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_closeLabel) {
            hide();
            return true;
        }
        if (watched == m_websiteLabel) {
            QDesktopServices::openUrl(QUrl(readmeUrl()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
