#pragma once

// The quickest remedy the mods grid offers for one unmet dependency of a row's mod: enable
// the installed dependency, download it from the catalog, open its page or search the web.

#include "catalog/mod_repo_entry.h"
#include "models/dependency_checks.h"
#include "models/download_target.h"

#include <QList>
#include <QString>

#include <optional>

struct MissingDependencyAction {
    enum class Kind { none, enable, download, openWebsite, webSearch };
    enum class Icon { none, variantIcon, download, search, openInBrowser };

    Kind kind = Kind::none;
    Icon icon = Icon::none;
    QString label;
    // The whole control's: who requires what.
    QString controlTooltip;
    // The button's own; empty for none.
    QString buttonTooltip;
    // Enable: the installed variant to make active.
    std::optional<ModVariant> variantToEnable;
    // Download: the catalog's direct address, with its target; open and search: the page.
    std::optional<QString> address;
    std::optional<DownloadTarget> downloadTarget;
};

// The catalog entry named like the dependency (by name or id, compared as lower-case letters
// and digits only); none while the catalog is not loaded.
std::optional<ModRepoEntry> catalogEntryForDependency(const Dependency& dependency,
                                                      const std::optional<QList<ModRepoEntry>>& catalog);

// A web search for the dependency's download; the text is one encoded value of `q`.
QString dependencyWebSearchAddress(const Dependency& dependency);

MissingDependencyAction missingDependencyAction(const ModVariant& rowVariant, const ModDependencyCheckResult& result,
                                                bool rowModEnabled, const std::optional<QList<ModRepoEntry>>& catalog);
