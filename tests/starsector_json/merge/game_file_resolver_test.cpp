/*
 * Checks how a game-relative path is turned into a real file, searching two mods and then the
 * core. A path is first normalized; images are then looked up in each source's list of image
 * files, and other files on disk without regard to letter case. The first source that has the file
 * wins, and the answer, found or not, is cached for the resolver's life. The fixture writes real
 * files into a temporary folder, so the expected results are full paths in the files' own
 * spelling.
 */
#include "starsector_json/merge/game_file_resolver.h"

#include "support/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Normalizing trims blanks, turns backslashes into slashes, lowers the case and removes leading
// "./" parts and slashes. If nothing is left, the result is nullopt rather than an empty path.
TEST(NormalizeGamePathTest, Table) {
    const struct {
        std::optional<QString> path;
        std::optional<QString> normalized;
    } cases[] = {
        {QStringLiteral(".\\Graphics\\Ships\\A.png"), QStringLiteral("graphics/ships/a.png")},
        {QStringLiteral("  data/Weapons/X.wpn \t"), QStringLiteral("data/weapons/x.wpn")},
        {QStringLiteral("././graphics/a.png"), QStringLiteral("graphics/a.png")},
        {QStringLiteral("//graphics/a.png"), QStringLiteral("graphics/a.png")},
        // A "./" after a removed "/" stays.
        {QStringLiteral("/./graphics/a.png"), QStringLiteral("./graphics/a.png")},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("/"), std::nullopt},
        {QStringLiteral("./"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalizeGamePath(c.path), c.normalized) << c.path.value_or("(none)").toStdString();
    }
}

// Two mods and a core, each a real folder; their image indexes list what the graphics index
// would find.
class GameFileResolverTest : public TempFolderTest {
protected:
    QString modA() const { return path("mods/A"); }
    QString modB() const { return path("mods/B"); }
    QString core() const { return path("core"); }
    // Results are compared as text, so the expected path has to be cleaned into the same form as
    // the resolver's answers.
    QString clean(const QString& relative) const { return QDir::cleanPath(path(relative)); }

    // `withWinners`: with the shared image winners the list builders hand their resolvers,
    // which must answer exactly as the search through each source does.
    GameFileResolver resolver(const QStringList& aImages, const QStringList& bImages, const QStringList& coreImages,
                              bool withWinners = false) const {
        // List order is priority: A, then B, then the core.
        QList<GameFileSource> sources{GameFileSource::withImageFiles(modA(), aImages),
                                      GameFileSource::withImageFiles(modB(), bImages),
                                      GameFileSource::withImageFiles(core(), coreImages)};
        if (!withWinners) return GameFileResolver(sources);
        return GameFileResolver(sources, graphicsWinnersOf(sources));
    }
};

TEST_F(GameFileResolverTest, ImagesComeFromTheFirstSourceWhoseIndexHasThem) {
    writeFile("mods/A/graphics/ships/a.png", "a");
    writeFile("mods/B/graphics/ships/A.png", "b");
    writeFile("core/graphics/ships/a.png", "core");
    writeFile("core/graphics/ships/Core Only.PNG", "core");
    writeFile("mods/B/graphics/ships/unindexed.png", "b");

    // Both ways of building the resolver run through the same checks, so a difference between the
    // shared winners and the plain search fails under its own trace label.
    for (const bool withWinners : {false, true}) {
        SCOPED_TRACE(withWinners ? "with the shared winners" : "source by source");
        auto both = resolver({"graphics/ships/a.png"}, {"graphics/ships/A.png"},
                             {"graphics/ships/a.png", "graphics/ships/Core Only.PNG"}, withWinners);
        EXPECT_EQ(both.resolve(QStringLiteral("graphics/ships/a.png")), clean("mods/A/graphics/ships/a.png"));
        // The question may use any case and backslashes, but the answer has the spelling from the
        // index, which a case-sensitive disk needs to open the file.
        EXPECT_EQ(both.resolve(QStringLiteral("\\Graphics\\SHIPS\\core only.png")),
                  clean("core/graphics/ships/Core Only.PNG"));
        // On disk but in no index: the index is the only truth for images.
        EXPECT_EQ(both.resolve(QStringLiteral("graphics/ships/unindexed.png")), std::nullopt);
        // The path would lead back to an indexed image, yet a path containing ".." is refused
        // instead of being shortened first.
        EXPECT_EQ(both.resolve(QStringLiteral("graphics/../graphics/ships/a.png")), std::nullopt);

        auto onlyB = resolver({}, {"graphics/ships/A.png"}, {"graphics/ships/a.png"}, withWinners);
        EXPECT_EQ(onlyB.resolve(QStringLiteral("graphics/ships/a.png")), clean("mods/B/graphics/ships/A.png"));

        // A and B have the file on disk but not in their indexes, so the search passes them and
        // ends at the core.
        auto onlyCore = resolver({}, {}, {"graphics/ships/a.png"}, withWinners);
        EXPECT_EQ(onlyCore.resolve(QStringLiteral("GRAPHICS/ships/a.png")), clean("core/graphics/ships/a.png"));
    }
}

TEST_F(GameFileResolverTest, DataFilesAreFoundOnDiskInAnyLetterCase) {
    writeFile("mods/A/Data/Weapons/Blaster.WPN", "a");
    writeFile("mods/B/data/weapons/blaster.wpn", "b");
    writeFile("mods/B/DATA/hulls/Ship_Data.csv", "b");
    writeFile("core/data/hulls/ship_data.csv", "core");
    writeFile("core/data/config/settings.json", "core");
    auto r = resolver({}, {}, {});

    EXPECT_EQ(r.resolve(QStringLiteral("data/weapons/blaster.wpn")), clean("mods/A/Data/Weapons/Blaster.WPN"));
    // On a disk that tells letter case apart, B has both a data and a DATA folder. Looking in the
    // first match alone would miss this file and wrongly fall through to the core.
    EXPECT_EQ(r.resolve(QStringLiteral("DATA\\HULLS\\ship_data.CSV")), clean("mods/B/DATA/hulls/Ship_Data.csv"));
    EXPECT_EQ(r.resolve(QStringLiteral("/data/config/settings.json")), clean("core/data/config/settings.json"));
    EXPECT_EQ(r.resolve(QStringLiteral("data/config/missing.json")), std::nullopt);
    // A folder is no file.
    EXPECT_EQ(r.resolve(QStringLiteral("data/config")), std::nullopt);
    EXPECT_EQ(r.resolve(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(r.resolve(std::nullopt), std::nullopt);
}

TEST_F(GameFileResolverTest, PathsLeadingOutOfASourceFindNothing) {
    writeFile("secret.txt", "outside every source");
    writeFile("mods/A/data/x.csv", "a");
    writeFile("mods/A/graphics/x.png", "a");
    auto r = resolver({"graphics/x.png"}, {}, {});
    // Proves that the resolver finds an ordinary file first; otherwise the empty answers below
    // would prove nothing.
    ASSERT_EQ(r.resolve(QStringLiteral("data/x.csv")), clean("mods/A/data/x.csv"));

    const QString absoluteSecret = path("secret.txt");
    // Some of these climb out of the source, while others, such as the graphics one, would end
    // inside it again. Both kinds find nothing, as do paths with a drive letter.
    for (const QString& path : {QStringLiteral("../../secret.txt"), QStringLiteral("data/../../../secret.txt"),
                                QStringLiteral("data/../x.csv/../data/x.csv"), QStringLiteral("graphics/../graphics/x.png"),
                                QStringLiteral("..\\..\\secret.txt"), QStringLiteral("C:/Windows/win.ini"),
                                QStringLiteral("c:\\secret.txt")}) {
        EXPECT_EQ(r.resolve(path), std::nullopt) << path.toStdString();
        // find takes a path that is already normalized, so it is asked directly too: the refusal
        // must not depend on going through resolve. None of these paths normalizes to nothing, so
        // the dereference is valid.
        EXPECT_EQ(r.find(*normalizeGamePath(path)), std::nullopt) << path.toStdString();
    }
    // A leading "/" reads as game-relative, never as the machine's root.
    EXPECT_EQ(r.resolve(absoluteSecret), std::nullopt);
}

TEST_F(GameFileResolverTest, AnswersAreKeptForTheResolversLife) {
    writeFile("core/data/keep.csv", "core");
    auto r = resolver({}, {}, {});
    EXPECT_EQ(r.resolve(QStringLiteral("data/late.csv")), std::nullopt);
    // value() gives nullopt for an absent key as well, so contains() is needed to show that the
    // miss itself was stored.
    ASSERT_TRUE(r.cache().contains(QStringLiteral("data/late.csv")));
    EXPECT_EQ(r.cache().value(QStringLiteral("data/late.csv")), std::nullopt);

    // Added after the miss: this resolver keeps its answer; a new resolver sees the file.
    writeFile("mods/B/data/late.csv", "b");
    // The different letter case shows that the cache is keyed by the normalized path: this
    // question meets the stored miss.
    EXPECT_EQ(r.resolve(QStringLiteral("Data/Late.csv")), std::nullopt);
    auto fresh = resolver({}, {}, {});
    EXPECT_EQ(fresh.resolve(QStringLiteral("data/late.csv")), clean("mods/B/data/late.csv"));

    // Removed after a hit: still answered from the cache, without the disk.
    EXPECT_EQ(r.resolve(QStringLiteral("data/keep.csv")), clean("core/data/keep.csv"));
    // If the removal failed, the last check would pass by finding the file on disk, so the test
    // stops here in that case.
    ASSERT_TRUE(QFile::remove(path("core/data/keep.csv")));
    EXPECT_EQ(r.resolve(QStringLiteral("data/keep.csv")), clean("core/data/keep.csv"));
}

}  // namespace
