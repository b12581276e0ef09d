/*
 * Finds the game among the running Java processes by searching their arguments for its main class.
 * One lambda does the whole scan on a background task, and the coroutine awaits its answer. A
 * match ends the scan at once, while a "no" needs the full list read with no gaps. A failure
 * anywhere in the scan is logged and becomes no answer.
 */
#include "process_detection/java_command_line_detector.h"

#include "process_detection/jre_path_detector.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"

QCoro::Task<std::optional<Result>> JavaCommandLineDetector::isStarsectorRunning() {
    std::exception_ptr failure;
    std::optional<Result> answer;
    try {
        auto checking = runInBackground([processes = processes_]() -> std::optional<Result> {
            bool unreadable = false;
            for (const qint64 id : processes->processIds()) {
                const std::optional<QString> program = processes->executablePath(id);
                const std::optional<QStringList> arguments = processes->commandLine(id);
                // Either source is enough. When the executable link can't be read, a first
                // argument such as "/usr/bin/java" or plain "java" still counts.
                const bool isJava = (program && isJavaProgram(*program)) ||
                                    (arguments && !arguments->isEmpty() && isJavaProgram(arguments->first()));
                // A process that shows neither has ended since the list was read.
                if (!isJava) continue;
                if (!arguments) {
                    // Noted rather than returned, because a later process may still show the main
                    // class and settle the answer.
                    unreadable = true;
                    continue;
                }
                for (const QString& argument : *arguments) {
                    if (argument.contains(QLatin1String(gameMainClass))) {
                        Fimber::v([] {
                            return QStringLiteral(
                                "Checked if game is running using Java command lines. Is game running? true");
                        });
                        return Result::unmitigatedSuccess();
                    }
                }
            }
            // The unreadable Java process could be the game itself, so a "no" would be a guess.
            if (unreadable) return std::nullopt;
            Fimber::v([] {
                return QStringLiteral("Checked if game is running using Java command lines. Is game running? false");
            });
            return Result::unmitigatedFailure({});
        });
        answer = co_await checking;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Fimber::w(QStringLiteral("Error checking JVM processes via their command lines"), failure);
        co_return std::nullopt;
    }
    co_return answer;
}
