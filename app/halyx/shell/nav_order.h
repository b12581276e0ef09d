#pragma once

// The user's order of the pages in the bars' navigation, with the one divider that splits
// them into two groups. Kept in the settings as `navIconOrder`; the settings page is never
// part of it (the bars show it at a fixed place).

#include "halyx/halyx_tools.h"
#include "halyx/shell/navigation.h"
#include "utils/json.h"
#include "utils/state/provider_container.h"

#include <QList>

#include <array>
#include <optional>
#include <variant>

#include <qcoro/qcorotask.h>

struct NavToolEntry {
    HalyxTools tool = HalyxTools::dashboard;
    bool operator==(const NavToolEntry&) const = default;
};

// Every divider equals every other.
struct NavDividerEntry {
    bool operator==(const NavDividerEntry&) const = default;
};

using NavOrderEntry = std::variant<NavToolEntry, NavDividerEntry>;

// {"type": "tool", "tool": <member name>} or {"type": "divider"}. A tool that names no page
// reads as the dashboard; an unknown "type" throws RecordMappingException naming the entry
// type, the key and the value.
Json navOrderEntryToJson(const NavOrderEntry& entry);
NavOrderEntry navOrderEntryFromJson(const Json& json);
QList<Json> navOrderToJson(const QList<NavOrderEntry>& entries);
// Throws RecordMappingException when an entry cannot be read.
QList<NavOrderEntry> navOrderFromJson(const QList<Json>& stored);

// The pages the order may hold: every page but settings, in this order.
inline constexpr std::array reorderableNavTools{
    HalyxTools::dashboard, HalyxTools::modManager, HalyxTools::modProfiles, HalyxTools::catalog,
    HalyxTools::brannix,   HalyxTools::codex,      HalyxTools::ships,       HalyxTools::weapons,
    HalyxTools::hullmods,  HalyxTools::factions,   HalyxTools::sectorMap,   HalyxTools::portraits,
    HalyxTools::vramEstimator, HalyxTools::tips,
};

const QList<NavOrderEntry>& defaultNavOrder();

// The order in force for a stored one: foreign, repeated and settings entries and extra
// dividers are dropped, missing pages appended after everything kept, and a divider added at
// the very end when there was none. Null or empty gives the default order. Each repair is
// logged at info level.
QList<NavOrderEntry> reconcileNavOrder(const std::optional<QList<NavOrderEntry>>& stored);

// The entries after moving the one at `oldIndex` into the gap before `newIndex` (counted
// before it is taken out, as a list view reports a drop); none when the move is out of range
// or changes nothing.
std::optional<QList<NavOrderEntry>> reorderedNavOrder(const QList<NavOrderEntry>& entries, int oldIndex,
                                                      int newIndex);

bool isNavOrderCustomized(const QList<NavOrderEntry>& entries);

struct NavOrderState {
    QList<NavOrderEntry> entries;
    bool isInDragMode = false;

    struct Changes {
        std::optional<QList<NavOrderEntry>> entries = {};
        std::optional<bool> isInDragMode = {};
    };
    NavOrderState copyWith(const Changes& changes) const;
    bool operator==(const NavOrderState&) const = default;
};

class NavOrderController final : public Notifier<NavOrderState> {
public:
    NavOrderController() = default;
    Q_DISABLE_COPY_MOVE(NavOrderController)

    // The reconciled stored order, read once: later changes of the setting wait for the next
    // start. A stored order that cannot be read counts as none.
    NavOrderState build(Ref& ref) override;

    // Moves one entry and stores the whole new order; ignores moves that change nothing.
    void reorder(int oldIndex, int newIndex);
    // The default order in force and none stored; rearrange mode stays as it is.
    QCoro::Task<> resetToDefault();
    bool isCustomized() const { return isNavOrderCustomized(state().entries); }
    void toggleDragMode() { setState(state().copyWith({.isInDragMode = !state().isInDragMode})); }
    void exitDragMode() {
        if (state().isInDragMode) setState(state().copyWith({.isInDragMode = false}));
    }

private:
    void persist(const QList<NavOrderEntry>& entries);
};

extern const NotifierProvider<NavOrderController> navOrderProvider;

// The entries a bar shows (every divider, and the pages isNavToolVisible lets through), each
// with its index in the full order.
struct VisibleNavEntry {
    NavOrderEntry entry;
    int fullIndex = 0;
    bool operator==(const VisibleNavEntry&) const = default;
};
QList<VisibleNavEntry> visibleNavEntries(const QList<NavOrderEntry>& entries, bool isDebugMode);

// A drop reported in visible positions (list-view convention) as indexes of the full order:
// the dragged entry lands right before the visible entry it was dropped before, or at the very
// end of the whole order when dropped after the last visible one. None when out of range.
std::optional<std::pair<int, int>> fullIndexesForVisibleReorder(const QList<VisibleNavEntry>& visible,
                                                                int totalEntries, int oldVisible,
                                                                int newVisible);
