/*
 * Checks that the locale provider turns the stored language code into a QLocale and tells its
 * listeners when that value changes. The test changes settings through the notifier and compares
 * both the current value and the sequence of values told.
 */
#include "halyx/settings/app_locale_provider.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"

#include <gtest/gtest.h>

namespace {

class AppLocaleProviderTest : public SettingsFolderTest {};

}  // namespace

TEST_F(AppLocaleProviderTest, FollowsTheSettingsLanguageField) {
    ScopedContainer owned;
    ProviderContainer& container = *owned;
    auto& settings = container.notifier(appSettings);
    const auto setLocale = [&](std::optional<QString> locale) {
        // The returned task, which ends with the write to disk, is not awaited; the new state is
        // in force at once.
        settings.update([locale](const Settings& s) { return s.copyWith([&](Settings& n) { n.locale = locale; }); });
    };
    EXPECT_EQ(container.read(appLocaleProvider), std::nullopt);

    std::vector<std::optional<QLocale>> told;
    auto subscription = container.listen(appLocaleProvider, [&](const std::optional<QLocale>& locale) {
        told.push_back(locale);
    });

    setLocale(QStringLiteral("zh"));
    EXPECT_EQ(container.read(appLocaleProvider)->language(), QLocale::Chinese);
    // Another setting leaves the locale alone.
    settings.update([](const Settings& s) { return s.copyWith([](Settings& n) { n.debugMode = true; }); });
    // An empty code counts as no choice and gives the same result as an absent one.
    setLocale(QString());
    EXPECT_EQ(container.read(appLocaleProvider), std::nullopt);
    setLocale(QStringLiteral("en"));
    EXPECT_EQ(container.read(appLocaleProvider)->language(), QLocale::English);

    // Four updates give three tellings: Chinese, none, English. The debugMode change adds nothing.
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0]->language(), QLocale::Chinese);
    EXPECT_EQ(told[1], std::nullopt);
    EXPECT_EQ(told[2]->language(), QLocale::English);
}
