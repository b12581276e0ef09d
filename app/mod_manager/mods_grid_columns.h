#pragma once

// The fifteen columns of the mods grid: keys, names, default layout, sort values and CSV
// values. The cells and headers are widgets, so the page hands them in (ModsGridCellBuilders,
// filled in ui/); everything a column sorts or exports by is here and tested without widgets.

#include "halyx/state/mod_metadata.h"
#include "mod_manager/homebrew_grid/oxle_grid.h"
#include "mod_manager/mod_sort_values.h"
#include "mod_manager/mods_grid_page_controller.h"
#include "mod_tag_manager/category_store.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// What the columns' sort and CSV values read. Every pointer may be null (no value yet).
struct ModsGridColumnInputs {
    QHash<QString, int> loadOrder;
    const ModsMetadata* metadata = nullptr;
    const VersionCheckerState* versionChecks = nullptr;
    // The estimator's image bytes by zuliId without graphics-library images; empty: no state.
    VramBytesLookup vramBytes;
    // Null while the category store has no value: no mod has a category.
    const CategoryStore* categories = nullptr;
};

// The widget builders of the columns, by column key; a missing key gives the grid's default
// cell (the sort value's text) or header (the column name). A column's painter, where it gives a
// cell, is drawn by the row instead of building one.
struct ModsGridCellBuilders {
    QMap<QString, std::function<QWidget*(const Mod&, const CellBuilderModifiers&)>> cells;
    QMap<QString, std::function<std::optional<OxleGridPaintedCell>(const Mod&, const CellBuilderModifiers&)>> painters;
    QMap<QString, std::function<QWidget*(const HeaderBuilderModifiers&)>> headers;
};

// The columns in list order with their default states, names in the active language.
QList<OxleGridColumn<Mod>> modsGridColumns(const ModsGridColumnInputs& inputs,
                                           const ModsGridCellBuilders& builders = {});

// Dates of the CSV: local date and time with milliseconds, no zone ("2024-05-01T13:45:00.000").
QString modsGridCsvDate(qint64 millisecondsSinceEpoch);

// The moment a date column (firstSeen, lastEnabled, lastUpdated) shows for a mod; none where its
// CSV value is empty (no metadata, never enabled, no time stamp).
std::optional<qint64> modsGridDateMillis(const Mod& mod, const QString& columnKey, const ModsMetadata* metadata);
// A date cell's text: the application's date-and-time format (the locale's numeric date and
// hour-minute time); empty for none.
QString modsGridDateCellText(const std::optional<qint64>& millisecondsSinceEpoch);

// The Version Select CSV and the Version cell's order: every installed variant's
// mod_info.json version, in the mod's variant order.
QString modVersionsCsv(const Mod& mod);

// The VRAM sort value: the estimate of the variant the cell shows (0 without one).
qint64 modVramSortValue(const Mod& mod, const VramBytesLookup& vramBytes);

// The Category sort value: mods with a category first (by the primary category's lower-cased
// name), then those without, in every language.
SortValue modCategorySortValue(const Mod& mod, const CategoryStore* categories);

// The texts of the cells that carry logic, so they are tested without widgets.

// The author on one line (each line break becomes three spaces), else "(no author)".
QString modAuthorCellText(const Mod& mod);

// The Game Version cell: the version (else "(no game version)"), "**" when it was forced; in
// orange unless it matches the game exactly; the tooltip names the original version.
struct ModGameVersionCell {
    QString text;
    bool isMismatch = false;
    std::optional<QString> tooltip;
};
ModGameVersionCell modGameVersionCell(const Mod& mod, const std::optional<QString>& gameVersion);

// The Version cell: every installed variant's version, those whose descriptor is in place
// first, each part in variant order; `isEnabled` marks the first enabled variant's.
struct ModVersionCellPart {
    QString version;
    bool isEnabled = false;
};
QList<ModVersionCellPart> modVersionCellParts(const Mod& mod);
// The version cell's tooltip: one line per variant, highest version first (the version file's
// version where there is one).
QList<ModVersionCellPart> modVersionTooltipLines(const Mod& mod);
