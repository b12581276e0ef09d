#pragma once

// The download buttons that were pressed and whose download has not shown up in the list yet,
// so that they can look busy meanwhile. A mark ends after 10 seconds or as soon as a matching
// download is in progress.

#include "halyx/downloads/download.h"
#include "utils/state/provider_container.h"

#include <QHash>
#include <QSet>

#include <chrono>
#include <memory>

class QTimer;

class PendingDownloadClicks final : public Notifier<QSet<DownloadTarget>> {
public:
    static constexpr std::chrono::milliseconds markDuration{10000};

    PendingDownloadClicks() = default;
    ~PendingDownloadClicks() override;
    Q_DISABLE_COPY_MOVE(PendingDownloadClicks)

    QSet<DownloadTarget> build(Ref& ref) override;

    // Marks the target pending; marking it again restarts its 10 seconds.
    void markClicked(const DownloadTarget& target);
    void clear(const DownloadTarget& target);
    void clearAll();

private:
    void clearMatched(const QList<Download>& downloads);

    QHash<DownloadTarget, std::shared_ptr<QTimer>> timers_;
    ProviderSubscription downloadsSubscription_;
};

extern const NotifierProvider<PendingDownloadClicks> pendingDownloadClicks;
