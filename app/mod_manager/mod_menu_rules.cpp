/*
 * Decides what the menu of one mod, or of several checked mods, offers and which variants,
 * addresses and colors its entries work on. These are free functions that compute their answer
 * from the mods, metadata and conditions passed in; apart from the constant preset table they keep
 * no state, so they can be called in any order. Two choices run through most of them:
 * menuReferenceVariant picks the one variant that stands for a mod, and variantsHighestFirst gives
 * the order in which variants are listed or searched. For a bulk menu, the list from
 * bulkMenuTargets is what opensBulkMenu and bulkMenuEntries expect.
 */
#include "mod_manager/mod_menu_rules.h"

#include "mod_manager/mod_manager_notifier.h"
#include "mod_manager/mod_sort_values.h"
#include "mod_manager/version_checker.h"
#include "utils/constants.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

bool isAllDigits(const std::optional<QString>& text) {
    if (!text) {
        return false;
    }
    const QString trimmed = text->trimmed();
    // The empty test is needed because all_of answers true for an empty range, so a blank id would
    // pass as a number. Only ASCII digits count, which QChar::isDigit would not guarantee.
    return !trimmed.isEmpty() &&
           std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

std::optional<ModVariant> menuReferenceVariant(const Mod& mod) { return mod.findFirstEnabledOrHighestVersion(); }

// Falls back in steps: the reference variant's name, then the id in its mod info, then the mod's
// own id, which is also used when there is no variant.
QString menuDisplayName(const Mod& mod) {
    const auto variant = menuReferenceVariant(mod);
    if (!variant) {
        return mod.id();
    }
    if (variant->modInfo.name && !variant->modInfo.name->isEmpty()) {
        return *variant->modInfo.name;
    }
    return variant->modInfo.id.isEmpty() ? mod.id() : variant->modInfo.id;
}

// Sorts a copy, so the mod's own order is untouched. Variants that compare equal keep their
// relative order, which makes the result repeatable.
QList<ModVariant> variantsHighestFirst(const Mod& mod) {
    QList<ModVariant> variants = mod.modVariants();
    std::stable_sort(variants.begin(), variants.end(),
                     [](const ModVariant& a, const ModVariant& b) { return a.compareTo(b) > 0; });
    return variants;
}

QString variantVersionText(const ModVariant& variant) {
    return variant.modInfo.version ? variant.modInfo.version->toString() : QString();
}

// Accepts folders as well as files. The path is made absolute first, so the URL does not depend on
// the working directory.
std::optional<QUrl> existingLocalFileUrl(const QString& path) {
    if (path.isEmpty()) {
        return std::nullopt;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        return std::nullopt;
    }
    return QUrl::fromLocalFile(info.absoluteFilePath());
}

// The forum thread wins over the Nexus page when both ids are numeric. With a thread id of "n/a"
// and a Nexus id of "123" the Nexus page is chosen; with neither numeric, a default target is
// returned.
ForumPageTarget forumPageTarget(const ModVariant& variant) {
    const auto& info = variant.versionCheckerInfo;
    if (info && isAllDigits(info->modThreadId)) {
        return {ForumPageTarget::Kind::forumThread, Constants::forumTopicUrl(*info->modThreadId)};
    }
    if (info && isAllDigits(info->modNexusId)) {
        return {ForumPageTarget::Kind::nexusPage, Constants::nexusModPageUrl(*info->modNexusId)};
    }
    return {};
}

QString installLinkTarget(const ModVariant& variant) {
    const auto& info = variant.versionCheckerInfo;
    if (!info) {
        return {};
    }
    if (info->masterVersionFile) {
        return *info->masterVersionFile;
    }
    return info->directDownloadURL.value_or(QString());
}

QString buildInstallLink(const QString& target, const QString& modInfoId) {
    // Built by hand: the keys must stay in this order, and QJsonObject sorts them.
    const auto quoted = [](const QString& text) {
        // QJsonDocument takes only an array or object at the top level, so the text is wrapped in
        // a one-element array for escaping and the two brackets are cut off again: a"b becomes
        // ["a\"b"] and then "a\"b", quotes included.
        QJsonDocument doc(QJsonArray{text});
        const QByteArray json = doc.toJson(QJsonDocument::Compact);
        return json.mid(1, json.size() - 2);
    };
    const QByteArray json = "{\"url\":" + quoted(target) + ",\"id\":" + quoted(modInfoId) + "}";
    // Percent-encoding keeps characters such as & or # inside the target address from ending the
    // mod parameter early. The encoded bytes are plain ASCII, so reading them as Latin-1 loses
    // nothing.
    return QStringLiteral("starsector-mod://install?mod=") +
           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(json), "!~*'()"));
}

std::optional<QString> changelogAddress(const std::optional<VersionCheckComparison>& comparison) {
    if (!comparison) {
        return std::nullopt;
    }
    auto address = changelogUrlOf(*comparison);
    if (!address || address->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return address;
}

// Searches in two passes: a direct download address declared by any variant beats a recorded
// download source, even one of a higher variant. The variant returned is the one the address came
// from, not necessarily the highest.
std::optional<RedownloadSource> redownloadAddress(const Mod& mod, const ModsMetadata& metadata) {
    const QList<ModVariant> variants = variantsHighestFirst(mod);
    for (const auto& variant : variants) {
        if (variant.versionCheckerInfo && variant.versionCheckerInfo->hasDirectDownload() &&
            isWebAddress(*variant.versionCheckerInfo->directDownloadURL)) {
            return RedownloadSource{variant.versionCheckerInfo->directDownloadURL->trimmed(), variant};
        }
    }
    for (const auto& variant : variants) {
        const auto variantMetadata = metadata.getMergedModVariantMetadata(mod.id(), variant.zuliId());
        if (variantMetadata && variantMetadata->downloadedFrom && !variantMetadata->downloadedFrom->isEmpty()) {
            if (isWebAddress(*variantMetadata->downloadedFrom)) {
                return RedownloadSource{variantMetadata->downloadedFrom->trimmed(), variant};
            }
            // The highest variant with a recorded source decides. If that source is not a web
            // address, lower variants are not tried.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

MuteUpdatesChoice muteUpdatesChoice(const std::optional<ModMetadata>& metadata,
                                    const std::optional<VersionCheckComparison>& comparison) {
    // Muting of the whole mod comes first, so no choice about a single update is offered while it
    // is on.
    if (metadata && metadata->areUpdatesMuted) {
        return {MuteUpdatesChoice::Kind::unmuteAll, {}};
    }
    const std::optional<QString> remote = comparison ? comparison->remoteVersionString() : std::nullopt;
    const bool thisMuted = remote && metadata && metadata->mutedUpdateVersion == remote;
    const bool hasUpdate = comparison && comparison->hasUpdate();
    // A muted remote version can still be unmuted when the comparison reports no update. If "1.2"
    // is muted and the remote is now "1.3" with an update, the choice is to mute "1.3".
    if (!remote || (!thisMuted && !hasUpdate)) {
        return {MuteUpdatesChoice::Kind::muteAll, {}};
    }
    return {thisMuted ? MuteUpdatesChoice::Kind::unmuteThisUpdate : MuteUpdatesChoice::Kind::muteThisUpdate, *remote};
}

// For variants 2.0 and 1.0 this gives: delete 2.0, delete 1.0, all but 2.0 (holding 1.0), and all.
// With a single variant the all-but-highest choice holds an empty list; with none, only the
// all-versions choice remains, also empty.
QList<DeleteChoice> deleteChoicesForMod(const Mod& mod) {
    const QList<ModVariant> variants = variantsHighestFirst(mod);
    QList<DeleteChoice> choices;
    for (const auto& variant : variants) {
        choices.append({DeleteChoice::Kind::oneVariant, variantVersionText(variant), {variant}});
    }
    if (!variants.isEmpty()) {
        choices.append({DeleteChoice::Kind::allButHighest, variantVersionText(variants.first()), variants.mid(1)});
    }
    choices.append({DeleteChoice::Kind::allVersions, {}, variants});
    return choices;
}

// Keeps each mod's reference variant, unlike the all-but-highest choice of deleteChoicesForMod,
// which keeps the first in sort order. A mod without a reference has all its variants listed.
QList<ModVariant> allButReferenceVariants(const QList<Mod>& mods) {
    QList<ModVariant> result;
    for (const auto& mod : mods) {
        const auto reference = menuReferenceVariant(mod);
        for (const auto& variant : variantsHighestFirst(mod)) {
            if (!reference || variant.zuliId() != reference->zuliId()) {
                result.append(variant);
            }
        }
    }
    return result;
}

QList<ModVariant> allVariantsOf(const QList<Mod>& mods) {
    QList<ModVariant> result;
    for (const auto& mod : mods) {
        result.append(variantsHighestFirst(mod));
    }
    return result;
}

// The position in this list is the index selectedPresetIndex returns, so reordering changes what
// an index means. The values include the alpha byte, which takes part in that comparison.
const QList<ModColorPreset>& modColorPresets() {
    static const QList<ModColorPreset> presets{
        {"Red", 0xFFE53935},     {"Coral", 0xFFFF7043}, {"Amber", 0xFFFFCA28},  {"Chartreuse", 0xFFC0CA33},
        {"Emerald", 0xFF00897B}, {"Sky", 0xFF42A5F5},   {"Violet", 0xFF7E57C2}, {"Rose", 0xFFEC407A},
    };
    return presets;
}

// The two optional layers mean different things: an empty outer one says there are no colors or
// they differ, an empty inner one says that every mod has no color. One colored and one uncolored
// mod therefore count as differing.
std::optional<std::optional<QRgb>> commonModColor(const QList<std::optional<QColor>>& colors) {
    if (colors.isEmpty()) {
        return std::nullopt;
    }
    // Compares packed ARGB values because QColor's own equality also looks at the color model, so
    // the same color held as HSV and as RGB would differ.
    const auto argbOf = [](const std::optional<QColor>& color) -> std::optional<QRgb> {
        return color ? std::optional<QRgb>(color->rgba()) : std::nullopt;
    };
    const auto first = argbOf(colors.first());
    for (const auto& color : colors) {
        if (argbOf(color) != first) {
            return std::nullopt;
        }
    }
    // This wraps the value, so the outer optional is set even when `first` is empty.
    return first;
}

// No color and a color outside the presets both give no index.
std::optional<int> selectedPresetIndex(const std::optional<QRgb>& color) {
    if (!color) {
        return std::nullopt;
    }
    const auto& presets = modColorPresets();
    for (int i = 0; i < presets.size(); ++i) {
        if (presets[i].argb == *color) {
            return i;
        }
    }
    return std::nullopt;
}

// Entries are appended in a fixed order and the conditions only leave some out. While the game
// runs, changing the version, forcing the game version and deleting are absent.
QList<ModMenuEntry> modMenuEntries(const ModMenuConditions& conditions) {
    using E = ModMenuEntry;
    QList<E> entries;
    if (!conditions.isGameRunning) {
        entries.append(E::changeVersion);
    }
    entries.append({E::openFolder, E::openModInfo, E::openForumPage, E::viewChangelog, E::copyInstallLink,
                    E::categories, E::modColor});
    if (conditions.isGameVersionIncorrect && !conditions.isGameRunning) {
        entries.append(E::forceGameVersion);
    }
    if (!conditions.isGameRunning) {
        entries.append(E::deleteMod);
    }
    entries.append(E::halyxHeader);
    if (conditions.hasSidePanelCallback) {
        entries.append(E::openInSidePanel);
    }
    if (conditions.showEstimateVram && !conditions.isVramScanRunning) {
        entries.append(E::estimateVram);
    }
    entries.append({E::muteUpdates, E::viewInViewer, E::modSources, E::troubleshoot});
    return entries;
}

QList<BulkMenuEntry> bulkMenuEntries(const QList<Mod>& mods, const std::optional<QString>& gameVersion,
                                     bool isGameRunning) {
    using E = BulkMenuEntry;
    QList<E> entries{E::header};
    if (!isGameRunning) {
        // A mixed selection gets both the enable and the disable entry.
        const bool anyDisabled = std::any_of(mods.begin(), mods.end(), [](const Mod& m) { return !m.isEnabledOnUi(); });
        const bool anyEnabled = std::any_of(mods.begin(), mods.end(), [](const Mod& m) { return m.isEnabledOnUi(); });
        if (anyDisabled) {
            entries.append(E::enable);
        }
        if (anyEnabled) {
            entries.append(E::disable);
        }
    }
    entries.append({E::checkVram, E::checkForUpdates, E::copyToClipboard, E::modColor, E::changeCategory, E::deleteMods});
    // One mismatching reference variant is enough to offer the entry. The running game is handled
    // inside isModGameVersionIncorrect, which is why there is no separate test here.
    const bool anyIncorrect = std::any_of(mods.begin(), mods.end(), [&](const Mod& mod) {
        const auto variant = menuReferenceVariant(mod);
        return variant && ModManagerNotifier::isModGameVersionIncorrect(gameVersion, isGameRunning, *variant);
    });
    if (anyIncorrect) {
        entries.append(E::forceGameVersion);
    }
    return entries;
}

// Targets follow the displayed order, and checked ids that are not displayed are dropped, so the
// bulk menu acts only on displayed mods.
QList<Mod> bulkMenuTargets(const QList<Mod>& displayedMods, const QSet<QString>& checkedModIds) {
    QList<Mod> targets;
    QSet<QString> seen;
    for (const auto& mod : displayedMods) {
        // A mod shown in several groups is one target.
        if (checkedModIds.contains(mod.id()) && !seen.contains(mod.id())) {
            seen.insert(mod.id());
            targets.append(mod);
        }
    }
    return targets;
}

// The count is of distinct displayed mods, so one checked mod shown in two groups does not open
// the bulk menu.
bool opensBulkMenu(const QList<Mod>& bulkTargets) { return bulkTargets.size() >= 2; }
