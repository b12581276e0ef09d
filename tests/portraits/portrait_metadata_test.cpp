/*
 * Checks how portrait metadata is read from a mod's files and joined. The fixture writes faction
 * and settings files into a temporary source folder, the parser turns them into a map from path to
 * metadata, and the tests compare that map as text. Single faction files are parsed row by row, a
 * whole source shows settings characters meeting faction lists, and merging and lookup are then
 * driven by hand before two fixture mods are read.
 */
#include "portraits/faction_portrait_parser.h"
#include "portraits/portrait_metadata.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// One line per entry in the order of the map's keys, so a comparison covers order as well as
// contents. An empty map gives an empty string, as the first two table rows expect.
QString describe(const PortraitMetadataMap& map) {
    QStringList lines;
    for (const QString& path : map.keys()) lines << map.at(path).toString();
    return lines.join(QLatin1Char('\n'));
}

class PortraitMetadataTest : public TempFolderTest {
protected:
    QString faction(const QString& name, const QByteArray& content) {
        return writeFile(QStringLiteral("source/data/world/factions/") + name, content);
    }
    PortraitMetadataMap source() { return FactionPortraitParser::parseModFactions(std::nullopt, path("source")); }
};

TEST_F(PortraitMetadataTest, FactionFilesGiveGendersAndFactions) {
    struct Case {
        const char* name;
        QByteArray file;
        const char* expected;
    };
    // The long display name wins over the short one, and the id serves when neither is there:
    // "tri_tachyon" becomes "Tri Tachyon". The player's faction ignores its own display name, so
    // "Me" reads as "Player". An entry that is no string, such as the 3, is passed over without
    // losing the rest of its list.
    const Case cases[] = {
        {"no id", R"({"portraits": {"standard_male": ["a.png"]}})", ""},
        {"no portraits", R"({"id": "pirates"})", ""},
        {"male list is no list",
         R"({"id": "pirates", "portraits": {"standard_male": "a.png", "standard_female": ["b.png"]}})",
         "PortraitMetadata{path: b.png, gender: Female, factions: [Pirates], id: null}"},
        {"both lists: male wins, backslashes and a leading slash go",
         R"({"id": "hegemony", "displayName": "hegemony", "displayNameLong": "the hegemony",
             "portraits": {"standard_male": ["\\graphics\\portraits\\a.png", 3], "standard_female": ["graphics/portraits/a.png", "/graphics/f.png"]}})",
         "PortraitMetadata{path: graphics/portraits/a.png, gender: Male, factions: [The Hegemony], id: null}\n"
         "PortraitMetadata{path: graphics/f.png, gender: Female, factions: [The Hegemony], id: null}"},
        {"the player, lenient JSON",
         "{\n # a comment\n \"id\": \"player\", \"displayName\": \"Me\", \"portraits\": {\"standard_male\": "
         "[\"p.png\",],},}",
         "PortraitMetadata{path: p.png, gender: Male, factions: [Player], id: null}"},
        {"no display names, camel case inside a word",
         R"({"id": "tri_tachyon", "portraits": {"standard_female": ["t.png"]}})",
         "PortraitMetadata{path: t.png, gender: Female, factions: [Tri Tachyon], id: null}"},
    };
    for (const Case& c : cases) {
        // Each row overwrites the same file, so nothing carries over from the row before.
        const QString file = faction(QStringLiteral("x.faction"), c.file);
        EXPECT_EQ(describe(FactionPortraitParser::parseFactionFile(file)), QString::fromUtf8(c.expected)) << c.name;
    }
    const FactionInfo shouting{QStringLiteral("x"), QStringLiteral("McDonald SPACE")};
    EXPECT_EQ(shouting.toString(), QStringLiteral("Mcdonald Space"));
}

TEST_F(PortraitMetadataTest, SettingsCharactersAreFoundByTheirBlock) {
    // A faction read first gives its gender to a character's image of its own list.
    faction(QStringLiteral("a.faction"),
            R"({"id": "hegemony", "portraits": {"standard_female": ["graphics/portraits/sam.png"]}})");
    // The lone backslashes in ada's path are not valid JSON escapes and the block is followed by a
    // trailing comma, so a strict parser would refuse this text. The image outside the characters
    // block and the webp one must both stay out of the result.
    writeFile(QStringLiteral("source/data/config/settings.json"), R"({
        "other": {"x": "graphics/no.png"},
        "characters": {
            "gargoyle": "graphics/portraits/gargoyle.png",
            "ada": "graphics\portraits\ADA.PNG",
            "webp": "graphics/portraits/w.webp",
            "sam": "graphics/portraits/sam.png"
        },
    })");
    // sam comes first because the faction file made its entry; the settings add the id to it and
    // leave its gender and faction in place.
    EXPECT_EQ(
        describe(source()),
        QStringLiteral(
            "PortraitMetadata{path: graphics/portraits/sam.png, gender: Female, factions: [Hegemony], id: sam}\n"
            "PortraitMetadata{path: graphics/portraits/gargoyle.png, gender: Unknown, factions: [], id: gargoyle}\n"
            "PortraitMetadata{path: graphics/portraits/ADA.PNG, gender: null, factions: [], id: ada}"));
}

TEST_F(PortraitMetadataTest, MergingKeepsTheFirstGenderUnlessItIsUnknownAndLookupsTakeAnyForm) {
    const QString path = QStringLiteral("graphics/a.png");
    const FactionInfo hegemony{QStringLiteral("hegemony"), std::nullopt};
    const FactionInfo pirates{QStringLiteral("pirates"), std::nullopt};
    const PortraitMetadata male{path, PortraitGender::male, {hegemony}, std::nullopt};
    const PortraitMetadata female{path, PortraitGender::female, {pirates, hegemony}, QStringLiteral("ada")};
    // Factions are joined without repeats, the receiver's first: [Hegemony] with [Pirates,
    // Hegemony] gives [Hegemony, Pirates]. The missing id is taken from the other side.
    EXPECT_EQ(
        male.mergeWith(female).toString(),
        QStringLiteral("PortraitMetadata{path: graphics/a.png, gender: Male, factions: [Hegemony, Pirates], id: ada}"));
    EXPECT_EQ(PortraitMetadata::unknown(path).mergeWith(female).gender, PortraitGender::female);
    PortraitMetadata noGender = female;
    noGender.gender = std::nullopt;
    // Unknown gives way even to an absent gender, so the null here is the other side's value.
    EXPECT_EQ(PortraitMetadata::unknown(path).mergeWith(noGender).gender, std::nullopt);
    EXPECT_THROW(male.mergeWith(PortraitMetadata::unknown(QStringLiteral("b.png"))), HalyxException);

    PortraitMetadataMap map;
    mergePortraitMetadata(map, male);
    for (const QString& written : {QStringLiteral("graphics\\a.png"), QStringLiteral("/graphics/a.png"), path})
        EXPECT_EQ(getMetadataFor(map, written), male) << written.toStdString();
    // A miss gives a new entry that keeps the path exactly as asked for, backslashes included, so
    // a caller gets a usable value without testing for absence.
    const PortraitMetadata missing = getMetadataFor(map, QStringLiteral("\\graphics\\b.png"));
    EXPECT_EQ(missing.relativePath, QStringLiteral("\\graphics\\b.png"));
    EXPECT_EQ(missing.gender, PortraitGender::any);
    EXPECT_EQ(portraitGenderText(*missing.gender), QStringLiteral("Unknown"));
    EXPECT_TRUE(missing.factions.isEmpty());
}

TEST_F(PortraitMetadataTest, RealModsNameTheirPortraits) {
    const PortraitMetadataMap vic =
        FactionPortraitParser::parseModFactions(std::nullopt, fixturePath(QStringLiteral("mods/VIC")));
    const PortraitMetadata dude = getMetadataFor(vic, QStringLiteral("graphics/portraits/vic_dude1.jpg"));
    EXPECT_EQ(dude.gender, PortraitGender::male);
    // first() needs an element, so an empty list has to end the test here.
    ASSERT_FALSE(dude.factions.isEmpty());
    EXPECT_EQ(dude.factions.first().toString(), QStringLiteral("Volkov Industrial Conglomerate"));
    const PortraitMetadata tatiana =
        getMetadataFor(vic, QStringLiteral("graphics/portraits/characters/vic_tatiana.png"));
    EXPECT_EQ(tatiana.portraitId, QStringLiteral("vic_tatiana"));
    EXPECT_EQ(tatiana.gender, std::nullopt);

    const PortraitMetadataMap nex =
        FactionPortraitParser::parseModFactions(std::nullopt, fixturePath(QStringLiteral("mods/Nexerelin")));
    const PortraitMetadata ai = getMetadataFor(nex, QStringLiteral("graphics/portraits/portrait_ai1.png"));
    EXPECT_EQ(ai.gender, PortraitGender::male);
    QStringList ids;
    for (const FactionInfo& f : ai.factions) ids << f.id;
    EXPECT_TRUE(ids.contains(QStringLiteral("nex_derelict"))) << ids.join(QLatin1Char(',')).toStdString();
}

}  // namespace
