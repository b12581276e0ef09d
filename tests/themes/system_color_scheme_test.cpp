/*
 * Checks how the desktop's dark or light preference is found: a portal value is decoded, and where
 * it expresses no preference the window colour decides. The bus tests publish a fake portal on a
 * private session bus and let a watcher read it and follow its change signals. Replies and signals
 * arrive through the event loop, so the tests wait with runUntil before they look at the watcher's
 * state.
 */
#include "themes/system_color_scheme.h"

#include "support/private_session_bus.h"
#include "support/test_support.h"

#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Scheme = SystemColorScheme;

TEST(SystemColorSchemeTest, PortalValuesAndThePaletteFallbackDecide) {
    const QVariant dark = QVariant::fromValue(1u);
    // D-Bus values can arrive as a variant inside a variant, so decoding has to unwrap more than
    // one layer.
    const QVariant wrapped = QVariant::fromValue(QDBusVariant(QVariant::fromValue(2u)));
    const QVariant twice = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(0u)))));
    EXPECT_EQ(colorSchemeFromPortalValue(dark), Scheme::preferDark);
    EXPECT_EQ(colorSchemeFromPortalValue(wrapped), Scheme::preferLight);
    EXPECT_EQ(colorSchemeFromPortalValue(twice), Scheme::noPreference);
    // An unknown number gives nullopt, not noPreference. The string "1" is refused too, although
    // QVariant could convert it to a number: the type must match.
    EXPECT_EQ(colorSchemeFromPortalValue(QVariant::fromValue(3u)), std::nullopt);
    EXPECT_EQ(colorSchemeFromPortalValue(QVariant(QStringLiteral("1"))), std::nullopt);
    EXPECT_EQ(colorSchemeFromPortalValue(QVariant()), std::nullopt);

    const QColor darkWindow(0x20, 0x20, 0x24);
    const QColor lightWindow(0xEF, 0xEF, 0xEF);
    struct Case {
        std::optional<Scheme> portal;
        QColor window;
        bool dark;
    };
    const Case cases[] = {
        {Scheme::preferDark, lightWindow, true},    // the portal's word beats the palette
        {Scheme::preferLight, darkWindow, false},
        {Scheme::noPreference, darkWindow, true},   // no preference: the palette decides
        {Scheme::noPreference, lightWindow, false},
        {std::nullopt, darkWindow, true},           // no portal at all
        {std::nullopt, lightWindow, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(systemPrefersDark(c.portal, c.window), c.dark) << c.window.name().toStdString();
    }
}

TEST_F(PrivateBusTest, ThePortalsAnswerAndItsChangesAreFollowed) {
    FakePortalSettings portal;
    publish(&portal);
    SystemColorSchemeWatcher watcher(*clientBus_);
    QList<std::optional<Scheme>> changes;
    // Connected after construction, yet the list below starts with preferDark: the first answer is
    // announced later, from the event loop, and so is not missed.
    QObject::connect(&watcher, &SystemColorSchemeWatcher::changed, &watcher,
                     [&changes](std::optional<Scheme> scheme) { changes << scheme; });
    // hasAnswered separates "still waiting" from "answered with nothing", which portalPreference
    // alone cannot, being nullopt in both cases.
    ASSERT_TRUE(runUntil([&] { return watcher.hasAnswered(); }));
    EXPECT_EQ(watcher.portalPreference(), Scheme::preferDark);
    EXPECT_EQ(portal.reads, 1);

    // Another setting of the same namespace changes nothing; the colour scheme does.
    // The bus learns of the watcher's interest asynchronously: a change is announced until
    // it is heard (a repeated value is no change).
    const auto heard = [&](const QString& key, uint value, Scheme expected,
                           std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        // The condition itself sends the signal, so the change is announced again at each check
        // until the watcher reports the expected scheme.
        return runUntil(
            [&] {
                announce(QStringLiteral("org.freedesktop.appearance"), key, value);
                return watcher.portalPreference() == expected;
            },
            limit);
    };
    // This wait is meant to run out, hence the short limit. The value 2 would mean preferLight if
    // the key were ignored.
    EXPECT_FALSE(heard(QStringLiteral("accent-color"), 2, Scheme::preferLight, std::chrono::milliseconds(300)));
    ASSERT_TRUE(heard(QStringLiteral("color-scheme"), 2, Scheme::preferLight));
    ASSERT_TRUE(heard(QStringLiteral("color-scheme"), 0, Scheme::noPreference));
    // Three entries despite the repeated announcements: a value equal to the current one must not
    // emit changed.
    const QList<std::optional<Scheme>> expected{Scheme::preferDark, Scheme::preferLight, Scheme::noPreference};
    EXPECT_EQ(changes, expected);
}

TEST_F(PrivateBusTest, AnOlderPortalIsReadWithReadAndNoPortalLeavesThePalette) {
    {
        OldFakePortalSettings portal;
        publish(&portal);
        SystemColorSchemeWatcher watcher(*clientBus_);
        ASSERT_TRUE(runUntil([&] { return watcher.hasAnswered(); }));
        EXPECT_EQ(watcher.portalPreference(), Scheme::preferLight);
        // Both the object and the service name are withdrawn, so that the next watcher on this bus
        // finds no portal.
        portalBus_->unregisterObject(QLatin1String(SystemColorSchemeWatcher::portalPath));
        portalBus_->unregisterService(QLatin1String(SystemColorSchemeWatcher::portalService));
    }
    SystemColorSchemeWatcher watcher(*clientBus_);
    // A missing portal must also end in an answer; otherwise this wait would time out.
    ASSERT_TRUE(runUntil([&] { return watcher.hasAnswered(); }));
    EXPECT_EQ(watcher.portalPreference(), std::nullopt);
    EXPECT_TRUE(systemPrefersDark(watcher.portalPreference(), QColor(Qt::black)));
}

}  // namespace
