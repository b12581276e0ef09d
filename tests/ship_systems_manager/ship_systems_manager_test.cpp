/*
 * Tests how ship_systems.csv becomes a list of ship systems, from single cells and icon paths up
 * to the provider that builds the list for a set of mods. parseText feeds small CSV texts straight
 * to the parser, while builtSystems goes through the container and waits for the build's summary
 * line in the log. The last test restarts the fixture and expects the same list from the cache
 * without a variant being refreshed.
 */
#include "ship_systems_manager/ship_systems_manager.h"

#include "viewer_cache/viewer_cache_test_support.h"

#include <gtest/gtest.h>

namespace {

class ShipSystemsTest : public ViewerCacheFixture {
protected:
    // The first read starts the build, whose end shows as one more summary line than
    // summariesSeen; the second read then fetches the finished list. Because the count is carried
    // over between calls, a later call waits for its own build and not for an earlier one. A
    // provider without a value gives an empty list.
    QList<ShipSystem> builtSystems(const QStringList& mods) {
        setInputs(readyInputs(mods));
        container->read(systems);
        EXPECT_TRUE(runUntil([&] { return summaries() > summariesSeen; }));
        summariesSeen = summaries();
        const QList<ShipSystem>* list = container->read(systems).valueOrNull();
        return list ? *list : QList<ShipSystem>{};
    }
    int summaries() const { return log.count(LogLevel::info, QStringLiteral("(ship_systems).")); }
    ShipSystemParseResult parseText(const QByteArray& text, const QStringList& searchFolders = {}) {
        writeFile(QStringLiteral("src/data/shipsystems/ship_systems.csv"), text);
        ParseRecorder recorder(path(QStringLiteral("src")));
        return parseShipSystemsCsv(path(QStringLiteral("src")), std::nullopt, QStringLiteral("Src"), searchFolders,
                                   recorder);
    }
    // The result points into the caller's list, so that list must outlive it and stay unchanged.
    // An id that is not there gives null.
    static const ShipSystem* findSystem(const QList<ShipSystem>& list, const QString& id) {
        for (const ShipSystem& system : list) {
            if (system.id == id) return &system;
        }
        return nullptr;
    }

    int summariesSeen = 0;
    ShipSystemListProvider systems{QStringLiteral("systems"),
                                   [this] { return std::make_unique<ShipSystemListNotifier>(watchInputs); }};
};

}  // namespace

TEST_F(ShipSystemsTest, DecodesRowsByTheFileSpelling) {
    const ShipSystemParseResult result = parseText(
        "id,Flux/Second,flux/use,toggle,noVent,isPhaseCloak,cooldown,icon\n"
        "  padded  ,10,20,TRUE,1,yes,3,\n"
        "   ,1,,,,,,\n"
        "123,,,FALSE,,,,   \n"
        "bad,,,,,,soon,\n");
    // Four data rows give two systems: the row with a blank id is skipped without an error, and
    // the one with "soon" as its cooldown fails. Headers match by exact case, so the 10 under
    // "Flux/Second" is not read while the 20 under "flux/use" is. TRUE and 1 count as true, "yes"
    // does not, and the spaces around an id are kept.
    ASSERT_EQ(result.systems.size(), 2);
    const ShipSystem& padded = result.systems[0];
    EXPECT_EQ(padded.id, QStringLiteral("  padded  "));
    EXPECT_EQ(padded.fluxPerSecond, std::nullopt);
    EXPECT_EQ(padded.fluxUse, 20.0);
    EXPECT_EQ(padded.toggle, true);
    EXPECT_EQ(padded.noVent, true);
    EXPECT_EQ(padded.isPhaseCloak, false);
    EXPECT_EQ(padded.cooldown, 3.0);
    EXPECT_EQ(padded.icon, std::nullopt);
    EXPECT_EQ(padded.modVariant(), std::nullopt);
    EXPECT_EQ(result.systems[1].id, QStringLiteral("123"));
    EXPECT_EQ(result.systems[1].toggle, false);
    EXPECT_EQ(result.systems[1].icon, std::nullopt);
    ASSERT_EQ(result.errors.size(), 1);
    // Rows are numbered from the header as row 1, so the fourth data row is row 5.
    EXPECT_TRUE(result.errors[0].startsWith(QStringLiteral("[Src] Row 5: "))) << result.errors[0].toStdString();
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("[Src] Mapping error row 5: ")), 1);

    // A file with nothing but comments is reported as empty, whereas a folder without the file
    // gives neither systems nor errors.
    EXPECT_EQ(parseText("# nothing but comments\n").errors,
              QStringList{QStringLiteral("[Src] Empty ship_systems.csv")});
    ParseRecorder recorder(path(QStringLiteral("none")));
    const ShipSystemParseResult none =
        parseShipSystemsCsv(path(QStringLiteral("none")), std::nullopt, QStringLiteral("N"), {}, recorder);
    EXPECT_TRUE(none.systems.isEmpty());
    EXPECT_TRUE(none.errors.isEmpty());
}

TEST_F(ShipSystemsTest, IconsResolveInTheSourceThenTheSearchFolders) {
    writeFile(QStringLiteral("core/graphics/icons/core_only.png"), "png");
    writeFile(QStringLiteral("src/graphics/icons/own.png"), "png");
    writeFile(QStringLiteral("core/graphics/icons/own.png"), "png");
    // The core comes first here, yet own.png, present in both folders, must still resolve to the
    // source: the source is tried before this list.
    const QStringList search{path(QStringLiteral("core")), path(QStringLiteral("src"))};
    // An icon found nowhere keeps its path under the source. Paths that climb out of the source or
    // are absolute give nothing, even though the first climbing one would reach a file that exists
    // in the core.
    const struct {
        const char* relative;
        std::optional<QString> expected;
    } cases[] = {
        {"graphics/icons/own.png", path(QStringLiteral("src/graphics/icons/own.png"))},
        {"graphics/icons/core_only.png", path(QStringLiteral("core/graphics/icons/core_only.png"))},
        {"graphics//icons/./core_only.png", path(QStringLiteral("core/graphics/icons/core_only.png"))},
        {"graphics/icons/nowhere.png", path(QStringLiteral("src/graphics/icons/nowhere.png"))},
        {"../core/graphics/icons/core_only.png", std::nullopt},
        {"graphics/../../core/graphics/icons/core_only.png", std::nullopt},
        {"/etc/passwd", std::nullopt},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(resolveShipSystemIcon(QLatin1String(row.relative), path(QStringLiteral("src")), search), row.expected)
            << row.relative;
    }
    // Unlike the id, the icon cell is trimmed before it is resolved.
    const ShipSystemParseResult parsed = parseText("id,icon\na, graphics/icons/core_only.png \n", search);
    ASSERT_EQ(parsed.systems.size(), 1);
    EXPECT_EQ(parsed.systems[0].icon, path(QStringLiteral("core/graphics/icons/core_only.png")));
}

TEST_F(ShipSystemsTest, ReadsTheRealSystemsWithIconsFromTheCoreAndTheMod) {
    // Placed in the core so that one mod system finds its icon there, while another finds its own
    // in the mod's folder.
    writeFile(QStringLiteral("game/starsector-core/graphics/icons/hullsys/displacer.png"), "png");
    const QList<ShipSystem> list = builtSystems(fixtureMods);
    int vic = 0;
    for (const ShipSystem& system : list) {
        if (system.modVariant() && system.modVariant()->modInfo.id == QStringLiteral("vic")) ++vic;
    }
    EXPECT_EQ(vic, 17);
    const ShipSystem* lunge = findSystem(list, QStringLiteral("vic_quantumlunge"));
    ASSERT_NE(lunge, nullptr);
    EXPECT_EQ(lunge->name, QStringLiteral("Quantum Lunge"));
    EXPECT_EQ(lunge->fluxUse, 1000.0);
    EXPECT_EQ(lunge->fluxPerSecond, 2000.0);
    EXPECT_EQ(lunge->cooldown, 45.0);
    EXPECT_EQ(lunge->toggle, true);
    EXPECT_EQ(lunge->icon, coreFolder + QStringLiteral("/graphics/icons/hullsys/displacer.png"));
    const ShipSystem* assault = findSystem(list, QStringLiteral("vic_adaptiveassault"));
    ASSERT_NE(assault, nullptr);
    EXPECT_EQ(assault->icon,
              modFolder(QStringLiteral("VIC")) + QStringLiteral("/graphics/icons/hullsys/vic_adaptive_assault.png"));
    EXPECT_TRUE(QFileInfo::exists(*assault->icon));

    // From the cache at the next start, with the sources assigned again.
    restart();
    // Must be reset together with the log. With the old count of 1 kept, the single summary after
    // the restart would not exceed it and the wait in builtSystems would run out.
    summariesSeen = 0;
    log.clear();
    const QList<ShipSystem> cached = builtSystems(fixtureMods);
    EXPECT_EQ(cached, list);
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("refreshed 0 variants")), 1);
}
