#include "halyx/state/mod_variants_notifier.h"

#include "mod_state_test_support.h"
#include "utils/background_pool.h"
#include "utils/state/finished_steps.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A file on a slow disk: a named pipe whose reader waits until the test hands it the content.
class SlowFile {
public:
    explicit SlowFile(QString path) : path_(std::move(path)) {
        QDir().mkpath(QFileInfo(path_).absolutePath());
        made_ = ::mkfifo(QFile::encodeName(path_).constData(), 0600) == 0;
        EXPECT_TRUE(made_) << "cannot make a named pipe at " << path_.toStdString();
    }
    // A reader still waiting (the test failed before it delivered) reads an empty file.
    ~SlowFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!made_ || delivered_) return;
        const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    SlowFile(const SlowFile&) = delete;
    SlowFile& operator=(const SlowFile&) = delete;

    // Waits until a reader has the file open; false when none came.
    bool awaitReader() {
        // Opening a pipe to write without blocking succeeds only once a reader has it open.
        return fd_ >= 0 || runUntil([&] {
                   fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK);
                   return fd_ >= 0;
               });
    }
    // Waits for a reader and hands it the content; false when no reader came.
    bool deliver(const QByteArray& content) {
        if (!awaitReader()) return false;
        const int fd = std::exchange(fd_, -1);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        qsizetype written = 0;
        while (written < content.size()) {
            const ssize_t n = ::write(fd, content.constData() + written, static_cast<size_t>(content.size() - written));
            if (n <= 0) break;
            written += n;
        }
        ::close(fd);
        delivered_ = true;
        return written == content.size();
    }

private:
    QString path_;
    int fd_ = -1;
    bool made_ = false;
    bool delivered_ = false;
};

class ModVariantsNotifierTest : public ModStateFixture {
protected:
    ModVariantsNotifier& notifier() { return container->notifier(modVariants); }

    // Every list the provider published, as folder names.
    void recordPublishedLists() {
        subscription = container->listen(modVariants, [this](const AsyncValue<QList<ModVariant>>& value) {
            if (!value.hasValue()) return;
            QStringList names;
            for (const ModVariant& variant : *value.valueOrNull()) names.append(QFileInfo(variant.modFolder).fileName());
            if (published.isEmpty() || published.last() != names) published.append(names);
        });
    }

    ModVariant cachedVariant() const {
        ModVariant variant;
        variant.modInfo.id = QStringLiteral("cachedmod");
        variant.modInfo.version = Version::parse(QStringLiteral("9.9"));
        variant.modFolder = modPath(QStringLiteral("Cached"));
        variant.gameCoreFolder = gameFolderPath;
        return variant;
    }
    QString cacheFile() const { return path(QStringLiteral("config/cache/halyx_mod_list_cache.json")); }
    // Empty while the file is still a test's named pipe: opening that would wait for a writer.
    QByteArray cacheText() const {
        struct stat status {};
        if (::stat(QFile::encodeName(cacheFile()).constData(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
        QFile file(cacheFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Moves a small mod made outside into the mods folder, as a file manager would.
    void moveInMod(const QString& name, const char* id) {
        writeFile(QStringLiteral("staging/") + name + QStringLiteral("/mod_info.json"), descriptor(id, "1.0", "0.98a"));
        ASSERT_TRUE(QDir().rename(path(QStringLiteral("staging/")) + name, modPath(name)));
    }

    ProviderSubscription subscription;
    QList<QStringList> published;
};

const QStringList allScanned = {QStringLiteral("LazyLib"), QStringLiteral("MagicLib"), QStringLiteral("Nexerelin"),
                                QStringLiteral("VIC"),     QStringLiteral("Yuzu"),     QStringLiteral("Zeta-1.0"),
                                QStringLiteral("Zeta-2.0")};

}  // namespace

TEST_F(ModVariantsNotifierTest, TheScanFindsEveryFolderWithADescriptorInAnyForm) {
    configureGame();
    const QList<ModVariant> variants = scannedVariants();

    // The malformed descriptor and the mod nested one level too deep are not installed mods.
    EXPECT_EQ(currentFolderNames(), allScanned);
    for (const ModVariant& variant : variants) {
        const QString name = QFileInfo(variant.modFolder).fileName();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(variant.hasNonBrickedModInfo, name != QLatin1String("Yuzu") && name != QLatin1String("Zeta-2.0"));
        EXPECT_EQ(variant.gameCoreFolder, gameFolderPath);
        EXPECT_EQ(variant.versionCheckerInfo.has_value(),
                  name == QLatin1String("LazyLib") || name == QLatin1String("MagicLib") ||
                      name == QLatin1String("Nexerelin") || name == QLatin1String("VIC"));
    }
    EXPECT_EQ(variants[0].modInfo.id, QStringLiteral("lw_lazylib"));
    EXPECT_EQ(variants[0].versionCheckerInfo->modThreadId, QStringLiteral("5444"));
    EXPECT_EQ(variants[4].modInfo.id, QStringLiteral("yuzu"));

    EXPECT_TRUE(notifier().hasLoaded());
    // Scanned once: the folders' first values are no change that rebuilds the list.
    runFor(300ms);
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("Mod folder scan finished: 7 variant(s) in ") + modsFolderPath),
              1);
    EXPECT_EQ(log.count(LogLevel::debug, QStringLiteral("in folder Zeta-2.0")), 1);
    // A folder without a descriptor in any form is no mod and no problem.
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("Wrapper")), 0);
}

TEST_F(ModVariantsNotifierTest, WithoutAGameFolderNothingIsReadAndTheListStaysEmpty) {
    EXPECT_TRUE(waitForTask(container->future(modVariants)).isEmpty());
    waitForTask(notifier().reloadModVariants());
    EXPECT_TRUE(currentVariants().isEmpty());
    EXPECT_FALSE(notifier().hasLoaded());
    EXPECT_EQ(notifier().folderWatch(), nullptr);
}

TEST_F(ModVariantsNotifierTest, ModsMovedInOrRemovedWhileWatchingAppearAndDisappear) {
    configureGame();
    scannedVariants();
    ASSERT_TRUE(runUntil([&] { return notifier().folderWatch() != nullptr; }));

    // Two mods arrive in one burst: both are read, not only the last one seen.
    moveInMod(QStringLiteral("Alpha"), "alpha");
    moveInMod(QStringLiteral("Beta"), "beta");
    ASSERT_TRUE(runUntil([&] {
        const QStringList names = currentFolderNames();
        return names.contains(QStringLiteral("Alpha")) && names.contains(QStringLiteral("Beta"));
    }));

    ASSERT_TRUE(QDir(modPath(QStringLiteral("Zeta-2.0"))).removeRecursively());
    ASSERT_TRUE(runUntil([&] { return !currentFolderNames().contains(QStringLiteral("Zeta-2.0")); }));
    EXPECT_EQ(currentFolderNames().size(), allScanned.size() + 1);

    // While another part changes many folders it switches the reaction off.
    notifier().shouldAutomaticallyReloadOnFilesChanged = false;
    moveInMod(QStringLiteral("Gamma"), "gamma");
    runUntil([&] { return log.count(LogLevel::info, QStringLiteral("shouldAutomaticallyReloadOnFilesChanged is false")) >= 1; });
    runFor(300ms);
    EXPECT_FALSE(currentFolderNames().contains(QStringLiteral("Gamma")));
    EXPECT_GE(log.count(LogLevel::info, QStringLiteral("shouldAutomaticallyReloadOnFilesChanged is false")), 1);
}

// The watch starts from the listing the scan took before it read the folders: a mod moved in
// while the scan was still reading is no part of its list, and the watch reports it.
TEST_F(ModVariantsNotifierTest, AModMovedInAfterTheScanListedTheFolderIsReadOnceTheWatchStarts) {
    SlowFile slowDescriptor(modPath(QStringLiteral("Slow/mod_info.json")));
    recordPublishedLists();
    configureGame();
    // A reader of the descriptor: the scan has listed the folder.
    ASSERT_TRUE(slowDescriptor.awaitReader());
    moveInMod(QStringLiteral("Late"), "late");
    ASSERT_TRUE(slowDescriptor.deliver(descriptor("slow", "1.0", "0.98a")));
    scannedVariants();
    ASSERT_TRUE(runUntil([&] { return currentFolderNames().contains(QStringLiteral("Late")); }));
    EXPECT_EQ(currentFolderNames().count(QStringLiteral("Late")), 1);
    EXPECT_TRUE(currentFolderNames().contains(QStringLiteral("Slow")));
}

TEST_F(ModVariantsNotifierTest, AChangeIsReloadedOnlyInTheTopLevelFolderItLiesIn) {
    configureGame();
    scannedVariants();
    log.clear();

    waitForTask(notifier().onModsFolderChanged({modPath(QStringLiteral("VIC/graphics/ships/vic_ship.png")),
                                                modPath(QStringLiteral("VIC/data/hulls/x.ship"))}));
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("Only reloading VIC")), 1);
    // The reloaded variant goes to the end of the list.
    EXPECT_EQ(currentFolderNames().last(), QStringLiteral("VIC"));

    // A file of the mods folder that is no mod folder only republishes the list.
    waitForTask(notifier().onModsFolderChanged({modPath(QStringLiteral("enabled_mods.json"))}));
    EXPECT_EQ(currentFolderNames().size(), allScanned.size());

    // The mods folder's own change starts over with a full scan.
    log.clear();
    waitForTask(notifier().onModsFolderChanged({modsFolderPath}));
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("Mod folder scan finished: 7 variant(s)")), 1);
    EXPECT_EQ(currentFolderNames(), allScanned);
    EXPECT_NE(notifier().folderWatch(), nullptr);
}

TEST_F(ModVariantsNotifierTest, APartialReloadGivesWhatAFullScanGivesForThatFolder) {
    configureGame();
    scannedVariants();

    // The nested mod stays invisible, as it is to the game and to a full scan.
    waitForTask(notifier().reloadModVariantsFromFolders(QStringList{modPath(QStringLiteral("Wrapper"))}));
    // Reloading a folder twice never doubles its variant.
    waitForTask(notifier().reloadModVariantsFromFolders(QStringList{modPath(QStringLiteral("Zeta-1.0"))}));
    waitForTask(notifier().reloadModVariantsFromFolders(QStringList{modPath(QStringLiteral("Zeta-1.0"))}));
    // A folder that is gone drops out.
    QList<ModVariant> yuzu;
    for (const ModVariant& variant : currentVariants()) {
        if (variant.modInfo.id == QLatin1String("yuzu")) yuzu.append(variant);
    }
    ASSERT_EQ(yuzu.size(), 1);
    ASSERT_TRUE(QDir(modPath(QStringLiteral("Yuzu"))).removeRecursively());
    waitForTask(notifier().reloadModVariants(yuzu));

    QStringList partial = currentFolderNames();
    waitForTask(notifier().reloadModVariants());
    QStringList full = currentFolderNames();
    partial.sort();
    full.sort();
    EXPECT_EQ(partial, full);
    EXPECT_FALSE(full.contains(QStringLiteral("Yuzu")));
    EXPECT_FALSE(full.contains(QStringLiteral("Inner")));
}

TEST_F(ModVariantsNotifierTest, ReloadsAskedForTogetherRunOneAfterTheOther) {
    configureGame();
    scannedVariants();
    moveInMod(QStringLiteral("Alpha"), "alpha");
    auto first = notifier().reloadModVariantsFromFolders(QStringList{modPath(QStringLiteral("Alpha"))});
    auto full = notifier().reloadModVariants();
    auto second = notifier().reloadModVariantsFromFolders(
        QStringList{modPath(QStringLiteral("Alpha")), modPath(QStringLiteral("VIC"))});
    EXPECT_TRUE(notifier().isReloading());
    waitForTask(std::move(first));
    waitForTask(std::move(full));
    waitForTask(std::move(second));
    EXPECT_FALSE(notifier().isReloading());

    QStringList names = currentFolderNames();
    EXPECT_EQ(names.count(QStringLiteral("Alpha")), 1);
    EXPECT_EQ(names.count(QStringLiteral("VIC")), 1);
    names.sort();
    QStringList expected = allScanned;
    expected << QStringLiteral("Alpha");
    expected.sort();
    EXPECT_EQ(names, expected);
}

TEST_F(ModVariantsNotifierTest, TheSavedListIsShownBeforeTheScanAndReplacedByIt) {
    waitForTask(ModListCache().write({cachedVariant()}, modsFolderPath));
    // A cold disk: one descriptor takes until the saved list is shown.
    SlowFile slowDescriptor(modPath(QStringLiteral("Slow/mod_info.json")));
    recordPublishedLists();
    configureGame();
    ASSERT_TRUE(runUntil([&] { return !published.isEmpty(); }));
    EXPECT_FALSE(notifier().hasLoaded());
    ASSERT_TRUE(slowDescriptor.deliver(descriptor("slow", "1.0", "0.98a")));
    scannedVariants();

    QStringList withSlow = allScanned;
    withSlow.insert(3, QStringLiteral("Slow"));
    ASSERT_GE(published.size(), 2);
    EXPECT_EQ(published.first(), QStringList{QStringLiteral("Cached")});
    EXPECT_EQ(published.last(), withSlow);
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("Showing 1 mod(s) from the last launch")), 1);

    // The scan is saved for the next run, for this mods folder.
    ASSERT_TRUE(runUntil([&] { return cacheText().contains("Zeta-2.0"); }));
    const std::optional<QList<ModVariant>> saved = waitForTask(ModListCache().read(modsFolderPath));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->size(), withSlow.size());
    EXPECT_EQ((*saved)[7].hasNonBrickedModInfo, false);
}

// A second start on a cold disk: the saved list shows first, and the scan finds the same mods.
// Its list changes nothing a page shows, yet it is news to what waits for the mods to load; what
// stays held is the saved copy of each variant, not a second copy beside it.
TEST_F(ModVariantsNotifierTest, AScanThatAgreesWithTheSavedListShownStillTellsThatTheModsHaveLoaded) {
    writeMod(QStringLiteral("Slow/mod_info.json"), descriptor("slow", "1.0", "0.98a"));
    configureGame();
    scannedVariants();
    ASSERT_TRUE(runUntil([&] { return cacheText().contains("Slow"); }));
    waitForTask(notifier().cache().flush());
    retireDrained(std::move(container));

    container = std::make_unique<ProviderContainer>();
    ASSERT_TRUE(QFile::remove(modPath(QStringLiteral("Slow/mod_info.json"))));
    SlowFile slowDescriptor(modPath(QStringLiteral("Slow/mod_info.json")));
    QList<bool> loadedWhenNotified;
    QList<QList<ModVariant>> lists;
    subscription = container->listen(modVariants, [&](const AsyncValue<QList<ModVariant>>& value) {
        if (!value.hasValue()) return;
        loadedWhenNotified.append(notifier().hasLoaded());
        lists.append(*value.valueOrNull());
    });
    configureGame();
    ASSERT_TRUE(runUntil([&] { return !loadedWhenNotified.isEmpty(); }));
    EXPECT_EQ(loadedWhenNotified, QList<bool>{false});
    ASSERT_TRUE(slowDescriptor.deliver(descriptor("slow", "1.0", "0.98a")));
    scannedVariants();
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("Showing 8 mod(s) from the last launch")), 1);
    ASSERT_TRUE(runUntil([&] { return loadedWhenNotified.size() == 2; }));
    EXPECT_EQ(loadedWhenNotified.last(), true);
    EXPECT_EQ(lists[1].size(), 8);
    EXPECT_EQ(lists[1].constData(), lists[0].constData());
    const QList<Mod> shown = container->read(mods);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown[0].modVariants()[0].modFolder.constData(), lists[0][0].modFolder.constData());
}

// The window is built while the scan ends on its worker: it takes the scan's list in the same
// turn, whether the saved list shows already (and the scan, which found one mod more, replaces
// it) or no list does.
class ModVariantsFinishedStepsTest : public ModVariantsNotifierTest, public testing::WithParamInterface<bool> {};

TEST_P(ModVariantsFinishedStepsTest, TakeTheScanThatEndedOnItsWorkerWithoutATurnOfTheLoop) {
    const bool savedListShown = GetParam();
    if (savedListShown) waitForTask(ModListCache().write({cachedVariant()}, modsFolderPath));
    SlowFile slowDescriptor(modPath(QStringLiteral("Slow/mod_info.json")));
    recordPublishedLists();
    configureGame();
    if (savedListShown) {
        ASSERT_TRUE(runUntil([&] { return !published.isEmpty(); }));
        ASSERT_EQ(published, QList<QStringList>{QStringList{QStringLiteral("Cached")}});
    }
    const QList<QStringList> before = published;
    // From here on the event loop does not turn: the scan ends on its worker, and its result
    // waits for the loop.
    ASSERT_TRUE(slowDescriptor.deliver(descriptor("slow", "1.0", "0.98a")));
    ASSERT_TRUE(backgroundPool().waitForDone(60000));
    EXPECT_EQ(published, before);
    EXPECT_FALSE(notifier().hasLoaded());

    runFinishedSteps(*container);
    QStringList withSlow = allScanned;
    withSlow.insert(3, QStringLiteral("Slow"));
    ASSERT_FALSE(published.isEmpty());
    EXPECT_EQ(published.last(), withSlow);
    EXPECT_EQ(published.size(), before.size() + 1);
    EXPECT_TRUE(notifier().hasLoaded());
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("from the last launch")), savedListShown ? 1 : 0);

    // The list stays the scan's, and it is saved for the next run.
    ASSERT_TRUE(runUntil([&] { return cacheText().contains("Slow"); }));
    EXPECT_EQ(currentFolderNames(), withSlow);
}

INSTANTIATE_TEST_SUITE_P(SavedListShownOrNot, ModVariantsFinishedStepsTest, testing::Bool());

TEST_F(ModVariantsNotifierTest, ASavedListReadAfterTheScanIsNeverShown) {
    // The scan does not wait for the saved list: on a warm disk its list comes first, and a
    // saved list that arrives later must not replace it.
    // The waiting read holds a worker thread; the scan needs another.
    QThreadPool& pool = backgroundPool();
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(std::max(threads, 2));
    const auto restoreThreads = qScopeGuard([&] { pool.setMaxThreadCount(threads); });
    waitForTask(ModListCache().write({cachedVariant()}, modsFolderPath));
    const QByteArray savedText = cacheText();
    ASSERT_TRUE(QFile::remove(cacheFile()));
    SlowFile slowCache(cacheFile());
    recordPublishedLists();
    configureGame();
    scannedVariants();
    EXPECT_EQ(published, QList<QStringList>{allScanned});

    ASSERT_TRUE(slowCache.deliver(savedText));
    ASSERT_TRUE(runUntil([&] {
        return log.count(LogLevel::info, QStringLiteral("read after the mods folder scan ended; not showing it")) == 1;
    }));
    // The scan's list is then saved for the next run.
    ASSERT_TRUE(runUntil([&] { return cacheText().contains("Zeta-2.0"); }));
    EXPECT_EQ(published, QList<QStringList>{allScanned});
    EXPECT_EQ(currentFolderNames(), allScanned);
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("from the last launch")), 0);

    // A partial reload builds on the scan's list, not on the saved one.
    writeMod(QStringLiteral("Late/mod_info.json"), descriptor("late", "1.0", "0.98a"));
    waitForTask(notifier().reloadModVariantsFromFolders(QStringList{modPath(QStringLiteral("Late"))}));
    QStringList withLate = allScanned;
    withLate.append(QStringLiteral("Late"));
    EXPECT_EQ(currentFolderNames(), withLate);
}

TEST_F(ModVariantsNotifierTest, ASavedListOfAnotherFolderOrOneThatCannotBeReadIsNeverShown) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* logged;
        LogLevel level;
    };
    const Case cases[] = {
        {"another mods folder",
         [&] { waitForTask(ModListCache().write({cachedVariant()}, path(QStringLiteral("elsewhere/mods")))); },
         "Saved mod list is for a different mods folder, ignoring it.", LogLevel::info},
        {"an empty list", [&] { waitForTask(ModListCache().write({}, modsFolderPath)); }, nullptr, LogLevel::info},
        {"a broken file", [&] { writeFile(QStringLiteral("config/cache/halyx_mod_list_cache.json"), "{\"modsFolder\": 3"); },
         "Couldn't read the saved mod list, deleting it.", LogLevel::warning},
        {"a variant that does not decode",
         [&] {
             writeFile(QStringLiteral("config/cache/halyx_mod_list_cache.json"),
                       "{\"modsFolder\": \"" + modsFolderPath.toUtf8() + "\", \"variants\": [{\"modFolder\": 1}]}");
         },
         "Couldn't read the saved mod list, deleting it.", LogLevel::warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case's container ends as at the end of a test: its listener and detached
        // work can reach neither this case's list nor its files.
        if (&c != &cases[0]) {
            subscription.close();
            waitForTask(notifier().cache().flush());
            retireDrained(std::move(container));
        }
        container = std::make_unique<ProviderContainer>();
        published.clear();
        log.clear();
        QFile::remove(cacheFile());
        c.prepare();
        recordPublishedLists();
        configureGame();
        scannedVariants();
        EXPECT_EQ(published, QList<QStringList>{allScanned});
        if (c.logged) {
            // A line written where the file is read reaches the log on a later turn.
            EXPECT_TRUE(runUntil([&] { return log.count(c.level, QLatin1String(c.logged)) >= 1; }));
            EXPECT_EQ(log.count(c.level, QLatin1String(c.logged)), 1);
        }
        ASSERT_TRUE(runUntil([&] { return cacheText().contains("Zeta-2.0"); }));
        EXPECT_TRUE(cacheText().contains(QByteArray("\"modsFolder\":\"") + modsFolderPath.toUtf8() + '"'));
        runFor(20ms);
    }
}

// The saved list is shown first at start, and everything shown looks its variants up by
// zuliId: reading the list makes those ids on the worker that decodes it.
TEST_F(ModVariantsNotifierTest, ReadingTheSavedListMakesItsZuliIdsOnTheWorker) {
    QList<ModVariant> saved;
    for (int i = 0; i < 3; ++i) {
        ModVariant variant = cachedVariant();
        variant.modInfo.id = QStringLiteral("neverlookedup%1").arg(i);
        variant.modFolder = modPath(QStringLiteral("Saved%1").arg(i));
        saved.append(variant);
    }
    waitForTask(ModListCache().write(saved, modsFolderPath));
    const qsizetype before = zuliIdCacheSize();
    const std::optional<QList<ModVariant>> read = waitForTask(ModListCache().read(modsFolderPath));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 3);
    EXPECT_EQ(zuliIdCacheSize(), before + 3);
    // The ids made there are the ones looked up later.
    EXPECT_EQ(read->at(0).zuliId(), createZuliId(QStringLiteral("neverlookedup0"), saved[0].modInfo.version));
    EXPECT_EQ(zuliIdCacheSize(), before + 3);
}

TEST_F(ModVariantsNotifierTest, TheListReadAheadIsWhatTheFirstReadGivesUnlessAWriteCameBetween) {
    ModVariant newer = cachedVariant();
    newer.modFolder = modPath(QStringLiteral("Newer"));
    const auto folderNames = [](const std::optional<QList<ModVariant>>& list) {
        QStringList names;
        for (const ModVariant& variant : list.value_or(QList<ModVariant>())) {
            names.append(QFileInfo(variant.modFolder).fileName());
        }
        return names;
    };

    // Read ahead, then asked for: the list of this folder.
    waitForTask(ModListCache().write({cachedVariant()}, modsFolderPath));
    {
        ModListCache cache;
        cache.readAhead();
        EXPECT_EQ(folderNames(waitForTask(cache.read(modsFolderPath))), QStringList{QStringLiteral("Cached")});
        // Only the first read could use it: the next reads the file.
        waitForTask(ModListCache().write({newer}, modsFolderPath));
        cache.readAhead();
        EXPECT_EQ(folderNames(waitForTask(cache.read(modsFolderPath))), QStringList{QStringLiteral("Newer")});
    }
    // A write asked for after the read ahead: the read gives what was written, not the old file.
    waitForTask(ModListCache().write({cachedVariant()}, modsFolderPath));
    {
        ModListCache cache;
        cache.readAhead();
        waitForTask(cache.write({newer}, modsFolderPath));
        EXPECT_EQ(folderNames(waitForTask(cache.read(modsFolderPath))), QStringList{QStringLiteral("Newer")});
    }
    // Read ahead for another folder's list: none, and the file goes, as without it.
    {
        ModListCache cache;
        cache.readAhead();
        EXPECT_FALSE(waitForTask(cache.read(path(QStringLiteral("elsewhere/mods")))).has_value());
        EXPECT_FALSE(QFileInfo::exists(cacheFile()));
        EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("Saved mod list is for a different mods folder")), 1);
    }
    // No file: nothing read ahead and nothing given.
    {
        ModListCache cache;
        cache.readAhead();
        EXPECT_FALSE(waitForTask(cache.read(modsFolderPath)).has_value());
    }
}

TEST_F(ModVariantsNotifierTest, AnotherGameFolderRebuildsTheListAndMovesTheWatch) {
    configureGame();
    scannedVariants();
    const QString otherGame = path(QStringLiteral("other-game"));
    writeFile(QStringLiteral("other-game/mods/Solo/mod_info.json"), descriptor("solo", "1.0", "0.98a"));

    container->notifier(gameDir).set(otherGame);
    ASSERT_TRUE(runUntil([&] { return currentFolderNames() == QStringList{QStringLiteral("Solo")}; }));
    ASSERT_TRUE(runUntil([&] {
        return notifier().folderWatch() != nullptr &&
               notifier().folderWatch()->folder() == QDir(otherGame + QStringLiteral("/mods")).absolutePath();
    }));
    EXPECT_EQ(currentVariants().first().gameCoreFolder, otherGame);
}

TEST_F(ModVariantsNotifierTest, AScanRemovesOnlyTheTemporaryFilesOfWritesWhoseWriterIsGone) {
    // A writer that has ended (its id read while it ran: Qt forgets it once the process ends).
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(ended.waitForStarted(10000));
    const QString dead = QString::number(ended.processId());
    ASSERT_TRUE(ended.waitForFinished(10000));
    const QString alive = QString::number(QCoreApplication::applicationPid());
    // As a write of enabled_mods.json killed part-way leaves it, beside one still being written.
    const QString stale = writeMod(QStringLiteral(".enabled_mods.json.tmp-") + dead + QStringLiteral("-k3x9q0w1"), "{\"enab");
    const QString live = writeMod(QStringLiteral(".enabled_mods.json.tmp-") + alive + QStringLiteral("-k3x9q0w1"), "{\"enab");
    // Not named as ours: an older form without a writer, and the user's own files.
    const QStringList foreign{writeMod(QStringLiteral(".enabled_mods.json.tmp-k3x9q0w1"), "x"),
                              writeMod(QStringLiteral("notes.tmp-") + dead + QStringLiteral("-k3x9q0w1"), "x"),
                              writeMod(QStringLiteral("Zeta-1.0/.mod_info.json.tmp-") + dead + QStringLiteral("-k3x9q0w1"), "x")};

    configureGame();
    EXPECT_EQ(scannedVariants().size(), allScanned.size());
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(live));
    for (const QString& file : foreign) EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("Removed the leftover temporary file ") + stale), 1);
    // The game's own file is untouched.
    EXPECT_TRUE(QFileInfo::exists(modPath(QStringLiteral("enabled_mods.json"))));
}

TEST_F(ModVariantsNotifierTest, AScanStartedBeforeTheFoldersChangedIsNotTheListOfTheNewFolders) {
    configureGame();
    const QString otherGame = path(QStringLiteral("other-game"));
    writeFile(QStringLiteral("other-game/mods/Solo/mod_info.json"), descriptor("solo", "1.0", "0.98a"));
    const QString otherMods = QDir(otherGame + QStringLiteral("/mods")).absolutePath();

    // The first build starts reading the configured mods folder at once; the game folder
    // changes before that build first waits for anything.
    container->read(modVariants);
    container->notifier(gameDir).set(otherGame);

    ASSERT_TRUE(runUntil([&] { return notifier().hasLoaded() && !notifier().isReloading(); }));
    ASSERT_TRUE(runUntil([&] { return notifier().folderWatch() != nullptr; }));
    EXPECT_EQ(currentFolderNames(), QStringList{QStringLiteral("Solo")});
    EXPECT_EQ(currentVariants().first().gameCoreFolder, otherGame);
    EXPECT_EQ(notifier().folderWatch()->folder(), otherMods);
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("Mod folder scan finished: 1 variant(s) in ") + otherGame), 1);
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("Mod folder scan finished: 7 variant(s)")), 0);
    // Only the new folder's mods were logged as found.
    EXPECT_EQ(log.count(LogLevel::debug, QStringLiteral("in folder Zeta-2.0")), 0);
}
