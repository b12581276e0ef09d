/*
 * Checks how the settings record turns into JSON and text and back, and what it does with input it
 * cannot use. Most tests parse a small JSON literal into a record and compare single fields with
 * expected values or with a default-built record. Others start from a record in memory and look at
 * its written form, its copies, its hash or its text. The enumeration tables are also tested on
 * their own, because a table's fallback can differ from the default of the setting that uses it.
 * Tests that count warnings run on a fixture, the rest are plain tests.
 */
#include "halyx/settings/settings.h"

#include "halyx/settings/settings_test_support.h"
#include "utils/json/record_mapping.h"

#include <gtest/gtest.h>

namespace {

Settings read(const char* json) { return Settings::fromJson(Json::parse(json)); }

// GoogleTest does not allow one suite to mix plain tests with fixture tests, so the tests that
// count log lines need a suite name other than SettingsRecord.
class SettingsRecordTest : public SettingsFolderTest {};

}  // namespace

TEST(SettingsRecord, AnEmptyObjectReadsAsTheDefaultRecord) {
    const Settings defaults;
    EXPECT_EQ(Settings::fromJson(Json::object()), defaults);

    const Json written = toJson(defaults);
    // Optional fields that hold no value are left out of the written object altogether, not stored
    // as null.
    for (const char* absent : {"gameDir", "gameCoreDir", "modsDir", "windowXPos", "windowYPos", "windowWidth",
                               "windowHeight", "isMaximized", "isMinimized", "navIconOrder", "themeKey",
                               "showChangelogNextLaunch", "lastStarsectorVersion", "shipsPageState",
                               "keepLastNVersions", "allowCrashReporting", "locale", "catalogBrowserPanelWidth",
                               "activeModProfileId", "deepLinkProtocolRegistered", "customSavesPath"}) {
        EXPECT_FALSE(written.contains(absent)) << absent;
    }
    // This looks at top-level values alone. Nested records may write null, as
    // secondaryGroupedByKey does inside modsGridState.
    for (const auto& [key, value] : written.items()) EXPECT_FALSE(value.is_null()) << key;
    // Nullable fields whose default is a value are written.
    EXPECT_EQ(written.at("showAprilFools2026"), Json(false));
    // This enumeration is stored as a number, while the three below are stored as text.
    EXPECT_EQ(written.at("folderNamingSetting"), Json(1));
    EXPECT_EQ(written.at("vramEstimatorSelectorId"), Json("referenced"));
    EXPECT_EQ(written.at("defaultTool"), Json("dashboard"));
    EXPECT_EQ(written.at("catalogDataSource"), Json("auto"));
    // The dumped text is compared because a JSON integer 1 and a float 1.0 can compare equal as
    // numbers. The text shows that the value is written as a float.
    EXPECT_EQ(written.at("windowScaleFactor").dump(), "1.0");
}

TEST(SettingsRecord, NestedRecordsHaveTheirDocumentedDefaults) {
    const Settings defaults;
    // The comparison goes through toJson so that one literal covers the whole nested record,
    // including the null that is written for an unset secondary key.
    EXPECT_EQ(toJson(defaults.modsGridState), Json::parse(R"({"sortedColumnKey": "name", "isSortDescending": false,
        "columnsState": {}, "groupingSetting": {"currentGroupedByKey": "enabledState",
        "secondaryGroupedByKey": null, "isSortDescending": false, "headerStyle": "medium"}})"));
    // The state is held by reference, so the record it comes from must outlive the loop.
    struct GridDefault {
        const OxleGridState& state;
        const char* sortedColumnKey;
        const char* groupedByKey;
    };
    for (const GridDefault& grid : {GridDefault{defaults.weaponsGridState, "name", "modId"},
                                    GridDefault{defaults.shipsGridState, "hullName", "mod"},
                                    GridDefault{defaults.hullmodsGridState, "name", "modVariant"}}) {
        // The grouping key identifies the failing grid, since the sort column "name" appears in
        // two of the rows.
        SCOPED_TRACE(grid.groupedByKey);
        // Members not named here keep their own initial values, so the comparison also fails if a
        // grid's default sets something beyond its sort column and grouping.
        const OxleGridState expected{
            .sortedColumnKey = QString::fromLatin1(grid.sortedColumnKey),
            .groupingSetting = GroupingSetting{.currentGroupedByKey = QString::fromLatin1(grid.groupedByKey)}};
        EXPECT_EQ(grid.state, expected);
    }
    EXPECT_EQ(toJson(defaults.factionsGridState), Json::parse(R"({"sortedColumnKey": null, "isSortDescending": false,
        "columnsState": {}, "groupingSetting": null})"));
    // Theme modifiers are kept as JSON and not as a typed record, so their defaults are looked up
    // by key.
    EXPECT_EQ(defaults.themeModifiers["glitterLocations"], Json::parse(R"(["sidebar", "toolbar", "tooltip"])"));
    EXPECT_EQ(defaults.themeModifiers["backgroundStyle"], Json("motes"));
    EXPECT_EQ(defaults.shipBlueprintViewState["showBounds"], Json(false));
    EXPECT_EQ(defaults.shipBlueprintViewState["background"], Json("background2"));
    EXPECT_EQ(defaults.launchSettings, Json::object());
    EXPECT_EQ(defaults.referencedAssetsSelectorConfig, Json::parse(R"({"enabledParserIds": ["ships", "weapons",
        "factions", "portraits", "settings-graphics", "data-config-json", "data-csv", "graphicslib", "jar-strings",
        "java-sources", "frame-animations", "phase-glows"], "suppressUnreferenced": false})"));
}

TEST(SettingsRecord, ValuesAreConvertedLoosely) {
    EXPECT_EQ(read(R"({"toastDurationSeconds": "7"})").toastDurationSeconds, 7);
    // Halves round away from zero: 6.5 gives 7 and -6.5 gives -7. Truncation or rounding to even
    // would give 6 and -6.
    EXPECT_EQ(read(R"({"toastDurationSeconds": 6.5})").toastDurationSeconds, 7);
    EXPECT_EQ(read(R"({"toastDurationSeconds": -6.5})").toastDurationSeconds, -7);
    EXPECT_EQ(read(R"({"activityPanelWidth": "412.5"})").activityPanelWidth, 412.5);
    EXPECT_EQ(read(R"({"windowXPos": 12})").windowXPos, 12.0);
    EXPECT_EQ(read(R"({"themeKey": 5})").themeKey, QStringLiteral("5"));
    // List elements are converted one at a time, so the number 3 becomes the text "3" beside an
    // "a" that is already text.
    EXPECT_EQ(read(R"({"vmparamsFilePaths": ["a", 3]})").vmparamsFilePaths,
              QStringList({QStringLiteral("a"), QStringLiteral("3")}));

    struct BoolCase {
        const char* stored;
        bool expected;
    };
    // Non-zero numbers count as true, fractions included. Text has to match "true" in lower case,
    // so "True" and "yes" both read as false.
    for (const BoolCase& c : {BoolCase{"1", true}, BoolCase{"0", false}, BoolCase{"2.5", true},
                              BoolCase{R"("true")", true}, BoolCase{R"("True")", false}, BoolCase{R"("yes")", false},
                              BoolCase{"[]", false}}) {
        SCOPED_TRACE(c.stored);
        // The first piece is made a std::string so that + joins text. The temporary lives until
        // the whole expression ends, so the pointer from c_str() stays valid while the JSON is
        // parsed.
        EXPECT_EQ(read((std::string(R"({"debugMode": )") + c.stored + "}").c_str()).debugMode, c.expected);
    }

    // Null gives the default, which for these two differs.
    const Settings nulls = read(R"({"showAprilFools2026": null, "allowCrashReporting": null})");
    // An empty optional does not equal false, so this shows that the field really holds a value
    // after reading null.
    EXPECT_EQ(nulls.showAprilFools2026, false);
    EXPECT_EQ(nulls.allowCrashReporting, std::nullopt);
}

TEST(SettingsRecord, FoldersAreTextsAndAnythingElseIsNoFolder) {
    // Folders skip the loose conversion used for other text: themeKey turns 5 into "5", but a
    // folder given as 5 stays unset.
    EXPECT_EQ(read(R"({"gameDir": 5})").gameDir, std::nullopt);
    EXPECT_EQ(read(R"({"modsDir": {"path": "/x"}})").modsDir, std::nullopt);
    const Settings stored = read(R"({"gameDir": "/games/Starsector 0.98"})");
    EXPECT_EQ(stored.gameDir, QStringLiteral("/games/Starsector 0.98"));
    EXPECT_EQ(toJson(stored).at("gameDir"), Json("/games/Starsector 0.98"));
}

TEST(SettingsRecord, EnumerationsReadTheirStoredForms) {
    EXPECT_EQ(read(R"({"folderNamingSetting": 0})").folderNamingSetting,
              FolderNamingSetting::doNotChangeNameForHighestVersion);
    EXPECT_EQ(read(R"({"folderNamingSetting": 2})").folderNamingSetting, FolderNamingSetting::doNotChangeNamesEver);
    // 7 is not a stored number of this enumeration, so the setting keeps its default, which is
    // stored as 1.
    EXPECT_EQ(read(R"({"folderNamingSetting": 7})").folderNamingSetting, FolderNamingSetting::allFoldersVersioned);
    // The member's name is not accepted in place of its number: the stored form here is 2, so the
    // text reads as unknown.
    EXPECT_EQ(read(R"({"folderNamingSetting": "doNotChangeNamesEver"})").folderNamingSetting,
              FolderNamingSetting::allFoldersVersioned);
    EXPECT_EQ(read(R"({"modsGridUpdateVisibility": "showUnmuted"})").modsGridUpdateVisibility,
              ModsGridUpdateVisibility::showUnmuted);
    EXPECT_EQ(read(R"({"modsGridUpdateVisibility": "bogus"})").modsGridUpdateVisibility,
              ModsGridUpdateVisibility::hide);
    EXPECT_EQ(read(R"({"modUpdateBehavior": "Never"})").modUpdateBehavior,
              ModUpdateBehavior::switchToNewVersionIfWasEnabled);
    EXPECT_EQ(read(R"({"vramEstimatorSelectorId": "folder-scan"})").vramEstimatorSelectorId,
              VramSelectorId::folderScan);
    EXPECT_EQ(read(R"({"catalogDataSource": "fossic"})").catalogDataSource, CatalogDataSourceSetting::fossic);
    EXPECT_EQ(read(R"({"defaultTool": "sectorMap"})").defaultTool, HalyxTools::sectorMap);
    // Matching is case-sensitive. "sectorMap" above is read, while "SectorMap" is unknown and
    // leaves the default, dashboard.
    EXPECT_EQ(read(R"({"defaultTool": "SectorMap"})").defaultTool, HalyxTools::dashboard);
    // An unknown value keeps the setting's default, also where the enumeration's own fallback
    // member is another one.
    EXPECT_EQ(read(R"({"vramEstimatorSelectorId": "folderScan"})").vramEstimatorSelectorId,
              VramSelectorId::referenced);
    // "folderScan" is not recognised here either, since the stored form is "folder-scan". The
    // result is the table's fallback, which happens to be that member. Reading a setting therefore
    // has to tell an unknown value from a known one, or this text would replace the default,
    // referenced.
    EXPECT_EQ(decodeEnum<VramSelectorId>(Json("folderScan")), VramSelectorId::folderScan);
}

// Every member of every table reads back from its stored form, and anything else reads as
// the table's fallback member.
template <class E>
void checkEnumTable(E fallback) {
    SCOPED_TRACE(EnumTable<E>::typeName);
    for (const auto& member : EnumTable<E>::members) {
        // This also catches two members sharing one stored form, because that form could decode to
        // just one of them.
        EXPECT_EQ(decodeEnum<E>(encodeEnum(member.value)), member.value) << member.name;
        // The text form joins the type name and the member name and does not use the stored form:
        // a member stored as 2 still prints by name.
        EXPECT_EQ(enumText(member.value),
                  QString::fromLatin1(EnumTable<E>::typeName) + QLatin1Char('.') + QString::fromLatin1(member.name));
    }
    // The samples cover unknown text, numbers below and above the range, null and a non-scalar. No
    // table may adopt "nothing", -1 or 99 as a stored form without changing this list.
    for (const Json& unknown : {Json("nothing"), Json(-1), Json(99), Json(nullptr), Json::array()}) {
        EXPECT_EQ(decodeEnum<E>(unknown), fallback) << unknown.dump();
    }
}

TEST(SettingsEnumerations, EveryTableRoundTripsAndFallsBack) {
    // The argument is the expected fallback, and its type selects the table. A new enumeration
    // table needs its own call here to be covered.
    checkEnumTable(CompressionLib::sevenZip);
    checkEnumTable(ModUpdateBehavior::switchToNewVersionIfWasEnabled);
    checkEnumTable(FolderNamingSetting::allFoldersVersioned);
    checkEnumTable(ModsGridUpdateVisibility::hide);
    checkEnumTable(DashboardGridModUpdateVisibility::hideMuted);
    checkEnumTable(DashboardModListSort::name);
    checkEnumTable(ActivityPanelMode::pinned);
    checkEnumTable(AiSummaryMode::whenNoAuthorText);
    checkEnumTable(CatalogDataSourceSetting::auto_);
    checkEnumTable(CatalogCardClickAction::forumDialog);
    checkEnumTable(VramSelectorId::folderScan);
    // A round trip still passes if encoding and decoding change together. These literals pin the
    // stored forms, so a change that would make existing settings unreadable fails here.
    EXPECT_EQ(encodeEnum(FolderNamingSetting::doNotChangeNamesEver), Json(2));
    EXPECT_EQ(encodeEnum(VramSelectorId::folderScan), Json("folder-scan"));
    EXPECT_EQ(encodeEnum(CatalogDataSourceSetting::auto_), Json("auto"));
    EXPECT_EQ(enumText(CatalogDataSourceSetting::auto_), QStringLiteral("CatalogDataSourceSetting.auto"));
}

TEST_F(SettingsRecordTest, AFieldThatCannotBeReadFallsBackAloneWithAWarning) {
    // Seven fields hold values that even loose conversion cannot use, mixed with three good ones.
    // "seven" has no number in it, unlike "7", and a bare text is not wrapped into a list of one.
    const Settings settings = read(R"({
        "toastDurationSeconds": "seven",
        "vmparamsFilePaths": "/game/vmparams",
        "windowScaleFactor": [1.5],
        "modsGridState": 3,
        "shipsPageState": "open",
        "navIconOrder": [{"tool": "ships"}, 4],
        "modsGridUpdateVisibility": "sometimes",
        "debugMode": true,
        "maxHttpRequestsAtOnce": 5,
        "locale": "zh"
    })");
    const Settings defaults;
    EXPECT_EQ(settings.toastDurationSeconds, defaults.toastDurationSeconds);
    EXPECT_EQ(settings.vmparamsFilePaths, defaults.vmparamsFilePaths);
    EXPECT_EQ(settings.windowScaleFactor, defaults.windowScaleFactor);
    EXPECT_EQ(settings.modsGridState, defaults.modsGridState);
    EXPECT_EQ(settings.shipsPageState, std::nullopt);
    // The first entry is well formed, but the 4 after it spoils the list. The whole field falls
    // back and no shortened list is kept.
    EXPECT_EQ(settings.navIconOrder, std::nullopt);
    EXPECT_EQ(settings.modsGridUpdateVisibility, defaults.modsGridUpdateVisibility);
    // Their neighbours are kept.
    EXPECT_TRUE(settings.debugMode);
    EXPECT_EQ(settings.maxHttpRequestsAtOnce, 5);
    EXPECT_EQ(settings.locale, QStringLiteral("zh"));

    for (const char* key : {"toastDurationSeconds", "vmparamsFilePaths", "windowScaleFactor", "modsGridState",
                            "shipsPageState", "navIconOrder", "modsGridUpdateVisibility"}) {
        // Exactly one warning per field is expected, so a field that is silently skipped fails,
        // and so does one reported twice.
        EXPECT_EQ(countLogLines(QStringLiteral("Settings field \"") + QString::fromLatin1(key) +
                                QStringLiteral("\" could not be read; using its default.")),
                  1)
            << key;
    }
    // Falling back works field by field inside an object. A root that is not an object has no
    // fields to save, so reading it throws, whereas an empty object gives the defaults.
    EXPECT_THROW(Settings::fromJson(Json::array()), RecordMappingException);
}

TEST_F(SettingsRecordTest, StoredNestedRecordsGetTheirOwnersDefaults) {
    const Settings settings = read(R"({
        "modsGridState": {"sortedColumnKey": "author", "widthScale": 2, "columnsState": {"author": {"position": 3,
                          "width": 90}}, "groupingSetting": {"currentGroupedByKey": "category"}},
        "weaponsGridState": {"columnsState": {}, "groupingSetting": {"isSortDescending": true}},
        "shipsGridState": {"sortedColumnKey": "hullSize"},
        "hullmodsGridState": {"columnsState": {"name": {"width": 90}}},
        "themeModifiers": {"font": "inter"},
        "persistedFilterGroups": {"mods:main:tags": {"selections": {"a": true}}, "bad": 5},
        "referencedAssetsSelectorConfig": {"enabledParserIds": ["ships", "ships", "weapons"]}
    })");
    // The unknown widthScale is not carried into the written form. Members missing from the column
    // and the grouping are filled in: isVisible becomes true, isFrozen false and headerStyle
    // "medium".
    EXPECT_EQ(toJson(settings.modsGridState), Json::parse(R"({"sortedColumnKey": "author", "isSortDescending": false,
        "columnsState": {"author": {"position": 3, "width": 90.0, "isVisible": true, "isFrozen": false}},
        "groupingSetting": {"currentGroupedByKey": "category", "secondaryGroupedByKey": null,
        "isSortDescending": false, "headerStyle": "medium"}})"));
    // A grouping without its key, a state without its columns and a column without its
    // position are no layout the grid can read: each grid alone falls back to its default.
    EXPECT_EQ(settings.weaponsGridState, Settings().weaponsGridState);
    EXPECT_EQ(settings.shipsGridState, Settings().shipsGridState);
    EXPECT_EQ(settings.hullmodsGridState, Settings().hullmodsGridState);
    for (const char* key : {"weaponsGridState", "shipsGridState", "hullmodsGridState"}) {
        EXPECT_EQ(countLogLines(QStringLiteral("Settings field \"") + QString::fromLatin1(key) +
                                QStringLiteral("\" could not be read")),
                  1)
            << key;
    }

    // The stored object is laid over the defaults key by key: "font" comes from the input and the
    // other modifiers stay as they were.
    Json themeModifiers = settings_defaults::themeModifiers();
    themeModifiers["font"] = "inter";
    EXPECT_EQ(settings.themeModifiers, themeModifiers);

    // The group without a schemaVersion gets 2. The entry "bad" is not an object and is dropped
    // alone with a warning, so it does not cost the user the other groups.
    EXPECT_EQ(settings.persistedFilterGroups,
              Json::parse(R"({"mods:main:tags": {"schemaVersion": 2, "selections": {"a": true}}})"));
    EXPECT_EQ(countLogLines(QStringLiteral("Ignoring the saved filter group \"bad\"")), 1);

    // The stored list replaces the default list and is not merged with it. Repeats are removed
    // with the order kept, so "ships", "ships", "weapons" becomes "ships", "weapons", and the
    // missing flag is filled in as false.
    EXPECT_EQ(settings.referencedAssetsSelectorConfig,
              Json::parse(R"({"enabledParserIds": ["ships", "weapons"], "suppressUnreferenced": false})"));
}

TEST(SettingsRecord, CopyWithClearsOrKeepsNullableFields) {
    Settings settings;
    settings.keepLastNVersions = 3;
    settings.gameDir = QStringLiteral("/games/starsector");

    // The caller edits a copy through a function, so setting a field to empty is distinct from not
    // mentioning it.
    EXPECT_EQ(settings.copyWith([](Settings& s) { s.keepLastNVersions = std::nullopt; }).keepLastNVersions,
              std::nullopt);
    // Changing one field must leave the others and the source record alone: the copy still has 3
    // versions, and the original keeps debugMode off.
    const Settings untouched = settings.copyWith([](Settings& s) { s.debugMode = true; });
    EXPECT_EQ(untouched.keepLastNVersions, 3);
    EXPECT_TRUE(untouched.debugMode);
    EXPECT_FALSE(settings.debugMode);

    // Folders compare by their path.
    const Settings samePath = settings.copyWith([](Settings& s) { s.gameDir = QStringLiteral("/games/starsector"); });
    EXPECT_EQ(samePath, settings);
    // Equal records must have equal hashes, or lookups in Qt's hash containers would miss them. A
    // field that equality ignores must not enter the hash.
    EXPECT_EQ(qHash(samePath), qHash(settings));
    EXPECT_NE(settings.copyWith([](Settings& s) { s.gameDir = QStringLiteral("/games/other"); }), settings);
}

TEST(SettingsRecord, TextFormNamesEveryField) {
    Settings settings;
    settings.keepLastNVersions = 4;
    const QString text = settings.toString();
    // Unset fields print as null here, although the JSON form leaves them out. The start and end
    // checks also fix which fields come first and last.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Settings(gameDir: null, gameCoreDir: null, modsDir: null, "
                                               "hasCustomModsDir: false, ")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(", codexEnabledModsOnly: false)")));
    // These parts sample one value of each kind: enumeration members by qualified name, a set
    // optional as its plain value, a double with its decimal, an empty list as [] and an unset
    // optional as null.
    for (const char* part : {"defaultTool: HalyxTools.dashboard", "keepLastNVersions: 4",
                             "folderNamingSetting: FolderNamingSetting.allFoldersVersioned",
                             "windowScaleFactor: 1.0", "vramEstimatorSelectorId: VramSelectorId.referenced",
                             "weaponsSearchHistory: []", "isMaximized: null"}) {
        EXPECT_TRUE(text.contains(QLatin1String(part))) << part;
    }
}
