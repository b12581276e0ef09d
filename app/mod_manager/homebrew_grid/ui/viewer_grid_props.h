#pragma once

// What the grids of the viewer pages (hull mods, weapons, ships) share: their rows, the saved
// state in one settings field (back to that field's default when an update gives nothing),
// sorted by "name" until the user chooses, rows 40 high and every scroll bar always shown.

#include "halyx/settings/app_settings_notifier.h"
#include "l10n/app_localizations.h"
#include "mod_manager/homebrew_grid/oxle_grid_group.h"
#include "mod_manager/homebrew_grid/ui/oxle_grid_view.h"
#include "utils/state/provider_container.h"

template <class T>
void setViewerGridProps(OxleGridProps<T>& props, const QList<T>& items, ProviderContainer& container,
                        OxleGridState Settings::*stateField) {
    props.sharedItems = items;
    props.gridState = container.read(appSettings).*stateField;
    props.defaultSortField = QStringLiteral("name");
    ProviderContainer* settings = &container;
    props.updateGridState = [settings, stateField](GridStateUpdate update) {
        settings->notifier(appSettings).updateUnawaited([update, stateField](const Settings& current) {
            Settings changed = current;
            const std::optional<OxleGridState> next = update(current.*stateField);
            changed.*stateField = next ? *next : Settings{}.*stateField;
            return changed;
        });
    };
    props.rowHeight = 40;
    props.scrollbarConfig.leftVertical = ScrollbarVisibility::always;
    props.scrollbarConfig.rightVertical = ScrollbarVisibility::always;
    props.scrollbarConfig.horizontal = ScrollbarVisibility::always;
    props.state = &container;
}

// A viewer grid's "none" grouping (named `label` among the groupings): every row in one group,
// named `allItems`, in the language shown when it is asked.
template <class T>
class UngroupedViewerGridGroup final : public OxleGridGroup<T> {
public:
    UngroupedViewerGridGroup(MessageId label, MessageId allItems)
        : OxleGridGroup<T>(QStringLiteral("none"), appText(label), false), allItems_(allItems) {}
    QString getGroupName(const T&, const std::optional<SortValue>&) const override { return appText(allItems_); }
    SortValue getGroupSortValue(const T&) const override { return SortValue(1); }

private:
    MessageId allItems_;
};
