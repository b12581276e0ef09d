#include "dashboard/ui/mod_list_mini.h"

#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "mod_manager/ui/mod_menus_test_support.h"

#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

QByteArray listModInfo(const char* id, const char* version, const char* dependencies = "[]") {
    return QByteArray(R"({"id": ")") + id + R"(", "name": ")" + id + R"(", "version": ")" + version +
           R"(", "gameVersion": "0.98a", "dependencies": )" + dependencies + "}";
}

class ModListMiniTest : public ModManagerWindowFixture {
protected:
    void SetUp() override {
        ModManagerWindowFixture::SetUp();
        addVariant(QStringLiteral("Two-1"), QStringLiteral("mod_info.json.disabled"), listModInfo("two", "1.0.0"));
        addVariant(QStringLiteral("Two-2"), QStringLiteral("mod_info.json.disabled"), listModInfo("two", "2.0.0"));
        addVariant(QStringLiteral("Needy"), QStringLiteral("mod_info.json"),
                   listModInfo("needy", "1.0", R"([{"id": "nowhere", "name": "Nowhere Lib"}])"));
        addVariant(QStringLiteral("Plain"), QStringLiteral("mod_info.json"), listModInfo("plain", "1.0"));
        writeEnabledMods({QStringLiteral("plain")});
        start();
        list = new ModListMini(*container, window.get());
        list->resize(350, 600);
        list->show();
    }
    int rowOf(const QString& id) {
        for (qsizetype i = 0; i < list->rows().rows.size(); ++i) {
            const auto& row = list->rows().rows[i];
            if (row.mod && row.mod->id() == id) return int(i);
        }
        return -1;
    }

    ModListMini* list = nullptr;
};

TEST_F(ModListMiniTest, ShowsAllModsAndNarrowsWithTheFilter) {
    EXPECT_EQ(list->countLabel()->text(), QStringLiteral("1 of 3 enabled"));
    const QStringList rows = list->rowTexts();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first(), QStringLiteral("ALL MODS"));
    EXPECT_EQ(rows.size(), 4);

    list->filterField()->setText(QStringLiteral("plain"));
    EXPECT_EQ(list->rowTexts(), (QStringList{"ALL MODS", "plain   1.0"}));
    list->filterField()->clear();

    list->enabledFilterButton()->click();
    EXPECT_EQ(list->rowTexts(), (QStringList{"ALL MODS", "plain   1.0"}));
    list->enabledFilterButton()->click();
    EXPECT_EQ(list->rowTexts().size(), 3);
}

TEST_F(ModListMiniTest, AClickEnablesTheHighestVersionUnlessARequiredModIsMissing) {
    // Clicks count only once the list knows the game is not running (until the first check ends,
    // it may be); on a loaded machine that check, the rows and the mods folder come late.
    ASSERT_TRUE(runUntil([&] {
        const auto& modsFolder = container->read(GameFolderChain::modsFolder);
        const auto& running = container->read(ModState::isGameRunning);
        return rowOf(QStringLiteral("needy")) >= 0 && rowOf(QStringLiteral("two")) >= 0 && modsFolder.hasData() &&
               *modsFolder.valueOrNull() && running.hasData() && !*running.valueOrNull();
    }));
    list->clickRow(rowOf(QStringLiteral("needy")));
    runFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(enabledIds().contains(QStringLiteral("needy")));

    list->clickRow(rowOf(QStringLiteral("two")));
    ASSERT_TRUE(runUntil([&] { return enabledIds().contains(QStringLiteral("two")); }));
    ASSERT_TRUE(runUntil([&] {
        for (const Mod& mod : container->read(ModState::mods)) {
            if (mod.id() == QStringLiteral("two") && mod.findFirstEnabled()) {
                return mod.findFirstEnabled()->modInfo.version->toString() == QStringLiteral("2.0.0");
            }
        }
        return false;
    }));
}

}  // namespace
