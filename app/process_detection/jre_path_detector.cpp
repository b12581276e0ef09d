/*
 * Compares the program path of each running Java process with the game's runtime folder. The
 * folder is resolved first, then a background scan matches it as a path prefix, and the coroutine
 * awaits the outcome. The scan ends in one of three ways: a match, no Java seen, or Java seen only
 * elsewhere. An exception is logged and gives the same empty answer as the last case.
 */
#include "process_detection/jre_path_detector.h"

#include "utils/files/file_path.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"

#include <QFileInfo>

bool isJavaProgram(const QString& programPath) {
    // The last path section must equal "java" exactly: "/opt/jre/bin/java" and a bare "java" pass,
    // "/opt/jdk/bin/javac" does not.
    return programPath.section(QLatin1Char('/'), -1) == QLatin1String("java");
}

QString JrePathDetector::resolveJreFolder(const QString& jreFolder) {
    const QFileInfo info(jreFolder);
    // canonicalFilePath() returns an empty string for a missing path, hence the check. Program
    // paths read from /proc have their links resolved, so a folder reached through a link would
    // not match unresolved.
    QString resolved = info.exists() ? info.canonicalFilePath() : normalizePath(jreFolder);
    while (resolved.size() > 1 && resolved.endsWith(QLatin1Char('/'))) resolved.chop(1);
    return resolved;
}

QCoro::Task<std::optional<Result>> JrePathDetector::isStarsectorRunning() {
    std::exception_ptr failure;
    std::optional<Result> answer;
    try {
        auto checking = runInBackground([jreFolder = jreFolder_, processes = processes_]() -> std::optional<Result> {
            // The separator belongs to the prefix: "jre_linux2" is not inside "jre_linux".
            const QString prefix = resolveJreFolder(jreFolder) + QLatin1Char('/');
            // A Java program inside the folder returns at once, so after the loop this tells "no
            // Java" from "Java elsewhere".
            bool javaSeen = false;
            for (const qint64 id : processes->processIds()) {
                // ProcFsProcessList already leaves out 0; this covers other ProcessList
                // implementations.
                if (id == 0) continue;
                const std::optional<QString> program = processes->executablePath(id);
                if (!program || !isJavaProgram(*program)) continue;
                if (program->startsWith(prefix)) {
                    Fimber::v([id] {
                        return QStringLiteral("JRE path: Starsector detected via JRE path match (PID ") +
                               QString::number(id) + QLatin1Char(')');
                    });
                    return Result::unmitigatedSuccess();
                }
                javaSeen = true;
            }
            if (!javaSeen) {
                Fimber::v([] { return QStringLiteral("JRE path: No java processes found"); });
                return Result::unmitigatedFailure({});
            }
            Fimber::v([] {
                return QStringLiteral("JRE path: java found but no JRE path match, deferring to next detector");
            });
            return std::nullopt;
        });
        answer = co_await checking;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Fimber::w(QStringLiteral("JRE path process detection failed"), failure);
        co_return std::nullopt;
    }
    co_return answer;
}
