/*
 * Checks how game data from several sources, mods and the core, is merged. For spreadsheet rows
 * and plain items, the first source that holds a key wins. JSON files are merged key by key
 * instead: the core's copy is the base and the mods' copies go over it in the order given, so a
 * later mod wins. The third kind of merge joins the winning rows to the merged files by id. Small
 * helpers build the inputs from JSON text, and problems are read back from a LogCollapser or, for
 * functions that take none, from a LogRecorder.
 */
#include "starsector_json/merge/game_data_merge.h"

#include "models/models_test_support.h"

#include <gtest/gtest.h>

namespace {

// Collapsed reports are remembered per label for the whole run and an identical report is
// not logged again, so each test that checks the log uses ids of its own.

MergeSource mod(const QString& name) { return MergeSource{name.toLower(), name, std::nullopt, false}; }
// Shows up as "Vanilla" in the expected results. Row merges get it last, as the lowest priority,
// while deepMerge makes its copy the base whether it is passed first or last.
const MergeSource& core() { return MergeSource::vanilla(); }

// Malformed text makes the parse throw, so a typo in a test table fails the test instead of being
// compared as some other value.
Json json(const char* text) { return Json::parse(text); }

// Reduces sources to their display names, so an expected list can be written as plain text and its
// order is checked as well.
QStringList names(const QList<MergeSource>& sources) {
    QStringList result;
    for (const MergeSource& source : sources) result.append(source.name);
    return result;
}

// Drops the counts, so a problem met many times looks the same here as one met once. A test that
// cares about repeats has to compare counts() itself.
QStringList messages(const LogCollapser& collapser) {
    QStringList result;
    for (const auto& [message, count] : collapser.counts()) result.append(message);
    return result;
}

// Turns the elements of a JSON array into one source's spreadsheet rows, in the order written.
// That order matters, because the first row with a key wins inside a source as well as between
// sources.
SourceItems<Json> rows(const MergeSource& source, const char* jsonArray) {
    SourceItems<Json> items{{}, source};
    for (const Json& row : Json::parse(jsonArray)) items.items.append(row);
    return items;
}

// A path given twice would keep its last text, since insert replaces the value, so two copies of
// one path have to be put in two different sources.
SourceFiles files(const MergeSource& source, std::initializer_list<std::pair<const char*, const char*>> pathsAndJson) {
    SourceFiles result{{}, source};
    for (const auto& [path, text] : pathsAndJson) result.filesByPath.insert(QString::fromUtf8(path), Json::parse(text));
    return result;
}

// ---- Rule 1 --------------------------------------------------------------------------------

struct Item {
    // Optional so that a test can pass an item with no key at all beside one whose key is an empty
    // string; the merge drops both.
    std::optional<QString> id;
    int value = 0;
};

// Sources are passed highest priority first. A gives x and y, B adds z, and the core adds w; the
// later copies of x and y lose. The result keeps the order in which keys first appear, and the two
// items of A without a usable key vanish without a message.
TEST(MergeFirstSourceWinsTest, FirstSourceWinsInOrderOfFirstAppearance) {
    const QList<SourceItems<Item>> sources{
        {{{"x", 1}, {"y", 2}, {std::nullopt, 3}, {"", 4}}, mod("A")},
        {{{"z", 5}, {"x", 6}, {"z", 7}}, mod("B")},
        {{{"w", 8}, {"y", 9}, {"x", 10}}, core()},
    };
    LogCollapser collapser;
    const auto winners =
        mergeFirstSourceWins(sources, [](const Item& item) { return item.id; }, QStringLiteral("items"), collapser);
    QStringList taken;
    // One text per winner covers its key, its value and its source in a single comparison. Reading
    // the id without a check relies on the merge having dropped the items that have none.
    for (const auto& winner : winners) taken.append(*winner.item.id + "=" + QString::number(winner.item.value) + "@" + winner.source.name);
    EXPECT_EQ(taken, (QStringList{"x=1@A", "y=2@A", "z=5@B", "w=8@Vanilla"}));
    // B holds z twice, with 5 and 7, so z is reported. x and y also occur more than once, but in
    // different sources, which is ordinary overriding and makes no message.
    EXPECT_EQ(messages(collapser),
              QStringList{R"([B] duplicate items key "z" in one source; keeping the first and ignoring the rest.)"});
}

TEST(MergeByIdTest, ReturnsTheWinningItemsAndLogsDuplicatesOnce) {
    // Has to exist before the merge runs, because mergeById takes no collapser and its problems
    // can be seen in the log alone.
    LogRecorder log;
    const QList<SourceItems<Item>> sources{
        {{{"byid-1", 1}, {"byid-1", 2}, {"byid-1", 3}, {"byid-2", 4}}, mod("A")},
        {{{"byid-2", 5}, {"byid-3", 6}}, core()},
    };
    const QList<Item> items = mergeById(sources, [](const Item& item) { return item.id; });
    QList<int> values;
    for (const Item& item : items) values.append(item.value);
    // Item 1 beats its two repeats in A, item 4 beats the core's 5 for the same id, and 6 has no
    // rival.
    EXPECT_EQ(values, (QList<int>{1, 4, 6}));
    const auto warnings = log.at(LogLevel::warning);
    // A must rather than an expectation, since the next line reads the first warning and would run
    // past the end of an empty list.
    ASSERT_EQ(warnings.size(), 1u);
    // The three copies of byid-1 leave two ignored ones. Both make the same text, so the heading
    // counts 2 issues while the body has a single line marked x2.
    EXPECT_EQ(warnings[0].message,
              QString::fromUtf8("Merging items: 2 issues.\n  • (x2) [A] duplicate items key \"byid-1\" in one source; "
                                "keeping the first and ignoring the rest."));
}

// Checks how a row becomes a key: each named column is turned into text and trimmed, and several
// columns are joined with " | ". There is no key when all the columns are blank, null or absent.
// One filled column is enough, and the separator stays, so a missing type gives "x | " and a null
// id gives " | WEAPON".
TEST(CsvKeyTest, Table) {
    const QStringList id{"id"};
    const QStringList idType{"id", "type"};
    const struct {
        const char* row;
        QStringList columns;
        std::optional<QString> key;
    } cases[] = {
        {R"({"id": "  laser "})", id, "laser"},
        {R"({"id": 12})", id, "12"},
        {R"({"id": 1.5})", id, "1.5"},
        {R"({"id": true})", id, "true"},
        {R"({"id": ""})", id, std::nullopt},
        {R"({"id": "   "})", id, std::nullopt},
        {R"({"id": null})", id, std::nullopt},
        {R"({"name": "x"})", id, std::nullopt},
        {R"({"id": "x", "type": "SHIP"})", idType, "x | SHIP"},
        {R"({"id": "x"})", idType, "x | "},
        {R"({"type": " WEAPON", "id": null})", idType, " | WEAPON"},
    };
    // The row text is printed on failure, as the loop would otherwise not tell which case broke.
    for (const auto& c : cases) EXPECT_EQ(csvKey(json(c.row), c.columns), c.key) << c.row;
}

// The same id may stand once per type, so desc-x yields two winners: the ship text from A and the
// weapon text from the core. A's second SHIP row is a duplicate inside one source, and the core's
// SHIP row simply loses.
TEST(MergeDescriptionsTest, RowsAreKeyedByIdAndType) {
    LogRecorder log;
    const auto winners = mergeDescriptions({
        rows(mod("A"), R"([{"id": "desc-x", "type": "SHIP", "text1": "A ship"},
                          {"id": "desc-x", "type": "SHIP", "text1": "again"}])"),
        rows(core(), R"([{"id": "desc-x", "type": "WEAPON", "text1": "core weapon"},
                         {"id": "desc-x", "type": "SHIP", "text1": "core ship"},
                         {"id": "", "type": "", "text1": "blank"}])"),
    });
    // Five rows go in. Two share A's winning key, and the row whose id and type are both empty has
    // no key at all, which leaves two.
    ASSERT_EQ(winners.size(), 2);
    EXPECT_EQ(winners[0].row["text1"], "A ship");
    EXPECT_EQ(winners[0].source.name, "A");
    EXPECT_EQ(winners[1].row["text1"], "core weapon");
    EXPECT_TRUE(winners[1].source.isVanilla);
    // The key in the message is the joined form, so a reader of the log can tell which of the
    // desc-x rows is repeated.
    EXPECT_EQ(log.count(LogLevel::warning, R"([A] duplicate descriptions.csv key "desc-x | SHIP" in one source)"), 1);
    EXPECT_EQ(log.count(LogLevel::warning, "Merging descriptions.csv: 1 issue."), 1);
}

// ---- Rule 2 --------------------------------------------------------------------------------

// The core's copy, then one mod's copy: the worked examples of the merge rules.
TEST(DeepMergeTest, MergeRules) {
    // Each row isolates one rule. For hints and tags, values already present are skipped: ["B",
    // "C", "C"] over ["A", "B"] adds one C. Other lists are appended whole, so B stands twice in
    // weapons. A clear marker empties the list so far and is itself left out. Four-number colours
    // are replaced as a unit, but [4] over [1, 2, 3] extends the list. A list or object that meets
    // a different kind of base value is refused with a message, whereas a plain value may replace
    // an object.
    const struct {
        const char* what;
        const char* coreJson;
        const char* modJson;
        const char* merged;
        // Nested lists use a dotted path such as "a.c". Lists replaced as a whole, like colours
        // and music, have no entry, so their expected value is an empty object.
        const char* contributions;  // path -> [[count, source]...]
        // Stays empty for most rows, which also proves that an ordinary override makes no message.
        QStringList problems;
    } cases[] = {
        {"a later plain value wins", R"({"range": 500, "id": "w"})", R"({"range": 600})",
         R"({"range": 600, "id": "w"})", "{}", {}},
        {"null replaces", R"({"range": 500})", R"({"range": null})", R"({"range": null})", "{}", {}},
        {"a list over null is a new list", R"({"weapons": null})", R"({"weapons": ["A"]})",
         R"({"weapons": ["A"]})", R"({"weapons": [[1, "Mod"]]})", {}},
        {"lists without repeats", R"({"hints": ["A", "B"]})", R"({"hints": ["B", "C", "C"]})",
         R"({"hints": ["A", "B", "C"]})", R"({"hints": [[2, "Vanilla"], [1, "Mod"]]})", {}},
        {"other lists keep repeats", R"({"weapons": ["A", "B"]})", R"({"weapons": ["B", "C"]})",
         R"({"weapons": ["A", "B", "B", "C"]})", R"({"weapons": [[2, "Vanilla"], [2, "Mod"]]})", {}},
        {"repeat-free keys in any case", R"({"Tags": ["a"]})", R"({"Tags": ["a", "b"]})",
         R"({"Tags": ["a", "b"]})", R"({"Tags": [[1, "Vanilla"], [1, "Mod"]]})", {}},
        {"nothing new records nothing", R"({"tags": ["a"]})", R"({"tags": ["a"], "empty": []})",
         R"({"tags": ["a"], "empty": []})", R"({"tags": [[1, "Vanilla"]]})", {}},
        {"clear marker replaces the list", R"({"weapons": ["A", "B"]})",
         R"({"weapons": ["core_clearArray", "C", "core_clearArray"]})", R"({"weapons": ["C"]})",
         R"({"weapons": [[1, "Mod"]]})", {}},
        {"colour tuples are replaced", R"({"shieldColor": [1, 2, 3, 4]})", R"({"shieldColor": [5, 6, 7, 8]})",
         R"({"shieldColor": [5, 6, 7, 8]})", "{}", {}},
        {"button tuples too, by the new length", R"({})", R"({"buttonBg": [9, 9, 9, 9]})",
         R"({"buttonBg": [9, 9, 9, 9]})", "{}", {}},
        {"other colour lengths extend", R"({"engineColor": [1, 2, 3]})", R"({"engineColor": [4]})",
         R"({"engineColor": [1, 2, 3, 4]})", R"({"engineColor": [[3, "Vanilla"], [1, "Mod"]]})", {}},
        {"music is always replaced", R"({"music_combat": ["a", "b"]})", R"({"MUSIC_combat": ["c"], "music_combat": ["d"]})",
         R"({"music_combat": ["d"], "MUSIC_combat": ["c"]})", "{}", {}},
        {"a list over a number keeps the number", R"({"range": 500})", R"({"range": [1]})", R"({"range": 500})",
         "{}", {R"([Mod] "range" is a list here but not in the base data; keeping the base value.)"}},
        {"a list over an object keeps the object", R"({"a": {"b": 1}})", R"({"a": [1]})", R"({"a": {"b": 1}})",
         "{}", {R"([Mod] "a" is a list here but not in the base data; keeping the base value.)"}},
        {"an object over a text keeps the text", R"({"a": {"b": "x"}})", R"({"a": {"b": {"c": 1}}})",
         R"({"a": {"b": "x"}})", "{}",
         {R"([Mod] "a.b" is an object here but not in the base data; keeping the base value.)"}},
        {"objects merge key by key", R"({"a": {"b": 1, "c": [1]}})", R"({"a": {"d": 2, "c": [2], "b": 3}})",
         R"({"a": {"b": 3, "c": [1, 2], "d": 2}})", R"({"a.c": [[1, "Vanilla"], [1, "Mod"]]})", {}},
        {"a plain value replaces an object", R"({"a": {"b": 1}})", R"({"a": 7})", R"({"a": 7})", "{}", {}},
    };
    for (const auto& c : cases) {
        LogCollapser collapser;
        const Json coreJson = json(c.coreJson);
        const Json modJson = json(c.modJson);
        // The mod is passed before the core on purpose: the expected results hold only if the
        // core's copy is moved to the bottom and the mod's copy is laid over it.
        const DeepMergeResult result = deepMerge({{modJson, mod("Mod")}, {coreJson, core()}}, collapser);
        EXPECT_EQ(result.merged, json(c.merged)) << c.what << ": " << result.merged.dump();
        // Sources are listed in the order they were applied, which differs from the order they
        // were passed in.
        EXPECT_EQ(names(result.sources), (QStringList{"Vanilla", "Mod"})) << c.what;
        // The contributions are rebuilt as JSON so that the table can state them as text. Each one
        // becomes a pair such as [2, "Vanilla"], and the pairs of a list keep the order in which
        // the sources added to it.
        Json contributions = Json::object();
        for (auto it = result.listContributions.cbegin(); it != result.listContributions.cend(); ++it) {
            Json list = Json::array();
            for (const ListContribution& contribution : *it) list.push_back({contribution.count, contribution.source.toStdString()});
            contributions[it.key().toStdString()] = list;
        }
        EXPECT_EQ(contributions, json(c.contributions)) << c.what << ": " << contributions.dump();
        EXPECT_EQ(messages(collapser), c.problems) << c.what;
        // The inputs stay as they were.
        EXPECT_EQ(coreJson, json(c.coreJson)) << c.what;
        EXPECT_EQ(modJson, json(c.modJson)) << c.what;
    }
}

// Follows three layers and checks the bookkeeping beside the merged data: who set each value, how
// many list entries each source added, and which top-level keys each source still has a part in.
TEST(DeepMergeTest, RecordsWhoSetWhat) {
    LogCollapser collapser;
    const DeepMergeResult result = deepMerge(
        {
            {json(R"({"range": 500, "hints": ["A", "B"], "stats": {"damage": 10, "type": "KINETIC"}, "id": "w"})"), core()},
            {json(R"({"range": 600, "hints": ["B", "C", 3], "stats": {"damage": 20}})"), mod("First")},
            {json(R"({"stats": {"damage": 30}, "sprite": "x.png"})"), mod("Second")},
        },
        collapser);
    // The outer key is the path of the enclosing object or list, with "" for the top level. The
    // last setter of a plain value is recorded, so damage, going 10, 20, 30, belongs to Second. A
    // list entry belongs to the source that first added it, so B stays with Vanilla although First
    // names it again.
    const QHash<QString, QHash<QString, QString>> expectedValues{
        {"", {{"range", "First"}, {"id", "Vanilla"}, {"sprite", "Second"}}},
        {"hints", {{"A", "Vanilla"}, {"B", "Vanilla"}, {"C", "First"}}},
        {"stats", {{"damage", "Second"}, {"type", "Vanilla"}}},
    };
    EXPECT_EQ(result.valueSources, expectedValues);
    // First offers B, C and 3. B is already there, which leaves two additions. The number 3 is
    // counted here but has no entry in valueSources above, where C is the one recorded for First.
    EXPECT_EQ(result.listContributions.value("hints"),
              (QList<ListContribution>{{2, "Vanilla"}, {2, "First"}}));
    // A source is listed under a key while something inside it is still its own. First changed
    // stats.damage, but Second overwrote that value, so stats is missing from First's keys.
    // Vanilla keeps stats through type and loses range.
    const TopLevelKeysBySource expectedKeys{
        {"Vanilla", {"id", "hints", "stats"}},
        {"First", {"range", "hints"}},
        {"Second", {"sprite", "stats"}},
    };
    EXPECT_EQ(result.topLevelKeysBySource(), expectedKeys);
}

// When Second clears the list, A and B disappear from the data and from both records, so Vanilla
// and First are no longer named. Third then repeats C, which stays credited to Second, and adds D.
TEST(DeepMergeTest, ClearMarkerDropsEarlierRecordsOfTheList) {
    LogCollapser collapser;
    const DeepMergeResult result = deepMerge({{json(R"({"hints": ["A"]})"), core()},
                                              {json(R"({"hints": ["B"]})"), mod("First")},
                                              {json(R"({"hints": ["core_clearArray", "C"]})"), mod("Second")},
                                              {json(R"({"hints": ["C", "D"]})"), mod("Third")}},
                                             collapser);
    EXPECT_EQ(result.merged, json(R"({"hints": ["C", "D"]})"));
    EXPECT_EQ(result.listContributions.value("hints"), (QList<ListContribution>{{1, "Second"}, {1, "Third"}}));
    EXPECT_EQ(result.valueSources.value("hints"), (QHash<QString, QString>{{"C", "Second"}, {"D", "Third"}}));
}

// Overwriting a value must leave its key in place, and a new key must go to the end. Of the forty
// base keys, the overlay changes k0, k7, k14, k21, k28 and k35, then adds "new".
TEST(DeepMergeTest, LargeObjectsKeepTheirKeyOrder) {
    Json base = Json::object();
    Json overlay = Json::object();
    Json expected = Json::object();
    for (int i = 0; i < 40; ++i) {
        base["k" + std::to_string(i)] = i;
        // Built in the order of the base, with the changed values already in their old places, so
        // it describes the order wanted as well as the values.
        expected["k" + std::to_string(i)] = i % 7 == 0 ? -i : i;
        if (i % 7 == 0) overlay["k" + std::to_string(i)] = -i;
    }
    overlay["new"] = "x";
    expected["new"] = "x";
    LogCollapser collapser;
    const DeepMergeResult result = deepMerge({{base, core()}, {overlay, mod("Mod")}}, collapser);
    EXPECT_EQ(result.merged, expected);
    // The written text is compared too, because it spells out the keys in their stored order and
    // so catches a key that has moved.
    EXPECT_EQ(result.merged.dump(), expected.dump());
}

// With no sources the merges return an empty object and empty lists rather than failing, so a
// caller needs no special case for it.
TEST(DeepMergeTest, NoInputGivesTheEmptyResult) {
    LogCollapser collapser;
    EXPECT_EQ(deepMerge({}, collapser), DeepMergeResult::empty());
    EXPECT_EQ(DeepMergeResult::empty().merged, Json::object());
    EXPECT_TRUE(DeepMergeResult::empty().sources.isEmpty());
    EXPECT_TRUE(mergeFactions({}).isEmpty());
    EXPECT_EQ(mergeHullStyles({}), DeepMergeResult::empty());
}

// Paths come in the order of the first source that has them: A's pirates and zz_new, then B's
// hegemony, while the core adds no new path. Each path is then deep-merged on its own from the
// copies that exist.
TEST(MergeFilesByPathTest, EachPathMergesTheCopiesOfTheSourcesThatHaveIt) {
    LogCollapser collapser;
    const QList<MergedFile> merged = mergeFilesByPath(
        {files(mod("A"), {{"data/world/factions/pirates.faction", R"({"color": [1, 2, 3, 4], "tags": ["a"]})"},
                          {"data/world/factions/zz_new.faction", R"({"id": "new"})"}}),
         files(mod("B"), {{"data/world/factions/hegemony.faction", R"({"id": "hegemony", "tags": ["b"]})"},
                          {"data/world/factions/pirates.faction", R"({"tags": ["b"]})"}}),
         files(core(), {{"data/world/factions/pirates.faction", R"({"id": "pirates", "tags": ["c"]})"}})},
        collapser);
    QStringList paths;
    for (const MergedFile& file : merged) paths.append(file.path);
    EXPECT_EQ(paths, (QStringList{"data/world/factions/pirates.faction", "data/world/factions/zz_new.faction",
                                  "data/world/factions/hegemony.faction"}));
    // The core's copy is the base although it is passed last, so tags start with "c", followed by
    // A's "a" and B's "b". The color key is new to the base and goes to the end.
    EXPECT_EQ(merged[0].file.merged, json(R"({"id": "pirates", "tags": ["c", "a", "b"], "color": [1, 2, 3, 4]})"));
    EXPECT_EQ(names(merged[0].file.sources), (QStringList{"Vanilla", "A", "B"}));
    // Sources without a copy of the path are not listed, so a file found in one mod names that mod
    // alone.
    EXPECT_EQ(names(merged[2].file.sources), QStringList{"B"});
}

TEST(MergeFilesByPathTest, ThousandsOfPathsKeepTheirOrderAndTheirProblemsOrder) {
    // Enough paths that the merge splits them into runs: results and problems still come in
    // path order, a problem met in several runs counted once per file.
    SourceFiles first{{}, mod("First")};
    // Neither source is the core here, so the base is the first one passed, and the second is laid
    // over it.
    SourceFiles second{{}, mod("Second")};
    constexpr int pathCount = 1500;
    for (int i = 0; i < pathCount; ++i) {
        // The number is padded to four digits so that text order equals number order; unpadded,
        // h10 would sort before h2 and the index checks below would fail.
        const QString path = QStringLiteral("data/hulls/h%1.ship").arg(i, 4, 10, QLatin1Char('0'));
        // Each file carries its own number in both keys, so a result that ended up at another
        // file's place would show.
        first.filesByPath.insert(path, Json{{"hullId", i}, {"slots", Json::array({i})}});
        // Every 100th file of the second source holds an object where the first has a list.
        second.filesByPath.insert(path, i % 100 == 0 ? Json{{"slots", Json{{"x", 1}}}}
                                                     : Json{{"slots", Json::array({-i})}, {"style", "MIDLINE"}});
    }
    LogCollapser collapser;
    const QList<MergedFile> merged = mergeFilesByPath({first, second}, collapser);
    ASSERT_EQ(merged.size(), pathCount);
    for (int i = 0; i < pathCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(merged[i].path, QStringLiteral("data/hulls/h%1.ship").arg(i, 4, 10, QLatin1Char('0')));
        // On every 100th path the object is refused and First's list survives. Elsewhere the two
        // lists are joined: file 7 gets slots [7, -7] and the new key style.
        const Json expected = i % 100 == 0 ? Json{{"hullId", i}, {"slots", Json::array({i})}}
                                           : Json{{"hullId", i}, {"slots", Json::array({i, -i})}, {"style", "MIDLINE"}};
        EXPECT_EQ(merged[i].file.merged, expected);
    }
    // The refused files are 0, 100 and so on up to 1400, which makes 15. The message does not name
    // the file, so all of them fall together into one entry with that count.
    const std::vector<std::pair<QString, int>> expectedProblems{
        {"[Second] \"slots\" is an object here but not in the base data; keeping the base value.", pathCount / 100}};
    EXPECT_EQ(collapser.counts(), expectedProblems);
}

// Within a source the paths are sorted, whatever order they were inserted in. B's a.wpn adds
// nothing, as A has already placed it. B.wpn and b.wpn differ in letter case and count as two
// paths.
TEST(PathsInResolutionOrderTest, EarliestSourceDecidesThePlace) {
    EXPECT_EQ(pathsInResolutionOrder({files(mod("A"), {{"b.wpn", "{}"}, {"a.wpn", "{}"}}),
                                      files(mod("B"), {{"c.wpn", "{}"}, {"a.wpn", "{}"}, {"B.wpn", "{}"}})}),
              (QStringList{"a.wpn", "b.wpn", "B.wpn", "c.wpn"}));
}

// ---- Rule 3 --------------------------------------------------------------------------------

TEST(MergeSpecsTest, FirstRowWinsAndJoinsTheMergedSideFile) {
    // Walks x through the whole join. Its row comes from A, the highest source, and its file is
    // the core's copy with B's laid over it, so row and file may come from different sources.
    LogCollapser collapser;
    const QList<MergedSpec> mergedItems = mergeSpecs(
        collapser,
        {rows(mod("A"), R"([{"id": " x ", "range": 1}])"), rows(mod("B"), R"([{"id": "x", "range": 2}])"),
         rows(core(), R"([{"id": "x", "range": 3}, {"id": "y", "range": 4}])")},
        QStringLiteral("id"), QStringLiteral(".wpn"),
        {files(mod("B"), {{"data/weapons/x.wpn", R"({"turretSprite": "b.png"})"}}),
         files(core(), {{"data/weapons/x.wpn", R"({"id": "x", "turretSprite": "core.png", "specClass": "projectile"})"},
                        {"data/weapons/y.wpn", R"({"id": "y"})"}})},
        QStringLiteral("weapon"));
    ASSERT_EQ(mergedItems.size(), 2);
    const MergedSpec& x = mergedItems[0];
    // A writes the id as " x "; it is trimmed before matching, otherwise A's row would not meet
    // the rows and files of the others.
    EXPECT_EQ(x.id, "x");
    EXPECT_EQ(x.row["range"], 1);
    EXPECT_EQ(x.rowSource.name, "A");
    // Names each source that has a row for this id, winner first, including those whose row was
    // not used.
    EXPECT_EQ(names(x.rowSources), (QStringList{"A", "B", "Vanilla"}));
    ASSERT_TRUE(x.fileJson);
    EXPECT_EQ(*x.fileJson, json(R"({"id": "x", "turretSprite": "b.png", "specClass": "projectile"})"));
    // Names the highest-priority source with a copy of the file, while fileSources below lists all
    // the merged copies from the base upwards.
    EXPECT_EQ(x.fileSource->name, "B");
    EXPECT_EQ(x.filePath, "data/weapons/x.wpn");
    EXPECT_EQ(names(x.fileSources), (QStringList{"Vanilla", "B"}));
    // The core also declared turretSprite, but B's value replaced it, so that key is credited to B
    // alone.
    EXPECT_EQ(x.topLevelKeysBySource,
              (TopLevelKeysBySource{{"Vanilla", {"id", "specClass"}}, {"B", {"turretSprite"}}}));
    EXPECT_EQ(mergedItems[1].id, "y");
    EXPECT_EQ(names(mergedItems[1].rowSources), QStringList{"Vanilla"});
    EXPECT_TRUE(messages(collapser).isEmpty());
}

TEST(MergeSpecsTest, ProblemsAreReportedAndTheMergeGoesOn) {
    LogCollapser collapser;
    // The names passed here, "hullId" and ".ship", describe the side files. The rows are still
    // keyed by their "id" column.
    const QList<MergedSpec> mergedItems = mergeSpecs(
        collapser,
        {rows(mod("A"), R"([{"id": "dup", "n": 1}, {"id": "dup", "n": 2}, {"id": "rowonly"}])"),
         rows(core(), R"([{"id": "twice"}])")},
        QStringLiteral("hullId"), QStringLiteral(".ship"),
        {files(mod("A"), {{"data/hulls/b_twice.ship", R"({"hullId": "twice", "from": "A"})"}}),
         files(core(), {{"data/hulls/a_twice.ship", R"({"hullId": "twice", "from": "core"})"},
                        {"data/hulls/dup.ship", R"({"hullId": "dup"})"},
                        {"data/hulls/orphan.ship", R"({"hullId": "orphan"})"},
                        {"data/hulls/noid.ship", R"({"hullSize": "FRIGATE"})"}})},
        QStringLiteral("ship"));
    QStringList ids;
    for (const MergedSpec& merged : mergedItems) ids.append(merged.id);
    // Items follow the rows, not the files. The orphan file makes no item, and neither does
    // noid.ship, which declares no id.
    EXPECT_EQ(ids, (QStringList{"dup", "rowonly", "twice"}));
    EXPECT_EQ(mergedItems[0].row["n"], 1);
    // The earlier source decides between two files that declare one id.
    EXPECT_EQ(mergedItems[2].filePath, "data/hulls/b_twice.ship");
    EXPECT_EQ((*mergedItems[2].fileJson)["from"], "A");
    // A row without a side file still gives a merged item, with empty file fields.
    const MergedSpec& rowOnly = mergedItems[1];
    EXPECT_EQ(rowOnly.fileJson, std::nullopt);
    EXPECT_EQ(rowOnly.fileSource, std::nullopt);
    EXPECT_EQ(rowOnly.filePath, std::nullopt);
    EXPECT_TRUE(rowOnly.fileSources.isEmpty());
    EXPECT_TRUE(rowOnly.topLevelKeysBySource.isEmpty());
    // Problems come grouped by step: duplicate rows, files that claim the same id, rows without a
    // file, then files without a row. The file without a hullId is passed over with no message.
    EXPECT_EQ(messages(collapser),
              (QStringList{
                  R"([A] duplicate ship id key "dup" in one source; keeping the first and ignoring the rest.)",
                  R"(Two .ship files both declare ship id "twice": "data/hulls/b_twice.ship" is used and "data/hulls/a_twice.ship" is ignored.)",
                  R"([A] no .ship file for ship id "rowonly" in any mod. Showing the row without it (the ship will be missing in the game too).)",
                  R"(.ship file "data/hulls/orphan.ship" declares ship id "orphan", which no spreadsheet row defines. Skipping it.)",
              }));
}

TEST(MergeSpecsTest, GivingUpTheInputsLeavesOtherHoldersCopiesAlone) {
    // The moving merge takes values out of the rows and files: a list still shared with
    // another holder must be copied first, and the result must be the copying merge's.
    const auto makeRows = [] {
        // Called twice, so that one set can be merged and the other, parsed separately, can serve
        // as the untouched reference.
        return QList<SourceItems<Json>>{rows(mod("A"), R"([{"id": "x", "range": 1}])"),
                                        rows(core(), R"([{"id": "x", "range": 2}, {"id": "y"}])")};
    };
    const auto makeFiles = [] {
        return QList<SourceFiles>{
            files(mod("A"), {{"data/hulls/x.ship", R"({"hullId": "x", "weaponSlots": [{"id": "WS1"}]})"}}),
            files(core(), {{"data/hulls/x.ship", R"({"hullId": "x", "hints": ["A", "A"]})"},
                           {"data/hulls/y.ship", R"({"hullId": "y", "bounds": [1, 2]})"}})};
    };
    const QList<SourceItems<Json>> rowLists = makeRows();
    const QList<SourceFiles> fileLists = makeFiles();
    // Parsed apart, so they share nothing with the lists merged.
    const QList<SourceItems<Json>> rowsBefore = makeRows();
    const QList<SourceFiles> filesBefore = makeFiles();
    // The lists are passed as const here, so this merge has to copy, and its result is the
    // standard for the moving one.
    const QList<MergedSpec> copied = mergeShips(rowLists, fileLists);
    // Copying a QList shares its storage until one side changes. The given lists therefore still
    // share their data with rowLists and fileLists, which is the situation under test.
    QList<SourceItems<Json>> givenRows = rowLists;
    QList<SourceFiles> givenFiles = fileLists;
    const QList<MergedSpec> moved = mergeShips(std::move(givenRows), std::move(givenFiles));
    ASSERT_EQ(moved.size(), 2);
    ASSERT_EQ(copied.size(), 2);
    for (qsizetype i = 0; i < moved.size(); ++i) {
        EXPECT_EQ(moved[i].id, copied[i].id);
        EXPECT_EQ(moved[i].row, copied[i].row);
        EXPECT_EQ(moved[i].fileJson, copied[i].fileJson);
        EXPECT_EQ(names(moved[i].rowSources), names(copied[i].rowSources));
        EXPECT_EQ(moved[i].topLevelKeysBySource, copied[i].topLevelKeysBySource);
    }
    // The repeat in the core's hints is dropped although no other source touches that list, so the
    // rule also applies to the base copy. The core's keys come first and A's weaponSlots follows.
    EXPECT_EQ(*moved[0].fileJson, json(R"({"hullId": "x", "hints": ["A"], "weaponSlots": [{"id": "WS1"}]})"));
    // Values taken out of shared storage would leave holes in the original lists, and the
    // comparison with the separately parsed copies would show them.
    for (qsizetype i = 0; i < rowLists.size(); ++i) EXPECT_EQ(rowLists[i].items, rowsBefore[i].items);
    for (qsizetype i = 0; i < fileLists.size(); ++i) EXPECT_EQ(fileLists[i].filesByPath, filesBefore[i].filesByPath);
}

TEST(MergeSpecsTest, ThousandsOfItemsKeepTheirOwnFilesAndKeys) {
    // Enough items for the keys by source to be gathered in several runs side by side: each
    // item must get its own file's, in row order.
    constexpr int count = 1300;
    SourceItems<Json> modRows{{}, mod("A")};
    SourceFiles coreFiles{{}, core()};
    SourceFiles modFiles{{}, mod("A")};
    for (int i = 0; i < count; ++i) {
        // Ids count down while the rows count up, so row 0 is item1300. Row order and path order
        // thus differ, and a join by position instead of by id would fail.
        const std::string id = "item" + std::to_string(count - i);
        modRows.items.append(Json{{"id", id}, {"n", i}});
        const QString path = QStringLiteral("data/hulls/%1.ship").arg(QString::fromStdString(id));
        coreFiles.filesByPath.insert(path, Json{{"hullId", id}, {"core" + std::to_string(i), 1}});
        // The mod's copy has no hullId. It still reaches its item, because it shares the core's
        // path and the core's copy declares the id.
        if (i % 3 == 0) modFiles.filesByPath.insert(path, Json{{"mod" + std::to_string(i), 2}});
    }
    LogCollapser collapser;
    const QList<MergedSpec> merged =
        mergeSpecs(collapser, QList<SourceItems<Json>>{modRows}, QStringLiteral("hullId"), QStringLiteral(".ship"),
                   QList<SourceFiles>{modFiles, coreFiles}, QStringLiteral("ship"));
    ASSERT_EQ(merged.size(), count);
    for (int i = 0; i < count; ++i) {
        const MergedSpec& item = merged[i];
        const QString id = QStringLiteral("item%1").arg(count - i);
        ASSERT_EQ(item.id, id);
        EXPECT_EQ(item.row["n"], i);
        ASSERT_TRUE(item.fileJson) << i;
        EXPECT_EQ((*item.fileJson)["hullId"], id.toStdString());
        // The key names carry the row number, so keys taken from a neighbouring item cannot match.
        // Row 3, with id item1297, expects hullId and core3 from Vanilla and mod3 from A.
        TopLevelKeysBySource expected{{"Vanilla", {"hullId", QStringLiteral("core%1").arg(i)}}};
        if (i % 3 == 0) expected.insert("A", {QStringLiteral("mod%1").arg(i)});
        EXPECT_EQ(item.topLevelKeysBySource, expected) << i;
    }
    EXPECT_TRUE(messages(collapser).isEmpty());
}

TEST(MergeSpecsTest, ThousandsOfItemsReportTheirProblemsInTheOrderOfAFewItems) {
    // Enough rows and files for the keys, ids and joins to be read in runs side by side: the
    // problems must still come in the order of the steps, each step in its own order.
    constexpr int count = 1300;
    // Padding makes the ids sort like their numbers, so problems found in path order can be
    // predicted by a simple counting loop.
    const auto idOf = [](int i) { return QStringLiteral("item%1").arg(i, 4, 10, QLatin1Char('0')); };
    const auto pathOf = [](const QString& name) { return QStringLiteral("data/hulls/") + name + ".ship"; };
    SourceItems<Json> modRows{{}, mod("A")};
    SourceFiles coreFiles{{}, core()};
    // One list per kind of problem, as the loop meets the kinds mixed together while the merge
    // reports them step by step.
    QStringList expected;
    QStringList twoFiles;
    QStringList noFile;
    QStringList orphans;
    for (int i = 0; i < count; ++i) {
        const QString id = idOf(i);
        modRows.items.append(Json{{"id", id.toStdString()}, {"n", i}});
        if (i % 83 == 0) {
            // The repeat directly follows its original and has n = -1, so a merge that kept the
            // wrong row would fail the later check of n.
            modRows.items.append(Json{{"id", id.toStdString()}, {"n", -1}});
            expected.append(duplicateKeyMessage("A", "ship id", id));
        }
        if (i % 97 == 0) {
            noFile.append("[A] no .ship file for ship id \"" + id +
                          "\" in any mod. Showing the row without it (the ship will be missing in the game too).");
            // Skipping here leaves the row without a file. Item 0 divides by all three numbers, so
            // it is a duplicate and has no file, but it does not reach the two-file case below.
            continue;
        }
        coreFiles.filesByPath.insert(pathOf(id), Json{{"hullId", id.toStdString()}, {"own", true}});
        if (i % 89 == 0) {
            // Both files come from one source, so path order decides. "." sorts before "_", which
            // puts item0089.ship ahead of item0089_b.ship and makes the plain name the one used.
            coreFiles.filesByPath.insert(pathOf(id + "_b"), Json{{"hullId", id.toStdString()}, {"own", false}});
            twoFiles.append("Two .ship files both declare ship id \"" + id + "\": \"" + pathOf(id) +
                            "\" is used and \"" + pathOf(id + "_b") + "\" is ignored.");
        }
    }
    // 1300 / 101 gives 12 orphans, whose ids no row contains.
    for (int o = 0; o < count / 101; ++o) {
        const QString id = QStringLiteral("orphan%1").arg(o, 4, 10, QLatin1Char('0'));
        coreFiles.filesByPath.insert(pathOf(id), Json{{"hullId", id.toStdString()}});
        orphans.append(".ship file \"" + pathOf(id) + "\" declares ship id \"" + id +
                       "\", which no spreadsheet row defines. Skipping it.");
    }
    // The duplicates are already in the list; the other three kinds follow in the order of the
    // merge's steps.
    expected += twoFiles + noFile + orphans;
    LogCollapser collapser;
    const QList<MergedSpec> merged =
        mergeSpecs(collapser, QList<SourceItems<Json>>{modRows}, QStringLiteral("hullId"), QStringLiteral(".ship"),
                   QList<SourceFiles>{coreFiles}, QStringLiteral("ship"));
    // The repeated rows and the orphan files add no items, so the count equals the number of
    // distinct row ids.
    ASSERT_EQ(merged.size(), count);
    for (int i = 0; i < count; ++i) {
        const MergedSpec& item = merged[i];
        ASSERT_EQ(item.id, idOf(i));
        EXPECT_EQ(item.row["n"], i);
        if (i % 97 == 0) {
            EXPECT_FALSE(item.fileJson) << i;
            continue;
        }
        ASSERT_TRUE(item.fileJson) << i;
        // True marks the file with the plain name; the "_b" file holds false, so this catches the
        // wrong choice between two files.
        EXPECT_EQ((*item.fileJson)["own"], true) << i;
        EXPECT_EQ(item.filePath, pathOf(idOf(i)));
        EXPECT_EQ(names(item.rowSources), QStringList{"A"});
    }
    EXPECT_EQ(messages(collapser), expected);
}

TEST(MergeWeaponsTest, LogsOneCollapsedWarning) {
    // mw-2 has a row but no file, and mw-3 has a file but no row. Both problems have to arrive in
    // one warning under the weapons heading.
    LogRecorder log;
    const QList<MergedSpec> mergedItems =
        mergeWeapons({rows(mod("A"), R"([{"id": "mw-1"}, {"id": "mw-2"}])")},
                     {files(mod("A"), {{"data/weapons/mw-1.wpn", R"({"id": "mw-1"})"},
                                       {"data/weapons/mw-3.wpn", R"({"id": "mw-3"})"}})});
    EXPECT_EQ(mergedItems.size(), 2);
    const auto warnings = log.at(LogLevel::warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].message.startsWith("Merging weapons: 2 issues.\n")) << warnings[0].message.toStdString();
    EXPECT_TRUE(warnings[0].message.contains(R"(no .wpn file for weapon id "mw-2")"));
    EXPECT_TRUE(warnings[0].message.contains(R"(.wpn file "data/weapons/mw-3.wpn" declares weapon id "mw-3")"));
}

TEST(MergeEntryPointsTest, LabelsOfTheWholeFileMerges) {
    LogRecorder log;
    const struct {
        // A pointer to the merge function lets one loop drive the four entry points, which share
        // the same signature.
        DeepMergeResult (*merge)(const QList<SourceJson>&);
        const char* label;
    } cases[] = {
        {mergeShipRoles, "Merging ship roles: 1 issue."},
        {mergeHullStyles, "Merging hull styles: 1 issue."},
        {mergeEngineStyles, "Merging engine styles: 1 issue."},
        {mergeHalyxModConfig, "Merging Halyx mod config: 1 issue."},
    };
    for (const auto& c : cases) {
        // A list over the core's number is refused, which gives each entry point exactly one
        // problem. The text is the same each time, but it is logged again because the labels
        // differ.
        const DeepMergeResult result =
            c.merge({{json(R"({"entry-point-check": [1]})"), mod("Mod")}, {json(R"({"entry-point-check": 1})"), core()}});
        EXPECT_EQ(result.merged, json(R"({"entry-point-check": 1})"));
        EXPECT_EQ(log.count(LogLevel::warning, c.label), 1) << c.label;
    }
    // Skins are merged per path and return a list of files, so they do not fit the table. Here an
    // object over a number is refused.
    const QList<MergedFile> skins = mergeShipSkins({files(mod("Mod"), {{"a.skin", R"({"s": {"t": 1}})"}}),
                                                    files(core(), {{"a.skin", R"({"s": 1})"}})});
    ASSERT_EQ(skins.size(), 1);
    EXPECT_EQ(skins[0].file.merged, json(R"({"s": 1})"));
    EXPECT_EQ(log.count(LogLevel::warning, "Merging ship skins: 1 issue."), 1);
}

}  // namespace
