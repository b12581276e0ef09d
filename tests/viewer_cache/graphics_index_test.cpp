/*
 * Builds the graphics index over real fixture mods and a few tiny ones made for single cases, then
 * resolves image paths through it. The mod list sits in a state provider; ordered sources derive
 * from it, the index watches those sources, and the resolvers combine both. A test sets the
 * enabled mods first, then waits for a build through builtIndex(), and only then asks a resolver.
 * The index covers disabled mods as well, so enabling one changes what the resolver for enabled
 * mods sees without a wait for another build.
 */
#include "viewer_cache/graphics_index.h"

#include "utils/store/msgpack.h"
#include "viewer_cache/viewer_cache_test_support.h"

#include <gtest/gtest.h>

namespace {

class GraphicsIndexTest : public ViewerCacheFixture {
protected:
    void SetUp() override {
        ViewerCacheFixture::SetUp();
        writeFile(QStringLiteral("game/mods/Upper/mod_info.json"), descriptor("upper", "1.0", "0.97a"));
        // Upper case on disk, so a lower case request can only succeed if the lookup ignores case.
        writeFile(QStringLiteral("game/mods/Upper/graphics/ships/SHIP.PNG"), "png");
        writeFile(QStringLiteral("game/mods/Sounds/mod_info.json"), descriptor("sounds", "1.0", "0.97a"));
        // Neither a .gif nor an .ogg counts as an image for the index, so this mod ends up without
        // a payload despite its graphics folder.
        writeFile(QStringLiteral("game/mods/Sounds/graphics/fx/spark.gif"), "gif");
        writeFile(QStringLiteral("game/mods/Sounds/graphics/fx/hum.ogg"), "ogg");
        writeFile(QStringLiteral("game/mods/Plain/mod_info.json"), descriptor("plain", "1.0", "0.97a"));
        writeFile(QStringLiteral("game/mods/Override/mod_info.json"), descriptor("override", "1.0", "0.97a"));
        // The same relative path as the ship image of the core, which makes the two compete in the
        // resolver tests.
        writeFile(QStringLiteral("game/mods/Override/graphics/ships/onslaught.png"), "png");
        QStringList folders;
        for (const QString& name : fixtureMods + QStringList{QStringLiteral("Upper"), QStringLiteral("Sounds"),
                                                              QStringLiteral("Plain"), QStringLiteral("Override")}) {
            folders.append(modFolder(name));
        }
        // The folders are read once for each test. Later changes only rebuild the mod list from
        // these variants with other enabled ids.
        variants = waitForTask(readModVariantsInFolders(folders, coreFolder));
    }

    // Replaces the whole list: a mod whose id is not named becomes disabled. The ids come from the
    // descriptors, so it is "upper" for the folder Upper.
    void setEnabled(const QStringList& ids) { container->notifier(mods).set(getModsFromVariants(variants, ids)); }
    // Reads the index and waits for its build to end.
    QList<GraphicsIndexPayload> builtIndex() {
        // Reading the provider is what starts the build; the value itself is not needed yet.
        container->read(index);
        // The log keeps the summaries of earlier builds, so the wait is for one more than were
        // seen: after one build summariesSeen is 1 and the next wait needs a count of 2. Without a
        // new build it times out. EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a
        // function that returns a value.
        EXPECT_TRUE(runUntil([&] {
            return log.count(LogLevel::info, QStringLiteral("(graphics_index).")) > summariesSeen;
        }));
        summariesSeen = log.count(LogLevel::info, QStringLiteral("(graphics_index)."));
        return *container->read(index).valueOrNull();
    }
    const GraphicsIndexPayload* payloadOf(const QList<GraphicsIndexPayload>& payloads, const QString& folderName) {
        for (const GraphicsIndexPayload& payload : payloads) {
            // An empty folder name stands for the core. The match is on the full root path, so a
            // payload whose root is still empty is never found.
            if (payload.rootPath() == (folderName.isEmpty() ? coreFolder : modFolder(folderName))) return &payload;
        }
        return nullptr;
    }
    void restartIndex() {
        // The new container has lost the mod list, so setEnabled() has to come after this call.
        // The counter and the log are reset together, because builtIndex() compares one with the
        // other.
        restart();
        summariesSeen = 0;
        log.clear();
        setEnabled(enabledIds);
    }

    QList<ModVariant> variants;
    QStringList enabledIds;
    int summariesSeen = 0;
    // The providers below are built from one another, so each must be declared after the ones it
    // takes.
    StateProvider<QList<Mod>> mods{QStringLiteral("mods"), {}};
    OrderedSourcesProviderFamily orderedSources{mods};
    ViewerInputsWatcher watchIndexInputs = [this](Ref& ref) {
        ViewerBuildInputs inputs;
        // With false the disabled mods are included, which is why the index can serve both kinds
        // of resolver.
        inputs.sources = ref.watch(orderedSources(false));
        inputs.modsHaveLoaded = true;
        inputs.gameCoreFolder = std::optional<QString>(coreFolder);
        inputs.gameVersion = std::optional<QString>(QStringLiteral("0.97a"));
        return inputs;
    };
    GraphicsIndexProvider index{QStringLiteral("graphicsIndex"),
                                [this] { return std::make_unique<GraphicsIndexNotifier>(watchIndexInputs); }};
    GameFileResolverProviderFamily resolvers{index, orderedSources};
};

}  // namespace

TEST_F(GraphicsIndexTest, IndexesTheImagesOfTheRealModsAndLeavesOutModsWithout) {
    setEnabled({});
    const QList<GraphicsIndexPayload> payloads = builtIndex();
    const GraphicsIndexPayload* vic = payloadOf(payloads, QStringLiteral("VIC"));
    const GraphicsIndexPayload* magic = payloadOf(payloads, QStringLiteral("MagicLib"));
    ASSERT_TRUE(vic && magic);
    // Lower bounds only, so the fixture mods can gain or lose some images without breaking the
    // test.
    EXPECT_GT(vic->imageFiles().size(), 100);
    EXPECT_GT(magic->imageFiles().size(), 10);
    for (const QString& image : vic->imageFiles()) {
        EXPECT_TRUE(image.startsWith(QStringLiteral("graphics/"))) << image.toStdString();
        EXPECT_TRUE(QFileInfo::exists(vic->rootPath() + QLatin1Char('/') + image)) << image.toStdString();
    }
    QStringList sorted = vic->imageFiles();
    // Plain QString order, which is case-sensitive: upper case letters come before lower case
    // ones.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(vic->imageFiles(), sorted);
    // Three ways to have no images: none in the real mod, only files of other types, and no
    // graphics folder at all.
    for (const char* without : {"LazyLib", "Sounds", "Plain"}) {
        EXPECT_EQ(payloadOf(payloads, QLatin1String(without)), nullptr) << without;
    }
    ASSERT_NE(payloadOf(payloads, QString()), nullptr);
    EXPECT_EQ(payloadOf(payloads, QString())->sourceKey(), MergeSource::vanilla().key);

    // One cache file per source with images; none for the others.
    QStringList files;
    for (const auto& [name, time] : cacheFiles(QStringLiteral("graphics_index"))) files.append(name);
    // The core counts on both sides, as a payload and as _vanilla.mp.
    EXPECT_EQ(files.size(), payloads.size());
    EXPECT_TRUE(files.contains(QStringLiteral("_vanilla.mp")));
    EXPECT_FALSE(files.join(QLatin1Char(' ')).contains(QStringLiteral("lazylib"), Qt::CaseInsensitive));
    EXPECT_FALSE(files.join(QLatin1Char(' ')).contains(QStringLiteral("sounds")));
}

TEST_F(GraphicsIndexTest, AnUpperCaseImageIsFoundByALowerCaseRequestUnderItsListedName) {
    setEnabled({});
    builtIndex();
    const std::shared_ptr<GameFileResolver> resolver = container->read(resolvers(false));
    EXPECT_EQ(resolver->resolve(QStringLiteral("graphics/ships/ship.png")),
              modFolder(QStringLiteral("Upper")) + QStringLiteral("/graphics/ships/SHIP.PNG"));
    // Backslashes and mixed case lead to the same file. The result keeps the spelling on disk,
    // which matters where the file system tells SHIP.PNG from ship.png.
    EXPECT_EQ(resolver->resolve(QStringLiteral("Graphics\\Ships\\Ship.png")),
              modFolder(QStringLiteral("Upper")) + QStringLiteral("/graphics/ships/SHIP.PNG"));
    EXPECT_EQ(resolver->resolve(QStringLiteral("graphics/ships/missing.png")), std::nullopt);
}

TEST_F(GraphicsIndexTest, OnlyEnabledModsCountForTheEnabledResolverAndAnEnabledModWinsOverTheCore) {
    const QString shipPath = QStringLiteral("graphics/ships/onslaught.png");
    setEnabled({});
    builtIndex();
    // Override is disabled, so its copy of the path does not count and the core image is found.
    EXPECT_EQ(container->read(resolvers(true))->resolve(shipPath), coreFolder + QLatin1Char('/') + shipPath);
    // The resolver over all mods sees the disabled override.
    EXPECT_EQ(container->read(resolvers(false))->resolve(shipPath),
              modFolder(QStringLiteral("Override")) + QLatin1Char('/') + shipPath);

    // No builtIndex() here: the index already holds the images of Override, and only the set of
    // enabled sources changes.
    setEnabled({QStringLiteral("override")});
    EXPECT_EQ(container->read(resolvers(true))->resolve(shipPath),
              modFolder(QStringLiteral("Override")) + QLatin1Char('/') + shipPath);
}

TEST_F(GraphicsIndexTest, EnablingAModWithoutImagesKeepsTheSameResolver) {
    setEnabled({QStringLiteral("MagicLib")});
    builtIndex();
    // Holding this pointer keeps the old resolver alive, so a new one cannot get the same address
    // and the comparisons below are reliable.
    const std::shared_ptr<GameFileResolver> before = container->read(resolvers(true));
    // Besides checking the lookup, this puts the path into the memo that is examined further down.
    ASSERT_TRUE(before->resolve(QStringLiteral("graphics/ships/onslaught.png")));
    setEnabled({QStringLiteral("MagicLib"), QStringLiteral("plain")});
    EXPECT_EQ(container->read(resolvers(true)).get(), before.get());
    // The memo of what it looked up stays with it.
    EXPECT_TRUE(before->cache().contains(QStringLiteral("graphics/ships/onslaught.png")));

    // Unlike plain, this mod has an image, so the enabled sources with images change and a new
    // resolver is due.
    setEnabled({QStringLiteral("MagicLib"), QStringLiteral("plain"), QStringLiteral("upper")});
    EXPECT_NE(container->read(resolvers(true)).get(), before.get());
}

TEST_F(GraphicsIndexTest, PayloadsFromTheCacheGetTheirRootsBackBeforeTheResolverUsesThem) {
    setEnabled({});
    builtIndex();
    restartIndex();
    // The first emission comes from the cache alone.
    container->read(index);
    // Waits for the first data instead of calling builtIndex(), which would return only after the
    // whole build has ended.
    ASSERT_TRUE(runUntil([&] { return container->read(index).hasData(); }));
    const QList<GraphicsIndexPayload> cached = *container->read(index).valueOrNull();
    // payloadOf() matches by root path, so finding these two already proves that the roots were
    // filled in again.
    ASSERT_NE(payloadOf(cached, QStringLiteral("Upper")), nullptr);
    ASSERT_NE(payloadOf(cached, QString()), nullptr);
    const std::shared_ptr<GameFileResolver> resolver = container->read(resolvers(false));
    EXPECT_EQ(resolver->resolve(QStringLiteral("graphics/ships/ship.png")),
              modFolder(QStringLiteral("Upper")) + QStringLiteral("/graphics/ships/SHIP.PNG"));
    builtIndex();
    // The number in the log line must equal the size of the first emission, which ties that
    // emission to the cache.
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("Loaded %1 from cache in ").arg(cached.size())), 1);
}

TEST_F(GraphicsIndexTest, APayloadRoundTripsThroughItsEncodingAndRefusesOtherShapes) {
    const GraphicsIndexDomain domain;
    const GraphicsIndexPayload payload(QStringLiteral("vic-1.0"), QStringLiteral("/mods/VIC"),
                                       {QStringLiteral("graphics/a.png"), QStringLiteral("graphics/B.JPG")});
    const QByteArray bytes = domain.encodePayload(payload);
    using IndexBase = CachedStreamListNotifier<GraphicsIndexPayload, GraphicsIndexPayload>;
    EXPECT_TRUE(IndexBase::startsWithMsgpackMap(bytes));
    // The first and last marker of small maps, then the two for larger ones. The next line takes
    // the neighbours 0x7f and 0x90, an array marker and empty input, which must be refused without
    // reading a first byte.
    for (const char* map : {"\x80", "\x8f", "\xde", "\xdf"}) EXPECT_TRUE(IndexBase::startsWithMsgpackMap(map));
    for (const char* other : {"", "\x90", "\x7f", "\xdc"}) EXPECT_FALSE(IndexBase::startsWithMsgpackMap(other));
    const GraphicsIndexPayload decoded = domain.decodePayload(bytes);
    EXPECT_EQ(decoded.sourceKey(), payload.sourceKey());
    EXPECT_EQ(decoded.imageFiles(), payload.imageFiles());
    // The root path is not part of the encoding, so a decoded payload has none until the index
    // sets it.
    EXPECT_EQ(decoded.rootPath(), QString());
    // One fault each: not a map, a key that is no string, a missing image list, and a list with an
    // element that is no string.
    for (const Json& other : {Json::array({1}), Json{{"sourceKey", 5}, {"imageFiles", Json::array()}},
                              Json{{"sourceKey", "x"}}, Json{{"sourceKey", "x"}, {"imageFiles", Json::array({1})}}}) {
        EXPECT_ANY_THROW(domain.decodePayload(encodeMsgpack(other))) << other.dump();
    }
}
