/*
 * Runs the tips notifier against mod folders on disk and checks that three records agree: the
 * mods' tips files, the store of hidden keys and the list in memory. Hiding sets an entry's weight
 * to 0, saves the old weight in the same entry and adds the tip's key to the store; restoring
 * reverses this. Mod files have to be in place before `start()`, and a hide or restore is waited
 * for before its files are checked. Entries are written as text=weight/original weight, with a
 * hyphen for no original weight.
 */
#include "tips/tips_notifier.h"

#include "tips/tips_test_support.h"
#include "utils/files/file_helpers.h"
#include "utils/store/atomic_write.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

class TipsNotifierTest : public TipsFixture {};

// With nothing to load, even the store file must not be created, and the log stays free of tips
// messages.
TEST_F(TipsNotifierTest, NoModsTouchesNeitherFilesNorStore) {
    start();
    EXPECT_TRUE(loaded().isEmpty());
    EXPECT_FALSE(QFile::exists(storeFile()));
    EXPECT_EQ(countLogLines(QStringLiteral("Loading tips...")), 0);
    EXPECT_EQ(countLogLines(QStringLiteral("previously deleted tips")), 0);
}

// Loading on its own must leave mod files untouched. The only file it creates here is the store,
// holding an empty object.
TEST_F(TipsNotifierTest, LoadsTipsOfTheRealModsAndCreatesAnEmptyStore) {
    for (const char* mod : {"VIC", "Nexerelin", "LazyLib"}) {
        copyTree(fixturePath(QStringLiteral("mods/") + QLatin1String(mod)),
                 mods + QLatin1Char('/') + QLatin1String(mod));
    }
    // The bytes are taken before the start, so any rewrite would show, even one that kept the tips
    // but changed the layout.
    const QByteArray vicBefore = tipsBytes("VIC");
    const QByteArray nexBefore = tipsBytes("Nexerelin");
    start();
    const QList<ModTip> list = loaded();
    // VIC brings 9 tips and Nexerelin 13, which makes 22, so LazyLib adds none.
    EXPECT_EQ(list.size(), 22);
    for (const ModTip& tip : list) {
        ASSERT_EQ(tip.variants.size(), 1);
        EXPECT_EQ(tip.tipFile, tipsFileOf(tip.variants.first()));
    }
    EXPECT_TRUE(tips().getHidden(list).isEmpty());
    EXPECT_EQ(storedOnDisk(), QStringList());
    EXPECT_EQ(readAllBytes(storeFile()), QByteArray("{}"));
    EXPECT_EQ(tipsBytes("VIC"), vicBefore);
    EXPECT_EQ(tipsBytes("Nexerelin"), nexBefore);
    EXPECT_FALSE(QFile::exists(tipsFile("VIC") + ".bak"));
}

// A text shared by two versions of one mod is a single tip with two variants, so one hide has to
// reach both files. Each file keeps its own weight: "Shared" becomes 0/1 in the first and 0/3 in
// the second, and "Only one" stays as it was.
TEST_F(TipsNotifierTest, OneTextOfTwoVariantsIsOneTipAndHidingRewritesBothFiles) {
    addTipsVariant("Alpha-1", "alpha", "1.0", R"({"tips": ["Shared", {"freq": 2, "tip": "Only one"}]})");
    addTipsVariant("Alpha-2", "alpha", "2.0", R"({"tips": [{"freq": "3", "tip": "Shared"}]})");
    start();
    const QList<ModTip> list = loaded();
    ASSERT_EQ(list.size(), 2);
    const ModTip shared = tipWithText(list, "Shared");
    ASSERT_EQ(shared.variants.size(), 2);
    // `tipFile` names the first variant's file alone, so it is not enough to tell which files a
    // hide must rewrite.
    EXPECT_EQ(shared.tipFile, shared.variants.first().modFolder + QStringLiteral("/data/strings/tips.json"));

    const TipsWriteOutcome outcome = waitForTask(tips().hideTips({shared}));
    EXPECT_TRUE(outcome.failedFiles.isEmpty());
    EXPECT_EQ(entries("Alpha-1"), (QStringList{"Shared=0/1", "Only one=2/-"}));
    EXPECT_EQ(entries("Alpha-2"), (QStringList{"Shared=0/3"}));
    // One key serves both versions, because it is built from the mod id and the text and not from
    // the folder.
    EXPECT_EQ(storedOnDisk(), QStringList{tipKey("alpha", shared.tipObj)});
    const QList<ModTip> after = currentTips();
    // The hidden tip equals the one loaded earlier although its weight has changed, so the weight
    // needs the separate check that follows.
    EXPECT_EQ(tips().getHidden(after), QList<ModTip>{shared});
    EXPECT_EQ(tipWithText(after, "Shared").tipObj.freq, QStringLiteral("0"));
    // The first state of each file is kept beside it.
    EXPECT_EQ(readAllBytes(tipsFile("Alpha-2") + ".bak"), QByteArray(R"({"tips": [{"freq": "3", "tip": "Shared"}]})"));
}

// A text repeated within one file lists the same folder twice among the variants. Both entries are
// hidden and both get their own weight back, 1 and 4, instead of sharing one.
TEST_F(TipsNotifierTest, OneTextTwiceInAFileIsHiddenInBothEntries) {
    addTipsVariant("Beta", "beta", "1.0", R"({"tips": ["Twice", "Other", {"freq": 4, "tip": "Twice"}]})");
    start();
    const QList<ModTip> list = loaded();
    ASSERT_EQ(list.size(), 2);
    const ModTip twice = tipWithText(list, "Twice");
    EXPECT_EQ(twice.variants.size(), 2);
    EXPECT_EQ(twice.variants[0].modFolder, twice.variants[1].modFolder);
    waitForTask(tips().hideTips({twice}));
    EXPECT_EQ(entries("Beta"), (QStringList{"Twice=0/1", "Other=1/-", "Twice=0/4"}));
    waitForTask(tips().unhideTips({twice}));
    EXPECT_EQ(entries("Beta"), (QStringList{"Twice=1/-", "Other=1/-", "Twice=4/-"}));
}

TEST_F(TipsNotifierTest, RestoringAfterARestartGivesBackTheAuthorsWeight) {
    addTipsVariant("Gamma", "gamma", "1.0", R"({"tips": [{"freq": 3, "tip": "Weighty"}, "Plain"]})");
    start();
    waitForTask(tips().hideTips({tipWithText(loaded(), "Weighty")}));
    // A second hide keeps the first backup and the weight from before the first.
    const QByteArray backup = readAllBytes(tipsFile("Gamma") + ".bak");
    // This tip already has weight 0. Saving that as the original weight would lose the 3 for good,
    // so the entry has to stay at 0/3.
    waitForTask(tips().hideTips({tipWithText(loaded(), "Weighty")}));
    EXPECT_EQ(readAllBytes(tipsFile("Gamma") + ".bak"), backup);
    EXPECT_EQ(entries("Gamma"), (QStringList{"Weighty=0/3", "Plain=1/-"}));

    // After a restart only the disk is left: the store says that the tip is hidden, and the entry
    // in the mod's file says which weight to give back.
    restart();
    const QList<ModTip> list = loaded();
    EXPECT_EQ(freqs(tips().getHidden(list)), QStringList{"Weighty=0"});
    waitForTask(tips().unhideTips({tipWithText(list, "Weighty")}));
    EXPECT_EQ(entries("Gamma"), (QStringList{"Weighty=3/-", "Plain=1/-"}));
    EXPECT_EQ(storedOnDisk(), QStringList());
    EXPECT_EQ(freqs(currentTips()), (QStringList{"Weighty=3", "Plain=1"}));
}

// Weight 0 alone does not make a tip hidden; its key must be in the store as well. Hiding gives
// 0/0, which records that the author's own weight was 0, and restoring goes back to 0 with no
// original weight.
TEST_F(TipsNotifierTest, AnAuthorsZeroIsNotHiddenUntilTheUserHidesIt) {
    addTipsVariant("Delta", "delta", "1.0", R"({"tips": [{"freq": 0, "tip": "Never"}]})");
    start();
    const QList<ModTip> list = loaded();
    EXPECT_TRUE(tips().getHidden(list).isEmpty());
    waitForTask(tips().hideTips(list));
    EXPECT_EQ(entries("Delta"), QStringList{"Never=0/0"});
    EXPECT_EQ(tips().getHidden(currentTips()).size(), 1);
    waitForTask(tips().unhideTips(list));
    EXPECT_EQ(entries("Delta"), QStringList{"Never=0/-"});
}

// A replaced file has lost its zero weights, but the stored key outlives the update. The next load
// finds the key and hides the text again in both folders, saving the weights 1 and 5 found in the
// new files.
TEST_F(TipsNotifierTest, AnUpdateThatBringsAFreshFileGetsTheStoredTipsHiddenAgain) {
    addTipsVariant("Eps-1", "eps", "1.0", R"({"tips": ["Old news", "Keep"]})");
    start();
    waitForTask(tips().hideTips({tipWithText(loaded(), "Old news")}));
    ASSERT_EQ(storedOnDisk().size(), 1);

    // The update replaces the folder's file in place, and a new version arrives beside it.
    writeTips("Eps-1", R"({"tips": ["Old news", "Keep"]})");
    // The old backup goes too, as it would if the whole folder had been replaced.
    QFile::remove(tipsFile("Eps-1") + ".bak");
    addTipsVariant("Eps-2", "eps", "2.0", R"({"tips": [{"freq": 5, "tip": "Old news"}, "New"]})");
    reloadMods();
    // The reload finishes later, and until then the old list of two tips may still be read.
    // Waiting for three tips, with two variants for "Old news", makes sure that the new list is in
    // place.
    ASSERT_TRUE(waitUntil([&] {
        const auto& value = container->read(AppState::tipsProvider);
        return !value.isLoading() && value.hasValue() && value.valueOrNull()->size() == 3 &&
               tipWithText(*value.valueOrNull(), "Old news").variants.size() == 2;
    }));
    EXPECT_EQ(entries("Eps-1"), (QStringList{"Old news=0/1", "Keep=1/-"}));
    EXPECT_EQ(entries("Eps-2"), (QStringList{"Old news=0/5", "New=1/-"}));
    // The new folder was rewritten during the load, so its original file has been backed up just
    // as for a hide by the user.
    EXPECT_TRUE(QFile::exists(tipsFile("Eps-2") + ".bak"));
    EXPECT_EQ(freqs(tips().getHidden(currentTips())), QStringList{"Old news=0"});
}

// A key that matches no loaded tip causes no rewrite and is not cleaned out. It must also survive
// when a later hide adds another key to the store.
TEST_F(TipsNotifierTest, AStoredKeyWhoseModIsGoneStaysAndHidesNothing) {
    writeFile(QStringLiteral("config/halyx_removed_tip_hashcodes-v1.json"), R"({"gone-1234": true})");
    addTipsVariant("Zed", "zed", "1.0", R"({"tips": ["Z"]})");
    const QByteArray before = tipsBytes("Zed");
    start();
    EXPECT_EQ(freqs(loaded()), QStringList{"Z=1"});
    EXPECT_EQ(tipsBytes("Zed"), before);
    waitForTask(tips().hideTips({tipWithText(loaded(), "Z")}));
    // The key can be built from a tip without a weight, because the id and the text are all that
    // goes into it.
    EXPECT_EQ(storedOnDisk(), (QStringList{"gone-1234", tipKey("zed", Tip{{}, QStringLiteral("Z"), {}})}));
}

// One file's failure must not stop the others: Theta is still hidden, and the outcome names Eta
// alone. Eta's content has a comment and loose syntax that encoding would drop, so equal bytes
// show that it was not rewritten.
TEST_F(TipsNotifierTest, AFailedRewriteLeavesTheFileWholeAndSaysSo) {
    addTipsVariant("Eta", "eta", "1.0", "{ tips: [ \"E\", # mine\n ] }");
    addTipsVariant("Theta", "theta", "1.0", R"({"tips": ["T"]})");
    const QByteArray before = tipsBytes("Eta");
    start();
    const QList<ModTip> list = loaded();
    tips().setFileWriter([this](const QString& file, const QByteArray& bytes) {
        // Throws before anything is written, and for one file only. Other files go through the
        // real atomic write.
        if (file == tipsFile("Eta")) throw HalyxException(QStringLiteral("injected failure"));
        writeFileAtomically(file, bytes);
    });
    const TipsWriteOutcome outcome = waitForTask(tips().hideTips(list));
    EXPECT_EQ(outcome.failedFiles, QStringList{tipsFile("Eta")});
    EXPECT_EQ(tipsBytes("Eta"), before);
    EXPECT_EQ(entries("Theta"), QStringList{"T=0/1"});
    EXPECT_GE(countLogLines(QStringLiteral("Error deleting tips")), 1);
}

TEST_F(TipsNotifierTest, AReadOnlyFolderLeavesTheFileAndNoTemporaryFile) {
    // A process that may override permission bits, such as one run by root, could write into the
    // folder anyway, and the failure expected below would not happen.
    if (rerunWithoutPermissionOverrides()) return;
    addTipsVariant("Iota", "iota", "1.0", R"({"tips": ["I"]})");
    const QString folder = mods + QStringLiteral("/Iota/data/strings");
    // The backup exists already, so only the rewrite needs the folder.
    writeFile(QStringLiteral("Starsector/mods/Iota/data/strings/tips.json.bak"), "old");
    const QByteArray before = tipsBytes("Iota");
    start();
    const QList<ModTip> list = loaded();
    // Read and execute rights still let the folder be listed and its files opened, but nothing can
    // be created or renamed in it.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const TipsWriteOutcome outcome = waitForTask(tips().hideTips(list));
    // Write access comes back before the checks, so that the folder can be removed afterwards even
    // if one of them fails.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(outcome.failedFiles, QStringList{tipsFile("Iota")});
    EXPECT_EQ(tipsBytes("Iota"), before);
    // Hidden files are listed too, so that a leftover temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"tips.json", "tips.json.bak"}));
}

// The restore is started while the hide may still be running, yet the result must be as if they
// ran one after the other. K1 is back at weight 2 with no original weight, K2 stays at 0/1, and
// only K2's key is stored.
TEST_F(TipsNotifierTest, HideAndRestoreBackToBackLeaveStoreAndFilesConsistent) {
    addTipsVariant("Kappa", "kappa", "1.0", R"({"tips": [{"freq": 2, "tip": "K1"}, "K2"]})");
    start();
    const QList<ModTip> list = loaded();
    const ModTip k1 = tipWithText(list, "K1");
    const ModTip k2 = tipWithText(list, "K2");
    auto hideBoth = tips().hideTips({k1, k2});
    auto restoreOne = tips().unhideTips({k1});
    waitForTask(std::move(hideBoth));
    waitForTask(std::move(restoreOne));
    EXPECT_EQ(entries("Kappa"), (QStringList{"K1=2/-", "K2=0/1"}));
    EXPECT_EQ(storedOnDisk(), QStringList{tipKey("kappa", k2.tipObj)});
    // The list in memory has to match the files too, without a reload in between.
    const QList<ModTip> after = currentTips();
    EXPECT_EQ(freqs(after), (QStringList{"K1=2", "K2=0"}));
    EXPECT_EQ(tips().getHidden(after), QList<ModTip>{k2});
}

}  // namespace
