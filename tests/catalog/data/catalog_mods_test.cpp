/*
 * Checks how a catalog mod is gathered from a forum thread, a catalog entry and the thread's
 * details, and what is then derived from it. The tests leave out one input after another to show
 * which value steps in for a missing name, author, summary or picture. Summary texts are resolved
 * from the gathered mod by mode and length. The last test also covers web picture addresses and
 * the names shown for source code hosts.
 */
#include "catalog/data/catalog_mods.h"

#include <gtest/gtest.h>

namespace {

// A null sentence leaves the summary out altogether, and the paragraph is then ignored. The
// licence is wrapped in nbsp entities, so its address is recognized only after the text has been
// cleaned.
ForumModIndex summaryThread(const char* sentence, const char* paragraph) {
    ForumModIndex thread;
    thread.title = QStringLiteral("Thread title");
    thread.author = QStringLiteral("Index Author");
    ForumLlmMod mod;
    mod.name = QStringLiteral("Main");
    mod.role = LlmModRole::main;
    ForumLlmExtras extras;
    if (sentence) extras.summary = ForumLlmSummary{QString::fromUtf8(sentence), QString::fromUtf8(paragraph)};
    extras.license = QStringLiteral("&nbsp;https://license.example.org/mit&nbsp;");
    mod.extras = extras;
    thread.llm = ForumLlmData{{mod}};
    return thread;
}

TEST(CatalogMods, NamesAuthorsAndLicense) {
    ModRepoEntry unnamed;
    EXPECT_EQ(gatherCatalogMod(summaryThread(nullptr, nullptr), std::nullopt, unnamed).name,
              QStringLiteral("Thread title"));
    EXPECT_EQ(gatherCatalogMod(std::nullopt, std::nullopt, unnamed).name, QStringLiteral("???"));
    ModRepoEntry named;
    named.name = QStringLiteral("Named");
    named.authorsList = QStringList{QStringLiteral("Alice"), QStringLiteral("alice"), QStringLiteral("Bob")};
    const CatalogMod mod = gatherCatalogMod(summaryThread(nullptr, nullptr), std::nullopt, named);
    EXPECT_EQ(mod.authors, QStringLiteral("Alice, Bob"));
    EXPECT_EQ(mod.licenseUrl(), QStringLiteral("https://license.example.org/mit"));
    named.authorsList = QStringList{};
    EXPECT_EQ(gatherCatalogMod(summaryThread(nullptr, nullptr), std::nullopt, named).authors,
              QStringLiteral("Index Author"));
    CatalogMod licensed;
    // A licence is a link only when the whole text is an address; one that merely starts with an
    // address stays text.
    licensed.license = QStringLiteral("https://x.org/l and more");
    EXPECT_FALSE(licensed.licenseUrl().has_value());
}

TEST(CatalogMods, TheSummaryPerMode) {
    ModRepoEntry withSummary;
    withSummary.name = QStringLiteral("A");
    // Nothing but emphasis marks and blanks, so no text is left after cleaning. The summary must
    // then come from the description, with its own marks removed.
    withSummary.summary = QStringLiteral("**  **");
    withSummary.description = QStringLiteral("The author's *own* words.");
    const CatalogMod authored =
        gatherCatalogMod(summaryThread("AI sentence.", "AI paragraph."), std::nullopt, withSummary);
    ModRepoEntry bare;
    bare.name = QStringLiteral("B");
    const CatalogMod aiOnly = gatherCatalogMod(summaryThread("AI sentence.", "AI paragraph."), std::nullopt, bare);
    const CatalogMod nothing = gatherCatalogMod(std::nullopt, std::nullopt, bare);

    // The rows point at the mods above instead of copying them. The mode matters when both kinds
    // of text exist: always picks the AI text, the other two the author's. With AI text alone,
    // never gives no summary at all, and whenNoAuthorText uses it. The length chooses between
    // sentence and paragraph.
    const struct {
        const CatalogMod* mod;
        AiSummaryMode mode;
        AiTextLength length;
        std::optional<ResolvedSummary> expected;
    } cases[] = {
        {&authored, AiSummaryMode::whenNoAuthorText, AiTextLength::sentence,
         ResolvedSummary{ModSummarySource::modIndex, QStringLiteral("The author's own words.")}},
        {&authored, AiSummaryMode::always, AiTextLength::sentence,
         ResolvedSummary{ModSummarySource::ai, QStringLiteral("AI sentence.")}},
        {&authored, AiSummaryMode::never, AiTextLength::paragraph,
         ResolvedSummary{ModSummarySource::modIndex, QStringLiteral("The author's own words.")}},
        {&aiOnly, AiSummaryMode::whenNoAuthorText, AiTextLength::paragraph,
         ResolvedSummary{ModSummarySource::ai, QStringLiteral("AI paragraph.")}},
        {&aiOnly, AiSummaryMode::never, AiTextLength::sentence, std::nullopt},
        {&nothing, AiSummaryMode::always, AiTextLength::sentence, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveSummaryText(*c.mod, c.length, c.mode), c.expected) << c.mod->name.toStdString();
    // AI text is shown next to the author's own only in the always mode. Without author text the
    // when-missing mode is enough, and never rules it out in either case.
    EXPECT_TRUE(shouldShowAiWithAuthorText(authored, AiSummaryMode::always, true));
    EXPECT_FALSE(shouldShowAiWithAuthorText(authored, AiSummaryMode::whenNoAuthorText, true));
    EXPECT_TRUE(shouldShowAiWithAuthorText(aiOnly, AiSummaryMode::whenNoAuthorText, false));
    EXPECT_FALSE(shouldShowAiWithAuthorText(aiOnly, AiSummaryMode::never, false));
}

TEST(CatalogMods, PictureSourcesAndSourceCodeHosts) {
    ModRepoEntry entry;
    entry.name = QStringLiteral("A");
    // The first picture has no address and the second has one, yet the mod's image below is the
    // avatar: the second picture is not tried in place of the first.
    ModRepoImage first;
    first.id = QStringLiteral("1");
    ModRepoImage second = first;
    second.url = QStringLiteral("https://img/2.png");
    entry.images = ModRepoImages{{QStringLiteral("1"), first}, {QStringLiteral("2"), second}};
    ForumModDetails details;
    // The avatar path is relative, so it has to be joined to the forum's base address before it
    // can serve as a web picture.
    details.authorAvatarPath = QStringLiteral("avatars/me.png");
    const CatalogMod mod = gatherCatalogMod(summaryThread(nullptr, nullptr), std::nullopt, entry, details);
    EXPECT_EQ(mod.authorAvatarUrl, QStringLiteral("https://fractalsoftworks.com/forum/avatars/me.png"));
    EXPECT_EQ(mod.image, ModImageSource::web(mod.authorAvatarUrl));
    // A web picture needs a web address: a file address gives no source at all, just like an empty
    // one.
    EXPECT_FALSE(ModImageSource::web(QStringLiteral("file:///etc/passwd")).has_value());
    EXPECT_FALSE(ModImageSource::web(QString()).has_value());
    EXPECT_FALSE(ModImageSource::file(QString()).has_value());
    const std::pair<const char*, const char*> hosts[] = {{"https://www.github.com/a/b", "GitHub"},
                                                         {"https://gitlab.com/a", "GitLab"},
                                                         {"https://www.git.example.org/x", "git.example.org"},
                                                         {"not an address", "Source code"}};
    for (const auto& [address, name] : hosts)
        EXPECT_EQ(sourceCodeHostName(QString::fromUtf8(address)), QString::fromUtf8(name));
}

}  // namespace
