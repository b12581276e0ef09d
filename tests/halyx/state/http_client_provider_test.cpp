/*
 * Takes one provider container through a run of settings edits and checks when the HTTP client it
 * hands out is replaced and when it is kept. Edits build on each other, since each one is applied
 * to the settings left by the one before.
 */
#include "halyx/state/http_client_provider.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

class HttpClientProviderTest : public SettingsFolderTest {};

TEST_F(HttpClientProviderTest, ANewClientOnlyWhenOneOfItsTwoSettingsChanges) {
    ScopedContainer owned;
    ProviderContainer& container = *owned;
    const std::shared_ptr<HalyxHttpClient> first = container.read(halyxHttpClient);
    EXPECT_EQ(first->maxConcurrentRequests(), 20);
    EXPECT_FALSE(first->allowSelfSignedCertificates());
    EXPECT_EQ(first->timings().idleTimeout, 30s);

    auto& settings = container.notifier(appSettings);
    const auto change = [&](std::function<void(Settings&)> edit) {
        settings.update([edit](const Settings& current) { return current.copyWith(edit); });
    };
    change([](Settings& s) { s.debugMode = true; });
    // This compares pointers: debugMode is not among the client's settings, so the very same
    // shared client must come back, not an equal new one.
    EXPECT_EQ(container.read(halyxHttpClient), first);

    change([](Settings& s) { s.maxHttpRequestsAtOnce = 5; });
    const std::shared_ptr<HalyxHttpClient> second = container.read(halyxHttpClient);
    EXPECT_NE(second, first);
    // The client is built from the settings at the time of the read, so the new limit needs no
    // call on the client itself.
    EXPECT_EQ(second->maxConcurrentRequests(), 5);

    change([](Settings& s) { s.allowInsecureConnections = true; });
    EXPECT_TRUE(container.read(halyxHttpClient)->allowSelfSignedCertificates());

    // A stored limit below one still lets requests start.
    change([](Settings& s) { s.maxHttpRequestsAtOnce = 0; });
    EXPECT_EQ(container.read(halyxHttpClient)->maxConcurrentRequests(), 1);
}
