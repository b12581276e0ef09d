#pragma once

// One merged catalog mod per catalog entry, and which summary text a card or panel shows.

#include "catalog/catalog_mod.h"
#include "catalog/forum_data.h"
#include "catalog/forum_mod_index.h"
#include "halyx/settings/settings_enums.h"
#include "utils/state/provider_container.h"

#include <QList>
#include <QString>

#include <optional>

// The entry merged with its thread, its installed mod and (once loaded) its first post.
CatalogMod gatherCatalogMod(const std::optional<ForumModIndex>& thread, const std::optional<Mod>& installedMod,
                            const ModRepoEntry& entry,
                            const std::optional<ForumModDetails>& forumDetails = std::nullopt);

// One catalog mod per entry of the catalog, in its order, without forum posts.
extern const Provider<QList<CatalogMod>> catalogModsProvider;

// Where a summary text comes from.
enum class ModSummarySource { modIndex, modInfoFile, ai };
// Which AI text is wanted: the card takes the sentence, the summary panel the paragraph.
enum class AiTextLength { sentence, paragraph };
// Whether the entry's summary or its description is tried first.
enum class AuthorTextOrder { shortFirst, longFirst };

struct ResolvedSummary {
    ModSummarySource source = ModSummarySource::modIndex;
    QString text;
    bool operator==(const ResolvedSummary&) const = default;
};

// The text trimmed; none when absent or empty.
std::optional<QString> trimmedOrNull(const std::optional<QString>& text);
// The mod_info.json description of the mod's first enabled variant, else its highest one.
std::optional<QString> modInfoDescription(const std::optional<Mod>& mod);
// "GitHub", "Bitbucket", "GitLab", the host without "www.", or "Source code" without one.
QString sourceCodeHostName(const QString& address);

std::optional<ResolvedSummary> resolveSummaryText(const CatalogMod& mod, AiTextLength length, AiSummaryMode mode);
// The author's own text, the long one first.
std::optional<ResolvedSummary> resolveAuthorText(const CatalogMod& mod);
// Whether the summary panel adds the AI paragraph below the author's text.
bool shouldShowAiWithAuthorText(const CatalogMod& mod, AiSummaryMode mode, bool authorTextShown);
