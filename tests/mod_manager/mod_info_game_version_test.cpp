/*
 * Checks how a mod_info.json is rewritten to declare another game version while the author's own
 * version is kept in originalGameVersion. Three layers are covered: an edit of the raw text that
 * leaves comments and layout alone and declines what it cannot handle, the same change on a parsed
 * map, and the function that tries the text edit first and then falls back to plain JSON. The
 * fallback is accepted only if the Starsector reader gets the same data back from it.
 */
#include "mod_manager/mod_info_game_version.h"

#include "starsector_json/starsector_json_reader.h"

#include <gtest/gtest.h>

namespace {

// Both texts are compared character by character, so indentation, line ends and the author's
// comments count as part of the result.
struct EditCase {
    const char* name;
    const char* before;
    const char* after;  // nullptr: the text edit declines
};

class ForcedGameVersionTextTest : public ::testing::TestWithParam<EditCase> {};

// In all cases the forced version is 0.98a-RC8 and the version declared before is 0.97a; only the
// file text differs.
TEST_P(ForcedGameVersionTextTest, ChangesOnlyTheVersionAndAddsTheOriginal) {
    const EditCase& c = GetParam();
    const std::optional<QByteArray> edited =
        withForcedGameVersion(QByteArray(c.before), QStringLiteral("0.98a-RC8"), QStringLiteral("0.97a"));
    if (!c.after) {
        EXPECT_FALSE(edited) << edited.value_or(QByteArray()).toStdString();
        return;
    }
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->toStdString(), std::string(c.after));
}

// The original is inserted right behind the new version, so a comment such as "# tested on" ends
// up after it, and the gameVersion nested inside "x" stays 2. An original of 0.95a is not replaced
// by 0.97a. A file without a gameVersion gets both members at the top, with its own CRLF and
// indentation. A "#" inside single quotes and a text that is no object are declined.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForcedGameVersionTextTest,
    ::testing::Values(
        EditCase{"commentsAndTrailingComma",
                 "{\n  \"id\": \"m\", # the id\n  \"gameVersion\": \"0.97a\", # tested on\n  \"x\": [1, {\"gameVersion\": 2}],\n}\n",
                 "{\n  \"id\": \"m\", # the id\n  \"gameVersion\": \"0.98a-RC8\",\n  \"originalGameVersion\": \"0.97a\", # tested "
                 "on\n  \"x\": [1, {\"gameVersion\": 2}],\n}\n"},
        EditCase{"lastMemberUnquotedWithEquals", "{\n\tid = m;\n\tgameVersion = 0.97a\n}",
                 "{\n\tid = m;\n\tgameVersion = \"0.98a-RC8\",\n\t\"originalGameVersion\": \"0.97a\"\n}"},
        EditCase{"originalKept",
                 "{\"id\": \"m\", \"originalGameVersion\": \"0.95a\", \"gameVersion\": \"0.97a\"}",
                 "{\"id\": \"m\", \"originalGameVersion\": \"0.95a\", \"gameVersion\": \"0.98a-RC8\"}"},
        EditCase{"noGameVersion", "{\r\n  \"id\": \"m\"\r\n}\r\n",
                 "{\r\n  \"gameVersion\": \"0.98a-RC8\",\r\n  \"originalGameVersion\": \"0.97a\",\r\n  \"id\": \"m\"\r\n}\r\n"},
        EditCase{"hashInSingleQuotes", "{'id': 'm#1', 'gameVersion': '0.97a'}", nullptr},
        EditCase{"notAnObject", "[\"gameVersion\"]", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ForcedGameVersionMap, KeepsAnExistingOriginalAndAddsNullWhenThereWasNone) {
    Json map = Json::parse(R"({"id": "m", "originalGameVersion": "0.95a", "gameVersion": "0.97a"})");
    // The original already in the map, 0.95a, wins over the 0.97a passed in. Otherwise forcing a
    // version a second time would lose the author's declaration.
    Json forced = withForcedGameVersion(map, QStringLiteral("0.98a"), QStringLiteral("0.97a"));
    EXPECT_EQ(forced["gameVersion"], "0.98a");
    EXPECT_EQ(forced["originalGameVersion"], "0.95a");
    forced = withForcedGameVersion(Json::parse(R"({"id": "m"})"), QStringLiteral("0.98a"), std::nullopt);
    EXPECT_TRUE(forced["originalGameVersion"].is_null());
}

TEST(ModInfoTextWithForcedGameVersion, FallsBackToPlainJsonOnlyWhereItReadsBack) {
    const QString forced = QStringLiteral("0.98a-RC8");
    const std::optional<QString> declared = QStringLiteral("0.97a");
    // The size is passed along with the pointer, so the whole array is read and not just the part
    // before a zero byte.
    const auto read = [](const QByteArray& text) {
        return parseStarsectorJson(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    };

    // The text edit where it works.
    const QByteArray plainFile = "{\n  \"id\": \"m\",\n  \"gameVersion\": \"0.97a\"\n}\n";
    // Where the text edit succeeds, its result must be handed on unchanged and not be replaced by
    // plain JSON, which would drop comments and layout.
    EXPECT_EQ(modInfoTextWithForcedGameVersion(plainFile, forced, declared),
              withForcedGameVersion(plainFile, forced, declared));

    // Single quotes defeat the text edit; plain JSON reads back.
    const std::optional<QByteArray> rewritten =
        modInfoTextWithForcedGameVersion("{'id': 'm', 'gameVersion': '0.97a'}", forced, declared);
    ASSERT_TRUE(rewritten);
    const Json map = read(*rewritten);
    EXPECT_EQ(map["id"], "m");
    EXPECT_EQ(map["gameVersion"], "0.98a-RC8");
    EXPECT_EQ(map["originalGameVersion"], "0.97a");

    // The reader counts escaped quotes too when it looks for a "#" comment: "b" reads in the
    // author's line, but on a line of its own in plain JSON its "#" would start a comment. (The
    // "#" in single quotes defeats the text edit.)
    const QByteArray quirky = R"({"id": "m", "a": "\"", 'c': 'x#y', "b": "\"#"})";
    // Shows first that the reader copes with the file as written. The refusal that follows is then
    // due to the rewritten text and not to an unreadable input.
    ASSERT_EQ(read(quirky)["b"], "\"#");
    // No result is better than a file that reads back differently, so the function returns nothing
    // here.
    EXPECT_FALSE(modInfoTextWithForcedGameVersion(quirky, forced, declared))
        << modInfoTextWithForcedGameVersion(quirky, forced, declared).value_or("").toStdString();

    // A root that is no object is an error and throws; it is not reported as an empty result like
    // the file above.
    EXPECT_THROW(modInfoTextWithForcedGameVersion("[1, 2]", forced, declared), StarsectorJsonException);
}

}  // namespace
