#pragma once

#include <QString>
#include <QStringList>

// Where the program finds its files, whether it runs from its build folder or installed.

// The README the About window's Website label opens: the one beside the program (a build
// folder), otherwise the one installed in the program's data folder (share/quillmoor/).
QString readmePath(const QString &programFolder);

// The places "default.crk" is looked for, in order: beside the program, then the user's own
// configuration folder for the program, since an installed program's folder is not the user's
// to write.
QStringList defaultKeyPaths(const QString &programFolder);

// Where the Save and Load dialogs start: the program's folder where the user can write there
// (run from its build folder), otherwise the folder "default.crk" is looked for in next, made
// when missing, so that an installed program never offers a folder nothing can be saved in;
// failing that the documents folder, or the home folder.
QString dialogFolder(const QString &programFolder);
