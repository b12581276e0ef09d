/*
 * Merges an entry, its forum thread, its installed mod and the thread's AI data into the one
 * CatalogMod that the interface shows, and chooses which summary text to show from it.
 * gatherCatalogModOf does the merging for a single mod through gatherCatalogMod and for the whole
 * list in catalogModsProvider, which spreads the work over the background pool. Texts are reduced
 * to plain text while gathering. The resolve functions then only pick among stored texts, by the
 * AI mode and the wanted length.
 */
#include "catalog/data/catalog_mods.h"

#include "catalog/catalog_addresses.h"
#include "catalog/data/catalog_manager.h"
#include "catalog/data/catalog_matching.h"
#include "catalog/data/forum_data_manager.h"
#include "catalog/fossic_catalog.h"
#include "utils/background_pool.h"
#include "utils/logging.h"
#include "utils/markdown_text.h"
#include "utils/search/catalog_sorting.h"

#include <QElapsedTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentMap>

#include <utility>
#include <vector>

namespace {

// Trims again after stripping, because text made only of markup can leave nothing, and empty text
// must count as no text for the fallbacks to work.
std::optional<QString> catalogPlainText(const std::optional<QString>& text) {
    const std::optional<QString> trimmed = trimmedOrNull(text);
    if (!trimmed) return std::nullopt;
    return trimmedOrNull(stripMarkdown(*trimmed));
}

// For an entry split from a thread, looks for the mod of that name, ignoring case and outer
// spaces. If none has it, or the entry is the thread's own, the thread's main mod is used.
std::optional<ForumLlmMod> catalogLlmModFor(const ModRepoEntry& entry, const ForumModIndex* thread) {
    if (!thread || !thread->llm) return std::nullopt;
    if (entry.partOfThreadTitle) {
        const QString key = entry.name.toLower().trimmed();
        for (const ForumLlmMod& mod : thread->llm->mods) {
            if (mod.name.toLower().trimmed() == key) return mod;
        }
    }
    return thread->llm->mainMod();
}

// Full http and https addresses pass unchanged. Other text is resolved against the forum's root by
// the usual URL rules: a path starting with a slash replaces the root's path, and a relative one
// replaces whatever follows its last slash.
std::optional<QString> catalogAvatarUrl(const std::optional<QString>& path) {
    if (!path || path->isEmpty()) return std::nullopt;
    if (path->startsWith(QStringLiteral("http://")) || path->startsWith(QStringLiteral("https://"))) return path;
    const QUrl reference(*path);
    if (!reference.isValid()) return std::nullopt;
    const QUrl resolved = QUrl(CatalogAddresses::fromBuild().gameForumRootUrl).resolved(reference);
    if (!resolved.isValid() || resolved.isEmpty()) return std::nullopt;
    return resolved.toString();
}

// The keys come out in the fixed order of the tests below, whatever order the entry's sources
// have.
QStringList catalogAttributeKeys(const ModRepoEntry& entry, const ForumModIndex* thread,
                                 const std::optional<QString>& sourceCodeUrl) {
    QStringList keys;
    const QList<ModSource> sources = entry.getSources();
    if (entry.getUrls().contains(ModUrlType::DirectDownload)) keys << QStringLiteral("download");
    if (sources.contains(ModSource::Discord)) keys << QStringLiteral("discord");
    if (sources.contains(ModSource::Index)) keys << QStringLiteral("index");
    if (sources.contains(ModSource::ModdingSubforum)) keys << QStringLiteral("forum");
    if (thread && thread->isWip) keys << QStringLiteral("wip");
    if (thread && thread->isArchivedModIndex) keys << QStringLiteral("archived");
    if (sourceCodeUrl) keys << QStringLiteral("sourceCode");
    return keys;
}

std::optional<ResolvedSummary> pickAuthorText(const CatalogMod& mod, AuthorTextOrder order) {
    const std::optional<QString>& first =
        order == AuthorTextOrder::shortFirst ? mod.catalogSummary : mod.catalogDescription;
    const std::optional<QString>& second =
        order == AuthorTextOrder::shortFirst ? mod.catalogDescription : mod.catalogSummary;
    // Holds pointers to texts inside the mod, so nothing is copied until one is chosen. The
    // installed mod's description stands last in both orders and is used only when the catalog has
    // neither text.
    const std::pair<const std::optional<QString>*, ModSummarySource> candidates[] = {
        {&first, ModSummarySource::modIndex},
        {&second, ModSummarySource::modIndex},
        {&mod.installedModDescription, ModSummarySource::modInfoFile},
    };
    for (const auto& [text, source] : candidates) {
        if (const std::optional<QString> trimmed = trimmedOrNull(*text)) return ResolvedSummary{source, *trimmed};
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> trimmedOrNull(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// Prefers an enabled version, so the text can differ from that of the highest version the name
// matching uses.
std::optional<QString> modInfoDescription(const std::optional<Mod>& mod) {
    if (!mod) return std::nullopt;
    const std::optional<ModVariant> variant = mod->findFirstEnabledOrHighestVersion();
    if (!variant) return std::nullopt;
    return variant->modInfo.description;
}

QString sourceCodeHostName(const QString& address) {
    const CatalogAddresses& addresses = CatalogAddresses::fromBuild();
    QString host = QUrl(address).host().toLower();
    if (host.startsWith(QStringLiteral("www."))) host = host.mid(4);
    if (host == addresses.gitHubHost) return QStringLiteral("GitHub");
    if (host == addresses.bitbucketHost) return QStringLiteral("Bitbucket");
    if (host == addresses.gitLabHost) return QStringLiteral("GitLab");
    // Text that has no host, such as an address without its scheme, gets this general name instead
    // of an empty label.
    if (host.isEmpty()) return QStringLiteral("Source code");
    return host;
}

namespace {

// The thread by address: the whole catalog is gathered at once, and a copy of each thread's
// index entry (its AI data with it) cost more than the rest of the work.
CatalogMod gatherCatalogModOf(const ForumModIndex* thread, const std::optional<Mod>& installedMod,
                              const ModRepoEntry& entry, const std::optional<ForumModDetails>& forumDetails) {
    CatalogMod mod;
    mod.entry = entry;
    // The entry's own name comes first, then the title of the opened thread's details, then that
    // of the index. The authors below follow the same order but stay empty when no source has
    // them.
    if (!entry.name.isEmpty()) {
        mod.name = entry.name;
    } else if (forumDetails) {
        mod.name = forumDetails->title;
    } else if (thread) {
        mod.name = thread->title;
    } else {
        mod.name = QStringLiteral("???");
    }
    if (entry.authorsList && !entry.authorsList->isEmpty()) {
        mod.authors = entry.getAuthorsDeduplicated().join(QStringLiteral(", "));
    } else if (forumDetails) {
        mod.authors = forumDetails->author;
    } else if (thread) {
        mod.authors = thread->author;
    }
    mod.partOfThreadTitle = entry.partOfThreadTitle;
    if (forumDetails) {
        mod.authorTitle = forumDetails->authorTitle;
        mod.authorPostCount = forumDetails->authorPostCount;
        mod.authorAvatarUrl = catalogAvatarUrl(forumDetails->authorAvatarPath);
    }
    mod.catalogSummary = catalogPlainText(entry.summary);
    mod.catalogDescription = catalogPlainText(entry.description);
    mod.installedModDescription = catalogPlainText(modInfoDescription(installedMod));
    mod.llmMod = catalogLlmModFor(entry, thread);
    // A lasting empty value lets extras be a reference in both cases, which avoids copying the AI
    // data. The reference points into mod.llmMod, so that field must not be replaced while extras
    // is in use.
    static const std::optional<ForumLlmExtras> noExtras;
    const std::optional<ForumLlmExtras>& extras = mod.llmMod ? mod.llmMod->extras : noExtras;
    if (extras) {
        if (extras->summary) {
            mod.aiSentence = catalogPlainText(extras->summary->sentence);
            mod.aiParagraph = catalogPlainText(extras->summary->paragraph);
        }
        mod.changelog = extras->changelog;
        mod.supportLinks = extras->supportLinks.value_or(QList<ForumLlmSupportLink>());
        mod.saveCompatibility = extras->saveCompatibility;
        mod.sourceCodeUrl = extras->sourceCodeUrl();
        // The HTML entity is turned into a space before trimming, so a license text of nothing but
        // "&nbsp;" counts as none.
        if (extras->license)
            mod.license =
                trimmedOrNull(QString(*extras->license).replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")));
    }
    std::optional<QString> firstImageUrl;
    if (entry.images && !entry.images->isEmpty()) firstImageUrl = entry.images->first().second.url;
    std::optional<QString> iconPath;
    if (installedMod) {
        if (const std::optional<ModVariant> variant = installedMod->findFirstEnabledOrHighestVersion())
            iconPath = variant->iconFilePath();
    }
    // Images are tried from the most specific to the least: the AI data's image, the entry's first
    // image, the author's avatar, then the installed mod's icon file. The avatar needs forum
    // details, so in the list from catalogModsProvider, which passes none, the icon comes right
    // after the entry's image.
    mod.image = ModImageSource::web(mod.llmMod ? mod.llmMod->imageUrl() : std::nullopt);
    if (!mod.image) mod.image = ModImageSource::web(firstImageUrl);
    if (!mod.image) mod.image = ModImageSource::web(mod.authorAvatarUrl);
    if (!mod.image) mod.image = ModImageSource::file(iconPath);
    // Details without a category do not hide the one in the index; the creation date below falls
    // back in the same way, with the entry's own date last.
    if (forumDetails && forumDetails->category) {
        mod.category = forumDetails->category;
    } else if (thread) {
        mod.category = thread->category;
    }
    if (forumDetails && forumDetails->postDate) {
        mod.createdAt = forumDetails->postDate;
    } else if (thread && thread->createdDate) {
        mod.createdAt = thread->createdDate;
    } else {
        mod.createdAt = entry.dateTimeCreated;
    }
    // The index plays no part here: without an edit date in the details, the entry's date is used.
    mod.editedAt = forumDetails && forumDetails->lastEditDate ? forumDetails->lastEditDate : entry.dateTimeEdited;
    if (thread) {
        mod.views = thread->views;
        mod.replies = thread->replies;
        mod.topicUrl = thread->topicUrl;
        mod.lastPostDate = thread->lastPostDate;
    }
    // Must come after the AI data has been read, since that is where sourceCodeUrl is set;
    // earlier, the "sourceCode" key would be missing.
    mod.attributeKeys = catalogAttributeKeys(entry, thread, mod.sourceCodeUrl);
    mod.installedMod = installedMod;
    return mod;
}

}  // namespace

CatalogMod gatherCatalogMod(const std::optional<ForumModIndex>& thread, const std::optional<Mod>& installedMod,
                            const ModRepoEntry& entry, const std::optional<ForumModDetails>& forumDetails) {
    // The pointer refers to the caller's thread and is needed only during the call, as the result
    // holds copies of the values.
    return gatherCatalogModOf(thread ? &*thread : nullptr, installedMod, entry, forumDetails);
}

const Provider<QList<CatalogMod>> catalogModsProvider(QStringLiteral("catalogModsProvider"), [](Ref& ref) {
    const QList<ModRepoEntry>& entries = ref.watch(modRepoEntriesProvider);
    const ForumIndexByTopicId& forumIndex = ref.watch(forumDataByTopicId);
    const ForumIndexByTopicId& fossicIndex = ref.watch(fossicForumIndexByTid);
    const CatalogLinks& links = ref.watch(catalogLinksProvider);
    QElapsedTimer started;
    started.start();
    // The whole catalog is gathered at once: runs of entries side by side, each entry's mod
    // written into its own place, so the list keeps the catalog's order.
    QList<CatalogMod> mods(entries.size());
    // Taken once, before other threads start. They write through the plain pointer and so do not
    // go through the list's own access, which may detach its shared data.
    CatalogMod* const out = mods.data();
    // May run on several threads at once, so it only reads what it captures and writes only the
    // places in its own range. The end of a range is exclusive.
    const auto gatherRange = [&](std::pair<qsizetype, qsizetype> range) {
        for (qsizetype i = range.first; i < range.second; ++i) {
            const ModRepoEntry& entry = entries[i];
            const QString forumUrl = entry.getUrls().value(ModUrlType::Forum);
            const ForumModIndex* thread = nullptr;
            // An address recognized as a Fossic thread is looked up in the Fossic index alone. If
            // it is missing there, the entry has no thread, and its number is not tried in the
            // other index, where the same number would mean a different thread.
            if (const std::optional<qint64> fossicId = fossicThreadIdFromUrl(forumUrl)) {
                if (const auto found = fossicIndex.constFind(*fossicId); found != fossicIndex.cend()) thread = &*found;
            } else if (const std::optional<qint64> topicId = extractForumTopicId(forumUrl)) {
                if (const auto found = forumIndex.constFind(*topicId); found != forumIndex.cend()) thread = &*found;
            }
            out[i] = gatherCatalogModOf(thread, links.modForEntry(entry), entry, std::nullopt);
        }
    };
    constexpr qsizetype entriesPerRun = 256;
    std::vector<std::pair<qsizetype, qsizetype>> runs;
    // The last run is cut to the list's end: 600 entries give 0 to 256, 256 to 512 and 512 to 600.
    // An empty catalog gives no runs.
    for (qsizetype begin = 0; begin < entries.size(); begin += entriesPerRun) {
        runs.emplace_back(begin, std::min(begin + entriesPerRun, entries.size()));
    }
    // A single run is done on the calling thread, where handing it to the pool would gain nothing.
    if (runs.size() > 1) {
        // Returns only when all runs are done, which keeps the captured references and the output
        // pointer valid while the workers use them.
        QtConcurrent::blockingMap(&backgroundPool(), runs, gatherRange);
    } else {
        for (const auto& range : runs) gatherRange(range);
    }
    Fimber::i(QStringLiteral("catalogModsProvider built %1 mods in %2ms").arg(mods.size()).arg(started.elapsed()));
    return mods;
});

// With always, the AI text wins and the author's text fills in; with whenNoAuthorText it is the
// other way round. With never, the AI text is not even looked up, so the last line can give only
// the author's text or none. The length chooses between the AI sentence and paragraph, and a
// missing one is not replaced by the other.
std::optional<ResolvedSummary> resolveSummaryText(const CatalogMod& mod, AiTextLength length, AiSummaryMode mode) {
    const std::optional<ResolvedSummary> author = pickAuthorText(mod, AuthorTextOrder::shortFirst);
    std::optional<ResolvedSummary> ai;
    if (mode != AiSummaryMode::never) {
        if (const std::optional<QString> text =
                trimmedOrNull(length == AiTextLength::sentence ? mod.aiSentence : mod.aiParagraph))
            ai = ResolvedSummary{ModSummarySource::ai, *text};
    }
    if (mode == AiSummaryMode::always) return ai ? ai : author;
    return author ? author : ai;
}

std::optional<ResolvedSummary> resolveAuthorText(const CatalogMod& mod) {
    return pickAuthorText(mod, AuthorTextOrder::longFirst);
}

// Without an AI paragraph the answer is no in any mode; the shorter sentence does not count here.
bool shouldShowAiWithAuthorText(const CatalogMod& mod, AiSummaryMode mode, bool authorTextShown) {
    if (!trimmedOrNull(mod.aiParagraph)) return false;
    switch (mode) {
    case AiSummaryMode::always: return true;
    // Depends on what the caller has really shown, not on whether the mod has an author text.
    case AiSummaryMode::whenNoAuthorText: return !authorTextShown;
    case AiSummaryMode::never: return false;
    }
    return false;
}
