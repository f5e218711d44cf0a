#pragma once

#include "base/Random.h"
#include "key/KeyGrid.h"
#include "shell/QtSeams.h"

#include <QFile>
#include <QStringList>

#include <functional>
#include <sys/stat.h>
#include <vector>

// The bytes of a file; empty when it cannot be read.
inline QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file's permission bits, or -1 when it does not exist.
inline int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Two keys hold the same cells and legends.
inline bool sameKey(const KeyGrid &a, const KeyGrid &b)
{
    const KeySnapshot x(a), y(b);
    return x.cells == y.cells && x.columns == y.columns && x.rows == y.rows;
}

// A generator that hands out a scripted sequence; running past its end is recorded so a test
// can tell a wrong number of draws.
class ScriptedRandom : public Random
{
public:
    ScriptedRandom() = default;
    explicit ScriptedRandom(std::vector<double> values) : m_values(std::move(values)) {}

    double next() override
    {
        if (m_pos >= m_values.size()) {
            ++m_overrun;
            return 0.0;
        }
        return m_values[m_pos++];
    }
    void reseed() override { ++m_reseeds; }

    // Appends values that make draw(n, 1) give k.
    ScriptedRandom &then(int k, int n) { return thenValue((k - 0.5) / n); }
    ScriptedRandom &thenValue(double r)
    {
        m_values.push_back(r);
        return *this;
    }
    // Appends `count` values that no test looks at.
    ScriptedRandom &filler(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_values.push_back(0.999);
        }
        return *this;
    }

    size_t consumed() const { return m_pos; }
    size_t remaining() const { return m_values.size() - m_pos; }
    int overrun() const { return m_overrun; }
    int reseeds() const { return m_reseeds; }

private:
    std::vector<double> m_values;
    size_t m_pos = 0;
    int m_overrun = 0;
    int m_reseeds = 0;
};

class RecordingMessages : public Messages
{
public:
    void show(const QString &text) override { shown.append(text); }
    QStringList shown;
};

class ScriptedDialogs : public FileDialogs
{
public:
    std::optional<QString> openKeyName(const Request &request) override
    {
        requests.push_back(request);
        if (whileOpen) {
            whileOpen();
        }
        return take();
    }
    std::optional<QString> saveKeyName(const Request &request) override
    {
        requests.push_back(request);
        if (whileOpen) {
            whileOpen();
        }
        return take();
    }
    bool confirm(const QString &text) override
    {
        questions.append(text);
        return confirmAnswer;
    }

    // Paths the dialogs answer with, in order; an empty one (or none left) cancels.
    QStringList answers;
    std::vector<Request> requests;
    QStringList questions;
    bool confirmAnswer = true;
    // Runs while a file dialog is open, as the window manager acts meanwhile.
    std::function<void()> whileOpen;

private:
    std::optional<QString> take()
    {
        const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
        if (answer.isEmpty()) {
            return std::nullopt;
        }
        return answer;
    }
};
