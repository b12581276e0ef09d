#pragma once

// The factions page's third view: for one faction and one fleet role, the ships the game can
// put into such a fleet, one row per hull with its weight, share and the source that set it,
// each expanding into its variants with a button that opens the file that set the weight.
// Above it the faction and role pickers, a note when the game falls back to another role, and
// the faction's share bar; below it a note on the limits of the numbers. The shown faction and
// role are the controller's saved choices; the view keeps no state and rebuilds when they or the
// weights change. The table builds only the groups in or near view, so a faction that knows
// thousands of hulls scrolls and switches as fast as a small one; lists that only feed its rows
// (ships, tooltips, files) arriving late rebuild the rows in view, not the view.

#include "faction_viewer/faction_viewer_controller.h"
#include "faction_viewer/spawn_weights/spawn_weight_calculator.h"
#include "faction_viewer/spawn_weights/spawn_weight_texts.h"
#include "hullmod_viewer/hullmods_manager.h"
#include "ship_systems_manager/ship_systems_manager.h"
#include "utils/state/provider_container.h"
#include "weapon_viewer/weapons_manager.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QScrollArea;
class QVBoxLayout;
class HalyxExpansionTile;

// What a table's ship tooltips show besides the ship, read once per table.
struct SpawnShipTooltipData {
    ShipSystemsById systems;
    WeaponsById weapons;
    HullmodsById hullmods;
};

// The files that set a table's weights, looked up once per source when the table's data
// arrives: a group built again, as the table scrolls, asks the disk nothing.
class SpawnWeightFiles {
public:
    // Whether a path names a file; the disk's answer without one.
    using IsFile = std::function<bool(const QString&)>;
    SpawnWeightFiles() = default;
    SpawnWeightFiles(const QList<SpawnShipGroup>& groups, const Faction& faction, const SharedShipRoles& roles,
                     const std::optional<QString>& gameCoreFolder, const IsFile& isFile = {});

    // As SpawnWeightsView::fileThatSetWeight, when the table was read.
    std::optional<QString> of(const SpawnWeightEntry& entry) const;

private:
    // By whether the weight came from the ship roles, and the source it names.
    using Key = std::pair<bool, QString>;
    static std::optional<Key> keyOf(const SpawnWeightEntry& entry);
    std::map<Key, std::optional<QString>> files_;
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
    // The ship groups built now, in table order (heaviest first): only those in or near view
    // are built, as the table scrolls.
    QList<class SpawnShipGroupView*> groupViews() const;
    // The scroll area of the table's groups, or null.
    QScrollArea* groupsArea() const { return groupsArea_; }
    // How many groups are built now.
    int builtGroupCount() const { return int(built_.size()); }
    // How many groups the table has, built or not.
    int groupCount() const { return table_ ? int(table_->groups.size()) : 0; }
    // The hull of the table's group at `index` (table order).
    QString groupHullId(int index) const;

    // The file whose contents set an entry's weight; none when it cannot be found.
    static std::optional<QString> fileThatSetWeight(const SpawnWeightEntry& entry, const Faction& faction,
                                                    const SharedShipRoles& roles,
                                                    const std::optional<QString>& gameCoreFolder,
                                                    const SpawnWeightFiles::IsFile& isFile = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What a watched value changes: the whole view, or only the table's rows.
    enum class Reach { view, rows };
    void scheduleRebuild();
    void scheduleRowRefresh();
    void rebuild();
    void refreshRows();
    QWidget* buildPickers(const Faction& faction, const FactionSpawnWeights& weights, const QString& requested);
    QWidget* buildTable(const Faction& faction, const QList<SpawnWeightEntry>& entries, bool onlyEnabled);
    QWidget* buildFooter(const FactionSpawnSummary& summary);
    void readRowData();
    class SpawnShipGroupView* buildGroup(int index);
    void dropBuiltGroups();
    void placeGroups();
    void placeGroupsOnce();
    void setGroupHeight(int index, int height);
    template <class P>
    void watch(const P& provider, Reach reach = Reach::view);

    ProviderContainer& container_;
    QList<Faction> factions_;
    QString query_;
    QVBoxLayout* column_ = nullptr;
    std::vector<ProviderSubscription> watched_;
    bool rebuildScheduled_ = false;
    // A change came while the view was hidden (the page shows another view): built when shown.
    bool rebuildWhenShown_ = false;
    bool refreshScheduled_ = false;
    bool refreshWhenShown_ = false;
    std::optional<Faction> shownFaction_;
    QString shownRole_;
    // The controller's choices the view was built for: other changes of its state leave it be.
    struct Choices {
        bool onlyEnabled = false;
        std::optional<QString> factionKey;
        QString role;
        bool operator==(const Choices&) const = default;
    };
    std::optional<Choices> builtFor_;
    QScrollArea* groupsArea_ = nullptr;
    QWidget* groupsBody_ = nullptr;
    // The table's groups and what their rows need.
    struct Table {
        QList<SpawnShipGroup> groups;
        double total = 0;
        Faction faction;
        bool onlyEnabled = false;
        SharedShipRoles roles;
        std::optional<QString> gameCoreFolder;
        std::shared_ptr<const ShipsByHullId> ships;
        SpawnShipTooltipData tooltipData;
        SpawnWeightFiles files;
    };
    std::optional<Table> table_;
    // Each group's height (a collapsed one's until built and measured) and top, the tops with
    // the body's height at the end; the groups built now by index, and those expanded.
    std::vector<int> heights_;
    std::vector<int> tops_;
    std::map<int, SpawnShipGroupView*> built_;
    QSet<int> expanded_;
    int collapsedHeight_ = 0;
    bool placing_ = false;
    bool heightsChanged_ = false;
    bool placeScheduled_ = false;
    int budget_ = 0;
    int builds_ = 0;
};

// One row of the table. Its plain cells (size, weight, share and its bar) are painted; the ship
// column (star, thumbnail, name, carrying the ship's card) and the set-by text are widgets, as
// they load, hover or cut themselves; placed by hand, not by a layout, as rows come and go
// while the table scrolls.
class SpawnTableRow final : public QWidget {
    Q_OBJECT

public:
    struct Parts {
        bool isGroup = false;
        QString name;
        QString setBy;
        QString size;
        double total = 0;
        double weight = 0;
        double barFraction = 0;
        bool isPriority = false;
        const Ship* ship = nullptr;
    };
    SpawnTableRow(ProviderContainer& container, const Parts& parts, QWidget* trailing,
                  const SpawnShipTooltipData* tooltipData = nullptr);
    Q_DISABLE_COPY_MOVE(SpawnTableRow)

    const QString& sizeText() const { return size_; }
    const QString& weightText() const { return weight_; }
    const QString& shareText() const { return share_; }
    double barFraction() const { return barFraction_; }
    // A group row's ship column: it carries the ship's card when the row has a ship.
    QWidget* shipCell() const { return shipCell_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The column's cell, the columns sharing the width as the header's do.
    QRect cellRect(int column) const;

    bool isGroup_ = false;
    QString size_;
    QString weight_;
    QString share_;
    double barFraction_ = 0;
    int height_ = 0;
    QWidget* shipCell_ = nullptr;
    class QLabel* star_ = nullptr;
    QWidget* thumb_ = nullptr;
    class TextHalyx* name_ = nullptr;
    TextHalyx* setBy_ = nullptr;
    QWidget* trailing_ = nullptr;
};

// One hull's group: its row, and when expanded a row per variant.
class SpawnShipGroupView final : public QWidget {
    Q_OBJECT

public:
    SpawnShipGroupView(QWidget* groupRow, QList<QWidget*> variantRows, bool expanded,
                       std::function<void(bool)> onExpansionChanged, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SpawnShipGroupView)

    HalyxExpansionTile* tile() const { return tile_; }
    QWidget* groupRow() const { return groupRow_; }

private:
    HalyxExpansionTile* tile_ = nullptr;
    QWidget* groupRow_ = nullptr;
};
