/*
 * Builds callbacks that close over the provider container and hands them to the pages, so a page
 * can open another feature's menus, cells and dialogs without including them. The mods page's set
 * is used twice: once for the mods page itself, and once inside the mod menu that is published in
 * the container for other pages. The dashboard and the profile page get small widget factories
 * instead. Almost nothing is built up front; a callback does its work when a page calls it.
 */
#include "ui/page_parts.h"

#include "dashboard/ui/dashboard_page.h"
#include "faction_viewer/faction_manager.h"
#include "halyx/changelog/ui/changelog_dialog.h"
#include "halyx/downloads/ui/mod_download_toast.h"
#include "halyx/self_update/ui/self_update_toast.h"
#include "launcher/ui/launcher_button.h"
#include "mod_manager/ui/audit_page.h"
#include "mod_manager/ui/mod_context_menu.h"
#include "mod_manager/ui/mods_grid_page.h"
#include "mod_manager/ui/mods_grid_page_hooks.h"
#include "mod_profiles/ui/mod_profile_page.h"
#include "mod_profiles/ui/mod_profile_selector_source.h"
#include "mod_records/ui/mod_record_sources_dialog.h"
#include "mod_tag_manager/ui/category_cell.h"
#include "mod_tag_manager/ui/category_management_popup.h"
#include "mod_tag_manager/ui/category_menus.h"
#include "vmparams/ui/change_ram_widget.h"
#include "vram_estimator/ui/vram_mods_grid_parts.h"
#include "vram_estimator/vram_estimator_state.h"
#include "widgets/feature_parts.h"

// Fills the struct with lambdas that hold the container by reference, so the container must
// outlive every copy of the returned parts. The struct can be copied freely, since the lambdas
// keep no other state.
ModsPageOutsideParts modsPageOutsideParts(ProviderContainer& container) {
    ModsPageOutsideParts parts;
    // The context travels as a QPointer, which turns null if its widget is destroyed before the
    // selector source uses it.
    parts.profileSource = [&container](QPointer<QWidget> context) {
        return modProfileSelectorSource(container, std::move(context));
    };
    // The menu context is made anew on each call, because it depends on the host widget that the
    // caller passes; the other category callbacks do the same.
    parts.categoryMenuItems = [&container](QWidget* host, const QString& modId) {
        return buildCategoryMenuItems(categoryMenuContext(host, container), modId);
    };
    parts.categoryBatchMenuEntries = [&container](QWidget* host, const QSet<QString>& modIds) {
        return buildCategoryBatchMenuEntries(categoryMenuContext(host, container), modIds, false);
    };
    parts.categoryEntries = [&container](QWidget* host, const Category& category, const Mod& firstMod) {
        return buildCategoryContextMenuEntries(categoryMenuContext(host, container), category, firstMod);
    };
    // The host supplies the menu context while the parent owns the cell, so the two may be
    // different widgets.
    parts.categoryCell = [&container](QWidget* host, const QString& modId, const QSet<QString>& checkedModIds,
                                      QWidget* parent) -> QWidget* {
        return new CategoryCell(categoryMenuContext(host, container), modId, checkedModIds, parent);
    };
    parts.manageCategories = [&container](QWidget* host) { showCategoryManagementPopup(host, container); };
    parts.showRecordSources = [&container](QWidget* host, const QString& modId, const QString& title) {
        showModRecordSourcesDialog(host, modId, title, container);
    };
    parts.startVramEstimate = [&container](const QList<ModVariant>& variants) {
        startVramEstimateOf(container, variants);
    };
    parts.vramCell = [&container](const Mod& mod, const VramColumnHover& hovered, QWidget* parent) {
        return buildVramCell(container, mod, hovered, parent);
    };
    parts.vramHeader = [&container](const QString& name) { return buildVramColumnHeader(container, name); };
    parts.vramGroupSummary = [&container](const OverlayRequest<Mod>& request, const QString& groupName,
                                          const VramColumnHover& hovered) {
        return buildVramGroupSummary(container, request, groupName, hovered);
    };
    parts.vramBytes = [&container](const QString& zuliId) { return vramBytesOf(container, zuliId); };
    // The callback is moved on, so the watch holds it after this call has returned; whatever it
    // captures has to stay valid that long.
    parts.watchVram = [&container](QObject* owner, std::function<void()> changed) {
        watchVramEstimates(container, owner, std::move(changed));
    };
    // Finds factions by the mod's display name, not its id, and copies only the name and colour
    // the menu needs. The result is a snapshot: the list is read once per call, and later changes
    // to it do not reach a menu already built.
    parts.factionsOfMod = [&container](const QString& modDisplayName) {
        QList<ModMenuFaction> factions;
        const FactionList all = container.read(mergedFactionListProvider(false));
        // With no faction list to read, the mod simply has no factions, the same answer as for a
        // mod that no faction names as a source.
        if (!all) return factions;
        for (const Faction& faction : factionsWithSourceNamed(*all, modDisplayName)) {
            factions.append(ModMenuFaction{faction.displayName, faction.factionColor()});
        }
        return factions;
    };
    return parts;
}

// The outside parts are wrapped into the page's hooks before the page is constructed, so it has
// all its callbacks from the start.
ModsGridPage* createModsGridPage(ProviderContainer& container, QWidget* parent) {
    return new ModsGridPage(container, modsGridPageHooks(container, modsPageOutsideParts(container)), parent);
}

Dashboard* createDashboardPage(ProviderContainer& container, QWidget* parent) {
    DashboardParts parts;
    // Neither dashboard factory passes a parent to its widget, so whoever calls one must place the
    // result in a layout or otherwise take ownership.
    parts.launchButton = [&container]() -> QWidget* {
        return new LauncherButton(container, LauncherButtonConfig::card());
    };
    parts.ramCard = [&container]() -> QWidget* { return new ChangeRamWidget(container); };
    return new Dashboard(container, std::move(parts), parent);
}

// The audit page goes in as a factory, so it is made only when the profile page asks for it, with
// the widget given in that call as its parent.
ModProfilePage* createModProfilePage(ProviderContainer& container, QWidget* parent) {
    return new ModProfilePage(
        container, [&container](QWidget* page) -> QWidget* { return new AuditPage(container, page); }, parent);
}

void provideFeatureParts(ProviderContainer& container) {
    auto parts = std::make_shared<FeatureParts>();
    // The mods page's parts are made once and stored in the lambda, while the menu context is made
    // per request from that request's host and its choice of categories. Building the parts here
    // also gives the menu the same callbacks as on the mods page.
    parts->modMenu = [&container, modsPage = modsPageOutsideParts(container)](const Mod& mod,
                                                                              const ModMenuRequest& request) {
        const ModMenuContext context = modMenuContextFor(container, request.host, modsPage, request.withCategories);
        return buildModContextMenu(mod, context, {}, request.showEstimateVram);
    };
    parts->showHalyxChangelog = [&container](QWidget* context, const std::optional<Version>& since) {
        showHalyxChangelogDialog(container, context, since);
    };
    parts->showSelfUpdateToast = [&container](QWidget* context, const Release& release) {
        SelfUpdateToast::showIn(context, container, release);
    };
    parts->showDownloadToast = [&container](QWidget* context, const Download& download,
                                            std::chrono::milliseconds duration) {
        ModDownloadToast::show(context, container, download, duration);
    };
    // Set last, so that a listener on the provider gets a struct with these callbacks already
    // assigned. The pointer is moved out, so nothing may be added through the local variable
    // afterwards.
    container.notifier(featurePartsProvider).set(std::move(parts));
}
