#pragma once

// The user's portrait replacements: the game shall show one image wherever it would show
// another. Each is stored under the hash of the original image's bytes, so it follows the
// image's content, not its path. So far only what the mod profiles page needs: reading the
// store "portrait_replacements.json" and looking a file's replacement up.

#include "utils/insertion_ordered_map.h"
#include "utils/json.h"
#include "utils/state/provider_container.h"
#include "utils/store/generic_settings_manager.h"
#include "utils/store/store_notifier.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// A stored reference to a portrait image.
struct SavedPortrait {
    QString relativePath;
    QString lastKnownFullPath;
    QString hash;

    static SavedPortrait fromJson(const Json& json);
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

// The hash text of an image's bytes: CRC-64 with the ISO 3309 polynomial (reflected, initial
// value and final XOR 0) as 16 lower-case hexadecimal digits, most significant byte first.
QString hashImagesBytes(const QByteArray& bytes);

class PortraitReplacementsStorage final : public GenericAsyncSettingsManager<PortraitReplacements> {
public:
    QString fileName() const override { return QStringLiteral("portrait_replacements.json"); }
    Json toMap(const PortraitReplacements& value) const override;
    PortraitReplacements fromMap(const Json& map) const override;
};

class PortraitReplacementsNotifier final : public GenericSettingsAsyncNotifier<PortraitReplacements> {
public:
    // The replacement stored for the file's content; none when there is none, the file
    // cannot be read, or the store has not loaded.
    std::optional<SavedPortrait> getReplacementByPath(const QString& file) const;

protected:
    std::unique_ptr<GenericAsyncSettingsManager<PortraitReplacements>> createSettingsManager() override {
        return std::make_unique<PortraitReplacementsStorage>();
    }
    PortraitReplacements createDefaultState() override { return {}; }
};

extern const AsyncNotifierProvider<PortraitReplacementsNotifier> portraitReplacementsManager;
