#pragma once

// A ship's card in the style of the game's own tooltips: title and designation, the logistical
// and combat figures with the game's colours, the defense, the ship system with its
// description, the weapon mounts, the built-in armaments and hull mods, and the game's
// description. The ship details dialog, the codex and the faction pages place it; the ships
// grid, the blueprint's modules and the codex list show it as a tooltip. Every text from the
// game or a mod is plain text.

#include "descriptions/description_entry.h"
#include "hullmod_viewer/hullmods_manager.h"
#include "ship_systems_manager/ship_systems_manager.h"
#include "ship_viewer/models/ship.h"
#include "weapon_viewer/weapons_manager.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class ProviderContainer;
struct HalyxThemeData;

// The defense row and what it implies for the shield and cloak rows.
struct ShipCodexDefense {
    QString label;
    QString value;
    bool hasShield = false;
    bool hasPhaseCloak = false;

    bool operator==(const ShipCodexDefense&) const = default;
};
ShipCodexDefense shipCodexDefense(const Ship& ship, const ShipSystemsById& systems);

// Underscores and hyphens as spaces, in title case: high_scatter-amp is High Scatter Amp.
QString shipCodexDisplayName(const QString& id);

// The mountable slots counted by "Size Type" (Medium Ballistic), Large first, then Medium,
// then Small, then any other size; equal sizes by plain text order.
QList<std::pair<QString, int>> shipCodexMountGroups(const Ship& ship);

// One entry of the built-in armaments: a weapon (with its size and mount in the label) or a
// fighter wing, counted by label in the order the labels first appear.
struct ShipCodexArmament {
    QString label;
    int count = 0;
    const Weapon* weapon = nullptr;
    std::optional<QString> wingId;
};
// Hidden weapons are left out; the weapons stay in `weapons`' list.
QList<ShipCodexArmament> shipCodexArmaments(const Ship& ship, const WeaponsById& weapons);

struct ShipCodexCardOptions {
    HullmodsById hullmodsMap;
    bool showSprite = true;
    bool showTitle = true;
    // "Maintenance (sup/mo)" instead of "Maintenance (supplies/month)".
    bool useAbbreviations = true;
};

// The card's content. The stats stand in one row from 700 wide on and stack below that.
QWidget* buildShipContent(ProviderContainer& container, const HalyxThemeData& theme, const Ship& ship,
                          const ShipSystemsById& systems, const WeaponsById& weapons,
                          const std::optional<DescriptionEntry>& description, const ShipCodexCardOptions& options,
                          const std::optional<DescriptionEntry>& systemDescription);

class ShipCodexCard final : public QWidget {
    Q_OBJECT

public:
    // Watches the ship's description (type "SHIP") and its system's ("SHIP_SYSTEM"), and builds
    // the content again when either changes.
    static ShipCodexCard* create(ProviderContainer& container, const Ship& ship, const ShipSystemsById& systems,
                                 const WeaponsById& weapons, ShipCodexCardOptions options = {},
                                 QWidget* parent = nullptr);
    // The card with its title, sprite and short labels as the in-game tooltip of `target`, at
    // most 780 wide; built each time it shows.
    static void tooltip(QWidget* target, ProviderContainer& container, const Ship& ship, const ShipSystemsById& systems,
                        const WeaponsById& weapons, const HullmodsById& hullmodsMap = {});
    Q_DISABLE_COPY_MOVE(ShipCodexCard)

private:
    ShipCodexCard(ProviderContainer& container, Ship ship, ShipSystemsById systems, WeaponsById weapons,
                  ShipCodexCardOptions options, QWidget* parent);
    void rebuild();

    ProviderContainer& container_;
    Ship ship_;
    ShipSystemsById systems_;
    WeaponsById weapons_;
    ShipCodexCardOptions options_;
    QWidget* content_ = nullptr;
};
