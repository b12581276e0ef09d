/*
 * Reads the shared feature parts from the container and puts an empty set in place of a missing
 * one, so callers test single parts, never the pointer.
 */
#include "widgets/feature_parts.h"

const StateProvider<std::shared_ptr<const FeatureParts>> featurePartsProvider(QStringLiteral("featureParts"), nullptr);

std::shared_ptr<const FeatureParts> featureParts(ProviderContainer& container) {
    static const auto none = std::make_shared<const FeatureParts>();
    std::shared_ptr<const FeatureParts> parts = container.read(featurePartsProvider);
    return parts ? parts : none;
}

std::optional<ContextMenu> modMenuFor(ProviderContainer& container, const Mod& mod, const ModMenuRequest& request) {
    // Holding the pointer keeps the parts alive during the call.
    const std::shared_ptr<const FeatureParts> parts = featureParts(container);
    if (!parts->modMenu) return std::nullopt;
    return parts->modMenu(mod, request);
}
