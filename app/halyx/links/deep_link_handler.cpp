/*
 * Queues incoming install links and works them off in coroutine passes that end in a confirmation
 * dialog or straight in downloads. receive() drops repeats, raises the processing flag and
 * schedules runPass(), which parses a batch, looks its mods up and then either fills the shared
 * pending_ value or starts the downloads. inFlight_ holds the keys of mods already on their way,
 * so a later link naming one of them adds nothing. The state has no lock and relies on running in
 * one thread's event loop.
 */
#include "halyx/links/deep_link_handler.h"

#include "halyx/downloads/download_manager.h"
#include "halyx/downloads/pending_download_clicks.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/startup/app_links.h"
#include "halyx/startup/single_instance.h"
#include "halyx/startup/startup_values.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/http_client_provider.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "utils/logging.h"
#include "utils/net/fix_url.h"
#include "utils/net/http_client.h"

#include <QDateTime>
#include <QDir>
#include <QFileSystemWatcher>
#include <QPointer>

#include <vector>

namespace {

DeepLinkPresenter& presenter() {
    static DeepLinkPresenter current;
    return current;
}

}  // namespace

DeepLinkPresenter setDeepLinkPresenter(DeepLinkPresenter next) { return std::exchange(presenter(), std::move(next)); }

// The size test rejects the bare scheme; the comparison is case-sensitive. The entries are not
// looked at here.
bool isInstallLink(const QString& text) {
    const QLatin1String scheme(installLinkScheme);
    return text.startsWith(scheme) && text.size() > scheme.size();
}

const StateProvider<bool> deepLinkProcessing(QStringLiteral("deepLinkProcessing"), false);

// env_ refers into options_, so options_ has to stay declared before it. An instance that does not
// own the lock returns early with pendingFolder_ empty and the poll stopped, while activations and
// the cold-start link still work.
DeepLinkHandler::DeepLinkHandler(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), env_(options_.environment) {
    if (!env_.now) env_.now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    if (ProviderContainer* container = options_.container) {
        // The pending clicks lie below the links and cannot watch this flag themselves.
        processingSubscription_ = container->listen(
            deepLinkProcessing, [container](const std::optional<bool>& previous, const bool& processing) {
                if (previous.value_or(false) && !processing) container->notifier(pendingDownloadClicks).clearAll();
            });
    }
    if (options_.appLinks) {
        connect(options_.appLinks.get(), &AppLinks::linkActivated, this, &DeepLinkHandler::receive);
    }
    if (options_.coldStartLink) {
        const QString link = *options_.coldStartLink;
        QTimer::singleShot(0, this, [this, link] { receive(link); });
    }
    if (!options_.ownsRunningLock) {
        Fimber::i(QStringLiteral("Not the lock owner; skipping forwarded deep-link watcher."));
        return;
    }
    const QString folder = SingleInstanceManager::pendingDeepLinkDir();
    pendingFolder_ = folder;
    if (!QDir().mkpath(folder)) Fimber::w(QStringLiteral("Could not create pending deep link dir: ") + folder);
    QTimer::singleShot(0, this, &DeepLinkHandler::drainPendingFolder);
    watcher_ = new QFileSystemWatcher(this);
    if (watcher_->addPath(folder)) {
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &DeepLinkHandler::drainPendingFolder);
    } else {
        Fimber::w(QStringLiteral("Watching the pending deep link folder failed; polling alone is used: ") + folder);
    }
    // The watcher can miss changes (a re-created folder, a network drive): the poll cannot.
    connect(&pollTimer_, &QTimer::timeout, this, &DeepLinkHandler::drainPendingFolder);
    pollTimer_.start(options_.pollInterval);
}

DeepLinkHandler::~DeepLinkHandler() = default;

void DeepLinkHandler::drainPendingFolder() {
    if (pendingFolder_.isEmpty()) return;
    const QStringList links = SingleInstanceManager::drainPendingDeepLinks(pendingFolder_);
    if (links.isEmpty()) return;
    // Reached only with links in hand: the poll runs this method every pollInterval, and raising
    // the window for an empty folder would keep taking the focus.
    if (presenter().raiseWindow) presenter().raiseWindow();
    for (const QString& link : links) receive(link);
}

// The parse here serves only to learn the key under which the hint waits until startDownload()
// looks for it; a newer hint for the same key replaces it.
void DeepLinkHandler::handleUriString(const QString& link, const std::optional<DownloadSourceHint>& hint) {
    const QString installLink = quorlinkToDeepLinkUri(link).value_or(link);
    if (const std::optional<DeepLinkRequest> request = parseDeepLink(installLink)) {
        if (request->dependencies.isEmpty()) hints_.insert(request->mainMod.key(), hint);
    }
    receive(link);
}

// The time is stored only for accepted links, so dropped repeats do not extend the window. A link
// accepted at 10000 ms is dropped at 14999 (4999 < 5000) and accepted again at 15000.
void DeepLinkHandler::receive(const QString& link) {
    const qint64 now = env_.now();
    const auto last = recent_.constFind(link);
    if (last != recent_.constEnd() && now - *last < duplicateLinkWindowMs) {
        Fimber::d(QStringLiteral("Deep link de-duplicated: ") + link);
        return;
    }
    recent_.insert(link, now);
    for (auto it = recent_.begin(); it != recent_.end();) {
        it = now - it.value() >= duplicateLinkWindowMs ? recent_.erase(it) : std::next(it);
    }
    Fimber::i(QStringLiteral("Deep link received: ") + link);
    queue_ << link;
    setProcessing(true);
    schedulePass();
}

// Each accepted link schedules a pass, but three links drained together form one batch, and the
// two spare passes leave at the guard in runPass(). The task object is dropped at once; a QCoro
// coroutine runs on without it.
void DeepLinkHandler::schedulePass() {
    QTimer::singleShot(0, this, [this] { auto pass = runPass(); });
}

void DeepLinkHandler::setProcessing(bool processing) {
    if (options_.container) options_.container->notifier(deepLinkProcessing).set(processing);
}

void DeepLinkHandler::showError(const QString& message) {
    if (presenter().showError) presenter().showError(message);
}

void DeepLinkHandler::startDownload(const ResolvedModEntry& entry) {
    const std::optional<DownloadSourceHint> hint = hints_.take(entry.key());
    if (env_.startDownload) env_.startDownload(entry.displayName(), fixUrl(entry.downloadUrl.toString()), hint);
}

namespace {

// The parameters are copies, so they live in this coroutine's frame while the lookups run. QCoro
// tasks start when called and can only be moved, hence std::vector. A lookup's exception is
// rethrown by its co_await and reaches runPass().
QCoro::Task<QList<ResolvedModEntry>> resolveAll(QList<DeepLinkModEntry> entries,
                                                std::shared_ptr<HalyxHttpClient> client, QList<Mod> mods,
                                                bool dependencies) {
    // Started together; the results keep the input order.
    std::vector<QCoro::Task<ResolvedModEntry>> running;
    running.reserve(entries.size());
    for (const DeepLinkModEntry& entry : entries)
        running.push_back(resolveDeepLinkEntry(entry, client, mods, dependencies));
    QList<ResolvedModEntry> resolved;
    for (QCoro::Task<ResolvedModEntry>& task : running) {
        ResolvedModEntry result = co_await task;
        resolved << result;
    }
    co_return resolved;
}

}  // namespace

// One pass at a time: a call during a running pass returns, and that pass picks the new link up in
// its loop. processing_ is lowered before the dialog opens, so further links can be looked up
// meanwhile and added to it.
QCoro::Task<> DeepLinkHandler::runPass() {
    if (processing_ || queue_.isEmpty()) co_return;
    processing_ = true;
    bool dialogDue = false;
    // The handler can be destroyed while this coroutine is suspended. self then turns null, and
    // the checks after the awaits leave before a member is touched.
    const QPointer<DeepLinkHandler> self(this);
    // The keys this pass put into inFlight_. After an exception just these are released, not those
    // another pass brought into an open dialog.
    QSet<QString> passKeys;

    // A failed wait does not end the pass: it goes on with what the environment knows by then, and
    // the mods-folder check below still applies.
    try {
        if (env_.waitForMods) {
            auto waiting = env_.waitForMods();
            co_await waiting;
        }
    } catch (...) {
        Fimber::w(QStringLiteral("Deep link: error waiting for mods to load: "), std::current_exception());
    }
    if (!self) co_return;

    try {
        while (!queue_.isEmpty()) {
            const QStringList batch = std::exchange(queue_, {});
            QList<DeepLinkRequest> requests;
            for (const QString& link : batch) {
                std::optional<DeepLinkRequest> request = parseDeepLink(link);
                if (!request) continue;
                // The main mod counts too: 199 dependencies make 200 and pass, 200 make 201 and
                // the link is refused.
                const qsizetype named = 1 + request->dependencies.size();
                if (named > maxModsPerLink) {
                    Fimber::w(QStringLiteral("Deep link refused: it names %1 mods.").arg(named));
                    showError(appText("links.blocked.tooManyMods"_msg).arg(named).arg(maxModsPerLink));
                    continue;
                }
                requests << std::move(*request);
            }
            if (requests.isEmpty()) continue;
            // This check and the next come before the lookups and before a key enters inFlight_,
            // so a blocked batch fetches nothing and leaves no key behind that would keep its mods
            // out later. One message covers the whole batch.
            if (env_.isGameRunning && env_.isGameRunning()) {
                Fimber::w(QStringLiteral("Deep link install blocked: game is running."));
                showError(appText("links.blocked.gameRunning"_msg));
                continue;
            }
            if (env_.hasModsFolder && !env_.hasModsFolder()) {
                Fimber::w(QStringLiteral("Deep link install blocked: mods folder not configured."));
                showError(appText("links.blocked.noModsFolder"_msg));
                continue;
            }
            // Main keys of the whole batch are gathered first, so the order of links does not
            // matter: if link 1 names A with dependency B and link 2 names B, both are main mods
            // and the dependency list stays empty.
            QSet<QString> mainKeys;
            for (const DeepLinkRequest& request : requests) mainKeys.insert(request.mainMod.key());
            QList<DeepLinkModEntry> mains;
            QList<DeepLinkModEntry> dependencies;
            for (const DeepLinkRequest& request : requests) {
                if (inFlight_.contains(request.mainMod.key())) continue;
                inFlight_.insert(request.mainMod.key());
                passKeys.insert(request.mainMod.key());
                mains << request.mainMod;
            }
            for (const DeepLinkRequest& request : requests) {
                for (const DeepLinkModEntry& dependency : request.dependencies) {
                    if (mainKeys.contains(dependency.key()) || inFlight_.contains(dependency.key())) continue;
                    inFlight_.insert(dependency.key());
                    passKeys.insert(dependency.key());
                    dependencies << dependency;
                }
            }
            if (mains.isEmpty() && dependencies.isEmpty()) continue;

            const std::shared_ptr<HalyxHttpClient> client = env_.httpClient ? env_.httpClient() : nullptr;
            const QList<Mod> mods = env_.mods ? env_.mods() : QList<Mod>{};
            auto resolvingMains = resolveAll(mains, client, mods, false);
            const QList<ResolvedModEntry> resolvedMains = co_await resolvingMains;
            if (!self) co_return;
            auto resolvingDependencies = resolveAll(dependencies, client, mods, true);
            const QList<ResolvedModEntry> resolvedDependencies = co_await resolvingDependencies;
            if (!self) co_return;

            if (!(env_.skipConfirmation && env_.skipConfirmation())) {
                // Without a pending value this pass opens the dialog once its loop ends; otherwise
                // the entries join the one already due or open. Their keys stay in inFlight_ until
                // the dialog is answered.
                if (!pending_) {
                    pending_ = std::make_shared<DeepLinkConfirmValue>(
                        DeepLinkConfirmData{resolvedMains, resolvedDependencies});
                    dialogDue = true;
                } else {
                    DeepLinkConfirmData grown = pending_->value();
                    grown.mods += resolvedMains;
                    grown.dependencies += resolvedDependencies;
                    pending_->set(std::move(grown));
                }
                continue;
            }
            for (const QList<ResolvedModEntry>* list : {&resolvedMains, &resolvedDependencies}) {
                for (const ResolvedModEntry& entry : *list) {
                    if (entry.isInstallable()) startDownload(entry);
                }
            }
            // Only this batch's keys: passKeys may also hold keys of an earlier batch of this pass
            // that still awaits the dialog.
            for (const DeepLinkModEntry& entry : mains) inFlight_.remove(entry.key());
            for (const DeepLinkModEntry& entry : dependencies) inFlight_.remove(entry.key());
        }
    } catch (...) {
        // The batch in hand is lost; its mods may come again with a later link.
        for (const QString& key : passKeys) inFlight_.remove(key);
        processing_ = false;
        setProcessing(false);
        Fimber::e(QStringLiteral("Error handling install links."), std::current_exception());
        emit passFinished();
        co_return;
    }

    processing_ = false;
    setProcessing(false);
    if (dialogDue) {
        std::optional<QList<ResolvedModEntry>> chosen;
        if (presenter().confirm) {
            const std::shared_ptr<DeepLinkConfirmValue> data = pending_;
            auto confirming = presenter().confirm(data);
            chosen = co_await confirming;
            if (!self) co_return;
        } else {
            Fimber::w(QStringLiteral("No window available for the install-link dialog."));
        }
        pending_.reset();
        // Clears the whole set, since other passes may have added mods to this dialog whose keys
        // are not in this pass's passKeys.
        inFlight_.clear();
        if (!chosen || chosen->isEmpty()) {
            Fimber::i(QStringLiteral("Deep link install cancelled or nothing selected."));
        } else {
            for (const ResolvedModEntry& entry : *chosen) startDownload(entry);
        }
        if (!queue_.isEmpty()) schedulePass();
    }
    // A pass that only added to an open dialog emits this before the dialog is answered; the pass
    // that shows it emits afterwards.
    emit passFinished();
}

namespace {

// Reads the providers one after another; an exception goes up to runPass(), which logs it and
// continues. A folder truly without mods costs one extra read, whose result is taken as it is.
QCoro::Task<> waitForModsIn(ProviderContainer* container) {
    auto folder = container->future(GameFolderChain::gameFolder);
    co_await folder;
    auto core = container->future(GameFolderChain::gameCoreFolder);
    co_await core;
    auto mods = container->future(GameFolderChain::modsFolder);
    co_await mods;
    auto enabled = container->future(ModState::enabledModIds);
    co_await enabled;
    auto variants = container->future(ModState::modVariants);
    const auto found = co_await variants;
    if (found.isEmpty()) {
        // Perhaps read before the folder was set: once more.
        container->invalidate(ModState::modVariants);
        auto again = container->future(ModState::modVariants);
        co_await again;
    }
}

}  // namespace

// The functions read the container at the moment of the call, so a later change of settings or
// folders counts without a new handler. They keep a plain pointer to the container, which
// therefore has to outlive the handler.
const Provider<std::shared_ptr<DeepLinkHandler>> deepLinkHandlerProvider(
    QStringLiteral("deepLinkHandlerProvider"), [](Ref& ref) {
        ProviderContainer* container = &ref.container();
        DeepLinkHandler::Options options;
        options.ownsRunningLock = SingleInstanceManager::ownsLock();
        options.appLinks = StartupValues::appLinks();
        options.coldStartLink = StartupValues::takeColdStartDeepLink();
        options.container = container;
        DeepLinkHandlerEnvironment& env = options.environment;
        env.waitForMods = [container] { return waitForModsIn(container); };
        env.isGameRunning = [container] {
            const AsyncValue<bool>& running = container->read(ModState::isGameRunning);
            return running.hasValue() && *running.valueOrNull();
        };
        env.hasModsFolder = [container] {
            const auto& folder = container->read(GameFolderChain::modsFolder);
            return folder.hasValue() && folder.valueOrNull()->has_value();
        };
        env.mods = [container] { return container->read(ModState::mods); };
        env.skipConfirmation = [container] { return container->read(appSettings).deepLinkSkipConfirmation; };
        env.httpClient = [container] { return container->read(halyxHttpClient); };
        env.startDownload = [container](const QString& name, const QString& url,
                                        const std::optional<DownloadSourceHint>& hint) {
            container->notifier(downloadManager).downloadAndInstallMod(name, url, hint, std::nullopt, true);
        };
        return std::make_shared<DeepLinkHandler>(std::move(options));
    });

#include "moc_deep_link_handler.cpp"
