#include "shell/AboutWindow.h"

#include "base/Places.h"
#include "base/Twips.h"
#include "base/WindowStyle.h"
#include "shell/Icon.h"
#include "shell/ShellExec.h"

#include <QCoreApplication>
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

    auto *label1 =
        new QLabel(QStringLiteral("Quillmoor 1.3 was written by the Quillmoor developers."), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setWordWrap(true);
    label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label1->setGeometry(Twips::toRect(120, 120, 4455, 495));

    auto *image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setGeometry(Twips::toRect(960, 840, 2400, 1800));
    image1->setPixmap(programPicture(image1->width(), image1->height()));

    // The project has no contact address yet: the box stays empty.
    auto *text1 = new QLineEdit(this);
    text1->setObjectName(QStringLiteral("Text1"));
    text1->setFrame(false);
    text1->setGeometry(Twips::toRect(1200, 2760, 1935, 285));
    QPalette p = text1->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Button));
    text1->setPalette(p);

    m_label3 = new QLabel(QStringLiteral("CLOSE"), this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    QFont closeFont(QStringLiteral("MS Sans Serif"), 15, QFont::Bold);
    m_label3->setFont(closeFont);
    m_label3->setGeometry(Twips::toRect(1560, 3240, 1215, 375));
    m_label3->installEventFilter(this);

    m_label2 = new QLabel(QStringLiteral("Website"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    QPalette red = m_label2->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_label2->setPalette(red);
    m_label2->setCursor(Qt::CrossCursor);
    m_label2->setGeometry(Twips::toRect(120, 3360, 615, 255));
    m_label2->installEventFilter(this);
}

QString AboutWindow::WebsiteAddress()
{
    return QUrl::fromLocalFile(readmePath(QCoreApplication::applicationDirPath())).toString();
}

bool AboutWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_label3) {
            hide();
            return true;
        }
        if (watched == m_label2) {
            shellExecuteOpen(WebsiteAddress());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
