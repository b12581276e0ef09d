/*
 * Runs a cached list notifier through whole builds, with a small domain that parses the ".csv"
 * tables of the core and the mods. A build shows what the cache files hold, parses the sources
 * whose fingerprint or game version no longer fits, merges the items by id, writes the changed
 * files and prunes those of removed mods. The domain records which sources were parsed, the
 * notifier records its end hooks and the fixture records the size of each emitted list. The tests
 * compare these with the cache files and the log, mostly across restarts that keep the files.
 */
#include "viewer_cache/cached_stream_list_notifier.h"

#include "utils/store/msgpack.h"
#include "viewer_cache/viewer_cache_test_support.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// One item per data table (".csv") of a source, named by its path: a mod's table of the same
// path overrides the core's.
struct TableItem {
    QString id;
    QString sourceKey;
    bool operator==(const TableItem&) const = default;
};

// What is cached for one source. It carries the key of its source, so items built from a cache
// file know their origin without a parse.
struct TablePayload {
    QString sourceKey;
    QStringList tables;
    bool operator==(const TablePayload&) const = default;
};

// Parses can run while a test looks on, so the list of parsed keys is guarded by a lock. The three
// switches are not guarded and may change only while no build is running.
class TableDomain final : public CachedDomain<TablePayload> {
public:
    QString domain() const override { return QStringLiteral("test_tables"); }
    int schemaVersion() const override { return 1; }
    // The core has no ModVariant to take a key from, so it uses the fixed one; apart from that
    // both kinds of source share parse().
    std::optional<TablePayload> parseVanilla(const QString& coreFolder, ParseRecorder& recorder,
                                             ParseMessages& messages) const override {
        return parse(coreFolder, MergeSource::vanilla().key, recorder, messages);
    }
    std::optional<TablePayload> parseVariant(const ModVariant& variant, ParseRecorder& recorder,
                                             ParseMessages& messages) const override {
        return parse(variant.modFolder, variant.zuliId(), recorder, messages);
    }
    // The tables were sorted by parse(), so the same tables give the same bytes. The tests that
    // expect no new file after a repeated parse rest on this.
    QByteArray encodePayload(const TablePayload& payload) const override {
        Json tables = Json::array();
        for (const QString& table : payload.tables) tables.push_back(toStd(table));
        return encodeMsgpack(Json{{"sourceKey", toStd(payload.sourceKey)}, {"tables", tables}});
    }
    // Reads the two keys that encodePayload() writes; at() throws when one is missing instead of
    // giving an empty payload.
    TablePayload decodePayload(const QByteArray& bytes) const override {
        const Json json = CachedStreamListNotifier<TableItem, TablePayload>::normalizeForMapper(decodeMsgpack(bytes));
        TablePayload payload{fromStd(json.at("sourceKey").get<std::string>()), {}};
        for (const Json& table : json.at("tables")) payload.tables.append(fromStd(table.get<std::string>()));
        return payload;
    }

    // Returns a copy made under the lock, so a test can poll it while a build is still parsing.
    QStringList parsed() const {
        const std::lock_guard guard(lock_);
        return parsed_;
    }
    void clearParsed() {
        const std::lock_guard guard(lock_);
        parsed_.clear();
    }
    // Set before a build starts, read by its parses.
    QString throwOn;
    QString nothingFor;
    // When true, parse() still returns its tables but leaves the recorder empty, so the source
    // gets no fingerprint.
    bool recordNothing = false;

private:
    std::optional<TablePayload> parse(const QString& root, const QString& key, ParseRecorder& recorder,
                                      ParseMessages& messages) const {
        {
            const std::lock_guard guard(lock_);
            // The key is added before the source can throw or give nothing, so parsed() lists
            // attempts and not successes. The block ends the lock before the folder is read.
            parsed_.append(key);
        }
        if (key == throwOn) throw HalyxException(QStringLiteral("broken table in ") + key);
        // No payload is something other than a payload without tables: the first keeps what was
        // cached, the second says that the source has none.
        if (key == nothingFor) return std::nullopt;
        const QString data = root + QStringLiteral("/data");
        const QStringList listing = listFolderEntries(data, true);
        if (!recordNothing) recorder.directory(data, listing, true);
        TablePayload payload{key, {}};
        for (const QString& entry : listing) {
            if (!entry.endsWith(QStringLiteral(".csv"))) continue;
            if (!recordNothing) recorder.file(entry);
            // The path is relative to the source folder. That gives a mod's table the same id as
            // the core's table at the same place, which is what lets one override the other.
            payload.tables.append(QDir(root).relativeFilePath(entry));
        }
        payload.tables.sort();
        if (payload.tables.isEmpty()) messages.addInfo(key + QStringLiteral(" has no tables"));
        return payload;
    }

    mutable std::mutex lock_;
    mutable QStringList parsed_;
};

class TableNotifier final : public CachedStreamListNotifier<TableItem, TablePayload> {
public:
    // The list of events belongs to the fixture and is kept by reference, so it has to outlive the
    // notifier.
    TableNotifier(std::shared_ptr<const TableDomain> domain, ViewerInputsWatcher inputs, QStringList& events)
        : CachedStreamListNotifier(std::move(domain), std::move(inputs)), events_(events) {}

protected:
    QList<TableItem> itemsFromPayload(const TablePayload& payload) const override {
        QList<TableItem> items;
        for (const QString& table : payload.tables) items.append(TableItem{table, payload.sourceKey});
        return items;
    }
    QString itemId(const TableItem& item) const override { return item.id; }
    // Long: only the first change and the end emit during a scan.
    std::chrono::milliseconds progressiveYieldInterval() const override { return std::chrono::hours(1); }
    void onCacheLoadComplete(const Payloads& payloads) override {
        events_.append(QStringLiteral("cache loaded %1").arg(payloads.size()));
    }
    void onFullScanComplete(const Payloads& payloads) override {
        events_.append(QStringLiteral("full scan %1").arg(payloads.size()));
    }
    void onBuildComplete(bool complete) override {
        events_.append(complete ? QStringLiteral("complete") : QStringLiteral("incomplete"));
        // The base hook still runs; recording the event only comes before it.
        CachedStreamListNotifier::onBuildComplete(complete);
    }

private:
    QStringList& events_;
};

class CachedStreamListNotifierTest : public ViewerCacheFixture {
protected:
    // Starts a build and records every list it emits (its size) until the build ends.
    void startListening() {
        // States without data are skipped, so loading does not count as an emitted list.
        subscription = container->listen(tables, [this](const AsyncValue<QList<TableItem>>& value) {
            if (value.hasData()) emitted.append(value.valueOrNull()->size());
        });
        container->read(tables);
    }
    // The records are cleared before the new inputs are set, so nothing from this build is lost.
    // Either end event stops the wait, which lets a test look at a failed build as well. A failed
    // ASSERT leaves only this helper.
    void runBuild(ViewerBuildInputs inputs) {
        events.clear();
        emitted.clear();
        domain->clearParsed();
        setInputs(std::move(inputs));
        startListening();
        ASSERT_TRUE(runUntil([&] {
            return events.contains(QStringLiteral("complete")) || events.contains(QStringLiteral("incomplete"));
        }));
    }
    // Starts again over the cache files of the earlier run. The old listener is closed first, so
    // it cannot add to the records of the new build.
    void restartAndRun(ViewerBuildInputs inputs) {
        subscription.close();
        restart();
        runBuild(std::move(inputs));
    }
    // Needs a list to be there already, so call it only after a build has emitted one.
    QList<TableItem> currentItems() { return *container->read(tables).valueOrNull(); }
    QStringList modKeys(const OrderedSources& sources) const {
        QStringList keys;
        for (const MergeSource& source : *sources) keys.append(source.key);
        return keys;
    }
    int summaryLines(const QString& text) const { return log.count(LogLevel::info, text); }

    // Shared with each notifier the provider creates, so its switches and its parse record carry
    // over a restart.
    std::shared_ptr<TableDomain> domain = std::make_shared<TableDomain>();
    QStringList events;
    QList<qsizetype> emitted;
    ProviderSubscription subscription;
    NotifierProvider<TableNotifier> tables{
        QStringLiteral("tables"), [this] { return std::make_unique<TableNotifier>(domain, watchInputs, events); }};
};

}  // namespace

TEST_F(CachedStreamListNotifierTest, AFirstStartEmitsEmptyThenTheCoreThenAllAndWritesOneFilePerSource) {
    const ViewerBuildInputs inputs = readyInputs(fixtureMods);
    runBuild(inputs);
    // Empty cache, the core at once, the rest at the end.
    EXPECT_EQ(emitted, (QList<qsizetype>{0, 2, currentItems().size()}));
    EXPECT_EQ(events, (QStringList{QStringLiteral("full scan 5"), QStringLiteral("complete")}));
    // The core is last in the merge order but is parsed first: with 5 sources this is mid(4), the
    // core, and then the four mods in their order.
    EXPECT_EQ(domain->parsed(),
              modKeys(inputs.sources).mid(inputs.sources->size() - 1) + modKeys(inputs.sources).mid(0, 4));
    std::map<QString, qint64> files = cacheFiles(QStringLiteral("test_tables"));
    QStringList names;
    for (const auto& [name, time] : files) names.append(name);
    QStringList expected{QStringLiteral("_vanilla.mp")};
    for (const MergeSource& source : *inputs.sources) {
        if (!source.isVanilla) expected.append(source.key + QStringLiteral(".mp"));
    }
    expected.sort();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(summaryLines(QStringLiteral("Loaded 0 from cache in ")), 1);
    EXPECT_EQ(summaryLines(QStringLiteral("ms; skipped 0 unchanged, refreshed 5 variants in ")), 1);
    // A mod's table of the core's path wins over the core's.
    for (const TableItem& item : currentItems()) {
        if (item.id == QStringLiteral("data/hulls/ship_data.csv")) {
            EXPECT_NE(item.sourceKey, MergeSource::vanilla().key);
        }
    }
}

TEST_F(CachedStreamListNotifierTest, WithoutAKnownGameVersionTheCoreIsParsedButNotCached) {
    runBuild(readyInputs(fixtureMods, std::nullopt));
    EXPECT_FALSE(cacheFiles(QStringLiteral("test_tables")).contains(QStringLiteral("_vanilla.mp")));
    // Four files for the four mods. Without a version there is nothing to check a cached core
    // against later, so it gets no file.
    EXPECT_EQ(cacheFiles(QStringLiteral("test_tables")).size(), 4u);
    EXPECT_TRUE(domain->parsed().contains(MergeSource::vanilla().key));
}

TEST_F(CachedStreamListNotifierTest, ASecondStartWithNothingChangedEmitsOnceAndParsesAndWritesNothing) {
    const ViewerBuildInputs inputs = readyInputs(fixtureMods);
    runBuild(inputs);
    const QList<TableItem> first = currentItems();
    const auto filesBefore = cacheFiles(QStringLiteral("test_tables"));
    log.clear();

    restartAndRun(inputs);
    // The cached list is shown once; the scan then finds no change and has no reason to emit
    // again.
    EXPECT_EQ(emitted, (QList<qsizetype>{first.size()}));
    EXPECT_EQ(currentItems(), first);
    EXPECT_EQ(domain->parsed(), QStringList());
    // The map holds the time of each file beside its name, so equality also means that none was
    // written again.
    EXPECT_EQ(cacheFiles(QStringLiteral("test_tables")), filesBefore);
    EXPECT_EQ(events, (QStringList{QStringLiteral("cache loaded 5"), QStringLiteral("full scan 5"),
                                   QStringLiteral("complete")}));
    EXPECT_EQ(summaryLines(QStringLiteral("Loaded 5 from cache in ")), 1);
    EXPECT_EQ(summaryLines(QStringLiteral("ms; skipped 5 unchanged, refreshed 0 variants in ")), 1);
    EXPECT_EQ(summaryLines(QStringLiteral("(test_tables).")), 1);
}

TEST_F(CachedStreamListNotifierTest, TouchingOneFileReparsesThatModAloneAndANewTableShows) {
    const ViewerBuildInputs inputs = readyInputs(fixtureMods);
    runBuild(inputs);
    const qsizetype itemCount = currentItems().size();
    QString magicTable;
    QDirIterator it(modFolder(QStringLiteral("MagicLib/data")), {QStringLiteral("*.csv")}, QDir::Files,
                    QDirIterator::Subdirectories);
    ASSERT_TRUE(it.hasNext());
    magicTable = it.next();
    QString magicKey;
    for (const MergeSource& source : *inputs.sources) {
        // The key is not the folder name, so it is looked up by folder. The core has no variant,
        // hence the check before the pointer is used.
        if (source.modVariant && source.modVariant->modFolder == modFolder(QStringLiteral("MagicLib")))
            magicKey = source.key;
    }
    const QString magicFile = magicKey + QStringLiteral(".mp");
    const qint64 writtenBefore = cacheFiles(QStringLiteral("test_tables")).at(magicFile);
    // Any time other than the recorded one makes the fingerprint fail, an older one too.
    setModified(magicTable, 1500000000000);

    // Same tables, so the same payload: its file takes the new fingerprint, the list is not emitted again.
    restartAndRun(inputs);
    EXPECT_EQ(domain->parsed(), QStringList{magicKey});
    EXPECT_EQ(emitted, (QList<qsizetype>{itemCount}));
    // The file can be written after the end event, so its new time is waited for.
    EXPECT_TRUE(runUntil([&] { return cacheFiles(QStringLiteral("test_tables")).at(magicFile) != writtenBefore; }));

    restartAndRun(inputs);
    // The new fingerprint was stored although the payload was the same. With the old one still in
    // the file, this mod would be parsed at every start.
    EXPECT_EQ(domain->parsed(), QStringList());

    writeFile(QStringLiteral("game/mods/MagicLib/data/config/new_table.csv"), "id\n");
    restartAndRun(inputs);
    EXPECT_EQ(domain->parsed(), QStringList{magicKey});
    // The first change shows at once, and the end of a changed build emits again.
    EXPECT_EQ(emitted, (QList<qsizetype>{itemCount, itemCount + 1, itemCount + 1}));
}

TEST_F(CachedStreamListNotifierTest, ARemovedModsFileIsPrunedAtTheEndOfTheNextCompleteBuild) {
    runBuild(readyInputs(fixtureMods));
    ASSERT_EQ(cacheFiles(QStringLiteral("test_tables")).size(), 5u);
    const ViewerBuildInputs withoutVic =
        readyInputs({QStringLiteral("LazyLib"), QStringLiteral("MagicLib"), QStringLiteral("Nexerelin")});
    restartAndRun(withoutVic);
    QStringList names;
    for (const auto& [name, time] : cacheFiles(QStringLiteral("test_tables"))) names.append(name);
    // Three mods and the core.
    EXPECT_EQ(names.size(), 4);
    EXPECT_FALSE(names.join(QLatin1Char(' ')).contains(QStringLiteral("vic"), Qt::CaseInsensitive));

    // With no mods at all nothing is pruned.
    restartAndRun(readyInputs({}));
    // Only the core is a source now, yet the files of the three mods stay. If an empty mod list
    // pruned, it would throw away the whole mod cache.
    EXPECT_EQ(cacheFiles(QStringLiteral("test_tables")).size(), 4u);
}

TEST_F(CachedStreamListNotifierTest, ANewGameVersionMakesOnlyTheCoreAMiss) {
    runBuild(readyInputs(fixtureMods, QStringLiteral("0.97a")));
    log.clear();
    restartAndRun(readyInputs(fixtureMods, QStringLiteral("0.98a")));
    // The game version is compared for the core alone; the mods go by their fingerprints, so four
    // of the five sources still load from the cache.
    EXPECT_EQ(domain->parsed(), QStringList{MergeSource::vanilla().key});
    EXPECT_EQ(
        log.count(LogLevel::info, QStringLiteral("[test_tables] vanilla cache: game version mismatch (cached=0.97a, "
                                                 "current=0.98a), treating as miss.")),
        1);
    EXPECT_EQ(summaryLines(QStringLiteral("Loaded 4 from cache in ")), 1);
}

TEST_F(CachedStreamListNotifierTest, AParserThrowingOnTheThirdOfFiveModsAbortsWithoutPruningAndKeepsTheFirstTwo) {
    writeFile(QStringLiteral("game/mods/Zeta/mod_info.json"), descriptor("zeta", "1.0", "0.97a"));
    writeFile(QStringLiteral("game/mods/Zeta/data/zeta.csv"), "id\n");
    // A file of a mod no longer installed: a complete build would prune it.
    writeFile(QStringLiteral("config/cache/viewer/test_tables/gone-1.0.mp"), "old");
    const ViewerBuildInputs inputs = readyInputs(fixtureMods + QStringList{QStringLiteral("Zeta")});
    ASSERT_EQ(inputs.sources->size(), 6);
    const QStringList keys = modKeys(inputs.sources);
    // The keys are in merge order: 0 to 4 are the mods and 5 is the core, so this is the third mod
    // to be parsed.
    domain->throwOn = keys[2];

    runBuild(inputs);
    // An aborted scan skips the "full scan" hook and reports only that it is incomplete.
    EXPECT_EQ(events, QStringList{QStringLiteral("incomplete")});
    EXPECT_EQ(
        log.count(LogLevel::warning, QStringLiteral("[test_tables] fresh scan aborted: broken table in ") + keys[2]),
        1);
    // The core, two mods that succeed and the one that throws. The last two mods are never tried.
    EXPECT_EQ(domain->parsed(), (QStringList{keys[5], keys[0], keys[1], keys[2]}));
    // Empty, then the core; nothing after the failure.
    EXPECT_EQ(emitted, (QList<qsizetype>{0, 2}));
    EXPECT_TRUE(cacheFiles(QStringLiteral("test_tables")).contains(QStringLiteral("gone-1.0.mp")));
    // The count 3 is the core and the first two mods; the source that threw is not among them.
    EXPECT_EQ(summaryLines(QStringLiteral("ms; skipped 0 unchanged, refreshed 3 variants in ")), 1);

    domain->throwOn.clear();
    restartAndRun(inputs);
    // The three sources parsed before the failure were written to the cache, so only the failed
    // mod and the two after it remain.
    EXPECT_EQ(domain->parsed(), (QStringList{keys[2], keys[3], keys[4]}));
    EXPECT_EQ(events.last(), QStringLiteral("complete"));
    EXPECT_FALSE(cacheFiles(QStringLiteral("test_tables")).contains(QStringLiteral("gone-1.0.mp")));
}

TEST_F(CachedStreamListNotifierTest, AFullParseRequestReparsesEverySourceOnceThenFingerprintsCountAgain) {
    const ViewerBuildInputs inputs = readyInputs(fixtureMods);
    runBuild(inputs);
    events.clear();
    domain->clearParsed();
    // The request is made before the invalidation, because it applies to the next build, which is
    // the one that invalidate() starts.
    container->notifier(tables).requestFullParse();
    container->invalidate(tables);
    ASSERT_TRUE(runUntil([&] { return events.contains(QStringLiteral("complete")); }));
    QStringList parsed = domain->parsed();
    QStringList all = modKeys(inputs.sources);
    parsed.sort();
    all.sort();
    EXPECT_EQ(parsed, all);

    events.clear();
    domain->clearParsed();
    container->invalidate(tables);
    ASSERT_TRUE(runUntil([&] { return events.contains(QStringLiteral("complete")); }));
    // The request was used up by the build before. This one goes by the fingerprints again and
    // finds nothing to parse.
    EXPECT_EQ(domain->parsed(), QStringList());
}

TEST_F(CachedStreamListNotifierTest, ASourceThatRecordedNothingIsParsedOnEveryBuild) {
    domain->recordNothing = true;
    const ViewerBuildInputs inputs = readyInputs(fixtureMods);
    runBuild(inputs);
    const auto files = cacheFiles(QStringLiteral("test_tables"));
    restartAndRun(inputs);
    // Without a fingerprint nothing shows that a cached payload is still current, so all five
    // sources are parsed, though their files could be loaded.
    EXPECT_EQ(domain->parsed().size(), 5);
    // Parsed to the same bytes and nothing to record: no file is written again.
    EXPECT_EQ(cacheFiles(QStringLiteral("test_tables")), files);
    // The one list comes from the cache; parsing gave equal payloads, so the end of the build adds
    // none.
    EXPECT_EQ(emitted.size(), 1);
}

TEST_F(CachedStreamListNotifierTest, ABuildWaitsForTheModsAndGivesUpWithoutAGameCore) {
    ViewerBuildInputs loading = readyInputs(fixtureMods);
    loading.modsHaveLoaded = false;
    setInputs(loading);
    startListening();
    // That nothing happens can only be seen by letting the event loop run for a while.
    runFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(emitted.isEmpty());

    ViewerBuildInputs noCore = readyInputs(fixtureMods);
    noCore.gameCoreFolder = std::optional<QString>();
    // The new inputs alone start the build again; no invalidation is needed. Without a core folder
    // it ends before it parses or emits anything.
    setInputs(noCore);
    ASSERT_TRUE(runUntil([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList{QStringLiteral("incomplete")});
    EXPECT_TRUE(emitted.isEmpty());
    EXPECT_TRUE(domain->parsed().isEmpty());
}

TEST_F(CachedStreamListNotifierTest, ANewBuildSupersedesTheRunningOne) {
    const ViewerBuildInputs fewer = readyInputs({QStringLiteral("LazyLib")});
    setInputs(readyInputs(fixtureMods));
    startListening();
    // The first build is in its scan when the mods change.
    ASSERT_TRUE(runUntil([&] { return !domain->parsed().isEmpty(); }, std::chrono::seconds(30)));
    setInputs(fewer);
    ASSERT_TRUE(runUntil([&] { return events.contains(QStringLiteral("complete")); }));
    // Gives the superseded build time to report an end of its own, which the count of "complete"
    // below would reveal.
    runFor(std::chrono::milliseconds(50));
    // Only the second build reached the end hooks (it may find a file the first one wrote), and
    // its list holds only its sources.
    ASSERT_GE(events.size(), 2);
    // Only the last two events are compared, since a "cache loaded" event may come before them.
    // The 2 sources are LazyLib and the core.
    EXPECT_EQ(events.mid(events.size() - 2), (QStringList{QStringLiteral("full scan 2"), QStringLiteral("complete")}));
    EXPECT_FALSE(events.contains(QStringLiteral("incomplete")));
    EXPECT_EQ(events.count(QStringLiteral("complete")), 1);
    QStringList keys;
    for (const TableItem& item : currentItems()) keys.append(item.sourceKey);
    keys.removeDuplicates();
    keys.sort();
    QStringList expected = modKeys(fewer.sources);
    expected.sort();
    // A list still holding items from the first build would show keys of mods that are no longer
    // among the sources.
    EXPECT_EQ(keys, expected);
}

TEST_F(CachedStreamListNotifierTest, AParserThatGivesNothingForACachedModKeepsItsCachedItems) {
    const ViewerBuildInputs inputs = readyInputs(fixtureMods);
    runBuild(inputs);
    const QList<TableItem> first = currentItems();
    QString magicKey;
    for (const TableItem& item : first) {
        // The loop keeps the source of the last item that is not the core's, whichever mod that
        // is. What matters is that the mod has items in the list, so that losing them would show.
        if (item.sourceKey != MergeSource::vanilla().key) magicKey = item.sourceKey;
    }
    ASSERT_FALSE(magicKey.isEmpty());
    domain->nothingFor = magicKey;
    events.clear();
    domain->clearParsed();
    // Nothing on the disk has changed, so without this request the mod would be skipped and its
    // parser never asked.
    container->notifier(tables).requestFullParse();
    container->invalidate(tables);
    ASSERT_TRUE(runUntil([&] { return events.contains(QStringLiteral("complete")); }));
    // Shows that the parser was asked, so the equal list below comes from keeping the cached items
    // and not from skipping the mod.
    EXPECT_TRUE(domain->parsed().contains(magicKey));
    EXPECT_EQ(currentItems(), first);
}
