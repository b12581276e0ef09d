/*
 * Checks which mod folders are preselected for deletion and what deleting one does on disk and to
 * the loaded mod list. The fixture provides a mods folder and a trash of the test's own; a test
 * writes its variants there, calls start() to load them, then deletes through deleteAndReload and
 * compares the outcome, the folders, the trash and the list. The deletion moves a folder to the
 * trash or leaves it in place, and it refuses paths that are not a mod's own folder inside the
 * mods folder.
 */
#include "mod_manager/mod_folder_deletion.h"

#include "mod_manager/mod_folder_deletion_test_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>

namespace {

class ModFolderDeletion : public ModFolderDeletionFixture {
protected:
    // Waits for the whole task, reload included, so that folderNames() read after it shows the new
    // list.
    ModFolderDeletionResult deleteAndReload(const QString& folder) {
        return waitForTask(deleteModFolderAndReload(*container, folder));
    }
};

TEST_F(ModFolderDeletion, SelectionStartsWithTheVariantsNotEnabledUnlessAllOrNoneAre) {
    addVariant(QStringLiteral("solo"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("solo"), QStringLiteral("1.0")));
    addVariant(QStringLiteral("alpha-1.0"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("alpha"), QStringLiteral("1.0")));
    addVariant(QStringLiteral("alpha-0.9"), QStringLiteral("mod_info.json.disabled"),
               modInfo(QStringLiteral("alpha"), QStringLiteral("0.9")));
    addVariant(QStringLiteral("alpha-0.8"), QStringLiteral("mod_info.json.disabled"),
               modInfo(QStringLiteral("alpha"), QStringLiteral("0.8")));
    // This mod has an active marker file, but its id is not in the list written next, so it counts
    // as not enabled. Both the marker and the id have to be in place.
    addVariant(QStringLiteral("off"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("off"), QStringLiteral("2")));
    writeEnabledMods({QStringLiteral("solo"), QStringLiteral("alpha")});
    start();
    const QList<Mod> mods = currentMods();

    // One enabled variant alone is selected.
    const ModVariant solo = variantOf(QStringLiteral("solo"), QStringLiteral("1.0"));
    EXPECT_EQ(initialModFolderDeletionSelection({solo}, mods), QStringList{solo.modFolder});

    // An enabled and two disabled versions: only the disabled two.
    const QList<ModVariant> alpha{variantOf(QStringLiteral("alpha"), QStringLiteral("1.0")),
                                  variantOf(QStringLiteral("alpha"), QStringLiteral("0.9")),
                                  variantOf(QStringLiteral("alpha"), QStringLiteral("0.8"))};
    // The selection keeps the order of the variants passed in, so 0.9 comes before 0.8 here.
    EXPECT_EQ(initialModFolderDeletionSelection(alpha, mods), (QStringList{alpha[1].modFolder, alpha[2].modFolder}));

    // None enabled: all of them.
    const QList<ModVariant> disabled{alpha[1], variantOf(QStringLiteral("off"), QStringLiteral("2"))};
    EXPECT_EQ(initialModFolderDeletionSelection(disabled, mods), (QStringList{disabled[0].modFolder, disabled[1].modFolder}));
    EXPECT_TRUE(initialModFolderDeletionSelection({}, mods).isEmpty());
}

TEST_F(ModFolderDeletion, OneOfTwoCopiesOfAVersionGoesToTheTrashAndTheListReloads) {
    addVariant(QStringLiteral("beta"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("beta"), QStringLiteral("1.0")));
    addVariant(QStringLiteral("beta copy"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("beta"), QStringLiteral("1.0")));
    start();
    // Both folders have to be loaded as variants first, otherwise the later checks would not show
    // that one of the two was left alone.
    ASSERT_EQ(folderNames(), (QStringList{QStringLiteral("beta"), QStringLiteral("beta copy")}));
    // The copies share a zuliId but are two folders: two selectable rows.
    const QStringList selection = initialModFolderDeletionSelection(variants(), currentMods());
    ASSERT_EQ(selection.size(), 2);

    const ModFolderDeletionResult result = deleteAndReload(mods + QStringLiteral("/beta copy"));
    EXPECT_EQ(result.outcome, ModFolderDeletionOutcome::movedToTrash);
    EXPECT_EQ(trashed(), QStringList{QStringLiteral("beta copy")});
    EXPECT_FALSE(exists(QStringLiteral("beta copy")));
    EXPECT_TRUE(exists(QStringLiteral("beta/mod_info.json")));
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("beta")});
}

TEST_F(ModFolderDeletion, TheModsFolderAndLinksLeadingOutAreRefusedAndNothingMoves) {
    addVariant(QStringLiteral("gamma"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("gamma"), QStringLiteral("1")));
    // This lies outside the mods folder and can be reached from inside it only through the link
    // made next, so a deletion that followed the link would take it away.
    writeFile(QStringLiteral("elsewhere/keep.txt"), "precious");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), mods + QStringLiteral("/out-link")));
    ASSERT_TRUE(QFile::link(mods, mods + QStringLiteral("/mods-link")));
    start();
    // Taken after start(), so that files written while loading do not count as a change.
    const auto before = snapshot();

    // The mods folder is named in three ways, plain, with a trailing slash and through "..", so
    // comparing path texts would not be enough. The links resolve to a folder outside and to the
    // mods folder itself, and the game folder is its parent.
    for (const QString& folder : {mods, mods + QStringLiteral("/"), game + QStringLiteral("/mods/../mods"),
                                  mods + QStringLiteral("/out-link"), mods + QStringLiteral("/mods-link"), game}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(deleteAndReload(folder).outcome, ModFolderDeletionOutcome::refused);
    }
    EXPECT_EQ(snapshot(), before);
    // The link itself must survive as a link, and what it points to must keep its content.
    EXPECT_TRUE(QFileInfo(mods + QStringLiteral("/out-link")).isSymLink());
    EXPECT_EQ(readAllBytes(path(QStringLiteral("elsewhere/keep.txt"))), QByteArray("precious"));
    EXPECT_TRUE(trashed().isEmpty());
}

TEST_F(ModFolderDeletion, AFolderAlreadyGoneIsSkippedAndTheListStillReloads) {
    addVariant(QStringLiteral("delta"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("delta"), QStringLiteral("1")));
    start();
    // With automatic reloading on, the list could notice the removal by itself. Switched off, it
    // still holds "delta" until the deletion reloads it, so the empty list at the end proves that
    // the reload comes from there.
    container->notifier(ModState::modVariants).shouldAutomaticallyReloadOnFilesChanged = false;
    ASSERT_TRUE(QDir(mods + QStringLiteral("/delta")).removeRecursively());
    // Makes sure that the list is out of date before the deletion is called.
    ASSERT_EQ(folderNames(), QStringList{QStringLiteral("delta")});

    EXPECT_EQ(deleteAndReload(mods + QStringLiteral("/delta")).outcome, ModFolderDeletionOutcome::alreadyGone);
    EXPECT_TRUE(folderNames().isEmpty());
    EXPECT_TRUE(trashed().isEmpty());
}

TEST_F(ModFolderDeletion, ATrashThatRefusesKeepsTheFolderAndSaysWhy) {
    addVariant(QStringLiteral("eps"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("eps"), QStringLiteral("1")));
    start();
    makeTheTrashRefuse();

    const ModFolderDeletionResult result = deleteAndReload(mods + QStringLiteral("/eps"));
    EXPECT_EQ(result.outcome, ModFolderDeletionOutcome::failed);
    EXPECT_FALSE(result.error.isEmpty());
    // A refusal by the trash must not turn into a permanent removal: the marker is still on disk
    // and the mod still in the list.
    EXPECT_TRUE(exists(QStringLiteral("eps/mod_info.json")));
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("eps")});
}

TEST_F(ModFolderDeletion, WithoutAModsFolderTheDeletionFails) {
    // start() is not called here. The task throws in this case, instead of returning a result with
    // the outcome "failed" as it does when the trash refuses.
    EXPECT_THROW(waitForTask(deleteModFolderAndReload(*container, mods + QStringLiteral("/x"))), HalyxException);
}

}  // namespace
