#pragma once

// The one parsed game log the application holds, and how a log gets into it. Reading and
// parsing run on the background worker; a request that arrives while a parse runs is dropped.
// When the game stops running, its log is read again by itself.

#include "brannix/log_parser.h"
#include "utils/state/provider_container.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// A log to parse: its file, or its text (then the path is only carried along).
struct LogFile {
    std::optional<QString> path;
    std::optional<QString> contents;

    bool operator==(const LogFile&) const = default;
};

class BrannixLogParserNotifier final : public AsyncNotifier<std::optional<LogChips>> {
public:
    // Watches the game's running check (none while the first check runs).
    BrannixLogParserNotifier();
    // Watches the given running state instead (tests).
    explicit BrannixLogParserNotifier(const Provider<std::optional<bool>>& gameRunning);

    // No log yet.
    QCoro::Task<std::optional<LogChips>> build(Ref& ref) override;

    // Returns at once; the outcome lands in the state. Nothing happens for no file, a file with
    // neither path nor text, or while a parse runs.
    void parseLogAndSetState(std::optional<LogFile> file);
    // Parses the game's own log file when the game folder is set and the file exists.
    QCoro::Task<> loadDefaultLog();

    // The worker's two tasks: the file's bytes decoded as UTF-8 (malformed sequences replaced)
    // and parsed; a file that cannot be read throws.
    static std::optional<LogChips> parseLogFromDisk(const QString& path);
    static std::optional<LogChips> handleNewLogContent(const QString& text);

protected:
    // Listens to the game's running state for the notifier's whole life.
    void afterFirstBuild() override;

private:
    QCoro::Task<> parseOnWorker(LogFile file);

    const Provider<std::optional<bool>>& gameRunning_;

    ProviderSubscription gameRunningSubscription_;
};

struct BrannixState {
    BrannixState() = delete;

    // The parsed game log: none until a log was parsed, or when the parser failed.
    static const AsyncNotifierProvider<BrannixLogParserNotifier> logRawContents;
    // True exactly while a parse runs.
    static const Provider<bool> isLoadingLog;
};
