#pragma once

// The modal dialog that describes one merged faction: a header with its logo, name, colour and
// file actions over a scrolling body of its doctrine, the fleet it knows (ships, weapons,
// fighters, hull mods, with spoiler pickers), its spawn-weight split with a way to the
// spawn-weights view, its portraits, its behaviour flags and the mods that add or change it.
// The dialog takes its colours from the faction's colour.

#include "faction_viewer/models/faction.h"
#include "utils/json.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class ProviderContainer;
class QComboBox;
class QLabel;

// A label of plain text (names from mods never turn into markup) in `color`, its font scaled
// and italic as asked; the factions' views share it.
QLabel* factionPlainLabel(const QString& text, const QColor& color, double scale = 1.0, bool italic = false);

// "showInIntelTab" reads "show in intel tab": a space before every capital that follows a
// lower-case letter, the capital lower-cased.
QString formatFlagName(const QString& name);
// A chip's text and mark of a behaviour flag: none for a value that is neither bool nor number.
struct FlagChip {
    QString text;
    std::optional<bool> mark;  // a check (true), a cross (false), nothing for a number
};
std::optional<FlagChip> flagChip(const QString& name, const Json& value);

// The ids of a fleet group: the explicit ids, then every item one of whose tags (any case) is
// among `tags`, in the items' order, without repeating an id already listed.
struct FleetItemTags {
    QString id;
    QStringList tags;
};
QStringList effectiveFleetIds(const QStringList& ids, const QStringList& tags, const QList<FleetItemTags>& items);
// The ids by the source that added them: the attribution list's sources in order, then any
// other source named by `itemSources`, in the order it first got an id; an id no source names
// goes to the first listed source. Sources without ids are left out.
QList<QPair<QString, QStringList>> groupFleetIds(const QList<SourceContribution>& attributions,
                                                 const QHash<QString, QString>& itemSources, const QStringList& ids);
// Where the faction's portraits are looked for: its sources' folders from the last source to
// the first (or, for a faction without sources, every installed mod's shown variant), then the
// game core folder; no repeats.
QStringList factionPortraitFolders(const Faction& faction, const std::optional<QString>& gameCoreFolder,
                                   const QStringList& installedModFolders);

class FactionProfileDialog final : public QDialog {
    Q_OBJECT

public:
    FactionProfileDialog(ProviderContainer& container, Faction faction, std::optional<QString> gameCoreFolder,
                         bool onlyEnabledMods, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(FactionProfileDialog)

    const Faction& faction() const { return faction_; }
    // Builds the body again (the spawn weights or the item lists arrived).
    void rebuildBody();

private:
    void scheduleRebuild();
    QWidget* buildHeader();
    QWidget* buildBody();
    QWidget* buildDoctrineSection();
    QWidget* buildSpawnWeightsSection();
    QWidget* buildPortraitsSection();
    QWidget* buildBehaviorSection();
    QWidget* buildSourceSection();

    ProviderContainer& container_;
    Faction faction_;
    std::optional<QString> gameCoreFolder_;
    bool onlyEnabledMods_;
    class QScrollArea* scroll_ = nullptr;
    class FactionFleetSection* fleet_ = nullptr;
    bool rebuildScheduled_ = false;
};

// The "Fleet" section: the spoiler pickers and the four groups of known items. Its spoiler
// levels live while it does.
class FactionFleetSection final : public QWidget {
    Q_OBJECT

public:
    enum class ShipSpoilers { showNone, showSlightSpoilers, showAllSpoilers };
    enum class WeaponSpoilers { noSpoilers, showAllSpoilers };

    FactionFleetSection(ProviderContainer& container, Faction faction, std::optional<QString> gameCoreFolder,
                        bool onlyEnabledMods, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(FactionFleetSection)

    void setShipSpoilers(ShipSpoilers level);
    void setWeaponSpoilers(WeaponSpoilers level);
    QComboBox* shipSpoilerPicker() const { return shipPicker_; }
    QComboBox* weaponSpoilerPicker() const { return weaponPicker_; }
    // Builds the groups again from the item lists as they are now.
    void rebuild();

private:
    ProviderContainer& container_;
    Faction faction_;
    std::optional<QString> gameCoreFolder_;
    bool onlyEnabledMods_;
    ShipSpoilers shipLevel_ = ShipSpoilers::showNone;
    WeaponSpoilers weaponLevel_ = WeaponSpoilers::noSpoilers;
    QComboBox* shipPicker_ = nullptr;
    QComboBox* weaponPicker_ = nullptr;
    class QVBoxLayout* groups_ = nullptr;
};

// Opens the dialog over `context`'s window; returns it, already shown (it deletes itself when
// closed).
QDialog* showFactionProfileDialog(QWidget* context, ProviderContainer& container, const Faction& faction,
                                  std::optional<QString> gameCoreFolder, bool onlyEnabledMods);
