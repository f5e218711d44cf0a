#include "cipher/Panes.h"

#include "base/Messages.h"
#include "base/TextFile.h"
#include "cipher/Cipher.h"
#include "cipher/InputWindow.h"
#include "cipher/OutputWindow.h"
#include "cipher/Pane.h"
#include "shell/MainBar.h"
#include "shell/Windows.h"

#include <QAction>
#include <QDir>
#include <QRadioButton>

namespace {

void reset(Pane *pane)
{
    const QString text = pane->text();
    pane->setText(text + QLatin1Char(' '));
    pane->setText(text);
}

} // namespace

void RefreshActivePane(Windows &windows)
{
    MainBar &main = windows.main();
    if (main.inputOption()->isChecked()) {
        reset(windows.go().pane());
    }
    if (main.outputOption()->isChecked()) {
        reset(windows.output().pane());
    }
}

void RefreshInputPane(Windows &windows)
{
    reset(windows.go().pane());
}

void writeOutputFile(Windows &windows, const QString &fileName, const QString &text)
{
    const QString why = writeTextLine(QDir::current().filePath(fileName), text);
    if (why.isEmpty()) {
        return;
    }
    windows.main().action(QStringLiteral("outtt"))->setChecked(false);
    windows.messages().show(
        QStringLiteral("\"%1\" could not be written: %2\n\nOutput To File has been turned off.")
            .arg(fileName, why));
}

void caseItemClicked(Windows &windows, QAction *other)
{
    other->setChecked(false);
    Pane *cipher = windows.output().pane();
    cipher->setText(cipher->text() + QLatin1Char(' '));
    Pane *plain = windows.go().pane();
    const int caret = plain->caret();
    MainBar &main = windows.main();
    plain->setText(forceCase(plain->text(), main.action(QStringLiteral("allcap"))->isChecked(),
                             main.action(QStringLiteral("alllower"))->isChecked()));
    plain->setCaret(caret);
}
