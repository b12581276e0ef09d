/*
 * Gathers what is known about a mod's installed variants into one text card per variant. The
 * overload that takes the container reads the version check results and the metadata, then passes
 * them to the other overload, which builds the cards and reads no provider itself. Missing results
 * or metadata do not prevent the cards; a placeholder text stands in for them.
 */
#include "mod_manager/debug_info.h"

#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/version_checker_notifier.h"
#include "utils/logging.h"
#include "utils/search/mod_search.h"

#include <algorithm>

namespace {

QString debugNone() { return appText("debugInfo.none"_msg); }

// The minus sign is part of the text and the penalty is rounded to a whole number: a term with
// penalty 10 reads "term (-10)". Without tags the result is empty, not the placeholder.
QString searchTagsText(const ModVariant& variant) {
    QStringList parts;
    for (const SearchTag& tag : getModVariantSearchTags(variant)) {
        parts << tag.term + QStringLiteral(" (-") + QString::number(tag.penalty, 'f', 0) + QLatin1Char(')');
    }
    return parts.join(QStringLiteral(", "));
}

}  // namespace

QList<DebugInfoCard> debugInfoCards(const Mod& mod, const QMap<QString, RemoteVersionCheckResult>& results,
                                    const std::optional<ModsMetadata>& metadata) {
    QList<ModVariant> variants = mod.modVariants();
    // Greater than zero puts the highest version first; the stable sort leaves variants that
    // compare equal in the mod's own order.
    std::stable_sort(variants.begin(), variants.end(),
                     [](const ModVariant& a, const ModVariant& b) { return a.compareTo(b) > 0; });
    std::optional<ModMetadata> whole = metadata ? metadata->getMergedModMetadata(mod.id()) : std::nullopt;
    // The per-variant part is cleared because each card has its own row for that; otherwise every
    // card would repeat the metadata of all variants.
    if (whole) whole->variantsMetadata = {};

    QList<DebugInfoCard> cards;
    for (const ModVariant& variant : variants) {
        DebugInfoCard card;
        const QString versionText = variant.modInfo.version ? variant.modInfo.version->toString() : QString();
        card.title = variant.modInfo.name.value_or(variant.modInfo.id) + QLatin1Char(' ') + versionText;
        const std::optional<Version> checkerVersion = variant.versionCheckerVersion();
        // The rows stay in place when a value is missing: no icon gives an empty value, no version
        // checker version gives "null".
        card.identity = {
            {appText("debugInfo.id"_msg), mod.id()},
            {appText("debugInfo.version"_msg),
             versionText + QStringLiteral(" • ") + appText("debugInfo.versionChecker"_msg) + QStringLiteral(": ") +
                 (checkerVersion ? checkerVersion->toString() : QStringLiteral("null"))},
            {appText("debugInfo.internalId"_msg), createZuliId(mod.id(), variant.modInfo.version)},
            {appText("debugInfo.modFolder"_msg), variant.modFolder},
            {appText("debugInfo.icon"_msg), variant.iconFilePath().value_or(QString())},
        };
        card.modInfo = variant.modInfo.toString();
        card.versionCheckerLocal = variant.versionCheckerInfo ? variant.versionCheckerInfo->toString() : debugNone();
        const auto result = results.constFind(variant.zuliId());
        // The placeholder covers both a variant without a result and results that could not be
        // read, since the map is then empty.
        card.versionCheckerRemote = result != results.constEnd() ? result->toString() : debugNone();
        const std::optional<ModVariantMetadata> own =
            metadata ? metadata->getMergedModVariantMetadata(mod.id(), variant.zuliId()) : std::nullopt;
        card.metadata = {
            {appText("debugInfo.wholeMod"_msg), whole ? whole->toString() : debugNone()},
            {appText("debugInfo.thisVersion"_msg), own ? own->toString() : debugNone()},
        };
        card.searchTags = searchTagsText(variant);
        cards.append(card);
    }
    return cards;
}

QList<DebugInfoCard> debugInfoCards(ProviderContainer& container, const Mod& mod) {
    QMap<QString, RemoteVersionCheckResult> results;
    std::optional<ModsMetadata> metadata;
    // The two providers are read in separate try blocks, so a failure of one is logged and still
    // leaves the other's data for the cards.
    try {
        const auto& checks = container.read(versionCheckResultsProvider);
        if (checks.hasValue()) results = checks.valueOrNull()->versionCheckResultsByZuliId;
    } catch (...) {
        Fimber::w(QStringLiteral("The version checks could not be read for the debug info."), std::current_exception());
    }
    try {
        const auto& stored = container.read(ModState::modsMetadata);
        // While no value is there, metadata stays none and both metadata rows show the
        // placeholder.
        if (stored.hasValue()) metadata = *stored.valueOrNull();
    } catch (...) {
        Fimber::w(QStringLiteral("The mod metadata could not be read for the debug info."), std::current_exception());
    }
    return debugInfoCards(mod, results, metadata);
}
