#include "support/crash_helper_process.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <signal.h>
#include <unistd.h>

CrashHelperRun runCrashHelper(const QString& helper, const QString& root, const QStringList& args,
                              std::optional<long> stopAt, std::optional<int> delayMicros,
                              const QProcessEnvironment& environment) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A trash of the run's own: what a prune moves away stays below <root>.
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/share"));
    // Temporary folders of the run's own too: a killed extraction leaves its folder below <root>,
    // which the test removes, not in the machine's /tmp.
    QDir().mkpath(root + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
    if (stopAt) env.insert(QStringLiteral("HALYX_CRASH_STOP_AT"), QString::number(*stopAt));
    for (const QString& key : environment.keys()) env.insert(key, environment.value(key));
    const bool stopsItself = stopAt || environment.contains(QStringLiteral("HALYX_CRASH_STOP_AFTER_OPEN"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(helper, QStringList{root} + args);
    CrashHelperRun result;
    if (!process.waitForStarted(10000)) {
        result.output = QStringLiteral("did not start");
        return result;
    }
    // The helper and every process it started (its id read now: 0 once it ended would mean our own group).
    const pid_t group = pid_t(process.processId());
    const auto killGroup = [group] {
        if (group > 0) ::kill(-group, SIGKILL);
    };
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    auto waitFor = [&](const QByteArray& word) {
        while (!out.contains(word) && process.state() != QProcess::NotRunning && timer.elapsed() < 20000) {
            process.waitForReadyRead(50);
            out += process.readAllStandardOutput();
        }
        out += process.readAllStandardOutput();
        return out.contains(word);
    };
    if (delayMicros) {
        if (waitFor("READY")) {
            QThread::usleep(*delayMicros);
            killGroup();
        }
    } else if (stopsItself) {
        if (waitFor("PAUSED")) {
            result.paused = true;
            killGroup();
        }
    }
    if (!process.waitForFinished(20000)) killGroup();
    process.waitForFinished(5000);
    // A 7-Zip that lost its parent would still be in the group; none may keep writing while the
    // folder is checked.
    killGroup();
    for (int i = 0; i < 2000 && group > 0 && ::kill(-group, 0) == 0; ++i) QThread::usleep(1000);
    out += process.readAllStandardOutput();
    result.finished = out.contains("DONE") && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    const int at = out.indexOf("EVENTS ");
    if (at >= 0) result.events = out.mid(at + 7).split('\n').value(0).toInt();
    result.output = QString::fromUtf8(out) + QString::fromUtf8(process.readAllStandardError());
    return result;
}
