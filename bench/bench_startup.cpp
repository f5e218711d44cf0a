// Start-up time and memory. Run without arguments it starts itself several times as the program
// starts, and prints each run and the median. Each child builds the real program as main() does
// and measures from its process start, as the kernel recorded it, until the four windows are
// shown; then its peak memory.
#include "base/Random.h"
#include "cipher/InputWindow.h"
#include "cipher/OutputWindow.h"
#include "key/KeyWindow.h"
#include "shell/MainBar.h"
#include "shell/QtSeams.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWindow>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kChildVariable[] = "QUILLMOOR_STARTUP_CHILD";
const char kSpawnVariable[] = "QUILLMOOR_SPAWN_NS";
constexpr int kRuns = 7;

double nowSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The process start in seconds since boot, from /proc/self/stat (field 22, in clock ticks).
double processStartSeconds()
{
    std::ifstream in("/proc/self/stat");
    std::string line;
    std::getline(in, line);
    // The command name may hold spaces; the fields that count follow its closing parenthesis.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int n = 3; n <= 22 && rest >> field; ++n) {
    }
    return std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool shown(QWidget *w)
{
    return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

int child(int argc, char **argv)
{
    // As main() does.
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quillmoor"));
    app.setQuitOnLastWindowClosed(false);
    WyRandom cipherRandom(systemSeed());
    SystemRandom keyRandom;
    QtMessages messages;
    QtFileDialogs dialogs;
    MainBar main(cipherRandom, keyRandom, messages, dialogs);
    Windows &w = main.windows();
    QElapsedTimer guard;
    guard.start();
    while (!(shown(&main) && shown(&w.key()) && shown(&w.input()) && shown(&w.output()))) {
        if (guard.elapsed() > 10000) {
            std::fprintf(stderr, "the four windows were not shown within 10 s\n");
            return 2;
        }
        app.processEvents(QEventLoop::AllEvents, 1);
    }
    const double sinceProcessStart = nowSeconds(CLOCK_BOOTTIME) - processStartSeconds();
    const double spawnedAt = qEnvironmentVariable(kSpawnVariable).toDouble();
    const double sinceSpawn = nowSeconds(CLOCK_MONOTONIC) - spawnedAt;
    const long peakShown = peakKilobytes();
    // Let the start-up timers (the first encoder firing, the default key, the frame watch) run.
    guard.restart();
    while (guard.elapsed() < 600) {
        app.processEvents(QEventLoop::AllEvents, 10);
    }
    std::printf("%.1f %.1f %ld %ld\n", sinceProcessStart * 1000.0, sinceSpawn * 1000.0, peakShown,
                peakKilobytes());
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        return child(argc, argv);
    }
    QCoreApplication app(argc, argv);
    std::vector<double> fromProc, fromSpawn, peakShown, peakSettled;
    std::printf("%-4s %22s %22s %16s %18s\n", "run", "start-up ms (kernel)", "start-up ms (spawn)",
                "peak MB shown", "peak MB +600 ms");
    for (int run = 1; run <= kRuns; ++run) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child measures against this too: a cross-check with finer grain than clock ticks.
        env.insert(QString::fromLatin1(kSpawnVariable),
                   QString::number(nowSeconds(CLOCK_MONOTONIC), 'f', 9));
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(), {});
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            std::fprintf(stderr, "*** start-up run %d failed\n", run);
            return 1;
        }
        double a = 0, b = 0;
        long c = 0, d = 0;
        if (std::sscanf(process.readAllStandardOutput().constData(), "%lf %lf %ld %ld", &a, &b, &c,
                        &d) != 4) {
            std::fprintf(stderr, "*** start-up run %d gave no figures\n", run);
            return 1;
        }
        fromProc.push_back(a);
        fromSpawn.push_back(b);
        peakShown.push_back(c / 1024.0);
        peakSettled.push_back(d / 1024.0);
        std::printf("%-4d %22.1f %22.1f %16.1f %18.1f\n", run, a, b, c / 1024.0, d / 1024.0);
    }
    std::printf("%-4s %22.1f %22.1f %16.1f %18.1f\n", "med", median(fromProc), median(fromSpawn),
                median(peakShown), median(peakSettled));
    std::printf("(kernel: from the start time in /proc/self/stat, %ld ticks a second; spawn: from "
                "just before the parent started the process)\n",
                sysconf(_SC_CLK_TCK));
    return 0;
}
