/*
 * Builds the grid's name cell in a small window, hovers it and reads the card that its tooltip
 * opens. The cell gets a provider container through its inputs, and the card's texts arrive later,
 * so the test runs the event loop until they are there.
 */
#include "widgets/mod_controls/ui/mod_summary_widget.h"
#include "halyx/settings/settings_test_support.h"
#include "mod_manager/ui/mods_grid_cells.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class ModsGridNameTooltipTest : public SettingsFolderTest {
protected:
    // The order matters: the widgets go first, while the container they were given still exists,
    // then the event loop gets time to finish pending work, and only then is the container
    // retired.
    void TearDown() override {
        delete window;
        runFor(std::chrono::milliseconds(50));
        retireDrained(std::move(owned));
        SettingsFolderTest::TearDown();
    }

    // Must stay above the reference below, which is bound to it in declaration order.
    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
    QWidget* window = nullptr;
};

TEST_F(ModsGridNameTooltipTest, TheNameCellsTooltipIsTheModsHoverCard) {
    ModVariant variant;
    variant.modInfo.id = QStringLiteral("tiny");
    variant.modInfo.name = QStringLiteral("Tiny");
    variant.modInfo.version = Version::parse(QStringLiteral("1.0"));
    variant.modInfo.gameVersion = QStringLiteral("0.97a");
    variant.modFolder = path(QStringLiteral("mods/Tiny"));
    const Mod mod(QStringLiteral("tiny"), true, {variant});

    ModsGridTextCellInputs inputs;
    inputs.gameVersion = QStringLiteral("0.98a-RC8");
    inputs.container = &container;
    const ModsGridCellBuilders builders = modsGridTextCells(inputs);
    window = new QWidget;
    window->resize(400, 100);
    auto* column = new QVBoxLayout(window);
    QWidget* cell = builders.cells.value(QStringLiteral("name"))(mod, CellBuilderModifiers{});
    column->addWidget(cell);
    window->show();

    MovingTooltip* tooltip = MovingTooltip::of(cell);
    ASSERT_NE(tooltip, nullptr);
    // Enters the tooltip directly, with the point in the window's coordinates, so no real pointer
    // is needed.
    tooltip->pointerEntered(cell->mapTo(window, QPoint(4, 4)));
    ASSERT_TRUE(runUntil([&] { return tooltip->isShown(); }));
    auto* summary = tooltip->overlayEntry()->findChild<ModSummaryWidget*>();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->width(), 400);
    ASSERT_TRUE(runUntil([&] { return !summary->texts().isEmpty(); }));
    const QStringList texts = summary->texts();
    EXPECT_EQ(texts.value(0), QStringLiteral("Tiny"));
    // The mod asks for another game version: the card says so; the mods page shows no icon tip.
    EXPECT_TRUE(texts.contains(QStringLiteral("Error: this mod requires a different version of the game.")));
    for (const QString& text : texts) EXPECT_FALSE(text.startsWith(QStringLiteral("Tip:"))) << text.toStdString();
}

}  // namespace
