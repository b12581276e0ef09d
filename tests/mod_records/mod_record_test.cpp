#include "mod_records/mod_record.h"

#include "utils/json/record_mapping.h"
#include "support/record_text_check.h"

#include <gtest/gtest.h>

namespace {

QDateTime at(const char* iso) { return QDateTime::fromString(QLatin1String(iso), Qt::ISODateWithMs); }
const QDateTime yesterday = at("2025-03-01T09:15:02.123Z");
const QDateTime today = at("2025-03-02T10:00:00.000Z");

ModRecordSourceMap sourcesOf(std::initializer_list<ModRecordSource> sources) {
    ModRecordSourceMap map;
    for (const ModRecordSource& source : sources) map.insert(sourceTypeOf(source), source);
    return map;
}

ModRecord record(const char* key, std::initializer_list<ModRecordSource> sources,
                 std::initializer_list<ModRecordSource> overrides = {}) {
    return ModRecord{QLatin1String(key), QLatin1String(key), std::nullopt, sourcesOf(sources), sourcesOf(overrides)};
}

CatalogSource catalogNamed(const char* name, std::optional<QDateTime> seen = today) {
    CatalogSource source;
    source.name = QLatin1String(name);
    source.authors = QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")};
    source.forumUrl = QStringLiteral("https://fractalsoftworks.com/forum/index.php?topic=12345.0");
    source.forumThreadId = QStringLiteral("12345");
    source.nexusModsId = QStringLiteral("77");
    source.categories = QStringList{QStringLiteral("Faction")};
    source.lastSeen = seen;
    return source;
}

}  // namespace

TEST(ModRecordTest, SyntheticKeysAreSlugsOfTheName) {
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"Ship & Weapon Pack", "catalog:ship-weapon-pack"},
        {"  Better  Colonies 2.0  ", "catalog:better-colonies-20"},
        {"&&& !!! ???", "catalog:"},
        {"", "catalog:"},
        {"Ünïcode Mod", "catalog:ncode-mod"},  // letters outside a-z are dropped, not transliterated
        {"Nex_Erelin\t- Extra", "catalog:nexerelin---extra"},
        {"already-a-slug", "catalog:already-a-slug"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModRecord::syntheticKey(QString::fromUtf8(c.name)), QLatin1String(c.key)) << c.name;
    }
}

TEST(ModRecordTest, MergedViewTakesOverridesFieldByField) {
    CatalogSource nexusOnly;
    nexusOnly.nexusModsId = QStringLiteral("999");
    VersionCheckerSource wrongKindUnderCatalog;
    wrongKindUnderCatalog.forumThreadId = QStringLiteral("1");

    // Only an override: it is the merged source itself, lastSeen null, no name.
    const ModRecord overrideOnly = record("a", {}, {nexusOnly});
    ASSERT_TRUE(overrideOnly.catalog());
    EXPECT_EQ(*overrideOnly.catalog(), nexusOnly);
    EXPECT_FALSE(overrideOnly.catalog()->lastSeen);
    EXPECT_FALSE(overrideOnly.catalog()->name);

    // One field overridden over a gathered source: everything else and lastSeen gathered.
    const ModRecord overlaid = record("a", {catalogNamed("Mod")}, {nexusOnly});
    CatalogSource expected = catalogNamed("Mod");
    expected.nexusModsId = QStringLiteral("999");
    EXPECT_EQ(*overlaid.catalog(), expected);
    EXPECT_EQ(overlaid.nexusModsId(), QStringLiteral("999"));

    // An override of another kind under the key is taken whole.
    ModRecord mixed = record("a", {catalogNamed("Mod")});
    mixed.userOverrides.insert(QStringLiteral("catalog"), wrongKindUnderCatalog);
    EXPECT_FALSE(mixed.catalog());
    EXPECT_EQ(mixed.resolvedSources().at(QStringLiteral("catalog")), ModRecordSource(wrongKindUnderCatalog));

    // Keys: the gathered ones in order, then the overrides' new ones.
    const ModRecord ordered =
        record("a", {DownloadHistorySource{}, InstalledSource{}}, {nexusOnly, VersionCheckerSource{}});
    EXPECT_EQ(ordered.resolvedSources().keys(),
              (QList<QString>{"downloadHistory", "installed", "catalog", "versionChecker"}));
}

TEST(ModRecordTest, DerivedValuesPreferTheVersionCheckerAndKeepNamesOnce) {
    VersionCheckerSource noThread;
    VersionCheckerSource thread678;
    thread678.forumThreadId = QStringLiteral("678");
    thread678.nexusModsId = QStringLiteral("5");
    InstalledSource installed{QStringLiteral("Mod"), QStringLiteral("Beta"), {}, {}, today};
    InstalledSource nameless{{}, {}, {}, {}, today};
    DownloadHistorySource download{QStringLiteral("https://example.org/mod.zip"), today, today};

    const struct {
        const char* what;
        ModRecord record;
        std::optional<QString> forumThreadId;
        std::optional<QString> nexusModsId;
        QStringList names;
        QStringList authors;
        std::optional<QString> downloadedFrom;
    } cases[] = {
        {"nothing gathered", record("a", {}), std::nullopt, std::nullopt, {}, {}, std::nullopt},
        {"checker without thread", record("a", {noThread, catalogNamed("Mod")}), QStringLiteral("12345"),
         QStringLiteral("77"), {"Mod"}, {"Alpha", "Beta"}, std::nullopt},
        {"checker thread wins", record("a", {thread678, catalogNamed("Mod"), installed, download}),
         QStringLiteral("678"), QStringLiteral("5"), {"Mod"}, {"Beta", "Alpha"},
         QStringLiteral("https://example.org/mod.zip")},
        {"no installed name", record("a", {nameless, catalogNamed("Cat Name")}), QStringLiteral("12345"),
         QStringLiteral("77"), {"Cat Name"}, {"Alpha", "Beta"}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.record.forumThreadId(), c.forumThreadId) << c.what;
        EXPECT_EQ(c.record.nexusModsId(), c.nexusModsId) << c.what;
        EXPECT_EQ(c.record.allNames(), c.names) << c.what;
        EXPECT_EQ(c.record.allAuthors(), c.authors) << c.what;
        EXPECT_EQ(c.record.downloadedFrom(), c.downloadedFrom) << c.what;
    }
}

TEST(ModRecordTest, MergeKeepsTheNewerSourceAndOwnOverrides) {
    const InstalledSource seenYesterday{QStringLiteral("old"), {}, {}, {}, yesterday};
    const InstalledSource seenToday{QStringLiteral("new"), {}, {}, {}, today};
    const InstalledSource seenTodayToo{QStringLiteral("argument"), {}, {}, {}, today};
    const InstalledSource neverSeen{QStringLiteral("unseen"), {}, {}, {}, std::nullopt};

    const struct {
        const char* what;
        InstalledSource own;
        InstalledSource other;
        const char* expectedName;
    } cases[] = {
        {"newer argument wins", seenYesterday, seenToday, "new"},
        {"older argument loses", seenToday, seenYesterday, "new"},
        {"equal times: the argument", seenToday, seenTodayToo, "argument"},
        {"own without time loses", neverSeen, seenYesterday, "old"},
        {"argument without time loses", seenYesterday, neverSeen, "old"},
    };
    for (const auto& c : cases) {
        const ModRecord merged = record("a", {c.own}).merge(record("a", {c.other}));
        EXPECT_EQ(merged.installed()->name, QLatin1String(c.expectedName)) << c.what;
    }

    // Overrides: own wins, the other's of other types are added; sources of one side only stay.
    CatalogSource ownOverride;
    ownOverride.nexusModsId = QStringLiteral("1");
    CatalogSource otherOverride;
    otherOverride.nexusModsId = QStringLiteral("2");
    VersionCheckerSource otherChecker;
    otherChecker.forumThreadId = QStringLiteral("3");
    const ModRecord merged =
        record("a", {seenToday}, {ownOverride}).merge(record("a", {catalogNamed("Mod")}, {otherOverride, otherChecker}));
    EXPECT_EQ(merged.userOverrides.keys(), (QList<QString>{"catalog", "versionChecker"}));
    EXPECT_EQ(merged.userOverrides.at(QStringLiteral("catalog")), ModRecordSource(ownOverride));
    EXPECT_EQ(merged.sources.keys(), (QList<QString>{"installed", "catalog"}));
}

TEST(ModRecordTest, MergeChoosesKeyModIdAndEarliestFirstSeen) {
    const ModRecord real{QStringLiteral("mod"), QStringLiteral("mod"), today, {}, {}};
    const ModRecord catalogOnly{QStringLiteral("catalog:mod"), std::nullopt, yesterday, {}, {}};
    const ModRecord otherCatalogOnly{QStringLiteral("catalog:other"), std::nullopt, std::nullopt, {}, {}};
    const struct {
        const char* what;
        ModRecord own;
        ModRecord other;
        QString key;
        std::optional<QString> modId;
        std::optional<QDateTime> firstSeen;
    } cases[] = {
        {"catalog-only into real", real, catalogOnly, QStringLiteral("mod"), QStringLiteral("mod"), yesterday},
        {"real into catalog-only", catalogOnly, real, QStringLiteral("mod"), QStringLiteral("mod"), yesterday},
        {"two catalog-only", catalogOnly, otherCatalogOnly, QStringLiteral("catalog:mod"), std::nullopt, yesterday},
        {"no times", otherCatalogOnly, otherCatalogOnly, QStringLiteral("catalog:other"), std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        const ModRecord merged = c.own.merge(c.other);
        EXPECT_EQ(merged.recordKey, c.key) << c.what;
        EXPECT_EQ(merged.modId, c.modId) << c.what;
        EXPECT_EQ(merged.firstSeen, c.firstSeen) << c.what;
    }
}

TEST(ModRecordTest, CopyWithReplacesOnlyTheGivenFields) {
    const ModRecord original = record("a", {catalogNamed("Mod")});
    const ModRecord cleared = original.copyWith({.modId = std::optional<QString>(), .firstSeen = today});
    EXPECT_EQ(cleared.recordKey, QStringLiteral("a"));
    EXPECT_FALSE(cleared.modId);
    EXPECT_EQ(cleared.firstSeen, today);
    EXPECT_EQ(cleared.sources, original.sources);
    EXPECT_EQ(original.modId, QStringLiteral("a"));
}

TEST(ModRecordTest, JsonRoundTripWritesEveryFieldInOrder) {
    ForumDataSource forum{12345, 1000, 20, yesterday, QStringLiteral("someone"), yesterday, true, false, true,
                          QStringLiteral("Mods"), QStringLiteral("0.98a"), std::nullopt, today};
    ModRecord full{QStringLiteral("mod"), QStringLiteral("mod"), yesterday, {}, {}};
    full.sources = sourcesOf({InstalledSource{QStringLiteral("Mod"), QStringLiteral("Me"), QStringLiteral("/mods/Mod"),
                                              QStringLiteral("1.0"), today},
                              VersionCheckerSource{QStringLiteral("1"), std::nullopt, QStringLiteral("https://a/b"),
                                                   std::nullopt, QStringLiteral("https://a/v"), today},
                              catalogNamed("Mod"),
                              DownloadHistorySource{QStringLiteral("https://x/y.zip"), today, today}, forum});
    CatalogSource override;
    override.nexusModsId = QStringLiteral("1234");
    full.userOverrides = sourcesOf({override});
    ModRecords records;
    records.records.insert(QStringLiteral("mod"), full);
    records.records.insert(QStringLiteral("catalog:x"),
                           ModRecord{QStringLiteral("catalog:x"), std::nullopt, std::nullopt, {}, {}});

    const Json json = toJson(records);
    const Json& stored = json["records"]["mod"];
    std::vector<std::string> recordKeys;
    for (auto it = stored.begin(); it != stored.end(); ++it) recordKeys.push_back(it.key());
    EXPECT_EQ(recordKeys, (std::vector<std::string>{"recordKey", "modId", "firstSeen", "sources", "userOverrides"}));
    std::vector<std::string> historyKeys;
    const Json& history = stored["sources"]["downloadHistory"];
    for (auto it = history.begin(); it != history.end(); ++it) historyKeys.push_back(it.key());
    EXPECT_EQ(historyKeys, (std::vector<std::string>{"lastDownloadedFrom", "lastDownloadedAt", "lastSeen", "sourceType"}));
    EXPECT_EQ(history["sourceType"], "downloadHistory");
    EXPECT_EQ(stored["firstSeen"], "2025-03-01T09:15:02.123Z");
    EXPECT_TRUE(stored["userOverrides"]["catalog"]["name"].is_null());
    EXPECT_EQ(stored["sources"]["forumData"]["topicId"], 12345);
    EXPECT_EQ(json["records"].begin().key(), "mod");
    EXPECT_TRUE(json["records"]["catalog:x"]["modId"].is_null());

    const ModRecords read = modRecordsFromJsonText(toJsonText(records));
    EXPECT_EQ(read, records);
    EXPECT_EQ(read.records.keys(), records.records.keys());
    EXPECT_EQ(read.records.at(QStringLiteral("mod")).sources.keys(), full.sources.keys());
    EXPECT_EQ(read.records.at(QStringLiteral("mod")).toString(), full.toString());
}

TEST(ModRecordTest, ReadingAcceptsMillisecondsMissingMapsAndUnknownKeys) {
    const ModRecords read = modRecordsFromJsonText(QStringLiteral(R"({
        "records": {
            "a": {"recordKey": "a", "firstSeen": 1740820502123, "extra": 1},
            "b": {"recordKey": "b", "modId": "b", "firstSeen": "2025-03-01T09:15:02.123456Z",
                  "sources": {"downloadHistory": {"sourceType": "downloadHistory", "lastDownloadedFrom": "u",
                                                  "future": true}}}
        },
        "version": 2
    })"));
    const ModRecord& a = read.records.at(QStringLiteral("a"));
    EXPECT_EQ(a.firstSeen, yesterday);
    EXPECT_FALSE(a.modId);
    EXPECT_TRUE(a.sources.isEmpty());
    EXPECT_TRUE(a.userOverrides.isEmpty());
    const ModRecord& b = read.records.at(QStringLiteral("b"));
    EXPECT_EQ(b.firstSeen->toMSecsSinceEpoch(), yesterday.toMSecsSinceEpoch());
    EXPECT_EQ(b.downloadedFrom(), QStringLiteral("u"));
    EXPECT_FALSE(b.downloadHistory()->lastSeen);

    EXPECT_TRUE(modRecordsFromJsonText(QStringLiteral("{}")).records.isEmpty());
}

TEST(ModRecordTest, UnknownSourceTypesAndMissingKeysMakeTheFileUnreadable) {
    const char* broken[] = {
        R"({"records": {"a": {"recordKey": "a", "sources": {"x": {"sourceType": "steam"}}}}})",
        R"({"records": {"a": {"recordKey": "a", "userOverrides": {"catalog": {"name": "n"}}}}})",
        R"({"records": {"a": {"modId": "a"}}})",
        R"({"records": {"a": {"recordKey": "a", "firstSeen": "yesterday"}}})",
        R"({"records": {"a": "not a record"}})",
    };
    for (const char* text : broken) {
        EXPECT_THROW(modRecordsFromJsonText(QLatin1String(text)), RecordMappingException) << text;
    }
}

// A source is told by its "sourceType": each one that names no kind fails with its message.
TEST(ModRecordTest, ASourceOfNoKnownTypeFailsWithItsMessage) {
    expectRefusals<RecordMappingException>(
        {
        {R"([])", "A mod record source is not an object."},
        {R"({"name": "n"})", "Unknown mod record source type: (missing)"},
        {R"({"sourceType": null})", "Unknown mod record source type: null"},
        {R"({"sourceType": "steam"})", "Unknown mod record source type: steam"},
        {R"({"sourceType": 5})", "Unknown mod record source type: 5"},
        {R"({"sourceType": "catalog", "name": "n", "lastSeen": "soon"})",
         "Cannot read field \"lastSeen\" of CatalogSource: not a date-time: soon"},
        },
        [](const Json& json) { modRecordSourceFromJson(json); });
    EXPECT_EQ(sourceTypeOf(modRecordSourceFromJson(Json::parse(R"({"sourceType": "forumData"})"))),
              QStringLiteral("forumData"));
}

TEST(ModRecordTest, DownloadAddressesLoseCredentialsAndQueries) {
    const struct {
        const char* address;
        const char* kept;
    } cases[] = {
        {"https://user:secret@example.org/files/mod.zip?token=abc#part", "https://example.org/files/mod.zip#part"},
        {"https://www.dropbox.com/s/x/mod.7z?dl=1", "https://www.dropbox.com/s/x/mod.7z"},
        {"https://example.org/mod.zip", "https://example.org/mod.zip"},
        {"not an address?with=query", "not an address"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(recordableDownloadAddress(QLatin1String(c.address)), QLatin1String(c.kept)) << c.address;
    }
    const ModRecord created =
        withDownloadHistory(std::nullopt, QStringLiteral("mod"), QStringLiteral("https://u:p@h/m.zip?k=v"), today);
    EXPECT_EQ(created.recordKey, QStringLiteral("mod"));
    EXPECT_EQ(created.firstSeen, today);
    EXPECT_EQ(created.downloadedFrom(), QStringLiteral("https://h/m.zip"));
    EXPECT_EQ(created.downloadHistory()->lastDownloadedAt, today);
}
