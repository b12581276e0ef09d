/*
 * Keeps the set of clicked targets as provider state and, beside it, one single-shot timer per
 * marked target. markClicked fills both, and clear empties both for one target, called by the
 * timer's timeout or by the download list listener that build sets up. Each change goes through a
 * modified copy handed to setState, so set and timers have to be changed together.
 */
#include "halyx/downloads/pending_download_clicks.h"

#include "halyx/downloads/download_manager.h"

#include <QTimer>

const NotifierProvider<PendingDownloadClicks> pendingDownloadClicks(QStringLiteral("pendingDownloadClicks"));

PendingDownloadClicks::~PendingDownloadClicks() {
    downloadsSubscription_.close();
    for (const auto& timer : std::as_const(timers_)) timer->stop();
}

QSet<DownloadTarget> PendingDownloadClicks::build(Ref& ref) {
    // Listened to, not watched: a change of the list must not rebuild the set.
    downloadsSubscription_ = ref.container().listen(
        downloadManager, [this](const QList<Download>& downloads) { clearMatched(downloads); });
    return {};
}

void PendingDownloadClicks::markClicked(const DownloadTarget& target) {
    // A second click takes the old timer out first, so its earlier timeout cannot end the new mark
    // too soon.
    if (const auto old = timers_.take(target)) old->stop();
    auto timer = std::make_shared<QTimer>();
    timer->setSingleShot(true);
    timer->setInterval(markDuration);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, target] { clear(target); });
    timer->start();
    timers_.insert(target, timer);
    QSet<DownloadTarget> next = state();
    next.insert(target);
    setState(std::move(next));
}

void PendingDownloadClicks::clear(const DownloadTarget& target) {
    // Deleting the timer from inside its own timeout is not safe: let the event loop do it.
    if (const auto timer = timers_.take(target)) {
        timer->stop();
        // The lambda's copy of the shared pointer holds the timer until the event loop has run
        // this call.
        QTimer::singleShot(0, [keep = timer] {});
    }
    if (!state().contains(target)) return;
    QSet<DownloadTarget> next = state();
    next.remove(target);
    setState(std::move(next));
}

void PendingDownloadClicks::clearAll() {
    for (const auto& timer : std::as_const(timers_)) timer->stop();
    timers_.clear();
    if (!state().isEmpty()) setState({});
}

void PendingDownloadClicks::clearMatched(const QList<Download>& downloads) {
    // A copy, because clear replaces the state while the loop runs.
    const QSet<DownloadTarget> pending = state();
    for (const auto& target : pending)
        if (findActiveDownload(downloads, target)) clear(target);
}
