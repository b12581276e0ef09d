#include "halyx/state/derived_mod_lists.h"

std::optional<QList<Mod>> DerivedModLists::modsFor(const QList<ModVariant>& variants,
                                                   const QStringList& enabledModIds) const {
    if (!offeredFor(variants) || !lists_->inputs.enabledModIds || *lists_->inputs.enabledModIds != enabledModIds) {
        return std::nullopt;
    }
    return lists_->mods;
}

std::optional<QList<ModVariant>> DerivedModLists::enabledVariantsFor(const QList<Mod>& mods) const {
    if (!lists_ || !lists_->inputs.enabledModIds || mods.isEmpty() || lists_->mods.constData() != mods.constData() ||
        lists_->mods.size() != mods.size()) {
        return std::nullopt;
    }
    return lists_->enabledVariants;
}

std::optional<QHash<QString, DependencyCheck>> DerivedModLists::compatibilityFor(
    const QList<ModVariant>& variants, const std::optional<EnabledMods>& enabledModsFile,
    const std::optional<QString>& starsectorVersion) const {
    if (!offeredFor(variants) || !lists_->inputs.compatibilityInputsKnown ||
        lists_->inputs.enabledModsFile != enabledModsFile || lists_->inputs.starsectorVersion != starsectorVersion) {
        return std::nullopt;
    }
    return lists_->compatibility;
}

DerivedModLists::Lists deriveModLists(QList<ModVariant> variants, DerivedModLists::Inputs inputs) {
    DerivedModLists::Lists lists;
    if (inputs.enabledModIds) {
        lists.mods = getModsFromVariants(variants, *inputs.enabledModIds);
        // Also works out each mod's picks (first enabled, highest version), which the rows,
        // the search and the groups read: shared by every copy of the mod, they are done here
        // rather than by the first reader on the event loop.
        lists.enabledVariants = enabledModVariantsOf(lists.mods);
    }
    if (inputs.compatibilityInputsKnown) {
        lists.compatibility = computeModCompatibility(variants, inputs.enabledModsFile, inputs.starsectorVersion);
    }
    lists.variants = std::move(variants);
    lists.inputs = std::move(inputs);
    return lists;
}
