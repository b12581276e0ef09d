/*
 * Checks that the application's palette, style sheet and font follow the theme state held in a
 * ProviderContainer. Each test of following calls followAppTheme with a context object, waits for
 * the first theme state, switches themes through the notifier and compares what open widgets or
 * qApp now report with convertToThemeData of the target. The last test applies themes directly and
 * measures the drawn pixels of a disabled button. All of this changes application-wide state, so
 * the fixture saves it beforehand and puts it back afterwards.
 */
#include "widgets/controls/theme_applier.h"

#include "halyx/settings/settings_test_support.h"
#include "themes/theme_conversion.h"
#include "themes/theme_manager.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class ThemeApplierTest : public SettingsFolderTest {
protected:
    // Writes a settings file with game and mods folders before a test first asks the container for
    // the theme state. The palette and font are saved here, before followAppTheme can change them.
    void SetUp() override {
        SettingsFolderTest::SetUp();
        QDir().mkpath(path(QStringLiteral("game")));
        Settings settings;
        settings.gameDir = path(QStringLiteral("game"));
        settings.gameCoreDir = settings.gameDir;
        settings.modsDir = path(QStringLiteral("game/mods"));
        SettingsFileManager(configFolder()).writeSync(settings);
        savedPalette = QApplication::palette();
        savedFont = QApplication::font();
    }
    // The style sheet, palette and font belong to the application and outlive the fixture, so
    // leaving them changed would let one test affect the next. The base class is torn down last,
    // mirroring the order in SetUp.
    void TearDown() override {
        qApp->setStyleSheet(QString());
        QApplication::setPalette(savedPalette);
        QApplication::setFont(savedFont);
        SettingsFolderTest::TearDown();
    }

    ThemeState themeState() { return waitForTask(container.future(AppState::themeData)); }
    // The id has to name an available theme, because the result of find is dereferenced directly.
    HalyxTheme theme(const QString& id) { return *themeState().availableThemes.find(id); }

    QPalette savedPalette;
    QFont savedFont;
    ProviderContainer container;
};

TEST_F(ThemeApplierTest, AThemeSwitchRestylesAnOpenWidgetAtOnce) {
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    auto* button = new QPushButton(QStringLiteral("Launch"), window.get());
    layout->addWidget(new QLabel(QStringLiteral("Mods"), window.get()));
    layout->addWidget(button);
    window->show();

    followAppTheme(container, window.get());
    const ThemeState initial = themeState();
    // Lets pending events run, so that the theme that has just loaded reaches the widgets before
    // they are compared.
    QCoreApplication::processEvents();
    const QPalette initialPalette = initial.themeData.palette();
    EXPECT_EQ(button->palette().color(QPalette::Active, QPalette::Window),
              initialPalette.color(QPalette::Active, QPalette::Window));
    EXPECT_EQ(qApp->styleSheet(), initial.themeData.styleSheet());

    // Taken before the switch: without these values, a switch that did nothing could not be told
    // from one that worked.
    const QColor windowBefore = window->palette().color(QPalette::Active, QPalette::Window);
    const QColor textBefore = button->palette().color(QPalette::Active, QPalette::ButtonText);

    // A light theme, so that the colours surely differ from the dark fallback's.
    HalyxTheme target;
    // There is no break, so the last light theme wins. If there is none, target keeps its empty id
    // and the assertion below stops the test.
    for (const HalyxTheme& candidate : initial.availableThemes.themes()) {
        if (!candidate.isDark) target = candidate;
    }
    ASSERT_FALSE(target.id.isEmpty());
    // A QCoro task starts running at the call, up to its first suspension. It is kept here and
    // awaited only further down, so the checks in between see what the switch does synchronously.
    QCoro::Task<> switching = container.notifier(AppState::themeData).switchThemes(target);
    // No event loop turn in between: the open widgets already show the new theme.
    const HalyxThemeData targetData = convertToThemeData(target);
    const QPalette targetPalette = targetData.palette();
    EXPECT_NE(window->palette().color(QPalette::Active, QPalette::Window), windowBefore);
    EXPECT_NE(button->palette().color(QPalette::Active, QPalette::ButtonText), textBefore);
    EXPECT_EQ(window->palette().color(QPalette::Active, QPalette::Window),
              targetPalette.color(QPalette::Active, QPalette::Window));
    EXPECT_EQ(qApp->styleSheet(), targetData.styleSheet());
    // savedFont is the base the text style is laid over, so the expected font builds on the
    // application's font from before theming, not on one already themed.
    EXPECT_EQ(QApplication::font(), targetData.textTheme.style(TextStyleRole::bodyMedium).toFont(savedFont));
    waitForTask(std::move(switching));
    // The rebuild after the settings write keeps the theme on screen.
    EXPECT_EQ(window->palette().color(QPalette::Active, QPalette::Window),
              targetPalette.color(QPalette::Active, QPalette::Window));
}

TEST_F(ThemeApplierTest, AWidgetFollowingTheAppPaletteReadsTheNewThemesColours) {
    QObject themed;
    followAppTheme(container, &themed);
    const ThemeState initial = themeState();
    QCoreApplication::processEvents();
    QWidget window;
    auto* mark = new QLabel(&window);
    QList<QColor> seen;
    // The callback records the label's colour at each call. Reading seen.last() afterwards shows
    // whether the palette was already the new one when the callback ran; a call made too early
    // would record the old colour.
    followAppPalette(mark, [mark, &seen] { seen << mark->palette().color(QPalette::WindowText); });
    window.show();
    ASSERT_EQ(seen.last(), initial.themeData.palette().color(QPalette::WindowText));

    const HalyxTheme daybreak = theme(QStringLiteral("Daybreak"));
    waitForTask(container.notifier(AppState::themeData).switchThemes(daybreak));
    const QColor light = convertToThemeData(daybreak).palette().color(QPalette::WindowText);
    // Makes sure the two themes differ in this colour, since otherwise the checks below would hold
    // even without an update.
    ASSERT_NE(light, initial.themeData.palette().color(QPalette::WindowText));
    EXPECT_EQ(seen.last(), light);
    EXPECT_EQ(mark->palette().color(QPalette::WindowText), light);
}

TEST_F(ThemeApplierTest, FollowingEndsWithTheContextObject) {
    auto context = std::make_unique<QObject>();
    followAppTheme(container, context.get());
    const ThemeState initial = themeState();
    QCoreApplication::processEvents();
    const QString appliedSheet = qApp->styleSheet();
    ASSERT_EQ(appliedSheet, initial.themeData.styleSheet());

    const HalyxTheme hegemony = theme(QStringLiteral("Hegemony"));
    // The two sheets must differ, or an unchanged sheet at the end would prove nothing.
    ASSERT_NE(convertToThemeData(hegemony).styleSheet(), appliedSheet);
    // Destroyed before the switch, so the switch finds no follower. The container lives on and
    // still changes its state, but qApp has to keep the sheet applied earlier.
    context.reset();
    waitForTask(container.notifier(AppState::themeData).switchThemes(hegemony));
    EXPECT_EQ(qApp->styleSheet(), appliedSheet);
}

// A disabled button is dimmed, yet its label stays readable on its own box: at least 3:1
// between the box and the label's strongest pixel, in the dark theme and the light one.
TEST_F(ThemeApplierTest, ADisabledButtonsLabelStaysReadableOnItsBox) {
    for (const HalyxTheme& shown : {starsectorHalyxTheme(), theme(QStringLiteral("Daybreak"))}) {
        SCOPED_TRACE(shown.id.toStdString());
        // Applied without the container, so the result depends only on the theme data and no
        // following is involved.
        applyThemeToApplication(convertToThemeData(shown));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* next = new QPushButton(QStringLiteral("Next →"), &window);
        QFont large = next->font();
        large.setPixelSize(20);
        next->setFont(large);
        next->setEnabled(false);
        layout->addWidget(next);
        window.show();
        QCoreApplication::processEvents();
        const QImage drawn = next->grab().toImage();
        // The box: the most common colour inside the frame.
        QHash<QRgb, int> counts;
        // Cuts 4 pixels off each side to leave out the frame: an image 100 wide is counted over 92
        // columns.
        const QRect inside = drawn.rect().adjusted(4, 4, -4, -4);
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) ++counts[drawn.pixel(x, y)];
        }
        // Starts at a colour that normally has no entry, for which counts.value gives 0, so the
        // first colour met replaces it. If that value does occur, its real count is compared and
        // the result is still the most frequent colour.
        QRgb box = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > counts.value(box)) box = it.key();
        }
        // 1 is the contrast of a colour with itself, the lowest possible ratio. The loop keeps the
        // highest ratio because smoothed glyph edges blend into the box, and only the core of a
        // stroke shows the label's true colour.
        double strongest = 1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            strongest = std::max(strongest, contrastRatio(QColor(it.key()), QColor(box)));
        }
        EXPECT_GE(strongest, 3.0) << "box " << QColor(box).name().toStdString();
    }
}

}  // namespace
