#include "l10n/app_localizations.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

namespace {

// Each test starts before the root has loaded a set, and leaves the default locale as found.
class AppLocalizationsTest : public ::testing::Test {
protected:
    void SetUp() override { AppLocalizationsSync::resetForTests(); }
    void TearDown() override {
        AppLocalizationsSync::resetForTests();
        QLocale::setDefault(savedDefault_);
    }

private:
    QLocale savedDefault_;
};

struct LookupCase {
    const char* locale;
    const char* expected;  // localeName of the set, or null when the lookup fails
};

}  // namespace

TEST_F(AppLocalizationsTest, LookupGoesByLanguageCodeOnly) {
    const LookupCase cases[] = {
        {"en", "en"}, {"en_GB", "en"}, {"zh", "zh"}, {"zh_CN", "zh"}, {"zh_TW", "zh"}, {"zh_Hant_HK", "zh"},
        {"de_DE", nullptr}, {"fr", nullptr}, {"C", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(SyncAppLocalizationsDelegate::isSupported(locale), c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(lookupAppLocalizations(locale).localeName().toStdString(), c.expected);
        } else {
            try {
                lookupAppLocalizations(locale);
                ADD_FAILURE() << "expected a failure";
            } catch (const UnsupportedLocaleException& error) {
                EXPECT_TRUE(error.message().contains(QStringLiteral("unsupported locale \"") + locale.name() + u'"'))
                    << error.message().toStdString();
            }
        }
    }
    EXPECT_TRUE(dynamic_cast<const AppLocalizationsZh*>(&lookupAppLocalizations(QLocale(QStringLiteral("zh_TW")))));
    EXPECT_TRUE(dynamic_cast<const AppLocalizationsEn*>(&lookupAppLocalizations(QLocale(QStringLiteral("en_US")))));
}

TEST_F(AppLocalizationsTest, TextsComeInTheSetsLanguage) {
    const auto& en = lookupAppLocalizations(QLocale(QLocale::English));
    const auto& zh = lookupAppLocalizations(QLocale(QLocale::Chinese));
    EXPECT_EQ(en.text("navigation.modManager.tooltip"_msg), QStringLiteral("Mod Manager"));
    EXPECT_EQ(zh.text("navigation.modManager.tooltip"_msg), QStringLiteral("模组管理器"));
    EXPECT_FALSE(en.isChinese());
    EXPECT_TRUE(zh.isChinese());
}

TEST_F(AppLocalizationsTest, AnUnknownIdShowsTheIdInsteadOfFailing) {
    const auto& zh = lookupAppLocalizations(QLocale(QLocale::Chinese));
    EXPECT_EQ(zh.text(MessageId("nowhere.defined")), QStringLiteral("nowhere.defined"));
}

TEST_F(AppLocalizationsTest, TheSettingsLanguageWinsOverTheSystems) {
    struct Case {
        std::optional<QString> setting;
        const char* system;
        const char* expected;
    };
    const Case cases[] = {
        {QStringLiteral("zh"), "de_DE", "zh"},     // chosen Chinese, whatever the system says
        {QStringLiteral("en"), "zh_CN", "en"},     // chosen English on a Chinese system
        {std::nullopt, "de_DE", "en"},             // none on a German system: English
        {QString(), "zh_TW", "zh"},                // empty follows the system, region ignored
        {std::nullopt, "en_AU", "en"},
        {QStringLiteral("fr"), "zh_CN", "en"},     // an unsupported choice falls back to English
        {QStringLiteral("zz-nonsense"), "zh", "en"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.value_or(QStringLiteral("<none>")).toStdString() + " on " + c.system);
        const QLocale resolved = resolveAppLocale(appLocaleFromSetting(c.setting), QLocale(QString::fromLatin1(c.system)));
        EXPECT_EQ(lookupAppLocalizations(resolved).localeName().toStdString(), c.expected);
    }
    EXPECT_FALSE(appLocaleFromSetting(std::nullopt));
    EXPECT_FALSE(appLocaleFromSetting(QString()));
    EXPECT_EQ(appLocaleFromSetting(QStringLiteral("zh"))->language(), QLocale::Chinese);
}

TEST_F(AppLocalizationsTest, ApplyingTheChosenLocaleReachesCodeOutsideTheInterface) {
    const QLocale german(QStringLiteral("de_DE"));
    const auto& active = applyAppLocale(appLocaleFromSetting(QStringLiteral("zh")), german);
    EXPECT_TRUE(active.isChinese());
    EXPECT_TRUE(AppLocalizationsSync::instance().isChinese());
    EXPECT_EQ(appText("navigation.settings.label"_msg), QStringLiteral("设置"));
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);  // dates and numbers follow the choice

    // A worker thread sees the same set.
    QFuture<bool> onWorker = QtConcurrent::run([] { return AppLocalizationsSync::instance().isChinese(); });
    EXPECT_TRUE(onWorker.result());

    // Back to "follow the system": the system's (German) formatting and the English set.
    const auto& back = applyAppLocale(appLocaleFromSetting(QString()), german);
    EXPECT_FALSE(back.isChinese());
    EXPECT_EQ(appText("navigation.settings.label"_msg), QStringLiteral("Settings"));
    EXPECT_EQ(QLocale().language(), QLocale::German);

    // And back to the system's own language when it is a supported one.
    applyAppLocale(std::nullopt, QLocale(QStringLiteral("zh_TW")));
    EXPECT_TRUE(AppLocalizationsSync::instance().isChinese());
}

TEST_F(AppLocalizationsTest, BeforeAnyLoadTheSystemsSetOrEnglishIsUsed) {
    const QLocale system = QLocale::system();
    const char* expected = SyncAppLocalizationsDelegate::isSupported(system) ? (system.language() == QLocale::Chinese ? "zh" : "en") : "en";
    EXPECT_EQ(AppLocalizationsSync::instance().localeName().toStdString(), expected);
}
