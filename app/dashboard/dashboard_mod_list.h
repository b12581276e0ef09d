#pragma once

// What the dashboard's compact mod list shows, without widgets: the displayed mods (enabled
// filter, search, sort) and the rows (the update section, then all mods).

#include "halyx/settings/settings_enums.h"
#include "halyx/state/mod_metadata.h"
#include "mod_manager/mod_sort_values.h"
#include "mod_manager/version_checker.h"
#include "models/dependency_checks.h"
#include "models/mod.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// The mods the list shows, in order: `enabledFilter` none keeps all, true the mods with an
// enabled variant, false those without; then the search (comma-separated terms, "-" excludes);
// then the sort by the displayed variant's keys (absent keys first; a descending sort is the
// ascending one reversed).
QList<Mod> dashboardDisplayedMods(const QList<Mod>& mods, std::optional<bool> enabledFilter, const QString& query,
                                  DashboardModListSort sort, const VramBytesLookup& vramBytes = {});

struct DashboardModListRow {
    enum class Kind {
        updatesHeader,  // the update section's header
        empty,          // the "all mods" heading's slot while the section shows no entry
        allModsHeader,  // "ALL MODS"
        mod,
    };
    Kind kind = Kind::mod;
    std::optional<Mod> mod;
};

struct DashboardModListRows {
    QList<DashboardModListRow> rows;
    // Numbers of mods: every update of the displayed mods, the muted ones, those shown.
    qsizetype updateCount = 0;
    qsizetype mutedCount = 0;
    qsizetype visibleCount = 0;
    // Every update of the displayed mods (muted and hidden ones too), by name: "Update All".
    QList<Mod> updates;
};

// Without loaded metadata nothing counts as muted.
DashboardModListRows dashboardModListRows(const QList<Mod>& displayed, const std::optional<VersionCheckerState>& checks,
                                          const ModsMetadata* metadata, DashboardGridModUpdateVisibility visibility);

// The next enabled filter: all → enabled only → disabled only → all.
std::optional<bool> nextDashboardEnabledFilter(std::optional<bool> filter);
// The next update visibility: allVisible → hideMuted → hideAll → allVisible.
DashboardGridModUpdateVisibility nextDashboardUpdateVisibility(DashboardGridModUpdateVisibility visibility);

// A click on a mod's row. Enabling is refused when a required mod is not installed at all:
// then `blockedBy` lists the missing ones' names (else ids, else "<unknown>") joined with ", ".
// Otherwise `variant` is what the mod manager gets: none disables the mod, else its highest
// version is enabled.
struct DashboardModToggle {
    std::optional<QString> blockedBy;
    std::optional<ModVariant> variant;
};
DashboardModToggle dashboardModToggle(const Mod& mod, const QList<ModVariant>& allVariants,
                                      const QStringList& enabledModIds, const std::optional<QString>& gameVersion);

// How a row of the list draws its mod, from the mod's game compatibility and the "Colorful"
// setting. `paletteOnSurface`/`paletteSurface` are the on-surface and surface colours of the
// theme made from the mod icon's palette (none while there is no palette).
struct DashboardModRowLook {
    // Colourful: the large label colour at alpha 200; else orange when incompatible, yellow on a
    // warning, else none.
    std::optional<QColor> statusColor;
    // Colourful with a palette: the palette's on-surface colour; else the status colour; none
    // leaves the theme's own.
    std::optional<QColor> nameColor;
    // 0.55 when incompatible, else 1.
    double nameOpacity = 1.0;
    // Colourful and incompatible.
    bool struckThrough = false;
    // Colourful with a palette: the palette's surface colour at 15 % alpha.
    std::optional<QColor> background;

    bool operator==(const DashboardModRowLook&) const = default;
};
inline constexpr QRgb incompatibleModColor = 0xFFFC6300;
inline constexpr QRgb gameVersionWarningColor = 0xFFFDD418;
DashboardModRowLook dashboardModRowLook(GameCompatibility compatibility, bool colorful, const QColor& largeLabelColor,
                               const std::optional<QColor>& paletteOnSurface,
                               const std::optional<QColor>& paletteSurface);
