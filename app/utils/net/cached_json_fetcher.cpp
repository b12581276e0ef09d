/*
 * Serves a document from disk while the cached copy is fresh, otherwise from the network, with a
 * stale copy as the last resort. fetch hands over to fetchDocument, which checks the time stamp in
 * the meta file before it reads the cached text, and which rewrites both files after a successful
 * download. The clock override is shared by all fetchers and drives both the age check and the
 * stored stamp.
 */
#include "utils/net/cached_json_fetcher.h"

#include "utils/store/atomic_write.h"
#include "utils/constants.h"
#include "utils/files/file_system_exception.h"
#include "utils/net/http_client.h"
#include "utils/json.h"
#include "utils/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

std::function<QDateTime()>& clockOverride() {
    static std::function<QDateTime()> clock;
    return clock;
}

// An empty override means the system clock.
QDateTime now() { return clockOverride() ? clockOverride()() : QDateTime::currentDateTime(); }

// Local time without a zone; Qt keeps milliseconds, so the microseconds part never shows.
QString cachedAtText(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

// A missing file, broken JSON, an absent stamp and an unreadable date all give none, which sends
// fetchDocument to the network.
std::optional<QDateTime> readCachedAt(const QString& metaPath) {
    QFile file(metaPath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray content = file.readAll();
    // With exceptions turned off, broken JSON yields a discarded value, which the object test
    // below turns away.
    const Json meta = Json::parse(content.constData(), content.constData() + content.size(), nullptr, false);
    if (!meta.is_object()) return std::nullopt;
    const auto cachedAt = meta.find("cachedAt");
    if (cachedAt == meta.end() || !cachedAt->is_string()) return std::nullopt;
    const QDateTime time = QDateTime::fromString(fromStd(cachedAt->get<std::string>()), Qt::ISODateWithMs);
    if (!time.isValid()) return std::nullopt;
    return time.toLocalTime();
}

QString readCacheText(const QString& cachePath) {
    QFile file(cachePath);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString message = QStringLiteral("Cannot read the cache file: ") + file.errorString();
        // No cache yet (a first start, offline) is expected and needs no stack.
        if (!QFileInfo::exists(cachePath)) throw FileSystemException(message, cachePath, ExpectedFailure{});
        throw FileSystemException(message, cachePath);
    }
    return QString::fromUtf8(file.readAll());
}

// bypassCache skips just the freshness check: a failed download still falls back to the cache, and
// a successful one still renews it.
QCoro::Task<QString> fetchDocument(CachedJsonFetcher fetcher, bool bypassCache) {
    if (!bypassCache) {
        try {
            if (const auto cachedAt = readCachedAt(fetcher.metaFilePath())) {
                const qint64 ageMs = cachedAt->msecsTo(now());
                // A time ahead of the clock (the clock was set back) tells nothing of the age.
                if (ageMs >= 0 && ageMs < fetcher.maxAge.count()) {
                    // This can throw although the stamp was fine, for instance when the text file
                    // is gone; the catch below then leads on to the network.
                    QString text = readCacheText(fetcher.cacheFilePath());
                    Fimber::i(QStringLiteral("Using cached %1 (cached %2m ago)").arg(fetcher.label).arg(ageMs / 60000));
                    co_return text;
                }
            }
        } catch (const std::exception&) {
            // No usable cache: go to the network.
        }
    }

    // The failure is kept instead of thrown, so that the cache can be tried first. After the
    // request either this is set or the response has a value.
    std::exception_ptr failure;
    std::optional<PlainHttpResponse> response;
    try {
        HttpHeaders headers;
        headers.append({QByteArrayLiteral("user-agent"), Constants::userAgent().toUtf8()});
        response = co_await plainHttpGet(fetcher.url, std::move(headers));
    } catch (...) {
        failure = std::current_exception();
    }
    bool statusFailure = false;
    if (!failure && (response->statusCode < 200 || response->statusCode >= 300)) {
        // An error page is no document: it is neither cached nor handed out.
        statusFailure = true;
        failure = std::make_exception_ptr(HttpStatusException(
            QStringLiteral("%1 answered with status %2").arg(fetcher.url).arg(response->statusCode),
            response->statusCode));
    }

    if (failure) {
        QString cached;
        try {
            cached = readCacheText(fetcher.cacheFilePath());
        } catch (...) {
            // With no readable cache, a bad status is what the caller gets to see; after a request
            // that failed outright, it is the error from reading the cache.
            if (statusFailure) std::rethrow_exception(failure);
            throw;
        }
        Fimber::w(fetcher.label + QStringLiteral(" fetch failed, falling back to stale cache"), LoggedError(failure));
        co_return cached;
    }

    QString text = response->bodyText();
    // Failing to store the document costs a warning, not the fetch: the caller still gets the
    // downloaded text.
    try {
        const QString folder = Constants::cacheDirPath();
        if (!QDir().mkpath(folder)) {
            throw FileSystemException(QStringLiteral("Cannot create the cache folder."), folder);
        }
        // The text goes before its stamp. Should the second write fail, new text sits beside an
        // old stamp and is fetched again early; the other order could pass old text off as fresh.
        writeFileAtomically(fetcher.cacheFilePath(), text.toUtf8());
        Json meta = Json::object();
        meta["cachedAt"] = toStd(cachedAtText(now()));
        writeFileAtomically(fetcher.metaFilePath(), QByteArray::fromStdString(meta.dump()));
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Failed to write %1 cache").arg(fetcher.label), error);
    }
    co_return text;
}

}  // namespace

QCoro::Task<QString> CachedJsonFetcher::fetch(bool bypassCache) const {
    // The coroutine works on a copy, so a fetcher made for one call may go at once.
    return fetchDocument(*this, bypassCache);
}

QString CachedJsonFetcher::cacheFilePath() const { return QDir(Constants::cacheDirPath()).filePath(cacheFileName); }

QString CachedJsonFetcher::metaFilePath() const { return QDir(Constants::cacheDirPath()).filePath(metaFileName); }

// The results are ignored, so clearing a cache that does not exist is no error.
void CachedJsonFetcher::clearCache() const {
    QFile::remove(cacheFilePath());
    QFile::remove(metaFilePath());
}

// Gives the stamp of the last stored document whatever its age, without checking that the text
// file is there.
std::optional<QDateTime> CachedJsonFetcher::getCacheTimestamp() const {
    try {
        return readCachedAt(metaFilePath());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void setCachedJsonFetcherClockForTests(std::function<QDateTime()> clock) { clockOverride() = std::move(clock); }
