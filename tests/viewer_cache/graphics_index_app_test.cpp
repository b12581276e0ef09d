/*
 * Runs the graphics index and the file resolvers through the application's own providers instead
 * of hand-made inputs. The fixture lays out a game folder with three mods, one of them enabled,
 * and only then points the settings at it. The test waits until the index holds the last mod it
 * needs, then checks which image each resolver finds.
 */
#include "viewer_cache/graphics_index.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/settings/settings_test_support.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The index as the application wires it: settings, game folder, mods, ordered sources.
class GraphicsIndexAppTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        game = path(QStringLiteral("Starsector"));
        for (const QString& mod : {QStringLiteral("LazyLib"), QStringLiteral("MagicLib"), QStringLiteral("VIC")}) {
            copyTree(fixturePath(QStringLiteral("mods/") + mod), game + QStringLiteral("/mods/") + mod);
        }
        writeFile(QStringLiteral("Starsector/graphics/ships/core_ship.png"), "png");
        // MagicLib is the only enabled mod. VIC is installed but disabled, which is what separates
        // the two resolvers in the test.
        writeFile(QStringLiteral("Starsector/mods/enabled_mods.json"), R"({"enabledMods": ["MagicLib"]})");
        // Comes last, so that the mods, the core image and the list of enabled mods are already on
        // disk when the providers learn of the folder.
        setGameFolder(container, game);
    }
    void TearDown() override {
        // The container goes before the base class cleans up. The reference named container points
        // at the object handed over here and must not be used afterwards.
        retireDrained(std::move(ownedContainer));
        SettingsFolderTest::TearDown();
    }

    const GraphicsIndexPayload* payloadIn(const QList<GraphicsIndexPayload>& payloads, const QString& folder) const {
        for (const GraphicsIndexPayload& payload : payloads) {
            // Compares only the last part of the root path. The result points into the given list
            // and is valid only as long as that list is.
            if (QFileInfo(payload.rootPath()).fileName() == folder) return &payload;
        }
        return nullptr;
    }

    std::unique_ptr<ProviderContainer> ownedContainer = std::make_unique<ProviderContainer>();
    // Binds to the object owned by the member above, so the two declarations must stay in this
    // order.
    ProviderContainer& container = *ownedContainer;
    QString game;
};

}  // namespace

TEST_F(GraphicsIndexAppTest, TheApplicationsIndexAndResolversFollowItsModsAndTheirEnabledState) {
    ProviderSubscription listening = container.listen(graphicsIndexProvider, [](const auto&) {});
    ASSERT_TRUE(runUntil(
        [&] {
            // Having data is not enough: an emission may not include VIC yet, so the wait goes on
            // until its payload is there.
            const auto& value = container.read(graphicsIndexProvider);
            return value.hasData() && payloadIn(*value.valueOrNull(), QStringLiteral("VIC")) != nullptr;
        },
        std::chrono::seconds(60)));
    // A copy of its own, so the pointers taken from it stay valid if the provider emits again.
    const QList<GraphicsIndexPayload> payloads = *container.read(graphicsIndexProvider).valueOrNull();
    const GraphicsIndexPayload* magic = payloadIn(payloads, QStringLiteral("MagicLib"));
    const GraphicsIndexPayload* vic = payloadIn(payloads, QStringLiteral("VIC"));
    ASSERT_TRUE(magic && vic);
    EXPECT_EQ(payloadIn(payloads, QStringLiteral("LazyLib")), nullptr);
    // The core, MagicLib and VIC. LazyLib is installed too but has no images and so gets no
    // payload.
    EXPECT_EQ(payloads.size(), 3);

    const QString magicImage = magic->imageFiles().first();
    const QString vicImage = vic->imageFiles().first();
    const std::shared_ptr<GameFileResolver> enabledOnly = container.read(gameFileResolverProvider(true));
    const std::shared_ptr<GameFileResolver> all = container.read(gameFileResolverProvider(false));
    EXPECT_EQ(enabledOnly->resolve(magicImage), magic->rootPath() + QLatin1Char('/') + magicImage);
    // The index does know this image, but its mod is disabled, so the resolver over enabled mods
    // must not find it.
    EXPECT_EQ(enabledOnly->resolve(vicImage), std::nullopt);
    EXPECT_EQ(all->resolve(vicImage), vic->rootPath() + QLatin1Char('/') + vicImage);
    // The game folder itself serves as the core folder here, and its images are found without
    // belonging to a mod.
    EXPECT_EQ(all->resolve(QStringLiteral("graphics/ships/core_ship.png")),
              game + QStringLiteral("/graphics/ships/core_ship.png"));
}
