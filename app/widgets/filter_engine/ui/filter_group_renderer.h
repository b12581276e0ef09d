/*
 * Turns a typed filter group into a widget that knows nothing of the item type. filterGroupCard
 * tries the group classes one after another, fills a model of plain values and callbacks, and
 * hands it to the matching card. Names, values and counts are copied while the card is built, but
 * the callbacks read and write the group itself, so the group stays the one source of the current
 * choice. filterGroupCards does this for a list of groups and ties a group's id to its change
 * callback.
 */
#pragma once

// The card for one filter group, whatever its item type: chips for a chip group, a slider for a
// range group, check boxes and drop-downs for a composite group. The card edits the group in
// place and then calls `onChanged`.

#include "widgets/filter_engine/filter_group.h"
#include "widgets/filter_engine/filter_scope.h"
#include "widgets/filter_engine/ui/filters_panel.h"

#include <algorithm>
#include <functional>
#include <memory>

// Returns a card without a parent, which the caller has to place in a layout or delete, or null
// for a group that is none of the three kinds. `items` is read during the call and not captured by
// the callbacks.
template <class T>
FilterCard* filterGroupCard(const std::shared_ptr<FilterGroup<T>>& group, const FilterScope& scope,
                            const QList<T>& items, std::function<void()> onChanged, bool showCounts,
                            ProviderContainer* container) {
    // The callbacks below hold the shared pointer by value, so the group lives at least as long as
    // the card that calls them.
    if (auto chips = std::dynamic_pointer_cast<ChipFilterGroup<T>>(group)) {
        ChipCardModel model;
        model.groupId = chips->id();
        model.name = chips->name();
        model.values = chips->valuesOnOffer(items);
        if (showCounts) model.counts = chips->valueCounts(items);
        model.showCounts = showCounts;
        model.collapsedByDefault = chips->options().collapsedByDefault;
        if (chips->options().displayNameGetter) model.displayName = chips->options().displayNameGetter;
        model.selections = [chips] { return chips->selections(); };
        model.logicMode = [chips] { return chips->logicMode(); };
        model.setLogicMode = [chips](ChipLogicMode mode) { chips->setLogicMode(mode); };
        model.serialize = [chips] { return chips->serialize(); };
        // The group takes the new selections before `onChanged` runs, so a page that filters again
        // from there already reads them.
        model.onSelectionsChanged = [chips, onChanged](ChipSelections next) {
            chips->setSelections(std::move(next));
            if (onChanged) onChanged();
        };
        return new GridFilterWidget(std::move(model), scope, container);
    }
    if (auto range = std::dynamic_pointer_cast<RangeFilterGroup<T>>(group)) {
        RangeCardModel model;
        model.groupId = range->id();
        model.name = range->name();
        // Stops and limits are callbacks, not copies: the card asks again on a refresh and follows
        // a group whose data has changed.
        model.stops = [range] { return range->stops(); };
        model.hasData = [range] { return range->hasData(); };
        model.isActive = [range] { return range->isActive(); };
        model.currentMin = [range] { return range->currentMin(); };
        model.currentMax = [range] { return range->currentMax(); };
        model.dataMax = [range] { return range->dataMax(); };
        model.stopIndexFor = [range](double value) { return range->stopIndexFor(value); };
        // Writes to the group and tells nobody; the range card calls `onChanged` itself once it
        // has redrawn.
        model.setRange = [range](double min, double max) { range->setRange(min, max); };
        model.clear = [range] { range->clear(); };
        model.serialize = [range] { return range->serialize(); };
        model.onChanged = onChanged;
        return new RangeFilterWidget(std::move(model), scope, container);
    }
    if (auto composite = std::dynamic_pointer_cast<CompositeFilterGroup<T>>(group)) {
        QList<CompositeRowModel> rows;
        QStringList labels;
        for (const std::shared_ptr<FilterField<T>>& field : composite->fields()) {
            labels.append(field->label());
            CompositeRowModel row;
            row.label = field->label();
            if (auto check = std::dynamic_pointer_cast<BoolField<T>>(field)) {
                row.kind = CompositeRowModel::Kind::check;
                row.value = [check] { return check->value(); };
                row.setValue = [check](bool value) { check->setValue(value); };
                row.tooltip = check->options().tooltip;
                row.badgeCount = check->options().badgeCount;
                row.labelSuffix = check->options().labelSuffix;
            } else if (auto choice = std::dynamic_pointer_cast<StringChoiceField<T>>(field)) {
                row.kind = CompositeRowModel::Kind::choice;
                // Entry 0 stands for no choice, so the options start at 1. With the options A and
                // B and B selected, currentEntry gives 1 + 1 = 2, and chooseEntry(2) reads option
                // 1, which is B again. A selected text that is not among the options gives -1 + 1
                // = 0 and shows this entry.
                row.entries.append(choice->anyLabel());
                for (const QString& option : choice->options()) row.entries.append(choice->optionLabel(option));
                row.currentEntry = [choice] {
                    return choice->selected() ? int(choice->options().indexOf(*choice->selected())) + 1 : 0;
                };
                row.chooseEntry = [choice](int index) {
                    choice->setSelected(index <= 0 ? std::nullopt
                                                   : std::optional<QString>(choice->options().value(index - 1)));
                };
                row.accented = [choice] { return choice->isActive(); };
            } else if (auto enumeration = std::dynamic_pointer_cast<EnumFieldBase<T>>(field)) {
                row.kind = CompositeRowModel::Kind::choice;
                // There is no entry for "any" here, so an entry's index is the member's index
                // without an offset. Label, tooltip and icon are appended together to keep the
                // three lists in step, and the callbacks hold this same list so that their indexes
                // fit the entries.
                const QStringList members = enumeration->optionValues();
                for (const QString& member : members) {
                    row.entries.append(enumeration->labelFor(member).value_or(member));
                    row.entryTooltips.append(enumeration->tooltipFor(member));
                    row.entryIcons.append(enumeration->iconFor(member));
                }
                row.currentEntry = [enumeration, members] { return int(members.indexOf(enumeration->valueName())); };
                row.chooseEntry = [enumeration, members](int index) {
                    enumeration->setFromObject(members.value(index));
                };
                row.accented = [enumeration] { return enumeration->isActive(); };
            } else {
                continue;
            }
            rows.append(std::move(row));
        }
        return new CompositeFilterCard(
            composite->id(), composite->name(), labels, std::move(rows), [composite] { return composite->serialize(); },
            std::move(onChanged), scope, container);
    }
    return nullptr;
}

// The cards of a page's groups, in their order, counting over `items`; a change in a card calls
// `onChanged` with its group's id.
template <class T>
QList<FilterCard*> filterGroupCards(const QList<std::shared_ptr<FilterGroup<T>>>& groups, const FilterScope& scope,
                                    const QList<T>& items, std::function<void(const QString&)> onChanged,
                                    ProviderContainer* container) {
    QList<FilterCard*> cards;
    for (const auto& group : groups) {
        const QString id = group->id();
        FilterCard* card = filterGroupCard<T>(
            group, scope, items,
            [onChanged, id] {
                if (onChanged) onChanged(id);
            },
            true, container);
        // Null cards are left out because FiltersPanel::setCards uses its cards without checking
        // them.
        if (card) cards.append(card);
    }
    return cards;
}

// Whether any of the groups filters (the panel then offers "Clear All").
template <class T>
bool anyFilterGroupActive(const QList<std::shared_ptr<FilterGroup<T>>>& groups) {
    return std::any_of(groups.cbegin(), groups.cend(), [](const auto& group) { return group->isActive(); });
}
