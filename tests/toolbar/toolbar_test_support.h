#pragma once

// A settings folder of the test's own, and shell actions that record what the buttons ask for.

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/app_state.h"
#include "themes/theme_manager.h"
#include "halyx/settings/settings_test_support.h"
#include "toolbar/shell_actions.h"

#include <QStringList>

class RecordingShellActions final : public ShellActions {
public:
    QStringList calls;
    void showAboutDialog(QWidget*, const QString& appName) override { calls << QStringLiteral("about:") + appName; }
    void showChangelogDialog(ProviderContainer&, QWidget*, const Version& version) override {
        calls << QStringLiteral("changelog:") + version.toString();
    }
    void showChatbotDialog(QWidget*) override { calls << QStringLiteral("chatbot"); }
    QString prepareBugReport(QWidget*) override {
        calls << QStringLiteral("prepareBugReport");
        return QStringLiteral("event-1");
    }
    void showBugReportForm(QWidget*, const QString& eventId) override { calls << QStringLiteral("form:") + eventId; }
    void openUrl(const QString& url) override { calls << QStringLiteral("open:") + url; }
};

class ToolbarTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        auto recording = std::make_unique<RecordingShellActions>();
        actions = recording.get();
        previous_ = ShellActions::setInstance(std::move(recording));
    }

    // The bars read the theme, which loads in the background: the loading must end before the
    // container goes.
    static void waitForThemes(ProviderContainer& container) {
        (void)container.read(AppState::themeData);
        ASSERT_TRUE(waitUntil([&] { return !container.read(AppState::themeData).isLoading(); }));
    }
    void TearDown() override {
        // A settings change may have started new loads; the state's own async work (themes,
        // enabled mods) must not outlive the container.
        waitForThemes(container);
        pump(std::chrono::milliseconds(200));
        retireDrained(std::move(ownedContainer));
        ShellActions::setInstance(std::move(previous_));
        SettingsFolderTest::TearDown();
    }

    void storeSettings(const std::function<void(Settings&)>& change) {
        Settings settings;
        change(settings);
        SettingsFileManager(configFolder()).writeSync(settings);
    }
    void changeSettingsNow(const std::function<void(Settings&)>& change) {
        waitForTask(container.notifier(appSettings).update([change](const Settings& s) { return s.copyWith(change); }));
    }

    // Given up as the application gives it up (TearDown), before the folders go.
    std::unique_ptr<ProviderContainer> ownedContainer = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *ownedContainer;
    RecordingShellActions* actions = nullptr;

private:
    std::unique_ptr<ShellActions> previous_;
};
