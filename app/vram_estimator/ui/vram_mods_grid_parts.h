#pragma once

// The mods page's VRAM column and group summaries, built on the estimator's side and handed to
// the page by the shell: the cell with its bar, figure and estimate button, the column header
// with its info button, and the "∑ " summary of a group header. All VRAM cells and summaries of
// one page share `columnHovered`, true while the pointer is over any of them.

#include "mod_manager/homebrew_grid/oxle_grid_group.h"
#include "models/mod.h"
#include "utils/state/observable_value.h"
#include "utils/state/provider_container.h"

#include <functional>
#include <memory>
#include <optional>

using VramColumnHover = std::shared_ptr<ObservableValue<bool>>;

QWidget* buildVramCell(ProviderContainer& container, const Mod& mod, const VramColumnHover& columnHovered,
                       QWidget* parent = nullptr);
// "VRAM Est." with the info button that opens the explanation dialog.
QWidget* buildVramColumnHeader(ProviderContainer& container, const QString& name);
// The summary over a group header; none for a group without mods.
std::optional<OverlayWidgetData> buildVramGroupSummary(ProviderContainer& container, const OverlayRequest<Mod>& request,
                                                       const QString& groupName, const VramColumnHover& columnHovered);
// The estimate's bytes for the sort of the VRAM column.
std::optional<qint64> vramBytesOf(ProviderContainer& container, const QString& zuliId);
// Calls `changed` when the estimates or the scanning flag change, while `owner` lives.
void watchVramEstimates(ProviderContainer& container, QObject* owner, std::function<void()> changed);
