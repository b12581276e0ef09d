// Merging the game's data with the mods' data, as the viewers do when their sources change:
// the four fixture mods (LazyLib, MagicLib, Nexerelin, VIC) over a small generated core, and
// the same mods copied many times to show that the merge grows linearly with the number of
// sources. Files are read and parsed once, outside the timing; the resolver benchmark times
// finding data files on disk in any letter case.
#include "models/merge_source.h"
#include "starsector_json/game_csv.h"
#include "starsector_json/merge/game_data_merge.h"
#include "starsector_json/merge/game_file_resolver.h"
#include "starsector_json/starsector_json_reader.h"
#include "utils/files/file_helpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <benchmark/benchmark.h>

namespace {

// Prepares the merge inputs in memory before the timing and then times only the merge functions.
// The fixture mods are read from disk and the core is generated; sources() lines up copies of the
// mods with the core at the end, inputs() regroups them from one record per source into one list
// per kind of data, and mergeAll() hands those lists to eight merges. The order of the sources is
// kept all the way. The resolver benchmark shares only the fixture folder and the mod names, and
// works on the disk while it is timed.
const QString kFixtureMods = QStringLiteral(HALYX_FIXTURES_DIR "/mods");
// This order is also the order of the mod sources in a merge and of the resolver's roots.
const QStringList kModNames{"LazyLib", "MagicLib", "Nexerelin", "VIC"};

// One source's parsed data files.
struct SourceData {
    // The copies made in sources() differ from their original in this field alone.
    MergeSource source;
    QList<Json> weaponRows;
    QList<Json> shipRows;
    QList<Json> descriptionRows;
    // The file maps are keyed by the path relative to the mod folder, as in data/weapons/x.wpn.
    // The generated core uses the same form, so files of different sources can meet under one
    // path.
    QMap<QString, Json> wpnFiles;
    QMap<QString, Json> shipFiles;
    QMap<QString, Json> skinFiles;
    QMap<QString, Json> factionFiles;
    // Empty when the source has no such file or it could not be read as an object; inputs() then
    // leaves the source out of that list.
    std::optional<Json> shipRoles;
    std::optional<Json> hullStyles;
    std::optional<Json> engineStyles;
};

QList<Json> readCsvRows(const QString& path) {
    // A mod without this table is normal and simply contributes no rows.
    if (!QFileInfo::exists(path)) return {};
    const StrippedCsv stripped = CsvJsonParsingUtils::stripCsvCommentsAndTrackLines(readAsStringUtf8OrLatin1(path));
    QStringList problems;
    const QList<QStringList> rows =
        CsvJsonParsingUtils::tryParseCsv(stripped.text, problems, path, QStringLiteral("bench"));
    QList<Json> typed;
    // Row 0 is the header and names the values of the other rows, so the loop starts at 1. An
    // empty file or a lone header gives an empty list, and rows[0] is not touched.
    for (qsizetype i = 1; i < rows.size(); ++i) typed.append(CsvJsonParsingUtils::rowToTypedMap(rows[i], rows[0]));
    return typed;
}

// A missing file, a parse error and a top-level value that is not an object all end as nullopt, so
// one unreadable file does not stop the run. It shows as a lower "files" counter.
std::optional<Json> readJson(const QString& path) {
    if (!QFileInfo::exists(path)) return std::nullopt;
    try {
        Json json = parseStarsectorJson(readAsStringUtf8OrLatin1(path));
        if (json.is_object()) return json;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The files below `folder` with this extension, by their path relative to the mod folder.
QMap<QString, Json> readJsonFiles(const QString& modFolder, const QString& folder, const QString& extension) {
    QMap<QString, Json> files;
    const QDir root(modFolder);
    QDirIterator it(modFolder + QLatin1Char('/') + folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The search goes into subfolders, so looking for .ship files below data/hulls also visits
        // data/hulls/skins. The extension is what keeps the .skin files there out of the ship map.
        if (!path.endsWith(extension, Qt::CaseInsensitive)) continue;
        // The key keeps the letter case found on disk. The map sorts by key, so the order in which
        // the folder is listed has no effect on the merge input.
        if (std::optional<Json> json = readJson(path)) files.insert(root.relativeFilePath(path), std::move(*json));
    }
    return files;
}

// Files the mod does not have leave their fields empty; the result is still one source.
SourceData readMod(const QString& name) {
    const QString folder = kFixtureMods + QLatin1Char('/') + name;
    SourceData data;
    data.source = MergeSource{name, name, std::nullopt, false};
    data.weaponRows = readCsvRows(folder + QStringLiteral("/data/weapons/weapon_data.csv"));
    data.shipRows = readCsvRows(folder + QStringLiteral("/data/hulls/ship_data.csv"));
    data.descriptionRows = readCsvRows(folder + QStringLiteral("/data/strings/descriptions.csv"));
    data.wpnFiles = readJsonFiles(folder, QStringLiteral("data/weapons"), QStringLiteral(".wpn"));
    data.shipFiles = readJsonFiles(folder, QStringLiteral("data/hulls"), QStringLiteral(".ship"));
    data.skinFiles = readJsonFiles(folder, QStringLiteral("data/hulls/skins"), QStringLiteral(".skin"));
    data.factionFiles = readJsonFiles(folder, QStringLiteral("data/world/factions"), QStringLiteral(".faction"));
    data.shipRoles = readJson(folder + QStringLiteral("/data/world/factions/default_ship_roles.json"));
    data.hullStyles = readJson(folder + QStringLiteral("/data/config/hull_styles.json"));
    data.engineStyles = readJson(folder + QStringLiteral("/data/config/engine_styles.json"));
    return data;
}

// Gives the same colour for the same seed, so that runs merge equal data. Seed 40 gives 40, 280 %
// 256 = 24, 520 % 256 = 8 and the fixed 255. Seeds must not be negative, or the remainders would
// be negative too.
Json colour(int seed) { return Json::array({seed % 256, (seed * 7) % 256, (seed * 13) % 256, 255}); }

// A core of 300 weapons, 120 ships, 12 factions (named like the game's, so the mods' copies
// merge into them), ship roles and styles.
SourceData generatedCore() {
    SourceData core;
    core.source = MergeSource::vanilla();
    for (int i = 0; i < 300; ++i) {
        const std::string id = "core_weapon_" + std::to_string(i);
        // The row, the .wpn file and the description of a weapon carry the same id, which ties the
        // three together across the separate lists.
        core.weaponRows.append(Json{{"name", "Weapon " + std::to_string(i)}, {"id", id}, {"tier", i % 4},
                                    {"range", 400 + i}, {"damage/second", 100.5 + i}, {"tags", "kinetic, core"}});
        core.wpnFiles.insert(QStringLiteral("data/weapons/%1.wpn").arg(QString::fromStdString(id)),
                             Json{{"id", id}, {"specClass", "projectile"}, {"type", "BALLISTIC"}, {"size", "SMALL"},
                                  {"turretSprite", "graphics/weapons/" + id + "_turret.png"},
                                  {"turretOffsets", {10, 0}}, {"turretAngleOffsets", {0}},
                                  {"renderHints", {"RENDER_BARREL_BELOW"}}, {"glowColor", colour(i)}});
        core.descriptionRows.append(Json{{"id", id}, {"type", "WEAPON"}, {"text1", "A core weapon."}});
    }
    for (int i = 0; i < 120; ++i) {
        const std::string id = "core_hull_" + std::to_string(i);
        core.shipRows.append(
            Json{{"name", "Hull " + std::to_string(i)}, {"id", id}, {"designation", "Frigate"}, {"hitpoints", 1000 + i}});
        Json weaponSlots = Json::array();
        // Six slots on a diagonal: slot 0 lies at (0, 0), slot 3 at (15, -15).
        for (int s = 0; s < 6; ++s) {
            weaponSlots.push_back(Json{{"id", "WS" + std::to_string(s)}, {"type", "BALLISTIC"}, {"size", "SMALL"},
                                 {"locations", {s * 5, -s * 5}}});
        }
        core.shipFiles.insert(QStringLiteral("data/hulls/%1.ship").arg(QString::fromStdString(id)),
                              Json{{"hullId", id}, {"hullName", "Hull"}, {"spriteName", "graphics/ships/" + id + ".png"},
                                   {"center", {40, 40}}, {"weaponSlots", weaponSlots}, {"builtInMods", {"core_hullmod"}}});
        // The type tells ship descriptions from the weapon descriptions in the same list.
        core.descriptionRows.append(Json{{"id", id}, {"type", "SHIP"}, {"text1", "A core hull."}});
    }
    const char* factions[] = {"player",   "independent", "pirates",  "luddic_path", "neutral",  "remnants",
                              "hegemony", "tritachyon",  "persean",  "sindrian",    "derelict", "luddic_church"};
    Json roles = Json::object();
    // The bound must match the number of names above, and the steps of 12 in the loops below
    // depend on it as well.
    for (int f = 0; f < 12; ++f) {
        Json hulls = Json::array();
        // Deals the hulls out in turn, so each belongs to exactly one faction and each faction
        // gets ten. Faction 3 gets hulls 3, 15, 27 and so on up to 111.
        for (int i = f; i < 120; i += 12) hulls.push_back("core_hull_" + std::to_string(i));
        core.factionFiles.insert(
            QStringLiteral("data/world/factions/%1.faction").arg(QString::fromLatin1(factions[f])),
            Json{{"id", factions[f]}, {"displayName", factions[f]}, {"color", colour(f)},
                 {"knownShips", {{"hulls", hulls}, {"tags", {"base_bp"}}}},
                 {"knownWeapons", {{"tags", {"base_bp", "kinetic"}}}},
                 {"illegalCommodities", {"drugs", "organs"}},
                 {"music", {{"theme", "core_theme"}, {"market_neutral", "core_neutral"}}}});
        Json weights = Json::object();
        // The same deal for the roles: role_3 holds the variants of the hulls that faction 3
        // knows, all with equal weight.
        for (int i = f; i < 120; i += 12) weights["core_hull_" + std::to_string(i) + "_variant"] = 10;
        roles["role_" + std::to_string(f)] = weights;
    }
    core.shipRoles = roles;
    core.hullStyles = Json{{"MIDLINE", {{"shieldRingColor", colour(1)}, {"engineColor", colour(2)}}}};
    core.engineStyles = Json{{"MIDLINE", {{"engineColor", colour(3)}, {"contrailColor", colour(4)}}}};
    return core;
}

// The fixture mods `copies` times (each copy its own source), then the core.
std::vector<SourceData> sources(int copies) {
    // Static, because the library may call a benchmark function several times while it looks for
    // an iteration count, and each call asks for the sources again. The files are read and parsed
    // on the first call only.
    static const std::vector<SourceData> mods = [] {
        std::vector<SourceData> read;
        for (const QString& name : kModNames) read.push_back(readMod(name));
        return read;
    }();
    static const SourceData core = generatedCore();
    std::vector<SourceData> all;
    for (int copy = 0; copy < copies; ++copy) {
        for (const SourceData& mod : mods) {
            // A cheap copy for the lists and maps, which share their storage through Qt's implicit
            // sharing until one is written to.
            SourceData data = mod;
            // The first copy keeps the plain name and later ones get a number: three copies of VIC
            // are called VIC, VIC #1 and VIC #2.
            const QString name = copy == 0 ? mod.source.name : mod.source.name + QStringLiteral(" #%1").arg(copy);
            data.source = MergeSource{name, name, std::nullopt, false};
            all.push_back(std::move(data));
        }
    }
    // The core is added once whatever the number of copies, so 10 copies of the four mods make 41
    // sources.
    all.push_back(core);
    return all;
}

// The merge inputs, shaped once.
struct MergeInputs {
    // The row and file lists have one element for every source, even when that source has nothing
    // to give, so their size is the number of sources.
    QList<SourceItems<Json>> weaponRows, shipRows, descriptionRows;
    QList<SourceFiles> wpnFiles, shipFiles, skinFiles, factionFiles;
    // These hold only the sources that have the file and can be shorter than the lists above.
    QList<SourceJson> shipRoles, hullStyles, engineStyles;
    // Counts the parsed JSON files. The CSV tables are not in it; they count through their rows.
    int64_t fileCount = 0;
    int64_t rowCount = 0;
};

MergeInputs inputs(int copies) {
    MergeInputs in;
    for (const SourceData& data : sources(copies)) {
        in.weaponRows.append({data.weaponRows, data.source});
        in.shipRows.append({data.shipRows, data.source});
        in.descriptionRows.append({data.descriptionRows, data.source});
        in.wpnFiles.append({data.wpnFiles, data.source});
        in.shipFiles.append({data.shipFiles, data.source});
        in.skinFiles.append({data.skinFiles, data.source});
        in.factionFiles.append({data.factionFiles, data.source});
        if (data.shipRoles) in.shipRoles.append({*data.shipRoles, data.source});
        if (data.hullStyles) in.hullStyles.append({*data.hullStyles, data.source});
        if (data.engineStyles) in.engineStyles.append({*data.engineStyles, data.source});
        in.rowCount += data.weaponRows.size() + data.shipRows.size() + data.descriptionRows.size();
        in.fileCount += data.wpnFiles.size() + data.shipFiles.size() + data.skinFiles.size() + data.factionFiles.size() +
                        (data.shipRoles ? 1 : 0) + (data.hullStyles ? 1 : 0) + (data.engineStyles ? 1 : 0);
    }
    return in;
}

// Adds up the sizes of all results so that the returned value depends on every merge and the
// compiler cannot drop one. The sum has no meaning beyond that.
int64_t mergeAll(const MergeInputs& in) {
    int64_t produced = 0;
    produced += mergeWeapons(in.weaponRows, in.wpnFiles).size();
    produced += mergeShips(in.shipRows, in.shipFiles).size();
    produced += mergeDescriptions(in.descriptionRows).size();
    produced += mergeShipSkins(in.skinFiles).size();
    produced += mergeFactions(in.factionFiles).size();
    produced += int64_t(mergeShipRoles(in.shipRoles).merged.size());
    produced += int64_t(mergeHullStyles(in.hullStyles).merged.size());
    produced += int64_t(mergeEngineStyles(in.engineStyles).merged.size());
    return produced;
}

void BM_MergeFixtureModsOverCore(benchmark::State& state) {
    const MergeInputs in = inputs(1);
    // The inputs are taken by const reference and used again in every iteration, so a merge must
    // not change them.
    for (auto _ : state) benchmark::DoNotOptimize(mergeAll(in));
    state.counters["sources"] = double(in.weaponRows.size());
    state.counters["files"] = double(in.fileCount);
    state.counters["rows"] = double(in.rowCount);
    // The library multiplies the value by the iterations and divides by the time: 500 files merged
    // in 20 ms would be reported as 25,000 per second.
    state.counters["files/s"] = benchmark::Counter(double(in.fileCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MergeFixtureModsOverCore)->Unit(benchmark::kMillisecond);

// 4, 40, 100 and 200 mod sources (the fixture mods copied) over the core.
void BM_MergeManySources(benchmark::State& state) {
    // The argument is the number of copies, not of sources: 25 stands for 100 mod sources, and the
    // "sources" counter shows 101 with the core.
    const MergeInputs in = inputs(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(mergeAll(in));
    // The size for the growth estimate is files plus rows, since both are work for the merges. The
    // core's fixed share is included, so ten times the copies gives somewhat less than ten times
    // the size.
    state.SetComplexityN(in.fileCount + in.rowCount);
    state.counters["sources"] = double(in.weaponRows.size());
    state.counters["files"] = double(in.fileCount);
    state.counters["rows"] = double(in.rowCount);
}
// Complexity() without an argument lets the library choose the curve that fits the four sizes
// best; linear growth shows as N.
BENCHMARK(BM_MergeManySources)->Arg(1)->Arg(10)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->Complexity();

// Every file of the fixture mods, asked for by its lower-cased path, through one new resolver
// per iteration: indexing the folders is part of the cost.
void BM_ResolveDataFiles(benchmark::State& state) {
    // Collected before the timing. A path that exists in two mods is listed twice, and so is asked
    // for twice in each round.
    QStringList paths;
    QList<GameFileSource> roots;
    for (const QString& name : kModNames) {
        const QString folder = kFixtureMods + QLatin1Char('/') + name;
        roots.append(GameFileSource{folder, {}});
        const QDir root(folder);
        QDirIterator it(folder + QStringLiteral("/data"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) paths.append(root.relativeFilePath(it.next()).toLower());
    }
    // Adds up over all iterations and is used after the loop, which keeps the lookups from being
    // optimised away. It is not the number of files found in one pass.
    int64_t found = 0;
    for (auto _ : state) {
        GameFileResolver resolver(roots);
        for (const QString& path : paths) found += resolver.resolve(path).has_value() ? 1 : 0;
        // The second round comes from the resolver's answers.
        for (const QString& path : paths) found += resolver.resolve(path).has_value() ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
    state.counters["paths"] = double(paths.size());
    // Twice the paths, because each iteration goes through the list two times: 300 paths are 600
    // lookups.
    state.counters["lookups/s"] = benchmark::Counter(double(paths.size() * 2), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ResolveDataFiles)->Unit(benchmark::kMillisecond);

}  // namespace

// This main() creates no Qt application object, so code added here must not rely on an event loop.
BENCHMARK_MAIN();
