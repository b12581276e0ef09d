// A small program on the logic library for the single-instance tests: it runs start-up's
// single-instance step in a given configuration folder, as a second Halyx would, and prints
// what came of it.
//
//     halyx_link_helper <config folder> [--stay] [--twice] [arguments...]
//
// Prints "<result> owns=<0|1> pid=<pid> ms=<time of the step>"; exits 0. With --stay it keeps
// running afterwards (a live owner) until killed; with --twice it takes the lock a second time
// and prints that result too.

#include "halyx/startup/single_instance.h"
#include "utils/constants.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty()) return 2;
    Constants::setConfigDataFolderPath(arguments.takeFirst());
    const bool stay = arguments.removeAll(QStringLiteral("--stay")) > 0;
    const bool twice = arguments.removeAll(QStringLiteral("--twice")) > 0;

    QElapsedTimer timer;
    timer.start();
    std::optional<QString> link = SingleInstanceManager::extractDeepLinkFromArgs(arguments);
    if (link && !SingleInstanceManager::claimLaunchDeepLink(*link)) link.reset();
    const LockAcquisition result = SingleInstanceManager::acquireLockOrForward(link);
    const qint64 elapsed = timer.elapsed();
    std::printf("%s owns=%d pid=%lld ms=%lld\n", qPrintable(toString(result)), SingleInstanceManager::ownsLock() ? 1 : 0,
                static_cast<long long>(QCoreApplication::applicationPid()), static_cast<long long>(elapsed));
    if (twice) {
        std::printf("%s\n", qPrintable(toString(SingleInstanceManager::acquireLockOrForward(link))));
    }
    std::fflush(stdout);
    if (result == LockAcquisition::forwardedAndShouldExit) return 0;
    if (stay) QThread::sleep(60);
    return 0;
}
