#pragma once

#include "base/Messages.h"

#include <QString>

#include <optional>

// The open and save dialogs go through this seam so tests can answer them.
class FileDialogs
{
public:
    struct Request {
        QString title;
        QString filter;   // Qt's form: "Description (*.crk);;All Files (*.*)"
        QString folder;   // initial folder
        QString fileName; // the name proposed, the one chosen last
        bool mustExist = false;
    };
    virtual ~FileDialogs() = default;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> openKeyName(const Request &request) = 0;
    virtual std::optional<QString> saveKeyName(const Request &request) = 0;
    // Asks a yes/no question; true for yes.
    virtual bool confirm(const QString &text) = 0;
};

// The real seams: QMessageBox and Qt's own file dialog.
class QtMessages : public Messages
{
public:
    void show(const QString &text) override;
};

class QtFileDialogs : public FileDialogs
{
public:
    std::optional<QString> openKeyName(const Request &request) override;
    std::optional<QString> saveKeyName(const Request &request) override;
    bool confirm(const QString &text) override;
};

// The program's title, the caption of its message boxes.
QString programTitle();
