/*
 * Reduces scan results, the mod list and the GraphicsLib settings to sorted lists, sums,
 * fractions, colours and finished texts. Results are looked up by zuliId, and byte sums over
 * several mods come from estimateVramUsageForMods, whose estimate the usage bar, the cohorts and
 * the group headers each word in their own way. The functions on a single mod or image work from
 * its image table instead and decide which GraphicsLib maps count and how to say why one does not.
 * An absent GraphicsLibConfig is a case of its own, not the same as one with everything switched
 * off. No function keeps state between calls, so they can be called in any order.
 */
#include "vram_estimator/vram_page_model.h"

#include "l10n/app_localizations.h"
#include "utils/constants.h"
#include "utils/number_utils.h"
#include "utils/relative_time.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

QString mb(qint64 bytes) { return bytesAsReadableMB(bytes); }

QString onOff(bool on) { return on ? appText("vramPage.on"_msg) : appText("vramPage.off"_msg); }

QString mapTypeName(MapType type) { return enumName(type); }

// Falls back to the default allowance as long as the state holds no figure, so the usage bar and
// the cohorts start from the same vanilla share.
qint64 vanillaShare(const VramEstimatorManagerState& state) {
    return state.vanillaVramBytes.value_or(defaultVanillaVramBytes);
}

// The two setting texts the cohort and group tooltips share.
void addGraphicsLibSettings(VramCohortBreakdown& breakdown, const std::optional<GraphicsLibConfig>& config) {
    // Without a config both optional texts stay empty, which is how the tooltip knows to leave
    // them out.
    if (!config) return;
    breakdown.settings =
        appText("vramPage.gfxSettings"_msg)
            .arg(config->areAnyEffectsEnabled ? appText("vramPage.yes"_msg) : appText("vramPage.no"_msg),
                 onOff(config->autoGenNormals), onOff(config->preloadAllMaps));
    // The per-map switches are listed only while effects are on; otherwise `maps` stays unset even
    // though `settings` is filled.
    if (config->areAnyEffectsEnabled) {
        breakdown.maps =
            appText("vramPage.gfxMaps"_msg)
                .arg(onOff(config->areGfxLibNormalMapsEnabled), onOff(config->areGfxLibMaterialMapsEnabled),
                     onOff(config->areGfxLibSurfaceMapsEnabled));
    }
}

// FNV-1a over the text's UTF-16 code units: the same in every process, unlike qHash.
quint64 fixedTextHash(const QString& text) {
    // The XOR comes before the multiplication, which is what makes this the 1a variant, and the
    // unsigned product wraps modulo 2^64 by definition. The hash seeds generateColorFromText, so a
    // change to either constant or to the order of the two steps would recolour every text.
    quint64 hash = 14695981039346656037ULL;
    for (const QChar c : text) {
        hash ^= c.unicode();
        hash *= 1099511628211ULL;
    }
    return hash;
}

}  // namespace

QList<VramModPtr> vramModsToShow(const VramModsByZuliId& modVramInfo,
                                 const std::optional<QSet<QString>>& enabledZuliIds, const QString& filterText) {
    const QString query = filterText.trimmed().toLower();
    // QHash has no stable order of its own: walk it by zuliId so "first in map order" is the
    // same on every rebuild.
    QStringList keys = modVramInfo.keys();
    std::sort(keys.begin(), keys.end());
    QHash<QString, VramModPtr> byModId;
    QStringList modIdOrder;
    for (const QString& key : keys) {
        const VramModPtr& mod = modVramInfo.value(key);
        // Null results are dropped here because the sort below and pieVisibleMods dereference the
        // pointers without a check.
        if (!mod) continue;
        // No set means no restriction, while an empty set keeps nothing. The check runs before
        // versions are compared, so a higher variant that is not enabled cannot displace the
        // enabled one of the same mod.
        if (enabledZuliIds && !enabledZuliIds->contains(mod->info.zuliId())) continue;
        if (!query.isEmpty() && !mod->info.name().toLower().contains(query) &&
            !mod->info.modId().toLower().contains(query)) {
            continue;
        }
        auto found = byModId.find(mod->info.modId());
        // The first entry to pass for a mod id fixes the mod's place in `modIdOrder`; a higher
        // version found later replaces the entry but not the place.
        if (found == byModId.end()) {
            byModId.insert(mod->info.modId(), mod);
            modIdOrder.append(mod->info.modId());
        } else {
            const std::optional<Version>& kept = (*found)->info.modInfo.version;
            const std::optional<Version>& candidate = mod->info.modInfo.version;
            // A variant without a version ranks below any with one.
            if (candidate && (!kept || candidate->compareTo(*kept) > 0)) *found = mod;
        }
    }
    QList<VramModPtr> shown;
    shown.reserve(modIdOrder.size());
    // Walks the recorded order and not `byModId`, whose own order is not stable between runs.
    for (const QString& id : modIdOrder) shown.append(byModId.value(id));
    // Must be a stable sort: mods of equal size then keep the order built from the sorted keys and
    // do not swap places when the page is rebuilt.
    std::stable_sort(shown.begin(), shown.end(), [](const VramModPtr& a, const VramModPtr& b) {
        return a->bytesNotIncludingGraphicsLib() > b->bytesNotIncludingGraphicsLib();
    });
    return shown;
}

qsizetype unscannedModCount(const QList<Mod>& mods, const VramModsByZuliId& modVramInfo) {
    qsizetype count = 0;
    for (const Mod& mod : mods) {
        // A scan of another version does not help here: if 1.0 has a result but the enabled 1.2
        // has none, the mod counts as unscanned.
        const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
        if (variant && !modVramInfo.contains(variant->zuliId())) ++count;
    }
    return count;
}

QString vramScanButtonLabel(const VramEstimatorManagerState& state, qsizetype unscannedCount) {
    // A running scan takes precedence over the unscanned count, which is ignored until the run
    // ends.
    if (state.isScanning) {
        QString label = state.currentlyScanningModName && !state.currentlyScanningModName->isEmpty()
                            ? appText("vramPage.scanningMod"_msg).arg(*state.currentlyScanningModName)
                            : appText("vramPage.scanning"_msg);
        // The counter is added only once the total is known, for example " (3/12)"; before that
        // the label would read as a share of 0.
        if (state.totalModsToScan >= 1) {
            label += QStringLiteral(" (%1/%2)").arg(state.modsScannedThisRun).arg(state.totalModsToScan);
        }
        return label;
    }
    if (unscannedCount == 1) return appText("vramPage.scanOneMod"_msg);
    if (unscannedCount > 1) return appText("vramPage.scanMods"_msg).arg(unscannedCount);
    return appText("vramPage.allScanned"_msg);
}

QString vramScanAllLabel(const VramEstimatorManagerState& state) {
    return state.modVramInfo.isEmpty() ? appText("vramPage.scanAll"_msg) : appText("vramPage.rescanAll"_msg);
}

// The bar picks its mods with isEnabledOnUi, whereas vramCohorts splits them with
// findFirstEnabled, so the two selections are made by different tests.
VramUsageBar vramUsageBar(const QList<Mod>& mods, const VramEstimatorManagerState& state,
                          const std::optional<GraphicsLibConfig>& config, qint64 availableBytes) {
    QList<Mod> enabled;
    for (const Mod& mod : mods) {
        if (mod.isEnabledOnUi()) enabled.append(mod);
    }
    const VramUsageEstimate estimate =
        estimateVramUsageForMods(enabled, state.modVramInfo, config, vanillaShare(state));
    VramUsageBar bar;
    bar.usedBytes = estimate.totalBytes();
    bar.availableBytes = availableBytes;
    // The guard avoids a division by zero when the available memory is unknown. The clamp concerns
    // only the bar: 6 GB used of 4 GB gives 1.0 here, while the text below still names both real
    // figures.
    bar.fraction = availableBytes > 0 ? std::clamp(double(bar.usedBytes) / double(availableBytes), 0.0, 1.0) : 0.0;
    bar.text = appText("vramPage.usage"_msg).arg(bytesAsReadableGB(bar.usedBytes), bytesAsReadableGB(availableBytes));
    return bar;
}

QColor vramUsageBarColor(double fraction, const QColor& progressColor) {
    // The higher limit has to be tested first, since 0.95 would also pass the 0.8 test. Both
    // limits are inclusive, and as vramUsageBar caps its fraction at 1.0, an overfull bar has the
    // same colour as one at 90 %.
    if (fraction >= 0.9) return QColor::fromRgba(0xFFFC6300);
    if (fraction >= 0.8) return QColor::fromRgba(0xFFFDD418);
    return progressColor;
}

QString formatScanDuration(qint64 milliseconds) {
    const qint64 seconds = milliseconds / 1000;
    // The branch goes by whole seconds and the text by milliseconds: 4230 ms gives "4.2s", 42900
    // ms is cut to "42s", and 125000 ms is 125 s, so "2m 5s".
    if (seconds < 10) return QString::number(double(milliseconds) / 1000.0, 'f', 1) + QStringLiteral("s");
    if (seconds < 60) return QString::number(seconds) + QStringLiteral("s");
    return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60);
}

bool VramCohortSummary::isComplete() const {
    return estimate.modCount == 0 || (estimate.scannedModCount >= 1 && estimate.scannedModCount == estimate.modCount);
}

QList<VramCohortSummary> vramCohorts(const QList<Mod>& mods, const VramEstimatorManagerState& state,
                                     const std::optional<GraphicsLibConfig>& config) {
    QList<Mod> enabled;
    QList<Mod> disabled;
    // Both lists are lvalues of one type, so the conditional yields the list itself and the append
    // lands in it, not in a copy.
    for (const Mod& mod : mods) (mod.findFirstEnabled() ? enabled : disabled).append(mod);
    const qint64 vanilla = vanillaShare(state);
    // Each cohort is estimated on its own with the full vanilla share. The totals of the enabled
    // and the disabled cohort therefore do not add up to that of all mods: the vanilla share would
    // be in the sum twice.
    const auto cohort = [&](const QString& label, const QList<Mod>& members) {
        return VramCohortSummary{label, estimateVramUsageForMods(members, state.modVramInfo, config, vanilla)};
    };
    return {cohort(appText("vramPage.cohortEnabled"_msg), enabled),
            cohort(appText("vramPage.cohortDisabled"_msg), disabled), cohort(appText("vramPage.cohortAll"_msg), mods)};
}

QString cohortUnscannedText(const VramCohortSummary& cohort) {
    return appText("vramPage.unscanned"_msg).arg(cohort.estimate.modCount - cohort.estimate.scannedModCount);
}

QString cohortModCountText(const VramCohortSummary& cohort) {
    return appText("vramPage.modCountBracket"_msg).arg(cohort.estimate.modCount);
}

VramCohortBreakdown cohortBreakdown(const VramCohortSummary& cohort, const std::optional<GraphicsLibConfig>& config) {
    VramCohortBreakdown breakdown;
    const VramUsageEstimate& e = cohort.estimate;
    breakdown.heading = appText("vramPage.cohortHeading"_msg).arg(cohort.label.toLower());
    addGraphicsLibSettings(breakdown, config);
    QStringList lines{appText("vramPage.addedByMods"_msg).arg(mb(e.imageBytes)).arg(e.imageCount)};
    // The GraphicsLib line is left out when it would add nothing. An estimated share is marked as
    // rough instead of being given an image count.
    if (e.graphicsLibBytes > 0) {
        const QString how = e.isGraphicsLibEstimated ? appText("vramPage.roughly"_msg)
                                                     : appText("vramPage.imagesCount"_msg).arg(e.graphicsLibImageCount);
        lines.append(appText("vramPage.addedByGfx"_msg).arg(mb(e.graphicsLibBytes), how));
    }
    lines.append(appText("vramPage.addedByVanilla"_msg).arg(mb(e.vanillaVramBytes)));
    lines.append(QStringLiteral("---"));
    lines.append(appText("vramPage.total"_msg).arg(mb(e.totalBytes())));
    breakdown.sums = lines.join(QLatin1Char('\n'));
    return breakdown;
}

QString progressTitle(qsizetype activeScans) {
    // Only exactly one scan takes the singular text; zero goes through the plural one.
    return activeScans == 1 ? appText("vramPage.progressOne"_msg)
                            : appText("vramPage.progressMany"_msg).arg(activeScans);
}

std::optional<double> progressFraction(qint64 done, qint64 total) {
    // An empty result means "total unknown" and is different from 0.0, which means nothing is done
    // yet. activeScanProgressText relies on this to tell the two apart.
    if (total <= 0) return std::nullopt;
    return std::clamp(double(done) / double(total), 0.0, 1.0);
}

namespace {
// Rounds to the nearest whole percent, so 996 of 1000 already reads "100%" although work remains.
QString percentText(double fraction) { return QString::number(std::lround(fraction * 100)) + QStringLiteral("%"); }
}  // namespace

QString progressOverallText(const VramEstimatorManagerState& state) {
    // This check is also what allows the dereference of progressFraction below, which is empty for
    // a total of 0 or less. With 3 of 12 mods scanned the percentage is "25%".
    if (state.totalModsToScan > 0) {
        return appText("vramPage.overallOf"_msg)
            .arg(state.modsScannedThisRun)
            .arg(state.totalModsToScan)
            .arg(percentText(*progressFraction(state.modsScannedThisRun, state.totalModsToScan)));
    }
    return appText("vramPage.overallMods"_msg).arg(state.modsScannedThisRun);
}

QList<ActiveModScan> orderedActiveScans(const VramEstimatorManagerState& state) {
    QList<ActiveModScan> scans = state.activeScans.values();
    std::sort(scans.begin(), scans.end(), [](const ActiveModScan& a, const ActiveModScan& b) {
        // Scans that differ in whether their file count is known are settled here, so names are
        // compared only within one of the two sets. Mixing the criteria would give the sort an
        // inconsistent order.
        if ((a.totalFiles > 0) != (b.totalFiles > 0)) return a.totalFiles > 0;
        return a.modName.toLower() < b.modName.toLower();
    });
    return scans;
}

QString activeScanProgressText(const ActiveModScan& scan) {
    const std::optional<double> fraction = progressFraction(scan.filesScanned, scan.totalFiles);
    // An empty fraction stands for a file count not yet known, so no figures are shown at all.
    if (!fraction) return appText("vramPage.discovering"_msg);
    return QStringLiteral("%1 / %2 (%3)").arg(scan.totalFiles).arg(percentText(*fraction)).arg(scan.filesScanned);
}

std::optional<VramLastScan> lastScanSummary(const VramEstimatorManagerState& state) {
    // Both a time and at least one result are needed: a timestamp alone gives no summary once the
    // results are empty.
    if (!state.lastUpdated || state.modVramInfo.isEmpty()) return std::nullopt;
    VramLastScan last;
    // The clock time is shown in the user's time zone, while the relative text is worked out from
    // the same instant in UTC.
    const QDateTime local = state.lastUpdated->toLocalTime();
    last.time = Constants::dateTimeFormat().format(local);
    last.relative = relativeTimestamp(state.lastUpdated->toUTC(), AppLocalizationsSync::instance().isChinese()
                                                                      ? TimeTextLanguage::chinese
                                                                      : TimeTextLanguage::english);
    last.modCount = appText("vramPage.modCount"_msg).arg(state.modVramInfo.size());
    if (state.lastScanDurationMs)
        last.took = appText("vramPage.took"_msg).arg(formatScanDuration(*state.lastScanDurationMs));
    return last;
}

QString rescanTooltip(bool rescanning, bool enabled) {
    // A rescan in progress outranks the enabled state, so a button disabled because of its own
    // rescan does not claim that rescanning is unavailable.
    if (rescanning) return appText("vramPage.rescanning"_msg);
    return enabled ? appText("vramPage.rescan"_msg) : appText("vramPage.rescanUnavailable"_msg);
}

bool isRescanningMod(const VramEstimatorManagerState& state, const VramMod& mod) {
    if (!state.isScanning || !state.currentlyScanningModName) return false;
    // The state gives the running scan as a name and not as an id, so this has to build the same
    // kind of text to compare with it.
    const QString name = mod.info.modInfo.name.value_or(mod.info.modId());
    return *state.currentlyScanningModName == name;
}

std::optional<ModVariant> rescanVariantOf(const QList<Mod>& mods, const VramMod& mod) {
    for (const Mod& candidate : mods) {
        // Matches by mod id alone, so the variant returned can differ from the one `mod` was
        // measured on: with a result for 1.0 and 1.2 now enabled, 1.2 is returned. Empty when the
        // mod is no longer in the list or has no variants.
        if (candidate.id() == mod.info.modId()) return candidate.findFirstEnabledOrHighestVersion();
    }
    return std::nullopt;
}

double barFraction(qint64 bytes, qint64 mostBytes) {
    if (mostBytes <= 0) return 0;
    return std::clamp(double(bytes) / double(mostBytes), 0.0, 1.0);
}

std::optional<QString> unreferencedLabel(const VramMod& mod) {
    if (!mod.unreferencedImages) return std::nullopt;
    return appText("vramPage.unreferencedLabel"_msg).arg(mb(mod.unreferencedBytesNotIncludingGraphicsLib()));
}

QColor generateColorFromText(const QString& text, const QColor& base) {
    // The standard fixes mt19937_64's sequence; the draws are made from its raw output, as the
    // standard's distributions may differ between libraries.
    std::mt19937_64 generator(fixedTextHash(text));
    // The shift keeps the top 53 of 64 bits, as many as a double holds exactly, and the factor is
    // 1 / 2^53. The result is at least 0 and below 1.
    const auto draw = [&generator] { return double(generator() >> 11) * (1.0 / 9007199254740992.0); };
    // The three draws are separate statements so that their order is fixed: the first moves the
    // hue, the second the saturation, the third the lightness. Adding or reordering a draw changes
    // the colours of existing texts.
    const double r1 = draw();
    const double r2 = draw();
    const double r3 = draw();
    const QColor hsl = base.toHsl();
    // Qt reports a hue of -1 for greys. It is taken as 0, so a grey base gets hues from 330
    // through 0 to 30.
    const double baseHue = hsl.hslHueF() < 0 ? 0 : hsl.hslHueF() * 360.0;
    // fmod keeps the sign of its argument, hence the added 360 and the second fmod. A base hue of
    // 10 with a draw of 0 gives -20, which becomes 340.
    const double hue = std::fmod(std::fmod(baseHue + r1 * 60.0 - 30.0, 360.0) + 360.0, 360.0);
    // A draw of 0 takes off 0.15 and one near 1 adds almost as much. The clamp catches bases near
    // the ends: 0.1 less 0.15 becomes 0, not -0.05.
    const double saturation = std::clamp(hsl.hslSaturationF() + r2 * 0.3 - 0.15, 0.0, 1.0);
    const double lightness = std::clamp(hsl.lightnessF() + r3 * 0.4 - 0.2, 0.0, 1.0);
    // fromHslF wants the hue in 0..1, hence the division. The result is fully opaque whatever the
    // alpha of `base`.
    return QColor::fromHslF(float(hue / 360.0), float(saturation), float(lightness), 1.0f).toRgb();
}

namespace {
QColor keepChannels(const QColor& color, double share) {
    // Fractions are cut off, not rounded: a channel of 101 at a share of 0.6 gives 60. Alpha is
    // passed through, so a translucent colour stays as translucent.
    return QColor(int(color.red() * share), int(color.green() * share), int(color.blue() * share), color.alpha());
}
}  // namespace

QColor swatchShade700(const QColor& color) { return keepChannels(color, 0.8); }
QColor swatchShade900(const QColor& color) { return keepChannels(color, 0.6); }

QList<VramModPtr> pieVisibleMods(const QList<VramModPtr>& mods) {
    QList<VramModPtr> visible;
    for (const VramModPtr& mod : mods) {
        // A mod of 0 bytes would be a slice without an angle. Entries must not be null, which
        // holds for lists built by vramModsToShow.
        if (mod->bytesNotIncludingGraphicsLib() > 0) visible.append(mod);
    }
    return visible;
}

QString proposedVramExportName(const QDateTime& now) {
    // The stamp goes from year to second on a 24-hour clock, so sorting by name is sorting by
    // time, and it has no colons, which Windows does not allow in file names.
    return QStringLiteral("Halyx-VRAM_CheckerCache-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           QStringLiteral(".json");
}

QString vramExportPath(const QString& chosen) {
    // Another extension is kept and added to: "cache.txt" becomes "cache.txt.json", while
    // "cache.JSON" is left as it is.
    return chosen.toLower().endsWith(QStringLiteral(".json")) ? chosen : chosen + QStringLiteral(".json");
}

bool isMapTypeCounted(MapType type, const std::optional<GraphicsLibConfig>& config) {
    // With preloading off no map type counts, even one whose switch is on. mapSwitchOn leaves this
    // condition out so that callers can tell "switched off" from "on but not preloaded".
    if (!config || !config->preloadAllMaps) return false;
    switch (type) {
    case MapType::Normal: return config->areGfxLibNormalMapsEnabled;
    case MapType::Material: return config->areGfxLibMaterialMapsEnabled;
    case MapType::Surface: return config->areGfxLibSurfaceMapsEnabled;
    }
    // Reached only by a value outside the three cases. With no default label, compilers can warn
    // when MapType gains a value that is not handled here.
    return false;
}

namespace {
// The type's own switch, regardless of preloadAllMaps; used to word the reason why a map is not
// counted.
bool mapSwitchOn(MapType type, const GraphicsLibConfig& config) {
    switch (type) {
    case MapType::Normal: return config.areGfxLibNormalMapsEnabled;
    case MapType::Material: return config.areGfxLibMaterialMapsEnabled;
    case MapType::Surface: return config.areGfxLibSurfaceMapsEnabled;
    }
    return false;
}
}  // namespace

QString relativeImagePath(const ModImageView& image, const QString& modFolder) {
    const QString path = image.filePath();
    if (modFolder.isEmpty()) return path;
    const QString relative = QDir(modFolder).relativeFilePath(path);
    // A path that climbs out of the folder is given whole: for the folder /mods/a, the image
    // /mods/b/x.png would come out as ../b/x.png. On Windows, Qt returns a path on another drive
    // as absolute, and it passes through here unchanged.
    return relative.startsWith(QStringLiteral("..")) ? path : relative;
}

bool imageMatchesQuery(const ModImageView& image, const QString& lowerQuery, const QString& modFolder) {
    // The query must already be lower-cased, as only the image's texts are lowered here. An empty
    // query matches every image.
    if (lowerQuery.isEmpty()) return true;
    // Searches the relative path, so a query that merely occurs in the mod folder's own path does
    // not match all of the mod's images.
    if (relativeImagePath(image, modFolder).toLower().contains(lowerQuery)) return true;
    if (const std::optional<QStringList>& by = image.referencedBy()) {
        for (const QString& entry : *by) {
            if (entry.toLower().contains(lowerQuery)) return true;
        }
    }
    return false;
}

QString breakdownTabLabel(bool unreferenced, qsizetype passing, qsizetype total, bool filtered) {
    const QString name = unreferenced ? appText("vramPage.tabUnreferenced"_msg) : appText("vramPage.tabReferenced"_msg);
    // `passing` is used only under a filter, so without one the caller's value for it has no
    // effect.
    return filtered ? QStringLiteral("%1 (%2 / %3)").arg(name).arg(passing).arg(total)
                    : QStringLiteral("%1 (%2)").arg(name).arg(total);
}

QString breakdownMethod(const VramMod& mod) {
    // Presence is what counts, not content: an unreferenced table with no rows, or an attribution
    // with an empty list, still marks the scan as selective. The loop stops at the first row that
    // settles it.
    bool attributed = mod.unreferencedImages.has_value();
    for (const auto& by : mod.images.referencedBys()) {
        if (attributed) break;
        attributed = by.has_value();
    }
    return attributed ? appText("vramPage.methodSelective"_msg) : appText("vramPage.methodAll"_msg);
}

QString imageExplanationLabel(const ModImageView& image, bool unreferencedTab) {
    QStringList parts;
    const qint64 cost = image.vanillaReplacementCost();
    if (cost > 0) {
        // An image of 4 MB with a replacement cost of 1 MB is described by the 3 MB it adds. At a
        // cost equal to or above its own size it is said to add nothing.
        parts.append(cost < image.bytesUsed() ? appText("vramPage.replacesLarger"_msg).arg(mb(image.bytesUsed() - cost))
                                              : appText("vramPage.replacesNoExtra"_msg));
    }
    // On the unreferenced tab the fixed mark takes the place of the list of referrers, so the two
    // never appear together.
    if (unreferencedTab) {
        parts.append(appText("vramPage.unreferencedMark"_msg));
    } else if (image.referencedBy() && !image.referencedBy()->isEmpty()) {
        parts.append(image.referencedBy()->join(QStringLiteral(", ")));
    }
    if (image.imageType() == ImageType::background) parts.append(appText("vramPage.background"_msg));
    return parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral(" · "));
}

QString graphicsLibRowReason(MapType type, const std::optional<GraphicsLibConfig>& config) {
    if (!config) return appText("vramPage.gfxNotEnabled"_msg);
    // Looks at the switch only and not at preloadAllMaps, so the answer makes sense just for a map
    // already known not to be counted. imageTooltipText checks that before it asks.
    if (mapSwitchOn(type, *config)) return appText("vramPage.gfxOnDemandRow"_msg).arg(mapTypeName(type));
    return appText("vramPage.gfxDisabledRow"_msg).arg(mapTypeName(type));
}

qint64 imageShownBytes(const ModImageView& image) {
    // An image smaller than what it replaces shows 0 and not a negative size: 2 MB used against a
    // cost of 3 MB gives 0.
    return std::max<qint64>(0, image.bytesUsed() - image.vanillaReplacementCost());
}

QString imageGraphicsLibCell(const ModImageView& image) {
    // The map type is tested first, so an image that has one shows it even if it is also a
    // background.
    if (const std::optional<MapType> type = image.graphicsLibType()) return mapTypeName(*type).toLower();
    if (image.imageType() == ImageType::background) return QStringLiteral("bg");
    return QStringLiteral("-");
}

bool imageRowCounts(const ModImageView& image, const std::optional<GraphicsLibConfig>& config) {
    return image.isUsedBasedOnGraphicsLibConfig(config) && image.imageType() != ImageType::background;
}

QString imageTooltipText(const ModImageView& image, const QString& modFolder, bool unreferencedTab,
                         const std::optional<GraphicsLibConfig>& config) {
    QStringList lines{relativeImagePath(image, modFolder),
                      appText("vramPage.tipDimensions"_msg).arg(image.textureWidth()).arg(image.textureHeight()),
                      appText("vramPage.tipChannels"_msg).arg(image.bitsInAllChannelsSum())};
    QString type = appText("vramPage.tipType"_msg).arg(enumName(image.imageType()));
    if (const std::optional<MapType> map = image.graphicsLibType()) {
        type += appText("vramPage.tipTypeMap"_msg).arg(mapTypeName(*map));
    }
    lines.append(type);
    const qint64 cost = image.vanillaReplacementCost();
    // The two conditions exclude each other and a cost equal to the size belongs to this one, so
    // at most one replacement line appears and the other never reports a remainder of 0.
    if (cost > 0 && cost >= image.bytesUsed()) lines.append(appText("vramPage.tipReplacesAll"_msg));
    if (cost > 0 && cost < image.bytesUsed()) {
        lines.append(appText("vramPage.tipReplacesLarger"_msg).arg(mb(cost), mb(image.bytesUsed() - cost)));
    }
    const std::optional<QStringList>& by = image.referencedBy();
    if (by && !by->isEmpty()) {
        QStringList entries;
        for (const QString& entry : *by) entries.append(QStringLiteral("  ") + entry);
        lines.append(appText("vramPage.tipReferencedBy"_msg) + QLatin1Char('\n') + entries.join(QLatin1Char('\n')));
    }
    // An absent list and an empty one differ: absent means that no attribution was recorded and
    // says so, while an empty list adds no line. The unreferenced tab leaves the remark out.
    if (!by && !unreferencedTab) lines.append(appText("vramPage.tipNoAttribution"_msg));
    // Only map images can get this line, since the reason is worded from the map type.
    if (const std::optional<MapType> map = image.graphicsLibType();
        map && !image.isUsedBasedOnGraphicsLibConfig(config)) {
        lines.append(appText("vramPage.tipNotCounted"_msg).arg(graphicsLibRowReason(*map, config)));
    }
    if (image.imageType() == ImageType::background) lines.append(appText("vramPage.tipBackground"_msg));
    return lines.join(QLatin1Char('\n'));
}

QList<VramTotalsLine> breakdownTotals(const VramMod& mod, const std::optional<GraphicsLibConfig>& config) {
    qint64 base = 0;
    qint64 counted = 0;
    QHash<MapType, qint64> groups;
    for (qsizetype i = 0; i < mod.images.size(); ++i) {
        const ModImageView view = mod.getModViewForIndex(i);
        const std::optional<MapType> type = view.graphicsLibType();
        // Images that are not GraphicsLib maps go into the base sum whatever the settings are.
        if (!type) {
            base += view.bytesUsed();
            continue;
        }
        // The type's sum takes in every map, counted or not, while `counted` feeds only the total.
        // With a base of 10 MB, 4 MB of counted normal maps and 2 MB of surface maps switched off,
        // all three lines show but the total is 14 MB.
        groups[*type] += view.bytesUsed();
        if (view.isUsedBasedOnGraphicsLibConfig(config)) counted += view.bytesUsed();
    }
    QList<VramTotalsLine> lines{{appText("vramPage.totalsBase"_msg), base}};
    // A fixed list gives the lines a fixed order, which the hash would not.
    for (const MapType type : {MapType::Normal, MapType::Material, MapType::Surface}) {
        const qint64 sum = groups.value(type);
        if (sum == 0) continue;
        VramTotalsLine line{appText("vramPage.totalsMaps"_msg).arg(mapTypeName(type)), sum};
        if (!isMapTypeCounted(type, config)) {
            // The reasons are tested from the outside in: no config at all, then the switch on but
            // maps not preloaded, then the switch off. The middle case follows because
            // isMapTypeCounted has just said no.
            const QString reason = !config                      ? appText("vramPage.gfxNotEnabled"_msg)
                                   : mapSwitchOn(type, *config) ? appText("vramPage.gfxStreamed"_msg)
                                                                : appText("vramPage.gfxTypeDisabled"_msg);
            line.label += QStringLiteral(" (%1)").arg(reason);
            line.dimmed = true;
        }
        lines.append(line);
    }
    VramTotalsLine total{appText("vramPage.totalsReferenced"_msg), base + counted};
    total.bold = true;
    lines.append(total);
    // This line comes after the total because its bytes are not part of it. A table without rows
    // still gives a line of 0; only a missing table gives none.
    if (mod.unreferencedImages) {
        qint64 unreferenced = 0;
        for (qsizetype i = 0; i < mod.unreferencedImages->size(); ++i) {
            // Unreferenced GraphicsLib maps are left out of the sum, so it covers ordinary images
            // only.
            if (!mod.unreferencedImages->graphicsLibTypes().at(i))
                unreferenced += mod.unreferencedImages->bytesUsedAt(i);
        }
        VramTotalsLine line{appText("vramPage.totalsUnreferenced"_msg), unreferenced};
        line.dimmed = true;
        line.italic = true;
        line.tooltip = appText("vramPage.totalsUnreferencedTip"_msg);
        lines.append(line);
    }
    return lines;
}

QString heaviestImagesTable(const QList<ModImageView>& images) {
    if (images.isEmpty()) return appText("vramPage.noImages"_msg);
    struct Line {
        QString name, size, dimensions;
    };
    QList<Line> lines;
    qsizetype nameWidth = 0, sizeWidth = 0, dimensionWidth = 0;
    for (const ModImageView& image : images) {
        Line line{QFileInfo(image.filePath()).fileName(),
                  QString::number(double(image.bytesUsed()) / 1048576.0, 'f', 2) + QStringLiteral(" MB"),
                  QStringLiteral("%1x%2").arg(image.textureWidth()).arg(image.textureHeight())};
        // Padding needs the widest cell of every column, so all rows are built before any is
        // written. File names of 8 and 12 characters give a column of 14, two more than the
        // longest.
        nameWidth = std::max(nameWidth, line.name.size() + 2);
        sizeWidth = std::max(sizeWidth, line.size.size() + 2);
        dimensionWidth = std::max(dimensionWidth, line.dimensions.size() + 2);
        lines.append(line);
    }
    QStringList out;
    for (const Line& line : lines) {
        // Names are padded on the right and figures on the left, so units line up. The columns
        // hold only in a monospace font.
        out.append(line.name.leftJustified(nameWidth) + QStringLiteral(" | ") + line.size.rightJustified(sizeWidth) +
                   QStringLiteral(" | ") + line.dimensions.rightJustified(dimensionWidth));
    }
    return out.join(QLatin1Char('\n'));
}

namespace {

VramGroupSummary summariseGroup(const QList<Mod>& groupMods, const VramModsByZuliId& modVramInfo,
                                const std::optional<GraphicsLibConfig>& config, bool firstHeader, bool listVariants) {
    VramGroupSummary summary;
    QList<Mod> withVariant;
    // Over every mod of a group: each variant is copied into its list once, and the unscanned ones
    // are copied out only when some are scanned (before any run, both lists are the same one).
    withVariant.reserve(groupMods.size());
    if (listVariants) summary.variants.reserve(groupMods.size());
    QList<qsizetype> unscanned;
    qsizetype variantCount = 0;
    for (const Mod& mod : groupMods) {
        // A pointer into the mod, unlike the copy findFirstEnabledOrHighestVersion hands out; it
        // is used only while `groupMods` is alive.
        const ModVariant* variant = mod.firstEnabledOrHighestVersion();
        // A mod without variants is left out of everything: the lists, the estimate and the
        // unscanned count.
        if (variant == nullptr) continue;
        withVariant.append(mod);
        // With no results at all the zuliId is not even built. A null result is treated like a
        // missing one, and the mod counts as unscanned.
        const VramModPtr estimate = modVramInfo.isEmpty() ? VramModPtr() : modVramInfo.value(variant->zuliId());
        if (estimate) {
            summary.imageCount += estimate->images.size();
        } else {
            // Notes the position the variant is about to take in `summary.variants`. This works
            // because `variantCount` goes up once per kept mod, after the append.
            if (listVariants) unscanned.append(variantCount);
            ++summary.unscannedCount;
        }
        if (listVariants) summary.variants.append(*variant);
        ++variantCount;
    }
    if (listVariants) {
        // Equal sizes mean that no variant has a result, so the whole list is assigned; QList
        // shares its data until one side is changed. An empty group also ends up here, with two
        // empty lists.
        if (unscanned.size() == summary.variants.size()) {
            summary.unscanned = summary.variants;
        } else {
            summary.unscanned.reserve(unscanned.size());
            for (const qsizetype index : std::as_const(unscanned)) summary.unscanned.append(summary.variants.at(index));
        }
    }
    // The vanilla share is passed as 0 because the game's allowance is kept apart in
    // `gameAllowance`, which only the first header gets. Otherwise each group's total would
    // include the game again.
    const VramUsageEstimate estimate = estimateVramUsageForMods(withVariant, modVramInfo, config, 0);
    summary.modsBytes = estimate.imageBytes;
    summary.graphicsLibBytes = estimate.graphicsLibBytes;
    summary.graphicsLibImageCount = estimate.graphicsLibImageCount;
    summary.graphicsLibRoughly = estimate.isGraphicsLibEstimated;
    if (firstHeader) summary.gameAllowance = defaultVanillaVramBytes;
    return summary;
}

}  // namespace

VramGroupSummary vramGroupSummary(const QList<Mod>& groupMods, const VramModsByZuliId& modVramInfo,
                                  const std::optional<GraphicsLibConfig>& config, bool firstHeader) {
    return summariseGroup(groupMods, modVramInfo, config, firstHeader, true);
}

VramGroupSummary vramGroupTotals(const QList<Mod>& groupMods, const VramModsByZuliId& modVramInfo,
                                 const std::optional<GraphicsLibConfig>& config, bool firstHeader) {
    // `variants` and `unscanned` stay empty in this result. The number of unscanned mods has to be
    // read from `unscannedCount`, which is filled either way.
    return summariseGroup(groupMods, modVramInfo, config, firstHeader, false);
}

QString vramGroupSummaryLabel(const VramGroupSummary& summary) {
    return QStringLiteral("∑ ") + bytesAsReadableMB(double(summary.total()));
}

VramCohortBreakdown vramGroupSummaryTooltip(const VramGroupSummary& summary, const QString& groupName,
                                            const std::optional<GraphicsLibConfig>& config) {
    VramCohortBreakdown tooltip;
    // Only the first line of a group name of several lines is used. The heading ends with a line
    // break and the sums begin with one, unlike the texts of cohortBreakdown.
    tooltip.heading = appText("vramPage.groupHeading"_msg).arg(groupName.trimmed().section(QLatin1Char('\n'), 0, 0)) +
                      QLatin1Char('\n');
    addGraphicsLibSettings(tooltip, config);
    QString sums =
        QLatin1Char('\n') + appText("vramPage.addedByMods"_msg).arg(mb(summary.modsBytes)).arg(summary.imageCount);
    if (summary.graphicsLibBytes >= 1) {
        const QString how = summary.graphicsLibRoughly
                                ? appText("vramPage.roughly"_msg)
                                : appText("vramPage.imagesCount"_msg).arg(summary.graphicsLibImageCount);
        sums += QLatin1Char('\n') + appText("vramPage.addedByGfx"_msg).arg(mb(summary.graphicsLibBytes), how);
    }
    // Set only for the first header, so other groups show no vanilla line, and total() takes the
    // missing allowance as 0 to match.
    if (summary.gameAllowance) {
        sums += QLatin1Char('\n') +
                appText("vramPage.addedByVanilla"_msg).arg(bytesAsReadableMB(double(*summary.gameAllowance)));
    }
    sums += QStringLiteral("\n---\n") + appText("vramPage.total"_msg).arg(bytesAsReadableMB(double(summary.total())));
    tooltip.sums = sums;
    return tooltip;
}

QString vramCellTooltipText(const Mod& mod, const VramMod& estimate) {
    const QString name = estimate.info.modInfo.name.value_or(mod.id());
    const QString version = estimate.info.modInfo.version ? estimate.info.modInfo.version->toString() : QString();
    // The same figure serves as the mod's share and as the total, because this text covers one mod
    // without GraphicsLib maps or the vanilla share.
    const qint64 bytes = estimate.bytesNotIncludingGraphicsLib();
    QString text = QStringLiteral("%1 v%2\n\n").arg(name, version) +
                   appText("vramPage.fromMod"_msg).arg(mb(bytes)).arg(estimate.imagesNotIncludingGraphicsLib().size()) +
                   QStringLiteral("\n---\n") + appText("vramPage.total"_msg).arg(mb(bytes));
    // The note is tied to this exact mod id and follows the total directly, so any line break
    // before it has to come from the text itself.
    if (mod.id() == QStringLiteral("illustrated_entities")) text += appText("vramPage.illustratedNote"_msg);
    return text;
}
