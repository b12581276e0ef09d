#pragma once

// Takes the install links that reach this instance and turns them into downloads. Links come
// from the cold-start link of start-up, the link-scheme activation stream (`appLinks`), the
// "pending_deeplinks" folder where a later start leaves its link for the owner of
// "running.lock" (only the owner reads it: at once, on every change and every 2 seconds), and
// the catalog (`handleUriString`, with a source hint).
//
// Links come from any web page: the same link within 5 seconds is taken once; each is parsed
// strictly (deep_link.h) and a link that does not parse is dropped, one that names more than
// `maxModsPerLink` mods is refused with a message; nothing installs while the
// game runs or without a mods folder; every mod is looked up (a version file is fetched) and
// shown to the user, who confirms (unless they turned confirmation off). Only then are the
// chosen mods handed to the download list.

#include "halyx/links/resolved_mod_entry.h"
#include "utils/search/download_source_hint.h"
#include "utils/state/observable_value.h"
#include "utils/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppLinks;
class HalyxHttpClient;
class QFileSystemWatcher;

using DeepLinkConfirmValue = ObservableValue<DeepLinkConfirmData>;

// What the window shows for the handler; the shell sets it. Without it nothing is shown and a
// confirmation counts as cancelled.
struct DeepLinkPresenter {
    // The alert "Cannot Install Mod" with this message.
    std::function<void(const QString& message)> showError;
    // The confirmation dialog over a value that may grow while it is open; the chosen entries,
    // or none when cancelled.
    std::function<QCoro::Task<std::optional<QList<ResolvedModEntry>>>(std::shared_ptr<DeepLinkConfirmValue> data)> confirm;
    // Shows the main window and gives it focus (best effort).
    std::function<void()> raiseWindow;
};

// Sets the process's presenter; returns the previous one.
DeepLinkPresenter setDeepLinkPresenter(DeepLinkPresenter presenter);

// Everything the handler reads or does outside itself: the provider fills it from the app
// state, tests with their own.
struct DeepLinkHandlerEnvironment {
    // Until the game folder, mods folder, enabled ids and installed variants are known.
    std::function<QCoro::Task<>()> waitForMods;
    std::function<bool()> isGameRunning;
    std::function<bool()> hasModsFolder;
    std::function<QList<Mod>()> mods;
    std::function<bool()> skipConfirmation;
    std::function<std::shared_ptr<HalyxHttpClient>()> httpClient;
    std::function<void(const QString& displayName, const QString& url, const std::optional<DownloadSourceHint>& hint)>
        startDownload;
    // Milliseconds since the epoch.
    std::function<qint64()> now;
};

class DeepLinkHandler final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds pendingFolderPollInterval{2000};
    // The same link again within this time is a double click or a repeated activation.
    static constexpr qint64 duplicateLinkWindowMs = 5000;
    // A link naming more mods than this (its mod and its dependencies) is refused whole: no
    // page asks for that many, and each would become a download.
    static constexpr int maxModsPerLink = 200;

    struct Options {
        // Whether this instance owns "running.lock" and so reads the pending-link folder.
        bool ownsRunningLock = false;
        std::shared_ptr<AppLinks> appLinks;
        std::optional<QString> coldStartLink;
        std::chrono::milliseconds pollInterval = pendingFolderPollInterval;
        // The state whose `deepLinkProcessing` flag the handler raises and lowers; none: no flag.
        ProviderContainer* container = nullptr;
        DeepLinkHandlerEnvironment environment;
    };

    explicit DeepLinkHandler(Options options, QObject* parent = nullptr);
    ~DeepLinkHandler() override;
    Q_DISABLE_COPY_MOVE(DeepLinkHandler)

    // A link from any source. Dropped when the same text was accepted less than 5 s ago.
    void receive(const QString& link);
    // The catalog's entry: the hint goes with the link's main mod (links without dependencies).
    void handleUriString(const QString& link, const std::optional<DownloadSourceHint>& hint);

    // Reads the pending-link folder now (the watcher and the poll call this too).
    void drainPendingFolder();

    bool watchesPendingFolder() const { return watcher_ != nullptr; }
    bool isProcessing() const { return processing_; }
    // The open (or about to open) confirmation's contents; null when none.
    std::shared_ptr<DeepLinkConfirmValue> pendingConfirmation() const { return pending_; }

signals:
    // A processing pass (and its dialog, if any) ended.
    void passFinished();

private:
    void schedulePass();
    QCoro::Task<> runPass();
    void startDownload(const ResolvedModEntry& entry);
    void showError(const QString& message);
    void setProcessing(bool processing);

    Options options_;
    DeepLinkHandlerEnvironment& env_;
    QStringList queue_;
    QHash<QString, qint64> recent_;
    bool processing_ = false;
    std::shared_ptr<DeepLinkConfirmValue> pending_;
    QSet<QString> inFlight_;
    QHash<QString, std::optional<DownloadSourceHint>> hints_;
    // Taken at the start: the configuration folder may go away before this handler does.
    QString pendingFolder_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer pollTimer_;
    ProviderSubscription processingSubscription_;
};

// Whether install links are being handled: true from the moment a link is accepted until the
// pass that handles it ends. The download buttons' pending marks end when it goes idle: they
// waited for a download the link would start, and none showed up.
extern const StateProvider<bool> deepLinkProcessing;

// The install-link handler of the application state. Reading it once creates it (the
// application root does so at start-up); it takes the cold-start link of start-up.
extern const Provider<std::shared_ptr<DeepLinkHandler>> deepLinkHandlerProvider;

// Whether a text is an install link: it begins with "starsector-mod://" and has more.
bool isInstallLink(const QString& text);
