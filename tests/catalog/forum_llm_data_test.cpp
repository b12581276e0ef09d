#include "catalog/forum_llm_data.h"

#include <gtest/gtest.h>

namespace {

std::optional<ForumLlmData> llmOf(const char* json) { return ForumLlmDataHook::read(Json::parse(json)); }

TEST(ForumLlmData, DefaultsEnumerationsAndRequirementLists) {
    // The text " B ,, C ," is split at commas, trimmed and stripped of empty parts, leaving B and
    // C. An array is taken as it stands, so "x, y" remains one entry.
    const std::optional<ForumLlmData> data = llmOf(R"({"mods": [
        {"name": "A", "requires": " B ,, C ,", "downloads": [{"url": "u1", "kind": "Direct"}, {"url": "u2", "kind": 3}]},
        {"name": "B", "role": "addon", "requires": "", "downloads": [{"url": "u3", "kind": "halyx", "confidence": "low"}]},
        {"name": "C", "requires": ["x, y"]}]})");
    ASSERT_TRUE(data.has_value());
    const ForumLlmMod& a = data->mods[0];
    EXPECT_EQ(a.role, LlmModRole::unknown);
    EXPECT_EQ(a.requires_, (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    // Matching is case-sensitive: "Direct" is not recognised, and neither is the number 3, yet
    // neither costs the block.
    EXPECT_EQ(a.downloads[0].kind, LlmDownloadKind::unknown);
    EXPECT_EQ(a.downloads[1].kind, LlmDownloadKind::unknown);
    EXPECT_EQ(a.downloads[0].label, QString());
    EXPECT_FALSE(a.downloads[0].requiresManualStep);
    EXPECT_EQ(a.downloads[0].confidence, LlmDownloadConfidence::unknown);
    EXPECT_EQ(data->mods[1].requires_, QStringList());
    EXPECT_EQ(data->mods[1].downloads[0].kind, LlmDownloadKind::halyx);
    EXPECT_EQ(data->mods[2].requires_, QStringList{QStringLiteral("x, y")});
    // An absent list stays unset, which differs from the empty list that an empty string gives.
    EXPECT_FALSE(llmOf(R"({"mods": [{"name": "D"}]})")->mods[0].requires_.has_value());
    EXPECT_EQ(ForumLlmData::fromJson(toJson(*data)), *data);
}

TEST(ForumLlmData, ABrokenBlockYieldsNoAiData) {
    // One bad entry costs the whole block: a mod without a name or a download without a url leaves
    // nothing of the rest.
    for (const char* block :
         {"[1, 2]", R"("text")", "7", R"({"mods": [{"role": "main"}]})",
          R"({"mods": [{"name": "A", "downloads": [{"label": "no url"}]}]})", R"({"mods": {"a": 1}})"}) {
        EXPECT_FALSE(llmOf(block).has_value()) << block;
    }
    EXPECT_FALSE(ForumLlmDataHook::read(Json(nullptr)).has_value());
    ForumLlmDataHook::flushDroppedBlocks();
}

TEST(ForumLlmData, MainModImageAndSourceCode) {
    EXPECT_FALSE(llmOf(R"({"mods": []})")->mainMod().has_value());
    // Without a main role the first mod is taken; with one, the role beats the position.
    EXPECT_EQ(llmOf(R"({"mods": [{"name": "A"}, {"name": "B"}]})")->mainMod()->name, QStringLiteral("A"));
    EXPECT_EQ(llmOf(R"({"mods": [{"name": "A", "role": "addon"}, {"name": "B", "role": "main"}]})")->mainMod()->name,
              QStringLiteral("B"));
    // The text is trimmed and a leading "ext:" removed before the scheme is checked, and http and
    // https pass.
    const std::pair<const char*, std::optional<QString>> images[] = {
        {" ext:https://img/a.png ", QStringLiteral("https://img/a.png")},
        {"http://img/b.png", QStringLiteral("http://img/b.png")},
        {"picture.png", std::nullopt},
        {"ftp://img/c.png", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& [image, expected] : images) {
        ForumLlmMod mod;
        mod.image = QString::fromUtf8(image);
        EXPECT_EQ(mod.imageUrl(), expected) << image;
    }
    ForumLlmExtras extras;
    extras.sourceCode = QStringLiteral("  https://github.com/a/b  ");
    EXPECT_EQ(extras.sourceCodeUrl(), QStringLiteral("https://github.com/a/b"));
    extras.sourceCode = QStringLiteral("github.com/a/b");
    EXPECT_FALSE(extras.sourceCodeUrl().has_value());
}

}  // namespace
