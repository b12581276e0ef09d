#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

// One web document that is read often but changes slowly (a catalog file). The last text
// received lies in a cache file in the cache folder, with a meta file beside it holding
// {"cachedAt": <local time of the fetch>}. Fetches are answered from the cache while it is
// younger than `maxAge`, and fall back to the older cache when the network fails. Holds no
// state in memory; callers parse the text themselves.
struct CachedJsonFetcher {
    QString cacheFileName;
    QString metaFileName;
    QString url;
    std::chrono::milliseconds maxAge{0};
    // Names the document in log lines ("mod repo").
    QString label;

    // The document's text. Fails only when the download fails (or answers with an error
    // status) and there is no readable cache to fall back on.
    QCoro::Task<QString> fetch(bool bypassCache = false) const;
    QString cacheFilePath() const;
    QString metaFilePath() const;
    // Deletes the cache and the meta file; a file that cannot be deleted is left.
    void clearCache() const;
    // The time of the last fetch that was cached; none when the meta file is missing or unreadable.
    std::optional<QDateTime> getCacheTimestamp() const;

    bool operator==(const CachedJsonFetcher&) const = default;
};

// Tests only: the clock that gives "now" (local time); an empty function restores the real one.
void setCachedJsonFetcherClockForTests(std::function<QDateTime()> clock);
