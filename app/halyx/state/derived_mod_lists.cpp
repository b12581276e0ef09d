#include "halyx/state/derived_mod_lists.h"

std::optional<QList<Mod>> DerivedModLists::modsFor(const QList<ModVariant>& variants,
                                                   const QStringList& enabledModIds) const {
    if (!offeredFor(variants) || !lists_->inputs.enabledModIds || *lists_->inputs.enabledModIds != enabledModIds) {
        return std::nullopt;
    }
    return lists_->mods;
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
    if (inputs.enabledModIds) lists.mods = getModsFromVariants(variants, *inputs.enabledModIds);
    if (inputs.compatibilityInputsKnown) {
        lists.compatibility = computeModCompatibility(variants, inputs.enabledModsFile, inputs.starsectorVersion);
    }
    lists.variants = std::move(variants);
    lists.inputs = std::move(inputs);
    return lists;
}
