#pragma once

// What the VRAM page, its charts, its progress panel and the breakdown dialog decide without
// widgets: which scanned mods show, the cohorts of the idle summary, the labels and the colours.
// Pure functions over the estimator's published state, so the page redraws from that state alone.

#include "models/mod.h"
#include "vram_estimator/graphics_lib_config.h"
#include "vram_estimator/vram_estimator_state.h"
#include "vram_estimator/vram_mod.h"
#include "vram_estimator/vram_usage.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

using VramModPtr = std::shared_ptr<const VramMod>;

// The scanned mods to show, one per mod id (its highest scanned version; among equal versions
// the first in map order), keeping only the enabled variants' entries when `enabledZuliIds` is
// given and those whose lower-cased name or id holds the trimmed, lower-cased filter; largest
// `bytesNotIncludingGraphicsLib` first (equal sizes by zuliId, so the order is stable).
QList<VramModPtr> vramModsToShow(const VramModsByZuliId& modVramInfo,
                                 const std::optional<QSet<QString>>& enabledZuliIds, const QString& filterText);

// Mods whose standing variant (first enabled, else highest) has no result; mods without any
// variant are not counted.
qsizetype unscannedModCount(const QList<Mod>& mods, const VramModsByZuliId& modVramInfo);

// The split scan button's label and tooltip.
QString vramScanButtonLabel(const VramEstimatorManagerState& state, qsizetype unscannedCount);
// "Scan all mods" while nothing is cached, else "Re-scan all mods".
QString vramScanAllLabel(const VramEstimatorManagerState& state);

// Used against available video memory for the usage bar.
struct VramUsageBar {
    qint64 usedBytes = 0;
    qint64 availableBytes = 0;
    double fraction = 0;
    QString text;
};
VramUsageBar vramUsageBar(const QList<Mod>& mods, const VramEstimatorManagerState& state,
                          const std::optional<GraphicsLibConfig>& config, qint64 availableBytes);
// Orange-red from 90 %, yellow from 80 %, else `progressColor`.
QColor vramUsageBarColor(double fraction, const QColor& progressColor);

// "4.2s", "42s", "2m 5s".
QString formatScanDuration(qint64 milliseconds);

// One line of the idle summary.
struct VramCohortSummary {
    QString label = {};
    VramUsageEstimate estimate = {};
    // No mods, or every one of them scanned.
    bool isComplete() const;
};
// "Enabled", "Disabled" and "All mods", in that order.
QList<VramCohortSummary> vramCohorts(const QList<Mod>& mods, const VramEstimatorManagerState& state,
                                     const std::optional<GraphicsLibConfig>& config);
// "(2 unscanned)".
QString cohortUnscannedText(const VramCohortSummary& cohort);
// "12.50 MB (3 mods)" is drawn as two texts: the total and this.
QString cohortModCountText(const VramCohortSummary& cohort);
// The framed breakdown of a cohort: its heading, the GraphicsLib settings (when there are) and
// the sums.
struct VramCohortBreakdown {
    QString heading;
    std::optional<QString> settings;
    std::optional<QString> maps;
    QString sums;
};
VramCohortBreakdown cohortBreakdown(const VramCohortSummary& cohort, const std::optional<GraphicsLibConfig>& config);

// The progress panel's texts during a run.
QString progressTitle(qsizetype activeScans);
// What follows "Overall: ".
QString progressOverallText(const VramEstimatorManagerState& state);
// modsScannedThisRun / totalModsToScan in 0..1; none while the total is unknown.
std::optional<double> progressFraction(qint64 done, qint64 total);
// The active scans, those with a known file count first, then by lower-cased name.
QList<ActiveModScan> orderedActiveScans(const VramEstimatorManagerState& state);
// "350 / 40% (140)", or "discovering image files…" while the count is unknown.
QString activeScanProgressText(const ActiveModScan& scan);
// The "Last scan:" figures: time, "<n> mods", "took …"; none (reads "never") without results.
struct VramLastScan {
    QString time;
    QString relative;
    QString modCount;
    std::optional<QString> took;
};
std::optional<VramLastScan> lastScanSummary(const VramEstimatorManagerState& state);

// The rescan buttons' tooltip.
QString rescanTooltip(bool rescanning, bool enabled);
// Whether `mod` is the one being scanned now (by name, else id).
bool isRescanningMod(const VramEstimatorManagerState& state, const VramMod& mod);
// The variant a rescan of `mod` scans: its mod's first enabled, else highest version.
std::optional<ModVariant> rescanVariantOf(const QList<Mod>& mods, const VramMod& mod);

// A bar's share of the chart width: bytes / the largest, 0 when the largest is not above 0.
double barFraction(qint64 bytes, qint64 mostBytes);
// "+0.00 MB unreferenced"; none for a mod without an unreferenced table.
std::optional<QString> unreferencedLabel(const VramMod& mod);

// A colour near `base` that is the same for the same text in every run: a fixed text hash seeds
// a fixed generator, which moves the hue within 30 degrees, the saturation within 0.15 and the
// lightness within 0.2.
QColor generateColorFromText(const QString& text, const QColor& base);
// The material swatch shades the pie draws with: 700 keeps 80 % of each channel, 900 keeps 60 %.
QColor swatchShade700(const QColor& color);
QColor swatchShade900(const QColor& color);
// The pie's mods: those with more than 0 bytes, in order.
QList<VramModPtr> pieVisibleMods(const QList<VramModPtr>& mods);

// The export's proposed name, "Halyx-VRAM_CheckerCache-yyyyMMdd-HHmmss.json", and the chosen
// path with ".json" appended unless it already ends so (in any case).
QString proposedVramExportName(const QDateTime& now);
QString vramExportPath(const QString& chosen);

// --- the breakdown dialog and the top-files table ---

// Whether a map type counts under the settings (present, preloading every map, its switch on).
bool isMapTypeCounted(MapType type, const std::optional<GraphicsLibConfig>& config);
// Path relative to the mod folder, or the whole path when it lies elsewhere.
QString relativeImagePath(const ModImageView& image, const QString& modFolder);
bool imageMatchesQuery(const ModImageView& image, const QString& lowerQuery, const QString& modFolder);
// "Referenced (40)" or "Referenced (3 / 40)".
QString breakdownTabLabel(bool unreferenced, qsizetype passing, qsizetype total, bool filtered);
// "Selective Scan" when the mod has an unreferenced table or a row carries an attribution, else
// "Scan All".
QString breakdownMethod(const VramMod& mod);
QString imageExplanationLabel(const ModImageView& image, bool unreferencedTab);
QString graphicsLibRowReason(MapType type, const std::optional<GraphicsLibConfig>& config);
// The byte column: bytes used less the vanilla replacement, not below 0.
qint64 imageShownBytes(const ModImageView& image);
// "normal", "bg" or "-".
QString imageGraphicsLibCell(const ModImageView& image);
// Whether a row is drawn in full colour: it counts and is not a background.
bool imageRowCounts(const ModImageView& image, const std::optional<GraphicsLibConfig>& config);
QString imageTooltipText(const ModImageView& image, const QString& modFolder, bool unreferencedTab,
                         const std::optional<GraphicsLibConfig>& config);

struct VramTotalsLine {
    QString label = {};
    qint64 bytes = 0;
    bool bold = false;
    bool dimmed = false;
    bool italic = false;
    QString tooltip = {};
};
QList<VramTotalsLine> breakdownTotals(const VramMod& mod, const std::optional<GraphicsLibConfig>& config);

// The heaviest images as aligned monospace lines, "No images." for none.
QString heaviestImagesTable(const QList<ModImageView>& images);

// --- the mods page ---

// The VRAM summary of a group header of the mods page.
struct VramGroupSummary {
    qint64 modsBytes = 0;
    qsizetype imageCount = 0;
    qint64 graphicsLibBytes = 0;
    qsizetype graphicsLibImageCount = 0;
    bool graphicsLibRoughly = false;
    std::optional<qint64> gameAllowance;
    qsizetype unscannedCount = 0;
    QList<ModVariant> unscanned;
    QList<ModVariant> variants;
    qint64 total() const { return modsBytes + graphicsLibBytes + gameAllowance.value_or(0); }
};
VramGroupSummary vramGroupSummary(const QList<Mod>& groupMods, const VramModsByZuliId& modVramInfo,
                                  const std::optional<GraphicsLibConfig>& config, bool firstHeader);
// The same sums and counts without the two lists of variants: a group header shows only those,
// and a group of a thousand mods would copy a thousand variants for each header built.
VramGroupSummary vramGroupTotals(const QList<Mod>& groupMods, const VramModsByZuliId& modVramInfo,
                                 const std::optional<GraphicsLibConfig>& config, bool firstHeader);
// "∑ 612.345 MB".
QString vramGroupSummaryLabel(const VramGroupSummary& summary);
// The framed tooltip's texts: heading, settings (when there are) and the sums.
VramCohortBreakdown vramGroupSummaryTooltip(const VramGroupSummary& summary, const QString& groupName,
                                            const std::optional<GraphicsLibConfig>& config);
// The VRAM cell tooltip's text above the top-files table.
QString vramCellTooltipText(const Mod& mod, const VramMod& estimate);
