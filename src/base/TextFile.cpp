#include "TextFile.h"

#include "Ansi.h"

#include <QSaveFile>

QString writeTextLine(const QString &path, const QString &text)
{
    QSaveFile file(path);
    // An existing file in a folder we may not create files in is still overwritten in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    QByteArray bytes = Ansi::encode(text);
    bytes.append("\r\n", 2);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why.isEmpty() ? QStringLiteral("the file could not be written") : why;
    }
    return QString();
}
