#pragma once

// The user's portrait replacements: the game shall show one image wherever it would show
// another. Each is stored under the hash of the original image's bytes, so it follows the
// image's content, not its path. Kept in the store "portrait_replacements.json"; every change
// is also written into the companion mod's list, which the game reads.

#include "portraits/portrait_model.h"
#include "utils/insertion_ordered_map.h"
#include "utils/json.h"
#include "utils/state/provider_container.h"
#include "utils/store/generic_settings_manager.h"
#include "utils/store/store_notifier.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

// A stored reference to a portrait image.
struct SavedPortrait {
    QString relativePath;
    QString lastKnownFullPath;
    QString hash;

    static SavedPortrait fromJson(const Json& json);
    static SavedPortrait of(const Portrait& portrait);
    QString toString() const;
    bool operator==(const SavedPortrait&) const = default;
};

Json toJson(const SavedPortrait& portrait);

struct ReplacedSavedPortrait {
    SavedPortrait original;
    SavedPortrait replacement;

    static ReplacedSavedPortrait fromJson(const Json& json);
    bool operator==(const ReplacedSavedPortrait&) const = default;
};

Json toJson(const ReplacedSavedPortrait& replaced);

// By the original image's hash, in the order first saved.
using PortraitReplacements = InsertionOrderedMap<ReplacedSavedPortrait>;

class PortraitReplacementsStorage final : public GenericAsyncSettingsManager<PortraitReplacements> {
public:
    QString fileName() const override { return QStringLiteral("portrait_replacements.json"); }
    Json toMap(const PortraitReplacements& value) const override;
    PortraitReplacements fromMap(const Json& map) const override;
};

class PortraitReplacementsNotifier final : public GenericSettingsAsyncNotifier<PortraitReplacements> {
public:
    // The replacement stored for the file's content; none when there is none, the file
    // cannot be read, or the store has not loaded. The file is read and hashed off the
    // user-interface thread.
    QCoro::Task<std::optional<SavedPortrait>> getReplacementByPath(QString file) const;

    // `replacement` shows wherever `original` would, replacing an earlier choice for it.
    // Throws when the store cannot take it; the companion mod's list failing is a warning.
    QCoro::Task<> saveReplacement(Portrait original, Portrait replacement);
    // Drops the replacement of `original`, if any, and writes the companion list again.
    QCoro::Task<> removeReplacement(Portrait original);
    // Writes the stored replacements into the companion mod; a failure is a warning.
    QCoro::Task<> syncToCompanionModWithPortraits();
    // The relative paths of every stored original and replacement, for the scan to find early.
    QCoro::Task<QSet<QString>> getKnownReplacementRelativePaths();

protected:
    void afterFirstBuild() override;

    std::unique_ptr<GenericAsyncSettingsManager<PortraitReplacements>> createSettingsManager() override {
        return std::make_unique<PortraitReplacementsStorage>();
    }
    PortraitReplacements createDefaultState() override { return {}; }
};

extern const AsyncNotifierProvider<PortraitReplacementsNotifier> portraitReplacementsManager;

// Every loaded portrait by its hash, sources and their lists in order; a later one of a hash
// wins.
template <class BySource>
QHash<QString, Portrait> convertToPortraitMap(const BySource& portraits) {
    QHash<QString, Portrait> byHash;
    for (const auto& [source, list] : portraits) {
        for (const Portrait& portrait : list) byHash.insert(portrait.hash, portrait);
    }
    return byHash;
}

// Each original hash to the portrait that replaces it. A replacement that is not loaded (its
// mod is gone, its file deleted) becomes a 100 by 100 placeholder at its last known path and,
// when `logWarnings`, is warned about once per run.
QHash<QString, Portrait> hydrateToPortraitMap(const PortraitReplacements& replacements,
                                              const QHash<QString, Portrait>& loaded, bool logWarnings);
