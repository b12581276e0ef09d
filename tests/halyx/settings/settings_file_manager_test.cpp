/*
 * Tests the settings file manager on real files: the round trip and order of all fields, loads of
 * missing, broken or partly unusable content, numbered backups, and merging between processes.
 * Most tests put raw bytes in place or write a record, go through a manager, then compare the
 * returned record, the bytes on the disk and the captured log. A manager remembers the file as it
 * last saw it and whether a backup is due, and the next write acts on both, so the order of loads
 * and writes matters. Packing a backup ends later, so tests wait before they open an archive.
 */
#include "halyx/settings/settings_file_manager.h"

#include "halyx/settings/settings_test_support.h"
#include "support/small_tmpfs.h"
#include "utils/store/atomic_write.h"
#include "utils/files/file_helpers.h"
#include "utils/files/file_system_exception.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The keys of the settings file, in the order they are written.
const std::vector<std::string> keysInOrder = {
    "gameDir", "gameCoreDir", "modsDir", "hasCustomModsDir", "isRulesHotReloadEnabled", "windowXPos", "windowYPos",
    "windowWidth", "windowHeight", "isMaximized", "isMinimized", "defaultTool", "isSidebarCollapsed", "useTopToolbar",
    "navIconOrder", "vmparamsFilePaths", "themeKey", "themeModifiers", "showChangelogNextLaunch",
    "enableDirectLaunch", "launchSettings", "lastStarsectorVersion", "dashboardGridModUpdateVisibility",
    "modsGridUpdateVisibility", "modsGridState", "weaponsGridState", "shipsGridState", "shipsPageState",
    "shipBlueprintViewState", "weaponsPageState", "hullmodsGridState", "hullmodsPageState", "portraitsPageState",
    "factionViewerState", "factionsGridState", "tipsPageState", "persistedFilterGroups", "customGameExePath",
    "useCustomGameExePath", "customSavesPath", "useCustomSavesPath", "customCoreFolderPath",
    "useCustomCoreFolderPath", "doubleClickForModsPanel", "pinFavorites", "dashboardModListColorful",
    "modsGridColorful", "modsGridHighContrastEnableButton", "modsGridUpdatesShowDisabledMods",
    "modsGridShowModInAllCategories", "modsGridShowDataWarnings", "shouldAutoUpdateOnLaunch",
    "secondsBetweenModFolderChecks", "toastDurationSeconds", "maxHttpRequestsAtOnce", "folderNamingSetting",
    "keepLastNVersions", "allowCrashReporting", "updateToPrereleases", "autoEnableAndDisableDependencies",
    "enableLauncherPrecheck", "modUpdateBehavior", "dashboardModListSort", "checkIfGameIsRunning", "compressionLib",
    "windowScaleFactor", "enableAccessibilitySemanticsOnLinux", "locale", "hasHiddenForumDarkModeTip",
    "enableAiFeatures", "onlyEnabledMods", "catalogBrowserPanelOpen", "catalogDataSource", "catalogBrowserPanelWidth",
    "catalogCardClickAction", "catalogAiSummaryMode", "catalogShowDialogHeaderSummary", "catalogMinItemWidth",
    "catalogCardSpacing", "catalogPageState", "sectorMapPageState", "activeModProfileId", "showForceUpdateWarning",
    "showDonationButton", "showReportBugButton", "showLayoutToggle", "allowInsecureConnections", "shouldLoadWebView",
    "deepLinkProtocolRegistered", "deepLinkSkipConfirmation", "showAprilFools2026", "forceShowAprilFools2026",
    "isActivityPanelOpen", "activityPanelWidth", "activityPanelMode", "concurrentExtractions", "debugMode",
    "showEngineTrails", "weaponsSearchHistory", "shipsSearchHistory", "hullmodsSearchHistory", "modsSearchHistory",
    "factionSearchHistory", "vramEstimatorSelectorId", "referencedAssetsSelectorConfig",
    "vramEstimatorMultithreaded", "vramEstimatorEnabledModsOnly", "codexEnabledModsOnly"};

// Starts from the default grid state and changes the sorting, one column and the secondary
// grouping, so that the nested parts of a grid take part in the round trip too. The grouping
// setting is dereferenced, so the defaults have to supply one for the given key.
OxleGridState gridState(const char* sortedBy, const char* groupedBy) {
    OxleGridState state = settings_defaults::gridState(QString::fromLatin1(sortedBy), QString::fromLatin1(groupedBy));
    state.isSortDescending = true;
    state.columnsState.insert(QStringLiteral("name"),
                              OxleGridColumnState{.position = 2, .width = 240.5, .isFrozen = true});
    state.groupingSetting->secondaryGroupedByKey = QStringLiteral("author");
    state.groupingSetting->isSortDescending = true;
    state.groupingSetting->headerStyle = GroupHeaderStyle::large;
    return state;
}

// A record in which no field holds its default.
Settings everyFieldSet() {
    // A new settings field needs a value here and an entry in keysInOrder: the round-trip test
    // compares the number of keys with Settings::fieldCount and rejects a key that still holds its
    // default.
    Settings s;
    s.gameDir = QStringLiteral("/games/Starsector");
    s.gameCoreDir = QStringLiteral("/games/Starsector/core");
    s.modsDir = QStringLiteral("/data/my mods");
    s.hasCustomModsDir = true;
    s.isRulesHotReloadEnabled = true;
    s.windowXPos = 10.5;
    s.windowYPos = -3.0;
    s.windowWidth = 1280.0;
    s.windowHeight = 720.25;
    s.isMaximized = true;
    // False counts as set here, because the round-trip test compares each written value with the
    // default one and takes an absent key as null.
    s.isMinimized = false;
    s.defaultTool = HalyxTools::catalog;
    s.isSidebarCollapsed = false;
    s.useTopToolbar = true;
    s.navIconOrder = QList<Json>{Json{{"tool", "ships"}, {"isHidden", false}}, Json{{"isDivider", true}}};
    s.vmparamsFilePaths = {QStringLiteral("/games/Starsector/vmparams"), QStringLiteral("/games/other/vmparams")};
    s.themeKey = QStringLiteral("nebula");
    // Changed entry by entry instead of assigned whole, so whatever else the default modifiers
    // hold stays in place.
    s.themeModifiers["appIconOverride"] = "retro";
    s.themeModifiers["enableGlitter"] = true;
    s.themeModifiers["glitterLocations"] = Json::array({"toolbar"});
    s.showChangelogNextLaunch = true;
    s.enableDirectLaunch = true;
    s.launchSettings = Json{{"isFullscreen", true}, {"resolutionWidth", 1920}};
    s.lastStarsectorVersion = QStringLiteral("0.98a-RC8");
    s.dashboardGridModUpdateVisibility = DashboardGridModUpdateVisibility::allVisible;
    s.modsGridUpdateVisibility = ModsGridUpdateVisibility::showUnmuted;
    s.modsGridState = gridState("author", "category");
    s.weaponsGridState = gridState("damage", "size");
    s.shipsGridState = gridState("hullSize", "designType");
    s.shipsPageState = Json{{"showFilters", false}};
    s.shipBlueprintViewState["showBounds"] = true;
    s.shipBlueprintViewState["background"] = "background5";
    s.weaponsPageState = Json{{"splitPane", 0.4}};
    s.hullmodsGridState = gridState("cost", "mod");
    s.hullmodsPageState = Json{{"showHidden", true}};
    s.portraitsPageState = Json{{"size", 128}};
    s.factionViewerState = Json{{"selected", "hegemony"}};
    s.factionsGridState = gridState("name", "mod");
    s.tipsPageState = Json{{"onlyEnabled", true}};
    // The schema version has to be 2. A load drops groups of an older schema, and the record read
    // back would then differ from this one.
    s.persistedFilterGroups = Json{{"mods:main:tags", Json{{"schemaVersion", 2}, {"selections", {{"utility", true}}}}}};
    s.customGameExePath = QStringLiteral("/games/Starsector/custom.sh");
    s.useCustomGameExePath = true;
    s.customSavesPath = QStringLiteral("/data/saves");
    s.useCustomSavesPath = true;
    s.customCoreFolderPath = QStringLiteral("/data/core");
    s.useCustomCoreFolderPath = true;
    s.doubleClickForModsPanel = false;
    s.pinFavorites = false;
    s.dashboardModListColorful = true;
    s.modsGridColorful = true;
    s.modsGridHighContrastEnableButton = true;
    s.modsGridUpdatesShowDisabledMods = false;
    s.modsGridShowModInAllCategories = true;
    s.modsGridShowDataWarnings = false;
    s.shouldAutoUpdateOnLaunch = true;
    s.secondsBetweenModFolderChecks = 30;
    s.toastDurationSeconds = 12;
    s.maxHttpRequestsAtOnce = 5;
    s.folderNamingSetting = FolderNamingSetting::doNotChangeNamesEver;
    s.keepLastNVersions = 3;
    s.allowCrashReporting = false;
    s.updateToPrereleases = true;
    s.autoEnableAndDisableDependencies = true;
    s.enableLauncherPrecheck = false;
    s.modUpdateBehavior = ModUpdateBehavior::doNotChange;
    s.dashboardModListSort = DashboardModListSort::vram;
    s.checkIfGameIsRunning = false;
    s.compressionLib = CompressionLib::libarchive;
    s.windowScaleFactor = 1.25;
    s.enableAccessibilitySemanticsOnLinux = true;
    s.locale = QStringLiteral("zh");
    s.hasHiddenForumDarkModeTip = true;
    s.enableAiFeatures = false;
    s.onlyEnabledMods = true;
    s.catalogBrowserPanelOpen = true;
    s.catalogDataSource = CatalogDataSourceSetting::fossic;
    s.catalogBrowserPanelWidth = 480.5;
    s.catalogCardClickAction = CatalogCardClickAction::systemBrowser;
    s.catalogAiSummaryMode = AiSummaryMode::always;
    s.catalogShowDialogHeaderSummary = false;
    s.catalogMinItemWidth = 300.0;
    s.catalogCardSpacing = 8.5;
    s.catalogPageState = Json{{"selectedSort", "date"}, {"sortAscending", true}};
    s.sectorMapPageState = Json{{"zoom", 1.5}};
    s.activeModProfileId = QStringLiteral("profile-7");
    s.showForceUpdateWarning = false;
    s.showDonationButton = false;
    s.showReportBugButton = false;
    s.showLayoutToggle = false;
    s.allowInsecureConnections = true;
    s.shouldLoadWebView = true;
    s.deepLinkProtocolRegistered = true;
    s.deepLinkSkipConfirmation = true;
    s.showAprilFools2026 = true;
    s.forceShowAprilFools2026 = true;
    s.isActivityPanelOpen = true;
    s.activityPanelWidth = 400.0;
    s.activityPanelMode = ActivityPanelMode::overlay;
    s.concurrentExtractions = 4;
    s.debugMode = true;
    s.showEngineTrails = true;
    s.weaponsSearchHistory = {QStringLiteral("beam")};
    s.shipsSearchHistory = {QStringLiteral("onslaught"), QStringLiteral("paragon")};
    s.hullmodsSearchHistory = {QStringLiteral("shield")};
    s.modsSearchHistory = {QStringLiteral("nexerelin")};
    s.factionSearchHistory = {QStringLiteral("tritachyon")};
    s.vramEstimatorSelectorId = VramSelectorId::folderScan;
    Json parserIds = Json::array();
    // Inserting at the front reverses the registered ids, so a, b, c becomes c, b, a. All of them
    // have to be present, or a load would add the missing ones. The reversed order and the extra
    // id below show that a load neither sorts the list nor removes ids it does not know.
    for (const QString& id : settings_defaults::referencedAssetsParserIds()) parserIds.insert(parserIds.begin(), toStd(id));
    parserIds.push_back("custom-parser");
    s.referencedAssetsSelectorConfig = Json{{"enabledParserIds", parserIds}, {"suppressUnreferenced", true}};
    s.vramEstimatorMultithreaded = false;
    s.vramEstimatorEnabledModsOnly = true;
    s.codexEnabledModsOnly = true;
    return s;
}

// A file that cannot be opened gives the same empty result as an empty file, so a test that
// expects empty content cannot tell the two apart.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The one entry of a 7-Zip archive, read with the real tool.
QByteArray unpackSingleEntry(const QString& archive) {
    QProcess process;
    // With -so the tool writes the entry to standard output instead of to a file. If it fails or
    // is missing, the result does not match the expected bytes, and the comparison in the test
    // reports it.
    process.start(QStringLiteral(HALYX_SEVEN_ZIP_HINT), {QStringLiteral("x"), archive, QStringLiteral("-so")});
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

// `depth` lists, each inside the one before: "[[[...]]]".
QByteArray nestedLists(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

// Adds what the tests need around the configuration folder. The helpers work on the files directly
// and not through a manager, so they can also play the part of another program writing there.
class SettingsFileTest : public SettingsFolderTest {
protected:
    QStringList backups() const {
        // The pattern matches unpacked .bak and packed .7z backups alike, so a backup still being
        // packed counts as well.
        return QDir(configFolder()).entryList({QStringLiteral("halyx_settings-v1.json_backup_*")}, QDir::Files,
                                              QDir::Name);
    }
    // The manager is not told of this write, so it has to notice the changed file by itself, as it
    // would with a change made by another process.
    void writeSettingsText(const QByteArray& text) { writeFile(QStringLiteral("config/halyx_settings-v1.json"), text); }
    bool exists(const QString& name) const { return QFileInfo::exists(configFolder() + QLatin1Char('/') + name); }
    // Waits until the backup with this number has been packed.
    bool waitForPackedBackup(int number) {
        const QString name = QStringLiteral("halyx_settings-v1.json_backup_%1").arg(number);
        // The archive alone is not enough: packing is over only when the archive has taken the
        // place of the .bak file.
        return waitUntil([&] { return exists(name + QStringLiteral(".7z")) && !exists(name + QStringLiteral(".bak")); });
    }
};

}  // namespace

TEST_F(SettingsFileTest, EveryFieldRoundTripsInTableOrder) {
    const Settings full = everyFieldSet();
    const Json defaults = toJson(Settings());
    const Json written = toJson(full);
    // Catches a field that was added to the settings but not to the list above, which the loop
    // below could not notice.
    ASSERT_EQ(static_cast<int>(keysInOrder.size()), Settings::fieldCount);
    for (const std::string& key : keysInOrder) {
        // Keys that are left out count as null on both sides, so a field that is empty by default
        // is compared in the same way as the others.
        const Json defaultValue = defaults.contains(key) ? defaults.at(key) : Json(nullptr);
        EXPECT_NE(written.value(key, Json(nullptr)), defaultValue) << key << " holds its default";
    }

    SettingsFileManager manager(configFolder());
    manager.writeSync(full);
    EXPECT_EQ(countLogLines(QStringLiteral("halyx_settings-v1.json successfully written to disk.")), 1);

    const QByteArray text = readBytes(settingsFile());
    const Json stored = Json::parse(text.toStdString());
    std::vector<std::string> keys;
    // The keys are gathered in the order of the parsed text, so the comparison covers their order
    // in the file and not only their presence.
    for (const auto& [key, value] : stored.items()) keys.push_back(key);
    EXPECT_EQ(keys, keysInOrder);
    // Indented by two spaces, one member per line.
    EXPECT_TRUE(text.startsWith("{\n  \"gameDir\": \"/games/Starsector\",\n  \"gameCoreDir\""));
    EXPECT_EQ(QString::fromUtf8(text), QString::fromStdString(written.dump(2)));

    const std::optional<Settings> loaded = manager.loadSync();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, full);
    // Equality alone would not show a complaint made on the way, so the log is checked for fields
    // that could not be read.
    EXPECT_EQ(countLogLines(QStringLiteral("could not be read")), 0);

    manager.writeSync(*loaded);
    // The same bytes after a load and a second write: saving unchanged settings does not reorder
    // or reformat the file.
    EXPECT_EQ(readBytes(settingsFile()), text);
    // Written through a temporary file that is gone afterwards; the lock file stays.
    EXPECT_EQ(QDir(configFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("halyx_settings-v1.json"), QStringLiteral("halyx_settings-v1.json.lock")}));
}

TEST_F(SettingsFileTest, MakingTheManagerCreatesTheFolderAndNamesTheFile) {
    // Neither folder of this path exists yet, so the constructor has to create the parent as well.
    SettingsFileManager manager(path(QStringLiteral("deep/config")));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("deep/config"))).isDir());
    EXPECT_EQ(manager.settingsFile(), path(QStringLiteral("deep/config/halyx_settings-v1.json")));
    EXPECT_EQ(countLogLines(QStringLiteral("Settings file path resolved: ") + manager.settingsFile()), 1);
    EXPECT_EQ(&SettingsFileManager::instance(), &SettingsFileManager::instance());
    // The shared instance resolves to the fixture's configuration folder and not to the folder
    // given to the manager above.
    EXPECT_EQ(SettingsFileManager::instance().settingsFile(), settingsFile());
}

TEST_F(SettingsFileTest, AMissingFileGivesNothingAndLogsNothing) {
    SettingsFileManager manager(configFolder());
    // The constructor has already logged the resolved path. Clearing here leaves only what the
    // load itself logs.
    logLines.clear();
    EXPECT_EQ(manager.loadSync(), std::nullopt);
    EXPECT_TRUE(logLines.isEmpty()) << logLines.join(QLatin1Char('\n')).toStdString();
    // Not even a lock file appears, although a write leaves one behind.
    EXPECT_EQ(QDir(configFolder()).entryList(QDir::Files), QStringList());
}

TEST_F(SettingsFileTest, AnUnreadableFileIsBackedUpAndGivesNothing) {
    struct Case {
        const char* name;
        QByteArray content;
    };
    // The rows fail at different stages: nothing to parse, valid JSON of the wrong kind, JSON that
    // is cut off, and text that is not UTF-8. In the last one 0xC3 opens a two-byte character, but
    // 0x28 cannot continue it.
    const std::vector<Case> cases = {
        {"empty file", QByteArray()},
        {"a list", "[]"},
        {"not JSON", "{\"debugMode\": tru"},
        {"broken UTF-8", QByteArray("{\"themeKey\": \"") + char(0xC3) + char(0x28) + "\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the folder lets every row start again with backup number 1. The manager has to
        // be made afterwards, since its constructor creates the folder.
        QDir(configFolder()).removeRecursively();
        SettingsFileManager manager(configFolder());
        writeSettingsText(c.content);
        logLines.clear();

        EXPECT_EQ(manager.loadSync(), std::nullopt);
        EXPECT_EQ(countLogLines(QStringLiteral("Error reading from disk, creating backup: ")), 1);
        // The message names the unpacked file, because the copy is made during the load, while
        // packing it ends later.
        EXPECT_EQ(countLogLines(QStringLiteral("Backup of halyx_settings-v1.json created at ") +
                                manager.backupFile(1)),
                  1);
        ASSERT_TRUE(waitForPackedBackup(1));
        // The unreadable file itself stays until something writes over it.
        EXPECT_EQ(readBytes(settingsFile()), c.content);
        // The load returned early with nothing, and the lock still has to be free, or the next
        // write would fail.
        EXPECT_FALSE(manager.syncLock().isHeld());
    }
}

TEST_F(SettingsFileTest, BackupsTakeTheLowestNumberFreeInBothForms) {
    struct Case {
        const char* name;
        QStringList present;
        int expected;
    };
    // A number counts as taken if either form exists. With 1 as .bak and 2 as .7z the next is 3,
    // while a lone 2 leaves 1 free, so gaps are filled before the numbers go on.
    const std::vector<Case> cases = {
        {"none yet", {}, 1},
        {"packed and unpacked", {QStringLiteral("_backup_1.bak"), QStringLiteral("_backup_2.7z")}, 3},
        {"a gap", {QStringLiteral("_backup_2.bak")}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(configFolder()).removeRecursively();
        SettingsFileManager manager(configFolder());
        for (const QString& suffix : c.present) {
            writeFile(QStringLiteral("config/halyx_settings-v1.json") + suffix, "older backup");
        }
        writeSettingsText("not json");

        EXPECT_EQ(manager.loadSync(), std::nullopt);
        ASSERT_TRUE(waitForPackedBackup(c.expected));
        for (const QString& suffix : c.present) {
            // The older backups keep their names and bytes, including a leftover .bak, which is
            // not packed along with the new one.
            EXPECT_EQ(readBytes(configFolder() + QStringLiteral("/halyx_settings-v1.json") + suffix), "older backup");
        }
    }
}

TEST_F(SettingsFileTest, AFailedBackupFailsTheLoad) {
    SettingsFileManager manager(configFolder());
    // A folder in the file's place can be neither read nor copied.
    QDir().mkpath(settingsFile());
    // The load has to throw here. An empty result would look like a file that was backed up, and
    // the caller could go on to write over the only copy.
    EXPECT_THROW(manager.loadSync(), FileSystemException);
    EXPECT_EQ(countLogLines(QStringLiteral("Error reading from disk, creating backup: ")), 1);
    // The lock is released on the way out of the exception too.
    EXPECT_FALSE(manager.syncLock().isHeld());
}

TEST_F(SettingsFileTest, AFailedWriteIsLoggedAndPassedOn) {
    SettingsFileManager manager(configFolder());
    QDir().mkpath(settingsFile());
    // The folder in the way lets the final replacement fail. The caller gets the exception as well
    // as the log line, so it cannot take the settings for saved.
    EXPECT_THROW(manager.writeSync(Settings()), FileSystemException);
    EXPECT_EQ(countLogLines(QStringLiteral("Error serializing and saving halyx_settings-v1.json: ")), 1);
    EXPECT_FALSE(manager.syncLock().isHeld());
}

TEST_F(SettingsFileTest, FilterGroupsOfAnOlderSchemaAreDroppedOnLoad) {
    SettingsFileManager manager(configFolder());
    // Versions are compared as numbers: 2 and 2.0 both stay. The entry with 1 is too old, and the
    // one with the string "1" has no numeric version, so two of the four are dropped.
    writeSettingsText(R"({"persistedFilterGroups": {
        "mods:main:tags": {"schemaVersion": 2, "selections": {"a": 1}},
        "ships:main:size": {"schemaVersion": 1, "selections": {}},
        "weapons:main:type": {"schemaVersion": "1"},
        "factions:main:mod": {"schemaVersion": 2.0, "selections": {"b": 2}}}})");
    const std::optional<Settings> loaded = manager.loadSync();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->persistedFilterGroups, Json::parse(R"({
        "mods:main:tags": {"schemaVersion": 2, "selections": {"a": 1}},
        "factions:main:mod": {"schemaVersion": 2.0, "selections": {"b": 2}}})"));
    EXPECT_EQ(countLogLines(QStringLiteral("Dropped 2 pre-v2 persisted filter group entries on load.")), 1);

    writeSettingsText(R"({"persistedFilterGroups": {"mods:main:tags": {"schemaVersion": 2, "selections": {}}}})");
    // Clears the message of the first load, so the count below speaks for this file alone.
    logLines.clear();
    const std::optional<Settings> current = manager.loadSync();
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->persistedFilterGroups,
              Json::parse(R"({"mods:main:tags": {"schemaVersion": 2, "selections": {}}})"));
    EXPECT_EQ(countLogLines(QStringLiteral("pre-v2 persisted filter group")), 0);
}

TEST_F(SettingsFileTest, NewReferenceParsersAreAddedToTheStoredSetOnLoad) {
    SettingsFileManager manager(configFolder());
    // Only two of the twelve registered parsers are stored, so a load has ten to add.
    writeSettingsText(
        R"({"referencedAssetsSelectorConfig": {"enabledParserIds": ["weapons", "ships"], "suppressUnreferenced": true}})");
    const std::optional<Settings> loaded = manager.loadSync();
    ASSERT_TRUE(loaded.has_value());
    // The stored ids stay in front in their own order, and the missing ones follow in the order of
    // registration. The other option in the object is left alone.
    EXPECT_EQ(loaded->referencedAssetsSelectorConfig, Json::parse(R"({"enabledParserIds": ["weapons", "ships",
        "factions", "portraits", "settings-graphics", "data-config-json", "data-csv", "graphicslib", "jar-strings",
        "java-sources", "frame-animations", "phase-glows"], "suppressUnreferenced": true})"));
    EXPECT_EQ(countLogLines(QStringLiteral(
                  "Adding 10 newly-registered reference parser id(s) to persisted config: {factions, portraits, "
                  "settings-graphics, data-config-json, data-csv, graphicslib, jar-strings, java-sources, "
                  "frame-animations, phase-glows}")),
              1);

    // A complete set is left as it is.
    logLines.clear();
    manager.writeSync(*loaded);
    // The set is complete after the first load, so saving and loading it changes nothing more.
    // Without that, each start would log an addition.
    EXPECT_EQ(manager.loadSync(), loaded);
    EXPECT_EQ(countLogLines(QStringLiteral("newly-registered reference parser")), 0);
}

TEST_F(SettingsFileTest, AWriteFromInsideARunningReadFailsAtOnce) {
    SettingsFileManager manager(configFolder());
    manager.writeSync(Settings());
    std::optional<QString> reentryError;
    // The log callback runs in the middle of the load, while its lock is held, and so gives the
    // test a way to call the manager from inside a running read.
    onLogLine = [&](const QString& line) {
        if (!line.contains(QStringLiteral("successfully loaded from disk."))) return;
        try {
            manager.writeSync(Settings());
        } catch (const SyncLockStateException& error) {
            // Caught inside the callback, so the error does not travel through the load that is
            // still running.
            reentryError = error.message();
        }
    };
    EXPECT_TRUE(manager.loadSync().has_value());
    // The callback refers to locals of this test, so it is taken away before the write below logs
    // anything.
    onLogLine = nullptr;
    EXPECT_EQ(reentryError, QStringLiteral("Lock is already acquired"));
    // The refused call must not have disturbed the lock: once the load is over, writes work again.
    EXPECT_NO_THROW(manager.writeSync(Settings()));
}

TEST(SyncLock, NeverWaitsAndAlwaysReleases) {
    SyncLock lock;
    // EXPECT_THROW cannot look at the message, so the failure is caught by hand, and ADD_FAILURE
    // covers the case that nothing was thrown.
    try {
        lock.unlock();
        ADD_FAILURE() << "unlocking a free lock succeeded";
    } catch (const SyncLockStateException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Lock is not acquired"));
    }
    EXPECT_EQ(lock.protectSync([] { return 5; }), 5);
    // An exception in the protected function has to pass through unchanged and still leave the
    // lock free.
    EXPECT_THROW(lock.protectSync([]() -> int { throw std::runtime_error("failed"); }), std::runtime_error);
    EXPECT_FALSE(lock.isHeld());
    lock.lock();
    EXPECT_THROW(lock.protectSync([] {}), SyncLockStateException);
    // The refused call did not take the lock, so it must not release it either. Otherwise the
    // holder would lose its protection without noticing.
    EXPECT_TRUE(lock.isHeld());
}

TEST_F(SettingsFileTest, AFieldNestedTooDeeplyKeepsItsDefaultWhileTheOtherFieldsAreRead) {
    // At this depth, a reader that calls itself once per level risks running out of stack, so the
    // nesting has to be noticed before a value is walked that way.
    const QByteArray deep = nestedLists(100000);
    struct Case {
        const char* field;
        QByteArray value;
    };
    // Each row hides the deep value in a field of another kind, such as a grid, a parser list or a
    // filter group, because a single unguarded field would be enough to bring the load down.
    const std::vector<Case> cases = {
        {"modsGridState", "{\"columnsState\": " + deep + "}"},
        {"themeModifiers", "{\"font\": " + deep + "}"},
        {"launchSettings", "{\"jvm\": " + deep + "}"},
        {"referencedAssetsSelectorConfig", "{\"enabledParserIds\": " + deep + "}"},
        {"shipBlueprintViewState", "{\"background\": " + deep + "}"},
        {"persistedFilterGroups", "{\"mods:main:tags\": {\"schemaVersion\": 2, \"selections\": " + deep + "}}"},
    };
    const Json defaults = toJson(Settings());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // The deep field stands between two ordinary ones. Finding both of them read shows that
        // the loader carries on after the field it gives up.
        writeSettingsText("{\"gameDir\": \"/games/Starsector\", \"" + QByteArray(c.field) + "\": " + c.value +
                          ", \"debugMode\": true}");
        SettingsFileManager manager(configFolder());
        logLines.clear();

        const std::optional<Settings> loaded = manager.loadSync();
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->gameDir, QStringLiteral("/games/Starsector"));
        EXPECT_TRUE(loaded->debugMode);
        // An absent key is taken as null on both sides, so the comparison also works for a field
        // that has no default value.
        EXPECT_EQ(toJson(*loaded).value(c.field, Json()), defaults.value(c.field, Json()));
        EXPECT_EQ(countLogLines(QStringLiteral("Settings field \"") + QLatin1String(c.field) +
                                QStringLiteral("\" is nested too deeply to be read; using its default.")),
                  1);
        // What was dropped stays in a backup once the file is written over.
        manager.writeSync(*loaded);
        EXPECT_TRUE(waitForPackedBackup(1));
        // Leaves no backup behind, so that the next row again waits for number 1.
        QDir(configFolder()).removeRecursively();
    }

    // Nesting below the bound is read as it is.
    const QByteArray nested = "{\"jvm\": " + nestedLists(400) + "}";
    writeSettingsText("{\"launchSettings\": " + nested + "}");
    SettingsFileManager manager(configFolder());
    const std::optional<Settings> loaded = manager.loadSync();
    ASSERT_TRUE(loaded.has_value());
    // The field's object adds a level of its own to the 400 lists, and the value still comes back
    // complete instead of being replaced by the default.
    EXPECT_EQ(loaded->launchSettings["jvm"], Json::parse(nestedLists(400).toStdString()));
}

TEST_F(SettingsFileTest, ValuesTheSettingsCannotKeepAreBackedUpBeforeTheFirstWrite) {
    // Four members cannot be kept: a grid that is a number, a group that is a string, a duration
    // that is text and an unknown key with a value. The unknown key holding null is not reported,
    // since dropping it loses nothing.
    const QByteArray text = R"({"gameDir": "/games/Starsector", "modsGridState": 5,
        "persistedFilterGroups": {"mods:main:tags": "not a group"}, "toastDurationSeconds": "soon",
        "debugMode": true, "fromANewerVersion": {"x": 1}, "fromANewerVersionButNull": null})";
    writeSettingsText(text);
    SettingsFileManager manager(configFolder());
    const std::optional<Settings> loaded = manager.loadSync();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->gameDir, QStringLiteral("/games/Starsector"));
    // The unusable value falls back to its default, while the good values around it are kept.
    EXPECT_EQ(loaded->toastDurationSeconds, Settings().toastDurationSeconds);
    EXPECT_EQ(countLogLines(QStringLiteral("The settings file holds values that cannot be kept (modsGridState, "
                                           "persistedFilterGroups, toastDurationSeconds, fromANewerVersion); the "
                                           "file as read is backed up before it is next written.")),
              1);
    // Reading alone writes nothing.
    EXPECT_TRUE(backups().isEmpty());

    manager.writeSync(*loaded);
    ASSERT_TRUE(waitForPackedBackup(1));
    // The archive holds the file's own bytes and not a rewritten form, so the unknown keys and the
    // wrong values can still be recovered from it.
    EXPECT_EQ(unpackSingleEntry(manager.backupArchiveFile(1)), text);

    // The file now holds only what the settings keep: later writes and reads need no backup.
    manager.writeSync(*loaded);
    EXPECT_EQ(manager.loadSync(), loaded);
    manager.writeSync(*loaded);
    // Leaves time for an unwanted second backup to appear, as there is no event to wait for when
    // nothing should happen.
    pump(std::chrono::milliseconds(50));
    EXPECT_EQ(backups(), QStringList{QStringLiteral("halyx_settings-v1.json_backup_1.7z")});
}

TEST_F(SettingsFileTest, ALoadOfTheUnchangedFileGivesWhatTheLastLoadReadAndAnyChangeIsReadAgain) {
    // The grid value that cannot be kept serves as a counter: each real reading of the file logs
    // it once.
    const QByteArray kept = R"({"gameDir": "/games/One", "modsGridState": 5})";
    writeSettingsText(kept);
    SettingsFileManager manager(configFolder());
    const std::optional<Settings> first = manager.loadSync();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(manager.loadSync(), first);
    // Read once: the dropped value is reported once, and still backed up before the first write.
    EXPECT_EQ(countLogLines(QStringLiteral("The settings file holds values that cannot be kept (modsGridState); the "
                                           "file as read is backed up before it is next written.")),
              1);
    manager.writeSync(*first);
    ASSERT_TRUE(waitForPackedBackup(1));
    // The second load did not read the file, but it must not cancel the backup that the first one
    // made due either.
    EXPECT_EQ(unpackSingleEntry(manager.backupArchiveFile(1)), kept);

    const struct {
        const char* name;
        std::function<void()> change;
        QString gameDir;
    } cases[] = {
        {"another process rewrote the file, same length", [&] { writeSettingsText(R"({"gameDir": "/games/Two"})"); },
         QStringLiteral("/games/Two")},
        {"this process wrote other settings",
         [&] {
             Settings other = *first;
             other.gameDir = QStringLiteral("/games/Three");
             manager.writeSync(other);
         },
         QStringLiteral("/games/Three")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lets the manager remember the file as it is before the change. Without this load there
        // would be no outdated answer for it to give by mistake.
        ASSERT_TRUE(manager.loadSync().has_value());
        c.change();
        const std::optional<Settings> loaded = manager.loadSync();
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->gameDir, c.gameDir);
        // After the change has been read, the next load has to agree with it and not fall back to
        // the older record.
        EXPECT_EQ(manager.loadSync(), loaded);
    }
}

TEST_F(SettingsFileTest, OnlyTheNewestFiveBackupsAreKept) {
    SettingsFileManager manager(configFolder());
    for (int reset = 1; reset <= 7; ++reset) {
        // The number in the text identifies each backup later, when its file name no longer can.
        writeSettingsText("broken " + QByteArray::number(reset));
        EXPECT_EQ(manager.loadSync(), std::nullopt);
        // Packed before the next one, as a start is long past its packing when the next comes.
        ASSERT_TRUE(waitUntil([&] {
            // Waits until no .bak is left instead of waiting for a certain number, because the
            // number a backup takes depends on which ones have been removed.
            return QDir(configFolder()).entryList({QStringLiteral("*.bak")}, QDir::Files).isEmpty();
        }));
    }
    const QStringList kept = backups();
    ASSERT_EQ(kept.size(), NumberedBackups::kept);
    QSet<QByteArray> contents;
    for (const QString& name : kept) contents.insert(unpackSingleEntry(configFolder() + u'/' + name));
    // Seven resets with five kept leave 3 to 7. The contents are compared and not the names, since
    // a new backup takes the lowest free number and a high number therefore need not be the
    // newest.
    EXPECT_EQ(contents, (QSet<QByteArray>{"broken 3", "broken 4", "broken 5", "broken 6", "broken 7"}));
}

TEST_F(SettingsFileTest, OnAFullDiskAWriteFailsAndTheFileStaysWhole) {
    // Has to be mounted before the manager is made and writes, so that the settings file, its
    // temporary file and the lock all lie on the small disk.
    SmallTmpfs disk(configFolder(), 256 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    SettingsFileManager manager(configFolder());
    const Settings settings = everyFieldSet();
    // The first write succeeds while there is room and leaves the complete file that the failing
    // write has to preserve.
    manager.writeSync(settings);
    const QByteArray before = readBytes(settingsFile());
    disk.fill();
    logLines.clear();

    EXPECT_THROW(manager.writeSync(settings.copyWith([](Settings& s) { s.debugMode = !s.debugMode; })),
                 DiskFullException);
    // The new text goes to a temporary file first, so running out of space does not touch the
    // bytes of the old one.
    EXPECT_EQ(readBytes(settingsFile()), before);
    // Hidden files are listed too, so a half-written temporary file left behind would show up
    // here. The filler comes from the test's own disk.
    EXPECT_EQ(QDir(configFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".filler"), QStringLiteral("halyx_settings-v1.json"),
                           QStringLiteral("halyx_settings-v1.json.lock")}));
    EXPECT_EQ(countLogLines(QStringLiteral("Error serializing and saving halyx_settings-v1.json: The disk is full: "
                                           "no space left in ") +
                            configFolder()),
              1);
    // The user hears of it, naming the folder that is full.
    const std::optional<ConfigWriteFailure> failure = ConfigWriteFailures::instance().takeUnshown();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->folder, configFolder());
    EXPECT_TRUE(failure->reason.startsWith(QStringLiteral("The disk is full: no space left in ") + configFolder()));
    // The next start reads what was there.
    EXPECT_EQ(manager.loadSync(), settings);
}

TEST_F(SettingsFileTest, OnAFullDiskTheBackupOfDroppedValuesFailsAndNothingIsWritten) {
    SmallTmpfs disk(configFolder(), 256 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    const QByteArray text = R"({"gameDir": "/games/Starsector", "toastDurationSeconds": "soon"})";
    writeSettingsText(text);
    SettingsFileManager manager(configFolder());
    const std::optional<Settings> loaded = manager.loadSync();
    ASSERT_TRUE(loaded.has_value());
    // Filled between load and write: the load has already noted that a backup is due, and making
    // that backup is what now fails.
    disk.fill();

    EXPECT_THROW(manager.writeSync(*loaded), DiskFullException);
    // The backup comes first, and its failure ends the write. Going on would replace the only copy
    // of the value that cannot be kept.
    EXPECT_EQ(readBytes(settingsFile()), text);
    EXPECT_TRUE(backups().isEmpty());

    // With room again, the backup comes first, then the write.
    disk.freeUp();
    // The failed attempt must not have used up the backup that is due, or this write would replace
    // the file without one.
    manager.writeSync(*loaded);
    ASSERT_TRUE(waitForPackedBackup(1));
    EXPECT_EQ(unpackSingleEntry(manager.backupArchiveFile(1)), text);
    EXPECT_EQ(manager.loadSync(), loaded);
}

TEST_F(SettingsFileTest, AWriteReplacesOnlyTheFieldsChangedSinceThisProcessLastSawTheFile) {
    Settings initial;
    initial.gameDir = QStringLiteral("/games/Starsector");
    initial.toastDurationSeconds = 5;
    SettingsFileManager(configFolder()).writeSync(initial);
    // Two processes on one configuration folder, each with its own manager.
    SettingsFileManager first(configFolder());
    SettingsFileManager second(configFolder());
    // Each load fixes what that manager last saw. Later writes are compared with this to find the
    // fields that were changed on its own side.
    const Settings firstStart = *first.loadSync();
    const Settings secondStart = *second.loadSync();

    const Settings firstChanges = firstStart.copyWith([](Settings& s) {
        s.debugMode = true;
        s.toastDurationSeconds = 9;
    });
    // Nobody else has written since this manager's load, so the record goes out as given and comes
    // back the same.
    EXPECT_EQ(first.writeSync(firstChanges), firstChanges);
    // The second changed a field of its own and, later, the one the first changed too.
    const Settings written = second.writeSync(secondStart.copyWith([](Settings& s) {
        s.pinFavorites = false;
        s.toastDurationSeconds = 3;
    }));
    const Settings both = initial.copyWith([](Settings& s) {
        s.debugMode = true;
        s.pinFavorites = false;
        s.toastDurationSeconds = 3;
    });
    EXPECT_EQ(written, both);
    // Read with a new manager, so the result comes from the disk and not from what the other two
    // remember.
    EXPECT_EQ(SettingsFileManager(configFolder()).loadSync(), both);
    EXPECT_EQ(countLogLines(QStringLiteral("The settings file was changed by another process; only the fields changed "
                                           "here replace its values.")),
              1);

    // The first still holds its own record: what it wrote itself and did not change since
    // takes the file's values; its new change goes on top.
    const Settings again = first.writeSync(firstChanges.copyWith([](Settings& s) { s.windowXPos = 10; }));
    EXPECT_EQ(again, both.copyWith([](Settings& s) { s.windowXPos = 10; }));
    EXPECT_EQ(SettingsFileManager(configFolder()).loadSync(), again);

    // Without another writer in between, a write is the record as it is.
    const Settings alone = again.copyWith([](Settings& s) { s.debugMode = false; });
    EXPECT_EQ(first.writeSync(alone), alone);
    // With no other writer there is nothing to merge, and the file has to match the plain encoding
    // of the record byte for byte.
    EXPECT_EQ(readBytes(settingsFile()), jsonEncodePrettily(toJson(alone)).toUtf8());
    // Values replaced in a merge are no reason for a backup. Only content that the settings cannot
    // hold makes one.
    EXPECT_TRUE(backups().isEmpty());
    // The lock file beside the settings file stays.
    EXPECT_TRUE(exists(QStringLiteral("halyx_settings-v1.json.lock")));
}

TEST_F(SettingsFileTest, ChangesAnotherProcessWroteArePickedUpWithoutAWrite) {
    SettingsFileManager(configFolder()).writeSync(Settings());
    SettingsFileManager here(configFolder());
    SettingsFileManager other(configFolder());
    const Settings start = *here.loadSync();
    // The other manager has to load as well, so that its write below counts just the two fields it
    // changes.
    other.loadSync();
    // The file is as this manager last saw it, and no value tells the caller that its record can
    // stay.
    EXPECT_EQ(here.pickUpChangesSync(start), std::nullopt);

    other.writeSync(start.copyWith([](Settings& s) {
        s.debugMode = true;
        s.toastDurationSeconds = 3;
    }));
    const QByteArray written = readBytes(settingsFile());
    // A change made here and not yet written keeps its value.
    const Settings local = start.copyWith([](Settings& s) { s.toastDurationSeconds = 4; });
    // The duration was changed on both sides, and the local 4 stays over the file's 3. debugMode
    // was changed only by the other process, so it is taken over.
    EXPECT_EQ(here.pickUpChangesSync(local), local.copyWith([](Settings& s) { s.debugMode = true; }));
    EXPECT_EQ(readBytes(settingsFile()), written);
    // Read once: nothing new until the next write.
    EXPECT_EQ(here.pickUpChangesSync(local), std::nullopt);
}

TEST_F(SettingsFileTest, AFileAnotherWriterLeftThatCannotBeKeptIsBackedUpBeforeTheWrite) {
    struct Case {
        const char* name;
        QByteArray text;
        // The file's values that the write keeps (false: the file is replaced whole).
        bool merged;
    };
    // The first two texts give no values to merge, so the local record replaces them whole. The
    // third can be read apart from the duration, so its debugMode has to survive the write.
    const std::vector<Case> cases = {
        {"not JSON", "{\"debugMode\": tru", false},
        {"a list", "[]", false},
        {"values the settings cannot keep", R"({"debugMode": true, "toastDurationSeconds": "soon"})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(configFolder()).removeRecursively();
        SettingsFileManager manager(configFolder());
        manager.writeSync(Settings());
        // Gives the manager a good file to have seen last, so the text written next counts as the
        // work of another writer.
        const Settings start = *manager.loadSync();
        writeSettingsText(c.text);
        const Settings change = start.copyWith([](Settings& s) { s.pinFavorites = false; });
        // Reading it for the state neither takes it nor backs it up.
        if (!c.merged) {
            EXPECT_EQ(manager.pickUpChangesSync(start), std::nullopt);
        }
        // No backup is made until a write is about to replace the file, whatever was found in it.
        EXPECT_TRUE(backups().isEmpty());

        const Settings written = manager.writeSync(change);
        // In the merged row the result has pinFavorites from here and debugMode from the file. The
        // duration keeps its local value, because "soon" cannot be read as a number.
        EXPECT_EQ(written, c.merged ? change.copyWith([](Settings& s) { s.debugMode = true; }) : change);
        ASSERT_TRUE(waitForPackedBackup(1));
        // The other writer's bytes are kept exactly, even where they were never valid JSON.
        EXPECT_EQ(unpackSingleEntry(manager.backupArchiveFile(1)), c.text);
        EXPECT_EQ(manager.loadSync(), written);
        // Backed up once.
        manager.writeSync(written);
        // The file now holds what this manager wrote, so the second write finds nothing to save
        // and adds no backup.
        EXPECT_EQ(backups(), QStringList{QStringLiteral("halyx_settings-v1.json_backup_1.7z")});
    }
}
