#pragma once

// A page's filter groups in panel order: applies them to the page's list, keeps their view of
// the data current as the list changes, and loads and saves their states through
// FilterGroupPersistence. Saved chip selections wait until their values occur in the list (the
// mods may still be loading), so a saved choice is not lost and hides nothing meanwhile.

#include "utils/logging.h"
#include "widgets/filter_engine/filter_group.h"
#include "widgets/filter_engine/filter_group_persistence.h"
#include "widgets/filter_engine/filter_scope.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <tuple>

template <class T>
class FilterScopeController {
public:
    using GroupPtr = std::shared_ptr<FilterGroup<T>>;

    FilterScopeController(QList<GroupPtr> groups, FilterScope scope, bool persistenceEnabled = true)
        : groups_(std::move(groups)), scope_(std::move(scope)), persistenceEnabled_(persistenceEnabled) {}

    const QList<GroupPtr>& groups() const { return groups_; }
    const FilterScope& scope() const { return scope_; }
    bool persistenceEnabled() const { return persistenceEnabled_; }
    bool loaded() const { return loaded_; }
    const QHash<QString, ChipSelections>& pendingChipSelections() const { return pending_; }
    bool hasPendingChipSelections() const { return !pending_.isEmpty(); }

    int activeCount() const {
        int count = 0;
        for (const GroupPtr& group : groups_) count += group->activeCount();
        return count;
    }
    GroupPtr findGroup(const QString& id) const {
        for (const GroupPtr& group : groups_) {
            if (group->id() == id) return group;
        }
        return nullptr;
    }
    // Takes the texts of the same groups made in another language; what is selected stays.
    void takeTextsFrom(const FilterScopeController& fresh) {
        for (const GroupPtr& group : groups_) {
            if (const GroupPtr same = fresh.findGroup(group->id())) group->takeTextsFrom(*same);
        }
    }
    std::shared_ptr<ChipFilterGroup<T>> findChipGroup(const QString& id) const {
        for (const GroupPtr& group : groups_) {
            if (group->id() != id) continue;
            if (auto chips = std::dynamic_pointer_cast<ChipFilterGroup<T>>(group)) return chips;
        }
        return nullptr;
    }

    // The items that pass every active range and composite group, in their order.
    QList<T> applyNonChipFilters(const QList<T>& items) const {
        QList<const FilterGroup<T>*> active;
        for (const GroupPtr& group : groups_) {
            if (!dynamic_cast<const ChipFilterGroup<T>*>(group.get()) && group->isActive()) active.append(group.get());
        }
        return passingAll(items, active);
    }
    // Only the range groups, for pages that apply their composite fields themselves.
    QList<T> applyRangeFilters(const QList<T>& items) const { return passingAll(items, activeRangeGroups()); }
    // The items that pass every chip group with selections. A group with logic all takes its
    // known values from `items`, not from what earlier chip groups left of them.
    QList<T> applyChipFilters(const QList<T>& items) const {
        return passingAll(items,
                          activeChipGroups([&items](ChipFilterGroup<T>& chips) { chips.updateKnownValues(items); }));
    }
    // As applyRangeFilters and applyChipFilters, but as positions into `items`: lists of
    // thousands of records filter without copying one.
    QList<qsizetype> rangeFilterPositions(const QList<T>& items) const {
        QList<qsizetype> all(items.size());
        std::iota(all.begin(), all.end(), qsizetype(0));
        return positionsPassingAll(items, all, activeRangeGroups());
    }
    QList<qsizetype> chipFilterPositions(const QList<T>& items, const QList<qsizetype>& positions) const {
        const auto active = activeChipGroups(
            [&items, &positions](ChipFilterGroup<T>& chips) { chips.updateKnownValues(items, positions); });
        return positionsPassingAll(items, positions, active);
    }
    void updateRanges(const QList<T>& items) {
        for (const GroupPtr& group : groups_) {
            if (auto* range = dynamic_cast<RangeFilterGroup<T>*>(group.get())) range->updateRange(items);
        }
    }
    void setChipSelections(const QString& groupId, ChipSelections selections) {
        if (auto chips = findChipGroup(groupId)) chips->setSelections(std::move(selections));
    }
    // Every group back to its defaults. Saved entries and pending chip selections stay.
    void clearAll() {
        for (const GroupPtr& group : groups_) group->clear();
    }

    // Once: restores the scope's saved groups; chip selections wait in pendingChipSelections.
    void loadPersisted(const FilterGroupPersistence& persistence) {
        if (!persistenceEnabled_ || loaded_) return;
        const QHash<QString, PersistedFilterGroup> saved = persistence.allForScope(scope_);
        for (auto entry = saved.cbegin(); entry != saved.cend(); ++entry) {
            const GroupPtr group = findGroup(entry.key());
            if (!group) continue;
            auto* chips = dynamic_cast<ChipFilterGroup<T>*>(group.get());
            if (!chips) {
                group->restore(entry->selections);
                continue;
            }
            std::optional<QString> logic;
            if (const auto found = entry->selections.find("_logic");
                found != entry->selections.end() && found->is_string()) {
                logic = fromStd(found->template get<std::string>());
            }
            chips->restoreLogicMode(logic);
            pending_.insert(entry.key(), ChipSelections::fromJson(entry->selections));
        }
        loaded_ = true;
    }
    // With the page's full list on each rebuild: the pending values that now occur join their
    // group, unless the user gave that value a state meanwhile.
    void applyPendingChipMerge(const QList<T>& items) {
        if (pending_.isEmpty()) return;
        const QStringList ids = pending_.keys();
        for (const QString& id : ids) {
            const auto chips = findChipGroup(id);
            if (!chips) continue;
            QSet<QString> present;
            for (const T& item : items) {
                for (const QString& value : chips->valuesOf(item)) {
                    if (!value.isEmpty()) present.insert(value);
                }
            }
            ChipSelections& waiting = pending_[id];
            ChipSelections merged = chips->selections();
            ChipSelections stillWaiting;
            bool changed = false;
            for (const auto& [value, state] : waiting.entries()) {
                if (!present.contains(value)) {
                    stillWaiting.set(value, state);
                    continue;
                }
                if (!merged.contains(value)) {
                    merged.set(value, state);
                    changed = true;
                }
            }
            if (changed) chips->setSelections(std::move(merged));
            if (stillWaiting.isEmpty()) {
                pending_.remove(id);
            } else {
                waiting = std::move(stillWaiting);
            }
        }
    }
    // After the user changed a group: saves it when its saving is on and its state changed. A
    // failed save is logged; the filters in memory stay as they are.
    void maybePersist(const QString& groupId, FilterGroupPersistence& persistence) {
        if (!persistenceEnabled_) return;
        try {
            const std::optional<PersistedFilterGroup> saved = persistence.read(scope_, groupId);
            if (!saved) return;
            const GroupPtr group = findGroup(groupId);
            if (!group) return;
            const Json state = group->serialize();
            if (sameFilterSelections(state, saved->selections)) return;
            persistence.write(scope_, groupId, state);
        } catch (const std::exception&) {
            Fimber::w(QStringLiteral("Failed to persist filter group ") + groupId, std::current_exception());
        }
    }

private:
    QList<const FilterGroup<T>*> activeRangeGroups() const {
        QList<const FilterGroup<T>*> active;
        for (const GroupPtr& group : groups_) {
            const auto* range = dynamic_cast<const RangeFilterGroup<T>*>(group.get());
            if (range && range->isActive()) active.append(range);
        }
        return active;
    }
    template <class UpdateKnown>
    QList<const FilterGroup<T>*> activeChipGroups(const UpdateKnown& updateKnown) const {
        QList<const FilterGroup<T>*> active;
        for (const GroupPtr& group : groups_) {
            auto* chips = dynamic_cast<ChipFilterGroup<T>*>(group.get());
            if (!chips || chips->selections().isEmpty()) continue;
            if (chips->logicMode() == ChipLogicMode::all) updateKnown(*chips);
            active.append(chips);
        }
        return active;
    }
    static QList<qsizetype> positionsPassingAll(const QList<T>& items, const QList<qsizetype>& positions,
                                                const QList<const FilterGroup<T>*>& groups) {
        if (groups.isEmpty()) return positions;
        QList<qsizetype> kept;
        kept.reserve(positions.size());
        for (const qsizetype position : positions) {
            const T& item = items.at(position);
            if (std::all_of(groups.cbegin(), groups.cend(),
                            [&](const FilterGroup<T>* group) { return group->matches(item); })) {
                kept.append(position);
            }
        }
        return kept;
    }
    // The list itself (shared, not copied item by item) when no group is active: the viewers'
    // records are large, and most passes filter by one group or none.
    static QList<T> passingAll(const QList<T>& items, const QList<const FilterGroup<T>*>& groups) {
        if (groups.isEmpty()) return items;
        QList<T> kept;
        kept.reserve(items.size());
        for (const T& item : items) {
            if (std::all_of(groups.cbegin(), groups.cend(),
                            [&](const FilterGroup<T>* group) { return group->matches(item); })) {
                kept.append(item);
            }
        }
        return kept;
    }

    QList<GroupPtr> groups_;
    FilterScope scope_;
    bool persistenceEnabled_ = true;
    QHash<QString, ChipSelections> pending_;
    bool loaded_ = false;
};

// Makes a page's filters when it has none (`make` builds them into `filters` and the owner's
// `fields` that point into them). When `language` is no longer the one their texts are in, they
// are made again only for their texts: the groups in use take those texts and stay, with what
// is selected in them.
template <class T, class... Fields>
void makeFiltersInLanguage(const QString& language, QString& filtersLanguage,
                           std::unique_ptr<FilterScopeController<T>>& filters, const std::function<void()>& make,
                           Fields&... fields) {
    if (!filters) {
        make();
    } else if (language != filtersLanguage) {
        std::unique_ptr<FilterScopeController<T>> kept = std::move(filters);
        const std::tuple<Fields...> keptFields(fields...);
        make();
        kept->takeTextsFrom(*filters);
        filters = std::move(kept);
        std::tie(fields...) = keptFields;
    }
    filtersLanguage = language;
}
