#pragma once

// A weapon's card in the style of the game's weapon tooltip: title and design type, the
// primary data beside the mount badge, the ancillary data, the data file's own paragraphs,
// the base value and the game's description. The weapon details dialog, the codex and the
// faction pages place it; the weapons grid and the ship card show it as a tooltip. Every text
// from the game or a mod is plain text.

#include "descriptions/description_entry.h"
#include "weapon_viewer/models/weapon.h"
#include "widgets/tooltip/in_game_tooltip.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ProviderContainer;
struct HalyxThemeData;

// The rows of the primary data (role, mount, ordnance points, range, damage, flux, ammunition
// notes) and of the ancillary data (damage type, speed, tracking, accuracy, turn rate,
// regeneration, burst, refire), in the game's words.
QList<TooltipStatEntry> weaponPrimaryRows(const Weapon& weapon, const std::optional<DescriptionEntry>& description);
QList<TooltipStatEntry> weaponAncillaryRows(const Weapon& weapon);

// "Slow", "Good" and the like, by the game's thresholds.
QString weaponTurnRateWord(double turnRate);
QString weaponAccuracyWord(double maxSpread);

QWidget* buildWeaponContent(const HalyxThemeData& theme, const Weapon& weapon,
                            const std::optional<DescriptionEntry>& description, bool showTitle,
                            ProviderContainer* container = nullptr);

class WeaponCodexCard final : public QWidget {
    Q_OBJECT

public:
    // Watches the weapon's description (type "WEAPON") and builds the content again when it
    // changes.
    static WeaponCodexCard* create(ProviderContainer& container, const Weapon& weapon, bool showTitle = true,
                                   QWidget* parent = nullptr);
    // The card with its title as the in-game tooltip of `target`, at most 400 wide.
    static void tooltip(QWidget* target, ProviderContainer& container, const Weapon& weapon);
    Q_DISABLE_COPY_MOVE(WeaponCodexCard)

private:
    WeaponCodexCard(ProviderContainer& container, Weapon weapon, bool showTitle, QWidget* parent);
    void rebuild();

    ProviderContainer& container_;
    Weapon weapon_;
    bool showTitle_;
    QWidget* content_ = nullptr;
};
