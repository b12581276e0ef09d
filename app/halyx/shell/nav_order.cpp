/*
 * Keeps the user's page order as a list of page and divider entries, held by a notifier and
 * mirrored as JSON in the settings. At start the stored JSON is parsed, repaired and put in force.
 * A drag in a bar goes from visible positions to full indexes, then through the move function into
 * the state, and from there to the settings. The state changes first and storage follows, so a
 * failed write leaves the new order on screen and only a log entry behind.
 */
#include "halyx/shell/nav_order.h"

#include "halyx/settings/app_settings_notifier.h"
#include "utils/json/record_mapping.h"
#include "utils/logging.h"

#include <algorithm>

namespace {

bool isReorderable(HalyxTools tool) {
    return std::find(reorderableNavTools.begin(), reorderableNavTools.end(), tool) != reorderableNavTools.end();
}

// A dropped task still runs to its end; its failure is logged here instead of being lost.
QCoro::Task<> storeNavOrder(ProviderContainer& container, std::optional<QList<Json>> stored) {
    try {
        auto updating = container.notifier(appSettings).update([stored](const Settings& settings) {
            Settings changed = settings;
            changed.navIconOrder = stored;
            return changed;
        });
        co_await updating;
    } catch (...) {
        // The exception stops here, so a caller that awaits the task sees it complete normally
        // even when nothing was stored.
        Fimber::e(QStringLiteral("Couldn't store the navigation order."), std::current_exception());
    }
}

// A page by member name; one that names no page reads as the dashboard.
struct NavToolCodec {
    static HalyxTools read(const JsonRecordReader& reader, const char* key) {
        return HalyxToolsMapper::decode(reader.value(key));
    }
    static Json write(HalyxTools tool) { return Json(toStd(HalyxToolsMapper::encode(tool))); }
};

struct NavToolEntryFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("tool", &NavToolEntry::tool, NavToolCodec{});
    }
};

struct NavDividerEntryFields {
    template <class Visit>
    static void forEach(Visit&&) {}
};

// The tags "tool" and "divider" are part of the saved settings. Renaming one makes stored orders
// that contain it unreadable, and build then falls back to the default order.
struct NavOrderEntryKinds {
    static constexpr const char* tagKey = "type";
    static constexpr TagPlace tagPlace = TagPlace::beforeFields;
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("tool", recordKind<NavToolEntry, NavToolEntryFields>);
        visit("divider", recordKind<NavDividerEntry, NavDividerEntryFields>);
    }
    [[noreturn]] static void unknownTag(const Json&, const Json& tag) {
        throw RecordMappingException(QStringLiteral("Could not read NavOrderEntry: unknown value of key \"type\": ") +
                                     fromStd(tag.dump()));
    }
};

struct NavOrderStateFields {
    template <class S = NavOrderState, class Visit>
    static void forEach(Visit&& visit) {
        visit("entries", &S::entries, InMemoryField{});
        visit("isInDragMode", &S::isInDragMode, InMemoryField{});
    }
};

}  // namespace

NavOrderState NavOrderState::copyWith(const Changes& changes) const {
    return copyWithFields<NavOrderStateFields>(*this, changes);
}

Json navOrderEntryToJson(const NavOrderEntry& entry) { return writeKinds<NavOrderEntryKinds>(entry); }

NavOrderEntry navOrderEntryFromJson(const Json& json) {
    return readKinds<NavOrderEntryKinds, NavOrderEntry>(json, "NavOrderEntry");
}

QList<Json> navOrderToJson(const QList<NavOrderEntry>& entries) {
    QList<Json> list;
    list.reserve(entries.size());
    for (const NavOrderEntry& entry : entries) list.append(navOrderEntryToJson(entry));
    return list;
}

QList<NavOrderEntry> navOrderFromJson(const QList<Json>& stored) {
    QList<NavOrderEntry> entries;
    entries.reserve(stored.size());
    for (const Json& json : stored) entries.append(navOrderEntryFromJson(json));
    return entries;
}

// Holds the same pages as `reorderableNavTools`, plus the divider after the fifth. The two lists
// must be kept in step by hand: this one is returned without repair when nothing is stored, so a
// page added only to the other list would not appear there.
const QList<NavOrderEntry>& defaultNavOrder() {
    static const QList<NavOrderEntry> order{
        NavToolEntry{HalyxTools::dashboard}, NavToolEntry{HalyxTools::modManager},
        NavToolEntry{HalyxTools::modProfiles}, NavToolEntry{HalyxTools::catalog},
        NavToolEntry{HalyxTools::brannix},   NavDividerEntry{},
        NavToolEntry{HalyxTools::codex},     NavToolEntry{HalyxTools::ships},
        NavToolEntry{HalyxTools::weapons},   NavToolEntry{HalyxTools::hullmods},
        NavToolEntry{HalyxTools::factions},  NavToolEntry{HalyxTools::sectorMap},
        NavToolEntry{HalyxTools::portraits}, NavToolEntry{HalyxTools::vramEstimator},
        NavToolEntry{HalyxTools::tips},
    };
    return order;
}

// One pass keeps the first valid occurrence of each entry in stored order, then the gaps are
// filled. For example, tips, divider, tips, settings becomes tips, divider, followed by the other
// thirteen pages from dashboard on. A non-empty list whose entries are all dropped does not give
// the default order: its pages come out in `reorderableNavTools` order with the divider last.
QList<NavOrderEntry> reconcileNavOrder(const std::optional<QList<NavOrderEntry>>& stored) {
    if (!stored || stored->isEmpty()) {
        return defaultNavOrder();
    }
    QList<NavOrderEntry> result;
    QList<HalyxTools> seen;
    bool hasDivider = false;
    for (const NavOrderEntry& entry : *stored) {
        if (const auto* toolEntry = std::get_if<NavToolEntry>(&entry)) {
            if (!isReorderable(toolEntry->tool)) {
                Fimber::i(QStringLiteral("Dropping non-reorderable tool from stored nav order: ") +
                          toString(toolEntry->tool));
            } else if (seen.contains(toolEntry->tool)) {
                // An unknown page name was read as the dashboard, so it can end up here too. If it
                // stands before the real dashboard entry, its position is the one kept.
                Fimber::i(QStringLiteral("Dropping duplicate nav entry: ") + toString(toolEntry->tool));
            } else {
                result.append(entry);
                seen.append(toolEntry->tool);
            }
        } else {
            if (!hasDivider) {
                result.append(entry);
            } else {
                Fimber::i(QStringLiteral("Dropping duplicate nav divider entry"));
            }
            hasDivider = true;
        }
    }
    QStringList missingNames;
    for (const HalyxTools tool : reorderableNavTools) {
        if (!seen.contains(tool)) {
            result.append(NavToolEntry{tool});
            missingNames.append(toString(tool));
        }
    }
    if (!missingNames.isEmpty()) {
        Fimber::i(QStringLiteral("Appending %1 missing tool(s) to nav order: [%2]")
                      .arg(missingNames.size())
                      .arg(missingNames.join(QStringLiteral(", "))));
    }
    // Comes after the missing pages are appended, so that an added divider ends the list and
    // leaves all pages in one group.
    if (!hasDivider) {
        result.append(NavDividerEntry{});
    }
    return result;
}

std::optional<QList<NavOrderEntry>> reorderedNavOrder(const QList<NavOrderEntry>& entries, int oldIndex,
                                                      int newIndex) {
    const int count = static_cast<int>(entries.size());
    if (oldIndex < 0 || oldIndex >= count) return std::nullopt;
    // Taking the entry out shifts everything behind it down by one. In A B C D, moving index 0 to
    // gap 2 gives target 1 and the result B A C D; gap 1 gives target 0, which is no move. Gap 4,
    // the end of the list, becomes 3 and passes the range check below.
    if (oldIndex < newIndex) --newIndex;
    if (newIndex < 0 || newIndex >= count || newIndex == oldIndex) return std::nullopt;
    QList<NavOrderEntry> moved = entries;
    const NavOrderEntry entry = moved.takeAt(oldIndex);
    moved.insert(newIndex, entry);
    return moved;
}

bool isNavOrderCustomized(const QList<NavOrderEntry>& entries) {
    // Compares position by position, so moving just the divider already counts as customized.
    return entries != defaultNavOrder();
}

NavOrderState NavOrderController::build(Ref& ref) {
    const std::optional<QList<Json>> stored = ref.read(appSettings).navIconOrder;
    std::optional<QList<NavOrderEntry>> parsed;
    if (stored) {
        try {
            parsed = navOrderFromJson(*stored);
        } catch (const RecordMappingException& ex) {
            // One unreadable entry discards the whole stored order, as `parsed` stays empty. Other
            // exception types pass through. Neither this fallback nor the repair below is written
            // back; the setting changes only on a reorder or reset.
            Fimber::w(QStringLiteral("The stored navigation order could not be read; using the default order."), ex);
        }
    }
    return NavOrderState{reconcileNavOrder(parsed), false};
}

void NavOrderController::reorder(int oldIndex, int newIndex) {
    const std::optional<QList<NavOrderEntry>> moved = reorderedNavOrder(state().entries, oldIndex, newIndex);
    if (!moved) return;
    setState(state().copyWith({.entries = *moved}));
    persist(*moved);
}

QCoro::Task<> NavOrderController::resetToDefault() {
    setState(state().copyWith({.entries = defaultNavOrder()}));
    auto storing = storeNavOrder(container(), std::nullopt);
    co_await storing;
}

void NavOrderController::persist(const QList<NavOrderEntry>& entries) {
    // The settings notifier sets its state before the task first waits; the write follows.
    auto storing = storeNavOrder(container(), navOrderToJson(entries));
}

const NotifierProvider<NavOrderController> navOrderProvider(QStringLiteral("navOrderProvider"));

QList<VisibleNavEntry> visibleNavEntries(const QList<NavOrderEntry>& entries, bool isDebugMode) {
    QList<VisibleNavEntry> visible;
    for (int i = 0; i < entries.size(); ++i) {
        const auto* toolEntry = std::get_if<NavToolEntry>(&entries[i]);
        if (!toolEntry || isNavToolVisible(toolEntry->tool, isDebugMode)) {
            visible.append(VisibleNavEntry{entries[i], i});
        }
    }
    return visible;
}

std::optional<std::pair<int, int>> fullIndexesForVisibleReorder(const QList<VisibleNavEntry>& visible,
                                                                int totalEntries, int oldVisible,
                                                                int newVisible) {
    const int count = static_cast<int>(visible.size());
    if (oldVisible < 0 || oldVisible >= count || newVisible < 0) return std::nullopt;
    // Entries hidden between two visible ones make the positions differ. In the default order
    // without debug mode, ships is visible entry 6 but full index 7, because codex is hidden.
    // Dropping visible entry 0 before it gives the pair 0 and 7, which reorderedNavOrder turns
    // into target 6, right before ships. The result is still a gap index, so it must not be
    // adjusted for the removal here.
    const int newIndex = newVisible < count ? visible[newVisible].fullIndex : totalEntries;
    return std::pair{visible[oldVisible].fullIndex, newIndex};
}
