/*
 * Checks the colours a snack bar takes for each kind and theme, and how notices come, replace each
 * other and go on a real window. The colour tests call snackBarColors directly, with and without
 * theme data. The others share a fixture whose window holds a nested button: showSnackBar is
 * called with a widget from that window, and the resulting notice is then read back through
 * SnackBarHost::of. Timing tests run the event loop with runUntil or runFor, because a notice
 * leaves by a timer.
 */
#include "widgets/controls/snack_bar.h"

#include "controls_test_support.h"
#include "themes/theme_loading.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// The button sits two layouts deep, so the tests reach the host from a descendant rather than from
// the window itself. The window owns deep and button through its layouts, so the raw pointers need
// no cleanup and are valid for the whole test.
class SnackBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(800, 500);
        auto* layout = new QVBoxLayout(&window);
        deep = new QWidget;
        auto* inner = new QVBoxLayout(deep);
        button = new QPushButton(QStringLiteral("somewhere"));
        inner->addWidget(button);
        layout->addWidget(deep);
        ASSERT_TRUE(controlsShowWindow(window));
    }

    // Goes through the host each time instead of caching, so after a replacement it returns the
    // label of the current notice. Gives null when no notice is up, which is why callers assert on
    // it before reading the text.
    QLabel* shownLabel() const {
        SnackBarHost* host = SnackBarHost::of(button);
        return host->notice() ? host->notice()->findChild<QLabel*>() : nullptr;
    }

    QWidget window;
    QWidget* deep = nullptr;
    QPushButton* button = nullptr;
};

}  // namespace

TEST(SnackBarColorsTest, AnErrorIsOrangeWithWhiteBoldTextInEveryTheme) {
    const ThemeMap themes = loadBuiltInThemes();
    // Guards the loop below: with no themes loaded it would pass without checking one.
    ASSERT_GT(themes.size(), 1);
    // The value is ARGB, so 0xFFFC6300 is opaque with red 0xFC, green 0x63 and blue 0x00. The last
    // field asks for bold text.
    const SnackBarColors expected{QColor::fromRgba(0xFFFC6300), QColor(Qt::white), true};
    EXPECT_EQ(snackBarColors(SnackBarType::error, nullptr), expected);
    for (const HalyxTheme& theme : themes.themes()) {
        const HalyxThemeData data = convertToThemeData(theme);
        EXPECT_EQ(snackBarColors(SnackBarType::error, &data), expected) << theme.id.toStdString();
    }
}

TEST(SnackBarColorsTest, InfoAndWarnTakeTheThemesStatusColoursElseTheFixedOnes) {
    const ThemeMap themes = loadBuiltInThemes();
    const HalyxThemeData data = convertToThemeData(themes.themes().first());
    EXPECT_EQ(snackBarColors(SnackBarType::info, &data),
              (SnackBarColors{data.extension.info, data.extension.onInfo, true}));
    EXPECT_EQ(snackBarColors(SnackBarType::warn, &data),
              (SnackBarColors{data.extension.warning, data.extension.onWarning, true}));
    // A null theme selects the fixed colours, and both kinds then use white text. With theme data,
    // the text colour comes from the matching onInfo or onWarning instead.
    EXPECT_EQ(snackBarColors(SnackBarType::info, nullptr),
              (SnackBarColors{QColor::fromRgba(0xFF2196F3), QColor(Qt::white), true}));
    EXPECT_EQ(snackBarColors(SnackBarType::warn, nullptr),
              (SnackBarColors{QColor::fromRgba(0xFFFDD418), QColor(Qt::white), true}));
    // Without a kind: the theme's own snack bar, and the text keeps its weight.
    const SnackBarColors plain = snackBarColors(std::nullopt, &data);
    EXPECT_EQ(plain.background, data.colorScheme.inverseSurface);
    EXPECT_FALSE(plain.bold);
}

TEST_F(SnackBarTest, OneHostPerWindowReachableFromAnyWidget) {
    SnackBarHost* host = SnackBarHost::of(button);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(SnackBarHost::of(deep), host);
    EXPECT_EQ(SnackBarHost::of(&window), host);
    EXPECT_EQ(host->parentWidget(), &window);
    // A second top-level widget must get its own host, or notices would turn up in the wrong
    // window.
    QWidget other;
    EXPECT_NE(SnackBarHost::of(&other), host);
}

TEST_F(SnackBarTest, ASecondNoticeReplacesTheFirstAtOnce) {
    showSnackBar(button, QStringLiteral("Copied sprite to clipboard."), SnackBarType::info);
    // Guarded by QPointer because the replaced notice may already be deleted when it is compared
    // below.
    QPointer<QWidget> first = SnackBarHost::of(button)->notice();
    ASSERT_NE(shownLabel(), nullptr);
    EXPECT_EQ(shownLabel()->text(), QStringLiteral("Copied sprite to clipboard."));

    // Shown from deep instead of button: both lead to the same host, so this must replace the
    // first notice and not add a second one.
    showSnackBar(deep, QStringLiteral("Forum data cache cleared."));
    SnackBarHost* host = SnackBarHost::of(button);
    ASSERT_NE(shownLabel(), nullptr);
    EXPECT_EQ(shownLabel()->text(), QStringLiteral("Forum data cache cleared."));
    EXPECT_NE(host->notice(), first.data());
    EXPECT_TRUE(!first || !first->isVisible());
    // The old notice may still exist while it waits for deletion. If it is gone, exactly 1 label
    // is expected; if it lives on with one label, 1 + 1 = 2. Anything more would mean notices pile
    // up.
    EXPECT_EQ(host->findChildren<QLabel*>().size(), 1 + (first ? first->findChildren<QLabel*>().size() : 0));
    // It lies at the bottom of the window, across it.
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(host->geometry().bottom(), window.rect().bottom());
    EXPECT_EQ(host->width(), window.width());
}

TEST_F(SnackBarTest, AnErrorNoticeShowsWhiteBoldPlainText) {
    showSnackBar(button, QStringLiteral("<b>mod</b> failed"), SnackBarType::error);
    QLabel* label = shownLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(label->font().weight(), QFont::Bold);
    const QImage shot = SnackBarHost::of(button)->notice()->grab().toImage();
    // Pixel (2, 2) lies near the corner, away from the text, so it shows the background actually
    // painted and not just the colour that was asked for.
    EXPECT_EQ(shot.pixelColor(2, 2).rgb(), QColor::fromRgba(0xFFFC6300).rgb());
}

TEST_F(SnackBarTest, ANoticeWithoutKindKeepsTheContentsOwnWeight) {
    showSnackBar(button, QStringLiteral("Forum data cache cleared."));
    ASSERT_NE(shownLabel(), nullptr);
    EXPECT_NE(shownLabel()->font().weight(), QFont::Bold);
}

TEST_F(SnackBarTest, ANoticeWithAnActionStaysUntilItsActionIsPressed) {
    SnackBarHost* host = SnackBarHost::of(button);
    // Shortened so the timer can be watched. The plain notice has to vanish first: that proves the
    // timer works, and so gives meaning to the action notice outlasting 500 ms, five times the
    // limit.
    host->setDisplayDuration(100ms);
    showSnackBar(button, QStringLiteral("Forum data cache cleared."));
    ASSERT_TRUE(runUntil([&] { return host->notice() == nullptr; }));

    int undone = 0;
    showSnackBar(button, QStringLiteral("Mod disabled."), SnackBarType::warn,
                 SnackBarAction{QStringLiteral("Undo"), [&] { ++undone; }});
    // Many times the time after which a notice without action has gone.
    runFor(500ms);
    ASSERT_NE(host->notice(), nullptr);
    EXPECT_TRUE(host->notice()->isVisible());

    auto* action = host->notice()->findChild<QPushButton*>(QStringLiteral("snackBarAction"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Undo"));
    controlsClick(action);
    EXPECT_EQ(undone, 1);
    // Checked without turning the event loop again, so pressing the action has to clear the notice
    // in the same call.
    EXPECT_EQ(host->notice(), nullptr);
}

TEST_F(SnackBarTest, ANoticeWithAnActionIsStillShownAfterTheDefaultFourSeconds) {
    SnackBarHost* host = SnackBarHost::of(button);
    ASSERT_EQ(host->displayDuration(), 4000ms);
    showSnackBar(button, QStringLiteral("Mod disabled."), std::nullopt, SnackBarAction{QStringLiteral("Undo"), {}});
    // 300 ms beyond the default 4000 ms, enough for a wrongly started timer to have fired.
    runFor(4300ms);
    ASSERT_NE(host->notice(), nullptr);
    EXPECT_TRUE(host->notice()->isVisible());
}

TEST_F(SnackBarTest, ClickingTheNoticeDismissesIt) {
    showSnackBar(button, QStringLiteral("Mod disabled."), std::nullopt, SnackBarAction{QStringLiteral("Undo"), {}});
    SnackBarHost* host = SnackBarHost::of(button);
    // Presses the notice near its corner rather than its Undo button. With an action present no
    // timer would remove it, so its going can only come from the click.
    controlsClick(host->notice(), QPoint(5, 5));
    EXPECT_TRUE(runUntil([&] { return host->notice() == nullptr; }));
    // The host hides along with its last notice, so no empty strip stays across the window.
    EXPECT_FALSE(host->isVisible());
}
