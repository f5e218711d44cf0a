#include "shell/QtSeams.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

QString programTitle()
{
    return QStringLiteral("Quillmoor " QUILLMOOR_VERSION);
}

void QtMessages::show(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, programTitle(), text, QMessageBox::Ok);
    box.exec();
}

namespace {

std::optional<QString> runDialog(const FileDialogs::Request &request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(nullptr, request.title, request.folder, request.filter);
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
    return QMessageBox::question(nullptr, programTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}
