/*
 * Runs whole batch installs through the notifier against real folders on disk and checks the entry
 * states, folders, trash, dialogs and recorded activities that come out. The fixture plugs in a
 * presenter that answers dialogs from flags and a recorder that collects activities. A typical
 * test stages mod folders, packs them, changes settings, calls install, which waits for the batch
 * to end, and then reads the batch and the disk. Mods put into the mods folder with installMod are
 * loaded with loadMods before the batch starts. Two table tests check the confirmation,
 * concurrency and folder name rules without any install.
 */
#include "mod_manager/install/batch_installation.h"

#include "halyx/app_state.h"
#include "halyx/startup/orderly_close.h"
#include "mod_manager/install/install_test_support.h"
#include "support/small_tmpfs.h"

#include <QFile>

#include <algorithm>

namespace {

// The dialogs as a user would answer them: by default every offered mod is chosen.
class AnsweringPresenter final : public InstallDialogPresenter {
public:
    QCoro::Task<std::optional<QList<int>>> showSelectionDialog(QObject*, QList<ModInstallChoice<int>> choices,
                                                               std::optional<QString>,
                                                               QList<InvalidInstallItem> invalidItems) override {
        // Counted before the cancel check, so a dialog that ends in a cancel counts as shown too.
        ++selectionShown;
        offered = choices;
        invalid = invalidItems;
        // The batch is still waiting for its answer here, so a test can look at the disk or add
        // another source at exactly this moment.
        if (beforeAnswer) beforeAnswer();
        // No value at all means the user cancelled, which leaves the entries skipped and nothing
        // installed.
        if (cancel) co_return std::nullopt;
        // The answer is made of the values the choices carry, not of their positions in the list.
        QList<int> all;
        for (const auto& choice : choices) all.append(choice.value);
        co_return all;
    }
    QCoro::Task<void> showErrorDialog(QObject*, QList<ModInstallFailure> shown) override {
        // Appends, so failures from several installs pile up until a test clears the list.
        failures << shown;
        co_return;
    }
    void showActivityStartedPopup(QObject*) override { ++popups; }

    int selectionShown = 0;
    int popups = 0;
    bool cancel = false;
    // Runs on every selection dialog until it is replaced. The tests let it capture their locals
    // by reference, so no dialog may open after those are gone.
    std::function<void()> beforeAnswer;
    QList<ModInstallChoice<int>> offered;
    QList<InvalidInstallItem> invalid;
    QList<ModInstallFailure> failures;
};

class BatchInstallationTest : public InstallFixture {
protected:
    void SetUp() override {
        // The base goes first because the steps below already use its container.
        InstallFixture::SetUp();
        // The QPointer does not own the window, which is a plain member of this fixture and is
        // destroyed with it.
        container.notifier(AppState::appContext).set(QPointer<QObject>(&window));
        notifier().setDialogPresenter(presenter);
        notifier().setActivityRecorder([this](QList<InstallActivity> recorded) -> QCoro::Task<void> {
            // Activities add up over all installs of a test and are not reset between them, so the
            // counts checked later cover everything recorded since set-up.
            activities << recorded;
            co_return;
        });
        loadMods();
    }

    BatchInstallationNotifier& notifier() { return container.notifier(batchInstallationProvider); }
    std::shared_ptr<BatchInstallation> batch() { return container.read(batchInstallationProvider); }
    // Waits until the task of create has finished, so the lines after a call see final states. The
    // sources of one call form one batch, and batch() then returns that one instead of the one
    // before; entries have to be read anew after each call.
    void install(const QStringList& sources, bool skipConfirmation = false) {
        waitForTask(notifier().create(sources, nullptr, skipConfirmation));
    }
    // Stages a mod folder and packs it. The id and version go into both paths, so two versions of
    // one mod stay apart: alpha 1.0 is staged under src-alpha-1.0 and packed as alpha-1.0.zip.
    // Asking for the same mod with another type stages it into the same folder again and gives a
    // second archive that differs in its extension.
    QString zipOf(const QString& folderName, const QString& id, const QString& version,
                  const QString& type = QStringLiteral("zip")) {
        const QString root = QStringLiteral("src-") + id + u'-' + version;
        stageMod(root + u'/' + folderName, id, version);
        const QString archive = path(id + u'-' + version + u'.' + type);
        packArchive(path(root), archive, {folderName}, type);
        return archive;
    }
    // The texts follow the order of the entries, which is the order of the sources given to
    // install, and carry the enum's name in front, as in "BatchEntryStatus.done".
    QStringList entryStatuses() {
        QStringList statuses;
        for (const auto& entry : batch()->entries) statuses << toString(entry->status);
        return statuses;
    }

    QObject window;
    std::shared_ptr<AnsweringPresenter> presenter = std::make_shared<AnsweringPresenter>();
    QList<InstallActivity> activities;
};

// Builds an entry in memory, with no source on disk. A scan result is filled in for the scanned
// status alone, so the other two arguments have no effect for the rest. For a scanned entry
// modCount has to be at least 1, because the first mod is read below.
std::shared_ptr<BatchEntry> scannedEntry(BatchEntryStatus status, int modCount = 1, bool installed = false) {
    auto entry = std::make_shared<BatchEntry>();
    entry->status = status;
    if (status == BatchEntryStatus::scanned) {
        ScannedArchive scan;
        // The mods get the ids m0, m1 and so on, so no two mods of one entry share an id.
        for (int i = 0; i < modCount; ++i) scan.mods.append({{}, ModInfo{QStringLiteral("m%1").arg(i)}});
        scan.modInfo = scan.mods.first().modInfo;
        scan.hasMultipleMods = modCount >= 2;
        // The installed variant is given the very mod info that was scanned, which makes it the
        // same mod in the same version.
        if (installed) scan.existingVariant = ModVariant{scan.modInfo};
        entry->scanResult = scan;
    }
    return entry;
}

// One new mod from one source goes in without a question. A second source, a second mod in the
// source, a copy already installed or a failed source each bring up the dialog. Skipping
// confirmation beats all of these: the last case has two sources, one with two mods, and still
// does not ask.
TEST(BatchInstallationRules, WhenTheUserIsAsked) {
    struct Case {
        const char* label;
        QList<std::shared_ptr<BatchEntry>> entries;
        bool skipConfirmation;
        bool asks;
    };
    const QList<Case> cases = {
        {"one new mod", {scannedEntry(BatchEntryStatus::scanned)}, false, false},
        {"two sources",
         {scannedEntry(BatchEntryStatus::scanned), scannedEntry(BatchEntryStatus::scanned)},
         false,
         true},
        {"one source with two mods", {scannedEntry(BatchEntryStatus::scanned, 2)}, false, true},
        {"one mod installed in that version", {scannedEntry(BatchEntryStatus::scanned, 1, true)}, false, true},
        {"one failed source", {scannedEntry(BatchEntryStatus::failed)}, false, true},
        {"two sources, skipping confirmation",
         {scannedEntry(BatchEntryStatus::scanned), scannedEntry(BatchEntryStatus::scanned, 2)},
         true,
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shouldConfirmBatch(c.entries, c.skipConfirmation), c.asks) << c.label;
    }
}

TEST(BatchInstallationRules, ConcurrencyFolderHintsAndLoggedAddresses) {
    // Settings below 1 are raised to 1 and settings above 6 are lowered to 6, so -3 gives 1 and 10
    // gives 6. Values in between pass through unchanged.
    for (const auto& [setting, limit] :
         QList<std::pair<qint64, int>>{{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {6, 6}, {10, 6}}) {
        EXPECT_EQ(clampConcurrentExtractions(setting), limit) << setting;
    }

    const auto hint = [](const QString& path, const QString& name) {
        return folderNameHint({SourcedFile{path, {}, path}, ModInfo{QStringLiteral("the_id"), name}});
    };
    // The folder that directly holds the descriptor gives the name: "Cool Mod", not "pack" further
    // up, and not the mod's own name "x".
    EXPECT_EQ(hint(QStringLiteral("pack/Cool Mod/mod_info.json"), QStringLiteral("x")), QStringLiteral("Cool Mod"));
    // With the descriptor at the top there is no folder to take a name from, so the mod's name is
    // used. The outer spaces are trimmed and each of the characters : ? < | > becomes one
    // underscore.
    EXPECT_EQ(hint(QStringLiteral("mod_info.json"), QStringLiteral(" Mod: Why? <A|B> ")),
              QStringLiteral("Mod_ Why_ _A_B_"));
    // A name of 300 characters is cut to 255, the longest file name that common Linux file systems
    // take.
    EXPECT_EQ(hint(QStringLiteral("mod_info.json"), QString(300, u'n')).size(), 255);
    // Without a folder and without a name, the id is what is left to use.
    EXPECT_EQ(
        folderNameHint({SourcedFile{QStringLiteral("mod_info.json"), {}, {}}, ModInfo{QStringLiteral("only_id")}}),
        QStringLiteral("only_id"));
}

TEST_F(BatchInstallationTest, OneNewModInstallsAtOnceWhileTwoSourcesAreOfferedFirst) {
    install({zipOf(QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("1.0"))});
    EXPECT_EQ(presenter->selectionShown, 0);
    EXPECT_EQ(entryStatuses(), QStringList{QStringLiteral("BatchEntryStatus.done")});
    EXPECT_EQ(batch()->status, BatchStatus::complete);
    EXPECT_TRUE(hasFile(QStringLiteral("alpha-1.0/mod_info.json")));

    // A 7z and a plain folder in one batch.
    const QString beta =
        zipOf(QStringLiteral("Beta"), QStringLiteral("beta"), QStringLiteral("2.0"), QStringLiteral("7z"));
    // The returned path serves twice: as the source to install, and further down to check that the
    // user's own folder is still there.
    const QString gamma = stageMod(QStringLiteral("loose/Gamma"), QStringLiteral("gamma"), QStringLiteral("0.3"));
    install({beta, gamma});
    EXPECT_EQ(presenter->selectionShown, 1);
    EXPECT_EQ(presenter->offered.size(), 2);
    EXPECT_EQ(entryStatuses(),
              (QStringList{QStringLiteral("BatchEntryStatus.done"), QStringLiteral("BatchEntryStatus.done")}));
    // The expected names are written in sorted order. Beta was packed as a 7z and gamma was a
    // plain folder, yet both end up named by id and version, just like alpha.
    EXPECT_EQ(modsFolderEntries(),
              (QStringList{QStringLiteral("alpha-1.0"), QStringLiteral("beta-2.0"), QStringLiteral("gamma-0.3")}));
    EXPECT_TRUE(hasFile(QStringLiteral("gamma-0.3/data/readme.txt")));
    EXPECT_TRUE(QFileInfo::exists(gamma + QStringLiteral("/mod_info.json")));  // the folder source is only copied
    // One activity for each installed mod: one from the first install and two from the second.
    ASSERT_EQ(activities.size(), 3);
    EXPECT_FALSE(activities.last().failed);
    EXPECT_EQ(activities.last().sourceType, QStringLiteral("archive"));
}

// Goes through three installs of one archive: cancelled in the dialog, installed without asking,
// and installed again over itself. The number of dialogs shown has to stay at 1 after the first.
TEST_F(BatchInstallationTest, AMultiModArchiveAsksUnlessToldNotToAndThenReplacesTheSameVersion) {
    // Two mods in one archive, and a hidden "._" copy of a descriptor that is no mod.
    stageMod(QStringLiteral("multi/One"), QStringLiteral("one"), QStringLiteral("1.0"));
    stageMod(QStringLiteral("multi/Two"), QStringLiteral("two"), QStringLiteral("1.0"));
    writeFile(QStringLiteral("multi/__MACOSX/One/._mod_info.json"), "\x00\x05\x16\x07 not json");
    const QString archive = path(QStringLiteral("multi.zip"));
    packArchive(path(QStringLiteral("multi")), archive,
                {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("__MACOSX")});

    // The scan's copies of the descriptors are gone by the time the user is asked.
    const TemporaryFolderOverride temporary(path(QStringLiteral("tmp")));
    // Starts with a value that no listing of an empty folder gives. If the dialog never opened,
    // the check below would fail instead of passing by accident.
    QStringList temporaryWhileAsked{QStringLiteral("(not asked)")};
    presenter->beforeAnswer = [&] { temporaryWhileAsked = folderEntries(path(QStringLiteral("tmp"))); };
    presenter->cancel = true;
    install({archive});
    EXPECT_EQ(presenter->selectionShown, 1);
    EXPECT_EQ(presenter->offered.size(), 2);
    EXPECT_EQ(entryStatuses(), QStringList{QStringLiteral("BatchEntryStatus.skipped")});
    EXPECT_TRUE(modsFolderEntries().isEmpty());
    // A cancelled batch leaves no trace in the activity record either, neither a success nor a
    // failure.
    EXPECT_TRUE(activities.isEmpty());
    EXPECT_EQ(temporaryWhileAsked, QStringList());
    EXPECT_EQ(folderEntries(path(QStringLiteral("tmp"))), QStringList());
    presenter->beforeAnswer = nullptr;

    presenter->cancel = false;
    install({archive}, true);
    EXPECT_EQ(presenter->selectionShown, 1);
    EXPECT_EQ(modsFolderEntries(), (QStringList{QStringLiteral("one-1.0"), QStringLiteral("two-1.0")}));

    // The same again replaces both installed copies: the new ones in place, the old ones in the trash.
    writeFile(QStringLiteral("Starsector/mods/one-1.0/left-behind.txt"), "only in the old copy");
    loadMods();
    install({archive}, true);
    EXPECT_EQ(entryStatuses(), QStringList{QStringLiteral("BatchEntryStatus.done")});
    EXPECT_EQ(modsFolderEntries(), (QStringList{QStringLiteral("one-1.0"), QStringLiteral("two-1.0")}));
    EXPECT_FALSE(hasFile(QStringLiteral("one-1.0/left-behind.txt")));
    EXPECT_EQ(trashedNames(), (QStringList{QStringLiteral("one-1.0"), QStringLiteral("two-1.0")}));
    EXPECT_TRUE(QFileInfo::exists(trashFolder + QStringLiteral("/one-1.0/left-behind.txt")));
}

TEST_F(BatchInstallationTest, TheConcurrencySettingIsClampedToOneToSix) {
    QStringList sources;
    // Eight sources are two more than the upper limit of six, so a setting of 10 that was not
    // clamped could be seen as a peak above 6.
    for (int i = 0; i < 8; ++i) {
        sources << stageMod(QStringLiteral("many/Mod%1").arg(i), QStringLiteral("mod%1").arg(i), QStringLiteral("1.0"));
    }
    for (const auto& [setting, expected] : QList<std::pair<qint64, int>>{{0, 1}, {10, 6}}) {
        changeSettings([setting = setting](Settings& settings) { settings.concurrentExtractions = setting; });
        int most = 0;
        // The subscription is declared after the counter its callback writes to, so at the end of
        // each pass it is destroyed first and no late update can reach a counter that is gone.
        auto subscription = container.listen(
            batchInstallationProvider, [&](const auto&, const std::shared_ptr<BatchInstallation>& next) {
                // The provider can hold no batch at all, and then there is nothing to count.
                if (!next) return;
                const auto count = std::count_if(next->entries.begin(), next->entries.end(), [](const auto& entry) {
                    return entry->status == BatchEntryStatus::extracting;
                });
                // Keeps the peak over all published states. Reading the batch after the install
                // would not do, since by then no entry is extracting any more.
                most = std::max(most, static_cast<int>(count));
            });
        install(sources, true);
        // Compared for equality, so the test also fails when the limit is never reached, for
        // example when a setting of 10 still ran the sources one by one.
        EXPECT_EQ(most, expected) << setting;
        EXPECT_EQ(batch()->entries.size(), 8);
        EXPECT_TRUE(batch()->isFinished());
    }
}

TEST_F(BatchInstallationTest, TheNewVersionBecomesActiveWhenTheModWasEnabled) {
    // The old version has to be on in both ways: an active descriptor in its folder and its id in
    // the game's list of enabled mods.
    installMod(QStringLiteral("MyMod-1.0"), QStringLiteral("MyMod"), QStringLiteral("1.0"));
    enableInGame({QStringLiteral("MyMod")});
    loadMods();

    changeSettings([](Settings& settings) { settings.modUpdateBehavior = ModUpdateBehavior::doNotChange; });
    install({zipOf(QStringLiteral("MyMod"), QStringLiteral("MyMod"), QStringLiteral("1.5"))});
    // Whether a version is active shows in the name of its descriptor. With doNotChange the new
    // 1.5 arrives switched off and 1.0 stays as it was.
    EXPECT_TRUE(hasFile(QStringLiteral("MyMod-1.5/mod_info.json.disabled")));
    EXPECT_TRUE(hasFile(QStringLiteral("MyMod-1.0/mod_info.json")));

    changeSettings(
        [](Settings& settings) { settings.modUpdateBehavior = ModUpdateBehavior::switchToNewVersionIfWasEnabled; });
    // Now two versions are installed, 1.0 active and 1.5 disabled. Version 2.0 takes over from
    // 1.0, and 1.5 must stay disabled.
    install({zipOf(QStringLiteral("MyMod"), QStringLiteral("MyMod"), QStringLiteral("2.0"))});
    // Through the mod manager: only the new version's descriptor is in place.
    EXPECT_TRUE(hasFile(QStringLiteral("MyMod-2.0/mod_info.json")));
    EXPECT_TRUE(hasFile(QStringLiteral("MyMod-1.0/mod_info.json.disabled")));
    EXPECT_TRUE(hasFile(QStringLiteral("MyMod-1.5/mod_info.json.disabled")));
    const QList<Mod> mods = loadMods();
    // All three folders share one id, so they load as a single mod with several versions.
    ASSERT_EQ(mods.size(), 1);
    ASSERT_TRUE(mods.first().findFirstEnabled());
    EXPECT_EQ(mods.first().findFirstEnabled()->modInfo.version->toString(), QStringLiteral("2.0"));
}

TEST_F(BatchInstallationTest, AFailedSwitchToTheNewVersionIsReportedWithTheInstall) {
    installMod(QStringLiteral("MyMod-1.0"), QStringLiteral("MyMod"), QStringLiteral("1.0"));
    // A stray disabled descriptor beside the active one: the old version cannot be disabled.
    writeFile(QStringLiteral("Starsector/mods/MyMod-1.0/mod_info.json.disabled"), "stray");
    enableInGame({QStringLiteral("MyMod")});
    loadMods();

    install({zipOf(QStringLiteral("MyMod"), QStringLiteral("MyMod"), QStringLiteral("2.0"))});

    // Installed, but the game still loads the old version, and the user is told so.
    EXPECT_TRUE(hasFile(QStringLiteral("MyMod-2.0/mod_info.json.disabled")));
    EXPECT_TRUE(hasFile(QStringLiteral("MyMod-1.0/mod_info.json")));
    const auto entry = batch()->entries.first();
    // A failed entry does not mean that nothing was installed: the mod is listed as installed
    // although the switch afterwards failed.
    EXPECT_EQ(entry->status, BatchEntryStatus::failed);
    EXPECT_EQ(entry->installedModInfos.size(), 1);
    ASSERT_TRUE(entry->errorMessage);
    EXPECT_TRUE(entry->errorMessage->startsWith(
        QStringLiteral("MyMod: Installed, but could not switch to the new version 2.0; the version enabled before is "
                       "still the enabled one: Cannot disable MyMod-1.0")))
        << entry->errorMessage->toStdString();
    ASSERT_EQ(presenter->failures.size(), 1);
    EXPECT_EQ(presenter->failures.first().modInfo->version->toString(), QStringLiteral("2.0"));
    // The install and the switch are recorded apart: first a success for the copied mod, then a
    // failure that carries the same message as the entry.
    ASSERT_EQ(activities.size(), 2);
    EXPECT_FALSE(activities[0].failed);
    EXPECT_TRUE(activities[1].failed);
    EXPECT_EQ(activities[1].errorMessage, entry->errorMessage);
}

TEST_F(BatchInstallationTest, AFailedModIsListedWhileTheOtherModOfItsSourceStaysInstalled) {
    // Two mods in one stored zip; only the second one's data is damaged.
    stageMod(QStringLiteral("pair/Good"), QStringLiteral("good"), QStringLiteral("1.0"));
    stageMod(QStringLiteral("pair/Bad"), QStringLiteral("bad"), QStringLiteral("1.0"));
    // Ten characters repeated 50 times give 500 bytes, long enough that they cannot be mistaken
    // for anything else in the archive.
    const QByteArray marker = QByteArray("DAMAGE-ME-").repeated(50);
    writeFile(QStringLiteral("pair/Bad/data/big.bin"), marker);
    const QString archive = path(QStringLiteral("pair.zip"));
    QProcess zip;
    zip.setWorkingDirectory(path(QStringLiteral("pair")));
    // With -mx0 the files are stored without compression, so the marker appears in the archive
    // byte for byte and can be searched for below.
    zip.start(sevenZipProgram, {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mx0"),
                                QStringLiteral("--"), archive, QStringLiteral("Good"), QStringLiteral("Bad")});
    ASSERT_TRUE(zip.waitForFinished(60000));
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Offset 100 is the first letter of the eleventh repeat, a D that becomes an X. The length
    // stays the same, so the offsets in the zip still hold, both mods can still be found, and it
    // is the checksum of this one file that no longer matches.
    bytes[bytes.indexOf(marker) + 100] = 'X';
    // Reading left the position at the end of the file. Without the seek the changed bytes would
    // be appended instead of written over the old ones.
    file.seek(0);
    file.write(bytes);
    // Closing writes out what is still buffered, so the install reads the damaged archive and not
    // the intact one.
    file.close();

    install({archive}, true);
    const auto entry = batch()->entries.first();
    EXPECT_EQ(entry->status, BatchEntryStatus::failed);
    ASSERT_TRUE(entry->errorMessage);
    // Each message begins with the id of the mod it is about, which lets the user tell the mods of
    // one archive apart. The good mod must not be named in it.
    EXPECT_TRUE(entry->errorMessage->startsWith(QStringLiteral("bad: 7z extraction failed")))
        << entry->errorMessage->toStdString();
    EXPECT_FALSE(entry->errorMessage->contains(QStringLiteral("good:")));
    EXPECT_EQ(modsFolderEntries(), QStringList{QStringLiteral("good-1.0")});
    ASSERT_EQ(presenter->failures.size(), 1);
    EXPECT_EQ(presenter->failures.first().modInfo->id, QStringLiteral("bad"));
    EXPECT_EQ(presenter->failures.first().destinationFolder, modsFolder);
    ASSERT_EQ(activities.size(), 2);
    EXPECT_FALSE(activities[0].failed);
    EXPECT_TRUE(activities[1].failed);
}

TEST_F(BatchInstallationTest, AFailureMidInstallLeavesTheInstalledVersionIntactAndActive) {
    installMod(QStringLiteral("MyMod"), QStringLiteral("MyMod"), QStringLiteral("1.0"));
    enableInGame({QStringLiteral("MyMod")});
    loadMods();
    // The two settings lead to different folder work. The first puts the new version in a folder
    // of its own; the second gives it the plain name and moves the older version aside. A failure
    // must leave the old version whole under both.
    for (FolderNamingSetting naming :
         {FolderNamingSetting::allFoldersVersioned, FolderNamingSetting::doNotChangeNameForHighestVersion}) {
        changeSettings([naming](Settings& settings) { settings.folderNamingSetting = naming; });
        // Clears the failures of the pass before, so that the size check below counts one install.
        presenter->failures.clear();
        install({corruptArchive(QStringLiteral("MyMod"), QStringLiteral("2.0"))});
        EXPECT_EQ(entryStatuses(), QStringList{QStringLiteral("BatchEntryStatus.failed")});
        EXPECT_EQ(presenter->failures.size(), 1);
        // No half folder, no staging left behind; the old version complete and still the enabled one.
        QStringList entries = modsFolderEntries();
        EXPECT_EQ(entries.size(), 1) << testing::PrintToString(entries);
        // The folder is looked up rather than named, because the test demands one complete copy
        // and not a certain name. The size check above does not stop the test, and value(0) gives
        // an empty string for an empty list where first() would not be allowed.
        const QString folder = modsFolder + u'/' + entries.value(0);
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/mod_info.json")));
        QFile readme(folder + QStringLiteral("/data/readme.txt"));
        ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
        // The text holds the version, so a folder with the old descriptor but files of 2.0 would
        // be noticed.
        EXPECT_EQ(readme.readAll(), QByteArray("MyMod 1.0"));
        const QList<Mod> mods = loadMods();
        ASSERT_EQ(mods.size(), 1);
        ASSERT_TRUE(mods.first().findFirstEnabled());
        EXPECT_EQ(mods.first().findFirstEnabled()->modInfo.version->toString(), QStringLiteral("1.0"));
    }
}

// The game folder on a small file system of its own, which the test fills up.
class FullModsFolderBatchTest : public BatchInstallationTest {
protected:
    void SetUp() override {
        BatchInstallationTest::SetUp();
        // Created here and not in the member's declaration, because path() can be used once the
        // base set-up has run.
        disk.emplace(path(QStringLiteral("small")));
        // All paths below lie on this disk, so the rest of the set-up makes sense only with the
        // mount in place.
        SKIP_UNLESS_MOUNTED(*disk);
        // Two things must agree on the new place: the fixture's paths, through which the tests
        // look at the result, and the gameDir setting below, by which the installer finds the mods
        // folder.
        gameFolder = disk->path(QStringLiteral("Starsector"));
        modsFolder = gameFolder + QStringLiteral("/mods");
        QDir().mkpath(modsFolder);
        QFile list(modsFolder + QStringLiteral("/enabled_mods.json"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(R"({"enabledMods": []})");
        list.close();
        changeSettings([this](Settings& settings) { settings.gameDir = gameFolder; });
        loadMods();
    }
    // Unmounted after TearDown, once nothing reads the folder any more.
    std::optional<SmallTmpfs> disk;
};

TEST_F(FullModsFolderBatchTest, ACopyIntoAFullModsFolderFailsTheInstallAndLeavesNoEmptyFiles) {
    // Bigger than the room left: the first files fit, this one does not.
    stageMod(QStringLiteral("src/Big/BigMod"), QStringLiteral("bigmod"), QStringLiteral("1.0"));
    QByteArray big(200 * 1024, '\0');
    // The multiplication and the shift make the bytes vary instead of forming one long run of
    // zeros, which an archive would shrink to almost nothing.
    for (qsizetype i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
    writeFile(QStringLiteral("src/Big/BigMod/graphics/big.png"), big);
    const QString archive = path(QStringLiteral("BigMod.zip"));
    packArchive(path(QStringLiteral("src/Big")), archive, {QStringLiteral("BigMod")});
    // Extracted elsewhere and copied in (another file system), or copied from a folder.
    const QStringList sources{archive, path(QStringLiteral("src/Big/BigMod"))};
    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        presenter->failures.clear();
        // Leaves 64 KiB free against a picture of 200 KiB, so small files such as the descriptor
        // can be written and the picture runs out of room partway.
        disk->fill(64 * 1024);

        install({source}, true);
        const auto entry = batch()->entries.first();
        EXPECT_EQ(entry->status, BatchEntryStatus::failed);
        ASSERT_TRUE(entry->errorMessage);
        EXPECT_TRUE(entry->errorMessage->contains(
            QStringLiteral("The disk is full: no space is left on the disk that holds ") + modsFolder + u'.'))
            << entry->errorMessage->toStdString();
        EXPECT_EQ(presenter->failures.size(), 1);
        // No mod folder, no staging folder, and nowhere a file left empty.
        EXPECT_TRUE(modsFolderEntries().isEmpty()) << modsFolderEntries().join(u' ').toStdString();
        // Hidden entries are included so that the search also goes into folders whose names begin
        // with a dot, as staging folders do. It meets enabled_mods.json as well, which passes
        // because the set-up gave it content.
        QDirIterator files(modsFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            EXPECT_GT(QFileInfo(file).size(), 0) << file.toStdString();
        }
        // Gives the room back, so that the next source starts from the same state and the disk is
        // filled to the same point again.
        disk->freeUp();
    }
}

TEST_F(BatchInstallationTest, ASourceInsideTheModsFolderIsRefused) {
    const QString folder = installMod(QStringLiteral("MyMod"), QStringLiteral("MyMod"), QStringLiteral("1.0"));
    loadMods();
    // Installing a version that is already there moves the installed copy to the trash. Here that
    // copy would be the source itself, so the entry has to be refused before anything is moved;
    // the folder and the empty trash are checked below.
    install({folder}, true);
    const auto entry = batch()->entries.first();
    EXPECT_EQ(entry->status, BatchEntryStatus::failed);
    EXPECT_TRUE(entry->errorMessage->contains(QStringLiteral("inside the mods folder")))
        << entry->errorMessage->toStdString();
    EXPECT_EQ(modsFolderEntries(), QStringList{QStringLiteral("MyMod")});
    EXPECT_TRUE(hasFile(QStringLiteral("MyMod/mod_info.json")));
    EXPECT_TRUE(trashedNames().isEmpty());
}

TEST_F(BatchInstallationTest, ASourceArrivingWhileTheDialogIsOpenJoinsTheBatch) {
    const QString first = zipOf(QStringLiteral("First"), QStringLiteral("first"), QStringLiteral("1.0"));
    const QString second = zipOf(QStringLiteral("Second"), QStringLiteral("second"), QStringLiteral("1.0"));
    const QString late = zipOf(QStringLiteral("Late"), QStringLiteral("late"), QStringLiteral("1.0"));
    bool lateDone = false;
    // Declared outside the callback because the task starts while the dialog is open and goes on
    // after the callback has returned.
    std::optional<QCoro::Task<void>> lateTask;
    presenter->beforeAnswer = [&]() {
        // The lambda captures nothing and gets everything as parameters. Parameters are kept in
        // the coroutine's own frame, while the lambda object is a temporary that is gone after
        // this statement, so captures would dangle at the first resume. The flag is passed by
        // reference and belongs to the test, which waits for it below.
        lateTask = [](BatchInstallationNotifier& notifier, QString source, bool& done) -> QCoro::Task<void> {
            co_await notifier.addLateEntry(source, nullptr, false);
            done = true;
        }(notifier(), late, lateDone);
        // The late entry is scanned before the dialog answers.
        EXPECT_TRUE(runUntil(
            [&] { return batch()->entries.size() == 3 && batch()->entries[2]->status == BatchEntryStatus::scanned; }));
    };
    install({first, second});
    // install waits for the task of create alone. The late entry has a task of its own, so its end
    // is awaited here before the results are read.
    EXPECT_TRUE(runUntil([&] { return lateDone; }));
    // The dialog was already filled when the third source came, so it offers two mods. The late
    // one is a single new mod, needs no confirmation and is installed along with them.
    EXPECT_EQ(presenter->offered.size(), 2);
    EXPECT_EQ(entryStatuses().count(QStringLiteral("BatchEntryStatus.done")), 3);
    EXPECT_EQ(modsFolderEntries(),
              (QStringList{QStringLiteral("first-1.0"), QStringLiteral("late-1.0"), QStringLiteral("second-1.0")}));
}

TEST_F(BatchInstallationTest, ModsInstallFromRarArchivesWhateverTheirName) {
    // Writes a RAR archive with one mod folder, a descriptor, a text file and a symbolic link to
    // that text file, and returns its path. The text is the mod's id, so the two archives can be
    // told apart after the install.
    const auto rarOf = [&](const QString& file, const QString& id) {
        return writeFile(
            file,
            storedRar5Archive({
                {QStringLiteral("Pack"), {}, RarItem::Kind::folder},
                {QStringLiteral("Pack/mod_info.json"), modInfoJson(id, QStringLiteral("1.0"))},
                {QStringLiteral("Pack/data/readme.txt"), id.toUtf8()},
                {QStringLiteral("Pack/data/same.txt"), {}, RarItem::Kind::symbolicLink, QStringLiteral("readme.txt")},
            }));
    };
    // Chosen by what the file is, not by its name.
    const QString rar = rarOf(QStringLiteral("rarmod.rar"), QStringLiteral("rarmod"));
    // The name says zip while the bytes are those of a RAR archive. Going by the extension would
    // pick the wrong format.
    const QString misnamed = rarOf(QStringLiteral("misnamed.zip"), QStringLiteral("misnamed"));
    // A real RAR archive without a mod: read, and found to hold none.
    const QString noMod = fixturePath(QStringLiteral("archives/rar5-file-links-dir.rar"));

    install({rar, misnamed, noMod}, true);

    // The source without a mod fails on its own and does not keep the other two from being
    // installed.
    EXPECT_EQ(entryStatuses(),
              (QStringList{QStringLiteral("BatchEntryStatus.done"), QStringLiteral("BatchEntryStatus.done"),
                           QStringLiteral("BatchEntryStatus.failed")}));
    EXPECT_EQ(batch()->entries[2]->errorMessage, QStringLiteral("No mod_info.json found in source"));
    EXPECT_EQ(modsFolderEntries(), (QStringList{QStringLiteral("misnamed-1.0"), QStringLiteral("rarmod-1.0")}));
    for (const QString& id : {QStringLiteral("rarmod"), QStringLiteral("misnamed")}) {
        const QString folder = modsFolder + u'/' + id + QStringLiteral("-1.0");
        QFile readme(folder + QStringLiteral("/data/readme.txt"));
        ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
        EXPECT_EQ(readme.readAll(), id.toUtf8());
        // symLinkTarget gives an absolute path, so the relative target comes back resolved inside
        // the final mod folder. A link that still pointed into a temporary folder would not match.
        EXPECT_EQ(QFileInfo(folder + QStringLiteral("/data/same.txt")).symLinkTarget(),
                  folder + QStringLiteral("/data/readme.txt"));
    }
    const QList<Mod> mods = loadMods();
    EXPECT_EQ(mods.size(), 2);
}

TEST_F(BatchInstallationTest, NamesFromAModBecomeSafeFolderNamesInsideTheModsFolder) {
    changeSettings(
        [](Settings& settings) { settings.folderNamingSetting = FolderNamingSetting::doNotChangeNamesEver; });
    // A descriptor at the top of the archive names the folder by the mod's id; the others by
    // the archive's folder, whatever bytes its name holds.
    writeRawZip(path(QStringLiteral("escape.zip")),
                {{"mod_info.json", R"({"id": "../../halyx_escape_id", "version": "1.0"})"}});
    // The escape ends before the M, which is no hex digit, so the name holds one control character
    // between "Tab" and "Mod". It becomes an underscore as well, giving "Tab_Mod".
    writeRawZip(path(QStringLiteral("control.zip")),
                {{"Tab\x01Mod/mod_info.json", modInfoJson(QStringLiteral("control"), QStringLiteral("1.0"))},
                 {"Tab\x01Mod/data/readme.txt", "control"}});
    // A folder named like a staging folder would be trashed as a leftover by the next install.
    writeRawZip(path(QStringLiteral("staging.zip")),
                {{".halyx-staging-evil/mod_info.json", modInfoJson(QStringLiteral("evil"), QStringLiteral("1.0"))}});

    install(
        {path(QStringLiteral("escape.zip")), path(QStringLiteral("control.zip")), path(QStringLiteral("staging.zip"))},
        true);
    EXPECT_EQ(entryStatuses(),
              (QStringList{QStringLiteral("BatchEntryStatus.done"), QStringLiteral("BatchEntryStatus.done"),
                           QStringLiteral("BatchEntryStatus.done")}));
    const QStringList installed{QStringLiteral(".._.._halyx_escape_id"), QStringLiteral("Tab_Mod"),
                                QStringLiteral("evil")};
    EXPECT_EQ(modsFolderEntries(), installed);
    EXPECT_TRUE(hasFile(QStringLiteral("Tab_Mod/data/readme.txt")));
    // Two places are checked because the id climbs two levels. From a staging folder inside the
    // mods folder that leads to the game folder; from the mods folder itself it leads to the
    // folder around the game.
    EXPECT_FALSE(QFileInfo::exists(gameFolder + QStringLiteral("/halyx_escape_id")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("halyx_escape_id"))));

    // The next install leaves every one of them in place.
    install({zipOf(QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("1.0"))});
    // The folder is called Alpha and not alpha-1.0 because the setting that keeps names as they
    // are is still in force. In the sorted list capital letters come before small ones.
    EXPECT_EQ(modsFolderEntries(), (QStringList{QStringLiteral(".._.._halyx_escape_id"), QStringLiteral("Alpha"),
                                                QStringLiteral("Tab_Mod"), QStringLiteral("evil")}));
    EXPECT_TRUE(trashedNames().isEmpty());
}

TEST_F(BatchInstallationTest, ABatchFirstMovesStagingFoldersOfInterruptedInstallsToTheTrash) {
    // What a killed same-version reinstall leaves: its staging folder with the replaced copy.
    const QString leftover = QStringLiteral(".halyx-staging-9d1c2e4f-0000-4000-8000-00000000000a");
    writeFile(QStringLiteral("Starsector/mods/") + leftover + QStringLiteral("/.replaced/alpha-1.0/data/readme.txt"),
              "the user's copy");
    // This file and the folder below are two near misses that have to stay: a file with the
    // staging prefix, and a folder whose name lacks the leading dot.
    writeFile(QStringLiteral("Starsector/mods/.halyx-staging-notes.txt"), "a file, not a staging folder");
    QDir().mkpath(modsFolder + QStringLiteral("/halyx-staging-kept"));

    install({zipOf(QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("1.0"))});

    EXPECT_EQ(entryStatuses(), QStringList{QStringLiteral("BatchEntryStatus.done")});
    EXPECT_EQ(modsFolderEntries(), (QStringList{QStringLiteral(".halyx-staging-notes.txt"), QStringLiteral("alpha-1.0"),
                                                QStringLiteral("halyx-staging-kept")}));
    // The leftover goes to the trash whole and under its own name, so the user's replaced copy
    // inside can still be recovered. It does not stand in the way of the new alpha-1.0.
    EXPECT_EQ(trashedNames(), QStringList{leftover});
    QFile trashed(trashFolder + u'/' + leftover + QStringLiteral("/.replaced/alpha-1.0/data/readme.txt"));
    ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
    EXPECT_EQ(trashed.readAll(), QByteArray("the user's copy"));
}

// The entries running at once, at most, while `run` installs.
int mostExtractingAtOnce(ProviderContainer& container, const std::function<void()>& run) {
    int most = 0;
    // Held in a local so that it listens for as long as run() works and stops on return. The
    // callback writes to the counter above, which must outlive it.
    auto subscription =
        container.listen(batchInstallationProvider, [&](const auto&, const std::shared_ptr<BatchInstallation>& next) {
            if (!next) return;
            const auto count = std::count_if(next->entries.begin(), next->entries.end(), [](const auto& entry) {
                return entry->status == BatchEntryStatus::extracting;
            });
            most = std::max(most, static_cast<int>(count));
        });
    run();
    return most;
}

TEST_F(BatchInstallationTest, AnArchiveWithTwoCopiesOfOneModVersionInstallsItOnce) {
    stageMod(QStringLiteral("twice/Evil"), QStringLiteral("evil"), QStringLiteral("1.0"), QStringLiteral("Evil"));
    stageMod(QStringLiteral("twice/Evil copy"), QStringLiteral("evil"), QStringLiteral("1.0"), QStringLiteral("Evil"));
    // This file is in the second copy alone and shows afterwards which of the two is the installed
    // one.
    writeFile(QStringLiteral("twice/Evil copy/data/copy.txt"), "the second copy");
    const QString archive = path(QStringLiteral("twice.zip"));
    packArchive(path(QStringLiteral("twice")), archive, {QStringLiteral("Evil"), QStringLiteral("Evil copy")});

    struct Case {
        const char* label;
        bool skipConfirmation;
    };
    for (const Case& c : {Case{"every copy chosen in the dialog", false}, Case{"installed without asking", true}}) {
        SCOPED_TRACE(c.label);
        // Removes enabled_mods.json along with the mods, which is why it is written again before
        // the mods are loaded.
        QDir(modsFolder).removeRecursively();
        // The whole trash, so that the next copy keeps its name there.
        QDir(path(QStringLiteral("share/Trash"))).removeRecursively();
        writeFile(QStringLiteral("Starsector/mods/enabled_mods.json"), R"({"enabledMods": []})");
        loadMods();

        install({archive}, c.skipConfirmation);
        EXPECT_EQ(entryStatuses(), QStringList{QStringLiteral("BatchEntryStatus.done")});
        // The second copy replaced the first, as a reinstall does: one folder, never "Evil-1.0 (2)".
        EXPECT_EQ(modsFolderEntries(), QStringList{QStringLiteral("Evil-1.0")});
        EXPECT_TRUE(hasFile(QStringLiteral("Evil-1.0/data/copy.txt")));
        // The first copy was installed and then replaced within the same batch, so it is found in
        // the trash like any other replaced version.
        EXPECT_EQ(trashedNames(), QStringList{QStringLiteral("Evil-1.0")});
        const QList<Mod> mods = loadMods();
        ASSERT_EQ(mods.size(), 1);
        EXPECT_EQ(mods.first().modVariants().size(), 1);
    }
}

TEST_F(BatchInstallationTest, TwoInstallsOfOneModAtOnceLeaveOneFolder) {
    // Two at a time is what lets both sources reach the mods folder together; with a limit of 1
    // they would take turns and the test would show nothing.
    changeSettings([](Settings& settings) { settings.concurrentExtractions = 2; });
    struct Case {
        const char* label;
        FolderNamingSetting naming;
        const char* olderFolder;  // holds evil 0.9 before; none when empty
        // The folder that must hold 1.0 comes first, as the check below reads its text from there.
        // The order has to be the sorted one too, which "Evil" before "evil-0.9" is.
        QStringList folders;
    };
    const QList<Case> cases = {
        {"versioned", FolderNamingSetting::allFoldersVersioned, "", {QStringLiteral("evil-1.0")}},
        {"keep the highest version's name",
         FolderNamingSetting::doNotChangeNameForHighestVersion,
         "Evil",
         {QStringLiteral("Evil"), QStringLiteral("evil-0.9")}},
        {"never rename", FolderNamingSetting::doNotChangeNamesEver, "", {QStringLiteral("Evil")}},
    };
    // The same mod twice, as two downloads or two drops bring it.
    const QString zipped = zipOf(QStringLiteral("Evil"), QStringLiteral("evil"), QStringLiteral("1.0"));
    // Same mod, same version and same staged files as the zip. The other type gives it a file name
    // of its own, so the batch has two separate sources.
    const QString packed =
        zipOf(QStringLiteral("Evil"), QStringLiteral("evil"), QStringLiteral("1.0"), QStringLiteral("7z"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(modsFolder).removeRecursively();
        QDir(path(QStringLiteral("share/Trash"))).removeRecursively();
        writeFile(QStringLiteral("Starsector/mods/enabled_mods.json"), R"({"enabledMods": []})");
        // Looks at the first character, which is zero for an empty string, so the two cases
        // without an older folder install nothing beforehand.
        if (*c.olderFolder) installMod(QLatin1String(c.olderFolder), QStringLiteral("evil"), QStringLiteral("0.9"));
        changeSettings([naming = c.naming](Settings& settings) { settings.folderNamingSetting = naming; });
        loadMods();

        const int most = mostExtractingAtOnce(container, [&] { install({zipped, packed}, true); });
        // Makes sure the two really ran at the same time. Otherwise the checks below would pass
        // without having tested the overlap.
        EXPECT_EQ(most, 2);
        EXPECT_EQ(entryStatuses(),
                  (QStringList{QStringLiteral("BatchEntryStatus.done"), QStringLiteral("BatchEntryStatus.done")}));
        EXPECT_EQ(modsFolderEntries(), c.folders);
        const QString newest = c.folders.first();
        QFile readme(modsFolder + u'/' + newest + QStringLiteral("/data/readme.txt"));
        ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
        EXPECT_EQ(readme.readAll(), QByteArray("evil 1.0"));
        const QList<Mod> mods = loadMods();
        ASSERT_EQ(mods.size(), 1);
        // Each folder holds a different version, so the number of versions has to equal the number
        // of folders. A doubled 1.0 would show up here or in the list above.
        EXPECT_EQ(mods.first().modVariants().size(), c.folders.size());
    }
}

// Packs the mod folder `folder` of `root` and one more file whose folder has a 300-character
// name, which no file system here can hold (7-Zip takes the name from its switch, not the disk).
QString archiveWithOverlongName(const QString& root, const QString& folder, const QString& archive) {
    // A normal mod goes in first, so the scan finds a valid descriptor and the install gets as far
    // as writing files. The second run of 7-Zip adds to this archive.
    packArchive(root, archive, {folder});
    QProcess process;
    process.setWorkingDirectory(root);
    // With -si the content is read from standard input, and the text right after the switch
    // becomes the path inside the archive.
    process.start(sevenZipProgram,
                  {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-bd"),
                   QStringLiteral("-si") + folder + u'/' + QString(300, u'n') + QStringLiteral("/file.txt"),
                   QStringLiteral("--"), archive});
    process.write("content");
    // Ends the input. Without it 7-Zip would go on waiting for more data until the wait below runs
    // out.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return archive;
}

TEST_F(BatchInstallationTest, AnInstallThatCannotBeWrittenSaysWhyAndWhatToDo) {
    // The read-only mods folder needs permissions that hold.
    if (rerunWithoutPermissionOverrides()) return;
    const QString mod = zipOf(QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("1.0"));
    stageMod(QStringLiteral("long-src/Long"), QStringLiteral("long"), QStringLiteral("1.0"));
    const QString overlong = archiveWithOverlongName(path(QStringLiteral("long-src")), QStringLiteral("Long"),
                                                     path(QStringLiteral("long.zip")));
    // This path is never created, while the bare game folder below exists but has no mods folder.
    // The two cases must give different messages.
    const QString goneGame = path(QStringLiteral("Gone/Starsector"));
    const QString bareGame = path(QStringLiteral("Bare/Starsector"));
    QDir().mkpath(bareGame);

    struct Case {
        const char* label;
        QString gameFolder;
        bool readOnlyMods;
        QString source;
        // Matched as a part of the message, so a case can give a piece of it and leave the rest
        // open.
        QString says;
    };
    const QList<Case> cases = {
        {"the game folder does not exist", goneGame, false, mod,
         QStringLiteral("The game folder ") + goneGame +
             QStringLiteral(" does not exist. Pick the Starsector folder under Game Folder on the Settings page.")},
        {"the game folder has no mods folder", bareGame, false, mod,
         QStringLiteral("The mods folder ") + bareGame +
             QStringLiteral("/mods does not exist. Pick the Starsector folder")},
        {"the mods folder is read-only", gameFolder, true, mod,
         QStringLiteral("The mods folder ") + modsFolder + QStringLiteral(" is read-only")},
        {"a name in the archive is too long", gameFolder, false, overlong,
         QStringLiteral("Error: A name in the archive is too long for this file system.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        changeSettings([&c](Settings& settings) { settings.gameDir = c.gameFolder; });
        if (c.readOnlyMods) {
            // Reading and entering the folder stay allowed, so it can be listed, but no new entry
            // can be created in it.
            ASSERT_TRUE(QFile::setPermissions(modsFolder, QFile::ReadOwner | QFile::ExeOwner));
        }
        presenter->failures.clear();

        install({c.source}, true);
        // Given back right after the install and before the assertions, which may leave the test
        // early. A folder that stayed read-only would spoil the cases that follow.
        QFile::setPermissions(modsFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const auto entry = batch()->entries.first();
        EXPECT_EQ(entry->status, BatchEntryStatus::failed);
        const QString message = entry->errorMessage.value_or(QString());
        EXPECT_TRUE(message.contains(c.says)) << message.toStdString();
        // Phrases that would send the user looking in the wrong place. None of them may appear,
        // even next to the right explanation.
        for (const char* misleading : {"File exists", "could not be read", "write permission on the game folder"}) {
            EXPECT_FALSE(message.contains(QLatin1String(misleading))) << message.toStdString();
        }
        // The error dialog tells it.
        ASSERT_EQ(presenter->failures.size(), 1);
        EXPECT_TRUE(exceptionText(presenter->failures.first().err).contains(c.says));
        // Nothing was left behind: no folder, no staging folder.
        EXPECT_TRUE(modsFolderEntries().isEmpty()) << modsFolderEntries().join(u' ').toStdString();
    }
}

}  // namespace

TEST_F(BatchInstallationTest, AnInstallationCountsAsRunningFromItsStartToItsEndHoweverItEnds) {
    QList<bool> seen;
    // Collects each change of the mark, so a test sees the whole course of an install and not just
    // the state at its end.
    container.listen(installationInProgress, &window, [&seen](const bool& running) { seen << running; });
    bool runningWhileAsked = false;
    presenter->beforeAnswer = [&] { runningWhileAsked = container.read(installationInProgress); };

    struct Case {
        const char* label;
        // A function and not a list, so each case builds its archives when its turn comes.
        std::function<QStringList()> sources;
        bool cancel = false;
    };
    const QList<Case> cases = {
        {"installed",
         [&] { return QStringList{zipOf(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("1.0"))}; }},
        {"a failed source", [&] { return QStringList{corruptArchive(QStringLiteral("b"), QStringLiteral("1.0"))}; }},
        {"cancelled in the dialog",
         [&] {
             // Two sources are needed here, because a single new mod would be installed without a
             // dialog and there would be nothing to cancel.
             return QStringList{zipOf(QStringLiteral("C"), QStringLiteral("c"), QStringLiteral("1.0")),
                                zipOf(QStringLiteral("D"), QStringLiteral("d"), QStringLiteral("1.0"))};
         },
         true},
    };
    for (const Case& c : cases) {
        seen.clear();
        presenter->cancel = c.cancel;
        install(c.sources());
        // Exactly one switch on and one switch off. A mark that dropped between two sources or
        // between scan and install would add further values.
        EXPECT_EQ(seen, (QList<bool>{true, false})) << c.label;
        EXPECT_FALSE(container.read(installationInProgress)) << c.label;
    }
    // Set inside the dialog, which the case with two sources opens. It shows that waiting for the
    // user counts as running.
    EXPECT_TRUE(runningWhileAsked);

    // The pipeline itself fails (no mods folder any more): the mark still goes.
    const QString late = zipOf(QStringLiteral("E"), QStringLiteral("e"), QStringLiteral("1.0"));
    presenter->cancel = false;
    // With no game folder set there is nowhere to install to, so this run fails for a reason that
    // lies outside the source.
    changeSettings([](Settings& settings) { settings.gameDir = std::nullopt; });
    seen.clear();
    install({late}, true);
    EXPECT_EQ(batch()->entries.first()->status, BatchEntryStatus::failed);
    EXPECT_EQ(seen, (QList<bool>{true, false}));
}
