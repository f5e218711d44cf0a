#pragma once

#include <QFile>
#include <QString>

#include <vector>

// The Zodiac 408 fixture (tests/data/zodiac408.txt), shared by the tests and the solver's
// benchmark: its symbols in order, each numbered by where it first appears, how many there are,
// and the published solution in lower case, one letter a symbol.
inline bool readZodiac408(const QString &path, std::vector<int> &symbols, int &symbolCount,
                          QString &solution)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Comment lines, then the cipher's rows, a blank line and the solution's rows.
    QString cipher;
    bool second = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith('#')) {
            continue;
        }
        if (line.trimmed().isEmpty()) {
            second = !cipher.isEmpty();
        } else {
            (second ? solution : cipher) += QString::fromLatin1(line.trimmed());
        }
    }
    QString seen;
    symbols.clear();
    for (const QChar c : cipher) {
        if (!seen.contains(c)) {
            seen += c;
        }
        symbols.push_back(int(seen.indexOf(c)));
    }
    symbolCount = int(seen.size());
    solution = solution.toLower();
    return true;
}
