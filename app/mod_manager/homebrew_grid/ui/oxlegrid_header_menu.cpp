/*
 * Turns a snapshot of the header's inputs into menu entries. The column menu is the header menu
 * built with a column key plus the page's own entries, and the header menu takes in the grouping
 * entries, which can also be built alone. Labels, check marks and enabled flags are fixed from the
 * state passed in at build time. The callbacks run later and work on whatever state the owner
 * passes to the update function, so they capture copies of keys and columns and no references into
 * the inputs.
 */
#include "mod_manager/homebrew_grid/ui/oxlegrid_header_menu.h"

#include "l10n/app_localizations.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_layout_updates.h"
#include "utils/string_utils.h"
#include "widgets/context_menu/menu_icons.h"
#include "widgets/controls/control_theme.h"
#include "widgets/icons/halyx_icons.h"

#include <QApplication>

#include <algorithm>

namespace {

constexpr int menuIconSize = 20;

// Drawn when the menu shows it: the group headers describe their menus as they are built.
QIcon namedIcon(const QString& name, const QWidget* context) {
    // The colour is read now and captured by value, so the later drawing does not touch the
    // context widget.
    return iconWhenShown(
        [name, color = oxleGridMenuIconColor(context)] { return halyxIcon(name, color, menuIconSize); });
}

// Sends `change` applied to the state the owner holds when it applies the update.
template <class Change>
std::function<void()> sending(const UpdateGridState& update, Change change) {
    // Both the update function and the change are held by copy, because the menu item outlives the
    // call that built it. With an empty update function the item can still be picked and does
    // nothing.
    return [update, change] {
        if (update) update([change](const OxleGridState& state) -> std::optional<OxleGridState> { return change(state); });
    };
}

// An item of a choice list, with a check mark in front of the current choice.
std::shared_ptr<MenuItem> choiceItem(const QString& label, bool chosen, std::function<void()> onSelected,
                                     const QWidget* context) {
    // Resolved outside the lambda for the same reason as in namedIcon: only the colour is kept,
    // not the widget.
    const QColor color = oxleGridMenuIconColor(context);
    auto item = std::make_shared<MenuItem>(
        label, std::move(onSelected),
        chosen ? iconWhenShown([color] { return menuCheckMarkIcon(color, menuIconSize); }) : QIcon());
    return item;
}

// A column without a name falls back to its key, passed through toTitleCase, so its row in the
// list still has a label.
QString columnLabel(const OxleGridColumnHeader& column) {
    return column.name.isEmpty() ? toTitleCase(column.key) : column.name;
}

}  // namespace

// Without a context widget the theme of the active window decides the colour.
QColor oxleGridMenuIconColor(const QWidget* context) {
    return controlThemeData(context != nullptr ? context : QApplication::activeWindow()).iconColor;
}

// Both lists come from one snapshot of the grouping setting. For example, with groups A, B and C,
// where C has isGroupingEnabled false and A is primary, Group By lists all three with A checked,
// and Then By lists None and B. With only A and C, Then By is left out.
ContextMenuEntries buildOxleGridGroupingMenuEntries(const QList<OxleGridGroupChoice>& groups,
                                                    const OxleGridState& state,
                                                    const UpdateGridState& updateGridState, const QWidget* context) {
    ContextMenuEntries entries;
    if (groups.size() < 2) return entries;
    const std::optional<GroupingSetting>& setting = state.groupingSetting;
    // Stays empty when the grid is not grouped. An empty optional equals no key, so no Group By
    // choice is checked and the filter below drops no group as the primary one.
    const std::optional<QString> primary =
        setting ? std::optional<QString>(setting->currentGroupedByKey) : std::nullopt;
    const std::optional<QString> secondary = setting ? setting->secondaryGroupedByKey : std::nullopt;

    ContextMenuEntries groupBy;
    for (const OxleGridGroupChoice& group : groups) {
        // Copied out of the loop variable because the lambda runs after this function has
        // returned.
        const QString key = group.key;
        groupBy.append(choiceItem(group.displayName, primary == key,
                                  sending(updateGridState, [key](const OxleGridState& s) { return groupedBy(s, key); }),
                                  context));
    }
    // The parent item has an empty callback; the choices in its items do the work.
    auto groupByItem = std::make_shared<MenuItem>(appText("gridHeaders.menu.groupBy"_msg), std::function<void()>{},
                                                  namedIcon(QStringLiteral("horizontal-split"), context));
    groupByItem->items = groupBy;
    entries.append(groupByItem);

    QList<OxleGridGroupChoice> candidates;
    for (const OxleGridGroupChoice& group : groups) {
        if (group.key != primary && group.isGroupingEnabled) candidates.append(group);
    }
    if (!candidates.isEmpty()) {
        ContextMenuEntries thenBy;
        // Checked only when no secondary key is set. A secondary key that is not among the
        // candidates leaves the whole list without a check mark.
        thenBy.append(choiceItem(appText("gridHeaders.menu.none"_msg), !secondary.has_value(),
                                 sending(updateGridState, [](const OxleGridState& s) { return thenGroupedByNone(s); }),
                                 context));
        for (const OxleGridGroupChoice& group : candidates) {
            const QString key = group.key;
            thenBy.append(choiceItem(group.displayName, secondary == key,
                                     sending(updateGridState,
                                             [key](const OxleGridState& s) { return thenGroupedBy(s, key); }),
                                     context));
        }
        auto thenByItem = std::make_shared<MenuItem>(appText("gridHeaders.menu.thenBy"_msg), std::function<void()>{},
                                                     namedIcon(QStringLiteral("subdirectory-arrow"), context));
        thenByItem->items = thenBy;
        entries.append(thenByItem);
    }
    return entries;
}

ContextMenu buildOxleGridHeaderContextMenu(const std::optional<QString>& columnKey, const OxleGridHeaderInputs& inputs,
                                           const QWidget* context) {
    const UpdateGridState& update = inputs.updateGridState;
    // Captured by value in the updates below, so an update uses the columns known when the menu
    // was built together with the state current when it is applied.
    const QList<OxleGridColumnHeader> columns = inputs.columns;
    const QList<OxleGridColumnEntry> sorted = headerSortedColumns(inputs.gridState, columns);
    ContextMenu menu;
    menu.padding = QMarginsF(4, 4, 4, 4);

    if (columnKey) {
        const auto entry = std::find_if(sorted.begin(), sorted.end(),
                                        [&](const OxleGridColumnEntry& e) { return e.key == *columnKey; });
        const bool exists = std::any_of(columns.begin(), columns.end(),
                                        [&](const OxleGridColumnHeader& c) { return c.key == *columnKey; });
        // The freeze item needs the key both among the columns and in the sorted state entries;
        // otherwise the menu is built without it.
        if (exists && entry != sorted.end()) {
            // Picks the label and icon only. The update gets the key and not this flag, so it
            // works from the state it receives.
            const bool frozen = entry->state.isFrozen;
            const QString key = *columnKey;
            menu.entries.append(std::make_shared<MenuItem>(
                appText(frozen ? "gridHeaders.menu.unfreeze"_msg : "gridHeaders.menu.freeze"_msg),
                sending(update, [columns, key](const OxleGridState& s) { return columnFreezingToggled(s, columns, key); }),
                namedIcon(frozen ? QStringLiteral("lock-open") : QStringLiteral("lock"), context)));
        }
    }

    // Adds nothing when there are fewer than two groups.
    menu.entries.append(buildOxleGridGroupingMenuEntries(inputs.groups, inputs.gridState, update, context));

    menu.entries.append(std::make_shared<MenuDivider>());
    menu.entries.append(std::make_shared<MenuItem>(
        appText("gridHeaders.menu.resetLayout"_msg),
        [update] {
            // Nothing asks the owner for the grid's default state.
            if (update) update([](const OxleGridState&) -> std::optional<OxleGridState> { return std::nullopt; });
        },
        namedIcon(QStringLiteral("restore"), context)));

    menu.entries.append(std::make_shared<MenuDivider>());
    menu.entries.append(std::make_shared<MenuHeader>(appText("gridHeaders.menu.hideShowColumns"_msg)));
    menu.entries.append(std::make_shared<MenuItem>(
        appText("gridHeaders.menu.showAll"_msg),
        sending(update, [columns](const OxleGridState& s) { return allColumnsShown(s, columns); }),
        namedIcon(QStringLiteral("eye"), context)));
    menu.entries.append(std::make_shared<MenuItem>(
        appText("gridHeaders.menu.hideAll"_msg),
        sending(update, [columns](const OxleGridState& s) { return allColumnsHidden(s, columns); }),
        namedIcon(QStringLiteral("eye-off"), context)));
    menu.entries.append(std::make_shared<MenuDivider>());

    // Counted before the loop because each item needs the total. With three columns and one
    // visible, that one is disabled and the two hidden ones stay enabled; with two visible, all
    // three are enabled.
    const auto visibleCount = std::count_if(sorted.begin(), sorted.end(),
                                            [](const OxleGridColumnEntry& e) { return e.state.isVisible; });
    // Made once and shared by all the column items.
    const QIcon shown = namedIcon(QStringLiteral("eye"), context);
    const QIcon hidden = namedIcon(QStringLiteral("eye-off"), context);
    for (const OxleGridColumnEntry& entry : sorted) {
        const auto column = std::find_if(columns.begin(), columns.end(),
                                         [&](const OxleGridColumnHeader& c) { return c.key == entry.key; });
        // A state entry without a matching column has no label to show and gets no item.
        if (column == columns.end()) continue;
        const QString key = entry.key;
        auto item = std::make_shared<CheckableMenuItem>(
            entry.state.isVisible, columnLabel(*column),
            sending(update, [columns, key](const OxleGridState& s) { return columnVisibilityToggled(s, columns, key); }));
        item->checkedIcon = shown;
        item->uncheckedIcon = hidden;
        item->uncheckedIconOpacity = 0.4;
        // The grid always shows a column: the last one shown cannot be hidden.
        item->enabled = !(entry.state.isVisible && visibleCount == 1);
        menu.entries.append(item);
    }
    return menu;
}

ContextMenu buildOxleGridColumnContextMenu(const QString& columnKey, const OxleGridHeaderInputs& inputs,
                                           const QWidget* context) {
    ContextMenu menu = buildOxleGridHeaderContextMenu(columnKey, inputs, context);
    // A column the page has no entries for yields an empty list, and then the divider is left out
    // too.
    const ContextMenuEntries extra = inputs.columnMenuEntries.value(columnKey);
    if (!extra.isEmpty()) {
        menu.entries.append(std::make_shared<MenuDivider>());
        menu.entries.append(extra);
    }
    return menu;
}
