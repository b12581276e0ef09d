#pragma once

// Takes the install links that reach this instance and hands each one to the downloads
// subsystem. Links come from three places: the cold-start link of start-up (taken once,
// handled shortly after), the link-scheme activation stream (`appLinks`), and the
// "pending_deeplinks" folder in the configuration folder, where a second start of the program
// leaves its link for the instance that owns "running.lock". Only that owner watches the
// folder (and polls it every 2 seconds); each file is removed once its link was handed over.
//
// Resolving and downloading a link belongs to the downloads subsystem, which sets the one
// install-link hook. Until a hook is set, links wait in memory and pending files stay on disk.

#include "utils/state/provider_container.h"

#include <QDateTime>
#include <QElapsedTimer>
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
class QFileSystemWatcher;

class DeepLinkHandler final : public QObject {
    Q_OBJECT

public:
    using InstallLinkHook = std::function<void(const QString& link)>;

    static constexpr std::chrono::milliseconds pendingFolderPollInterval{2000};
    // The same link again within this time is a double click or a repeated activation.
    static constexpr std::chrono::milliseconds duplicateLinkWindow{5000};
    static constexpr std::chrono::milliseconds defaultColdStartDelay{250};
    // A pending file changed more recently than this may still be being written.
    static constexpr std::chrono::milliseconds defaultSettleTime{1000};

    struct Options {
        QString configFolder;
        // Whether this instance owns "running.lock" and so reads the pending-link folder.
        bool ownsRunningLock = false;
        std::shared_ptr<AppLinks> appLinks;
        std::optional<QString> coldStartLink;
        std::chrono::milliseconds pollInterval = pendingFolderPollInterval;
        std::chrono::milliseconds coldStartDelay = defaultColdStartDelay;
        std::chrono::milliseconds settleTime = defaultSettleTime;
        // The state whose `deepLinkProcessing` flag a hand-over raises and lowers; none: no flag.
        ProviderContainer* container = nullptr;
    };

    explicit DeepLinkHandler(Options options, QObject* parent = nullptr);
    ~DeepLinkHandler() override;
    Q_DISABLE_COPY_MOVE(DeepLinkHandler)

    // The downloads subsystem's entry point. Links that waited for it are handed over at once.
    void setInstallLinkHook(InstallLinkHook hook);
    bool hasInstallLinkHook() const { return static_cast<bool>(hook_); }

    // A link from any source: handed to the hook, or kept until there is one. The same link
    // within 5 seconds of the last hand-over is ignored.
    void handleLink(const QString& link);

    // Reads the pending-link folder now (the watcher and the poll call this too).
    void checkPendingLinks();

    bool watchesPendingFolder() const { return watcher_ != nullptr; }
    QString pendingFolder() const;
    // Links received but not handed over yet (no hook). They belong to the process, not to
    // this handler: a soft restart's new handler hands them over (and knows what was handed
    // over in the last 5 seconds).
    static QStringList waitingLinks();
    // Tests only: forgets the waiting links and the recent hand-overs.
    static void resetForTests();

signals:
    // A link went to the hook.
    void linkHandedOver(const QString& link);

private:
    struct Observation {
        qint64 size = -1;
        QDateTime modified;
    };

    bool handOver(const QString& link);
    void setProcessing(bool processing);
    void scheduleSettleCheck();

    Options options_;
    InstallLinkHook hook_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer pollTimer_;
    QTimer settleTimer_;
    // What each pending file looked like at the previous check: unchanged means fully written.
    QHash<QString, Observation> observed_;
    // Files handed over whose removal failed: never handed over twice.
    QSet<QString> consumed_;
    bool checking_ = false;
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
