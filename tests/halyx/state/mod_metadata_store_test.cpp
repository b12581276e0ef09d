/*
 * Checks the store of metadata for mods and their versions: what it records as the installed
 * variants change, how edits reach the state and the file, and how records are read, written and
 * merged. A test sets the installed variants, the mods and zuliIds follow from them, and the store
 * fills in the base entries, while edits for the user go to a separate map. Filling-in can come
 * after the change, so tests wait for it, and they wait for pending writes before reading the
 * file. The record tests need no container.
 */
#include "halyx/state/mod_metadata_store.h"

#include "halyx/state/mod_list.h"
#include "utils/state/first_rows_gate.h"
#include "mod_state_test_support.h"
#include "utils/json/record_mapping.h"
#include "support/config_folder_test.h"
#include "support/record_text_check.h"

#include <QDateTime>

using namespace std::chrono_literals;

namespace {

// The folder holds both id and version, so two versions of a mod lie in different folders.
ModVariant metadataVariant(const char* id, const char* version) {
    ModVariant made;
    made.modInfo.id = QLatin1String(id);
    made.modInfo.version = Version::parse(QLatin1String(version));
    made.modFolder = QStringLiteral("/mods/") + QLatin1String(id) + QLatin1String(version);
    return made;
}

// Milliseconds, the unit of firstSeen. Tests take it before and after a step and expect the
// recorded time to lie between.
qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

class ModMetadataStoreTest : public ConfigFolderTest {
protected:
    // The base class cleans up last, so that none of the store's writes is still pending when it
    // does.
    void TearDown() override {
        waitForTask(store().settingsManager().waitForPendingWrites());
        ConfigFolderTest::TearDown();
    }

    ModMetadataStore& store() { return container->notifier(metadata); }
    // Waits until the store has a value, but not for entries that are filled in later;
    // stateWithBaseEntries is for those.
    ModsMetadata state() { return waitForTask(container->future(metadata)); }
    QString storeFile() const { return path(QStringLiteral("config/halyx_mod_metadata-v1.json")); }
    // Gives a null Json when the file cannot be opened. Writes are delayed, so wait for the
    // pending ones before calling this.
    Json fileJson() const {
        QFile file(storeFile());
        if (!file.open(QIODevice::ReadOnly)) return Json();
        const QByteArray bytes = file.readAll();
        return Json::parse(bytes.begin(), bytes.end());
    }
    // Waits until the store's filling-in has run.
    ModsMetadata stateWithBaseEntries(qsizetype count) {
        // Counts mods, not versions: two versions of alpha make one entry. A change in the
        // versions of a known mod needs a condition of its own.
        EXPECT_TRUE(runUntil([&] {
            const auto& value = container->read(metadata);
            return value.hasData() && value.valueOrNull()->baseMetadata.size() == count;
        }));
        return *container->read(metadata).valueOrNull();
    }

    LogRecorder log;
    // The one input the tests set. mods and zuliIds watch it, so both follow from a single change.
    StateProvider<QList<ModVariant>> installed{QStringLiteral("installed"), {}};
    // The list of enabled ids is empty, so no mod here counts as enabled in the game.
    Provider<QList<Mod>> mods{QStringLiteral("mods"),
                              [this](Ref& ref) { return getModsFromVariants(ref.watch(installed), {}); }};
    // A member and not a local of the lambda, because it must remember the last list from one
    // rebuild to the next.
    ZuliIdList zuliIdList;
    Provider<QStringList> zuliIds{QStringLiteral("zuliIds"),
                                  [this](Ref& ref) { return zuliIdList.update(ref.watch(installed)); }};
    // The store gets its inputs from outside, here the fixture's two providers, so no scan of a
    // mods folder is needed.
    AsyncNotifierProvider<ModMetadataStore> metadata{QStringLiteral("modsMetadata"), [this] {
                                                         return std::make_unique<ModMetadataStore>(
                                                             ModMetadataStore::Inputs{mods, zuliIds});
                                                     }};
};

}  // namespace

TEST_F(ModMetadataStoreTest, EveryInstalledModAndVersionGetsARecordedEntry) {
    const ModVariant v1 = metadataVariant("alpha", "1.0");
    const ModVariant v2 = metadataVariant("alpha", "2.0");
    container->notifier(installed).set({v1, v2});
    // Taken before the store is first read, since the entries get their firstSeen while it fills
    // them in.
    const qint64 before = now();
    state();
    ModsMetadata filled = stateWithBaseEntries(1);
    const ModMetadata& alpha = *filled.baseMetadata.find(QStringLiteral("alpha"));
    // Both versions share one mod entry, each under its own zuliId, in the order they were
    // installed.
    EXPECT_EQ(alpha.variantsMetadata.keys(), (QList<QString>{v1.zuliId(), v2.zuliId()}));
    EXPECT_GE(alpha.firstSeen, before);
    EXPECT_LE(alpha.firstSeen, now());
    EXPECT_GE(alpha.variantsMetadata.at(v2.zuliId()).firstSeen, before);
    // Filling-in touches only the base entries; a user entry comes from an edit.
    EXPECT_TRUE(filled.userMetadata.isEmpty());

    waitForTask(store().settingsManager().waitForPendingWrites());
    const Json written = fileJson();
    EXPECT_EQ(written["baseMetadata"]["alpha"]["variantsMetadata"].size(), 2u);
    // Keys in field order, unset fields as null.
    Json firstEntry = written["baseMetadata"]["alpha"];
    std::vector<std::string> keys;
    for (auto it = firstEntry.begin(); it != firstEntry.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"variantsMetadata", "firstSeen", "isFavorited", "lastEnabled",
                                              "areUpdatesMuted", "mutedUpdateVersion", "color"}));
    EXPECT_TRUE(firstEntry["lastEnabled"].is_null());

    // Version 1.0 removed: its entry goes; the mod's entry stays when the whole mod goes.
    container->notifier(installed).set({v2});
    // Waits on the number of versions, which falls from 2 to 1. The number of mods stays at 1 and
    // would not show that the change has arrived.
    ASSERT_TRUE(runUntil([&] {
        return container->read(metadata).valueOrNull()->baseMetadata.find(QStringLiteral("alpha"))->variantsMetadata.size() == 1;
    }));
    const qint64 firstSeen = container->read(metadata).valueOrNull()->baseMetadata.find(QStringLiteral("alpha"))->firstSeen;
    // The mod's entry was changed in place: one made anew would have a later time.
    EXPECT_EQ(firstSeen, alpha.firstSeen);
    container->notifier(installed).set({metadataVariant("beta", "1.0")});
    // Two entries although only beta is installed now: beta's new one and the one kept for alpha.
    const ModsMetadata later = stateWithBaseEntries(2);
    EXPECT_TRUE(later.baseMetadata.contains(QStringLiteral("alpha")));
}

TEST_F(ModMetadataStoreTest, ModsListedBeforeTheFirstReadHaveTheirEntriesInTheFirstState) {
    // A list shown from the first state must not be built again when the entries arrive.
    const ModVariant v1 = metadataVariant("alpha", "1.0");
    container->notifier(installed).set({v1});
    // Builds the list before the store is first read, so the store can find alpha while it makes
    // its first state.
    container->read(mods);
    QList<qsizetype> seen;
    // Notes the number of entries in each state that carries data; loading states are left out.
    // The subscription has a name so that it lives as long as the test watches.
    const ProviderSubscription watching = container->listen(metadata, [&](const AsyncValue<ModsMetadata>& value) {
        if (value.hasData()) seen.append(value.valueOrNull()->baseMetadata.size());
    });
    const ModsMetadata first = state();
    ASSERT_NE(first.baseMetadata.find(QStringLiteral("alpha")), nullptr);
    EXPECT_EQ(first.baseMetadata.find(QStringLiteral("alpha"))->variantsMetadata.keys(), QList<QString>{v1.zuliId()});

    waitForTask(store().settingsManager().waitForPendingWrites());
    // Entries that are there from the first state must still be written, even though no later
    // change brings them in.
    EXPECT_EQ(fileJson()["baseMetadata"]["alpha"]["variantsMetadata"].size(), 1u);
    // One state, already with its entry. Had alpha been added in a later step, this would hold 0
    // and then 1.
    EXPECT_EQ(seen, QList<qsizetype>{1});
}

TEST_F(ModMetadataStoreTest, ModsAddedWhileTheFirstRowsAreBuiltGetTheirEntriesOnceTheRowsArePainted) {
    const std::shared_ptr<FirstRowsGate> gate = container->read(firstRowsGateProvider);
    // From here until open is called, the first rows count as still being built.
    gate->expect();
    container->notifier(installed).set({metadataVariant("alpha", "1.0")});
    container->read(mods);
    // The gate does not hold back alpha: it was listed before the first read and belongs to the
    // first state.
    ASSERT_EQ(state().baseMetadata.size(), 1);

    container->notifier(installed).set({metadataVariant("alpha", "1.0"), metadataVariant("beta", "1.0")});
    // Shows that the change has reached the store's input, so a missing entry for beta is due to
    // the closed gate and not to a stale list.
    EXPECT_EQ(container->read(zuliIds).size(), 2);
    // Gives queued work its chance to run. Without this, the next check would also pass for an
    // entry that was merely on its way.
    QCoreApplication::processEvents();
    EXPECT_EQ(container->read(metadata).valueOrNull()->baseMetadata.size(), 1);

    // The postponed filling-in may now run, without another change of the installed variants.
    gate->open();
    const ModsMetadata filled = stateWithBaseEntries(2);
    EXPECT_TRUE(filled.baseMetadata.contains(QStringLiteral("beta")));
}

TEST_F(ModMetadataStoreTest, QuickUpdatesAllTakeEffectAndAreWrittenAfterTheQuietTime) {
    container->notifier(installed).set({metadataVariant("alpha", "1.0")});
    state();
    stateWithBaseEntries(1);

    // Not waited for, one right after the other: neither may lose the other.
    store().updateModUserMetadata(QStringLiteral("alpha"), [](ModMetadata entry) {
        entry.isFavorited = true;
        return entry;
    });
    // This edit has to start from the entry with isFavorited already set, not from the state
    // before the first call, or it would drop the favorite.
    store().updateModUserMetadata(QStringLiteral("alpha"), [](ModMetadata entry) {
        entry.color = QColor(0xff102030);
        return entry;
    });
    // One mutator is applied to each id on its own. gamma is not installed and has no entry, so
    // the edit must create one.
    store().updateModsUserMetadata({QStringLiteral("alpha"), QStringLiteral("gamma")}, [](ModMetadata entry) {
        entry.mutedUpdateVersion = QStringLiteral("1.2");
        return entry;
    });
    // An equally built variant has the same zuliId, so this is the key of the entry that was
    // filled in above.
    const QString zuliId = metadataVariant("alpha", "1.0").zuliId();
    // Only this last update is waited for. Its result must hold the three before it, so updates
    // take effect in the order of the calls.
    const ModsMetadata result = waitForTask(store().updateModVariantBaseMetadata(
        QStringLiteral("alpha"), zuliId, [](ModVariantMetadata entry) {
            entry.downloadedFrom = QStringLiteral("https://example.invalid/alpha.zip");
            return entry;
        }));

    const ModMetadata user = *result.userMetadata.find(QStringLiteral("alpha"));
    EXPECT_TRUE(user.isFavorited);
    EXPECT_EQ(user.color, QColor(0xff102030));
    EXPECT_EQ(user.mutedUpdateVersion, QStringLiteral("1.2"));
    EXPECT_TRUE(result.userMetadata.contains(QStringLiteral("gamma")));
    // The user's entry knows nothing of this version, so the merged value comes from the base
    // entry.
    EXPECT_EQ(result.getMergedModVariantMetadata(QStringLiteral("alpha"), zuliId)->downloadedFrom,
              QStringLiteral("https://example.invalid/alpha.zip"));

    waitForTask(store().settingsManager().waitForPendingWrites());
    const Json written = fileJson();
    EXPECT_TRUE(written["userMetadata"]["alpha"]["isFavorited"].get<bool>());
    // The color is stored as one number with the alpha byte on top. 0xff102030 is 4279246896, too
    // large for a signed 32-bit integer, so it is read as a wider type.
    EXPECT_EQ(written["userMetadata"]["alpha"]["color"].get<std::uint64_t>(), 0xff102030u);
    EXPECT_EQ(written["baseMetadata"]["alpha"]["variantsMetadata"][toStd(zuliId)]["downloadedFrom"],
              "https://example.invalid/alpha.zip");

    // A failing mutator reaches its caller and changes nothing.
    EXPECT_THROW(waitForTask(store().updateModBaseMetadata(QStringLiteral("alpha"), [](const ModMetadata&) -> ModMetadata {
                     throw HalyxException(QStringLiteral("no"));
                 })),
                 HalyxException);
    // Compares the whole state, so an edit that was partly applied before the exception would
    // show.
    EXPECT_EQ(state(), result);
}

TEST_F(ModMetadataStoreTest, AFileWithoutARequiredKeyIsBackedUpAndReset) {
    // Valid JSON, but userMetadata is missing. That makes the whole file unreadable, unlike a
    // single value of the wrong type.
    writeFile(QStringLiteral("config/halyx_mod_metadata-v1.json"), R"({"baseMetadata": {}})");
    EXPECT_EQ(state(), ModsMetadata{});
    EXPECT_EQ(log.count(LogLevel::error, QStringLiteral("Error reading from disk, creating backup and then wiping")), 1);
    // The name is matched by pattern because more text may follow it, and the folder is polled
    // because the backup may appear after the state does.
    EXPECT_TRUE(runUntil([&] {
        return !QDir(path(QStringLiteral("config"))).entryList({QStringLiteral("halyx_mod_metadata-v1.json_backup*")}).isEmpty();
    }));
}

TEST(ModMetadataRecords, AFieldOfTheWrongTypeTakesItsDefault) {
    LogRecorder log;
    // Some values are unusual but accepted: 20.0 is a whole number, and the color in quotes is a
    // number written as text. The others of the wrong type fall back one by one, without spoiling
    // their neighbors.
    const Json json = Json::parse(R"({
        "baseMetadata": {
            "alpha": {"variantsMetadata": {"a-1": {"firstSeen": 5, "downloadedFrom": 7}},
                      "firstSeen": 10, "isFavorited": "yes", "lastEnabled": "soon",
                      "areUpdatesMuted": true, "mutedUpdateVersion": 1.2, "color": "red"},
            "beta": {"firstSeen": 20.0, "color": "4278190080", "variantsMetadata": []}
        },
        "userMetadata": {}
    })");
    const ModsMetadata metadata = modsMetadataFromJson(json);
    const ModMetadata& alpha = *metadata.baseMetadata.find(QStringLiteral("alpha"));
    EXPECT_EQ(alpha.firstSeen, 10);
    EXPECT_FALSE(alpha.isFavorited);
    EXPECT_EQ(alpha.lastEnabled, std::nullopt);
    EXPECT_TRUE(alpha.areUpdatesMuted);
    EXPECT_EQ(alpha.mutedUpdateVersion, std::nullopt);
    EXPECT_EQ(alpha.color, std::nullopt);
    EXPECT_EQ(alpha.variantsMetadata.at(QStringLiteral("a-1")).firstSeen, 5);
    // Only this field falls back; firstSeen in the same version entry keeps its 5.
    EXPECT_EQ(alpha.variantsMetadata.at(QStringLiteral("a-1")).downloadedFrom, std::nullopt);
    const ModMetadata& beta = *metadata.baseMetadata.find(QStringLiteral("beta"));
    EXPECT_EQ(beta.firstSeen, 20);
    // The text 4278190080 is read as the number 0xff000000, which is opaque black.
    EXPECT_EQ(beta.color, QColor(0xff000000));
    EXPECT_TRUE(beta.variantsMetadata.isEmpty());
    // Five from alpha (downloadedFrom, isFavorited, lastEnabled, mutedUpdateVersion and color) and
    // one from beta, whose variantsMetadata is a list.
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("a value of the wrong type; using its default.")), 6);

    // Missing required keys still make the record unreadable.
    EXPECT_THROW(modsMetadataFromJson(Json::parse(R"({"baseMetadata": {}})")), RecordMappingException);
    // A mod entry must have firstSeen. A wrong type there is replaced by a default, but a missing
    // key is refused.
    EXPECT_THROW(modsMetadataFromJson(Json::parse(R"({"baseMetadata": {"a": {"isFavorited": true}}, "userMetadata": {}})")),
                 RecordMappingException);

    // What is written reads back the same.
    EXPECT_EQ(modsMetadataFromJson(toJson(metadata)), metadata);
}

// The stored and printed forms, key by key, and each wrong value's warning naming the mod and
// the version it lies in.
TEST(ModMetadataRecords, RecordsKeepTheirWrittenAndPrintedFormsAndWarningsTheirText) {
    ModMetadata mod;
    // One version with a source and one without, so the JSON shows both a text and a null for
    // downloadedFrom.
    mod.variantsMetadata.insert(QStringLiteral("a-1"), ModVariantMetadata{5, QStringLiteral("https://a/1")});
    mod.variantsMetadata.insert(QStringLiteral("a-2"), ModVariantMetadata{6, std::nullopt});
    mod.firstSeen = 10;
    mod.isFavorited = true;
    mod.lastEnabled = 150;
    mod.mutedUpdateVersion = QStringLiteral("1.2");
    // Appears as 4278255360 in the JSON and as #ff00ff00 in the printed form; both are the same
    // value.
    mod.color = QColor(0xff00ff00);
    ModsMetadata all;
    all.baseMetadata.insert(QStringLiteral("alpha"), mod);
    // An entry with nothing set is still written with all its keys: zero, false, null or an empty
    // map.
    all.userMetadata.insert(QStringLiteral("beta"), ModMetadata{});
    const ModVariantMetadata variant{5, QStringLiteral("https://a/1")};
    // A row holds a label, the two forms as produced and the two as expected. The printed form of
    // a mod gives only the number of its versions, while the JSON lists each one. The JSON of the
    // last row nests a mod under each of the two maps.
    expectRecordTexts({
        {"variant", toJson(variant), variant.toString(), R"({"firstSeen":5,"downloadedFrom":"https://a/1"})",
         "ModVariantMetadata(firstSeen: 5, downloadedFrom: https://a/1)"},
        {"variant without source", toJson(ModVariantMetadata{}), ModVariantMetadata{}.toString(),
         R"({"firstSeen":0,"downloadedFrom":null})", "ModVariantMetadata(firstSeen: 0, downloadedFrom: null)"},
        {"mod", toJson(mod), mod.toString(),
         R"({"variantsMetadata":{"a-1":{"firstSeen":5,"downloadedFrom":"https://a/1"},"a-2":{"firstSeen":6,"downloadedFrom":null}},"firstSeen":10,"isFavorited":true,"lastEnabled":150,"areUpdatesMuted":false,"mutedUpdateVersion":"1.2","color":4278255360})",
         "ModMetadata(variantsMetadata: 2 entries, firstSeen: 10, isFavorited: true, lastEnabled: 150, "
         "areUpdatesMuted: "
         "false, mutedUpdateVersion: 1.2, color: #ff00ff00)"},
        {"empty mod", toJson(ModMetadata{}), ModMetadata{}.toString(),
         R"({"variantsMetadata":{},"firstSeen":0,"isFavorited":false,"lastEnabled":null,"areUpdatesMuted":false,"mutedUpdateVersion":null,"color":null})",
         "ModMetadata(variantsMetadata: 0 entries, firstSeen: 0, isFavorited: false, lastEnabled: null, "
         "areUpdatesMuted: "
         "false, mutedUpdateVersion: null, color: null)"},
        {"all", toJson(all), QString(),
         R"({"baseMetadata":{"alpha":{"variantsMetadata":{"a-1":{"firstSeen":5,"downloadedFrom":"https://a/1"},"a-2":{"firstSeen":6,"downloadedFrom":null}},"firstSeen":10,"isFavorited":true,"lastEnabled":150,"areUpdatesMuted":false,"mutedUpdateVersion":"1.2","color":4278255360}},"userMetadata":{"beta":{"variantsMetadata":{},"firstSeen":0,"isFavorited":false,"lastEnabled":null,"areUpdatesMuted":false,"mutedUpdateVersion":null,"color":null}}})",
         ""},
    });

    LogRecorder log;
    // A firstSeen of the wrong type becomes the current time and not 0, so the checks need a lower
    // bound taken before the read.
    const qint64 before = now();
    const ModsMetadata read = modsMetadataFromJson(Json::parse(R"({
        "baseMetadata": {
            "alpha": {"variantsMetadata": {"a-1": {"firstSeen": 5.5, "downloadedFrom": 7}},
                      "firstSeen": 10, "isFavorited": "yes", "lastEnabled": 1.5,
                      "areUpdatesMuted": 0, "mutedUpdateVersion": [1], "color": "red"}
        },
        "userMetadata": {"beta": {"firstSeen": "x", "variantsMetadata": []}}
    })"));
    EXPECT_GE(read.userMetadata.at(QStringLiteral("beta")).firstSeen, before);
    // 5.5 is a number but not a whole one, so it is replaced as well, unlike the 20.0 in the test
    // before.
    EXPECT_GE(read.baseMetadata.at(QStringLiteral("alpha")).variantsMetadata.at(QStringLiteral("a-1")).firstSeen,
              before);
    // Read on its own, without a mod around it, so its warning can name no mod or version. Only
    // that warning matters here, not the record.
    modVariantMetadataFromJson(Json::parse(R"({"firstSeen": 1, "downloadedFrom": false})"));
    QStringList warnings;
    for (const LogEntry& entry : log.at(LogLevel::warning)) warnings.append(entry.message);
    const QString tail = QStringLiteral(", a value of the wrong type; using its default.");
    // The order counts too. Versions are read before the mod's other fields, so a-1 comes first,
    // and beta reports variantsMetadata before firstSeen although its JSON has them the other way
    // round. The 0 for areUpdatesMuted shows that a number is not taken as false.
    EXPECT_EQ(warnings, (QStringList{
                            QStringLiteral("Mod metadata of alpha/a-1: \"firstSeen\" holds 5.5") + tail,
                            QStringLiteral("Mod metadata of alpha/a-1: \"downloadedFrom\" holds 7") + tail,
                            QStringLiteral("Mod metadata of alpha: \"isFavorited\" holds yes") + tail,
                            QStringLiteral("Mod metadata of alpha: \"lastEnabled\" holds 1.5") + tail,
                            QStringLiteral("Mod metadata of alpha: \"areUpdatesMuted\" holds 0") + tail,
                            QStringLiteral("Mod metadata of alpha: \"mutedUpdateVersion\" holds [1]") + tail,
                            QStringLiteral("Mod metadata of alpha: \"color\" holds red") + tail,
                            QStringLiteral("Mod metadata of beta: \"variantsMetadata\" holds []") + tail,
                            QStringLiteral("Mod metadata of beta: \"firstSeen\" holds x") + tail,
                            QStringLiteral("Mod metadata: \"downloadedFrom\" holds false") + tail,
                        }));

    // The messages of a record that cannot be read.
    expectRefusals<RecordMappingException>(
        {
        {R"([])", "A mods metadata record must be a JSON object, not array."},
        {R"({"baseMetadata": {}})", "Parameter userMetadata is missing."},
        {R"({"baseMetadata": [], "userMetadata": {}})", "\"baseMetadata\" must be a map."},
        {R"({"baseMetadata": {"a": 1}, "userMetadata": {}})",
         "A mod metadata record must be a JSON object, not number."},
        {R"({"baseMetadata": {"a": {"isFavorited": true}}, "userMetadata": {}})", "Parameter firstSeen is missing."},
        {R"({"baseMetadata": {"a": {"firstSeen": 1, "variantsMetadata": {"v": null}}}, "userMetadata": {}})",
         "A mod variant metadata record must be a JSON object, not null."},
        {R"({"baseMetadata": {"a": {"firstSeen": 1, "variantsMetadata": {"v": {}}}}, "userMetadata": {}})",
         "Parameter firstSeen is missing."},
        },
        [](const Json& json) { modsMetadataFromJson(json); });
}

TEST(ModMetadataRecords, TheUsersEntryIsMergedOverTheRecordedOne) {
    ModMetadata base;
    base.firstSeen = 100;
    base.isFavorited = true;
    base.color = QColor(0xff00ff00);
    base.lastEnabled = 150;
    base.variantsMetadata.insert(QStringLiteral("a-1"), ModVariantMetadata{101, QStringLiteral("https://a/1")});
    base.variantsMetadata.insert(QStringLiteral("a-2"), ModVariantMetadata{102, std::nullopt});
    // isFavorited, color and lastEnabled are left alone here, so the merge has to decide between
    // the user's defaults and the base values.
    ModMetadata user;
    user.firstSeen = 200;
    // Added in reverse, a-3 before a-1, so that the order of the merged keys shows which map
    // leads.
    user.variantsMetadata.insert(QStringLiteral("a-3"), ModVariantMetadata{203, std::nullopt});
    user.variantsMetadata.insert(QStringLiteral("a-1"), ModVariantMetadata{201, std::nullopt});

    ModsMetadata metadata;
    metadata.baseMetadata.insert(QStringLiteral("a"), base);
    metadata.userMetadata.insert(QStringLiteral("a"), user);
    // b has a base entry only; c, asked for below, has none at all.
    metadata.baseMetadata.insert(QStringLiteral("b"), base);
    const ModMetadata merged = *metadata.getMergedModMetadata(QStringLiteral("a"));
    EXPECT_EQ(merged.firstSeen, 200);
    // The user's false wins over the base's true: a plain bool has no unset state, so it cannot be
    // told from a choice.
    EXPECT_FALSE(merged.isFavorited);
    // An unset color does fall back to the base, and so does lastEnabled.
    EXPECT_EQ(merged.color, QColor(0xff00ff00));
    EXPECT_EQ(merged.lastEnabled, 150);
    // The base's versions come first in their own order, then those only the user has.
    EXPECT_EQ(merged.variantsMetadata.keys(),
              (QList<QString>{QStringLiteral("a-1"), QStringLiteral("a-2"), QStringLiteral("a-3")}));
    // Versions are merged field by field: 201 is the user's time, while the source comes from the
    // base because the user's is unset.
    EXPECT_EQ(merged.variantsMetadata.at(QStringLiteral("a-1")), (ModVariantMetadata{201, QStringLiteral("https://a/1")}));
    // Without a user entry, the base entry comes back unchanged.
    EXPECT_EQ(metadata.getMergedModMetadata(QStringLiteral("b")), base);
    EXPECT_EQ(metadata.getMergedModMetadata(QStringLiteral("c")), std::nullopt);
    EXPECT_EQ(metadata.getMergedModVariantMetadata(QStringLiteral("a"), QStringLiteral("a-2"))->firstSeen, 102);

    // Read without merging, the fields the merged entry keeps and its backfilled lastEnabled agree.
    ModMetadata lastOnly;
    lastOnly.lastEnabled = 300;
    metadata.userMetadata.insert(QStringLiteral("d"), lastOnly);
    metadata.baseMetadata.insert(QStringLiteral("d"), base);
    // The four cases: both entries (a), base only (b), neither (c), and both with a lastEnabled of
    // the user's own (d).
    for (const char* id : {"a", "b", "c", "d"}) {
        const QString modId = QLatin1String(id);
        const std::optional<ModMetadata> full = metadata.getMergedModMetadata(modId);
        // Points to an entry inside metadata and not to a merged copy, so it must not be kept
        // across a change of the maps. It is null when the mod has no entry.
        const ModMetadata* leading = metadata.leadingModMetadata(modId);
        ASSERT_EQ(leading != nullptr, full.has_value()) << id;
        EXPECT_EQ(metadata.mergedLastEnabled(modId), full ? full->lastEnabled : std::nullopt) << id;
        if (!full) continue;
        // color and the versions are not compared: the merge can fill these from the base, as it
        // does for a, and then the leading entry differs from the merged one.
        EXPECT_EQ(leading->firstSeen, full->firstSeen) << id;
        EXPECT_EQ(leading->isFavorited, full->isFavorited) << id;
        EXPECT_EQ(leading->areUpdatesMuted, full->areUpdatesMuted) << id;
        EXPECT_EQ(leading->mutedUpdateVersion, full->mutedUpdateVersion) << id;
    }
    // The user's 300 wins over the base's 150; the base value is used only when the user's is
    // unset.
    EXPECT_EQ(metadata.mergedLastEnabled(QStringLiteral("d")), 300);

    ModMetadata muted;
    muted.mutedUpdateVersion = QStringLiteral("1.2");
    EXPECT_TRUE(muted.isUpdateHidden(QStringLiteral("1.2")));
    // The muted version is compared as text, so 1.2.0 is another version than 1.2 and its update
    // is shown.
    EXPECT_FALSE(muted.isUpdateHidden(QStringLiteral("1.2.0")));
    muted.areUpdatesMuted = true;
    // With all updates muted the version no longer matters, though 9 is not the muted one.
    EXPECT_TRUE(muted.isUpdateHidden(QStringLiteral("9")));
}
