#include "window_theme_hint.h"

#include "support/private_session_bus.h"
#include "support/test_support.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using FrameRequests = QList<bool>;

class DarkModeFollowerTest : public PrivateBusTest {
protected:
    void TearDown() override {
        QApplication::setPalette(QPalette());
        PrivateBusTest::TearDown();
    }

    // Follows with the test's bus, noting on which thread the bus was asked for and each
    // request for the frame.
    void follow(QWidget& window) {
        followSystemDarkMode(&window, {.bus =
                                           [this] {
                                               busThread_ = std::this_thread::get_id();
                                               return *clientBus_;
                                           },
                                       .askFrame = [this](QWidget*, bool dark) { requests_ << dark; }});
    }

    std::atomic<std::thread::id> busThread_{};
    FrameRequests requests_;
};

// The frame follows the palette from the moment the window is made, and the portal's word once
// the bus, connected on a worker, has it, then every change of it after the start; a request is
// repeated only when the answer changes.
TEST_F(DarkModeFollowerTest, TheFrameFollowsThePaletteThenThePortalAndItsLaterChanges) {
    FakePortalSettings portal;
    portal.colorScheme = 1;
    publish(&portal);
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    QApplication::setPalette(light);

    QWidget window;
    follow(window);
    window.show();
    ASSERT_FALSE(requests_.isEmpty());
    EXPECT_EQ(requests_.first(), false);

    ASSERT_TRUE(runUntil([&] { return requests_.endsWith(true); }));
    EXPECT_NE(busThread_.load(), std::this_thread::get_id());
    EXPECT_EQ(requests_, (FrameRequests{false, true}));

    // A palette change that changes nothing while the portal has spoken asks nothing again.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
    QApplication::setPalette(dark);
    EXPECT_EQ(requests_, (FrameRequests{false, true}));

    // The bus learns of the follower's interest asynchronously: the change is announced until
    // it is heard.
    ASSERT_TRUE(runUntil([&] {
        announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
        return requests_.endsWith(false);
    }));
    EXPECT_EQ(requests_, (FrameRequests{false, true, false}));

    // No preference: the palette decides again.
    ASSERT_TRUE(runUntil([&] {
        announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 0);
        return requests_.endsWith(true);
    }));
    EXPECT_EQ(requests_, (FrameRequests{false, true, false, true}));
}

}  // namespace
