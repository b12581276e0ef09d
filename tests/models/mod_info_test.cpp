/*
 * Checks how mod descriptors written in the game's relaxed JSON become ModInfo values, and how
 * those values are formatted, written as strict JSON, read back and copied. Descriptor text passes
 * through one helper that parses and then maps it, so a failed expectation can come from either
 * step. Case tables set the input beside the expected text. The last test compares VersionObject
 * values directly, without a descriptor.
 */
#include "models/mod_info.h"
#include "utils/json/record_mapping.h"
#include "models/version_checker_info.h"
#include "starsector_json/starsector_json_reader.h"

#include "models_test_support.h"

#include <gtest/gtest.h>

namespace {

ModInfo descriptor(const char* text) { return modInfoFromDescriptor(parseStarsectorJson(std::string_view(text))); }

// Unquoted numbers reach text fields as their text, so 123 becomes "123" and 4.5 becomes "4.5".
// Flags are stricter: TRUE counts as true in any case, but the number 1 leaves totalConversion
// false. The jars entry has no counterpart checked here and must not make the mapping fail.
TEST(ModInfoTest, DescriptorValuesConvertLoosely) {
    const ModInfo info = descriptor(R"({
        id: 123, name: My Mod, author: 4.5, gameVersion: 0.97a-RC11,
        utility: TRUE, totalConversion: 1, sortString: aaa,
        description: "Adds ships", originalGameVersion: '0.96a',
        jars: ["jars/x.jar"],
        dependencies: [{id: lw_lazylib, name: LazyLib, version: 2.8}, {name: "GraphicsLib"}]
    })");
    EXPECT_EQ(info.id, QStringLiteral("123"));
    EXPECT_EQ(info.name, QStringLiteral("My Mod"));
    EXPECT_EQ(info.author, QStringLiteral("4.5"));
    EXPECT_EQ(info.gameVersion, QStringLiteral("0.97a-RC11"));
    EXPECT_EQ(info.description, QStringLiteral("Adds ships"));
    EXPECT_EQ(info.originalGameVersion, QStringLiteral("0.96a"));
    EXPECT_EQ(info.sortString, QStringLiteral("aaa"));
    EXPECT_TRUE(info.isUtility);
    EXPECT_FALSE(info.isTotalConversion);
    // ASSERT rather than EXPECT, because the lines below index the list and would run past its end
    // if it were shorter.
    ASSERT_EQ(info.dependencies.size(), 2);
    EXPECT_EQ(info.dependencies[0].id, QStringLiteral("lw_lazylib"));
    EXPECT_EQ(info.dependencies[0].version->toString(), QStringLiteral("2.8"));
    // A dependency with just a name is accepted, and its absent id and version stay empty
    // optionals instead of turning into empty text.
    EXPECT_EQ(info.dependencies[1].id, std::nullopt);
    EXPECT_EQ(info.dependencies[1].version, std::nullopt);
}

TEST(ModInfoTest, UtilityFlagTable) {
    // A null utility stands for a descriptor without the key, which must read as false, the same
    // as 1 and "yes".
    const struct {
        const char* utility;
        bool expected;
    } cases[] = {{"\"TRUE\"", true}, {"true", true}, {"1", false}, {"\"yes\"", false}, {nullptr, false}};
    for (const auto& c : cases) {
        const std::string text = c.utility ? std::string("{id: a, utility: ") + c.utility + "}" : "{id: a}";
        EXPECT_EQ(descriptor(text.c_str()).isUtility, c.expected) << text;
    }
}

// Object versions are joined with dots and carry no raw text, so 0, 9, 5a gives "0.9.5a" with raw
// empty. A plain version keeps its raw text, but an unquoted 1.10 is read as a number and loses
// its last zero, giving "1.1"; the quoted form keeps "1.10".
TEST(ModInfoTest, VersionFormsOfTheDescriptor) {
    const struct {
        const char* version;
        std::optional<QString> raw;
        const char* text;
    } cases[] = {
        {"{major: 0, minor: 9, patch: 5a}", std::nullopt, "0.9.5a"},
        {"{\"major\": 0, \"minor\": 12, \"patch\": \"1e\"}", std::nullopt, "0.12.1e"},
        {"1.2", QStringLiteral("1.2"), "1.2"},
        {"1.10", QStringLiteral("1.1"), "1.1"},
        {"\"1.10\"", QStringLiteral("1.10"), "1.10"},
        {"\"1.6.3a\"", QStringLiteral("1.6.3a"), "1.6.3a"},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("{id: a, version: ") + c.version + "}";
        const ModInfo info = descriptor(text.c_str());
        // Stops before the arrows below dereference an empty optional.
        ASSERT_TRUE(info.version.has_value()) << text;
        EXPECT_EQ(info.version->raw, c.raw) << text;
        EXPECT_EQ(info.version->toString(), QString::fromUtf8(c.text)) << text;
    }
    // A version that cannot be read is no version, not a failure.
    EXPECT_EQ(descriptor("{id: a, version: {major: [1]}}").version, std::nullopt);
}

// A null id counts as a missing one. For dependencies, both a bare word in place of the list and a
// bare word in place of a list entry must produce a message that names the field.
TEST(ModInfoTest, UnreadableDescriptorsFailWithTheFieldNamed) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{name: No Id}", "Parameter id is missing."},
        {"{id: null}", "Parameter id is missing."},
        {"{id: a, dependencies: lw_lazylib}", "\"dependencies\""},
        {"{id: a, dependencies: [lw_lazylib]}", "\"dependencies\""},
    };
    for (const auto& c : cases) {
        try {
            descriptor(c.text);
            // Reached when nothing was thrown; without it a descriptor that maps successfully
            // would pass unnoticed.
            FAIL() << c.text;
        } catch (const RecordMappingException& error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.message))) << error.message().toStdString();
        }
    }
}

TEST(ModInfoTest, FormattedNames) {
    EXPECT_EQ(descriptor("{id: ex, name: Example Mod, version: '1.2'}").formattedNameVersion(),
              QStringLiteral("Example Mod 1.2"));
    // Without a version the separating space goes too, and without a name the id takes its place.
    EXPECT_EQ(descriptor("{id: ex, name: Example Mod}").formattedNameVersion(), QStringLiteral("Example Mod"));
    EXPECT_EQ(descriptor("{id: ex}").formattedNameVersion(), QStringLiteral("ex"));

    const Version version = Version::parse(QStringLiteral("3.0"));
    // The id is added in brackets when a name is there to precede it. With the id alone it already
    // serves as the name, so it is not repeated, and with neither a placeholder stands before the
    // version.
    const struct {
        Dependency dependency;
        const char* nameVersion;
        const char* nameVersionId;
    } cases[] = {
        {{QStringLiteral("lw_lazylib"), QStringLiteral("LazyLib"), version}, "LazyLib 3.0", "LazyLib 3.0 (lw_lazylib)"},
        {{QStringLiteral("lw_lazylib"), std::nullopt, std::nullopt}, "lw_lazylib", "lw_lazylib"},
        {{std::nullopt, QStringLiteral("LazyLib"), std::nullopt}, "LazyLib", "LazyLib"},
        {{std::nullopt, std::nullopt, version}, "(no name or id!) 3.0", "(no name or id!) 3.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.dependency.formattedNameVersion(), QString::fromUtf8(c.nameVersion));
        EXPECT_EQ(c.dependency.formattedNameVersionId(), QString::fromUtf8(c.nameVersionId));
    }
}

TEST(ModInfoTest, ModTypesAreDerivedAndNotWritten) {
    // One flag is a bare word and the other quoted text in mixed case; both must count as true.
    const ModInfo info = descriptor("{id: tc, utility: true, totalConversion: 'True'}");
    EXPECT_EQ(info.modTypes(), (QList<ModType>{ModType::utility, ModType::totalConversion}));
    EXPECT_EQ(toString(ModType::totalConversion), QStringLiteral("ModType.totalConversion"));
    const Json json = toJson(info);
    EXPECT_EQ(json.at("isUtility"), Json(true));
    EXPECT_EQ(json.at("isTotalConversion"), Json(true));
    // The list of types can be worked out from the two flags, so it is not stored. The flags are
    // written under their "is" names, not under the descriptor's own keys.
    EXPECT_FALSE(json.contains("modTypes"));
    EXPECT_FALSE(json.contains("utility"));
}

TEST(ModInfoTest, JsonRoundTripKeepsEveryField) {
    const ModInfo info = descriptor(R"({id: nexerelin, name: Nexerelin, version: {major: 0, minor: 12, patch: 1e},
        description: d, gameVersion: 0.98a-RC8, author: Histidine, originalGameVersion: 0.97a,
        utility: false, totalConversion: true, sortString: s,
        dependencies: [{id: lw_lazylib, name: LazyLib, version: 3.0.0}]})");
    const Json json = toJson(info);
    // Keys are collected in iteration order, so the comparison pins the order of the output as
    // well as its contents.
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "version", "description", "gameVersion", "author",
                                              "dependencies", "originalGameVersion", "isUtility",
                                              "isTotalConversion", "sortString"}));
    // The object form is flattened on writing: 0, 12 and 1e become one string.
    EXPECT_EQ(json.at("version"), Json("0.12.1e"));
    const ModInfo back = ModInfo::fromJson(json);
    // The version came from an object in info and from the flattened string in back, yet the two
    // must be equal and hash alike.
    EXPECT_EQ(back, info);
    EXPECT_EQ(qHash(back), qHash(info));
    EXPECT_EQ(back.dependencies[0].version->toString(), QStringLiteral("3.0.0"));
    // Sends the descriptor form through ModInfoJson, out to JSON and in again before converting
    // it, so the flag must survive the extra trip.
    EXPECT_EQ(ModInfo::fromJsonModel(ModInfoJson::fromJson(toJson(ModInfoJson::fromJson(
                  parseStarsectorJson(std::string_view("{id: a, utility: true}")))))).isUtility,
              true);
}

TEST(ModInfoTest, CopyWithReplacesAndClearsFields) {
    const ModInfo info = descriptor("{id: a, name: A, version: '1.0'}");
    // An explicitly empty optional clears the name, while fields left out of the initializer, such
    // as id and version, keep their values.
    const ModInfo copy = info.copyWith({.name = std::optional<QString>(), .isUtility = true});
    EXPECT_EQ(copy.name, std::nullopt);
    EXPECT_TRUE(copy.isUtility);
    EXPECT_EQ(copy.version, info.version);
    EXPECT_EQ(copy.id, info.id);
}

TEST(ModInfoTest, LoadOrderKey) {
    // The key is taken from sortString, then name, then id. An empty sortString is passed over,
    // but an empty name is used as it stands and does not fall through to the id.
    EXPECT_EQ(descriptor("{id: a, name: B, sortString: C}").loadOrderKey(), QStringLiteral("C"));
    EXPECT_EQ(descriptor("{id: a, name: B, sortString: ''}").loadOrderKey(), QStringLiteral("B"));
    EXPECT_EQ(descriptor("{id: a, name: ''}").loadOrderKey(), QString());
    EXPECT_EQ(descriptor("{id: a}").loadOrderKey(), QStringLiteral("a"));
}

TEST(VersionObjectTest, CompareTo) {
    const VersionObject numbers{Json(1), Json(2), Json(3)};
    const VersionObject texts{Json("1"), Json("2"), Json("3")};
    // Parts compare as numbers: 1.10.0 is above 1.2.3 because 10 exceeds 2, where a text
    // comparison would put "10" first. The minor part settles it before the patch is looked at.
    const VersionObject later{Json(1), Json(10), Json(0)};
    EXPECT_EQ(numbers.toString(), QStringLiteral("1.2.3"));
    EXPECT_EQ(numbers.compareTo(texts), 0);
    EXPECT_EQ(numbers.compareTo(later), -1);
    EXPECT_EQ(later.compareTo(numbers), 1);
    EXPECT_EQ(numbers.compareTo(std::nullopt), 0);
    // A null part is dropped together with its dot, so 1, null, 5a reads "1.5a".
    EXPECT_EQ((VersionObject{Json(1), Json(nullptr), Json("5a")}).toString(), QStringLiteral("1.5a"));
}

}  // namespace
