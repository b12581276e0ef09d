#pragma once

// The files of one viewer-cache domain ("ships", "graphics_index", …): one per mod variant,
// named by its zuliId, and "_vanilla.mp" for the game core, in the domain's folder below
// Constants::viewerCacheDirPath(). The store keeps nothing in memory but its write queue.

#include "viewer_cache/cache_envelope.h"

#include <QByteArray>
#include <QFuture>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <map>
#include <optional>

class CachedVariantStore final {
    Q_DISABLE_COPY_MOVE(CachedVariantStore)

public:
    // `cacheRoot` is the viewer cache's folder; the domain's folder lies directly in it.
    CachedVariantStore(QString domain, QString cacheRoot);
    // Waits for the queued writes.
    ~CachedVariantStore();

    const QString& domain() const { return domain_; }
    QString domainFolder() const;
    // Every store of the process has its own, so two stores never share a temporary file.
    int serial() const { return serial_; }

    // The file of a cache id: the id with "\" as "_" and ".mp", directly in the domain folder;
    // none for an id that would name anything else ("a/b", "."), which is neither read nor
    // written nor kept from pruning.
    std::optional<QString> cacheFilePath(const QString& id) const;

    // Queue the variant's file (or the core's, with the game version) behind every earlier
    // write of this store; a failure is logged, never thrown, and does not stop the next
    // write. The futures end when the file is in place (or the write failed).
    QFuture<void> write(const QString& zuliId, const QByteArray& payload, int schemaVersion,
                        const std::optional<CacheFingerprint>& fingerprint = std::nullopt);
    QFuture<void> writeVanilla(const QString& gameVersion, const QByteArray& payload, int schemaVersion,
                               const std::optional<CacheFingerprint>& fingerprint = std::nullopt);
    // Ends once every write queued so far has.
    QFuture<void> flush();

    // The rest blocks on the disk: call it off the user-interface thread.

    // The entries of the ids whose files exist, decode and carry `schemaVersion`; the misses
    // are counted in one info line per reason. Touches no disk for no ids or no folder.
    std::map<QString, CachedEntry> readAll(const QSet<QString>& zuliIds, int schemaVersion) const;
    // The core's entry, when it was written for `gameVersion` with `schemaVersion`.
    std::optional<CachedEntry> readVanilla(const QString& gameVersion, int schemaVersion) const;
    // Deletes the variant files of every id not kept; the core's file, temporary files and
    // anything else stay.
    void pruneExcept(const QSet<QString>& zuliIdsToKeep) const;

    // The core's cache id.
    static QString vanillaId() { return QStringLiteral("_vanilla"); }

private:
    enum class MissReason { notFound, decodeFailed, versionMismatch };
    struct ReadResult {
        std::optional<CachedEntry> entry;
        std::optional<QString> gameVersion;
        MissReason reason = MissReason::notFound;
    };

    ReadResult readOne(const QString& id, int schemaVersion) const;
    QFuture<void> queueWrite(const QString& id, CacheEnvelope envelope);
    void doWrite(const QString& id, const CacheEnvelope& envelope) const;

    QString domain_;
    QString cacheRoot_;
    int serial_;
    // One thread: writes run one after another in the order they were queued.
    QThreadPool writeQueue_;
};
