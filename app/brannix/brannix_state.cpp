/*
 * Feeds one log at a time to a parser on a background worker and publishes the outcome as the
 * notifier's state: loading, then data or an error. A log comes from the game folder, a dropped
 * file, the address in a dropped shortcut, or the clipboard. These ways meet in
 * parseLogAndSetState, which turns a request away or starts parseOnWorker. A listener on the
 * game's running state calls loadDefaultLog when the game stops. The coroutines can outlast the
 * notifier, so after each wait they check that it still exists before they touch it.
 */
#include "brannix/brannix_state.h"

#include "halyx/state/game_folder_chain.h"
#include "halyx/state/game_running_checker.h"
#include "halyx/state/http_client_provider.h"
#include "halyx/state/mod_state.h"
#include "utils/game/game_folder_paths.h"
#include "utils/logging.h"
#include "utils/net/http_client.h"
#include "utils/state/app_worker.h"
#include "utils/state/run_in_background.h"

#include <QClipboard>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringDecoder>

namespace {

// Whether the game runs, none while the first check runs. The application's running flag
// counts the game as running until that check ends, which must not read as the game stopping.
const Provider<std::optional<bool>> gameRunningForLog(QStringLiteral("gameRunningForLog"), [](Ref& ref) {
    const AsyncValue<GameRunningCheck>& check = ref.watch(ModState::gameRunningChecker);
    return check.valueOrNull() ? std::optional<bool>(check.valueOrNull()->mayBeRunning()) : std::nullopt;
});

}  // namespace

BrannixLogParserNotifier::BrannixLogParserNotifier() : gameRunning_(gameRunningForLog) {}

// Keeps a reference to the provider, which therefore has to outlive the notifier; the default one
// is a static object.
BrannixLogParserNotifier::BrannixLogParserNotifier(const Provider<std::optional<bool>>& gameRunning)
    : gameRunning_(gameRunning) {}

// An empty value also stands for a log the parser made nothing of, so watchers cannot tell the two
// apart by the data.
QCoro::Task<std::optional<LogChips>> BrannixLogParserNotifier::build(Ref&) {
    co_return std::nullopt;
}

void BrannixLogParserNotifier::afterFirstBuild() {
    gameRunningSubscription_ = container().listen(
        gameRunning_, [this](const std::optional<std::optional<bool>>& previous, const std::optional<bool>& next) {
            // Only a game that was seen running and now is not: the first check ending, or the
            // game starting, reads nothing.
            const bool wasRunning = previous && *previous == true;
            // From true to false loads the log. From none to false does not, and neither does from
            // true to none, since an empty optional is not equal to false.
            if (wasRunning && next == false) loadDefaultLog();
        });
}

// The refusals come before any change, so a request turned away leaves both the shown log and
// fetchedLogText_ as they were.
void BrannixLogParserNotifier::parseLogAndSetState(std::optional<LogFile> file) {
    if (!file) return;
    if (state().isLoading()) return;
    if (!file->contents && !file->path) return;
    // A shortcut's fetched text has no file of its own to open later.
    fetchedLogText_ =
        file->contents && file->path && file->path->endsWith(QStringLiteral(".url")) ? file->contents : std::nullopt;
    // The previous log is not kept: views show nothing until the new one arrives.
    setState(AsyncValue<std::optional<LogChips>>::loading());
    // Loading is already set here, so a request that arrives from now on is refused. The task is
    // not awaited: a QCoro task starts at once and goes on by itself, and its outcome arrives
    // through the state.
    parseOnWorker(*file);
}

// Takes the file by value, because the coroutine goes on after the caller's object is gone.
QCoro::Task<> BrannixLogParserNotifier::parseOnWorker(LogFile file) {
    const LifetimeToken alive = lifetimeToken();
    const ProviderComputationHold hold = container().holdWhileRunning();
    const std::shared_ptr<AppWorker> worker = container().read(appWorkerProvider);
    try {
        std::optional<LogChips> chips;
        // The text wins over the path. A fetched shortcut carries both, and its path names the
        // shortcut, not the log.
        if (file.contents) {
            auto parsing = worker->run(&BrannixLogParserNotifier::handleNewLogContent, *file.contents);
            chips = co_await parsing;
        } else {
            auto parsing = worker->run(&BrannixLogParserNotifier::parseLogFromDisk, *file.path);
            chips = co_await parsing;
        }
        // The notifier may have been destroyed during the wait; setting its state would then touch
        // freed memory.
        if (alive.expired()) co_return;
        // The text parser is not given the path, so it is added here; for pasted text it stays
        // none.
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
    // Checked before the log is handed over, because parseLogAndSetState clears the one shown.
    // Without a file the previous log stays.
    if (!QFileInfo(path).isFile()) co_return;
    parseLogAndSetState(LogFile{path, std::nullopt});
}

// The state is not loading while the file is read or fetched, so another log can be parsed
// meanwhile. If that parse still runs when this one is ready, this one is dropped; if it has
// ended, this one replaces it.
QCoro::Task<> BrannixLogParserNotifier::parseDroppedLogFile(QString path) {
    const LifetimeToken alive = lifetimeToken();
    const ProviderComputationHold hold = container().holdWhileRunning();
    std::optional<LogFile> file;
    try {
        auto reading = handleDroppedLogFile(container().read(halyxHttpClient), path);
        file = co_await reading;
    } catch (...) {
        Fimber::w(QStringLiteral("Couldn't read the dropped file ") + path, std::current_exception());
        co_return;
    }
    if (alive.expired()) co_return;
    parseLogAndSetState(std::move(file));
}

void BrannixLogParserNotifier::pasteLog() {
    // Without a GUI application there is no clipboard to read.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    parseLogAndSetState(LogFile{std::nullopt, text});
}

// Runs on the worker and is static, so it cannot touch the notifier's state from there. What it
// throws is caught in parseOnWorker and becomes the error state.
std::optional<LogChips> BrannixLogParserNotifier::parseLogFromDisk(const QString& path) {
    QElapsedTimer stopwatch;
    stopwatch.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw HalyxException(QStringLiteral("Could not open %1: %2").arg(path, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    // readAll returns the bytes it got even when reading fails, so without this check part of a
    // log would be parsed as if it were whole.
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

// Two passes, so that a "URL=" line wins even when an earlier line holds an address. The first
// pass wants the line to start with "URL=", in capitals: a "BASEURL=" line does not count there,
// but the second pass can still find its "http".
QString webAddressOfShortcut(const QString& shortcutText) {
    const QStringList lines = shortcutText.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("URL="))) return line.mid(4).trimmed();
    }
    // The first "http", not the last: an address may carry another in its query.
    for (const QString& line : lines) {
        const qsizetype at = line.indexOf(QStringLiteral("http"));
        if (at >= 0) return line.mid(at).trimmed();
    }
    return {};
}

// Gives none for what it has logged or found empty, and throws when the shortcut cannot be opened
// or decoded; parseDroppedLogFile handles both. Client and path are taken by value, since the
// coroutine runs on after the call returns.
QCoro::Task<std::optional<LogFile>> handleDroppedLogFile(std::shared_ptr<HalyxHttpClient> client, QString path,
                                                         qint64 maxBodyBytes) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        Fimber::w(QStringLiteral("Couldn't read file info. Might be a folder."),
                  HalyxException(QStringLiteral("Not a readable file: ") + path));
        co_return std::nullopt;
    }
    const QString name = info.fileName();
    Fimber::i(QStringLiteral("Dropped file: %1, name: %2, modified: %3, length: %4")
                  .arg(path, name, info.lastModified().toString(Qt::ISODate))
                  .arg(info.size()));
    // Only the lower-case ending is a shortcut; "log.URL" is read as a log.
    if (!name.endsWith(QStringLiteral(".url"))) co_return LogFile{path, std::nullopt};

    QFile shortcut(path);
    if (!shortcut.open(QIODevice::ReadOnly)) {
        throw HalyxException(QStringLiteral("Could not open %1: %2").arg(path, shortcut.errorString()));
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder converts when its result is turned into a QString, so the type must be spelled
    // out: with auto, hasError would be asked before anything was decoded. Unlike fromUtf8, the
    // decoder reports malformed bytes.
    const QString shortcutText = decoder(shortcut.readAll());
    if (decoder.hasError()) throw HalyxException(QStringLiteral("The shortcut is not UTF-8 text: ") + path);
    const QString link = webAddressOfShortcut(shortcutText);
    if (link.isEmpty()) co_return std::nullopt;

    try {
        const QUrl address = parseWebAddress(link);
        Fimber::i(QStringLiteral("Fetching and streaming online url ") + addressForLog(link));
        // Shared, because the callbacks are moved into the request while this coroutine, and later
        // the background decoding, still need the same objects.
        auto body = std::make_shared<QByteArray>();
        auto tooLong = std::make_shared<bool>(false);
        HttpGetOptions options;
        options.headers = QMap<QString, QString>{{QStringLiteral("Content-Type"), QStringLiteral("text/plain")}};
        // An error page is not a log, and a body announced too long is not read at all.
        options.stopBeforeBody = [maxBodyBytes, tooLong](const HalyxHttpResponse& head) {
            if (head.statusCode < 200 || head.statusCode > 299) return true;
            // A missing length passes, and so does an unreadable one, for which toLongLong gives
            // 0. The count in the sink below then keeps the limit.
            const std::optional<QByteArray> length = head.header("Content-Length");
            *tooLong = length && length->toLongLong() > maxBodyBytes;
            return *tooLong;
        };
        options.bodySink = HttpBodySink{[body](const HalyxHttpResponse&) { body->clear(); },
                                        [body, maxBodyBytes](const QByteArray& piece) {
                                            // Checked before appending, so the body never grows
                                            // past the limit. With a limit of 10 and 8 bytes held,
                                            // a piece of 2 still fits and a piece of 3 throws.
                                            if (body->size() + piece.size() > maxBodyBytes) {
                                                throw HttpException(QStringLiteral("The log is too long."));
                                            }
                                            body->append(piece);
                                        }};
        auto fetching = client->get(address.toString(QUrl::FullyEncoded), std::move(options));
        const HalyxHttpResponse response = co_await fetching;
        // Both reasons for stopping before the body are checked again here; otherwise an answer
        // without a body could be decoded as an empty log.
        if (response.statusCode < 200 || response.statusCode > 299) {
            throw HttpStatusException(QStringLiteral("The answer was status %1.").arg(response.statusCode),
                                      response.statusCode);
        }
        if (*tooLong) throw HttpException(QStringLiteral("The log is too long."));
        // Decoding a long log would hold up the window.
        auto decoding = runInBackground([body] { return QString::fromUtf8(*body); });
        QString text = co_await decoding;
        // The shortcut's path goes along with the text: by its ".url" ending parseLogAndSetState
        // knows to keep the text for fetchedLogText.
        co_return LogFile{path, std::move(text)};
    } catch (...) {
        Fimber::w(QStringLiteral("Failed to read ") + addressForLog(link), std::current_exception());
        co_return std::nullopt;
    }
}

const AsyncNotifierProvider<BrannixLogParserNotifier> BrannixState::logRawContents(
    QStringLiteral("logRawContents"), [] { return std::make_unique<BrannixLogParserNotifier>(); });

const Provider<bool> BrannixState::isLoadingLog(QStringLiteral("isLoadingLog"), [](Ref& ref) {
    return ref.watch(BrannixState::logRawContents).isLoading();
});
