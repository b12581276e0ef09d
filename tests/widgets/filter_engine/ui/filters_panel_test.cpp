/*
 * Drives the filters panel with simulated clicks and keys and checks both the widgets and the
 * filter groups behind them. The fixture makes a chip group, a range group and a composite group
 * over portraits; showCards turns them into cards in that order and hands them to the panel. The
 * cards edit the groups directly and report changes through a callback, while saved states go
 * through the provider container. Tests that need certain range values set them on the group
 * before the cards are made, or call refresh afterwards. The last test builds a second panel in a
 * themed window and follows its colours through a theme change.
 */
#include "widgets/filter_engine/ui/filters_panel.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "support/test_support.h"
#include "widgets/filter_engine/filter_scope_controller.h"
#include "widgets/filter_engine/ui/filter_group_renderer.h"

#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/live_theme_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// One filtered item. The gallery entries name just id and mod, which leaves them without a size
// and not confirmed.
struct Portrait {
    QString id;
    QString mod;
    std::optional<double> size;
    bool confirmed = false;
};

// Six portraits give four chips: "Magellan" occurs twice and the last mod is empty.
const QList<Portrait> gallery{{"p1", "Magellan"}, {"p2", "MagicLib"}, {"p3", "Nexerelin"},
                              {"p4", "Vic"},      {"p5", "Magellan"}, {"p6", ""}};

// A panel of one page's groups, as a page builds it, on a settings folder of its own.
class FiltersPanelTest : public SettingsFolderTest {
protected:
    // Prepares the groups and an empty panel. The cards come later, in showCards, so a test can
    // still change the groups before they are drawn.
    void SetUp() override {
        SettingsFolderTest::SetUp();
        container = std::make_unique<ProviderContainer>();
        mods = std::make_shared<ChipFilterGroup<Portrait>>(QStringLiteral("mod"), QStringLiteral("Mod"),
                                                           [](const Portrait& portrait) { return portrait.mod; });
        size = std::make_shared<RangeFilterGroup<Portrait>>(QStringLiteral("size"), QStringLiteral("Size"),
                                                            [](const Portrait& portrait) { return portrait.size; });
        auto confirmed =
            std::make_shared<BoolField<Portrait>>(QStringLiteral("confirmed"), QStringLiteral("Confirmed"),
                                                  [](const Portrait& portrait) { return portrait.confirmed; });
        // The predicate accepts everything, so a choice shows in the serialized state without
        // affecting any result.
        auto source = std::make_shared<StringChoiceField<Portrait>>(
            QStringLiteral("source"), QStringLiteral("Source"), QStringList{"game", "mods"},
            [](const Portrait&, const std::optional<QString>&) { return true; }, QStringLiteral("All sources"));
        misc = std::make_shared<CompositeFilterGroup<Portrait>>(
            QStringLiteral("misc"), QStringLiteral("Other"),
            QList<std::shared_ptr<FilterField<Portrait>>>{confirmed, source});
        // The callbacks just count, which lets a test check that a click was reported exactly
        // once.
        panel = std::make_unique<FiltersPanel>(FiltersPanel::Options{
            .onHide = [this] { ++hides; },
            .onClearAll = [this] { ++clears; },
            .width = 300,
            .onAdvancedModeChanged = [](bool) {},
        });
        panel->resize(320, 600);
    }
    void TearDown() override {
        // The panel's cards were given a plain pointer to the container, so they have to be gone
        // before it is.
        panel.reset();
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }
    // Makes a card for each group and shows the panel. The order of the groups fixes the positions
    // that the card accessors use. A failed assertion leaves this helper only; the calling test
    // runs on.
    void showCards(const QList<Portrait>& items) {
        const FilterScope scope{QStringLiteral("portraits"), QStringLiteral("main")};
        QList<FilterCard*> cards;
        for (const std::shared_ptr<FilterGroup<Portrait>>& group :
             QList<std::shared_ptr<FilterGroup<Portrait>>>{mods, size, misc}) {
            cards.append(filterGroupCard<Portrait>(
                group, scope, items, [this] { ++changes; }, false, container.get()));
        }
        panel->setCards(cards);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    // Looked up by position at each call. The cast gives null if another kind of card sits there.
    GridFilterWidget* chipCard() const { return dynamic_cast<GridFilterWidget*>(panel->cards()[0]); }
    RangeFilterWidget* rangeCard() const { return dynamic_cast<RangeFilterWidget*>(panel->cards()[1]); }
    // The chips are areas drawn in one view, not widgets, so the click goes to the view at the
    // chip's centre. An empty rectangle ends the helper before it clicks somewhere else.
    void clickChip(const QString& value, Qt::KeyboardModifiers modifiers = {}) {
        ChipFlowView* chips = chipCard()->chips();
        const QRect rect = chips->chipRect(value);
        ASSERT_FALSE(rect.isEmpty()) << value.toStdString();
        QTest::mouseClick(chips, Qt::LeftButton, modifiers, rect.center());
    }
    // Types into the box and waits until the panel has taken the text over. The keys are added to
    // what the box already holds, so a test clears it first.
    void search(const QString& text) {
        // Read before typing, since the wait has to notice an update that comes from these keys.
        const int before = panel->searchUpdates();
        QTest::keyClicks(panel->searchBox(), text);
        ASSERT_TRUE(runUntil([&] { return panel->searchUpdates() > before; }));
    }

    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<ChipFilterGroup<Portrait>> mods;
    std::shared_ptr<RangeFilterGroup<Portrait>> size;
    std::shared_ptr<CompositeFilterGroup<Portrait>> misc;
    std::unique_ptr<FiltersPanel> panel;
    // Raised by the cards' callback; the two counters below belong to the panel's own callbacks.
    int changes = 0;
    int hides = 0;
    int clears = 0;
};

TEST_F(FiltersPanelTest, AChipCyclesThroughIncludedExcludedAndNeutral) {
    showCards(gallery);
    // Empty values never become chips; the others are sorted.
    EXPECT_EQ(chipCard()->visibleValues(), (QStringList{"Magellan", "MagicLib", "Nexerelin", "Vic"}));
    clickChip(QStringLiteral("Vic"));
    EXPECT_EQ(mods->selections(), (ChipSelections{{"Vic", true}}));
    clickChip(QStringLiteral("Vic"));
    EXPECT_EQ(mods->selections(), (ChipSelections{{"Vic", false}}));
    clickChip(QStringLiteral("Vic"));
    EXPECT_TRUE(mods->selections().isEmpty());
    // Neutral means that the value has no entry at all, not one with some third state.
    EXPECT_FALSE(mods->selections().contains(QStringLiteral("Vic")));
    // One report for each of the three clicks.
    EXPECT_EQ(changes, 3);

    // Leaves Vic included and, after two clicks, Nexerelin excluded. The click with Shift then
    // drops both and includes its own chip alone.
    clickChip(QStringLiteral("Vic"));
    clickChip(QStringLiteral("Nexerelin"));
    clickChip(QStringLiteral("Nexerelin"));
    clickChip(QStringLiteral("Magellan"), Qt::ShiftModifier);
    EXPECT_EQ(mods->selections(), (ChipSelections{{"Magellan", true}}));

    // Folded, the card sums the selections up, values without a chip included.
    mods->setSelections({{"Magellan", true}, {"Gone", true}, {"Vic", false}});
    QTest::mouseClick(chipCard()->header(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(chipCard()->isExpanded());
    EXPECT_FALSE(chipCard()->chips()->isVisible());
    // Magellan and Gone are included and Vic is excluded, which makes two and one, although no
    // portrait has the mod "Gone".
    EXPECT_EQ(chipCard()->summary()->text(), QStringLiteral("2 ✓  1 −"));
    EXPECT_EQ(chipCard()->summary()->toolTip(), QStringLiteral("Included:\nMagellan\nGone\n\nExcluded:\nVic"));
}

TEST_F(FiltersPanelTest, ThePanelSearchUpdatesOnceAfterTheLastKeyAndNarrowsTheChips) {
    showCards(gallery);
    QTest::keyClicks(panel->searchBox(), QStringLiteral("mag"));
    // Straight after the keys nothing has happened yet, because the panel waits for a pause in the
    // typing.
    EXPECT_EQ(panel->searchUpdates(), 0);
    // Three keys lead to a single update.
    ASSERT_TRUE(runUntil([&] { return panel->searchUpdates() == 1; }));
    EXPECT_EQ(panel->searchQuery(), QStringLiteral("mag"));
    EXPECT_EQ(chipCard()->visibleValues(), (QStringList{"Magellan", "MagicLib"}));
    // Neither the range's name nor the composite's labels hold it.
    EXPECT_FALSE(rangeCard()->isVisible());
    EXPECT_FALSE(panel->cards()[2]->isVisible());

    // Include all acts on what the search shows; with Shift on the whole group.
    QTest::mouseClick(chipCard()->includeAllButton(), Qt::LeftButton);
    EXPECT_EQ(mods->selections(), (ChipSelections{{"Magellan", true}, {"MagicLib", true}}));
    EXPECT_TRUE(
        chipCard()->includeAllButton()->toolTip().endsWith(QStringLiteral("Hold shift to do the whole group.")));
    QTest::mouseClick(chipCard()->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(mods->selections().isEmpty());
    QTest::mouseClick(chipCard()->includeAllButton(), Qt::LeftButton, Qt::ShiftModifier);
    // All four mods are included while the search still shows two of them.
    EXPECT_EQ(mods->selections().size(), 4);

    // The group's own name shows every chip.
    panel->searchBox()->clear();
    // None of the mods contains "mod", so the chips appear because of the group's name, which is
    // compared without regard to case.
    search(QStringLiteral("MOD"));
    EXPECT_EQ(chipCard()->visibleValues().size(), 4);
    panel->searchBox()->clear();
    search(QStringLiteral("zzz"));
    EXPECT_FALSE(chipCard()->isVisible());
    // The clear button empties the search at once.
    const QList<QAction*> actions = panel->searchBox()->actions();
    // The box has more than one action, so the clear button is picked by its object name.
    const auto clear = std::find_if(actions.cbegin(), actions.cend(), [](QAction* action) {
        return action->objectName() == QLatin1String("clearFiltersSearch");
    });
    // Without a match the iterator points past the end and must not be followed.
    ASSERT_NE(clear, actions.cend());
    (*clear)->trigger();
    // Checked without waiting: the clear button does not go through the typing delay.
    EXPECT_EQ(panel->searchQuery(), QString());
    EXPECT_TRUE(chipCard()->isVisible());
}

TEST_F(FiltersPanelTest, TheRangeCardReadsItsBoundsAndHidesWithoutTwoStops) {
    QList<Portrait> sized;
    for (int i = 1; i <= 10; ++i) sized.append(Portrait{QString::number(i), {}, double(i)});
    // The sizes 1 to 10 become the group's extent before the saved minimum is restored and the
    // card is made.
    size->updateRange(sized);
    size->restore(Json::parse(R"({"min": 5})"));
    showCards(sized);
    ASSERT_TRUE(rangeCard()->isVisible());
    // The saved state has no maximum, so the text shows an open end.
    EXPECT_EQ(rangeCard()->rangeText(), QStringLiteral("5+"));
    EXPECT_TRUE(rangeCard()->resetButton()->isVisible());

    // These changes go to the group behind the card's back, which is why refresh has to follow
    // before the card is read.
    size->updateRange({Portrait{"a", {}, 0}, Portrait{"b", {}, 2.5}, Portrait{"c", {}, 7.0}, Portrait{"d", {}, 10}});
    size->setRange(2.5, 7.0);
    rangeCard()->refresh();
    // A whole number is printed without decimals, so 7.0 reads as 7.
    EXPECT_EQ(rangeCard()->rangeText(), QStringLiteral("2.5–7"));
    QTest::mouseClick(rangeCard()->resetButton(), Qt::LeftButton);
    // The reset button updates the card by itself; no refresh is needed here.
    EXPECT_EQ(rangeCard()->rangeText(), QStringLiteral("Any"));
    EXPECT_FALSE(size->isActive());

    // A single size leaves one stop, and with one stop there is nothing to narrow.
    size->updateRange({Portrait{"only", {}, 3}});
    rangeCard()->refresh();
    EXPECT_FALSE(rangeCard()->isVisible());
}

TEST_F(FiltersPanelTest, CardsBuiltBeforeThePanelTakesThemAreNeverWindowsOfTheirOwn) {
    // A window shown for a card took activation and closed the popup the panel sat in.
    const FilterScope scope{QStringLiteral("portraits"), QStringLiteral("main")};
    const QList<Portrait> items{Portrait{"a", QStringLiteral("Mod A"), 1.0}};
    // Built by hand instead of through showCards, because the check has to fall between making the
    // cards and giving them to the panel.
    QList<FilterCard*> cards;
    for (const std::shared_ptr<FilterGroup<Portrait>>& group :
         QList<std::shared_ptr<FilterGroup<Portrait>>>{mods, size, misc}) {
        cards.append(filterGroupCard<Portrait>(group, scope, items, [] {}, false, container.get()));
    }
    // Qt makes a window of its own for a widget that is shown without a parent, so a card shown
    // too early would turn up in this list as visible.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(window->isVisible() && cards.contains(dynamic_cast<FilterCard*>(window)))
            << window->objectName().toStdString();
    }
    panel->setCards(cards);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    EXPECT_TRUE(chipCard()->isVisible());
    // One stop is no range: that card stays hidden once it is in the panel.
    EXPECT_FALSE(rangeCard()->isVisible());
}

TEST_F(FiltersPanelTest, TheSaveToggleSwitchesSavingAndAChipChangeIsSavedWhileOn) {
    showCards(gallery);
    auto* toggle = dynamic_cast<FilterGridPersistButton*>(
        chipCard()->findChild<QToolButton*>(QStringLiteral("filterPersistButton")));
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isSaved());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Filter group is not being saved"));
    // A change while saving is off writes nothing.
    clickChip(QStringLiteral("Vic"));
    // The click has changed the group, but without an entry in the settings there is nothing to
    // update.
    EXPECT_FALSE(container->read(appSettings).persistedFilterGroups.contains("portraits::main::mod"));

    // Switching on saves the group as it stands, including the choice made while saving was off.
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return toggle->isSaved(); }));
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Filter group is being saved"));
    EXPECT_EQ(container->read(appSettings).persistedFilterGroups["portraits::main::mod"]["selections"],
              Json::parse(R"({"Vic": true})"));
    // The second click turns Vic from included to excluded, and the saved entry is expected to
    // follow without a wait.
    clickChip(QStringLiteral("Vic"));
    EXPECT_EQ(container->read(appSettings).persistedFilterGroups["portraits::main::mod"]["selections"],
              Json::parse(R"({"Vic": false})"));

    // Switching off deletes the saved entry but leaves the selection in the group, so the page
    // goes on filtering as before.
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !toggle->isSaved(); }));
    EXPECT_FALSE(container->read(appSettings).persistedFilterGroups.contains("portraits::main::mod"));
    EXPECT_EQ(mods->selections(), (ChipSelections{{"Vic", false}}));
}

TEST_F(FiltersPanelTest, TheCompositeCardEditsItsFieldsAndTheTitleHidesThePanel) {
    showCards(gallery);
    auto* check = panel->cards()[2]->findChild<CheckboxWithLabel*>(QStringLiteral("compositeCheck"));
    ASSERT_NE(check, nullptr);
    // Clicks near the left end at half height instead of the widget's centre.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
    EXPECT_EQ(check->value(), true);
    EXPECT_TRUE(misc->isActive());
    EXPECT_EQ(misc->serialize()["confirmed"], Json(true));
    auto* choice = panel->cards()[2]->findChild<QComboBox*>(QStringLiteral("compositeChoice"));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->itemText(0), QStringLiteral("All sources"));
    // Index 0 is the "All sources" entry and the two choices follow it, so 2 stands for "mods".
    choice->setCurrentIndex(2);
    // Qt sends activated for a user's choice, not for setCurrentIndex, so the test sends the
    // signal itself.
    emit choice->activated(2);
    EXPECT_EQ(misc->serialize()["source"], Json("mods"));
    emit choice->activated(0);
    // "All sources" is stored as null, meaning no choice. The box still shows index 2 here, so it
    // is the index in the signal that counts.
    EXPECT_EQ(misc->serialize()["source"], Json(nullptr));

    QTest::mouseClick(panel->titleArea(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(hides, 1);
    // The composite group is active by now, yet the button stays hidden: the panel does not count
    // active filters itself but is told the number through setActiveCount.
    EXPECT_FALSE(panel->clearAllButton()->isVisible());
    panel->setActiveCount(2, true);
    EXPECT_TRUE(panel->clearAllButton()->isVisible());
    QTest::mouseClick(panel->clearAllButton(), Qt::LeftButton);
    EXPECT_EQ(clears, 1);
}

TEST_F(FiltersPanelTest, AThousandChipsPaintOnlyThoseInView) {
    QList<Portrait> many;
    // The numbers are padded to four digits, from mod_0000 to mod_1999, so each portrait adds a
    // chip of its own.
    for (int i = 0; i < 2000; ++i)
        many.append(Portrait{QString::number(i), QStringLiteral("mod_%1").arg(i, 4, 10, QLatin1Char('0'))});
    showCards(many);
    ChipFlowView* chips = chipCard()->chips();
    ASSERT_EQ(chips->chipCount(), 2000);
    // Painting happens in the event loop, so the count is worth reading only after a first paint.
    ASSERT_TRUE(runUntil([&] { return chips->lastPaintedChips() > 0; }));
    // Well under the 2000 chips laid out, which shows that those out of view are skipped.
    EXPECT_LT(chips->lastPaintedChips(), 400);
}

TEST_F(FiltersPanelTest, ThePanelsIconsAndTheCollapsedButtonTakeTheNextThemesColourAtOnce) {
    // Widgets made below with this root as parent belong to it, so the test does not delete them.
    // The fixture's own panel is not used here.
    LiveThemeRoot theme(*container);
    auto* column = new QVBoxLayout(theme.root);
    auto* shown = new FiltersPanel(FiltersPanel::Options{.showClearAll = true, .width = 300}, theme.root);
    column->addWidget(shown);
    auto* collapsed = new CollapsedFilterButton([] {}, 2, theme.root);
    column->addWidget(collapsed);
    const FilterScope scope{QStringLiteral("portraits"), QStringLiteral("main")};
    shown->setCards({filterGroupCard<Portrait>(
        mods, scope, gallery, [] {}, false, container.get())});
    ASSERT_TRUE(controlsShowWindow(*theme.root));
    // Reads the palette anew at each call, so that the waits below can see it change.
    const auto cardColour = [&] { return shown->cards().at(0)->palette().color(QPalette::Window); };
    auto* titleIcon = shown->titleArea()->findChild<QLabel*>(QStringLiteral("filtersTitleIcon"));
    ASSERT_NE(titleIcon, nullptr);
    const QList<QAction*> searchActions = shown->searchBox()->actions();
    // The cases below rely on the order of these two: the search icon first, the clear button
    // second.
    ASSERT_EQ(searchActions.size(), 2);
    // Each icon and the theme colour it is drawn in.
    struct Case {
        const char* icon;
        // A function rather than a stored colour, because the icon has to be measured again on
        // each try.
        std::function<QColor()> ink;
        // A pointer to a member, so the same case can be read from the dark scheme and later from
        // the light one.
        QColor HalyxColorScheme::*color;
    };
    const Case cases[] = {
        {"collapsed panel's button", [&] { return liveIconInk(collapsed); }, &HalyxColorScheme::onSurface},
        {"title", [&] { return liveIconInk(titleIcon); }, &HalyxColorScheme::onSurface},
        {"clear all", [&] { return liveIconInk(shown->clearAllButton()); }, &HalyxColorScheme::primary},
        {"search", [&] { return liveIconInk(searchActions.at(0)); }, &HalyxColorScheme::onSurfaceVariant},
        {"clear search", [&] { return liveIconInk(searchActions.at(1)); }, &HalyxColorScheme::onSurfaceVariant},
    };
    const HalyxThemeData dark = theme.firstTheme();
    // The card is made before it joins the window; shown there, it takes the theme's surface.
    EXPECT_TRUE(runUntil([&] { return cardColour() == dark.colorScheme.surfaceContainerHigh; }))
        << cardColour().name().toStdString();
    // Kept for the comparison after the switch, when the palette no longer holds it.
    const QColor darkCard = cardColour();
    for (const Case& each : cases) {
        EXPECT_TRUE(runUntil([&] { return liveInkIs(each.ink(), dark.colorScheme.*each.color); }))
            << each.icon << " " << each.ink().name().toStdString();
    }
    const HalyxThemeData light = theme.switchToLight();
    for (const Case& each : cases) {
        // The two themes must differ in this colour. Otherwise an icon still drawn for the dark
        // theme would pass the next check unnoticed.
        ASSERT_FALSE(liveInkIs(light.colorScheme.*each.color, dark.colorScheme.*each.color)) << each.icon;
        EXPECT_TRUE(runUntil([&] { return liveInkIs(each.ink(), light.colorScheme.*each.color); }))
            << each.icon << " " << each.ink().name().toStdString();
    }
    // A group's card takes the new surface too, under the new theme's text.
    EXPECT_FALSE(liveInkIs(darkCard, light.colorScheme.surfaceContainerHigh)) << darkCard.name().toStdString();
    // The card was made under the dark theme and is not rebuilt, so its palette has to follow the
    // switch.
    EXPECT_TRUE(runUntil([&] { return cardColour() == light.colorScheme.surfaceContainerHigh; }))
        << cardColour().name().toStdString();
}

}  // namespace
