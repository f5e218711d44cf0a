#pragma once

// What a test needs of the process it runs in, whoever runs it and wherever.

#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <unistd.h>

// The texts a test compares are the C library's English messages and numbers written the C way.
// Set before main, so the test and every program it starts run in that locale however the test
// is started (ctest sets the same): LC_ALL outranks every LC_* and LANG, and LANGUAGE, which
// would still pick a translation of the messages, goes.
inline const bool g_testLocaleSet = [] {
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    return true;
}();

// Whether this process may give a file to another user, as a test of someone else's file in a
// shared folder needs: a real root may; a root in a user namespace (`unshare -r`, some build
// sandboxes) may not, since only its own ids are mapped there. Empty when it may, otherwise the
// reason, for QSKIP:
//     if (const QString why = whyNoRealRoot(); !why.isEmpty())
//         QSKIP(qPrintable(why));
inline QString whyNoRealRoot()
{
    if (::geteuid() != 0) {
        return QStringLiteral("needs root, to give a file to another user");
    }
    QTemporaryFile probe;
    if (!probe.open()) {
        return QStringLiteral("needs root, and no file could be made to try it on");
    }
    if (::chown(QFile::encodeName(probe.fileName()).constData(), 65534, 65534) != 0) {
        return QStringLiteral("needs a real root: this one cannot give a file to another user (%1)")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    return {};
}

// `env` without libfaketime among its preloaded libraries. A build under faketime preloads it into
// every program, and each one opens the semaphore and the shared memory through which the whole
// run shares its clock, at the lowest free descriptors, and keeps the memory open: a program
// started with standard output closed would write its output into that clock and derange it for
// every program started after it; one started as another user, who may not open them, makes its
// own, which outlive it when a shell execs the program, and one left behind makes a later program
// with that process id fail to start. Runs like those go without the shifted clock.
inline QProcessEnvironment withoutPreloadedClock(QProcessEnvironment env)
{
    QStringList kept;
    const QStringList preloaded = env.value(QStringLiteral("LD_PRELOAD"))
                                      .split(QRegularExpression(QStringLiteral("[: ]")),
                                             Qt::SkipEmptyParts);
    for (const QString &library : preloaded) {
        if (!library.contains(QLatin1String("libfaketime"))) {
            kept << library;
        }
    }
    if (kept.isEmpty()) {
        env.remove(QStringLiteral("LD_PRELOAD"));
    } else {
        env.insert(QStringLiteral("LD_PRELOAD"), kept.join(QLatin1Char(':')));
    }
    env.remove(QStringLiteral("FAKETIME_SHARED"));
    return env;
}
