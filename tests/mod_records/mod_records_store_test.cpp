/*
 * Drives ModRecordsStore in two ways. The fixture tests run it inside a provider container, where
 * setting the installed folders, the catalog state or the forum state starts a new population, and
 * the test then waits for the held records or reads the JSON file in the config folder. The
 * population tests call the static autoPopulated and mergedSyntheticIntoReal with hand-built
 * values, so they need no container, event loop or files. Both share matchByName as the catalog
 * matcher and the small builders below. In the fixture tests, files and gate settings the store
 * must see at its start have to be in place before it is first asked for.
 */
#include "mod_records/mod_records_store.h"
#include "utils/state/first_rows_gate.h"

#include "halyx/state/mod_list.h"
#include "halyx/state/mod_variants_notifier.h"
#include "support/config_folder_test.h"
#include "support/test_support.h"
#include "utils/constants.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;

namespace {

// The Nexus URL is the same for all entries made here, so a catalog source gathered from one has
// nexusModsId "42", without the query that follows the number. The forum URL is added only when a
// topic is given; an entry without one therefore yields no forum thread id.
ModRepoEntry catalogEntry(const char* name, const char* forumTopic = nullptr) {
    ModRepoEntry entry;
    entry.name = QLatin1String(name);
    entry.authorsList = QStringList{QStringLiteral("Author of ") + entry.name};
    QMap<ModUrlType, QString> urls;
    if (forumTopic) {
        urls.insert(ModUrlType::Forum,
                    QStringLiteral("https://fractalsoftworks.com/forum/index.php?topic=") + QLatin1String(forumTopic));
    }
    urls.insert(ModUrlType::NexusMods, QStringLiteral("https://www.nexusmods.com/starsector/mods/42?tab=files"));
    entry.urls = urls;
    return entry;
}

// The last post date is the current time, so two calls with equal arguments still give unequal
// values. Tests that compare forum data keep one object and change single fields of it.
ForumModIndex forumThread(qint64 topicId, qint64 views, qint64 replies) {
    ForumModIndex index;
    index.topicId = topicId;
    index.views = views;
    index.replies = replies;
    index.lastPostDate = QDateTime::currentDateTimeUtc();
    index.category = QStringLiteral("Mods");
    index.inModIndex = true;
    return index;
}

// Links an entry to the installed mod of the same name (lower case), and an entry to the mod
// whose record carries a catalog source of the entry's name first.
QList<CatalogLink> matchByName(const QList<ModRepoEntry>& entries, const QList<Mod>& mods, const ModRecords& records) {
    QList<CatalogLink> links;
    for (const ModRepoEntry& entry : entries) {
        // Both sides of the comparison are trimmed and lowered, so an entry "MOD" finds the mod
        // named "mod". Inner spaces and punctuation still count here, unlike in the catalog record
        // keys.
        const QString wanted = entry.name.trimmed().toLower();
        std::optional<Mod> linked;
        // The records are searched before the mod names, because a record's catalog name can tie
        // an entry to a mod whose own name differs. If several records fit, the last one whose mod
        // is installed wins, as linked is overwritten.
        for (const QString& key : records.records.keys()) {
            const ModRecord& record = records.records.at(key);
            const auto catalog = record.catalog();
            // A record without a mod id is a catalog-only one and has no mod to link to, so it
            // must not stop the search by name below.
            if (!record.modId || !catalog || !catalog->name || catalog->name->trimmed().toLower() != wanted) continue;
            for (const Mod& mod : mods) {
                // A record whose mod is no longer in the list leaves linked empty. The entry then
                // stays unlinked unless an installed mod has its name.
                if (mod.id() == *record.modId) linked = mod;
            }
        }
        for (const Mod& mod : mods) {
            // The check for an earlier link keeps the result of the record search and makes the
            // first mod of that name win among several.
            if (!linked && mod.name().trimmed().toLower() == wanted) linked = mod;
        }
        // Entries without a mod are left out of the result altogether. That absence is how the
        // store can tell the entries that may get a record under a "catalog:" key.
        if (linked) links.append(CatalogLink{entry, *linked});
    }
    return links;
}

// The name equals the id, so matchByName links a catalog entry named like the id. No version
// checker data is set; tests that need some add it afterwards.
ModVariant variant(const char* id, const char* version, const char* folder) {
    ModVariant made;
    made.modInfo.id = QLatin1String(id);
    made.modInfo.name = QLatin1String(id);
    made.modInfo.version = Version::parse(QLatin1String(version));
    made.modFolder = QLatin1String(folder);
    return made;
}

// The folder list is taken by value: the coroutine keeps its own copy in its frame, where a
// reference could outlive the list it was made from while the scan is suspended.
QCoro::Task<QList<ModVariant>> scan(QStringList folders) {
    auto reading = readModVariantsInFolders(folders, QString());
    QList<ModVariant> variants = co_await reading;
    co_return variants;
}

// The folder list feeds the installed variants, and these feed the mods; catalog and forum states
// pass through async wrappers to the store. A test changes a state with set() and then waits,
// since the new value reaches the records only after the event loop has run.
class ModRecordsStoreTest : public ConfigFolderTest {
protected:
    void TearDown() override {
        // Queued writes have to end before the base class takes down what they use. The flag keeps
        // a test that never asked for the store from asking for it here for the first time.
        if (built_) waitForTask(store().settingsManager().waitForPendingWrites());
        ConfigFolderTest::TearDown();
    }

    // A mods folder holding the descriptors and version files of real mods.
    void installFixtureMods(std::initializer_list<const char*> mods) {
        QStringList folders;
        for (const char* mod : mods) {
            const QString from = fixturePath(QStringLiteral("mods/") + QLatin1String(mod));
            const QString to = path(QStringLiteral("mods/") + QLatin1String(mod));
            QDir().mkpath(to);
            // Only the descriptor and version files are copied, which is enough to read a mod's
            // id, name, version and checker data.
            QStringList files = QDir(from).entryList({QStringLiteral("mod_info.json"), QStringLiteral("*.version")},
                                                     QDir::Files);
            // The list is added for each mod without looking whether the fixture has one.
            // QFile::copy returns false for a missing source, and the result is not used, so mods
            // without it install just as well. It also never overwrites, so installing a mod again
            // keeps its first copy.
            files << QStringLiteral("data/config/version/version_files.csv");
            QDir().mkpath(to + QStringLiteral("/data/config/version"));
            for (const QString& file : files) QFile::copy(from + QLatin1Char('/') + file, to + QLatin1Char('/') + file);
            folders << to;
        }
        // This replaces the whole list. To add a mod, a later call has to name the earlier ones
        // again; leaving one out removes it from the installed mods although its folder stays on
        // disk.
        container->notifier(installedFolders).set(folders);
    }

    ModRecordsStore& store() {
        built_ = true;
        return container->notifier(records);
    }
    // Waits for the store to have a value, not for a population to finish. Right after the start
    // it can therefore return empty records, which two tests below rely on.
    ModRecords current() {
        built_ = true;
        return waitForTask(container->future(records));
    }
    // Waits until the held records satisfy the condition.
    ModRecords recordsWhen(const std::function<bool(const ModRecords&)>& condition) {
        // The condition is tried only on a state that holds data, and possibly many times, so it
        // should have no side effects. The result is a copy and stays as it was when the store
        // moves on.
        built_ = true;
        EXPECT_TRUE(runUntil([&] {
            const auto& value = container->read(records);
            return value.hasData() && condition(*value.valueOrNull());
        }));
        return *container->read(records).valueOrNull();
    }
    QString storeFile() const { return path(QStringLiteral("config/halyx_mod_records-v1.json")); }
    // Gives nullopt while the file cannot be opened. An empty optional equals no ModRecords value,
    // so a test can poll by comparing this with the records it expects, even before the file
    // exists.
    std::optional<ModRecords> fileRecords() const {
        QFile file(storeFile());
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return modRecordsFromJsonText(QString::fromUtf8(file.readAll()));
    }

    StateProvider<QStringList> installedFolders{QStringLiteral("installedFolders"), {}};
    AsyncProvider<QList<ModVariant>> installed{
        QStringLiteral("installed"), [this](Ref& ref) { return scan(ref.watch(installedFolders)); }};
    Provider<QList<Mod>> mods{QStringLiteral("mods"), [this](Ref& ref) {
                                  // While the first scan is still running there is no value, and
                                  // the mod list is simply empty instead of pending.
                                  const auto& value = ref.watch(installed);
                                  return getModsFromVariants(value.hasValue() ? *value.valueOrNull()
                                                                              : QList<ModVariant>(),
                                                             {});
                              }};
    StateProvider<QList<ModRepoEntry>> catalogState{QStringLiteral("catalog"), {}};
    AsyncProvider<QList<ModRepoEntry>> catalog{QStringLiteral("catalogAsync"),
                                               [this](Ref& ref) -> QCoro::Task<QList<ModRepoEntry>> {
                                                   QList<ModRepoEntry> entries = ref.watch(catalogState);
                                                   co_return entries;
                                               }};
    StateProvider<ForumIndexByTopicId> forumState{QStringLiteral("forum"), {}};
    AsyncProvider<ForumIndexByTopicId> forum{QStringLiteral("forumAsync"),
                                             [this](Ref& ref) -> QCoro::Task<ForumIndexByTopicId> {
                                                 ForumIndexByTopicId index = ref.watch(forumState);
                                                 co_return index;
                                             }};
    AsyncNotifierProvider<ModRecordsStore> records{QStringLiteral("modRecordsStore"), [this] {
                                                       ModRecordsStore::Inputs inputs;
                                                       inputs.modVariants =
                                                           ModRecordsInput<QList<ModVariant>>::fromAsync(installed);
                                                       // The mods are handed over as a function that reads
                                                       // them on demand, not as an input of their own. They
                                                       // are derived from the installed variants, which
                                                       // already are an input.
                                                       inputs.mods = [this](ProviderContainer& c) {
                                                           return c.read(mods);
                                                       };
                                                       inputs.catalogEntries =
                                                           ModRecordsInput<QList<ModRepoEntry>>::fromAsync(catalog);
                                                       inputs.forumIndex =
                                                           ModRecordsInput<ForumIndexByTopicId>::fromAsync(forum);
                                                       inputs.matchCatalogToInstalled = matchByName;
                                                       return std::make_unique<ModRecordsStore>(std::move(inputs));
                                                   }};
    // Set by each helper that reaches for the store, and read in TearDown.
    bool built_ = false;
};

// Builds the inputs of one population run, with the time taken at the call. A test that cares
// about the time overwrites inputs.now afterwards.
ModRecordsStore::PopulationInputs populationOf(QList<ModVariant> variants, QList<ModRepoEntry> entries = {},
                                               ForumIndexByTopicId forum = {}) {
    ModRecordsStore::PopulationInputs inputs;
    // Has to come before the next line, which moves the variants away and would leave nothing to
    // derive the mods from.
    inputs.mods = getModsFromVariants(variants, {});
    inputs.modVariants = std::move(variants);
    inputs.catalogEntries = std::move(entries);
    inputs.forumIndex = std::move(forum);
    inputs.matchCatalogToInstalled = matchByName;
    inputs.now = QDateTime::currentDateTimeUtc();
    return inputs;
}

// autoPopulated returns nullopt when a run changes nothing. Falling back to the current records
// lets a test compare before and after without treating that case apart.
ModRecords populated(const ModRecords& current, const ModRecordsStore::PopulationInputs& inputs) {
    return ModRecordsStore::autoPopulated(current, inputs).value_or(current);
}

}  // namespace

TEST_F(ModRecordsStoreTest, InstalledModsCatalogAndForumFillTheRecordsWrittenOnceAfterTheQuietTime) {
    installFixtureMods({"LazyLib", "VIC"});
    container->notifier(catalogState).set({catalogEntry("lazylib"), catalogEntry("Ship & Weapon Pack", "999")});
    // 19603 is the thread id in VIC's version file. VIC has no catalog entry here, so the checker
    // data is the only way its record can find this thread.
    container->notifier(forumState).set({{19603, forumThread(19603, 500, 12)}});
    // The mods are known before the store starts, as the catalog entries they link.
    waitForTask(container->future(installed));

    // Started before the store: the records' write can only come later than this measures.
    QElapsedTimer sinceStoreStarted;
    sinceStoreStarted.start();
    // The store delivers its loaded state first and fills it afterwards; the still empty records
    // show that loading does not wait for the population.
    EXPECT_EQ(current(), ModRecords());
    ASSERT_TRUE(fileRecords());  // the missing file is created empty at once
    // Three, not four: the two mods and the weapon pack. The "lazylib" entry is linked to the
    // installed LazyLib, so it fills that mod's record and gets none of its own.
    const ModRecords filled = recordsWhen([](const ModRecords& r) { return r.records.size() == 3; });
    // Mods are keyed by their id. An entry without a mod is keyed by "catalog:" and its name in
    // lower case, with everything between the words reduced to one hyphen: "Ship & Weapon Pack"
    // becomes "ship-weapon-pack".
    EXPECT_EQ(filled.records.keys(), (QList<QString>{"lw_lazylib", "vic", "catalog:ship-weapon-pack"}));

    const ModRecord& vic = filled.records.at(QStringLiteral("vic"));
    EXPECT_EQ(vic.modId, QStringLiteral("vic"));
    EXPECT_TRUE(vic.firstSeen);
    EXPECT_EQ(vic.installed()->name, QStringLiteral("VIC"));
    EXPECT_EQ(vic.installed()->author, QStringLiteral("Astarat, PureTilt"));
    EXPECT_EQ(vic.installed()->installPath, path(QStringLiteral("mods/VIC")));
    EXPECT_EQ(vic.installed()->version, QStringLiteral("1.6.3a"));
    ASSERT_TRUE(vic.installed() && vic.versionChecker());
    EXPECT_EQ(vic.versionChecker()->forumThreadId, QStringLiteral("19603"));
    EXPECT_EQ(vic.versionChecker()->masterVersionFileUrl,
              QStringLiteral("https://raw.githubusercontent.com/AstaratStarsector/VIC/master/vic_version.version"));
    ASSERT_TRUE(vic.forumData());
    EXPECT_EQ(vic.forumData()->topicId, 19603);
    EXPECT_EQ(vic.forumData()->views, 500);
    EXPECT_FALSE(vic.catalog());

    const ModRecord& lazyLib = filled.records.at(QStringLiteral("lw_lazylib"));
    ASSERT_TRUE(lazyLib.versionChecker() && lazyLib.catalog());
    // The checker source says 1 and the catalog source 42. Both stay side by side in the record,
    // as neither source overwrites the other.
    EXPECT_EQ(lazyLib.versionChecker()->nexusModsId, QStringLiteral("1"));
    EXPECT_EQ(lazyLib.catalog()->name, QStringLiteral("lazylib"));  // linked by the matcher
    EXPECT_EQ(lazyLib.catalog()->nexusModsId, QStringLiteral("42"));

    const ModRecord& pack = filled.records.at(QStringLiteral("catalog:ship-weapon-pack"));
    // Nothing is installed for this entry, so its record has no mod id. The thread id 999 was
    // taken from the topic in the entry's forum URL.
    EXPECT_FALSE(pack.modId);
    EXPECT_EQ(pack.catalog()->forumThreadId, QStringLiteral("999"));
    EXPECT_EQ(pack.catalog()->authors, QStringList{QStringLiteral("Author of Ship & Weapon Pack")});

    // Nothing is written before the quiet time; then exactly the held records.
    EXPECT_TRUE(runUntil([&] { return fileRecords() == filled; }, 10s));
    EXPECT_GE(sinceStoreStarted.elapsed(), 500);

    // Nothing new: neither the records nor the file change.
    QFile::remove(storeFile());
    waitForTask(store().autoPopulate());
    // The list is built anew with equal entries, so the store may be told of a change that carries
    // no news.
    container->notifier(catalogState).set({catalogEntry("lazylib"), catalogEntry("Ship & Weapon Pack", "999")});
    // Longer than the 500 ms measured above, so that a write queued by either step would have
    // reached the disk by now.
    runFor(800ms);
    EXPECT_EQ(current(), filled);
    EXPECT_FALSE(QFileInfo::exists(storeFile()));
}

TEST_F(ModRecordsStoreTest, NewInputsRunThePopulationAgain) {
    installFixtureMods({"LazyLib"});
    // Waiting after each change ties the next record to the input that follows: it cannot have
    // come from an earlier run.
    recordsWhen([](const ModRecords& r) { return r.records.contains(QStringLiteral("lw_lazylib")); });

    installFixtureMods({"LazyLib", "MagicLib"});
    // The key keeps the case of the mod id, unlike a catalog key, which is lowered.
    recordsWhen([](const ModRecords& r) { return r.records.contains(QStringLiteral("MagicLib")); });

    container->notifier(catalogState).set({catalogEntry("Brand New Mod")});
    recordsWhen([](const ModRecords& r) { return r.records.contains(QStringLiteral("catalog:brand-new-mod")); });
}

TEST_F(ModRecordsStoreTest, ThePopulationWaitsForTheFirstRowsAndTakesAlongWhatChangedMeanwhile) {
    // The gate comes from the same container as the store, and it is closed before current() first
    // asks for the store. Done later, the first population could already have run.
    const std::shared_ptr<FirstRowsGate> gate = container->read(firstRowsGateProvider);
    gate->setBound(std::chrono::hours(1));
    gate->expect();
    installFixtureMods({"LazyLib"});
    waitForTask(container->future(installed));
    EXPECT_EQ(current(), ModRecords());
    // A mod installed while the rows are built: the store had no listener yet.
    installFixtureMods({"LazyLib", "MagicLib"});
    // The second scan has to be finished before the gate opens. Otherwise the new mod could reach
    // the store as an ordinary change, and the test would not show that the first run picks up
    // earlier ones.
    waitForTask(container->future(installed));
    // Runs the event loop for a while, so that a population started too early has time to show up
    // in the records.
    runFor(200ms);
    EXPECT_EQ(current(), ModRecords()) << "filled in before the first rows";

    gate->open();
    // Both mods are there after the opening although no input changed after it: the run reads the
    // inputs as they are then, not as they were when the store started.
    const ModRecords filled = recordsWhen([](const ModRecords& r) { return r.records.size() == 2; });
    EXPECT_TRUE(filled.records.contains(QStringLiteral("MagicLib")));
    // The store listens from then on.
    installFixtureMods({"LazyLib", "MagicLib", "VIC"});
    recordsWhen([](const ModRecords& r) { return r.records.contains(QStringLiteral("vic")); });
}

TEST_F(ModRecordsStoreTest, AUserEditQueuedBeforeAPopulationRunSurvivesIt) {
    installFixtureMods({"LazyLib"});
    recordsWhen([](const ModRecords& r) { return r.records.contains(QStringLiteral("lw_lazylib")); });

    // Hold the store busy so the edit and the next run queue up behind each other.
    auto busy = store().updateState([](ModRecords value) -> QCoro::Task<ModRecords> {
        co_await QCoro::sleepFor(150ms);
        co_return value;
    });
    CatalogSource override;
    // Only one field is set. An override needs no gathered source beside it: LazyLib has no
    // catalog entry in this test, and catalog() still shows 1234.
    override.nexusModsId = QStringLiteral("1234");
    // The function gets the record as it is when its turn comes. It may dereference it because the
    // wait above made sure that the record exists.
    auto edit = store().updateRecord(QStringLiteral("lw_lazylib"), [override](const std::optional<ModRecord>& record) {
        ModRecord edited = *record;
        edited.userOverrides.insert(QStringLiteral("catalog"), override);
        return edited;
    });
    // This population is asked for after the edit. If it worked on records read before its turn
    // came, it would write them back without the override.
    container->notifier(catalogState).set({catalogEntry("Another Mod")});
    waitForTask(std::move(busy));
    waitForTask(std::move(edit));

    const ModRecords after =
        recordsWhen([](const ModRecords& r) { return r.records.contains(QStringLiteral("catalog:another-mod")); });
    EXPECT_EQ(after.records.at(QStringLiteral("lw_lazylib")).catalog()->nexusModsId, QStringLiteral("1234"));
    // The file trails the held records by the quiet time, so it can be compared only once the
    // pending write is done.
    waitForTask(store().settingsManager().waitForPendingWrites());
    EXPECT_EQ(fileRecords(), after);
}

TEST_F(ModRecordsStoreTest, AnUnreadableFileIsBackedUpAndRebuilt) {
    // The text is valid JSON, but its source type is not known. The file is written before
    // anything asks for the store, which reads it when it starts.
    writeFile(QStringLiteral("config/halyx_mod_records-v1.json"),
              R"({"records": {"x": {"recordKey": "x", "sources": {"s": {"sourceType": "unknown"}}}}})");
    installFixtureMods({"LazyLib"});
    const ModRecords rebuilt =
        recordsWhen([](const ModRecords& r) { return r.records.contains(QStringLiteral("lw_lazylib")); });
    // The file is given up as a whole; the key of the record that could not be read is not carried
    // over.
    EXPECT_FALSE(rebuilt.records.contains(QStringLiteral("x")));
    // The backup lies beside the original, under the same name with a suffix that varies, hence
    // the wildcard.
    const QStringList backups = QDir(path(QStringLiteral("config")))
                                    .entryList({QStringLiteral("halyx_mod_records-v1.json_backup_*")}, QDir::Files);
    EXPECT_FALSE(backups.isEmpty());
}

TEST_F(ModRecordsStoreTest, LinkingACatalogEntryFoldsItsRecordAndKeepsAGatheredCatalogSource) {
    container->notifier(catalogState).set({catalogEntry("Ship & Weapon Pack", "999")});
    recordsWhen([](const ModRecords& r) { return r.records.contains(QStringLiteral("catalog:ship-weapon-pack")); });

    // The lower case and the trailing space are deliberate: the hint's name still has to find the
    // entry "Ship & Weapon Pack".
    const DownloadSourceHint hint{QStringLiteral("ship & weapon pack "), QStringLiteral("999"), std::nullopt};
    // No mod "swp" is installed and no record of it exists. The link creates the record, so it can
    // be made before the mod has been scanned.
    ModRecords linked = waitForTask(store().linkCatalogEntryToMod(QStringLiteral("swp"), hint));
    EXPECT_FALSE(linked.records.contains(QStringLiteral("catalog:ship-weapon-pack")));
    const ModRecord& swp = linked.records.at(QStringLiteral("swp"));
    EXPECT_EQ(swp.recordKey, QStringLiteral("swp"));
    EXPECT_EQ(swp.modId, QStringLiteral("swp"));
    // The name is spelled as in the catalog entry, not as in the hint, so the source came from the
    // entry.
    EXPECT_EQ(swp.catalog()->name, QStringLiteral("Ship & Weapon Pack"));
    EXPECT_EQ(swp.catalog()->forumThreadId, QStringLiteral("999"));

    // A record that already has a gathered catalog source keeps it, whatever the hint names.
    linked = waitForTask(store().linkCatalogEntryToMod(
        QStringLiteral("swp"), DownloadSourceHint{QStringLiteral("Other"), QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(linked.records.at(QStringLiteral("swp")).catalog()->name, QStringLiteral("Ship & Weapon Pack"));

    // No catalog entry of that name: the hint itself becomes the catalog source.
    linked = waitForTask(store().linkCatalogEntryToMod(
        QStringLiteral("other"), DownloadSourceHint{QStringLiteral("Gone Mod"), QStringLiteral("5"), QStringLiteral("6")}));
    const CatalogSource fromHint = *linked.records.at(QStringLiteral("other")).catalog();
    EXPECT_EQ(fromHint.name, QStringLiteral("Gone Mod"));
    EXPECT_EQ(fromHint.forumThreadId, QStringLiteral("5"));
    EXPECT_EQ(fromHint.nexusModsId, QStringLiteral("6"));
    // The hint holds only a thread id, and no URL is made up from it.
    EXPECT_FALSE(fromHint.forumUrl);
    // The source is stamped with a time although nothing but the hint stands behind it.
    EXPECT_TRUE(fromHint.lastSeen);
}

TEST(ModRecordsStorePopulationTest, FollowsTheLastVariantAndNeverDropsGatheredSources) {
    ModVariant first = variant("mod", "1.0", "/mods/A");
    first.versionCheckerInfo = VersionCheckerInfo{};
    first.versionCheckerInfo->modThreadId = QStringLiteral("11");
    ModVariant second = variant("mod", "2.0", "/mods/B");
    // Both variants have the id "mod" and share one record. Its installed source describes the
    // second, while the checker source comes from the first, the only one with such data.
    ModRecords records = populated({}, populationOf({first, second}));
    const ModRecord& record = records.records.at(QStringLiteral("mod"));
    EXPECT_EQ(record.installed()->installPath, QStringLiteral("/mods/B"));
    EXPECT_EQ(record.installed()->version, QStringLiteral("2.0"));
    EXPECT_EQ(record.forumThreadId(), QStringLiteral("11"));  // the earlier variant's checker data stays

    // The mod is gone and its checker data too: the record keeps what it had.
    const ModRecords later = populated(records, populationOf({}));
    // Without variants the run has nothing to update, and missing data is no reason to remove a
    // source: the records come back equal.
    EXPECT_EQ(later, records);
    ModVariant onlyChangelog = variant("mod", "2.0", "/mods/B");
    onlyChangelog.versionCheckerInfo = VersionCheckerInfo{};
    // The variant now has checker data, but without a thread id. New data is laid over the old
    // field by field, so the empty id does not wipe out the "11".
    onlyChangelog.versionCheckerInfo->changelogURL = QStringLiteral("https://example.org/changes");
    EXPECT_EQ(populated(records, populationOf({onlyChangelog})).records.at(QStringLiteral("mod")).forumThreadId(),
              QStringLiteral("11"));
}

TEST(ModRecordsStorePopulationTest, CatalogOnlyRecordsFollowTheRules) {
    const ModVariant installed = variant("mod", "1.0", "/mods/mod");
    // A removed mod whose record carries the catalog name "Old Name".
    ModRecord removed{QStringLiteral("gone"), QStringLiteral("gone"), QDateTime::currentDateTimeUtc(), {}, {}};
    CatalogSource oldName;
    oldName.name = QStringLiteral("Old Name");
    removed.sources.insert(QStringLiteral("catalog"), oldName);
    ModRecords start;
    start.records.insert(QStringLiteral("gone"), removed);
    start.records.insert(QStringLiteral("catalog:old-name"),
                         ModRecord{QStringLiteral("catalog:old-name"), std::nullopt, std::nullopt, {}, {}});
    start.records.insert(QStringLiteral("catalog:mod"),
                         ModRecord{QStringLiteral("catalog:mod"), std::nullopt, std::nullopt, {}, {}});

    ModRepoEntry twinA = catalogEntry("Twin Mod", "1");
    // The double space and the exclamation mark vanish in the key, so both entries end at
    // "catalog:twin-mod". The topics 1 and 2 tell which of them the record holds.
    ModRepoEntry twinB = catalogEntry("twin  mod!", "2");
    const ModRecords result =
        populated(start, populationOf({installed}, {catalogEntry("Old Name"), catalogEntry("MOD"), twinA, twinB}));

    // The removed mod's catalog name takes the entry: its catalog-only record goes.
    EXPECT_FALSE(result.records.contains(QStringLiteral("catalog:old-name")));
    // An entry linked to an installed mod leaves its catalog-only record as it was.
    EXPECT_EQ(result.records.at(QStringLiteral("catalog:mod")), start.records.at(QStringLiteral("catalog:mod")));
    // The matcher ignores case, yet the stored name keeps the entry's own spelling.
    EXPECT_EQ(result.records.at(QStringLiteral("mod")).catalog()->name, QStringLiteral("MOD"));
    // Two entries with one key share a record holding the later entry.
    EXPECT_EQ(result.records.at(QStringLiteral("catalog:twin-mod")).catalog()->forumThreadId, QStringLiteral("2"));
    // The record only claims the entry's name. Nothing of the entry is copied into it, not even
    // the Nexus id that the entry carries.
    EXPECT_EQ(result.records.at(QStringLiteral("gone")), removed);
}

TEST(ModRecordsStorePopulationTest, ForumDataIsRefreshedOnlyWhenItsCountsMove) {
    ModVariant mod = variant("mod", "1.0", "/mods/mod");
    mod.versionCheckerInfo = VersionCheckerInfo{};
    mod.versionCheckerInfo->modThreadId = QStringLiteral("77");
    ModVariant unparsable = variant("odd", "1.0", "/mods/odd");
    unparsable.versionCheckerInfo = VersionCheckerInfo{};
    // Not a number, so it cannot be looked up in an index keyed by numeric topic ids. The mod
    // still gets its record, only without forum data.
    unparsable.versionCheckerInfo->modThreadId = QStringLiteral("seventy");
    ForumModIndex thread = forumThread(77, 10, 1);
    const ModRecords first = populated({}, populationOf({mod, unparsable}, {}, {{77, thread}}));
    ASSERT_TRUE(first.records.at(QStringLiteral("mod")).forumData());
    EXPECT_FALSE(first.records.at(QStringLiteral("odd")).forumData());

    // Only the date and the name of the last poster change; views stay at 10 and replies at 1, so
    // the record is left alone. The time of the run has moved too, but by far less than the day
    // that would refresh lastSeen.
    thread.lastPostDate = thread.lastPostDate->addDays(1);
    thread.lastPostBy = QStringLiteral("someone new");
    EXPECT_EQ(populated(first, populationOf({mod, unparsable}, {}, {{77, thread}})), first);

    // One more reply is enough. The whole thread is then taken over, so the poster's name that was
    // ignored a moment ago arrives with the count.
    thread.replies = 2;
    const ModRecords moved = populated(first, populationOf({mod, unparsable}, {}, {{77, thread}}));
    EXPECT_EQ(moved.records.at(QStringLiteral("mod")).forumData()->replies, 2);
    EXPECT_EQ(moved.records.at(QStringLiteral("mod")).forumData()->lastPostBy, QStringLiteral("someone new"));
}

TEST(ModRecordsStorePopulationTest, SyntheticRecordsFoldIntoTheModRecord) {
    // A fixed date in the past, so that it is surely earlier than the firstSeen of the real record
    // below.
    const QDateTime early = QDateTime::fromString(QStringLiteral("2024-01-01T00:00:00.000Z"), Qt::ISODateWithMs);
    ModRecord synthetic{QStringLiteral("catalog:mod"), std::nullopt, early, {}, {}};
    CatalogSource gathered;
    gathered.name = QStringLiteral("Mod");
    gathered.lastSeen = early;
    synthetic.sources.insert(QStringLiteral("catalog"), gathered);
    CatalogSource override;
    override.nexusModsId = QStringLiteral("9");
    synthetic.userOverrides.insert(QStringLiteral("catalog"), override);
    ModRecords start;
    start.records.insert(synthetic.recordKey, synthetic);

    // No record of the mod yet: the synthetic one moves, with everything it holds.
    const ModRecords moved = ModRecordsStore::mergedSyntheticIntoReal(start, synthetic.recordKey, QStringLiteral("mod"));
    // The old key is gone: the record has moved and was not copied.
    EXPECT_EQ(moved.records.keys(), QList<QString>{QStringLiteral("mod")});
    EXPECT_EQ(moved.records.at(QStringLiteral("mod")),
              synthetic.copyWith({.recordKey = QStringLiteral("mod"), .modId = std::optional<QString>(QStringLiteral("mod"))}));

    // A record of the mod exists: merged into it, its own overrides first.
    ModRecord real{QStringLiteral("mod"), QStringLiteral("mod"), QDateTime::currentDateTimeUtc(), {}, {}};
    CatalogSource realOverride;
    realOverride.nexusModsId = QStringLiteral("1");
    real.userOverrides.insert(QStringLiteral("catalog"), realOverride);
    // start still holds the synthetic record, because the call above returned new records and left
    // its argument as it was.
    start.records.insert(real.recordKey, real);
    const ModRecords merged = ModRecordsStore::mergedSyntheticIntoReal(start, synthetic.recordKey, QStringLiteral("mod"));
    const ModRecord& result = merged.records.at(QStringLiteral("mod"));
    // The earlier of the two dates is kept, here the synthetic record's.
    EXPECT_EQ(result.firstSeen, early);
    EXPECT_EQ(result.catalog()->name, QStringLiteral("Mod"));
    // Both records override the Nexus id, the synthetic one with 9 and the real one with 1, and
    // the real one wins. The gathered name had no rival and was simply taken over.
    EXPECT_EQ(result.nexusModsId(), QStringLiteral("1"));
    EXPECT_FALSE(merged.records.contains(synthetic.recordKey));

    // Nothing under the synthetic key: unchanged.
    EXPECT_EQ(ModRecordsStore::mergedSyntheticIntoReal(merged, synthetic.recordKey, QStringLiteral("mod")), merged);
}

TEST(ModRecordsStorePopulationTest, LastSeenIsWrittenOnceItMovedByADay) {
    ModVariant mod = variant("mod", "1.0", "/mods/mod");
    mod.versionCheckerInfo = VersionCheckerInfo{};
    mod.versionCheckerInfo->modThreadId = QStringLiteral("11");
    ModRecordsStore::PopulationInputs inputs = populationOf({mod}, {catalogEntry("mod")});
    // Kept apart because the loop overwrites inputs.now, while each case counts its hours from
    // here.
    const QDateTime start = inputs.now;
    const ModRecords first = populated({}, inputs);
    ASSERT_EQ(first.records.at(QStringLiteral("mod")).installed()->lastSeen, start);

    struct Case {
        const char* label;
        std::chrono::hours later;
        bool written;
    };
    // 23 hours are too few and exactly 24 are enough. Each case starts from the same first
    // records, so the steps do not add up.
    for (const Case& c : {Case{"an hour later", std::chrono::hours(1), false},
                          Case{"just under a day later", std::chrono::hours(23), false},
                          Case{"a day later", std::chrono::hours(24), true},
                          Case{"a month later", std::chrono::hours(24 * 30), true}}) {
        inputs.now = start.addSecs(std::chrono::duration_cast<std::chrono::seconds>(c.later).count());
        // Called directly instead of through populated(), since the question is whether there is a
        // result at all: nullopt means nothing to write.
        const std::optional<ModRecords> next = ModRecordsStore::autoPopulated(first, inputs);
        EXPECT_EQ(next.has_value(), c.written) << c.label;
        if (!next) continue;
        const ModRecord& record = next->records.at(QStringLiteral("mod"));
        // Once a write is due, the installed and the checker source both get the new time, while
        // firstSeen stays where the first run put it.
        EXPECT_EQ(record.installed()->lastSeen, inputs.now) << c.label;
        EXPECT_EQ(record.versionChecker()->lastSeen, inputs.now) << c.label;
        EXPECT_EQ(record.firstSeen, first.records.at(QStringLiteral("mod")).firstSeen) << c.label;
    }
}
