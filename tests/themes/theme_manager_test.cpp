/*
 * Runs the theme manager on settings and theme files in a temporary folder and checks what it
 * publishes, what it stores and what it leaves alone. A test first writes the files and then asks
 * a ProviderContainer for the theme state, which is built from them; the order matters because the
 * container reads what is there at that moment. Switching goes the other way, from the published
 * state to the settings file. A second container stands in for the next start of the program.
 */
#include "themes/theme_manager.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class ThemeManagerTest : public SettingsFolderTest {
protected:
    // A stored record with a game folder, so that loading the settings derives nothing.
    Settings storeSettings(const std::function<void(Settings&)>& change = {}) {
        QDir().mkpath(path(QStringLiteral("game")));
        Settings settings;
        settings.gameDir = path(QStringLiteral("game"));
        settings.gameCoreDir = settings.gameDir;
        settings.modsDir = path(QStringLiteral("game/mods"));
        // The change runs after the folders are filled in, so a test can override them as well.
        // The check is needed because calling an empty std::function throws.
        if (change) change(settings);
        // The write is finished when this returns, so a container asked afterwards finds the
        // record on disk.
        SettingsFileManager(configFolder()).writeSync(settings);
        return settings;
    }
    // Reads the settings from the disk and not from a container, which proves that a change was
    // really saved. If the file cannot be opened, the result is a default Json.
    Json storedJson() const {
        QFile file(settingsFile());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return Json::parse(file.readAll().toStdString());
    }
    // The caller passes only the inner object: {"mine": ...} is stored as {"themes": {"mine":
    // ...}}. Each call replaces the whole file, so an entry left out of the next call counts as
    // deleted by the user.
    void storeUserThemes(const QByteArray& themesObject) {
        writeFile(QStringLiteral("config/halyx_themes-v1.json"), "{\"themes\": " + themesObject + "}");
    }
    // Waits for the provider's future, so the result is a finished state even when the build has
    // only just been started.
    ThemeState themeState(ProviderContainer& in) { return waitForTask(in.future(AppState::themeData)); }

    ProviderContainer container;
};

const QString fallbackId = QString::fromLatin1(starsectorHalyxThemeId);

TEST_F(ThemeManagerTest, AMissingOrUnknownThemeKeyFallsBackAndLeavesTheSettingsAsTheyWere) {
    // No key at all, an empty key and the key of a theme that is gone must all end at the same
    // fallback.
    const std::optional<QString> keys[] = {std::nullopt, QStringLiteral(""), QStringLiteral("RemovedTheme")};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.value_or(QStringLiteral("(absent)")).toStdString());
        const Settings stored = storeSettings([&](Settings& s) {
            s.themeKey = key;
            s.showChangelogNextLaunch = false;
        });
        // A container of its own for each round makes the state be built from the key just stored,
        // not carried over from the round before.
        ProviderContainer local;
        const ThemeState state = themeState(local);
        EXPECT_EQ(state.currentTheme.id, fallbackId);
        EXPECT_EQ(state.themeData, convertToThemeData(state.currentTheme, AppFont::roboto));
        EXPECT_TRUE(state.availableThemes.contains(QStringLiteral("Hegemony")));
        // The stale key is kept until the next switch, and nothing else was reset.
        EXPECT_EQ(local.read(appSettings), stored);
    }
}

// The counterpart of the fallback test: a key found among the available themes decides the active
// one, with no switch needed.
TEST_F(ThemeManagerTest, AStoredKeyOfAKnownThemeOpensWithThatTheme) {
    storeSettings([](Settings& s) { s.themeKey = QStringLiteral("Hegemony"); });
    const ThemeState state = themeState(container);
    EXPECT_EQ(state.currentTheme.id, QStringLiteral("Hegemony"));
    EXPECT_EQ(state.themeData, convertToThemeData(*state.availableThemes.find(QStringLiteral("Hegemony"))));
}

TEST_F(ThemeManagerTest, SwitchingPublishesAtOnceWritesThemeKeyAndTheNextStartOpensWithIt) {
    storeSettings();
    const ThemeState before = themeState(container);
    ASSERT_EQ(before.currentTheme.id, fallbackId);
    const HalyxTheme target = *before.availableThemes.find(QStringLiteral("Hegemony"));

    // A QCoro task starts running when it is called and goes on to its first suspension. Holding
    // it here without waiting makes it possible to look at the state in between; it is waited for
    // further down.
    QCoro::Task<> switching = container.notifier(AppState::themeData).switchThemes(target);
    // The new state is there before the settings are written.
    const AsyncValue<ThemeState>& immediate = container.read(AppState::themeData);
    ASSERT_NE(immediate.valueOrNull(), nullptr);
    EXPECT_EQ(immediate.valueOrNull()->currentTheme, target);
    EXPECT_EQ(immediate.valueOrNull()->themeData, convertToThemeData(target));

    waitForTask(std::move(switching));
    // Once the task is finished, the key must be both in the settings held in memory and in the
    // file. The next start depends on the file.
    EXPECT_EQ(container.read(appSettings).themeKey, QStringLiteral("Hegemony"));
    EXPECT_EQ(storedJson().value("themeKey", ""), "Hegemony");
    EXPECT_EQ(countLogLines(QStringLiteral("Changed theme: Hegemony.")), 1);
    // The rebuild that the key's change runs keeps the same theme.
    EXPECT_EQ(themeState(container).currentTheme, target);
    EXPECT_TRUE(toString(themeState(container))
                    .startsWith(QStringLiteral("ThemeState(currentTheme: HalyxTheme{id: Hegemony")));

    // Drops the shared settings manager before the second container is made, so that the next
    // start has to take the key from the file.
    SettingsFileManager::resetInstanceForTests();
    ProviderContainer nextStart;
    EXPECT_EQ(themeState(nextStart).currentTheme.id, QStringLiteral("Hegemony"));
}

// Takes one user theme through its life: switched to, edited on disk, then deleted. The manager
// notices the file changes when reloadThemes is called.
TEST_F(ThemeManagerTest, ReloadingUserThemesKeepsTheActiveIdAndFallsBackWhenItIsGone) {
    storeSettings();
    storeUserThemes(R"({"mine": {"displayName": "Mine", "primary": "#102030", "surfaceContainer": "#202020"}})");
    const ThemeState first = themeState(container);
    // The pointer leads into the list held by first, so first has to stay alive and unchanged
    // while it is used.
    const HalyxTheme* mine = first.availableThemes.find(QStringLiteral("user:mine"));
    ASSERT_NE(mine, nullptr);
    auto& manager = container.notifier(AppState::themeData);
    waitForTask(manager.switchThemes(*mine));
    ASSERT_EQ(themeState(container).currentTheme.id, QStringLiteral("user:mine"));

    // Edited in place: the active theme is the edited one, by its id.
    storeUserThemes(R"({"mine": {"displayName": "Mine", "primary": "#C04000", "surfaceContainer": "#202020"},
                        "other": {"primary": "#00FF00", "surfaceContainer": "#101010"},
                        "broken": {"primary": "not a colour", "surfaceContainer": "#101010"}})");
    // Of the three entries, "mine" and "other" load, and "broken" becomes the single problem
    // because its primary is no colour.
    const ReloadedThemes reloaded = waitForTask(manager.reloadThemes());
    EXPECT_EQ(reloaded.themes.size(), 2);
    EXPECT_EQ(reloaded.problems.size(), 1);
    // A plain read is enough here: the new state is already published when the reload task ends.
    const ThemeState edited = *container.read(AppState::themeData).valueOrNull();
    EXPECT_EQ(edited.currentTheme.id, QStringLiteral("user:mine"));
    EXPECT_EQ(edited.currentTheme.primary, QColor(0xC0, 0x40, 0x00));
    EXPECT_EQ(edited.themeData, convertToThemeData(edited.currentTheme));
    EXPECT_TRUE(edited.availableThemes.contains(QStringLiteral("user:other")));

    // Removed: the fallback takes over; the stored key waits for the next switch.
    storeUserThemes(R"({"other": {"primary": "#00FF00", "surfaceContainer": "#101010"}})");
    waitForTask(manager.reloadThemes());
    const ThemeState removed = *container.read(AppState::themeData).valueOrNull();
    EXPECT_EQ(removed.currentTheme.id, fallbackId);
    EXPECT_FALSE(removed.availableThemes.contains(QStringLiteral("user:mine")));
    // Keeping the key means that the theme can become active again if the user puts the entry back
    // before switching to another one.
    EXPECT_EQ(container.read(appSettings).themeKey, QStringLiteral("user:mine"));
}

TEST_F(ThemeManagerTest, UnknownStoredModifierValuesReadAsDefaultsOneByOne) {
    // The modifiers are put in as raw JSON values, since a typed ThemeModifiers could not hold
    // names that do not exist.
    const Settings stored = storeSettings([](Settings& s) {
        s.themeKey = QStringLiteral("Hegemony");
        s.themeModifiers["font"] = "papyrus";
        s.themeModifiers["backgroundStyle"] = "snow";
        s.themeModifiers["appIconOverride"] = "hegemony";
        s.themeModifiers["enableGlitter"] = true;
    });
    const ThemeModifiers modifiers = container.read(themeModifiersProvider);
    // "papyrus" and "snow" match no member and give Roboto and motes, while the two good values
    // beside them survive.
    EXPECT_EQ(modifiers.font, AppFont::roboto);
    EXPECT_EQ(modifiers.backgroundStyle, BackgroundStyle::motes);
    EXPECT_EQ(modifiers.appIconOverride, AppIconOverride::hegemony);
    EXPECT_EQ(modifiers.enableGlitter, true);
    EXPECT_EQ(themeState(container).currentTheme.id, QStringLiteral("Hegemony"));
    // Reading must not write the defaults back: the unknown names stay in the settings as they
    // were stored.
    EXPECT_EQ(container.read(appSettings), stored);
}

TEST_F(ThemeManagerTest, ChangingModifiersStoresThemAndAFontChangeRebuildsTheThemeData) {
    storeSettings([](Settings& s) { s.themeKey = QStringLiteral("Hegemony"); });
    const ThemeState before = themeState(container);
    auto& manager = container.notifier(AppState::themeData);
    EXPECT_EQ(manager.appFont(), AppFont::roboto);

    // The callback edits the current modifiers in place, so members it does not touch keep their
    // values. The task returns the record after the change.
    const ThemeModifiers changed = waitForTask(updateThemeModifiers(container, [](ThemeModifiers& m) {
        m.font = AppFont::inter;
        m.backgroundStyle = BackgroundStyle::aurora;
        m.glitterThemeKey = QStringLiteral("Pride");
    }));
    EXPECT_EQ(changed.font, AppFont::inter);
    EXPECT_EQ(container.read(themeModifiersProvider), changed);
    const Json storedModifiers = storedJson()["themeModifiers"];
    EXPECT_EQ(storedModifiers["font"], "inter");
    EXPECT_EQ(storedModifiers["backgroundStyle"], "aurora");
    EXPECT_EQ(storedModifiers["glitterThemeKey"], "Pride");

    // The font is part of the conversion, so a new font needs new theme data although the theme
    // itself is the same. The text theme is where the difference shows.
    const ThemeState after = themeState(container);
    EXPECT_EQ(manager.appFont(), AppFont::inter);
    EXPECT_EQ(currentAppFont(), AppFont::inter);
    EXPECT_EQ(after.currentTheme, before.currentTheme);
    EXPECT_EQ(after.themeData, convertToThemeData(after.currentTheme, AppFont::inter));
    EXPECT_NE(after.themeData.textTheme, before.themeData.textTheme);

    // Setting the optional members back to absent.
    const ThemeModifiers cleared = waitForTask(updateThemeModifiers(container, [](ThemeModifiers& m) {
        m.glitterThemeKey.reset();
        m.font = AppFont::roboto;
    }));
    EXPECT_FALSE(cleared.glitterThemeKey.has_value());
    EXPECT_TRUE(storedJson()["themeModifiers"]["glitterThemeKey"].is_null());
    // The members not named keep their values.
    EXPECT_EQ(cleared.backgroundStyle, BackgroundStyle::aurora);
    // The current font is held outside the container, so it would otherwise stay changed for the
    // tests that run after this one.
    setCurrentAppFont(AppFont::roboto);
}

}  // namespace
