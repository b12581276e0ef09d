/*
 * Runs the debug section of the settings page and its diagnostics card inside a test window, with
 * a container, a local server and a mods folder supplied by the fixture. A test usually finds a
 * control by its object name, clicks it and then looks for the outcome in the settings, the files,
 * the log lines, a notice, a dialog or a toast. Work that finishes later is awaited with runUntil,
 * whereas outcomes checked right after a click must already be there when it returns. Anything a
 * section reads while it is being built, such as the companion mod manager or the language, has to
 * be set before showSection is called.
 */
#include "halyx/settings/ui/settings_debug_section.h"

#include "companion_mod/companion_mod_manager.h"
#include "halyx/downloads/ui/mod_download_toast.h"
#include "halyx/self_update/ui/self_update_toast.h"
#include "halyx/settings/ui/diagnostics_card.h"
#include "halyx/settings/ui/mod_compatibility_filter_widget.h"
#include "halyx/settings/ui/settings_debug_test_support.h"
#include "halyx/settings/ui/settings_page_parts.h"
#include "utils/logging/logging_setup.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/controls_test_support.h"
#include "widgets/controls/dropdowns.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/toast_displayer.h"
#include "widgets/tooltip/tooltip_test_support.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class SettingsDebugSectionTest : public SettingsDebugFixture {
protected:
    // The window is handed over as the owner, so a test need not delete the section. Each call
    // adds another one beside those already there; a test that wants a single section at a time
    // deletes the earlier one itself.
    SettingsDebugSection* showSection() {
        auto* section = new SettingsDebugSection(*container, window.get());
        section->resize(1200, 2400);
        section->show();
        return section;
    }
    QPushButton* buttonNamed(QWidget* section, const char* name) {
        auto* button = section->findChild<QPushButton*>(QLatin1String(name));
        // A missing button is recorded as a failure but null is still returned, because the fatal
        // ASSERT macros work only in functions returning void. A caller that clicks the result
        // directly relies on the name being right.
        EXPECT_NE(button, nullptr) << name;
        return button;
    }
    // The settings file's keys whose values differ.
    static QStringList changedKeys(const Settings& before, const Settings& after) {
        QStringList keys;
        const Json a = toJson(before);
        const Json b = toJson(after);
        // The first pass finds keys that are new or changed in b, the second those that only a
        // has, so a key is listed once at most. With a = {x: 1, y: 2} and b = {x: 1, z: 3}, the
        // first pass adds z, the second adds y, and x is left out.
        for (auto it = b.begin(); it != b.end(); ++it) {
            // The contains test comes first so that at() is never asked for a key that a lacks.
            if (!a.contains(it.key()) || a.at(it.key()) != it.value()) keys << fromStd(it.key());
        }
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!b.contains(it.key())) keys << fromStd(it.key());
        }
        return keys;
    }
};

TEST_F(SettingsDebugSectionTest, EachSwitchWritesOnlyItsOwnSetting) {
    start();
    SettingsDebugSection* section = showSection();
    // Each name serves twice: as the object name of the checkbox and as the key that its setting
    // has in the JSON form.
    const char* switches[] = {"debugMode", "allowInsecureConnections", "showEngineTrails", "forceShowAprilFools2026"};
    for (const char* name : switches) {
        SCOPED_TRACE(name);
        auto* box = section->findChild<CheckboxWithLabel*>(QLatin1String(name));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->value(), false);
        // Read again in every round, because the switches of earlier rounds stay on and would
        // otherwise count as changes.
        const Settings before = container->read(appSettings);
        // The click goes to the label and not to the box, so the text beside a checkbox has to
        // toggle it too.
        controlsClick(box->findChild<QLabel*>());
        ASSERT_TRUE(runUntil([&] { return !(container->read(appSettings) == before); }));
        EXPECT_EQ(changedKeys(before, container->read(appSettings)), QStringList{QLatin1String(name)});
        EXPECT_EQ(box->value(), true);
    }
    // A change from elsewhere shows at once.
    waitForTask(container->notifier(appSettings).update([](const Settings& settings) {
        // This setting is optional: with no value it is neither on nor off by choice, and the box
        // has to show that as unchecked.
        return settings.copyWith([](Settings& s) { s.forceShowAprilFools2026 = std::nullopt; });
    }));
    EXPECT_EQ(section->findChild<CheckboxWithLabel*>(QStringLiteral("forceShowAprilFools2026"))->value(), false);
}

TEST_F(SettingsDebugSectionTest, TheLoggingLevelsChangeTheRunsSettingsOnly) {
    SettingsDebugSection* section = showSection();
    auto* file = section->findChild<HalyxDropdownMenu<LogLevel>*>(QStringLiteral("fileLevel"));
    auto* console = section->findChild<HalyxDropdownMenu<LogLevel>*>(QStringLiteral("consoleLevel"));
    ASSERT_TRUE(file && console);
    EXPECT_EQ(file->count(), 6);
    EXPECT_EQ(file->itemText(0), QStringLiteral("trace"));
    EXPECT_EQ(file->itemText(5), QStringLiteral("fatal"));
    EXPECT_EQ(file->selected(), loggingSettings().fileLoggingLevel);
    const Settings before = container->read(appSettings);
    // Emitting activated stands in for a user's pick, which setting the current index from code
    // would not do. Index 0 is trace, so index 1 must set debug.
    emit file->activated(1);
    ASSERT_TRUE(runUntil([] { return loggingSettings().fileLoggingLevel == LogLevel::debug; }));
    // The whole record is compared, so a level that leaked into any stored setting would show up
    // here.
    EXPECT_EQ(container->read(appSettings), before);
}

TEST_F(SettingsDebugSectionTest, TheForumLineReadsTheCacheTimeAndTheBundle) {
    SettingsDebugSection* first = showSection();
    // Waits until the request for the bundle has arrived, so that it is already counted when the
    // number of requests is compared further down.
    ASSERT_TRUE(runUntil([&] { return server.requestCount(QStringLiteral("/forum-data-bundle.json")) >= 1; }));
    EXPECT_EQ(first->forumStatusText(), QStringLiteral("Not cached"));
    // Removed before the cache files are written, so that the status read later comes from a
    // section built on the new state.
    delete first;

    const CachedJsonFetcher fetcher = container->read(forumDataFetcherProvider);
    // QFile creates a file but not its folder, so the folder has to exist before the open below.
    QDir().mkpath(QFileInfo(fetcher.cacheFilePath()).absolutePath());
    QByteArray thread = R"({"topicId": 1, "title": "A", "inModIndex": true, "isArchivedModIndex": false, "author": "x",
        "replies": 0, "views": 1, "topicUrl": "https://127.0.0.1/t", "isWip": false})";
    // The same topic is put in twice, and the expected "2 entries" counts both: the status gives
    // the length of the index, not the number of different topics.
    const QByteArray bundle = R"({"updatedAt": "2026-02-01T10:20:30Z", "index": [)" + thread + ", " + thread + "]}";
    QFile cache(fetcher.cacheFilePath());
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.write(bundle);
    cache.close();
    QFile meta(fetcher.metaFilePath());
    ASSERT_TRUE(meta.open(QIODevice::WriteOnly));
    // Two and a half hours are 7200 + 1800 = 9000 seconds, shown as "2h" because the hours are
    // cut, not rounded up. The half hour in between keeps the text the same however slowly the
    // test runs.
    const QDateTime written = QDateTime::currentDateTime().addSecs(-(2 * 3600 + 30 * 60));
    meta.write("{\"cachedAt\": \"" + written.toString(Qt::ISODateWithMs).toUtf8() + "\"}");
    meta.close();
    // The provider still holds the result from before the files existed; invalidating it makes the
    // next section load again and find them.
    container->invalidate(forumDataProvider);

    SettingsDebugSection* second = showSection();
    ASSERT_TRUE(runUntil([&] { return second->forumStatusText() == QStringLiteral("Cached 2h ago, 2 entries"); }))
        << second->forumStatusText().toStdString();
    // Still the one request of the first section, so the second took its data from the files.
    EXPECT_EQ(server.requestCount(QStringLiteral("/forum-data-bundle.json")), 1);

    buttonNamed(second, "forumClearCache")->click();
    EXPECT_FALSE(QFile::exists(fetcher.cacheFilePath()));
    EXPECT_FALSE(QFile::exists(fetcher.metaFilePath()));
    EXPECT_EQ(noticeText(), QStringLiteral("Forum data cache cleared."));
    // Only the beginning is compared; whatever the status adds after it is left open.
    EXPECT_TRUE(second->forumStatusText().startsWith(QStringLiteral("Not cached")));
}

TEST_F(SettingsDebugSectionTest, TheForumRefreshReportsAFailureWithoutACache) {
    SettingsDebugSection* section = showSection();
    buttonNamed(section, "forumRefresh")->click();
    ASSERT_TRUE(runUntil([&] { return noticeText().has_value(); }));
    // The reason after the prefix is left open, so the test does not depend on the wording of a
    // network error.
    EXPECT_TRUE(noticeText()->startsWith(QStringLiteral("Refresh failed: "))) << noticeText()->toStdString();
}

TEST_F(SettingsDebugSectionTest, WithoutTheGameFolderTheVmparamsListIsEmptyAndNoModHasAnAddress) {
    SettingsDebugSection* section = showSection();
    buttonNamed(section, "showVmparams")->click();
    ASSERT_TRUE(runUntil([&] { return dialogShowing(QStringLiteral("Detected (0):")) != nullptr; }));
    for (QLabel* label : dialogShowing(QStringLiteral("Detected"))->findChildren<QLabel*>()) {
        // The dialog shows its text as rich text with the line breaks as breaks.
        if (label->text().contains(QStringLiteral("Detected"))) {
            // Trimmed because the heading may be followed by line breaks even when no entry comes
            // after it.
            EXPECT_EQ(QTextDocumentFragment::fromHtml(label->text()).toPlainText().trimmed(),
                      QStringLiteral("Detected (0):"));
        }
    }
    buttonNamed(section, "testNotificationGrouping")->click();
    EXPECT_EQ(noticeText(), QStringLiteral("No mods with download URLs found for testing"));
    EXPECT_TRUE(container->read(downloadManager).isEmpty());
}

TEST_F(SettingsDebugSectionTest, TheModAddedToastShowsMagicLibsDownloadToast) {
    addVariant(QStringLiteral("MagicLib"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("MagicLib"), QStringLiteral("1.4.0")));
    start();
    // The click has to wait until the mods are read, or the button would have no MagicLib to work
    // with.
    ASSERT_TRUE(runUntil([&] { return !container->read(ModState::mods).isEmpty(); }));
    SettingsDebugSection* section = showSection();
    buttonNamed(section, "modAddedToast")->click();
    EXPECT_TRUE(runUntil([&] {
        for (QWidget* toast : ToastDisplayer::of(window.get())->toasts()) {
            // The displayer returns plain widgets of differing classes, so the cast picks out the
            // download toast.
            if (qobject_cast<ModDownloadToast*>(toast)) return true;
        }
        return false;
    }));
}

TEST_F(SettingsDebugSectionTest, WipeSettingsAsksFirstAndCancelKeepsEverything) {
    start();
    // A changed value to recognize the settings by: debugMode starts as false, so a wipe would be
    // visible as its return to false.
    waitForTask(container->notifier(appSettings).update([](const Settings& settings) {
        return settings.copyWith([](Settings& s) { s.debugMode = true; });
    }));
    SettingsDebugSection* section = showSection();
    buttonNamed(section, "wipeSettings")->click();
    QDialog* dialog = nullptr;
    // The assignment inside the condition is intended: it keeps the dialog that was found, and the
    // pointer itself ends the wait once it is not null.
    ASSERT_TRUE(runUntil([&] { return (dialog = dialogShowing(QStringLiteral("This will wipe Halyx's settings."))); }));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Are you sure?"));
    QPushButton* cancel = nullptr;
    QPushButton* wipe = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Cancel")) cancel = button;
        if (button->text() == QStringLiteral("Wipe Settings")) wipe = button;
    }
    ASSERT_TRUE(cancel && wipe);
    cancel->click();
    // That something does not happen cannot be awaited by a condition, so the event loop gets 100
    // ms in which a wrongly started wipe could take effect.
    runFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(container->read(appSettings).debugMode);
}

TEST_F(SettingsDebugSectionTest, ReopeningTheOnboardingHandsTheSectionToTheRootsReopener) {
    start();
    SettingsDebugSection* section = showSection();
    // The reopener is shared by the whole process. It is copied here and put back at the end,
    // since the lambda set below refers to a local list that is gone after the test.
    const std::function<void(QWidget*)> previous = onboardingReopener();
    QList<QWidget*> handed;
    onboardingReopener() = [&handed](QWidget* from) { handed << from; };
    buttonNamed(section, "reopenOnboarding")->click();
    EXPECT_EQ(handed, QList<QWidget*>{section});

    // Without a root to open it, the button does nothing.
    onboardingReopener() = nullptr;
    buttonNamed(section, "reopenOnboarding")->click();
    EXPECT_EQ(handed.size(), 1);
    onboardingReopener() = previous;
}

TEST_F(SettingsDebugSectionTest, TheSettingsPageGetsTheRealParts) {
    // The create functions return plain QWidget pointers, so the casts are what shows which class
    // was really built.
    QWidget* section = createSettingsDebugSection(*container, window.get());
    EXPECT_NE(qobject_cast<SettingsDebugSection*>(section), nullptr);
    QWidget* check = createCheckForUpdatesButton(*container, window.get());
    EXPECT_EQ(qobject_cast<QPushButton*>(check)->text(), QStringLiteral("Check for update"));
    QWidget* link = createLinkRegistrationButton(*container, window.get());
    EXPECT_EQ(qobject_cast<QPushButton*>(link)->text(), QStringLiteral("Enable 'Open with Halyx'"));
    // The query of the link button ends before the test does.
    runUntil([&] { return qobject_cast<QPushButton*>(link)->isEnabled(); }, std::chrono::seconds(30));
}

TEST_F(SettingsDebugSectionTest, TheDebugCheckOffersEvenTheRunningVersionAndForceUpdateNeedsARelease) {
    SettingsDebugSection* section = showSection();
    // The only release on offer has the version that is already running; the check behind this
    // button must present it all the same.
    answerReleases({debugReleaseJson(Constants::currentVersionText(), false, QDateTime::currentDateTimeUtc())});
    buttonNamed(section, "checkUpdateAllowOlder")->click();
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* toast : ToastDisplayer::of(window.get())->toasts()) {
            auto* update = qobject_cast<SelfUpdateToast*>(toast);
            if (update && update->release().tagName == Constants::currentVersionText()) return true;
        }
        return false;
    }));

    // No release: the failure is logged as an uncaught error and nothing is downloaded.
    answerReleases({});
    // Cleared so that the count below covers this click alone.
    logLines.clear();
    section->findChild<QPushButton*>(QStringLiteral("forceUpdate"))->click();
    ASSERT_TRUE(
        runUntil([&] { return countLogLines(QStringLiteral("Error :  No release found to update to.")) == 1; }));
    // The failure has to come before the update state is touched: the phase stays idle and no
    // progress was ever set.
    EXPECT_EQ(container->read(AppState::selfUpdate).phase, SelfUpdateState::Phase::idle);
    EXPECT_FALSE(container->read(AppState::selfUpdate).progress.has_value());
}

TEST_F(SettingsDebugSectionTest, TheUpdateScriptIsLookedForBesideTheProgram) {
    SettingsDebugSection* section = showSection();
    logLines.clear();
    buttonNamed(section, "runUpdateScript")->click();
    // Built from the folder of the running program, which here is the test program. The test
    // expects no script there, hence "exists? false" in the log line.
    const QString script =
        QCoreApplication::applicationDirPath() + QStringLiteral("/update-halyx/") + ScriptGenerator::scriptName();
    EXPECT_EQ(countLogLines(QStringLiteral("Running update script: %1 (exists? false)").arg(script)), 1);
    EXPECT_EQ(countLogLines(QStringLiteral("Error running update script.")), 1);
    // A failed script is reported in the log only; the user gets no notice.
    EXPECT_FALSE(noticeText().has_value());
}

// A build whose companion mod files are missing.
class DebugEmptyCompanionManager final : public CompanionModManager {
public:
    bool carriesCompanionMod() const override { return false; }
};

TEST_F(SettingsDebugSectionTest, ForceReplaceCompanionModIsOffAndSaysWhyWhileTheBuildCarriesNoCopy) {
    start();
    // Set before any section is built, so that each section sees a build without the companion mod
    // from the start.
    container->notifier(companionModManagerProvider).set(std::make_shared<DebugEmptyCompanionManager>());
    const struct {
        QLocale::Language language;
        QString why;
    } cases[] = {
        {QLocale::English, QStringLiteral("This build of Halyx carries no copy of the companion mod to put in place.")},
        {QLocale::Chinese, QStringLiteral("此版本的 Halyx 未附带伴随模组，无法替换。")},
    };
    // A snapshot of everything in the mods folder, compared after each click to show that nothing
    // was removed or added.
    const QStringList modsBefore = QDir(mods).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const auto& c : cases) {
        SCOPED_TRACE(QLocale::languageToString(c.language).toStdString());
        // The old language scope has to end first. A plain assignment would build the new scope
        // before destroying the old one, whose end would then come after the new language was set.
        english.reset();
        english = std::make_unique<ScopedAppLanguage>(c.language);
        // Built anew in every round, after the language change, so that its texts are made in that
        // language.
        SettingsDebugSection* section = showSection();
        QPushButton* replace = buttonNamed(section, "replaceCompanionMod");
        ASSERT_NE(replace, nullptr);
        EXPECT_FALSE(replace->isEnabled());
        MovingTooltip* tooltip = MovingTooltip::of(replace);
        ASSERT_NE(tooltip, nullptr);
        EXPECT_EQ(tooltip->text(), c.why);
        // The tooltip has to open although the button is disabled, since it is what tells the user
        // why.
        tooltip_test::enter(replace, {4, 4});
        EXPECT_TRUE(tooltip->isShown());
        tooltip_test::leave(replace);

        controlsClick(replace);
        EXPECT_FALSE(noticeText().has_value());
        EXPECT_EQ(QDir(mods).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), modsBefore);
        // Removed so that the next round does not find two sections in the window.
        delete section;
    }
}

// A build that carries the companion mod.
class DebugCarryingCompanionManager final : public CompanionModManager {
public:
    int calls = 0;
    // When set, the setup fails with this text; when empty, it succeeds without doing anything.
    std::optional<QString> failWith;
    bool carriesCompanionMod() const override { return true; }
    // The co_return makes this a coroutine, so the exception does not leave the call itself but is
    // kept in the task and thrown to whoever awaits it. The call is counted before that, so failed
    // calls count too.
    QCoro::Task<> fullySetUpCompanionMod(ProviderContainer&) override {
        ++calls;
        if (failWith) throw HalyxException(*failWith);
        co_return;
    }
};

TEST_F(SettingsDebugSectionTest, ForceReplaceCompanionModSetsTheModUpWhenThisBuildCarriesOneAndReportsAFailure) {
    auto manager = std::make_shared<DebugCarryingCompanionManager>();
    manager->failWith = QStringLiteral("Game mods folder not configured");
    container->notifier(companionModManagerProvider).set(manager);
    SettingsDebugSection* section = showSection();
    QPushButton* replace = buttonNamed(section, "replaceCompanionMod");
    ASSERT_NE(replace, nullptr);
    EXPECT_TRUE(replace->isEnabled());
    // The explanation belongs to the disabled state; an enabled button has no tooltip object at
    // all.
    EXPECT_EQ(MovingTooltip::of(replace), nullptr);
    controlsClick(replace);
    EXPECT_EQ(manager->calls, 1);
    // The notice has to show the text of the exception unchanged.
    ASSERT_TRUE(runUntil([&] { return noticeText() == QStringLiteral("Game mods folder not configured"); }));
}

class DiagnosticsCardTest : public SettingsDebugFixture {};

TEST_F(DiagnosticsCardTest, TheFactsOfTheRunningProcess) {
    // A local object, so it is destroyed at the end of the test, before the window that the
    // fixture owns.
    DiagnosticsCard card(*container, window.get());
    const QStringList lines = card.factLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Halyx version: ") + Constants::currentVersionText()));
    // The expected values come from the same Qt calls on the same machine, so the test does not
    // depend on its hardware. The OS line below does expect Linux.
    EXPECT_TRUE(lines.contains(QStringLiteral("Processors: %1").arg(QThread::idealThreadCount())));
    EXPECT_TRUE(lines.contains(QStringLiteral("Current directory (env variable): ") + QDir::currentPath()));
    EXPECT_TRUE(lines.contains(QStringLiteral("OS: linux ") + QSysInfo::prettyProductName()));
    for (const QString& line : lines) {
        // The amounts differ from run to run, so only the unit is compared.
        if (line.startsWith(QStringLiteral("RAM usage: ")) || line.startsWith(QStringLiteral("Max RAM usage: "))) {
            EXPECT_TRUE(line.endsWith(QStringLiteral(" MB"))) << line.toStdString();
        }
    }
}

TEST_F(DiagnosticsCardTest, TheEnvironmentShowsItsSecretsMasked) {
    qputenv("HALYX_DIAGNOSTICS_TEST_TOKEN", "hunter2-secret");
    qputenv("HALYX_DIAGNOSTICS_TEST_PLAIN", "plain-value");
    DiagnosticsCard card(*container, window.get());
    QDialog* dialog = card.showEnvironmentVariables();
    // The dialog has taken its text by now, so both variables can go again before the checks, and
    // later tests do not inherit them.
    qunsetenv("HALYX_DIAGNOSTICS_TEST_TOKEN");
    qunsetenv("HALYX_DIAGNOSTICS_TEST_PLAIN");
    const QString text = dialog->findChild<QPlainTextEdit*>()->toPlainText();
    // The value has 14 characters and the mask eight, so the mask does not give away the length
    // either.
    EXPECT_TRUE(text.contains(QStringLiteral("\"HALYX_DIAGNOSTICS_TEST_TOKEN\": \"********\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"HALYX_DIAGNOSTICS_TEST_PLAIN\": \"plain-value\"")));
    // Searches the whole text for a part of the value, which also catches a copy shown somewhere
    // else or masked only partly.
    EXPECT_FALSE(text.contains(QStringLiteral("hunter2")));
    EXPECT_NE(dialogShowing(QStringLiteral("Environment Variables")), nullptr);
}

TEST_F(DiagnosticsCardTest, TheCompatibilityViewFollowsTheInstalledVariants) {
    addFixtureMod(QStringLiteral("LazyLib"));
    writeEnabledMods({QStringLiteral("lw_lazylib")});
    start();
    DiagnosticsCard card(*container, window.get());
    QDialog* dialog = card.showModCompatibility();
    auto* filter = dialog->findChild<ModCompatibilityFilterWidget*>();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->lookupText(), QStringLiteral("(no search):\n(id not found)"));
    // Only one mod has been added so far, so the first variant is that of LazyLib.
    const QString lazyLib = variants().first().zuliId();
    ASSERT_TRUE(runUntil([&] {
        return filter->allModsText().startsWith(lazyLib + QStringLiteral(": {gameCompatibility: "));
    })) << filter->allModsText().toStdString();

    // A variant installed while the dialog is open.
    addVariant(QStringLiteral("Fresh"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("fresh_mod"), QStringLiteral("0.3")));
    // Only the container is told to reload. The open dialog is not touched, so the new variant can
    // appear in it only if it follows the container.
    waitForTask(container->notifier(ModState::modVariants).reloadModVariants());
    const QString fresh = variantOf(QStringLiteral("fresh_mod"), QStringLiteral("0.3")).zuliId();
    ASSERT_TRUE(runUntil([&] { return filter->allModsText().contains(fresh + QStringLiteral(": ")); }))
        << filter->allModsText().toStdString();
    // Four characters of the id have to be enough to find the variant, and LazyLib must not be
    // suggested along with it.
    filter->searchField()->setText(fresh.left(4));
    EXPECT_EQ(filter->suggestions(), QStringList{fresh});
    // Typing alone does not look up; choosing does.
    EXPECT_EQ(filter->lookupText(), QStringLiteral("(no search):\n(id not found)"));
    filter->chooseSuggestion(fresh);
    // The lookup puts a line break after the id, while the list of all mods keeps id and value on
    // one line.
    EXPECT_TRUE(filter->lookupText().startsWith(fresh + QStringLiteral(":\n{gameCompatibility: ")))
        << filter->lookupText().toStdString();
}

}  // namespace
