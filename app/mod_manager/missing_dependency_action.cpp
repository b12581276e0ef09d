/*
 * Turns the result of one dependency check into what a mod's row offers the user: a kind of
 * action, an icon, texts and an address. missingDependencyAction first returns a default action
 * where nothing needs doing, then tries the cheapest remedy, enabling an installed variant.
 * Failing that, it looks the dependency up in the catalog and picks a download, a web page or a
 * web search, depending on which addresses the entry has and whether an older version is
 * installed. Nothing here carries the action out or keeps state between calls.
 */
#include "mod_manager/missing_dependency_action.h"

#include "l10n/app_localizations.h"
#include "utils/constants.h"
#include "utils/string_utils.h"

#include <QUrl>

namespace {

// Tests whether a value is present, not whether it has text: an empty name is returned as it is
// and does not fall back to the id.
QString dependencyName(const Dependency& dependency) {
    if (dependency.name) return *dependency.name;
    if (dependency.id) return *dependency.id;
    return appText("modVersion.noNameOrId"_msg);
}

}  // namespace

// Name and id are both compared with the entry's name, reduced by alphanumericLower on each side.
// Catalog order decides between several matches: an earlier entry matching the id wins over a
// later one matching the name.
std::optional<ModRepoEntry> catalogEntryForDependency(const Dependency& dependency,
                                                      const std::optional<QList<ModRepoEntry>>& catalog) {
    if (!catalog) return std::nullopt;
    QStringList keys;
    for (const std::optional<QString>& key : {dependency.name, dependency.id}) {
        if (key) keys.append(alphanumericLower(*key));
    }
    for (const ModRepoEntry& entry : *catalog) {
        if (keys.contains(alphanumericLower(entry.name))) return entry;
    }
    return std::nullopt;
}

QString dependencyWebSearchAddress(const Dependency& dependency) {
    // Blanks stand where the words meet; everything in the name is encoded, so no "&" or "#"
    // of a mod's name can add a parameter or cut the address.
    const QString text = QStringLiteral("starsector ") + dependency.formattedNameVersionId() + QStringLiteral(" download");
    // Percent-encoding yields plain ASCII, so fromLatin1 loses nothing; a blank becomes "%20". The
    // base address macro must be a string literal, since it is joined to the path at compile time.
    return QStringLiteral(HALYX_WEB_SEARCH_BASE_URL "/search?q=") + QString::fromLatin1(QUrl::toPercentEncoding(text));
}

MissingDependencyAction missingDependencyAction(const ModVariant& rowVariant, const ModDependencyCheckResult& result,
                                                bool rowModEnabled,
                                                const std::optional<QList<ModRepoEntry>>& catalog) {
    using State = ModDependencySatisfiedState::Kind;
    const Dependency& dependency = result.dependency;
    const ModDependencySatisfiedState& state = result.satisfiedAmount;
    MissingDependencyAction action;
    if (state.kind == State::satisfied) return action;
    // A disabled dependency matters once the mod that needs it is enabled.
    if (state.kind == State::disabled && !rowModEnabled) return action;
    action.controlTooltip = appText("missingDependency.requires"_msg)
                                .arg(rowVariant.modInfo.name.value_or(rowVariant.modInfo.id),
                                     dependency.formattedNameVersion());

    // A disabled state without a variant has nothing to enable and falls through to the catalog
    // lookup.
    if (state.kind == State::disabled && state.variant) {
        action.kind = MissingDependencyAction::Kind::enable;
        action.icon = MissingDependencyAction::Icon::variantIcon;
        action.label = appText("missingDependency.enable"_msg).arg(state.variant->modInfo.formattedNameVersion());
        action.variantToEnable = state.variant;
        return action;
    }

    const std::optional<ModRepoEntry> entry = catalogEntryForDependency(dependency, catalog);
    std::optional<QString> direct;
    std::optional<QString> website;
    if (entry) {
        // value() gives an empty string when the entry has no such address, so one check covers
        // both missing and blank.
        const QString address = entry->getUrls().value(ModUrlType::DirectDownload);
        if (!address.isEmpty()) direct = address;
        website = entry->getBestWebsiteUrl();
    }
    const QString name = dependencyName(dependency);
    // A direct address implies an entry, which makes entry->name valid here.
    if (direct) {
        action.downloadTarget = DownloadTarget{dependency.id, direct, entry->name, name};
    }

    // Both versions must be known: 1.2 installed with 1.4 wanted counts as outdated, while an
    // unknown version on either side is handled below like a missing mod.
    const bool outdated = state.variant && state.variant->modInfo.version && dependency.version &&
                          *state.variant->modInfo.version < *dependency.version;
    if (outdated) {
        const QString installed = state.variant->modInfo.version->toString();
        const QString wanted = dependency.version->toString();
        const QString because = appText("missingDependency.outdated.tooltip"_msg).arg(installed, wanted);
        action.label = appText("missingDependency.outdated.label"_msg).arg(name, wanted);
        if (direct) {
            action.kind = MissingDependencyAction::Kind::download;
            action.icon = MissingDependencyAction::Icon::download;
            action.buttonTooltip = because + QLatin1Char(' ') + appText("missingDependency.clickToDownload"_msg);
            action.address = direct;
        } else if (!website) {
            action.kind = MissingDependencyAction::Kind::webSearch;
            action.icon = MissingDependencyAction::Icon::search;
            // Replaces the label set above for the other two outcomes.
            action.label = appText("missingDependency.searchNewer"_msg).arg(name);
            action.buttonTooltip = because;
            action.address = dependencyWebSearchAddress(dependency);
        } else {
            action.kind = MissingDependencyAction::Kind::openWebsite;
            action.icon = MissingDependencyAction::Icon::openInBrowser;
            action.buttonTooltip = because + QLatin1Char(' ') + appText("missingDependency.clickToOpenPage"_msg);
            action.address = website;
        }
        return action;
    }
    if (direct) {
        action.kind = MissingDependencyAction::Kind::download;
        action.icon = MissingDependencyAction::Icon::download;
        action.label = appText("missingDependency.install"_msg).arg(dependency.formattedNameVersion());
        action.buttonTooltip = appText("missingDependency.install.tooltip"_msg).arg(name, QStringLiteral("Halyx"));
        action.address = direct;
        return action;
    }
    // Reached without a direct address, even if the catalog entry has a website.
    action.kind = MissingDependencyAction::Kind::webSearch;
    action.icon = MissingDependencyAction::Icon::search;
    action.label = appText("missingDependency.search"_msg).arg(dependency.formattedNameVersionId());
    action.address = dependencyWebSearchAddress(dependency);
    return action;
}
