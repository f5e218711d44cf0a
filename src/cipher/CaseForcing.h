#pragma once

#include <QString>

// Case forcing: upper first, then lower (the menu never ticks both). In the core, so that the
// panes and the command line force case the same way.
inline QString forceCase(const QString &text, bool upper, bool lower)
{
    QString out = text;
    if (upper) {
        out = out.toUpper();
    }
    if (lower) {
        out = out.toLower();
    }
    return out;
}
