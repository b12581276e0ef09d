/*
 * Tests the toolbar above a viewer, its search box and the split pane that stacks two displays.
 * The toolbar gets its title, callbacks and search box at construction; later calls set its
 * counts, loading state and compare mode. Clicks go out through the callbacks and the page's
 * answer comes back through setters, so the tests check both directions separately. The last
 * fixture adds a provider container to follow a live theme change.
 */
#include "widgets/layout/viewer_toolbar.h"

#include "halyx/settings/settings_test_support.h"
#include "l10n/app_localizations.h"
#include "widgets/controls/live_theme_test_support.h"
#include "widgets/controls/checkbox_with_label.h"
#include "layout_test_support.h"
#include "widgets/layout/viewer_split_pane.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class ViewerToolbarTest : public ::testing::Test {
protected:
    // The loaded language is shared by the whole process. One test switches to Chinese, so English
    // is loaded both before and after each test of this fixture.
    void SetUp() override { SyncAppLocalizationsDelegate::load(QLocale(QLocale::English)); }
    void TearDown() override { SyncAppLocalizationsDelegate::load(QLocale(QLocale::English)); }
};

// Sends a press and a release straight to the given widget at its centre. No child under that
// point is looked up, so the widget's own handlers have to deal with the click.
void layoutClick(QWidget* widget) {
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

TEST_F(ViewerToolbarTest, TheHeadingCountsTheItemsAndThoseTheFiltersLeave) {
    ViewerToolbar toolbar({.title = QStringLiteral("Ships")});
    EXPECT_EQ(toolbar.headingText(), QStringLiteral("0 Ships"));
    // The arguments are the total and the number left by the filters. The suffix appears when they
    // differ, as with 1204 and 56, and goes away when both are 1204.
    toolbar.setCounts(1204, 56);
    EXPECT_EQ(toolbar.headingText(), QStringLiteral("1204 Ships (56 shown)"));
    toolbar.setCounts(1204, 1204);
    EXPECT_EQ(toolbar.headingText(), QStringLiteral("1204 Ships"));
    EXPECT_EQ(toolbar.heading()->textFormat(), Qt::PlainText);
    EXPECT_EQ(toolbar.heading()->font().pixelSize(), 20);

    // A toolbar made after the switch takes the new word order, with the title before the number.
    SyncAppLocalizationsDelegate::load(QLocale(QLocale::Chinese));
    ViewerToolbar chinese({.title = QStringLiteral("舰船")});
    chinese.setCounts(1204, 1204);
    EXPECT_EQ(chinese.headingText(), QStringLiteral("舰船 1204"));
}

TEST_F(ViewerToolbarTest, WhileLoadingASpinnerReplacesTheRefreshButton) {
    int refreshes = 0;
    ViewerToolbar toolbar({.title = QStringLiteral("Weapons"), .onRefresh = [&] { ++refreshes; }});
    toolbar.show();
    EXPECT_EQ(toolbar.refreshButton()->toolTip(), QStringLiteral("Refresh"));
    toolbar.refreshButton()->click();
    EXPECT_EQ(refreshes, 1);

    toolbar.setLoading(true);
    EXPECT_FALSE(toolbar.refreshButton()->isVisible());
    EXPECT_TRUE(toolbar.spinner()->isVisible());
    // Hiding a button does not stop click() in Qt, so the unchanged count shows that a refresh is
    // held off while loading and not merely out of sight.
    toolbar.refreshButton()->click();
    EXPECT_EQ(refreshes, 1);

    toolbar.setLoading(false);
    EXPECT_TRUE(toolbar.refreshButton()->isVisible());
    EXPECT_FALSE(toolbar.spinner()->isVisible());
}

TEST_F(ViewerToolbarTest, TheCompareModeToggleAsksThePageWhichDecides) {
    ViewerToolbar without({.title = QStringLiteral("Tips")});
    // Without a compare callback the toggle is not created at all, so callers have to expect a
    // null pointer here.
    EXPECT_EQ(without.compareToggle(), nullptr);
    EXPECT_EQ(without.findChild<CheckboxWithLabel*>(), nullptr);

    int toggles = 0;
    ViewerToolbar toolbar({.title = QStringLiteral("Ships"), .onToggleCompareMode = [&] { ++toggles; }});
    toolbar.show();
    HalyxToolbarCheckboxButton* toggle = toolbar.compareToggle();
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->findChild<QLabel*>(QStringLiteral("label"))->text(), QStringLiteral("Compare Mode"));
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Split to show two displays that can be scrolled independently."));
    EXPECT_FALSE(toggle->value());
    // A click on the box itself lands on the slot, as anywhere on it.
    layoutClick(toggle);
    // The callback only counts, so the toggle keeps its old value. It follows setCompareMode(),
    // which leaves the page as the one place that decides the mode.
    EXPECT_EQ(toggles, 1);
    EXPECT_FALSE(toggle->value());  // the page has not said yes yet
    toolbar.setCompareMode(true);
    EXPECT_EQ(toggle->findChild<CheckboxWithLabel*>()->value(), std::optional<bool>(true));
}

TEST_F(ViewerToolbarTest, TheSearchBoxReportsEditsAndClearsOnce) {
    auto* search = new ViewerSearchBox(QStringLiteral("Search ships"));
    ViewerToolbar toolbar({.title = QStringLiteral("Ships"), .searchBox = search});
    QStringList edited;
    int cleared = 0;
    QObject::connect(search, &ViewerSearchBox::edited, [&](const QString& text) { edited << text; });
    QObject::connect(search, &ViewerSearchBox::cleared, [&] { ++cleared; });
    EXPECT_EQ(search->field()->placeholderText(), QStringLiteral("Search ships"));
    EXPECT_FALSE(search->clearAction()->isVisible());

    search->field()->setFocus();
    // The letter arrives as a key event carrying its text, as from a user; a QLineEdit does not
    // emit textEdited for setText().
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(search->field(), &key);
    EXPECT_EQ(edited, QStringList{QStringLiteral("a")});
    EXPECT_TRUE(search->clearAction()->isVisible());

    // Clearing has a signal of its own, so a listener to both hears about it once and not also as
    // an edit to empty text.
    search->clearAction()->trigger();
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(edited.size(), 1);  // clearing is no edit
    EXPECT_FALSE(search->clearAction()->isVisible());
}

TEST_F(ViewerToolbarTest, OnANarrowWindowTheSearchBoxShrinksBeforeTheFixedControls) {
    auto* search = new ViewerSearchBox(QStringLiteral("Search"));
    ViewerToolbar toolbar({.title = QStringLiteral("Ships"), .onToggleCompareMode = [] {}, .searchBox = search});
    toolbar.resize(1600, 58);
    toolbar.show();
    // Layout work is posted to the event loop, so it has to run before any geometry is read.
    QApplication::processEvents();
    // With room to spare the box stops at 400 pixels.
    EXPECT_EQ(search->width(), 400);
    // Against the right-hand controls.
    EXPECT_EQ(search->geometry().right(), toolbar.searchSlot()->width() - 1);

    // Everything outside the search slot counts as fixed. If the slot had 1000 of the 1600 pixels,
    // 600 would be fixed and the toolbar would shrink to 750, leaving 150 for the box.
    const int fixedWidth = toolbar.width() - toolbar.searchSlot()->width();
    toolbar.resize(fixedWidth + 150, 58);
    QApplication::processEvents();
    EXPECT_EQ(search->width(), 150);
    EXPECT_EQ(toolbar.compareToggle()->width(), toolbar.compareToggle()->sizeHint().width());
}

TEST(ViewerSplitPane, StacksItsDisplaysAndTheLastTakesWhatIsLeft) {
    auto* first = new QLabel(QStringLiteral("first"));
    auto* second = new QLabel(QStringLiteral("second"));
    ViewerSplitPane pane({first, second});
    EXPECT_EQ(pane.sizeHint().height(), 500);
    EXPECT_EQ(pane.splitter()->orientation(), Qt::Vertical);
    EXPECT_EQ(pane.splitter()->handleWidth(), 16);
    pane.resize(400, 516);
    pane.show();
    // 200 and 284 plus the handle of 16 make 500. The pane then grows by 100, and all of it goes
    // to the last display: 284 becomes 384 while the first stays at 200.
    pane.setSizes({200, 284});
    QApplication::processEvents();
    pane.resize(400, 616);
    QApplication::processEvents();
    EXPECT_EQ(pane.sizes(), (QList<int>{200, 384}));
    EXPECT_LT(second->mapTo(&pane, QPoint(0, 0)).y(), 600);
    EXPECT_GT(second->mapTo(&pane, QPoint(0, 0)).y(), first->mapTo(&pane, QPoint(0, 0)).y());
}

class ViewerSearchBoxThemeTest : public SettingsFolderTest {
protected:
    // The container is a member of the fixture, so it outlasts the widgets and the theme root that
    // the test body makes from it. It is given up before the base class cleans up, and the base
    // version has to be called by hand because this one overrides it.
    void TearDown() override {
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

TEST_F(ViewerSearchBoxThemeTest, TheFieldTakesTheNextThemesSurfaceAtOnce) {
    // Made before the window follows the theme, so it hears of a new theme before the
    // application restyles every widget for it.
    auto* search = new ViewerSearchBox(QStringLiteral("Search ships"), container.get());
    LiveThemeRoot theme(*container);
    auto* column = new QVBoxLayout(theme.root);
    column->addWidget(search);
    ASSERT_TRUE(controlsShowWindow(*theme.root));
    // Reads the palette afresh on each call, so the waits below see a colour that arrives later.
    const auto base = [&] { return search->field()->palette().color(QPalette::Base); };
    EXPECT_TRUE(runUntil([&] { return base() == theme.firstTheme().colorScheme.surfaceContainer; }))
        << base().name().toStdString();
    const HalyxThemeData light = theme.switchToLight();
    // If both themes had the same surface colour, the last wait would succeed at once and prove
    // nothing.
    ASSERT_NE(light.colorScheme.surfaceContainer, theme.firstTheme().colorScheme.surfaceContainer);
    EXPECT_TRUE(runUntil([&] { return base() == light.colorScheme.surfaceContainer; })) << base().name().toStdString();
}

}  // namespace
