#include "shell/QtSeams.h"

#include "base/WindowStyle.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

QString programTitle()
{
    return QStringLiteral("Quillmoor " QUILLMOOR_VERSION);
}

namespace {

// A dialog belongs to the program's window the user works in: the window manager keeps it over
// that window and hands the focus back to it, and the focus then goes back where it was.
class DialogOwner
{
public:
    DialogOwner() : m_focus(WindowStyle::currentFocus())
    {
        QWidget *window = QApplication::activeWindow();
        if (!window && m_focus) {
            window = m_focus->window();
        }
        if (!window || !window->isVisible()) {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("main")) {
                    window = w;
                }
            }
        }
        m_parent = window;
    }
    ~DialogOwner() { WindowStyle::returnFocus(m_focus); }
    DialogOwner(const DialogOwner &) = delete;
    DialogOwner &operator=(const DialogOwner &) = delete;

    QWidget *parent() const { return m_parent; }

private:
    QPointer<QWidget> m_focus;
    QPointer<QWidget> m_parent;
};

} // namespace

void QtMessages::show(const QString &text)
{
    const DialogOwner owner;
    QMessageBox box(QMessageBox::NoIcon, programTitle(), text, QMessageBox::Ok, owner.parent());
    box.exec();
}

namespace {

std::optional<QString> runDialog(const FileDialogs::Request &request, QFileDialog::AcceptMode mode)
{
    const DialogOwner owner;
    QFileDialog dialog(owner.parent(), request.title, request.folder, request.filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Replacing a file is confirmed by the Save command itself, after ".crk" is appended.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.fileName.isEmpty()) {
        dialog.selectFile(request.fileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace

std::optional<QString> QtFileDialogs::openKeyName(const Request &request)
{
    return runDialog(request, QFileDialog::AcceptOpen);
}

std::optional<QString> QtFileDialogs::saveKeyName(const Request &request)
{
    return runDialog(request, QFileDialog::AcceptSave);
}

bool QtFileDialogs::confirm(const QString &text)
{
    // Replacing a file cannot be undone: Enter alone must not do it.
    const DialogOwner owner;
    return QMessageBox::question(owner.parent(), programTitle(), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}
