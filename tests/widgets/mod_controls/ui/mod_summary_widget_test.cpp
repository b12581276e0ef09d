/*
 * Runs a real ModSummaryWidget over a small game folder written by each test, from the mod scan to
 * the texts the widget shows. A test writes a mod_info.json, lets the fixture point the settings
 * at the folder and wait for the scan, and then builds the widget on the variant found. The widget
 * fills itself later, so the event loop has to run before its texts can be checked.
 */
#include "widgets/mod_controls/ui/mod_summary_widget.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/state/mod_state.h"

#include "support/plain_text_check.h"

#include <gtest/gtest.h>

namespace {

class ModSummaryWidgetTest : public SettingsFolderTest {
protected:
    void TearDown() override {
        // The widget was built on the container, so it goes first. The event loop then runs for 50
        // ms before the container is retired, and the base class tears down last.
        delete summary;
        runFor(std::chrono::milliseconds(50));
        retireDrained(std::move(owned));
        SettingsFolderTest::TearDown();
    }

    // Points the settings at the game folder "game" and gives the one variant its scan finds.
    std::optional<ModVariant> onlyVariantOfTheGame() {
        waitForTask(container.notifier(appSettings).update([this](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = path(QStringLiteral("game"));
            return changed;
        }));
        // EXPECT does not leave the function on a timeout, so the list is checked again below and
        // nullopt is returned. Callers must assert on the result before they dereference it.
        EXPECT_TRUE(runUntil([&] {
            const auto& variants = container.read(ModState::modVariants);
            return variants.hasData() && !variants.valueOrNull()->isEmpty();
        }));
        const auto* variants = container.read(ModState::modVariants).valueOrNull();
        if (!variants || variants->isEmpty()) return std::nullopt;
        return variants->first();
    }

    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    // Members are initialised in the order of declaration, so owned must stay above this
    // reference. The reference is unusable once TearDown has moved owned away.
    ProviderContainer& container = *owned;
    ModSummaryWidget* summary = nullptr;
};

TEST_F(ModSummaryWidgetTest, StaysEmptyUntilTheEnabledModsFileIsRead) {
    // No enabled_mods.json: once read, its content equals the empty stand-in before it.
    writeFile(QStringLiteral("game/mods/Tiny/mod_info.json"),
              R"({"id": "tiny", "version": "1.0", "gameVersion": "0.98a-RC8", "dependencies": [{"id": "lib"}]})");
    const std::optional<ModVariant> variant = onlyVariantOfTheGame();
    ASSERT_TRUE(variant);

    summary = new ModSummaryWidget(container, *variant, QColor(Qt::white), GameCompatibility::perfectMatch, true);
    // The event loop has not run since the constructor, so this sees the state before any
    // asynchronous read has finished.
    EXPECT_TRUE(summary->texts().isEmpty());
    ASSERT_TRUE(runUntil([&] { return !summary->texts().isEmpty(); }));
    const QStringList texts = summary->texts();
    EXPECT_EQ(texts.value(0), QStringLiteral("(no name)"));
    EXPECT_EQ(texts.value(1), QStringLiteral("tiny • 1.0"));
    // A dependency without a version: one space between its id and its state.
    bool dependencyShown = false;
    for (const QString& text : texts) dependencyShown = dependencyShown || text.startsWith(QStringLiteral("lib ("));
    EXPECT_TRUE(dependencyShown) << texts.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(ModSummaryWidgetTest, TextsFromTheModReadAsWritten) {
    writeFile(QStringLiteral("game/mods/Evil/mod_info.json"),
              R"({"id": "evil<b>HX</b>", "name": "Evil <b>HX</b>", "author": "By <b>HX</b>",
                  "version": "1.0<b>HX</b>", "gameVersion": "0.98a<b>HX</b>",
                  "description": "Does <b>HX</b> things.", "dependencies": [{"id": "lib<b>HX</b>"}]})");
    const std::optional<ModVariant> variant = onlyVariantOfTheGame();
    ASSERT_TRUE(variant);

    summary = new ModSummaryWidget(container, *variant, QColor(Qt::white), GameCompatibility::perfectMatch, true);
    summary->show();
    ASSERT_TRUE(runUntil([&] { return !summary->texts().isEmpty(); }));
    // An empty list means that no place drew the tags as formatting, and the comparison prints the
    // offending places when it fails.
    EXPECT_EQ(placesDrawingMarkup(summary, QStringLiteral("<b>HX</b>"), QStringLiteral("HX")), QStringList());
}

}  // namespace
