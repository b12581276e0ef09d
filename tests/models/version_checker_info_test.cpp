/*
 * Checks how a version checker file becomes a VersionCheckerInfo and which of its addresses are
 * accepted. Text goes through the lenient parser first and the record mapping second, and the
 * checker helper joins both steps. Tests that are about the mapping alone hand fromJson a ready
 * JSON object. The address rule is tested twice, once on reading and once on a record filled in by
 * hand, because the fields can be set without fromJson.
 */
#include "utils/json/record_mapping.h"
#include "models/version_checker_info.h"
#include "starsector_json/starsector_json_reader.h"

#include "models_test_support.h"

#include <gtest/gtest.h>

namespace {

VersionCheckerInfo checker(const char* text) {
    return VersionCheckerInfo::fromJson(parseVersionCheckerJson(std::string_view(text)));
}

TEST(VersionCheckerInfoTest, ReadsTheLenientFileWithSlashComments) {
    // Holds what strict JSON refuses: both comment styles, a bare 1e and a comma before the
    // closing brace. The double slashes inside the quoted addresses must not be taken for
    // comments.
    const VersionCheckerInfo info = checker(R"({
        // the address of the master file
        "masterVersionFile": "https://example.com/mod.version", /* inline */
        "modName": "Example", "modNexusId": 28, "modThreadId": 9175,
        "modVersion": {"major": 0, "minor": 12, "patch": 1e},
        "directDownloadURL": "https://example.com/mod.zip",
        "changelogURL": "http://example.com/changes.txt",
        "starsectorVersion": "0.98a-RC8",
    })");
    EXPECT_EQ(info.masterVersionFile, QStringLiteral("https://example.com/mod.version"));
    EXPECT_EQ(info.modName, QStringLiteral("Example"));
    EXPECT_EQ(info.modNexusId, QStringLiteral("28"));
    EXPECT_EQ(info.modThreadId, QStringLiteral("9175"));
    ASSERT_TRUE(info.modVersion.has_value());
    // The bare 1e is kept as text and joined with the numbers, while major stays the JSON number 0
    // and does not become a text.
    EXPECT_EQ(info.modVersion->toString(), QStringLiteral("0.12.1e"));
    EXPECT_EQ(info.modVersion->major, Json(0));
    EXPECT_EQ(info.directDownloadURL, QStringLiteral("https://example.com/mod.zip"));
    EXPECT_EQ(info.changelogURL, QStringLiteral("http://example.com/changes.txt"));
    EXPECT_TRUE(info.seemsLegit());
    EXPECT_TRUE(info.hasDirectDownload());

    EXPECT_EQ(VersionCheckerInfo::fromJson(toJson(info)), info);
}

// The byte d2 opens a two-byte UTF-8 sequence and 8d could complete it. If the comment between
// them were removed first, they would merge into one valid character; two replacement characters
// prove that each byte was replaced by itself.
TEST(VersionCheckerInfoTest, StrayBytesAroundACommentStayApart) {
    // Replaced before the comment goes, as the game decodes the file before reading it.
    EXPECT_EQ(checker("{\"modName\": x\xd2/*c*/\x8d}").modName, QStringLiteral("x\uFFFD\uFFFD"));
}

TEST(VersionCheckerInfoTest, ModVersionMustBeAnObject) {
    // A version given as plain text is an error, while null simply means no version.
    EXPECT_THROW(checker(R"({"modVersion": "1.2.3"})"), RecordMappingException);
    EXPECT_EQ(checker(R"({"modVersion": null})").modVersion, std::nullopt);
}

TEST(VersionCheckerInfoTest, AddressesCountOnlyAsAbsoluteWebAddresses) {
    LogRecorder logs;
    const struct {
        const char* address;
        bool kept;
    } cases[] = {
        {"https://raw.githubusercontent.com/a/b/master/x.version", true},
        {"HTTP://example.com/x", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/x", false},
        {"/relative/x.version", false},
        {"example.com/x.version", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The version is present in every row, so seemsLegit depends on the address alone.
        Json json = {{"masterVersionFile", c.address},
                     {"directDownloadURL", c.address},
                     {"changelogURL", c.address},
                     {"modVersion", {{"major", 1}}}};
        const VersionCheckerInfo info = VersionCheckerInfo::fromJson(json);
        // A kept address stays as written: the upper-case HTTP is accepted and not rewritten.
        const std::optional<QString> expected =
            c.kept ? std::optional<QString>(QString::fromUtf8(c.address)) : std::nullopt;
        EXPECT_EQ(info.masterVersionFile, expected) << c.address;
        EXPECT_EQ(info.directDownloadURL, expected) << c.address;
        EXPECT_EQ(info.changelogURL, expected) << c.address;
        EXPECT_EQ(info.seemsLegit(), c.kept) << c.address;
        EXPECT_EQ(info.hasDirectDownload(), c.kept) << c.address;
    }
    // One warning for each of the three fields that held the dropped address, hence at least 3.
    EXPECT_GE(logs.count(LogLevel::warning, QStringLiteral("file:///etc/passwd")), 3);
    // A record built in code is held to the same rule.
    VersionCheckerInfo built;
    // Direct assignment bypasses the filter in fromJson, so the two queries have to judge the
    // addresses themselves.
    built.masterVersionFile = QStringLiteral("file:///x");
    built.modVersion = VersionObject{Json(1), Json(0), Json(0)};
    built.directDownloadURL = QStringLiteral("C:/mods/x.zip");
    EXPECT_FALSE(built.seemsLegit());
    EXPECT_FALSE(built.hasDirectDownload());
}

TEST(VersionCheckerInfoTest, SeemsLegitNeedsAVersion) {
    EXPECT_FALSE(checker(R"({"masterVersionFile": "https://example.com/x.version"})").seemsLegit());
}

TEST(VersionCheckerInfoTest, CopyWithIncludingTheNestedVersion) {
    const VersionCheckerInfo info = checker(R"({"modName": "A", "modVersion": {"major": 1, "minor": 2, "patch": 3}})");
    // An empty optional that is passed in clears the field; a field that is not named keeps its
    // value.
    const VersionCheckerInfo renamed = info.copyWith({.modName = std::optional<QString>()});
    EXPECT_EQ(renamed.modName, std::nullopt);
    EXPECT_EQ(renamed.modVersion, info.modVersion);
    // Replaces one part of the nested version: 1.2.3 becomes 1.2.4a, and the source record stays
    // 1.2.3.
    const VersionCheckerInfo bumped = info.copyWithModVersion({.patch = Json("4a")});
    EXPECT_EQ(bumped.modVersion->toString(), QStringLiteral("1.2.4a"));
    EXPECT_EQ(info.modVersion->toString(), QStringLiteral("1.2.3"));
}

}  // namespace
