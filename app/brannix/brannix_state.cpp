#include "brannix/brannix_state.h"

#include "halyx/state/game_folder_chain.h"
#include "halyx/state/game_running_checker.h"
#include "halyx/state/mod_state.h"
#include "utils/game/game_folder_paths.h"
#include "utils/logging.h"
#include "utils/state/app_worker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace {

// Whether the game runs, none while the first check runs. The application's running flag
// counts the game as running until that check ends, which must not read as the game stopping.
const Provider<std::optional<bool>> gameRunningForLog(QStringLiteral("gameRunningForLog"), [](Ref& ref) {
    const AsyncValue<GameRunningCheck>& check = ref.watch(ModState::gameRunningChecker);
    return check.valueOrNull() ? std::optional<bool>(check.valueOrNull()->mayBeRunning()) : std::nullopt;
});

}  // namespace

BrannixLogParserNotifier::BrannixLogParserNotifier() : gameRunning_(gameRunningForLog) {}

BrannixLogParserNotifier::BrannixLogParserNotifier(const Provider<std::optional<bool>>& gameRunning)
    : gameRunning_(gameRunning) {}

QCoro::Task<std::optional<LogChips>> BrannixLogParserNotifier::build(Ref&) {
    co_return std::nullopt;
}

void BrannixLogParserNotifier::afterFirstBuild() {
    gameRunningSubscription_ = container().listen(
        gameRunning_, [this](const std::optional<std::optional<bool>>& previous, const std::optional<bool>& next) {
            // Only a game that was seen running and now is not: the first check ending, or the
            // game starting, reads nothing.
            const bool wasRunning = previous && *previous == true;
            if (wasRunning && next == false) loadDefaultLog();
        });
}

void BrannixLogParserNotifier::parseLogAndSetState(std::optional<LogFile> file) {
    if (!file) return;
    if (state().isLoading()) return;
    if (!file->contents && !file->path) return;
    // The previous log is not kept: views show nothing until the new one arrives.
    setState(AsyncValue<std::optional<LogChips>>::loading());
    parseOnWorker(*file);
}

QCoro::Task<> BrannixLogParserNotifier::parseOnWorker(LogFile file) {
    const LifetimeToken alive = lifetimeToken();
    const ProviderComputationHold hold = container().holdWhileRunning();
    const std::shared_ptr<AppWorker> worker = container().read(appWorkerProvider);
    try {
        std::optional<LogChips> chips;
        if (file.contents) {
            auto parsing = worker->run(&BrannixLogParserNotifier::handleNewLogContent, *file.contents);
            chips = co_await parsing;
        } else {
            auto parsing = worker->run(&BrannixLogParserNotifier::parseLogFromDisk, *file.path);
            chips = co_await parsing;
        }
        if (alive.expired()) co_return;
        if (chips) chips->filePath = file.path;
        setData(std::move(chips));
    } catch (...) {
        if (alive.expired()) co_return;
        Fimber::w(QStringLiteral("Couldn't read or parse log."), std::current_exception());
        setState(AsyncValue<std::optional<LogChips>>::error(std::current_exception()));
    }
}

QCoro::Task<> BrannixLogParserNotifier::loadDefaultLog() {
    const LifetimeToken alive = lifetimeToken();
    const ProviderComputationHold hold = container().holdWhileRunning();
    std::optional<QString> gameFolder;
    try {
        auto reading = container().future(GameFolderChain::gameFolder);
        gameFolder = co_await reading;
    } catch (...) {
        Fimber::w(QStringLiteral("The game folder could not be read; the game's log is not loaded."),
                  std::current_exception());
        co_return;
    }
    // Without a game folder there is no log to find.
    if (alive.expired() || !gameFolder) co_return;
    const QString path = getLogPath(*gameFolder);
    if (!QFileInfo(path).isFile()) co_return;
    parseLogAndSetState(LogFile{path, std::nullopt});
}

std::optional<LogChips> BrannixLogParserNotifier::parseLogFromDisk(const QString& path) {
    QElapsedTimer stopwatch;
    stopwatch.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw HalyxException(QStringLiteral("Could not open %1: %2").arg(path, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw HalyxException(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    }
    // fromUtf8 replaces malformed sequences with the replacement character.
    std::optional<LogChips> chips = LogParser::parse(QString::fromUtf8(bytes));
    Fimber::i(QStringLiteral("Read and parsed log in %1ms").arg(stopwatch.elapsed()));
    return chips;
}

std::optional<LogChips> BrannixLogParserNotifier::handleNewLogContent(const QString& text) {
    return LogParser::parse(text);
}

const AsyncNotifierProvider<BrannixLogParserNotifier> BrannixState::logRawContents(
    QStringLiteral("logRawContents"), [] { return std::make_unique<BrannixLogParserNotifier>(); });

const Provider<bool> BrannixState::isLoadingLog(QStringLiteral("isLoadingLog"), [](Ref& ref) {
    return ref.watch(BrannixState::logRawContents).isLoading();
});
