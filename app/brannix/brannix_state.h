#pragma once

// The one parsed game log the application holds, and how a log gets into it. Reading and
// parsing run on the background worker; a request that arrives while a parse runs is dropped.
// When the game stops running, its log is read again by itself.

#include "brannix/log_parser.h"
#include "utils/state/provider_container.h"

#include <QtGlobal>

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class HalyxHttpClient;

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
    // A file dropped onto the window: read as a log, or followed when it is a ".url" shortcut.
    QCoro::Task<> parseDroppedLogFile(QString path);
    // Parses the clipboard's text; nothing without text.
    void pasteLog();
    // The text a dropped shortcut's address answered with, while that is the log parsed last:
    // there is no file of it to open.
    const std::optional<QString>& fetchedLogText() const { return fetchedLogText_; }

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
    std::optional<QString> fetchedLogText_;
};

// A fetched log's body stops being read above this; the fetch then fails.
inline constexpr qint64 maxFetchedLogBytes = qint64(256) * 1024 * 1024;

// What a dropped file gives to parse: the file itself, or for a name ending in ".url" the text
// its web address answers with, the shortcut's path carried along. None when the path cannot be
// read (a folder), the shortcut holds no address, or the fetch fails; each is logged. Only an
// absolute http or https address is fetched, and only a success status counts as a log. Throws
// when the shortcut is not UTF-8 text.
QCoro::Task<std::optional<LogFile>> handleDroppedLogFile(std::shared_ptr<HalyxHttpClient> client, QString path,
                                                         qint64 maxBodyBytes = maxFetchedLogBytes);
// The web address of a ".url" shortcut's text: its "URL=" line's value, else the rest of the
// first line holding "http" from there on. Empty when there is none.
QString webAddressOfShortcut(const QString& shortcutText);

struct BrannixState {
    BrannixState() = delete;

    // The parsed game log: none until a log was parsed, or when the parser failed.
    static const AsyncNotifierProvider<BrannixLogParserNotifier> logRawContents;
    // True exactly while a parse runs.
    static const Provider<bool> isLoadingLog;
};
