#pragma once

// The ready-made entries of the mods' right-click menus, one function per entry. Each returns
// one menu entry (often with a submenu) whose action calls the owning subsystem. An entry that
// cannot work for the mod stays listed as unavailable: its label says so, its icon is faint,
// and choosing it explains why in a snack bar.

#include "models/mod.h"
#include "widgets/mod_controls/ui/mod_link_menu_items.h"
#include "widgets/context_menu/context_menu.h"

#include <QColor>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ProviderContainer;

// One faction a mod contributes, as the "View..." submenu lists it.
struct ModMenuFaction {
    QString displayName;
    QColor color;
};

// What the entries act through. `host` carries snack bars and dialogs. The hooks stand for
// subsystems that plug in later; without one, an entry behaves as for an empty answer.
struct ModMenuContext {
    ProviderContainer* container = nullptr;
    QPointer<QWidget> host;
    // The installed factions one of whose sources is named exactly like the mod.
    std::function<QList<ModMenuFaction>(const QString& modDisplayName)> factionsOfMod;
    // Starts a VRAM estimate of exactly these variants; none: no estimator yet.
    std::function<void(const QList<ModVariant>&)> startVramEstimate;
    // The category entries for one mod, and for several (without their header).
    std::function<ContextMenuEntries(const QString& modId)> categoryMenuItems;
    std::function<ContextMenuEntries(const QSet<QString>& modIds)> categoryBatchMenuEntries;
    // The dialog of the mod's record and where its values came from, over `host`.
    std::function<void(QWidget* host, const QString& modId, const QString& title)> showRecordSources;
};

// "Change to..." with the disable entry and the mod's versions, highest first.
std::shared_ptr<MenuItem> buildMenuItemChangeVersion(const Mod& mod, const ModMenuContext& context);
// "Open Folder" for one version, "Open Folder..." with one entry per version otherwise.
std::shared_ptr<MenuItem> buildMenuItemOpenFolder(const Mod& mod, const ModMenuContext& context);
std::shared_ptr<MenuItem> buildMenuItemOpenModInfoFile(const Mod& mod, const ModMenuContext& context);
std::shared_ptr<MenuItem> buildMenuItemViewChangelog(const Mod& mod, const ModMenuContext& context);
std::shared_ptr<MenuItem> buildMenuItemCopyInstallLink(const ModVariant& variant, const ModMenuContext& context);
std::shared_ptr<MenuItem> buildMenuItemForceChangeModGameVersion(const QString& gameVersion, const ModVariant& variant,
                                                                 const ModMenuContext& context);
std::shared_ptr<MenuItem> menuItemDeleteFolder(const Mod& mod, const ModMenuContext& context);
// "Delete Mods..." over several mods; the single-mod entry for a list of one.
std::shared_ptr<MenuItem> menuItemDeleteMultipleMods(const QList<Mod>& mods, const ModMenuContext& context);
std::shared_ptr<MenuItem> buildMenuItemOpenInSidebar(const Mod& mod, std::function<void(const Mod&)> openSidebar);
std::shared_ptr<MenuItem> buildMenuItemCheckVram(const Mod& mod, const ModMenuContext& context);
std::shared_ptr<MenuItem> buildMenuItemToggleMuteUpdates(const Mod& mod, const ModMenuContext& context);
std::shared_ptr<MenuItem> buildMenuItemViewInViewer(const Mod& mod, const ModMenuContext& context);
std::shared_ptr<MenuItem> buildMenuItemModSources(const Mod& mod, const ModMenuContext& context);
std::shared_ptr<MenuItem> buildMenuItemDebugging(const Mod& mod, const ModMenuContext& context, bool hideRedownload);

// Runs a change to mods started from a menu: a failure is logged, shown as an error snack bar
// and the variants are read again, so the page never shows a half-made change as done.
void runModMenuAction(const ModMenuContext& context, QString what, std::function<QCoro::Task<>()> action);
