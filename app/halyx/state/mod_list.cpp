#include "halyx/state/mod_list.h"

#include "models/version.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace {

bool sameVariant(const ModVariant& a, const ModVariant& b) {
    return a.modInfo == b.modInfo && a.versionCheckerInfo == b.versionCheckerInfo && a.modFolder == b.modFolder &&
           a.hasNonBrickedModInfo == b.hasNonBrickedModInfo && a.gameCoreFolder == b.gameCoreFolder;
}

}  // namespace

bool sameVariantsInEveryField(const QList<ModVariant>& a, const QList<ModVariant>& b) {
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), sameVariant);
}

bool sameModsInEveryField(const QList<Mod>& a, const QList<Mod>& b) {
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const Mod& x, const Mod& y) {
        return x.id() == y.id() && x.isEnabledInGame() == y.isEnabledInGame() &&
               sameVariantsInEveryField(x.modVariants(), y.modVariants());
    });
}

QStringList enabledModIdsOf(const std::optional<EnabledMods>& content) {
    return content ? content->enabledMods : QStringList();
}

QList<Mod> getModsFromVariants(const QList<ModVariant>& variants, const QStringList& enabledModIds) {
    QHash<QString, qsizetype> groupOf;
    QList<QString> ids;
    QList<QList<ModVariant>> groups;
    groupOf.reserve(variants.size());
    for (const ModVariant& variant : variants) {
        const QString& id = variant.modInfo.id;
        auto found = groupOf.constFind(id);
        if (found == groupOf.cend()) {
            found = groupOf.insert(id, groups.size());
            ids.append(id);
            groups.append(QList<ModVariant>());
        }
        groups[found.value()].append(variant);
    }
    const QSet<QString> enabled(enabledModIds.cbegin(), enabledModIds.cend());
    QList<Mod> mods;
    mods.reserve(groups.size());
    for (qsizetype i = 0; i < groups.size(); ++i) {
        mods.append(Mod(ids[i], enabled.contains(ids[i]), std::move(groups[i])));
    }
    return mods;
}

QList<ModVariant> enabledModVariantsOf(const QList<Mod>& mods) {
    std::vector<ModVariant> enabled;
    for (const Mod& mod : mods) {
        if (std::optional<ModVariant> variant = mod.findFirstEnabled()) enabled.push_back(std::move(*variant));
    }
    stableSortByComparison(enabled, [](const ModVariant& a, const ModVariant& b) { return a.compareTo(b); });
    return QList<ModVariant>(std::make_move_iterator(enabled.begin()), std::make_move_iterator(enabled.end()));
}

QStringList ZuliIdList::update(const QList<ModVariant>& variants) {
    QStringList ids;
    ids.reserve(variants.size());
    for (const ModVariant& variant : variants) ids.append(variant.zuliId());
    // By UTF-16 code units, as plain texts compare.
    std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    if (ids == previous_) return previous_;
    previous_ = ids;
    return ids;
}

QHash<QString, DependencyCheck> computeModCompatibility(const QList<ModVariant>& variants,
                                                        const std::optional<EnabledMods>& enabledMods,
                                                        const std::optional<QString>& starsectorVersion) {
    QHash<QString, DependencyCheck> checks;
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
