#pragma once

// What a page, a toast or a section opens of another feature's widgets: the mods page's menu,
// Halyx's changelog, the update offer, a download's toast. A feature's ui/ never includes
// another's; the shell puts these in the container (provideFeatureParts in ui/page_parts.h)
// and each place reads them from there. A part left empty does nothing.

#include "halyx/downloads/download.h"
#include "models/mod.h"
#include "models/version.h"
#include "utils/net/releases.h"
#include "utils/state/provider_container.h"
#include "widgets/context_menu/context_menu.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

struct ModMenuRequest {
    // Carries the menu's notices and dialogs.
    QWidget* host = nullptr;
    // False leaves out the VRAM estimate (the dashboard's list).
    bool showEstimateVram = true;
    // False leaves the Categories submenu empty.
    bool withCategories = true;
};

struct FeatureParts {
    // A mod's right-click menu, the mods page's: for the dashboard's list and the activity tiles.
    std::function<ContextMenu(const Mod& mod, const ModMenuRequest& request)> modMenu;
    // Halyx's own changelog from `since` on (all of it without), in a dialog over `context`.
    std::function<void(QWidget* context, const std::optional<Version>& since)> showHalyxChangelog;
    // The offer to update Halyx to `release`, in the toast area of `context`'s window.
    std::function<void(QWidget* context, const Release& release)> showSelfUpdateToast;
    // A download's toast in the toast area of `context`'s window, for `duration`.
    std::function<void(QWidget* context, const Download& download, std::chrono::milliseconds duration)>
        showDownloadToast;
};

// Empty until the shell fills it.
extern const StateProvider<std::shared_ptr<const FeatureParts>> featurePartsProvider;

// The container's parts; all empty while the shell has put none there. Never null.
std::shared_ptr<const FeatureParts> featureParts(ProviderContainer& container);

// The menu of `mod`; none while the container has no menu.
std::optional<ContextMenu> modMenuFor(ProviderContainer& container, const Mod& mod, const ModMenuRequest& request);
