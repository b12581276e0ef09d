/*
 * The tests install real archives into a temporary game folder and compare the folders, files and
 * trash that result. The usual path is scan() to get the mod and its install source,
 * setUpNewHighestModVersionFolder() to choose the folder name and rename an older version where
 * the setting asks for it, then installMod() to write the files. Failures inside installMod() come
 * back in InstallModResult::err, so the tests check that field before looking at the disk. Rules
 * for names and paths that need no install are tested at the end.
 */
#include "mod_manager/install/mod_installer.h"

#include "compression/archive_by_signature.h"
#include "halyx/state/mod_state.h"
#include "mod_manager/install/batch_pre_scanner.h"
#include "mod_manager/install/install_test_support.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>

namespace {

class ModInstallerTest : public InstallFixture {
protected:
    // The first mod the scan of `source` finds, with the entry that holds its install source.
    std::shared_ptr<BatchEntry> scan(const QString& source) {
        // The scanner fills this entry in place. Callers keep it while installing, because the
        // install source, the file paths and the mod list are all read from it.
        auto entry = std::make_shared<BatchEntry>();
        entry->source = source;
        const auto archive = waitForTask(container.future(archiveProvider));
        // If the state has no variants yet, the scanner gets an empty list, as with a mods folder
        // that holds nothing.
        BatchPreScanner scanner(archive, container.read(ModState::modVariants).hasValue()
                                             ? *container.read(ModState::modVariants).valueOrNull()
                                             : QList<ModVariant>());
        waitForTask(scanner.scanArchive(entry));
        // ASSERT macros need a function that returns void, so this check is a non-fatal one that
        // prints the scan's own error message.
        EXPECT_EQ(entry->status, BatchEntryStatus::scanned) << entry->errorMessage.value_or(QString()).toStdString();
        return entry;
    }
    // Sets up the folder name and installs the first mod of the source, as the batch does.
    InstallModResult install(const QString& source, FolderNamingSetting naming) {
        const auto entry = scan(source);
        const ExtractedModInfo mod = entry->scanResult->mods.first();
        ModInstaller installer(container);
        const QList<Mod> mods = loadMods();
        // This has to finish before installMod(): it may rename the existing folder, and the name
        // it returns is the one the new version is written to. With an existing "MyMod" 1.0, a new
        // 2.0 and the keep-highest-name setting, the old folder becomes "MyMod-1.0" and "MyMod" is
        // returned.
        const QString name = waitForTask(
            installer.setUpNewHighestModVersionFolder(mod.modInfo, folderNameHint(mod), naming, mods, modsFolder));
        // The two empty arguments are the phase and progress callbacks, which these tests do not
        // need.
        return waitForTask(installer.installMod(mod, mods, entry->scanResult->filePaths, entry->installSource,
                                                modsFolder, name, {}, {}));
    }
    QString readme(const QString& folder) const {
        QFile file(modsFolder + u'/' + folder + QStringLiteral("/data/readme.txt"));
        // A missing file yields a marker text, so a comparison fails with a readable mismatch that
        // shows the absence.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("(missing)");
    }
    QString zippedMod(const QString& id, const QString& version) {
        // The mod is staged at the same place for each version, so the archive has to be packed
        // before the next version is staged. The version in the archive's name keeps the archives
        // apart.
        stageMod(QStringLiteral("src/MyMod"), id, version);
        const QString archive = path(QStringLiteral("MyMod-") + version + QStringLiteral(".zip"));
        packArchive(path(QStringLiteral("src")), archive, {QStringLiteral("MyMod")});
        return archive;
    }
};

TEST_F(ModInstallerTest, FolderNamingSettingsPlaceTheNewAndTheOldVersion) {
    struct Case {
        const char* label;
        FolderNamingSetting naming;
        const char* existingFolder;  // holds mymod 1.0; none when empty
        const char* newVersion;
        // folder -> version its files belong to, for every folder afterwards
        QList<std::pair<QString, QString>> expected;
    };
    // The version decides who gets the plain name under doNotChangeNameForHighestVersion: 2.0
    // takes "MyMod" from 1.0, while 0.9 has to use "MyMod-0.9". Under doNotChangeNamesEver the old
    // folder stays put, so the new one moves on to "MyMod (2)".
    const QList<Case> cases = {
        {"versioned",
         FolderNamingSetting::allFoldersVersioned,
         "MyMod",
         "2.0",
         {{"MyMod", "1.0"}, {"MyMod-2.0", "2.0"}}},
        {"keep highest name, new is higher",
         FolderNamingSetting::doNotChangeNameForHighestVersion,
         "MyMod",
         "2.0",
         {{"MyMod", "2.0"}, {"MyMod-1.0", "1.0"}}},
        {"keep highest name, new is lower",
         FolderNamingSetting::doNotChangeNameForHighestVersion,
         "MyMod",
         "0.9",
         {{"MyMod", "1.0"}, {"MyMod-0.9", "0.9"}}},
        {"keep highest name, old already versioned",
         FolderNamingSetting::doNotChangeNameForHighestVersion,
         "MyMod-1.0",
         "2.0",
         {{"MyMod", "2.0"}, {"MyMod-1.0", "1.0"}}},
        {"keep highest name, first install",
         FolderNamingSetting::doNotChangeNameForHighestVersion,
         "",
         "2.0",
         {{"MyMod", "2.0"}}},
        {"never rename, name taken by the old version",
         FolderNamingSetting::doNotChangeNamesEver,
         "MyMod",
         "2.0",
         {{"MyMod", "1.0"}, {"MyMod (2)", "2.0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // All cases share one fixture, so the mods folder and the staged sources are cleared
        // first. Otherwise folders of an earlier case would show up in the final listing. The
        // enabled mods file lies in the mods folder and has to be written again.
        QDir(modsFolder).removeRecursively();
        QDir(path(QStringLiteral("src"))).removeRecursively();
        QDir().mkpath(modsFolder);
        writeFile(QStringLiteral("Starsector/mods/enabled_mods.json"), R"({"enabledMods": []})");
        // An empty string starts with its terminating zero, so the first-install case skips this
        // step.
        if (*c.existingFolder)
            installMod(QLatin1String(c.existingFolder), QStringLiteral("MyMod"), QStringLiteral("1.0"));

        const InstallModResult result =
            install(zippedMod(QStringLiteral("MyMod"), QLatin1String(c.newVersion)), c.naming);
        ASSERT_FALSE(result.err) << exceptionText(result.err).toStdString();

        QStringList expectedFolders;
        for (const auto& [folder, version] : c.expected) {
            expectedFolders << folder;
            EXPECT_EQ(readme(folder), QStringLiteral("MyMod ") + version) << folder.toStdString();
        }
        // Both lists have to be in the same order. Comparing the whole listing also catches extra
        // folders, such as one left behind by the install.
        expectedFolders.sort();
        EXPECT_EQ(modsFolderEntries(), expectedFolders);
    }
}

TEST_F(ModInstallerTest, ANewVersionOfAnEnabledModArrivesDisabledAndOnlyItsOwnFolderIsInstalled) {
    installMod(QStringLiteral("MyMod-1.0"), QStringLiteral("MyMod"), QStringLiteral("1.0"));
    enableInGame({QStringLiteral("MyMod")});
    // The mod lies in pack/MyMod; the pack's other files are not part of it.
    stageMod(QStringLiteral("src/pack/MyMod"), QStringLiteral("MyMod"), QStringLiteral("2.0"));
    writeFile(QStringLiteral("src/pack/README-pack.txt"), "not part of the mod");
    const QString archive = path(QStringLiteral("pack.7z"));
    packArchive(path(QStringLiteral("src")), archive, {QStringLiteral("pack")}, QStringLiteral("7z"));

    const InstallModResult result = install(archive, FolderNamingSetting::allFoldersVersioned);
    ASSERT_FALSE(result.err) << exceptionText(result.err).toStdString();
    // The folder is named after the mod's own folder inside the pack plus its version, not after
    // the archive.
    EXPECT_EQ(result.installedFolder, modsFolder + QStringLiteral("/MyMod-2.0"));
    // Both versions share the id that is enabled in the game, so the new one is told apart by the
    // file name: its mod_info carries ".disabled" while 1.0 keeps the plain name.
    EXPECT_TRUE(hasFile(QStringLiteral("MyMod-2.0/mod_info.json.disabled")));
    EXPECT_FALSE(hasFile(QStringLiteral("MyMod-2.0/mod_info.json")));
    EXPECT_TRUE(hasFile(QStringLiteral("MyMod-2.0/data/readme.txt")));
    EXPECT_FALSE(hasFile(QStringLiteral("MyMod-2.0/README-pack.txt")));
    EXPECT_TRUE(hasFile(QStringLiteral("MyMod-1.0/mod_info.json")));
    EXPECT_EQ(modsFolderEntries(), (QStringList{QStringLiteral("MyMod-1.0"), QStringLiteral("MyMod-2.0")}));
}

TEST_F(ModInstallerTest, RetentionKeepsTheNewestVersionsAndTrashesTheRest) {
    // The limit includes the version being installed: with 1.0, 1.1 and 1.2 present, adding 1.3
    // leaves 1.2 and 1.3 and sends the two oldest to the trash.
    changeSettings([](Settings& settings) { settings.keepLastNVersions = 2; });
    for (const char* version : {"1.0", "1.1", "1.2"}) {
        installMod(QStringLiteral("MyMod-") + QLatin1String(version), QStringLiteral("MyMod"), QLatin1String(version),
                   true);
    }
    const InstallModResult result =
        install(zippedMod(QStringLiteral("MyMod"), QStringLiteral("1.3")), FolderNamingSetting::allFoldersVersioned);
    ASSERT_FALSE(result.err) << exceptionText(result.err).toStdString();
    EXPECT_EQ(modsFolderEntries(), (QStringList{QStringLiteral("MyMod-1.2"), QStringLiteral("MyMod-1.3")}));
    EXPECT_EQ(trashedNames(), (QStringList{QStringLiteral("MyMod-1.0"), QStringLiteral("MyMod-1.1")}));
    // The loaded state has to agree with the disk after the clean-up, or it would still offer
    // variants whose folders are in the trash.
    QStringList inState;
    for (const ModVariant& variant : *container.read(ModState::modVariants).valueOrNull()) {
        inState << QFileInfo(variant.modFolder).fileName();
    }
    inState.sort();
    EXPECT_EQ(inState, (QStringList{QStringLiteral("MyMod-1.2"), QStringLiteral("MyMod-1.3")}));
}

TEST_F(ModInstallerTest, TheDryRunOverAllModsListsWhatWouldGoAndRemovesNothing) {
    for (const char* version : {"1.0", "2.0", "3.0"}) {
        installMod(QStringLiteral("A-") + QLatin1String(version), QStringLiteral("a"), QLatin1String(version), true);
    }
    installMod(QStringLiteral("B-1.0"), QStringLiteral("b"), QStringLiteral("1.0"));
    loadMods();
    ModInstaller installer(container);
    EXPECT_TRUE(waitForTask(installer.cleanUpAllModVariantsBasedOnRetainSetting()).isEmpty());  // no limit set

    // The limit applies to each mod id separately. Of "a" just 3.0 would stay, so 1.0 and 2.0 are
    // listed, while the single version of "b" is its newest and is not.
    changeSettings([](Settings& settings) { settings.keepLastNVersions = 1; });
    const QList<ModVariant> wouldGo = waitForTask(installer.cleanUpAllModVariantsBasedOnRetainSetting());
    QStringList names;
    for (const ModVariant& variant : wouldGo) names << QFileInfo(variant.modFolder).fileName();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("A-1.0"), QStringLiteral("A-2.0")}));
    EXPECT_EQ(modsFolderEntries().size(), 4);
    EXPECT_TRUE(trashedNames().isEmpty());

    // Keeping none is refused rather than removing every version.
    changeSettings([](Settings& settings) { settings.keepLastNVersions = 0; });
    EXPECT_TRUE(
        waitForTask(installer.cleanUpModVariantsBasedOnRetainSetting(QStringLiteral("a"), {}, false)).isEmpty());
    EXPECT_EQ(modsFolderEntries().size(), 4);
}

TEST_F(ModInstallerTest, AFailureMidInstallLeavesNoHalfFolderAndTheOldVersionUntouched) {
    installMod(QStringLiteral("MyMod"), QStringLiteral("MyMod"), QStringLiteral("1.0"));
    enableInGame({QStringLiteral("MyMod")});
    // The scan of this archive still succeeds, as scan() checks, and the damage shows when the
    // files are extracted. That puts the failure inside installMod().
    const QString archive = corruptArchive(QStringLiteral("MyMod"), QStringLiteral("2.0"));

    // Neither setting renames the existing folder beforehand, so the old version can be expected
    // under "MyMod" both times. The second round also starts from whatever the first failure left.
    for (FolderNamingSetting naming :
         {FolderNamingSetting::allFoldersVersioned, FolderNamingSetting::doNotChangeNamesEver}) {
        const InstallModResult result = install(archive, naming);
        ASSERT_TRUE(result.err);
        EXPECT_TRUE(exceptionText(result.err).contains(QStringLiteral("7z extraction failed")))
            << exceptionText(result.err).toStdString();
        EXPECT_EQ(modsFolderEntries(), QStringList{QStringLiteral("MyMod")});
        EXPECT_EQ(readme(QStringLiteral("MyMod")), QStringLiteral("MyMod 1.0"));
        EXPECT_TRUE(hasFile(QStringLiteral("MyMod/mod_info.json")));
    }
}

TEST_F(ModInstallerTest, AFolderNameThatIsNotOneFolderBelowTheModsFolderIsRefusedBeforeAnythingIsWritten) {
    installMod(QStringLiteral("MyMod"), QStringLiteral("MyMod"), QStringLiteral("1.0"));
    // One valid scan serves all names. They go straight to installMod() without the set-up step,
    // so it is installMod() itself that has to refuse them.
    const auto entry = scan(zippedMod(QStringLiteral("MyMod"), QStringLiteral("2.0")));
    const ExtractedModInfo mod = entry->scanResult->mods.first();
    const QList<Mod> mods = loadMods();
    // Every file of the game folder with its bytes: nothing may appear, change or go.
    const auto gameFiles = [this] {
        QMap<QString, QByteArray> files;
        // Hidden entries are included because staging folders start with a dot and would otherwise
        // go unnoticed.
        QDirIterator it(gameFolder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile content(file);
            // Opening a directory as a file fails, so folders are recorded with the marker. An
            // empty folder that appears therefore changes the map too.
            files.insert(QDir(gameFolder).relativeFilePath(file),
                         content.open(QIODevice::ReadOnly) ? content.readAll() : QByteArray("(folder)"));
        }
        return files;
    };
    const auto before = gameFiles();
    ModInstaller installer(container);
    // The empty name and "." mean the mods folder itself, ".." its parent, "../Outside" a place
    // beside it, and the last two a folder two levels down. The backslash counts as a separator on
    // Windows.
    for (const QString& name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../Outside"),
                                QStringLiteral("Pack/MyMod"), QStringLiteral("Pack\\MyMod")}) {
        SCOPED_TRACE(name.toStdString());
        const InstallModResult result = waitForTask(installer.installMod(
            mod, mods, entry->scanResult->filePaths, entry->installSource, modsFolder, name, {}, {}));
        ASSERT_TRUE(result.err);
        EXPECT_TRUE(exceptionText(result.err).contains(QStringLiteral("Not a usable mod folder name")))
            << exceptionText(result.err).toStdString();
        EXPECT_EQ(gameFiles(), before);
    }
}

TEST(ModInstallerRules, ParentPathsAndFreeFolderNames) {
    // A file at the root of the source has "." as its parent, not an empty string.
    EXPECT_EQ(parentPathInSource(QStringLiteral("mod_info.json")), QStringLiteral("."));
    EXPECT_EQ(parentPathInSource(QStringLiteral("pack/MyMod/mod_info.json")), QStringLiteral("pack/MyMod"));
    EXPECT_EQ(parentPathInSource(QStringLiteral("pack\\MyMod\\mod_info.json")), QStringLiteral("pack/MyMod"));

    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("Mod"));
    QDir(folder.path()).mkpath(QStringLiteral("Mod (2)"));
    EXPECT_EQ(freeFolderName(folder.path(), QStringLiteral("Other")), QStringLiteral("Other"));
    // "Mod" and "Mod (2)" both exist, so the numbering moves on to 3.
    EXPECT_EQ(freeFolderName(folder.path(), QStringLiteral("Mod")), QStringLiteral("Mod (3)"));
    // The third argument names an existing folder that does not count as taken, so "Mod" is free
    // despite being on disk.
    EXPECT_EQ(freeFolderName(folder.path(), QStringLiteral("Mod"), folder.path() + QStringLiteral("/Mod")),
              QStringLiteral("Mod"));
}

TEST(ModInstallerRules, AModsFolderNameIsOneSafeNameThatNoCleanUpTakesForItsOwn) {
    struct Case {
        QString wanted;
        QString modId;
        QString name;
    };
    // The staging prefix is removed in any letter case and repeatedly, since
    // moveLeftoverStagingFoldersToTrash() would take a mod folder named that way for a leftover.
    // If nothing but blanks remains, the id goes through the same steps, and "mod" is the last
    // resort: ".halyx-staging- " with the bare prefix as its id ends there. Separators and control
    // characters become "_", so "../../halyx_escape_id" turns into one name, and ".." becomes
    // "__".
    const QList<Case> cases = {
        {QStringLiteral("Cool Mod"), QStringLiteral("cool"), QStringLiteral("Cool Mod")},
        {QStringLiteral(".halyx-staging-evil"), QStringLiteral("evil_id"), QStringLiteral("evil")},
        {QStringLiteral(".HALYX-Staging-evil-1.0"), QStringLiteral("evil_id"), QStringLiteral("evil-1.0")},
        {QStringLiteral(".halyx-staging-.halyx-staging-twice"), QStringLiteral("x"), QStringLiteral("twice")},
        {QStringLiteral(".halyx-staging-"), QStringLiteral("the_id"), QStringLiteral("the_id")},
        {QStringLiteral(".halyx-staging- "), QStringLiteral(".halyx-staging-"), QStringLiteral("mod")},
        {QStringLiteral(".."), QStringLiteral("x"), QStringLiteral("__")},
        {QStringLiteral("Tab\x01Mod"), QStringLiteral("x"), QStringLiteral("Tab_Mod")},
        {QStringLiteral("../../halyx_escape_id"), QStringLiteral("x"), QStringLiteral(".._.._halyx_escape_id")},
        {QString(), QStringLiteral("../id"), QStringLiteral(".._id")},
        {QString(), QString(), QStringLiteral("mod")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(modFolderName(c.wanted, c.modId), c.name) << c.wanted.toStdString();
    }
}

}  // namespace
