#pragma once

#include "base/Random.h"
#include "shell/QtSeams.h"

#include <QString>

#include <memory>

class KeyGrid;
class MainBar;

// Ordinary English-like text: sentences of common words with punctuation, paragraphs ended by
// line breaks. The same `length` always gives the same text.
QString englishText(qsizetype length);

// Seams that never block: a benchmark must not wait on a dialog.
class SilentMessages : public Messages
{
public:
    void show(const QString &) override {}
};

class SilentDialogs : public FileDialogs
{
public:
    std::optional<QString> openKeyName(const Request &) override { return std::nullopt; }
    std::optional<QString> saveKeyName(const Request &) override { return std::nullopt; }
    bool confirm(const QString &) override { return false; }
};

// The real program, headless, with its start-up done and the default key in the Key window.
struct BenchProgram {
    BenchProgram();
    ~BenchProgram();

    WyRandom random{20240601};
    SilentMessages messages;
    SilentDialogs dialogs;
    std::unique_ptr<MainBar> main;
};

// Exits with a message unless the fast and the literal cipher agree on `key`: the same
// ciphertext from two generators with the same seed, the generators left at the same place, and
// the same plaintext back from the decipherers.
void requireSameness(const KeyGrid &key);

// Stops the program loudly.
[[noreturn]] void fail(const QString &why);
