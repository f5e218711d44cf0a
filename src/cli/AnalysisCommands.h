#pragma once

#include <QStringList>

namespace Cli {

// Ciphertext statistics, the ciphertext-only attack on English, and the strength rating.
int analyzeCommand(const QStringList &arguments);
int solveCommand(const QStringList &arguments);
int strengthCommand(const QStringList &arguments);

} // namespace Cli
