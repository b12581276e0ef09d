#pragma once

// Every portrait of the game core and the installed mods, by source (each mod's first enabled
// or highest variant, then the game core). A restart shows the cached list at once and scans
// only the sources the cache lacks; the portraits the game data and the replacements name are
// shown before a full scan reaches their sources.

#include "halyx/app_state.h"
#include "portraits/portrait_scanner.h"
#include "utils/state/provider_container.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QSet>

#include <memory>

class CachedVariantStore;

class PortraitsNotifier final : public AsyncNotifier<PortraitsBySource> {
public:
    PortraitsNotifier();
    ~PortraitsNotifier() override;

    QCoro::Task<PortraitsBySource> build(Ref& ref) override;
    // Scans every source again; ends when that run does.
    QCoro::Task<> rescan();
    bool isScanning() const { return isScanning_; }

    // The cache of the domain "portraits", one file per source.
    CachedVariantStore& cache();

    static constexpr int schemaVersion = 1;
    static QByteArray encodePayload(const QList<Portrait>& portraits);
    // Throws on anything but a map of "portraits" to a list of stored portraits.
    static QList<Portrait> decodePayload(const QByteArray& payload, const PortraitSource& source);

private:
    QCoro::Task<PortraitsBySource> run();
    QCoro::Task<PortraitsBySource> seedFromCache(QList<PortraitSource> sources, std::optional<QString> gameVersion);
    void publish(PortraitsBySource map);
    void writeToCache(const PortraitSource& source, const QList<Portrait>& portraits,
                      const std::optional<QString>& gameVersion, QSet<QString>& written);
    bool isOutdated(int number) const { return number != runs_; }
    // Tells `isScanningPortraits` too, on a later turn: a run starts inside the list's
    // computation, which must not change another provider.
    void setScanning(bool scanning);

    bool isScanning_ = false;
    PortraitsBySource current_;
    QString lastCoreFolder_;
    bool fullScanRequested_ = false;
    int runs_ = 0;
    std::unique_ptr<CachedVariantStore> cache_;
};

// Reached through AppState::portraits.

// Whether a scan of the portraits runs: the end of a scan that finds nothing new publishes an
// equal list, so whoever shows the scan watches this rather than the list.
extern const StateProvider<bool> isScanningPortraits;

// The sources' entries with `emitted` put over them: a source already there takes the emitted
// list in its place, a new one goes last.
PortraitsBySource putPortraitsOver(PortraitsBySource map, const PortraitsBySource& emitted);

// `putPortraitsOver` for the maps of one scan, each of which repeats every source emitted before
// it in the same order: only the entries past those already put are put, through an index of the
// map's sources, so a scan of a thousand sources takes a thousand steps instead of a billion.
class PortraitsStreamMerge {
public:
    explicit PortraitsStreamMerge(PortraitsBySource base);
    // Puts the new entries of `emitted` over the map; returns the place in `emitted` of the
    // first entry put.
    qsizetype putOver(const PortraitsBySource& emitted);
    const PortraitsBySource& map() const { return map_; }

private:
    PortraitsBySource map_;
    QHash<QString, qsizetype> places_;
    qsizetype put_ = 0;
};
