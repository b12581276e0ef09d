#include "halyx/links/deep_link_handler.h"

#include "halyx/downloads/pending_download_clicks.h"
#include "halyx/startup/app_links.h"
#include "halyx/startup/single_instance.h"
#include "halyx/startup/startup_values.h"
#include "utils/constants.h"
#include "utils/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <algorithm>

namespace {

QStringList& waiting() {
    static QStringList links;
    return links;
}

QHash<QString, QElapsedTimer>& lastHandedOver() {
    static QHash<QString, QElapsedTimer> times;
    return times;
}

}  // namespace

bool isInstallLink(const QString& text) {
    const QLatin1String scheme(installLinkScheme);
    return text.startsWith(scheme) && text.size() > scheme.size();
}

const StateProvider<bool> deepLinkProcessing(QStringLiteral("deepLinkProcessing"), false);

DeepLinkHandler::DeepLinkHandler(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    if (ProviderContainer* container = options_.container) {
        // The pending clicks lie below the links and cannot watch this flag themselves.
        processingSubscription_ = container->listen(
            deepLinkProcessing, [container](const std::optional<bool>& previous, const bool& processing) {
                if (previous.value_or(false) && !processing) container->notifier(pendingDownloadClicks).clearAll();
            });
    }
    if (options_.appLinks) {
        connect(options_.appLinks.get(), &AppLinks::linkActivated, this, &DeepLinkHandler::handleLink);
    }
    if (options_.coldStartLink) {
        const QString link = *options_.coldStartLink;
        QTimer::singleShot(options_.coldStartDelay, this, [this, link] { handleLink(link); });
    }
    settleTimer_.setSingleShot(true);
    connect(&settleTimer_, &QTimer::timeout, this, &DeepLinkHandler::checkPendingLinks);
    // Another instance that is not the lock's owner leaves the folder to the owner.
    if (options_.ownsRunningLock && !options_.configFolder.isEmpty()) {
        QDir().mkpath(pendingFolder());
        watcher_ = new QFileSystemWatcher(QStringList{pendingFolder()}, this);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &DeepLinkHandler::checkPendingLinks);
        // The watcher can miss changes (a re-created folder, a network drive): the poll cannot.
        connect(&pollTimer_, &QTimer::timeout, this, &DeepLinkHandler::checkPendingLinks);
        pollTimer_.start(options_.pollInterval);
        QTimer::singleShot(0, this, &DeepLinkHandler::checkPendingLinks);
    }
}

DeepLinkHandler::~DeepLinkHandler() = default;

QStringList DeepLinkHandler::waitingLinks() {
    return waiting();
}

void DeepLinkHandler::resetForTests() {
    waiting().clear();
    lastHandedOver().clear();
}

QString DeepLinkHandler::pendingFolder() const {
    return QDir(options_.configFolder).filePath(QLatin1String(SingleInstanceManager::pendingLinksFolderName));
}

void DeepLinkHandler::setInstallLinkHook(InstallLinkHook hook) {
    hook_ = std::move(hook);
    if (!hook_) return;
    const QStringList links = std::exchange(waiting(), {});
    for (const QString& link : links) handOver(link);
    if (watcher_) checkPendingLinks();
}

void DeepLinkHandler::handleLink(const QString& link) {
    Fimber::i(QStringLiteral("Install link received: ") + link);
    if (!hook_) {
        // Nothing can install it yet; it waits rather than being dropped.
        if (!waiting().contains(link)) waiting() << link;
        return;
    }
    handOver(link);
}

bool DeepLinkHandler::handOver(const QString& link) {
    QHash<QString, QElapsedTimer>& recent = lastHandedOver();
    const auto last = recent.constFind(link);
    if (last != recent.constEnd() && last->isValid() && last->elapsed() < duplicateLinkWindow.count()) {
        Fimber::i(QStringLiteral("Ignoring the same install link within 5 seconds: ") + link);
        return false;
    }
    for (auto it = recent.begin(); it != recent.end();) {
        it = it->elapsed() >= duplicateLinkWindow.count() ? recent.erase(it) : std::next(it);
    }
    recent[link].start();
    Fimber::i(QStringLiteral("Handing the install link to the downloads: ") + link);
    setProcessing(true);
    try {
        hook_(link);
    } catch (...) {
        Fimber::e(QStringLiteral("Error handling install link: ") + link, std::current_exception());
    }
    setProcessing(false);
    emit linkHandedOver(link);
    return true;
}

void DeepLinkHandler::setProcessing(bool processing) {
    if (options_.container) options_.container->notifier(deepLinkProcessing).set(processing);
}

void DeepLinkHandler::scheduleSettleCheck() {
    if (!settleTimer_.isActive()) settleTimer_.start(options_.settleTime);
}

void DeepLinkHandler::checkPendingLinks() {
    // Without a hook the files stay where they are: they are the only copy of those links.
    if (!hook_ || !watcher_ || checking_) return;
    checking_ = true;
    QFileInfoList files = QDir(pendingFolder()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    // Oldest first, so links are handled in the order they were forwarded.
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime aTime = a.lastModified();
        const QDateTime bTime = b.lastModified();
        return aTime != bTime ? aTime < bTime : a.fileName() < b.fileName();
    });

    QHash<QString, Observation> observed;
    bool unsettled = false;
    const QDateTime now = QDateTime::currentDateTime();
    for (const QFileInfo& info : files) {
        const QString path = info.absoluteFilePath();
        if (consumed_.contains(path)) {
            if (QFile::remove(path)) consumed_.remove(path);
            continue;
        }
        const Observation current{info.size(), info.lastModified()};
        const auto previous = observed_.constFind(path);
        const bool unchanged = previous != observed_.constEnd() && previous->size == current.size &&
                               previous->modified == current.modified;
        const bool settled = current.modified.msecsTo(now) >= options_.settleTime.count();
        if (!unchanged && !settled) {
            // Perhaps still being written: looked at again once it has been quiet.
            observed.insert(path, current);
            unsettled = true;
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            Fimber::w(QStringLiteral("Couldn't read pending install link ") + info.fileName() + QStringLiteral(": ") +
                      file.errorString());
            continue;
        }
        const QString link = QString::fromUtf8(file.readAll()).trimmed();
        file.close();
        if (isInstallLink(link)) {
            handOver(link);
        } else {
            Fimber::w(QStringLiteral("Ignoring pending install-link file without a link: ") + info.fileName());
        }
        if (!QFile::remove(path)) {
            Fimber::w(QStringLiteral("Couldn't remove pending install link ") + info.fileName());
            consumed_.insert(path);
        }
    }
    observed_ = observed;
    checking_ = false;
    if (unsettled) scheduleSettleCheck();
}

const Provider<std::shared_ptr<DeepLinkHandler>> deepLinkHandlerProvider(
    QStringLiteral("deepLinkHandlerProvider"), [](Ref& ref) {
        DeepLinkHandler::Options options;
        options.configFolder = Constants::configDataFolderPath();
        options.ownsRunningLock = SingleInstanceManager::ownsLock();
        options.appLinks = StartupValues::appLinks();
        options.coldStartLink = StartupValues::takeColdStartDeepLink();
        options.container = &ref.container();
        return std::make_shared<DeepLinkHandler>(std::move(options));
    });
