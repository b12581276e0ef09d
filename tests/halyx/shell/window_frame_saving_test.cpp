/*
 * Tests how window events turn into stored settings, with a fake window and a settings folder of
 * its own. A test changes the fake window and then sends an event by name; the saver queries the
 * window and updates the settings in the container, which later reach the file. Frames are saved
 * only after an initial delay, so tests that expect a save first wait until saving is enabled.
 * Focus events are passed on to AppState without that wait.
 */
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/app_state.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/shell/window_frame_saving.h"

#include <gtest/gtest.h>

#include <limits>

using namespace std::chrono_literals;

namespace {

// Answers from plain fields. Set them before sending an event, because the saver asks for the
// window's state when the event arrives.
class FakeWindow final : public WindowQueries {
public:
    QRectF currentBounds{100, 50, 1200, 800};
    bool maximized = false;
    bool minimized = false;
    QList<DisplayInfo> screens;
    QRectF bounds() override { return currentBounds; }
    bool isMaximized() override { return maximized; }
    bool isMinimized() override { return minimized; }
    QList<DisplayInfo> displays() override { return screens; }
};

class WindowFrameSavingTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        DisplayInfo screen;
        screen.size = QSizeF(1920, 1080);
        screen.isPrimary = true;
        // The saver was built together with the fixture, before this line, so it must ask for the
        // displays when it needs them and not at construction.
        window.screens = {screen};
    }
    // Sends an event once saving is on and waits for the update it may start.
    Settings afterEvent(const QString& name) {
        saver.onWindowEvent(name);
        pump(50ms);
        return container.read(appSettings);
    }

    // The order matters: the saver is given both objects above it, so it is built last and
    // destroyed first.
    ProviderContainer container;
    FakeWindow window;
    WindowFrameSaver saver{container, window, nullptr, 100ms};
};

TEST_F(WindowFrameSavingTest, NothingIsSavedInTheFirstMoments) {
    // First moments far longer than this test, however slow the machine.
    WindowFrameSaver early{container, window, nullptr, 60s};
    early.onWindowEvent(QStringLiteral("moved"));
    pump(20ms);
    EXPECT_FALSE(early.isSavingEnabled());
    EXPECT_EQ(container.read(appSettings).windowXPos, std::nullopt);
}

TEST_F(WindowFrameSavingTest, EndedMovesAndStateChangesSaveTheFrameDragsDoNot) {
    ASSERT_TRUE(waitUntil([&] { return saver.isSavingEnabled(); }));
    // These events come before the first save, while the position is still unset, so any save
    // would show.
    for (const char* during : {"move", "resize", "focus", "blur"}) {
        EXPECT_EQ(afterEvent(QString::fromLatin1(during)).windowXPos, std::nullopt) << during;
    }

    Settings saved = afterEvent(QStringLiteral("moved"));
    EXPECT_EQ(saved.windowXPos, 100.0);
    EXPECT_EQ(saved.windowYPos, 50.0);
    EXPECT_EQ(saved.windowWidth, 1200.0);
    EXPECT_EQ(saved.windowHeight, 800.0);
    EXPECT_EQ(saved.isMaximized, false);

    // Maximising keeps the frame to return to.
    window.maximized = true;
    // This size fits the display and would pass as an ordinary frame. Only the maximized flag
    // keeps the stored width at 1200.
    window.currentBounds = QRectF(0, 0, 1920, 1080);
    saved = afterEvent(QStringLiteral("maximize"));
    EXPECT_EQ(saved.isMaximized, true);
    EXPECT_EQ(saved.windowWidth, 1200.0);

    // A minimised window is never saved.
    window.maximized = false;
    window.minimized = true;
    // The whole save is skipped, the flag included: isMaximized stays true from the previous event
    // although the window now says false.
    window.currentBounds = QRectF(-32000, -32000, 160, 28);
    saved = afterEvent(QStringLiteral("minimize"));
    EXPECT_EQ(saved.windowXPos, 100.0);
    EXPECT_EQ(saved.isMaximized, true);

    window.minimized = false;
    window.currentBounds = QRectF(10, 20, 1100, 700);
    saved = afterEvent(QStringLiteral("restore"));
    EXPECT_EQ(saved.windowXPos, 10.0);
    EXPECT_EQ(saved.isMaximized, false);
    // The file may lag behind the settings in memory, so it is polled.
    EXPECT_TRUE(waitUntil([&] { return SettingsFileManager::instance().loadSync()->windowXPos == 10.0; }));
}

TEST_F(WindowFrameSavingTest, BadBoundsFromTheSystemAreNotSaved) {
    ASSERT_TRUE(waitUntil([&] { return saver.isSavingEnabled(); }));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero width, negative height, a width that isn't a number, and 2500 on a display 1920 wide.
    // Each is refused with one log line, hence the count of 4.
    for (const QRectF& bad : {QRectF(0, 0, 0, 600), QRectF(0, 0, 800, -1), QRectF(0, 0, nan, 600),
                              QRectF(0, 0, 2500, 800)}) {
        window.currentBounds = bad;
        EXPECT_EQ(afterEvent(QStringLiteral("resized")).windowWidth, std::nullopt);
    }
    EXPECT_EQ(countLogLines(QStringLiteral("Ignoring bad window bounds from the OS: ")), 4);
}

TEST_F(WindowFrameSavingTest, FocusAndBlurFollowTheWindow) {
    // Blur comes first because the state starts out focused, so only blur can show a change.
    saver.onWindowEvent(QStringLiteral("blur"));
    EXPECT_FALSE(container.read(AppState::isWindowFocused));
    saver.onWindowEvent(QStringLiteral("focus"));
    EXPECT_TRUE(container.read(AppState::isWindowFocused));
}

}  // namespace
