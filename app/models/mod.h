#pragma once

#include "models/mod_variant.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// One mod: all installed variants that share a mod id. It answers which variants are
// enabled, which is the newest, and which one stands for the mod in lists.
//
// A Mod never changes after it is built (its fields are read through accessors), so the
// variants it picks are worked out once, on first use, and shared by its copies; a changed
// mod is a new Mod (copyWith).
class Mod {
public:
    Mod(QString id, bool isEnabledInGame, QList<ModVariant> modVariants);
    // No id and no variants, for containers that need a default value.
    Mod() : Mod(QString(), false, {}) {}

    // The mod id shared by all variants.
    const QString& id() const { return id_; }
    // The id is listed in the game's enabled_mods.json.
    bool isEnabledInGame() const { return isEnabledInGame_; }
    // The installed variants, in the order they were given; never empty for a listed mod.
    const QList<ModVariant>& modVariants() const { return modVariants_; }

    // The variant is enabled: the mod is enabled in the game and the variant's descriptor is
    // in place under its plain name.
    bool isEnabled(const ModVariant& variant) const;
    // The enabled variants, in list order.
    const QList<ModVariant>& enabledVariants() const;
    std::optional<ModVariant> findFirstEnabled() const;
    std::optional<ModVariant> findFirstDisabled() const;
    // The greatest variant by ModVariant::compareTo; of equal ones the earliest.
    std::optional<ModVariant> findHighestVersion() const;
    // The same among the variants whose descriptor is in place, whether or not the mod is
    // enabled in the game.
    std::optional<ModVariant> findHighestEnabledVersion() const;
    // The variant that stands for the mod in lists, sorting and data merges: the first
    // enabled, else the highest version.
    std::optional<ModVariant> findFirstEnabledOrHighestVersion() const;
    // The same variant in place, without a copy; null when there is none.
    const ModVariant* firstEnabledOrHighestVersion() const;
    bool isEnabledOnUi() const { return findFirstEnabled().has_value(); }
    // The first variant's name, else its mod id.
    QString name() const;
    // By the display names of the variants that stand for the two mods, as plain texts; 0 when
    // this mod has no such variant.
    int compareTo(const Mod& other) const;
    QString toString() const;

    struct Changes {
        std::optional<QString> id = {};
        std::optional<bool> isEnabledInGame = {};
        std::optional<QList<ModVariant>> modVariants = {};
    };
    Mod copyWith(const Changes& changes) const;

    // Keys "id", "isEnabledInGame", "modVariants". Throws RecordMappingException.
    static Mod fromJson(const Json& json);

    bool operator==(const Mod& other) const;

private:
    // The field table (mod.cpp) reads and writes the fields below.
    friend struct ModFields;
    struct Derived;
    const Derived& derived() const;
    // A copy of the variant at a place of modVariants_; none for -1.
    std::optional<ModVariant> variantAt(qsizetype index) const;

    QString id_;
    bool isEnabledInGame_ = false;
    QList<ModVariant> modVariants_;
    // Made again when a move emptied it.
    mutable std::shared_ptr<Derived> derived_;
};

Json toJson(const Mod& mod);
