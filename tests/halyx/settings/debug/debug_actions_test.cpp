/*
 * Checks the helpers behind the debug settings: the cache age and vmparams texts, the MagicLib
 * lookup, queued test downloads, the finished download made for a toast, and the settings wipe.
 * The text and lookup tests pass hand-built values straight to functions, several through
 * debugVariant. The download tests go through a provider container to a local server that answers
 * 404, and running downloads must end before that container is retired. The wipe test starts the
 * application state on a configuration folder, changes it, wipes it, then compares both memory and
 * files.
 */
#include "halyx/settings/debug/debug_actions.h"

#include "halyx/downloads/download_manager.h"
#include "halyx/settings/app_settings_notifier.h"
#include "mod_manager/audit_log.h"
#include "mod_manager/mod_manager_test_support.h"
#include "mod_profiles/mod_profile_manager.h"
#include "mod_tag_manager/category_manager.h"
#include "support/local_http_server.h"
#include "support/test_support.h"
#include "vmparams/vmparams_manager.h"

#include <QDateTime>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads the same as an empty one, so a before-and-after comparison
// only means something once the first read is known to hold bytes.
QByteArray wipeTestFileBytes(const QString& file) {
    QFile opened(file);
    return opened.open(QIODevice::ReadOnly) ? opened.readAll() : QByteArray();
}

// The mod's own version is 1.2.3, while the version checker says 1.2.4 and exists only when an
// address is given. A name ending in 1.2.4 therefore proves that the checker's version was used.
ModVariant debugVariant(const QString& id, const QString& name, std::optional<QString> directDownload) {
    ModVariant variant;
    variant.modInfo.id = id;
    variant.modInfo.name = name;
    variant.modInfo.version = Version::parse(QStringLiteral("1.2.3"));
    variant.modFolder = QStringLiteral("/mods/") + id;
    if (directDownload) {
        VersionCheckerInfo info;
        info.modVersion = VersionObject{Json(1), Json(2), Json(4)};
        info.directDownloadURL = std::move(directDownload);
        variant.versionCheckerInfo = info;
    }
    return variant;
}

// Ages are cut down, not rounded: 59 min 59 s stays "59m", one millisecond under an hour is still
// "59m", and 25 h 59 min gives "25h". A count of 0 is printed, while a missing count drops that
// part of the line.
TEST(ForumCacheStatus, TheAgeIsWholeMinutesBelowAnHourThenWholeHours) {
    ScopedAppLanguage english(QLocale::English);
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00.000"), Qt::ISODateWithMs);
    const struct {
        qint64 ageMs;
        std::optional<qsizetype> entries;
        const char* line;
    } cases[] = {
        {0, std::nullopt, "Cached 0m ago"},
        {59 * 60'000 + 59'000, std::nullopt, "Cached 59m ago"},
        {60 * 60'000, std::nullopt, "Cached 1h ago"},
        {60 * 60'000 - 1, std::nullopt, "Cached 59m ago"},
        {25 * 3'600'000 + 59 * 60'000, 3, "Cached 25h ago, 3 entries"},
        {5 * 60'000, 0, "Cached 5m ago, 0 entries"},
    };
    for (const auto& c : cases) {
        // The current time is passed in, so the ages are exact and do not depend on the clock.
        EXPECT_EQ(forumCacheStatusLine(now.addMSecs(-c.ageMs), now, c.entries), QLatin1String(c.line)) << c.line;
    }
    // Without a cache time the count of 12 is left out too.
    EXPECT_EQ(forumCacheStatusLine(std::nullopt, now, 12), QStringLiteral("Not cached"));
}

TEST(ForumCacheStatus, ChineseSaysTheSameInItsOwnWords) {
    ScopedAppLanguage chinese(QLocale::Chinese);
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(forumCacheStatusLine(now.addSecs(-2 * 3600), now, 4), QStringLiteral("缓存于 2 小时前，4 个条目"));
}

TEST(MagicLibLookup, TheModIdDecidesInAnyCaseTheNameDoesNot) {
    const struct {
        QString id;
        QString name;
        bool found;
    } cases[] = {
        {QStringLiteral("MagicLib"), QStringLiteral("Magic Library"), true},
        {QStringLiteral("MAGICLIB"), QStringLiteral("x"), true},
        {QStringLiteral("magic_lib"), QStringLiteral("MagicLib"), false},
    };
    for (const auto& c : cases) {
        // A variant that does not match comes first, so the lookup has to go past it instead of
        // taking the head of the list.
        const QList<ModVariant> variants = {debugVariant(QStringLiteral("other"), QStringLiteral("Other"), std::nullopt),
                                            debugVariant(c.id, c.name, std::nullopt)};
        const std::optional<ModVariant> found = findMagicLibVariant(variants);
        EXPECT_EQ(found.has_value(), c.found) << c.id.toStdString();
        if (found) {
            // The id comes back in the variant's own case, for example MAGICLIB.
            EXPECT_EQ(found->modInfo.id, c.id);
        }
    }
}

TEST(ModDownloadDisplayName, NameOrIdThenTheVersionCheckersVersionElseTheModsOwn) {
    EXPECT_EQ(modDownloadDisplayName(debugVariant(QStringLiteral("a"), QStringLiteral("Alpha"), QStringLiteral("x"))),
              QStringLiteral("Alpha 1.2.4"));
    ModVariant unnamed = debugVariant(QStringLiteral("beta"), QString(), std::nullopt);
    // The empty string passed above still counts as a name that is present; only reset() makes it
    // absent, which is what brings in the id.
    unnamed.modInfo.name.reset();
    EXPECT_EQ(modDownloadDisplayName(unnamed), QStringLiteral("beta 1.2.3"));
}

// Gives each test a settings folder, a local server and its own container. The settings are
// written before a test first asks the container for the download manager.
class TestDownloadsTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        // Two downloads at a time, so the requests arrive one download after the other.
        Settings settings;
        settings.maxHttpRequestsAtOnce = 2;
        SettingsFileManager(configFolder()).writeSync(settings);
        // Every address answers at once, so nothing is written anywhere.
        server.setFallback([](const LocalHttpRequest&) { return LocalHttpResponse::withStatus(404); });
        ASSERT_TRUE(server.listen());
    }
    void TearDown() override {
        // The wait reads the container, so it has to come before the container is handed over, and
        // the base class cleans up last.
        runUntil([this] { return downloadsEnded(); }, std::chrono::seconds(30));
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }
    bool downloadsEnded() {
        for (const Download& download : container->read(downloadManager)) {
            // A download without a task counts as ended, and so does an empty list; otherwise the
            // wait would run to its timeout.
            if (download.task && !isTerminal(download.task->status.value())) return false;
        }
        return true;
    }
    // Variants in list order: every third names no address.
    QList<ModVariant> variantsWithAddresses(int withAddress) {
        QList<ModVariant> variants;
        for (int i = 0; i < withAddress; ++i) {
            // The variants without an address sit just before mod1, mod4 and so on. With
            // withAddress 7 the list is mod0, plain1, mod1, mod2, mod3, plain4, mod4, mod5, mod6,
            // so the first five addresses are mod0 to mod4 and two entries must be skipped on the
            // way.
            if (i % 3 == 1) variants << debugVariant(QStringLiteral("plain%1").arg(i), QStringLiteral("Plain"), std::nullopt);
            variants << debugVariant(QStringLiteral("mod%1").arg(i), QStringLiteral("Mod %1").arg(i),
                                     server.url(QStringLiteral("/mod%1.zip").arg(i)));
        }
        return variants;
    }

    LocalHttpServer server;
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

TEST_F(TestDownloadsTest, TheFirstFiveVariantsWithAnAddressAreQueuedInListOrder) {
    const struct {
        int withAddress;
        int queued;
    } cases[] = {{3, 3}, {7, 5}, {0, 0}};
    for (const auto& c : cases) {
        auto& downloads = container->notifier(downloadManager);
        // The cases share one container and its list keeps growing, so each case looks only at the
        // entries added after this size.
        const qsizetype before = downloads.state().size();
        EXPECT_EQ(queueTestDownloads(downloads, variantsWithAddresses(c.withAddress)), c.queued) << c.withAddress;
        const QList<Download> list = container->read(downloadManager);
        // Stops the test here on a wrong size, since list.at() below needs these indexes to exist.
        ASSERT_EQ(list.size() - before, c.queued);
        for (int i = 0; i < c.queued; ++i) {
            const Download& queued = list.at(before + i);
            EXPECT_EQ(queued.url, server.url(QStringLiteral("/mod%1.zip").arg(i)));
            EXPECT_EQ(queued.displayName, QStringLiteral("Mod %1 1.2.4").arg(i));
            ASSERT_TRUE(queued.modInfo.has_value());
            EXPECT_EQ(queued.modInfo->id, QStringLiteral("mod%1").arg(i));
        }
    }
    // The queued addresses really go to the (loopback) engine, each asked for once the downloads
    // have ended, the sixth never. (Not a count of requests: a download asks several times, and an
    // address queued again while its first download runs joins that download.)
    ASSERT_TRUE(runUntil([this] { return downloadsEnded(); }, std::chrono::seconds(60)));
    for (int i = 0; i < 5; ++i) EXPECT_GT(server.requestCount(QStringLiteral("/mod%1.zip").arg(i)), 0) << i;
    EXPECT_EQ(server.requestCount(QStringLiteral("/mod5.zip")), 0);
}

TEST_F(TestDownloadsTest, AVariantWithoutADirectAddressIsRefused) {
    auto& downloads = container->notifier(downloadManager);
    // The refusal must come before anything is added, which the empty list below confirms.
    EXPECT_THROW(queueVariantDownload(downloads, debugVariant(QStringLiteral("magiclib"), QStringLiteral("MagicLib"), std::nullopt)),
                 HalyxException);
    EXPECT_TRUE(container->read(downloadManager).isEmpty());
}

TEST(ModAddedToastDownload, ACompletedInstalledDownloadOfTheVariantThatNoListHolds) {
    const ModVariant variant = debugVariant(QStringLiteral("MagicLib"), QStringLiteral("MagicLib"), std::nullopt);
    const Download first = modAddedToastDownload(variant);
    const Download second = modAddedToastDownload(variant);
    EXPECT_NE(first.id, second.id);
    // A string that is no valid UUID parses to a null one, whose version is not Random, so this
    // checks the format as well.
    EXPECT_EQ(QUuid(first.id).version(), QUuid::Random);
    EXPECT_EQ(first.displayName, QStringLiteral("MagicLib"));
    ASSERT_TRUE(first.task);
    EXPECT_EQ(first.task->status.value(), DownloadStatus::completed);
    // The task is already completed and has no address, so there is nothing to fetch.
    EXPECT_TRUE(first.task->request().url.isEmpty());
    EXPECT_TRUE(first.isInstallComplete);
    EXPECT_EQ(first.installedVariant, variant);
}

class DetectedVmparamsTest : public TempFolderTest {};

TEST_F(DetectedVmparamsTest, FoundFilesAreMarkedByWhetherTheyAreManaged) {
    // The heading keeps its line break even when no file was found.
    EXPECT_EQ(detectedVmparamsText(buildVmparamsState(std::nullopt, {})), QStringLiteral("Detected (0):\n"));

    VmparamsManagerState state;
    // Lines follow the order of allVmparamsFiles; selectedVmparamsFiles only decides between the
    // tick and the circle. Here the second file is the managed one.
    state.allVmparamsFiles = {QStringLiteral("/game/vmparams"), QStringLiteral("/game/other/vmparams")};
    state.selectedVmparamsFiles = {QStringLiteral("/game/other/vmparams")};
    EXPECT_EQ(detectedVmparamsText(state),
              QStringLiteral("Detected (2):\n  ○ /game/vmparams\n  ✓ /game/other/vmparams\n"));
}

// The whole application state on a real configuration folder.
class WipeSettingsTest : public ModManagerFixture {};

TEST_F(WipeSettingsTest, EverySettingGoesBackToItsDefaultAndTheAuditLogEmptiesNothingElseChanges) {
    addFixtureMod(QStringLiteral("LazyLib"));
    // No mod is enabled at the start, so activating lw_lazylib below is a real change that leaves
    // an audit entry.
    writeEnabledMods({});
    start();
    // Moves several settings away from their defaults, so that the wipe has something to undo.
    waitForTask(container->notifier(appSettings).update([](const Settings& settings) {
        return settings.copyWith([](Settings& s) {
            s.debugMode = true;
            s.toastDurationSeconds = 30;
            s.keepLastNVersions = 2;
            s.locale = QStringLiteral("zh");
        });
    }));
    waitForTask(container->notifier(modManager).changeActiveModVariant(modById(QStringLiteral("lw_lazylib")),
                                                                       variants().first()));
    ASSERT_FALSE(audit().isEmpty());
    // Categories and profiles are loaded before the wipe, so the test covers them while they are
    // live in the container and not only as files.
    waitForTask(container->future(categoryManagerProvider));
    waitForTask(container->future(modProfilesProvider));
    waitForTask(container->notifier(modProfilesProvider).createModProfile(QStringLiteral("Kept"), {}));
    // Leaves time for writes still under way to reach the disk; a late one would otherwise change
    // the files after they are read below and look like an effect of the wipe.
    runFor(std::chrono::seconds(1));
    const QString categoriesFile = configFolder() + QStringLiteral("/halyx_categories-v1.json");
    const QString profilesFile = configFolder() + QStringLiteral("/halyx_mod_profiles-v2.json");
    const QByteArray categoriesBefore = wipeTestFileBytes(categoriesFile);
    const QByteArray profilesBefore = wipeTestFileBytes(profilesFile);
    // Rules out a missing file, which would compare equal to itself after the wipe.
    ASSERT_FALSE(profilesBefore.isEmpty());

    waitForTask(wipeSettings(*container));

    const Settings wiped = container->read(appSettings);
    // Comparing the JSON covers every setting that is serialized, not just the four changed above.
    // The next check reads the file, so memory and disk must both be back at the defaults.
    EXPECT_EQ(toJson(wiped), toJson(Settings()));
    EXPECT_EQ(SettingsFileManager::instance().loadSync(), std::optional<Settings>(Settings()));
    EXPECT_TRUE(audit().isEmpty());
    // The log in memory is empty before its file has to be, so the pending write is awaited before
    // the file is read.
    waitForTask(container->notifier(modAudit).settingsManager().waitForPendingWrites());
    EXPECT_TRUE(wipeTestFileBytes(configFolder() + QStringLiteral("/mod_audit_log.json")).contains("\"auditLog\": []"));
    // Gives an unwanted write to the categories or profiles time to show up before the bytes are
    // compared.
    runFor(std::chrono::milliseconds(500));
    EXPECT_EQ(wipeTestFileBytes(categoriesFile), categoriesBefore);
    EXPECT_EQ(wipeTestFileBytes(profilesFile), profilesBefore);
}

}  // namespace
