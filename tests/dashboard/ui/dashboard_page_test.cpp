/*
 * Tests the dashboard page and its launch card as shown widgets on top of a real provider
 * container. Settings are changed either through the container or by clicking, and the tests then
 * wait for the other side to follow. Some tests read rendered pixels, because a widget can be
 * visible and still not be painted. The fixture deletes the widget left in `shown` before it
 * retires the container, so a test that owns its page in another way must leave `shown` alone.
 */
#include "dashboard/ui/dashboard_page.h"

#include "dashboard/ui/change_settings_widget.h"
#include "dashboard/ui/launch_with_settings.h"
#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/settings/settings_test_support.h"
#include "models/launch_settings.h"
#include "themes/theme_conversion.h"
#include "themes/theme_manager.h"
#include "vmparams/vmparams_manager.h"
#include "widgets/controls/checkbox_with_label.h"
#include "ui/page_parts.h"
#include "widgets/controls/controls_test_support.h"
#include "widgets/controls/expansion_tile.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Each test starts with a fresh container, and so without a game folder until it sets one. `owned`
// has to be declared before the reference that is initialised from it.
class DashboardPageTest : public SettingsFolderTest {
protected:
    void TearDown() override {
        // The widget goes before the container it was built on, and the event loop runs in between
        // to let pending work finish. Deleting null is fine for tests that showed nothing here.
        delete shown;
        runFor(std::chrono::milliseconds(50));
        retireDrained(std::move(owned));
        SettingsFolderTest::TearDown();
    }
    // Applies `change` to a copy of the current settings and returns once the update is done, so
    // the container already holds the new settings afterwards.
    void changeSettings(const std::function<void(Settings&)>& change) {
        waitForTask(container.notifier(appSettings).update([change](const Settings& settings) {
            Settings changed = settings;
            change(changed);
            return changed;
        }));
    }
    // The card gets the launcher's preferences from a function, here one that gives 1920x1080 in a
    // window each time. The expected sizes therefore don't depend on what is installed on the
    // machine.
    LaunchWithSettings* launchCard() {
        StarsectorVanillaLaunchPreferences preferences;
        preferences.resolution = QStringLiteral("1920x1080");
        preferences.isFullscreen = false;
        auto* card = new LaunchWithSettings(container, [preferences] { return preferences; });
        shown = card;
        EXPECT_TRUE(controlsShowWindow(*card));
        return card;
    }

    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
    QWidget* shown = nullptr;
};

// With no game folder there is no RAM setting to read, so the section gives a placeholder, stays
// collapsed and has no mismatch to warn about.
TEST_F(DashboardPageTest, WithoutAGameFolderTheSectionSaysSoAndTheRamIsUnknown) {
    auto* page = createDashboardPage(container);
    shown = page;
    page->resize(1200, 800);
    page->show();
    runFor(std::chrono::milliseconds(50));
    EXPECT_NE(page->findChild<QLabel*>(QStringLiteral("gameDirectoryNotSet")), nullptr);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("gameDirectoryNotSet"))->text(),
              QStringLiteral("Game directory not set."));
    auto* subtitle = page->performanceSection()->findChild<QLabel*>(QStringLiteral("expansionTileSubtitle"));
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->text(), QStringLiteral("(unknown RAM) MB"));
    EXPECT_FALSE(page->performanceSection()->isExpanded());
    EXPECT_FALSE(page->sectionIcon()->property("ramMismatch").toBool());
}

TEST_F(DashboardPageTest, TheUnknownRamReadsInEachLanguage) {
    struct Case {
        QLocale::Language language;
        const char* subtitle;
    };
    // The Chinese text has no "MB" in it: the unknown case has to be translated as a whole and not
    // by filling a word into the pattern for amounts.
    const Case cases[] = {
        {QLocale::English, "(unknown RAM) MB"},
        {QLocale::Chinese, "内存未知"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtitle);
        const ScopedAppLanguage language(c.language);
        // A new page for each language, built after the language is set. The pointer owns it and
        // deletes it before the language scope ends, so it must not go into `shown` too, or it
        // would be deleted twice.
        std::unique_ptr<Dashboard> dashboard(createDashboardPage(container));
        dashboard->resize(1200, 800);
        dashboard->show();
        auto* subtitle = dashboard->performanceSection()->findChild<QLabel*>(QStringLiteral("expansionTileSubtitle"));
        ASSERT_NE(subtitle, nullptr);
        EXPECT_EQ(subtitle->text().toStdString(), c.subtitle);
    }
}

TEST_F(DashboardPageTest, RamFilesThatDisagreeTurnTheIconIntoAWarning) {
    // The two files ask for different amounts: 1536 MB here and 2g, which is 2048 MB, in the
    // other. The subtitle is expected to show the amount from this one.
    writeFile(QStringLiteral("game/vmparams"), "-Xms1536m -Xmx1536m\n");
    writeFile(QStringLiteral("game/starsector-core/fr.vmparams"), "-Xms2g -Xmx2g\n");
    changeSettings([this](Settings& s) { s.gameDir = path(QStringLiteral("game")); });
    (void)waitForTask(container.future(vmparamsManagerProvider));
    auto* page = createDashboardPage(container);
    shown = page;
    page->show();
    // The warning is read from a property of the icon, which may be set only some time after the
    // page is shown.
    ASSERT_TRUE(runUntil([&] { return page->sectionIcon()->property("ramMismatch").toBool(); }));
    EXPECT_EQ(page->performanceSection()->findChild<QLabel*>(QStringLiteral("expansionTileSubtitle"))->text(),
              QStringLiteral("1536 MB"));
}

TEST_F(DashboardPageTest, TheLaunchCardShowsStoredOrLauncherResolution) {
    LaunchWithSettings* card = launchCard();
    // Skip Launcher off: neither the custom settings nor the notes.
    EXPECT_TRUE(card->customBlock()->isHidden());
    EXPECT_TRUE(card->notes()->isHidden());
    EXPECT_EQ(card->widthField()->text(), QStringLiteral("1920"));
    EXPECT_EQ(card->heightField()->text(), QStringLiteral("1080"));

    EXPECT_TRUE(card->experimentalIcon()->isHidden());
    controlsClick(card->skipLauncherBox());
    // First the click has to reach the settings, then the card has to react to them. Two waits
    // tell which half failed.
    ASSERT_TRUE(runUntil([&] { return container.read(appSettings).enableDirectLaunch; }));
    ASSERT_TRUE(runUntil([&] { return !card->customBlock()->isHidden(); }));
    EXPECT_FALSE(card->notes()->isHidden());
    EXPECT_FALSE(card->experimentalIcon()->isHidden());
    EXPECT_EQ(card->skipLauncherBox()->value(), true);

    // A stored resolution takes precedence over the launcher's 1920x1080.
    changeSettings([](Settings& s) {
        LaunchSettings launch;
        launch.resolutionWidth = 2560;
        launch.resolutionHeight = 1440;
        s.launchSettings = toJson(launch);
    });
    ASSERT_TRUE(runUntil([&] { return card->widthField()->text() == QStringLiteral("2560"); }));
    EXPECT_EQ(card->heightField()->text(), QStringLiteral("1440"));

    card->fullscreenBox()->click();
    ASSERT_TRUE(runUntil(
        [&] { return launchSettingsFromJson(container.read(appSettings).launchSettings).isFullscreen == true; }));
    // Clearing brings back the launcher's values in the fields, and the stored launch settings
    // become equal to default ones instead of holding a copy of 1920x1080.
    card->clearButton()->click();
    ASSERT_TRUE(runUntil([&] { return card->widthField()->text() == QStringLiteral("1920"); }));
    EXPECT_FALSE(card->fullscreenBox()->isChecked());
    EXPECT_EQ(launchSettingsFromJson(container.read(appSettings).launchSettings), LaunchSettings{});

    // Typed text is stored when the field is submitted.
    card->widthField()->setText(QStringLiteral("1280"));
    // setText does not emit this signal, so it is sent by hand in place of pressing Enter or
    // leaving the field.
    emit card->widthField()->editingFinished();
    ASSERT_TRUE(runUntil(
        [&] { return launchSettingsFromJson(container.read(appSettings).launchSettings).resolutionWidth == 1280; }));
}

// The notes under the custom settings are drawn: the yellow warnings show in a picture of the card.
TEST_F(DashboardPageTest, TheSkipLauncherNotesAreDrawn) {
    LaunchWithSettings* card = launchCard();
    controlsClick(card->skipLauncherBox());
    ASSERT_TRUE(runUntil([&] { return !card->notes()->isHidden(); }));
    runFor(std::chrono::milliseconds(50));
    const QImage picture = card->grab().toImage();
    // The notes may be nested deeper in the card, so their corner is mapped to the card's
    // coordinates, which are those of the picture.
    const QRect notes(card->notes()->mapTo(card, QPoint(0, 0)), card->notes()->size());
    int yellow = 0;
    for (int y = notes.top(); y <= notes.bottom(); ++y) {
        for (int x = notes.left(); x <= notes.right(); ++x) {
            // The loops count in widget units but the image in device pixels: at a ratio of 2, x =
            // 10 is read at column 20.
            const QColor pixel = picture.pixelColor(x * picture.devicePixelRatio(), y * picture.devicePixelRatio());
            // Yellow is red and green well above blue. A pixel of 255, 200, 50 has differences of
            // 205 and 150 and counts, while white and grey have 0 and don't.
            if (pixel.red() - pixel.blue() > 90 && pixel.green() - pixel.blue() > 60) ++yellow;
        }
    }
    EXPECT_GT(yellow, 20);
}

// A Qt message handler is a plain function and cannot capture anything, so the warnings are
// collected in a variable outside the test.
QStringList paintWarnings;

// Takes the place of the previous handler while installed, so other kinds of message are dropped
// during that time.
void keepPaintWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) paintWarnings.append(message);
}

TEST_F(DashboardPageTest, TheWholeCardIsDrawnWhenItsFadeStartsOrEndsAtFullOpacity) {
    // The card inside a page, as the dashboard holds it; "Skip Launcher" is off, so its box is
    // dimmed by an effect of its own inside the card's fade.
    auto* page = new QWidget;
    shown = page;
    auto* layout = new QVBoxLayout(page);
    StarsectorVanillaLaunchPreferences preferences;
    preferences.resolution = QStringLiteral("1920x1080");
    auto* card = new LaunchWithSettings(container, [preferences] { return preferences; });
    layout->addWidget(card);
    ASSERT_TRUE(controlsShowWindow(*page));
    // The test depends on the box being dimmed, which it is only while direct launch is off.
    ASSERT_FALSE(container.read(appSettings).enableDirectLaunch);

    paintWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepPaintWarnings);
    // The fade's first frame is at full opacity.
    card->setGameRunning(true);
    // repaint() draws before it returns, so the fade has no chance to move on from its first
    // frame. update() would only schedule the drawing.
    page->repaint();
    const QImage fading = page->grab().toImage();
    ASSERT_TRUE(runUntil([&] { return card->opacity() == 0.5; }));
    // And back: the fade ends at full opacity.
    card->setGameRunning(false);
    ASSERT_TRUE(runUntil([&] { return card->opacity() == 1.0; }));
    page->repaint();
    // The earlier handler is put back before the check, so a failure is reported under normal
    // logging.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(paintWarnings.isEmpty()) << paintWarnings.join(QLatin1Char('\n')).toStdString();
    // The dimmed box is in the picture taken at full opacity.
    const QRect box(card->skipLauncherBox()->mapTo(page, QPoint(0, 0)), card->skipLauncherBox()->size());
    // A point at the very corner of the page stands for the empty background. Pixels of the box
    // that differ from it count as drawn.
    const QColor background = fading.pixelColor(QPoint(1, 1) * fading.devicePixelRatio());
    int drawn = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (fading.pixelColor(QPoint(x, y) * fading.devicePixelRatio()) != background) ++drawn;
        }
    }
    EXPECT_GT(drawn, 10);
}

TEST_F(DashboardPageTest, WhileTheGameRunsTheLaunchCardTakesNoInput) {
    LaunchWithSettings* card = launchCard();
    // Starts from a card at full opacity, so that the value checked just after the game starts can
    // only come from the new fade.
    ASSERT_TRUE(runUntil([&] { return card->opacity() == 1.0; }));
    card->setGameRunning(true);
    // A cross-fade, not a jump: half-way after the fade's time.
    EXPECT_GT(card->opacity(), 0.5);
    ASSERT_TRUE(runUntil([&] { return card->opacity() == 0.5; }));
    controlsClick(card->skipLauncherBox());
    // Gives a click that was wrongly accepted time to reach the settings. Without the wait, the
    // check below could pass too early.
    runFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(container.read(appSettings).enableDirectLaunch);

    card->setGameRunning(false);
    ASSERT_TRUE(runUntil([&] { return card->opacity() == 1.0; }));
    // The same click works again after the fade back, so it was the running game that kept the
    // earlier one from counting.
    controlsClick(card->skipLauncherBox());
    EXPECT_TRUE(runUntil([&] { return container.read(appSettings).enableDirectLaunch; }));
}

}  // namespace

// Puts the page and the settings card in one window, waits until their three icons have the dark
// theme's text colour, then switches theme and expects all of them to follow without being
// rebuilt.
TEST_F(DashboardPageTest, TheSectionIconThePencilAndTheFpsHintTakeTheNextThemesColourAtOnce) {
    auto* root = new ControlsTestRoot(container);
    shown = root;
    root->resize(1200, 800);
    auto* column = new QVBoxLayout(root);
    Dashboard* page = createDashboardPage(container);
    column->addWidget(page);
    auto* settingsCard = new ChangeSettingsWidget(container);
    column->addWidget(settingsCard);
    root->show();
    const ThemeState dark = waitForTask(container.future(AppState::themeData));
    auto* pencil = page->findChild<QToolButton*>(QStringLiteral("changeExecutable"));
    auto* fpsInfo = settingsCard->findChild<QLabel*>(QStringLiteral("fpsInfoIcon"));
    ASSERT_NE(pencil, nullptr);
    ASSERT_NE(fpsInfo, nullptr);
    // What each icon is drawn in now.
    const auto inks = [&] {
        // The pixmaps are fetched anew on each call, so polling this sees an icon that was redrawn
        // in the meantime.
        return QList<QColor>{controlsIconInk(page->sectionIcon()->pixmap().toImage()),
                             controlsIconInk(pencil->icon().pixmap(16).toImage()),
                             controlsIconInk(fpsInfo->pixmap().toImage())};
    };
    const QColor darkInk = dark.themeData.colorScheme.onSurface;
    EXPECT_TRUE(runUntil([&] { return inks() == QList<QColor>(3, darkInk); }))
        << inks().at(0).name().toStdString() << " " << inks().at(1).name().toStdString() << " "
        << inks().at(2).name().toStdString();

    const HalyxTheme daybreak = *dark.availableThemes.find(QStringLiteral("Daybreak"));
    waitForTask(container.notifier(AppState::themeData).switchThemes(daybreak));
    const QColor lightInk = convertToThemeData(daybreak).colorScheme.onSurface;
    // If both themes had the same ink, the wait below would succeed without any icon having
    // changed.
    ASSERT_NE(lightInk, darkInk);
    EXPECT_TRUE(runUntil([&] { return inks() == QList<QColor>(3, lightInk); }))
        << inks().at(0).name().toStdString() << " " << inks().at(1).name().toStdString() << " "
        << inks().at(2).name().toStdString();
}
