/*
 * Derives the mods, the enabled variants, the installed ids and the compatibility table from the
 * scanned variants and the enabled-mods content. Variants are grouped into mods first, and the
 * enabled variants are then picked from those mods. The field-by-field comparisons tell whether a
 * new list differs from the one held; where nothing differs, the held list is returned so that its
 * data stays shared. Only ZuliIdList keeps state between calls.
 */
#include "halyx/state/mod_list.h"

#include "models/version.h"
#include "models/version_order.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace {

bool sameVariant(const ModVariant& a, const ModVariant& b) {
    return a.modInfo == b.modInfo && a.versionCheckerInfo == b.versionCheckerInfo && a.modFolder == b.modFolder &&
           a.hasNonBrickedModInfo == b.hasNonBrickedModInfo && a.gameCoreFolder == b.gameCoreFolder;
}

// A variant with its place in the order of ModVariant::compareTo, its versions' texts tokenised
// once for the whole sort: comparing the variants themselves parsed and tokenised both
// versions at each of the sort's thousands of comparisons, on the UI thread at start.
struct VariantOrder {
    // Both keys are built before the sort, so a comparison only reads them. Without a
    // version-checker version `checker` stays empty, and without a version in `modInfo` the text
    // compared last is "null".
    explicit VariantOrder(ModVariant from) : variant(std::move(from)) {
        if (const std::optional<Version> version = variant.versionCheckerVersion())
            checker.emplace(version->toString());
        if (variant.modInfo.version) info.emplace(variant.modInfo.version->toString());
        infoText = info ? info->text() : QStringLiteral("null");
    }

    static int compare(const VariantOrder& a, const VariantOrder& b) {
        // The version-checker versions count only when both sides have one; otherwise, or when
        // they tie, the versions in `modInfo` are compared. A result of 0 has to fall through to
        // the next step, so only a nonzero one returns.
        if (a.checker && b.checker) {
            if (const int result = VersionOrderKey::compare(*a.checker, *b.checker)) return result;
        }
        if (a.info) {
            if (const int result = b.info ? VersionOrderKey::compare(*a.info, *b.info) : -1) return result;
        }
        const int texts = QString::compare(a.infoText, b.infoText, Qt::CaseSensitive);
        // Keeps only the sign of the text comparison: 5 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
        return (texts > 0) - (texts < 0);
    }

    ModVariant variant;
    std::optional<VersionOrderKey> checker;
    std::optional<VersionOrderKey> info;
    QString infoText;
};

}  // namespace

bool sameVariantsInEveryField(const QList<ModVariant>& a, const QList<ModVariant>& b) {
    // One shared list: the comparison of a thousand variants with themselves is skipped.
    if (a.constData() == b.constData() && a.size() == b.size()) return true;
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), sameVariant);
}

bool sameModsInEveryField(const QList<Mod>& a, const QList<Mod>& b) {
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const Mod& x, const Mod& y) {
        return x.id() == y.id() && x.isEnabledInGame() == y.isEnabledInGame() &&
               sameVariantsInEveryField(x.modVariants(), y.modVariants());
    });
}

QList<ModVariant> sharingHeldVariants(const QList<ModVariant>& held, QList<ModVariant> next) {
    if (held.constData() == next.constData()) return next;
    if (sameVariantsInEveryField(held, next)) return held;
    QHash<QString, qsizetype> heldAt;
    heldAt.reserve(held.size());
    for (qsizetype i = 0; i < held.size(); ++i) heldAt.insert(held.at(i).modFolder, i);
    for (ModVariant& variant : next) {
        const auto found = heldAt.constFind(variant.modFolder);
        // The same folder alone isn't enough, as its contents may have changed since: the held
        // copy is taken only when the fields that sameVariant compares match too.
        if (found != heldAt.cend() && sameVariant(held.at(found.value()), variant)) variant = held.at(found.value());
    }
    return next;
}

QStringList enabledModIdsOf(const std::optional<EnabledMods>& content) {
    return content ? content->enabledMods : QStringList();
}

QList<Mod> getModsFromVariants(const QList<ModVariant>& variants, const QStringList& enabledModIds) {
    QHash<QString, qsizetype> groupOf;
    QList<QString> ids;
    QList<QList<ModVariant>> groups;
    groupOf.reserve(variants.size());
    // Each group is sized once: grown an append at a time it would keep room for more variants
    // than it holds, for every mod of the list.
    QList<qsizetype> groupSizes;
    QList<qsizetype> groupOfVariant;
    groupOfVariant.reserve(variants.size());
    // Numbers the mods by first appearance and counts their variants. For the ids a, b, a it
    // leaves `ids` as a, b, `groupSizes` as 2, 1 and `groupOfVariant` as 0, 1, 0, so variants 0
    // and 2 then go to the first group and variant 1 to the second.
    for (const ModVariant& variant : variants) {
        const QString& id = variant.modInfo.id;
        auto found = groupOf.constFind(id);
        if (found == groupOf.cend()) {
            found = groupOf.insert(id, groupSizes.size());
            ids.append(id);
            groupSizes.append(0);
        }
        ++groupSizes[found.value()];
        groupOfVariant.append(found.value());
    }
    groups.resize(groupSizes.size());
    for (qsizetype i = 0; i < groups.size(); ++i) groups[i].reserve(groupSizes.at(i));
    for (qsizetype i = 0; i < variants.size(); ++i) groups[groupOfVariant.at(i)].append(variants.at(i));
    const QSet<QString> enabled(enabledModIds.cbegin(), enabledModIds.cend());
    QList<Mod> mods;
    mods.reserve(groups.size());
    for (qsizetype i = 0; i < groups.size(); ++i) {
        mods.append(Mod(ids[i], enabled.contains(ids[i]), std::move(groups[i])));
    }
    return mods;
}

QList<ModVariant> enabledModVariantsOf(const QList<Mod>& mods) {
    std::vector<VariantOrder> enabled;
    for (const Mod& mod : mods) {
        if (std::optional<ModVariant> variant = mod.findFirstEnabled()) enabled.emplace_back(std::move(*variant));
    }
    stableSortByComparison(enabled, &VariantOrder::compare);
    QList<ModVariant> sorted;
    sorted.reserve(qsizetype(enabled.size()));
    for (VariantOrder& order : enabled) sorted.append(std::move(order.variant));
    return sorted;
}

QStringList ZuliIdList::update(const QList<ModVariant>& variants) {
    QStringList ids;
    ids.reserve(variants.size());
    for (const ModVariant& variant : variants) ids.append(variant.zuliId());
    // By UTF-16 code units, as plain texts compare.
    std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    // Sorting first makes this test independent of the scan's order: b, a and a, b both become a,
    // b. Returning `previous_` rather than the equal `ids` keeps the data shared with the list
    // handed out before.
    if (ids == previous_) return previous_;
    previous_ = ids;
    return ids;
}

QHash<QString, DependencyCheck> computeModCompatibility(const QList<ModVariant>& variants,
                                                        const std::optional<EnabledMods>& enabledMods,
                                                        const std::optional<QString>& starsectorVersion) {
    QHash<QString, DependencyCheck> checks;
    // Unknown content differs from content that enables nothing: with an empty id list the
    // variants still get their entries.
    if (!enabledMods) return checks;
    const InstalledModsIndex installed(variants, enabledMods->enabledMods);
    checks.reserve(variants.size());
    for (const ModVariant& variant : variants) {
        checks.insert(variant.zuliId(),
                      DependencyCheck{isCompatibleWithGameVersion(variant, starsectorVersion),
                                      checkDependencies(variant.modInfo, installed, starsectorVersion)});
    }
    return checks;
}
