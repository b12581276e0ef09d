#pragma once

// The enumerations the settings record holds, each with one table of members, stored forms
// and the member that any unknown stored value reads as. Enumerations owned by other parts of
// Halyx (dashboard, activity panel, catalog, VRAM estimator) are kept here until their owners
// exist; the settings page and those owners use the same tables.

#include "halyx/halyx_tools.h"
#include "utils/enum_table.h"

#include <QString>

// Choice of archive library; stored only.
enum class CompressionLib { sevenZip, libarchive };

// What installing a newer version of a mod does to the enabled version.
enum class ModUpdateBehavior { doNotChange, switchToNewVersionIfWasEnabled };

// How installed mod folders are named. Stored as the member's position (0, 1, 2).
enum class FolderNamingSetting { doNotChangeNameForHighestVersion, allFoldersVersioned, doNotChangeNamesEver };

// Which mod updates the mods grid shows.
enum class ModsGridUpdateVisibility { showAll, showUnmuted, hide };

// Which update readouts the dashboard's mod list shows.
enum class DashboardGridModUpdateVisibility { allVisible, hideMuted, hideAll };

// Sort order of the dashboard's mod list.
enum class DashboardModListSort { loadOrder, name, author, version, vram, gameVersion, enabled };

// How the activity panel is shown.
enum class ActivityPanelMode { pinned, overlay };

// When the catalog shows AI summaries.
enum class AiSummaryMode { always, whenNoAuthorText, never };

// Which catalog source to use.
enum class CatalogDataSourceSetting { auto_, oxle, fossic };

// What clicking a catalog card does.
enum class CatalogCardClickAction { forumDialog, embeddedBrowser, systemBrowser };

// The VRAM estimator's image selector. Stored as "referenced" or "folder-scan".
enum class VramSelectorId { referenced, folderScan };

HALYX_ENUM_TABLE(CompressionLib, sevenZip, false,  //
                 {CompressionLib::sevenZip, "sevenZip", "sevenZip"},
                 {CompressionLib::libarchive, "libarchive", "libarchive"});
HALYX_ENUM_TABLE(ModUpdateBehavior, switchToNewVersionIfWasEnabled, false,
                 {ModUpdateBehavior::doNotChange, "doNotChange", "doNotChange"},
                 {ModUpdateBehavior::switchToNewVersionIfWasEnabled, "switchToNewVersionIfWasEnabled",
                  "switchToNewVersionIfWasEnabled"});
HALYX_ENUM_TABLE(FolderNamingSetting, allFoldersVersioned, true,
                 {FolderNamingSetting::doNotChangeNameForHighestVersion, "doNotChangeNameForHighestVersion", "0"},
                 {FolderNamingSetting::allFoldersVersioned, "allFoldersVersioned", "1"},
                 {FolderNamingSetting::doNotChangeNamesEver, "doNotChangeNamesEver", "2"});
HALYX_ENUM_TABLE(ModsGridUpdateVisibility, hide, false, {ModsGridUpdateVisibility::showAll, "showAll", "showAll"},
                 {ModsGridUpdateVisibility::showUnmuted, "showUnmuted", "showUnmuted"},
                 {ModsGridUpdateVisibility::hide, "hide", "hide"});
HALYX_ENUM_TABLE(DashboardGridModUpdateVisibility, hideMuted, false,
                 {DashboardGridModUpdateVisibility::allVisible, "allVisible", "allVisible"},
                 {DashboardGridModUpdateVisibility::hideMuted, "hideMuted", "hideMuted"},
                 {DashboardGridModUpdateVisibility::hideAll, "hideAll", "hideAll"});
HALYX_ENUM_TABLE(DashboardModListSort, name, false,  //
                 {DashboardModListSort::loadOrder, "loadOrder", "loadOrder"},
                 {DashboardModListSort::name, "name", "name"}, {DashboardModListSort::author, "author", "author"},
                 {DashboardModListSort::version, "version", "version"}, {DashboardModListSort::vram, "vram", "vram"},
                 {DashboardModListSort::gameVersion, "gameVersion", "gameVersion"},
                 {DashboardModListSort::enabled, "enabled", "enabled"});
HALYX_ENUM_TABLE(ActivityPanelMode, pinned, false,  //
                 {ActivityPanelMode::pinned, "pinned", "pinned"}, {ActivityPanelMode::overlay, "overlay", "overlay"});
HALYX_ENUM_TABLE(AiSummaryMode, whenNoAuthorText, false,  //
                 {AiSummaryMode::always, "always", "always"},
                 {AiSummaryMode::whenNoAuthorText, "whenNoAuthorText", "whenNoAuthorText"},
                 {AiSummaryMode::never, "never", "never"});
HALYX_ENUM_TABLE(CatalogDataSourceSetting, auto_, false,  //
                 {CatalogDataSourceSetting::auto_, "auto", "auto"}, {CatalogDataSourceSetting::oxle, "oxle", "oxle"},
                 {CatalogDataSourceSetting::fossic, "fossic", "fossic"});
HALYX_ENUM_TABLE(CatalogCardClickAction, forumDialog, false,
                 {CatalogCardClickAction::forumDialog, "forumDialog", "forumDialog"},
                 {CatalogCardClickAction::embeddedBrowser, "embeddedBrowser", "embeddedBrowser"},
                 {CatalogCardClickAction::systemBrowser, "systemBrowser", "systemBrowser"});
// Anything but "referenced" is the folder scan.
HALYX_ENUM_TABLE(VramSelectorId, folderScan, false,  //
                 {VramSelectorId::referenced, "referenced", "referenced"},
                 {VramSelectorId::folderScan, "folderScan", "folder-scan"});
