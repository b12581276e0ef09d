#pragma once

// The gallery's sections, one per family of shared controls. Each builds a plain widget that
// shows every control of its family in the theme in force.

#include "halyx/downloads/download.h"

class ProviderContainer;
class QImage;
class QDialog;
class QString;
class QWidget;

struct GalleryOptions {
    ProviderContainer* container = nullptr;
    // For the screenshots: the menu section opens its menu and a submenu once shown, the
    // tooltip section shows one tooltip.
    bool openMenu = false;
    bool showTooltip = false;
};

QWidget* buildMenuSection(const GalleryOptions& options);
QWidget* buildTooltipSection(const GalleryOptions& options);
QWidget* buildControlSection(const GalleryOptions& options);
QWidget* buildLayoutSection(const GalleryOptions& options);
QWidget* buildIconSection(const GalleryOptions& options);
QWidget* buildGamePathsSection(const GalleryOptions& options);
QWidget* buildUpdateIconSection(const GalleryOptions& options);
// The data grid over 800 made-up ships, grouped by faction and hull size, the name frozen; once
// shown it scrolls sideways by 120 and Ctrl-clicks two rows, as its screenshot shows it.
QWidget* buildGridSection(const GalleryOptions& options);
// Points the gallery's configuration folder at a temporary folder holding a made-up game; before
// anything reads that folder.
void prepareGamePathsSection();
// The made-up game's mods folder.
QString galleryModsFolder();
// The audit page alone, 350 wide as the profiles page shows it, over a made-up log and mod.
QWidget* buildAuditPagePreview(const GalleryOptions& options);
// The mods page as the shell shows it over a dozen made-up mods, grouped by `grouping` ("author",
// "category", ...); with `openSidePanel` the side panel opens on a mod with two versions.
QWidget* buildModsPagePreview(const GalleryOptions& options, const QString& grouping, bool openSidePanel);

// A list page's filters panel (chips, a range, a composite group) beside the smart search bar
// with pills and its suggestions shown, over made-up ships.
QWidget* buildFiltersPreview(const GalleryOptions& options);

// The download toast in each of its states, in the toast area of `window`.
void showDownloadToastsPreview(ProviderContainer& container, QWidget* window);
// Appends an entry in this state to the download list.
Download galleryDownloadEntry(ProviderContainer& container, const QString& name, const QString& url, DownloadStatus status,
                              qint64 received, qint64 total);
// The activity panel pinned beside a page and the update toast.
void showActivityPreview(ProviderContainer& container, QWidget* window);
// The launch controls over the made-up game: the launch button in its three sizes and the game
// icon's looks, the rules.csv eye, and the RAM card 350 wide (two vmparams files that disagree).
// With showTooltip the top bar's launch icon shows its tooltip.
QWidget* buildLaunchPreview(const GalleryOptions& options);
// The launch precheck's dialog over made-up problems, or the vmparams file dialog; false for
// another name.
bool showLaunchDialog(const QString& name, ProviderContainer& container, QWidget* window);

// The delete confirmation over a few made-up mods.
QDialog* buildDeleteModFoldersDialog();
// Opens one of the gallery's dialogs over `window`: delete, force, force-one, changelog or
// debug, or the category management popup with an icon picker open (categories); false for
// another name.
bool showGalleryDialog(const QString& name, ProviderContainer& container, QWidget* window);
// The forum post reader over a made-up post ("forum-post"); false for another name.
bool showForumPostPreview(const QString& name, ProviderContainer& container, QWidget* window);
// Where a preview that can save its own picture saves it once drawn; it then quits.
void setGalleryGrabPath(const QString& path);
QString galleryGrabFile();
// The catalog's data-sources dialog over made-up caches ("catalog-sources"), or a catalog card
// with its hover summary shown ("catalog-card-preview"); false for another name.
bool showCatalogSourcesPreview(const QString& name, ProviderContainer& container, QWidget* window);

// The settings page's debug section alone in a scroll area, at its top or scrolled to its end.
QWidget* buildSettingsDebugPreview(const GalleryOptions& options, bool scrolledToEnd);
// A hull's blueprint from `modFolder` (its "data/hulls/<hullId>.ship"), interactive above and
// compact below.
QWidget* buildBlueprintPreview(const GalleryOptions& options, const QString& modFolder, const QString& hullId);
// A ship's codex card from the lists of a game folder.
QWidget* buildShipCardPreview(const GalleryOptions& options, const QString& gameFolder, const QString& hullId);

// The VRAM estimator page after a real scan of the mods in a folder: "bar", "pie" or "breakdown",
// then the folder, then optionally a PNG to save the window to before ending.
class QApplication;
int runVramPagePreview(QApplication& app, ProviderContainer& container, const QString& request);
// The details dialog of the weapon `weaponId` of the mod at `modFolder`, over `window`, paging
// through that mod's weapons; false when the mod has no such weapon.
bool showWeaponDialogPreview(ProviderContainer& container, QWidget* window, const QString& modFolder,
                             const QString& weaponId);
// The portraits page over copies of VIC and Nexerelin from `fixtureMods`, in "viewer" or
// "replacer" mode (one replacement made, both panes searched); with `saveTo` the window is
// saved there once the thumbnails in view are in, and the gallery quits.
QWidget* buildPortraitsPagePreview(const GalleryOptions& options, const QString& mode, const QString& fixtureMods,
                                   const QString& saveTo);
// The hull mods page over a core of four hull mods and the mods copied from `modsFolder`; with
// `openDialog` the details dialog opens on the second row once the list is known.
QWidget* buildHullmodsPagePreview(const GalleryOptions& options, const QString& modsFolder, bool openDialog);
// The weapons page over a small core and copies of the mods in `modsFolder`, its filter panel open.
QWidget* buildWeaponsPagePreview(const GalleryOptions& options, const QString& modsFolder);

// The gallery's game folder is written through these: a file (its folders made first), and a
// copy of a folder's files.
void writeGalleryFile(const QString& path, const QByteArray& content);
void copyGalleryTree(const QString& from, const QString& to);
// The image as a PNG file's bytes.
QByteArray galleryPng(const QImage& image);
// "gallery", "grid", "spawn" or "profile".
QWidget* buildFactionsPagePreview(const GalleryOptions& options, const QString& modsFolder, const QString& view);
// The ships page, filters open, over a core of a few ships with sprites and the mods copied
// from `modsFolder` (VIC enabled); with `openDialog` the details dialog of VIC's Kobal opens
// once the list is known.
QWidget* buildShipsPagePreview(const GalleryOptions& options, const QString& modsFolder, bool openDialog);
