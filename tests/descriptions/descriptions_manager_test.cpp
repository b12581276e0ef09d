/*
 * Checks how descriptions.csv files become one map keyed by id and type: which rows are kept,
 * which source wins, what is remembered between builds and how often partial maps are published.
 * The fixture puts a small core and two mods on disk; built() sets the inputs, reads the provider
 * and turns the event loop until another summary line reaches the log, then returns the map. The
 * count of summaries already seen carries over from build to build.
 */
#include "descriptions/descriptions_manager.h"

#include "viewer_cache/viewer_cache_test_support.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The sources overlap: shared is in all three, both in the two mods, and core_only and beta_only
// in one each. Seven rows thus give four keys once merged, which the counts further down rely on.
class DescriptionsTest : public ViewerCacheFixture {
protected:
    void SetUp() override {
        ViewerCacheFixture::SetUp();
        writeFile(QStringLiteral("game/starsector-core/data/strings/descriptions.csv"),
                  "id,type,text1,text2,text3,text4\n"
                  "shared,SHIP,core text,,,\n"
                  "core_only,SHIP_SYSTEM,core system,,,\n");
        writeFile(QStringLiteral("game/mods/Alpha/mod_info.json"), descriptor("alpha", "1.0", "0.97a"));
        writeFile(QStringLiteral("game/mods/Alpha/data/strings/descriptions.csv"),
                  "id,type,text1\nshared,SHIP,alpha text\nboth,WEAPON,alpha weapon\n");
        writeFile(QStringLiteral("game/mods/Beta/mod_info.json"), descriptor("beta", "1.0", "0.97a"));
        writeFile(QStringLiteral("game/mods/Beta/data/strings/descriptions.csv"),
                  "id,type,text1\nshared,SHIP,beta text\nboth,WEAPON,beta weapon\nbeta_only,HULL_MOD,beta mod\n");
    }

    // Builds the notifier over the named mods (none enabled) and waits for its summary line.
    DescriptionMap built(const QStringList& mods) {
        setInputs(readyInputs(mods));
        container->read(descriptions);
        // The count must rise above the one kept from the build before, or an old summary line
        // would end the wait at once. EXPECT is used since ASSERT needs a function that returns
        // void.
        EXPECT_TRUE(runUntil([&] { return summaryCount() > summariesSeen; }));
        summariesSeen = summaryCount();
        const DescriptionMap* map = container->read(descriptions).valueOrNull();
        return map ? *map : DescriptionMap();
    }
    int summaryCount() const { return log.count(LogLevel::info, QStringLiteral("Descriptions: ")); }
    static QString text1(const DescriptionMap& map, const char* id, const char* type) {
        const auto entry = map.find(QLatin1String(id), QLatin1String(type));
        return entry && entry->text1 ? *entry->text1 : QStringLiteral("<none>");
    }

    int summariesSeen = 0;
    DescriptionsProvider descriptions{QStringLiteral("descriptions"),
                                      [this] { return std::make_unique<DescriptionsNotifier>(watchInputs); }};
    // Built from descriptions, so it must stay declared after it: members are initialised in order
    // of declaration.
    DescriptionProviderFamily lookup{descriptions};
};

}  // namespace

// Five data rows go in and two come out: no_type has a blank type, the next row a blank id, and
// the second padded repeats a key already taken.
TEST_F(DescriptionsTest, ParsesRowsAsTypedTextsSkippingBlankKeys) {
    writeFile(QStringLiteral("src/data/strings/descriptions.csv"),
              "# notes first\n"
              " id , type ,text1,text2,text3,text4\n"
              "  padded  ,SHIP, keeps blanks ,TRUE,1.50,42\n"
              "no_type,  ,dropped,,,\n"
              ",SHIP,dropped,,,\n"
              "blank,HULL_MOD,   ,false,,\n"
              "padded,SHIP,a repeat,,,\n");
    const DescriptionParseResult parsed = parseDescriptionsCsv(path(QStringLiteral("src")), QStringLiteral("Src"));
    EXPECT_EQ(parsed.filesParsed, 1);
    EXPECT_TRUE(parsed.errors.isEmpty()) << parsed.errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(parsed.rows.size(), 2);
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("duplicate descriptions.csv key \"padded | SHIP\"")), 1);
    // The id loses its outer blanks but the text keeps them. Values are typed before they become
    // text again, so TRUE reads as true and 1.50 as 1.5, while 42 stays 42.
    EXPECT_EQ(parsed.rows[0],
              (DescriptionRow{QStringLiteral("padded"), QStringLiteral("SHIP"), QStringLiteral(" keeps blanks "),
                              QStringLiteral("true"), QStringLiteral("1.5"), QStringLiteral("42")}));
    // Three blanks in text1 and the empty cells both end as no value, not as empty text.
    EXPECT_EQ(parsed.rows[1], (DescriptionRow{QStringLiteral("blank"), QStringLiteral("HULL_MOD"), std::nullopt,
                                              QStringLiteral("false"), std::nullopt, std::nullopt}));

    // A folder without the file is an ordinary case and adds no error.
    const DescriptionParseResult missing = parseDescriptionsCsv(path(QStringLiteral("nothing")), QStringLiteral("X"));
    EXPECT_EQ(missing.filesParsed, 0);
    EXPECT_TRUE(missing.rows.isEmpty());
    EXPECT_TRUE(missing.errors.isEmpty());
}

// Precedence follows the order of the mod list, with the core last: shared has three candidates
// and Alpha's is taken.
TEST_F(DescriptionsTest, ModsBeatTheCoreTheEarlierModWinsAndTypesKeepTheirCase) {
    const DescriptionMap map = built({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    EXPECT_EQ(text1(map, "shared", "SHIP"), QStringLiteral("alpha text"));
    EXPECT_EQ(text1(map, "both", "WEAPON"), QStringLiteral("alpha weapon"));
    // Beta is not enabled either: every installed mod contributes.
    EXPECT_EQ(text1(map, "beta_only", "HULL_MOD"), QStringLiteral("beta mod"));
    EXPECT_EQ(text1(map, "core_only", "SHIP_SYSTEM"), QStringLiteral("core system"));
    EXPECT_FALSE(map.find(QStringLiteral("shared"), QStringLiteral("ship")));
    EXPECT_EQ(map.size(), 4);

    EXPECT_EQ(container->read(lookup(DescriptionKey(QStringLiteral("shared"), QStringLiteral("SHIP"))))->text1,
              QStringLiteral("alpha text"));
    EXPECT_FALSE(container->read(lookup(DescriptionKey(QStringLiteral("shared"), QStringLiteral("ship")))));
    EXPECT_EQ(
        log.count(LogLevel::info, QStringLiteral("Descriptions: 4 entries from 3 sources (3 files parsed fresh)")), 1);
}

// The fixture mods' own files bring quotation marks, an apostrophe and a percent sign inside the
// texts.
TEST_F(DescriptionsTest, ReadsTheRealModsDescriptions) {
    const DescriptionMap map = built(fixtureMods);
    const auto kobal = map.find(QStringLiteral("vic_kobal"), QStringLiteral("SHIP"));
    ASSERT_TRUE(kobal && kobal->text1);
    EXPECT_TRUE(kobal->text1->startsWith(QStringLiteral("VIC-B19 \"Kobal\"")));
    const auto system = map.find(QStringLiteral("vic_adaptiveassault"), QStringLiteral("SHIP_SYSTEM"));
    ASSERT_TRUE(system && system->text1);
    EXPECT_TRUE(system->text1->contains(QStringLiteral("ballistic and energy weapons' damage by 50%")));
}

TEST_F(DescriptionsTest, ParsesOnlyNewSourcesAndTheCoreAgainForANewGameFolder) {
    // Parses two files, the core's and Alpha's, so it does not log the one-file line counted
    // below.
    built({QStringLiteral("Alpha")});
    built({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("(1 files parsed fresh)")), 1);

    // Beta's file changes under the same variant: its memorised rows stay.
    writeFile(QStringLiteral("game/mods/Beta/data/strings/descriptions.csv"),
              "id,type,text1\nbeta_only,HULL_MOD,new\n");
    // A removed mod is forgotten, a returning one parsed again.
    DescriptionMap map = built({QStringLiteral("Beta")});
    // Beta's file no longer has a shared row, so this text can come from the remembered rows
    // alone.
    EXPECT_EQ(text1(map, "shared", "SHIP"), QStringLiteral("beta text"));
    map = built({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    EXPECT_EQ(text1(map, "shared", "SHIP"), QStringLiteral("alpha text"));
    // Alpha's return is the second build with one fresh file; the build with Beta alone parsed
    // none.
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("(1 files parsed fresh)")), 2);

    writeFile(QStringLiteral("other/starsector-core/data/strings/descriptions.csv"),
              "id,type,text1\ncore_only,SHIP_SYSTEM,other core\n");
    // Same mods, another core folder. built() makes its own inputs from readyInputs, so the change
    // has to be set and awaited by hand here.
    ViewerBuildInputs inputs = readyInputs({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    inputs.gameCoreFolder = std::optional<QString>(path(QStringLiteral("other/starsector-core")));
    setInputs(inputs);
    container->read(descriptions);
    ASSERT_TRUE(runUntil([&] { return summaryCount() > summariesSeen; }));
    map = *container->read(descriptions).valueOrNull();
    EXPECT_EQ(text1(map, "core_only", "SHIP_SYSTEM"), QStringLiteral("other core"));
}

TEST_F(DescriptionsTest, NoMapWithoutAGameCoreFolderOrBeforeTheModsLoaded) {
    ViewerBuildInputs inputs = readyInputs({QStringLiteral("Alpha")});
    inputs.modsHaveLoaded = false;
    setInputs(inputs);
    EXPECT_FALSE(container->read(descriptions).hasValue());
    inputs = readyInputs({QStringLiteral("Alpha")});
    // An optional that holds an empty path, not an empty optional: it too counts as having no game
    // core folder.
    inputs.gameCoreFolder = std::optional<QString>(QString());
    setInputs(inputs);
    // Both builds end at once; the event loop turns long enough for either to have published.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(container->read(descriptions).hasValue());
    EXPECT_EQ(summaryCount(), 0);
    EXPECT_FALSE(container->read(lookup(DescriptionKey(QStringLiteral("shared"), QStringLiteral("SHIP")))));
}

TEST_F(DescriptionsTest, PublishesAfterTheFirstFreshFileThenAtMostEveryHalfSecondThenComplete) {
    QStringList mods;
    for (int index = 0; index < 30; ++index) {
        const QString name = QStringLiteral("Many%1").arg(index, 2, 10, QLatin1Char('0'));
        const QByteArray id = name.toLower().toUtf8();
        writeFile(QStringLiteral("game/mods/") + name + QStringLiteral("/mod_info.json"),
                  descriptor(id, "1.0", "0.97a"));
        QByteArray rows = "id,type,text1\n";
        // Each row id starts with its mod's id, as in many00_0, so no key repeats and the sizes
        // add up exactly.
        for (int row = 0; row < 1000; ++row) rows += id + '_' + QByteArray::number(row) + ",SHIP,t\n";
        writeFile(QStringLiteral("game/mods/") + name + QStringLiteral("/data/strings/descriptions.csv"), rows);
        mods.append(name);
    }
    std::vector<std::pair<std::chrono::steady_clock::time_point, qsizetype>> publications;
    // Listening starts before the build so that the first partial map is recorded too. States
    // without data are skipped.
    auto subscription = container->listen(descriptions, [&](const AsyncValue<DescriptionMap>& value) {
        if (value.hasData()) publications.emplace_back(std::chrono::steady_clock::now(), value.valueOrNull()->size());
    });
    const DescriptionMap map = built(mods);
    ASSERT_GE(publications.size(), 2u);
    // The first after the core and the first mod.
    EXPECT_EQ(publications.front().second, 2 + 1000);
    EXPECT_EQ(publications.back().second, map.size());
    // Alpha and Beta lie on disk but are not in the list, so the 2 stands for the two core rows: 2
    // + 30000 = 30002.
    EXPECT_EQ(map.size(), 2 + 30 * 1000);
    // The last gap is left out, since the complete map may follow sooner than the interval. With
    // just two publications the loop checks nothing.
    for (size_t index = 1; index + 1 < publications.size(); ++index) {
        EXPECT_GE(publications[index].first - publications[index - 1].first, DescriptionsNotifier::publicationInterval);
    }
}
