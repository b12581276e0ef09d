/*
 * Keeps one domain's payloads on disk, one file per mod variant and one for the game core, each
 * wrapped in an envelope with schema version, id and optional fingerprint. Writes go through a
 * queue with a single thread, while readAll spreads its reads over a pool of their own and waits
 * for them. A file that is missing, outdated or undecodable is a miss for the caller, not an
 * error. Failed writes and deletions are logged and go no further. Writers, readers and pruning
 * all get their file names from cacheFilePath, so they agree on which file belongs to an id.
 */
#include "viewer_cache/cached_variant_store.h"

#include "utils/logging.h"
#include "utils/store/atomic_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>

namespace {

// Shared by all stores of the process, so two stores writing the same target use different
// temporary files.
std::atomic<int> nextViewerStoreSerial{0};

// Both the file names and the filter in pruneExcept use this suffix, so they have to change
// together.
QString viewerCacheMp() { return QStringLiteral(".mp"); }

// The reads of readAll run here, not on the shared pool: readAll itself runs there and waits
// for them, and on two cores two such waits would hold every thread of the shared pool.
QThreadPool& viewerCacheReadPool() {
    // The pool is created on first use and never deleted, so no destructor waits for its threads
    // at exit.
    static QThreadPool* const pool = [] {
        auto* created = new QThreadPool;
        // As many as the cores the process may use: more only compete with the window's thread.
        created->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        return created;
    }();
    return *pool;
}

}  // namespace

CachedVariantStore::CachedVariantStore(QString domain, QString cacheRoot)
    : domain_(std::move(domain)), cacheRoot_(std::move(cacheRoot)), serial_(++nextViewerStoreSerial) {
    // One thread runs the writes in the order they were queued: the later of two writes to one id
    // wins, and flush can rely on that order.
    writeQueue_.setMaxThreadCount(1);
}

// Queued writes hold a plain this, so the store must not go before the last of them has run.
CachedVariantStore::~CachedVariantStore() { writeQueue_.waitForDone(); }

QString CachedVariantStore::domainFolder() const { return QDir(cacheRoot_).filePath(domain_); }

std::optional<QString> CachedVariantStore::cacheFilePath(const QString& id) const {
    QString name = id;
    // A backslash becomes an underscore, so the id a\b gives the file a_b.mp; it therefore shares
    // that file with the id a_b.
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    name += viewerCacheMp();
    // An id is a name, never a path: "a/b", "../x" and the like name nothing of ours.
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0))) return std::nullopt;
    const QString folder = QDir::cleanPath(domainFolder());
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name);
    // Both paths were cleaned the same way, so comparing them as text shows whether the file lies
    // directly in the domain's folder.
    if (QFileInfo(path).path() != folder) return std::nullopt;
    return path;
}

QFuture<void> CachedVariantStore::write(const QString& zuliId, const QByteArray& payload, int schemaVersion,
                                        const std::optional<CacheFingerprint>& fingerprint) {
    return queueWrite(zuliId, CacheEnvelope{schemaVersion, zuliId, std::nullopt, payload, fingerprint});
}

QFuture<void> CachedVariantStore::writeVanilla(const QString& gameVersion, const QByteArray& payload, int schemaVersion,
                                               const std::optional<CacheFingerprint>& fingerprint) {
    // Only the core's envelope carries a game version, which readVanilla compares; a variant's
    // holds none.
    return queueWrite(vanillaId(), CacheEnvelope{schemaVersion, vanillaId(), gameVersion, payload, fingerprint});
}

QFuture<void> CachedVariantStore::flush() {
    // An empty task at the end of the single-threaded queue finishes after all writes queued
    // before it. Writes queued later are not waited for.
    return QtConcurrent::run(&writeQueue_, [] {});
}

QFuture<void> CachedVariantStore::queueWrite(const QString& id, CacheEnvelope envelope) {
    // The id and envelope are owned by the task, so the caller's arguments may go at once. doWrite
    // catches standard exceptions, so the future also finishes normally after such a failed write.
    return QtConcurrent::run(&writeQueue_, [this, id, envelope = std::move(envelope)] { doWrite(id, envelope); });
}

void CachedVariantStore::doWrite(const QString& id, const CacheEnvelope& envelope) const {
    try {
        const std::optional<QString> target = cacheFilePath(id);
        // The throws in this block end in the handler below: the failure is logged, and the caller
        // sees no difference in the future.
        if (!target) throw HalyxException(QStringLiteral("\"") + id + QStringLiteral("\" names no file of the cache."));
        if (!QDir().mkpath(domainFolder())) {
            throw HalyxException(QStringLiteral("Could not create ") + domainFolder());
        }
        // abc.mp is written as abc.mp.<serial>.tmp; a failed write removes it again.
        const QString temporary = *target + QLatin1Char('.') + QString::number(serial_) + QStringLiteral(".tmp");
        writeFileAtomically(*target, envelope.encode(), temporary);
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("[") + domain_ + QStringLiteral("] cache write failed for ") + id +
                      QStringLiteral(": ") + QString::fromUtf8(error.what()),
                  error, stackTraceOfException(std::current_exception()));
    }
}

CachedVariantStore::ReadResult CachedVariantStore::readOne(const QString& id, int schemaVersion) const {
    try {
        const std::optional<QString> path = cacheFilePath(id);
        if (!path || !QFileInfo(*path).isFile()) return {};
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw HalyxException(file.errorString());
        }
        const std::optional<CacheEnvelope> envelope = CacheEnvelope::tryDecode(file.readAll());
        if (!envelope) return {std::nullopt, std::nullopt, MissReason::decodeFailed};
        // Checked before the payload is handed on, so bytes of another schema never reach a
        // domain's decoder.
        if (envelope->v != schemaVersion) return {std::nullopt, envelope->gameVersion, MissReason::versionMismatch};
        // The reason given beside an entry has no meaning; callers look at the entry first.
        return {CachedEntry{envelope->payload, envelope->fingerprint}, envelope->gameVersion, MissReason::notFound};
    } catch (const std::exception& error) {
        const QString problem = QString::fromUtf8(error.what());
        const QString domain = domain_;
        // The lambda holds copies, so the message can be put together without this store or the
        // caught exception.
        Fimber::v([domain, id, problem] {
            return QStringLiteral("[") + domain + QStringLiteral("] cache read failed for ") + id +
                   QStringLiteral(": ") + problem;
        });
        return {std::nullopt, std::nullopt, MissReason::decodeFailed};
    }
}

std::map<QString, CachedEntry> CachedVariantStore::readAll(const QSet<QString>& zuliIds, int schemaVersion) const {
    std::map<QString, CachedEntry> hits;
    if (zuliIds.isEmpty() || !QFileInfo(domainFolder()).isDir()) return hits;
    const QList<QString> ids(zuliIds.cbegin(), zuliIds.cend());
    // Results come back in the order of the ids, so results[i] belongs to ids[i] in the loop
    // below.
    const QList<ReadResult> results = QtConcurrent::blockingMapped(
        &viewerCacheReadPool(), ids, [this, schemaVersion](const QString& id) { return readOne(id, schemaVersion); });
    int versionMismatches = 0;
    int decodeFailures = 0;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const ReadResult& result = results[i];
        if (result.entry) {
            hits.emplace(ids[i], *result.entry);
        } else if (result.reason == MissReason::versionMismatch) {
            ++versionMismatches;
        } else if (result.reason == MissReason::decodeFailed) {
            ++decodeFailures;
        }
    }
    const QString prefix = QStringLiteral("[") + domain_ + QStringLiteral("] cache: ");
    // Misses are tallied and logged once per kind: after a schema change, 40 old files give one
    // line with the number 40.
    if (versionMismatches > 0) {
        Fimber::i(prefix + QString::number(versionMismatches) +
                  QStringLiteral(" file(s) skipped due to schema version mismatch."));
    }
    if (decodeFailures > 0) {
        Fimber::i(prefix + QString::number(decodeFailures) +
                  QStringLiteral(" file(s) skipped due to decode failure (corrupt or renamed)."));
    }
    return hits;
}

std::optional<CachedEntry> CachedVariantStore::readVanilla(const QString& gameVersion, int schemaVersion) const {
    if (!QFileInfo(domainFolder()).isDir()) return std::nullopt;
    ReadResult result = readOne(vanillaId(), schemaVersion);
    if (!result.entry) return std::nullopt;
    // A stored version of none differs from every current version, so such a file is a miss as
    // well.
    if (result.gameVersion != gameVersion) {
        Fimber::i(QStringLiteral("[") + domain_ + QStringLiteral("] vanilla cache: game version mismatch (cached=") +
                  result.gameVersion.value_or(QStringLiteral("null")) + QStringLiteral(", current=") + gameVersion +
                  QStringLiteral("), treating as miss."));
        return std::nullopt;
    }
    return std::move(result.entry);
}

void CachedVariantStore::pruneExcept(const QSet<QString>& zuliIdsToKeep) const {
    const QString folder = domainFolder();
    if (!QFileInfo(folder).isDir()) return;
    QSet<QString> keptNames;
    for (const QString& id : zuliIdsToKeep) {
        // An id that names no cache file adds nothing to the kept names.
        if (const auto path = cacheFilePath(id)) keptNames.insert(QFileInfo(*path).fileName());
    }
    // The core's file is kept whatever ids are passed, since the caller lists only mod variants.
    if (const auto vanilla = cacheFilePath(vanillaId())) keptNames.insert(QFileInfo(*vanilla).fileName());
    try {
        const QDir dir(folder);
        // An unreadable folder would otherwise look like an empty listing; throwing gets it logged
        // below.
        if (!dir.isReadable()) throw HalyxException(QStringLiteral("The folder cannot be read: ") + folder);
        const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo& file : files) {
            // Only regular files ending in .mp are candidates. A temporary file such as
            // abc.mp.3.tmp ends differently, so pruning does not take it away from a write in
            // progress.
            if (!file.fileName().endsWith(viewerCacheMp()) || file.isSymLink()) continue;
            if (keptNames.contains(file.fileName())) continue;
            QFile removed(file.filePath());
            // A file that cannot be removed is logged and left, and the loop goes on with the
            // rest.
            if (!removed.remove()) {
                Fimber::w(QStringLiteral("[") + domain_ + QStringLiteral("] cache prune failed for ") +
                          file.filePath() + QStringLiteral(": ") + removed.errorString());
            }
        }
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("[") + domain_ + QStringLiteral("] cache prune listing failed: ") +
                      QString::fromUtf8(error.what()),
                  error, stackTraceOfException(std::current_exception()));
    }
}
