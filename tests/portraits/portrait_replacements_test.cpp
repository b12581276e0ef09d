/*
 * Checks how replaced portraits are stored, looked up and passed on to the companion mod. The
 * store maps the hash of an original's bytes to a pair of saved portraits, so a lookup by path
 * reads the file, hashes it and asks for that key. The first tests read a store written by hand;
 * the saving tests go through the notifier and compare its state, the file on disk and the
 * companion mod's list. The last one turns stored pairs back into portraits without a container.
 */
#include "portraits/portrait_replacements.h"

#include "support/config_folder_test.h"

#include <gtest/gtest.h>

namespace {

TEST(PortraitHashTest, IsTheIsoCrc64AsSixteenHexDigits) {
    // The store's keys are these hash texts, so a change in the digits would leave entries already
    // saved impossible to find.
    EXPECT_EQ(hashImagesBytes(QByteArrayLiteral("123456789")), QStringLiteral("46a5a9388a5beffe"));
    EXPECT_EQ(hashImagesBytes(QByteArray()), QStringLiteral("0000000000000000"));
}

class PortraitReplacementsTest : public ConfigFolderTest {};

TEST_F(PortraitReplacementsTest, AFileIsLookedUpByItsContent) {
    const QString original = writeFile(QStringLiteral("game/graphics/portraits/ada.png"), QByteArrayLiteral("ada's pixels"));
    const QString other = writeFile(QStringLiteral("game/graphics/portraits/other.png"), QByteArrayLiteral("other pixels"));
    Json store = Json::object();
    // The key is the real hash of the original's bytes, while the "hash" fields inside hold mere
    // "x" and "y". A lookup that succeeds has therefore gone by the key.
    store[toStd(hashImagesBytes(QByteArrayLiteral("ada's pixels")))] = {
        {"original", {{"relativePath", "graphics/portraits/ada.png"}, {"lastKnownFullPath", toStd(original)}, {"hash", "x"}}},
        {"replacement", {{"relativePath", "portraits/new.png"}, {"lastKnownFullPath", "/somewhere/new.png"}, {"hash", "y"}}}};
    writeFile(QStringLiteral("config/portrait_replacements.json"), QByteArray::fromStdString(store.dump(2)));

    // The store file has to be on disk by now, because asking for the notifier sets off the load
    // that reads it.
    auto& notifier = container->notifier(portraitReplacementsManager);
    const auto lookUp = [&notifier](const QString& file) { return waitForTask(notifier.getReplacementByPath(file)); };
    // Not loaded yet: nothing. (A busy machine may have ended the read on its worker before the
    // first look, which then finds the store loaded: there is no "before" to check.)
    if (container->read(portraitReplacementsManager).isLoading()) {
        EXPECT_FALSE(lookUp(original));
    }
    // From here on the answers depend on the store's contents, so the load must have ended first.
    waitForTask(container->future(portraitReplacementsManager));
    ASSERT_TRUE(lookUp(original));
    EXPECT_EQ(lookUp(original)->lastKnownFullPath, QStringLiteral("/somewhere/new.png"));
    // The same bytes anywhere else are the same original.
    const QString copy = writeFile(QStringLiteral("elsewhere/copy.png"), QByteArrayLiteral("ada's pixels"));
    EXPECT_EQ(lookUp(copy)->lastKnownFullPath, QStringLiteral("/somewhere/new.png"));
    EXPECT_FALSE(lookUp(other));
    // A file that cannot be read gives an empty answer, not an error.
    EXPECT_FALSE(lookUp(path(QStringLiteral("missing.png"))));
}

}  // namespace

#include "portraits/portrait_scanner.h"
#include "portraits/portraits_test_support.h"

namespace {

class PortraitReplacementsSavingTest : public PortraitsFixture {
protected:
    // The hash comes from the file's real bytes, but the 200 x 200 is fixed and not read from the
    // image, so do not test sizes on the result.
    Portrait portraitAt(const QString& file, const QString& relative) {
        QFile image(file);
        // ASSERT_TRUE cannot be used in a function that returns a value. If the file does not
        // open, the test is marked as failed and goes on with empty bytes.
        EXPECT_TRUE(image.open(QIODevice::ReadOnly));
        return Portrait::fromBytes(std::nullopt, file, relative, 200, 200, image.readAll());
    }
};

TEST_F(PortraitReplacementsSavingTest, AReplacementIsStoredAndWrittenIntoTheCompanionMod) {
    copyFixtureMod(QStringLiteral("VIC"));
    copyFixtureMod(QStringLiteral("Nexerelin"));
    startGame();
    // The companion mod must be set up before the save, or the sync has nowhere to write the list;
    // the next test takes that path.
    waitForTask(container->read(companionModManagerProvider)->fullySetUpCompanionMod(*container));
    const Portrait dude = portraitAt(mods + QStringLiteral("/VIC/graphics/portraits/vic_dude1.jpg"),
                                     QStringLiteral("graphics/portraits/vic_dude1.jpg"));
    const Portrait argent = portraitAt(mods + QStringLiteral("/Nexerelin/graphics/exerelin/portraits/argent_v3.png"),
                                       QStringLiteral("graphics/exerelin/portraits/argent_v3.png"));
    EXPECT_EQ(dude.hash, QStringLiteral("c130fe59c2c2c056"));
    waitForTask(replacements().saveReplacement(dude, argent));
    // The companion mod's list names both images by relative path, while the store below is keyed
    // by hash.
    EXPECT_EQ(replacementList(), Json::parse(R"({"replacements": [{"original": "graphics/portraits/vic_dude1.jpg",
                                                   "replacement": "graphics/exerelin/portraits/argent_v3.png"}]})"));
    EXPECT_EQ(waitForTask(replacements().getKnownReplacementRelativePaths()),
              (QSet<QString>{dude.relativePath, argent.relativePath}));
    // A copy of the original anywhere finds the replacement.
    copyTree(mods + QStringLiteral("/VIC/graphics/portraits"), path("elsewhere"));
    const std::optional<SavedPortrait> found =
        waitForTask(replacements().getReplacementByPath(path("elsewhere/vic_dude1.jpg")));
    // The optional is dereferenced next, so an empty one must stop the test.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->relativePath, argent.relativePath);
    // The store holds it under the original's hash.
    waitForTask(replacements().settingsManager().waitForPendingWrites());
    // Read from disk and not from the notifier's state, which is why the pending writes are waited
    // for first.
    const Json store =
        Json::parse(readAllBytes(configFolder() + QStringLiteral("/portrait_replacements.json")).toStdString());
    EXPECT_EQ(store["c130fe59c2c2c056"]["replacement"]["relativePath"], "graphics/exerelin/portraits/argent_v3.png");

    // Removing an original that has none still writes the list; removing this one empties it.
    const Portrait other =
        portraitAt(mods + QStringLiteral("/VIC/graphics/portraits/vic_gurl11.png"), QStringLiteral("x.png"));
    // This portrait's hash is not in the store, so there is nothing to remove: the log shows null
    // and the call still completes.
    waitForTask(replacements().removeReplacement(other));
    EXPECT_TRUE(logLines.join(QLatin1Char('\n')).contains(QStringLiteral("Replacement (removed): null")));
    waitForTask(replacements().removeReplacement(dude));
    EXPECT_EQ(replacementList(), Json::parse(R"({"replacements": []})"));
}

TEST_F(PortraitReplacementsSavingTest, WithoutTheCompanionModTheReplacementIsStoredAndTheSyncWarns) {
    startGame();
    const QString a = writeFile(QStringLiteral("a.png"), QByteArrayLiteral("a"));
    const QString b = writeFile(QStringLiteral("b.png"), QByteArrayLiteral("b"));
    waitForTask(
        replacements().saveReplacement(portraitAt(a, QStringLiteral("a.png")), portraitAt(b, QStringLiteral("b.png"))));
    // The failed sync does not undo the save: the entry stays in the store and the failure is just
    // logged.
    EXPECT_EQ(waitForTask(container->future(portraitReplacementsManager)).size(), 1);
    EXPECT_TRUE(
        logLines.join(QLatin1Char('\n')).contains(QStringLiteral("Failed to sync replacements to companion mod: ")));
}

TEST(PortraitHydrationTest, AMissingReplacementIsAPlaceholderAtItsLastPath) {
    PortraitReplacements stored;
    stored.insert(QStringLiteral("o1"),
                  {SavedPortrait{QStringLiteral("a.png"), QStringLiteral("/a.png"), QStringLiteral("o1")},
                   SavedPortrait{QStringLiteral("b.png"), QStringLiteral("/gone/b.png"), QStringLiteral("r1")}});
    stored.insert(QStringLiteral("o2"),
                  {SavedPortrait{QStringLiteral("c.png"), QStringLiteral("/c.png"), QStringLiteral("o2")},
                   SavedPortrait{QStringLiteral("d.png"), QStringLiteral("/d.png"), QStringLiteral("r2")}});
    // Two different keys meet here. The stored pairs are keyed by the original's hash, the loaded
    // portraits by their own, so "o2" leads to its replacement "r2" and then to the portrait.
    // Nothing is loaded for "r1", so "o1" has to get a placeholder.
    QHash<QString, Portrait> loaded;
    loaded.insert(QStringLiteral("r2"), Portrait{std::nullopt, QStringLiteral("/d.png"), QStringLiteral("d.png"), 150,
                                                 150, QStringLiteral("r2"), 20000});
    const QHash<QString, Portrait> resolved = hydrateToPortraitMap(stored, loaded, false);
    // The loaded portrait's 150 tells it apart from a placeholder, which is 100 x 100, and from
    // the default value() returns for an absent key.
    EXPECT_EQ(resolved.value(QStringLiteral("o2")).width, 150);
    const Portrait placeholder = resolved.value(QStringLiteral("o1"));
    EXPECT_EQ(placeholder.imageFile, QStringLiteral("/gone/b.png"));
    EXPECT_EQ(placeholder.width, 100);
    EXPECT_EQ(placeholder.height, 100);
    // The placeholder keeps the replacement's hash, not the original's, so it still stands for the
    // same missing image.
    EXPECT_EQ(placeholder.hash, QStringLiteral("r1"));
}

}  // namespace
