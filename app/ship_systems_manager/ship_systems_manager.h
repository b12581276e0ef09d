#pragma once

// The ship systems of the game core and every mod: each source's
// data/shipsystems/ship_systems.csv with its icons resolved to files, kept per source in the
// viewer cache ("ship_systems") and merged by id, the first source in merge order winning.

#include "ship_systems_manager/ship_system.h"
#include "viewer_cache/cached_stream_list_notifier.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

struct ShipSystemParseResult {
    QList<ShipSystem> systems;
    QStringList errors;
};

struct ShipSystemsCachePayload {
    QList<ShipSystem> systems;

    bool operator==(const ShipSystemsCachePayload&) const = default;
};

// The file a game-relative icon path names: under the source folder when it is there, else
// under the first folder of `searchFolders` (other than the source's) that has it, else the
// source folder's path anyway. None for an absolute path or one with ".." segments, which
// would name a file outside the game's folders.
std::optional<QString> resolveShipSystemIcon(const QString& relative, const QString& sourceFolder,
                                             const QStringList& searchFolders);

ShipSystemParseResult parseShipSystemsCsv(const QString& folder, const std::optional<ModVariant>& variant,
                                          const QString& label, const QStringList& iconSearchFolders,
                                          ParseRecorder& recorder);

class ShipSystemsDomain final : public CachedDomain<ShipSystemsCachePayload> {
public:
    QString domain() const override { return QStringLiteral("ship_systems"); }
    int schemaVersion() const override { return 1; }
    std::optional<ShipSystemsCachePayload> parseVanilla(const QString& gameCoreFolder, ParseRecorder& recorder,
                                                        ParseMessages& messages) const override;
    std::optional<ShipSystemsCachePayload> parseVariant(const ModVariant& variant, ParseRecorder& recorder,
                                                        ParseMessages& messages) const override;
    // {"systems": [the records' maps]}.
    QByteArray encodePayload(const ShipSystemsCachePayload& payload) const override;
    ShipSystemsCachePayload decodePayload(const QByteArray& bytes) const override;

    // The game core folder, then each scanned variant's folder; set before a build parses.
    void setIconSearchFolders(QStringList folders);

private:
    QStringList iconSearchFolders() const;

    mutable std::mutex lock_;
    QStringList iconSearchFolders_;
};

class ShipSystemListNotifier final : public CachedStreamListNotifier<ShipSystem, ShipSystemsCachePayload> {
public:
    explicit ShipSystemListNotifier(ViewerInputsWatcher inputs = watchAppViewerInputs);

protected:
    QList<ShipSystem> itemsFromPayload(const ShipSystemsCachePayload& payload) const override {
        return payload.systems;
    }
    QString itemId(const ShipSystem& item) const override { return item.id; }
    void rehydratePayload(ShipSystemsCachePayload& payload, const ModVariant* variant,
                          const QString& gameCoreFolder) override;
    std::chrono::milliseconds progressiveYieldInterval() const override { return std::chrono::milliseconds(500); }
    void onScanStart(const QString& gameCoreFolder, const QList<ModVariant>& variants) override;

private:
    ShipSystemListNotifier(std::shared_ptr<ShipSystemsDomain> domain, ViewerInputsWatcher inputs);
    std::shared_ptr<ShipSystemsDomain> systemsDomain_;
};

using ShipSystemListProvider = NotifierProvider<ShipSystemListNotifier>;
extern const ShipSystemListProvider shipSystemListNotifierProvider;

using ShipSystemsById = QHash<QString, ShipSystem>;
// By id over the list's current value; empty while it has none.
extern const Provider<ShipSystemsById> shipSystemsByIdProvider;
