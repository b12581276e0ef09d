#pragma once

// The factions page's third view: for one faction and one fleet role, the ships the game can
// put into such a fleet, one row per hull with its weight, share and the source that set it,
// each expanding into its variants with a button that opens the file that set the weight.
// Above it the faction and role pickers, a note when the game falls back to another role, and
// the faction's share bar; below it a note on the limits of the numbers. The shown faction and
// role are the controller's saved choices; the view keeps no state and rebuilds when the state
// or the weights change.

#include "faction_viewer/faction_viewer_controller.h"
#include "faction_viewer/spawn_weights/spawn_weight_calculator.h"
#include "faction_viewer/spawn_weights/spawn_weight_texts.h"
#include "hullmod_viewer/hullmods_manager.h"
#include "ship_systems_manager/ship_systems_manager.h"
#include "utils/state/provider_container.h"
#include "weapon_viewer/weapons_manager.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

// What a table's ship tooltips show besides the ship, read once per table.
struct SpawnShipTooltipData {
    ShipSystemsById systems;
    WeaponsById weapons;
    HullmodsById hullmods;
};

class SpawnWeightsView final : public QWidget {
    Q_OBJECT

public:
    SpawnWeightsView(ProviderContainer& container, QList<Faction> factions, QString searchQuery,
                     QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SpawnWeightsView)

    // What the view shows now; none while it shows no table (no factions, still calculating).
    const std::optional<Faction>& shownFaction() const { return shownFaction_; }
    const QString& shownRole() const { return shownRole_; }
    // The ship groups of the table as shown, heaviest first.
    const QList<class SpawnShipGroupView*>& groupViews() const { return groupViews_; }
    // The scroll area of the table's groups, or null.
    QScrollArea* groupsArea() const { return groupsArea_; }
    // How many groups are built so far (they are built as they scroll into view).
    int builtGroupCount() const;

    // The file whose contents set an entry's weight; none when it cannot be found.
    static std::optional<QString> fileThatSetWeight(const SpawnWeightEntry& entry, const Faction& faction,
                                                    const SharedShipRoles& roles,
                                                    const std::optional<QString>& gameCoreFolder);

private:
    void scheduleRebuild();
    void rebuild();
    QWidget* buildPickers(const Faction& faction, const FactionSpawnWeights& weights, const QString& requested);
    QWidget* buildTable(const Faction& faction, const QList<SpawnWeightEntry>& entries, bool onlyEnabled);
    QWidget* buildFooter(const FactionSpawnSummary& summary);
    void buildMoreGroups();
    template <class P>
    void watch(const P& provider);

    ProviderContainer& container_;
    QList<Faction> factions_;
    QString query_;
    QVBoxLayout* column_ = nullptr;
    std::vector<ProviderSubscription> watched_;
    bool rebuildScheduled_ = false;
    std::optional<Faction> shownFaction_;
    QString shownRole_;
    QList<SpawnShipGroupView*> groupViews_;
    QScrollArea* groupsArea_ = nullptr;
    QVBoxLayout* groupsColumn_ = nullptr;
    // The groups still to build, with what their rows need.
    struct PendingGroups {
        QList<SpawnShipGroup> groups;
        int next = 0;
        double total = 0;
        Faction faction;
        SharedShipRoles roles;
        std::optional<QString> gameCoreFolder;
        std::shared_ptr<const ShipsByHullId> ships;
        SpawnShipTooltipData tooltipData;
    };
    std::optional<PendingGroups> pending_;
};

// One hull's group: its row, and when expanded a row per variant.
class SpawnShipGroupView final : public QWidget {
    Q_OBJECT

public:
    SpawnShipGroupView(QWidget* groupRow, QList<QWidget*> variantRows, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SpawnShipGroupView)

    class HalyxExpansionTile* tile() const {
        return tile_;
    }
    QWidget* groupRow() const { return groupRow_; }

private:
    HalyxExpansionTile* tile_ = nullptr;
    QWidget* groupRow_ = nullptr;
};
