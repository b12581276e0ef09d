#include "compression/compress_backup_file.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/app_state.h"
#include "halyx/self_update/self_updater.h"
#include "halyx/changelog/ui/halyx_changelog_viewer.h"
#include "halyx/self_update/ui/self_update_toast.h"
#include "halyx/settings/ui/settings_debug_section.h"
#include "halyx/shell/navigation.h"
#include "halyx/startup/orderly_close.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/startup/startup_values.h"
#include "halyx_app.h"
#include "halyx_main.h"
#include "l10n/app_localizations.h"
#include "mod_manager/install/install_test_support.h"
#include "mod_manager/mod_list_export.h"
#include "mod_manager/ui/mod_install_dialogs.h"
#include "mod_manager/ui/mods_toolbar_selectors.h"
#include "mod_profiles/profile_activation_journal.h"
#include "onboarding/onboarding_carousel.h"
#include "brannix/brannix_state.h"
#include "halyx/links/dropped_items.h"
#include "qt_startup_environment.h"
#include "themes/theme_manager.h"
#include "toolbar/toolbar_test_support.h"
#include "utils/platform/fake_platform.h"
#include "themes/theme_modifiers.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/controls/toolbar_style.h"
#include "widgets/icons/halyx_icons.h"
#include "halyx/self_update/release_list_test_support.h"
#include "support/local_http_server.h"
#include "ui/app_sidebar.h"
#include "utils/background_pool.h"
#include "utils/constants.h"
#include "utils/state/first_rows_gate.h"
#include "utils/store/numbered_backups.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/mod_controls/ui/mod_list_buttons.h"
#include "widgets/mod_controls/ui/mod_version_check_actions.h"
#include "widgets/toast_displayer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMainWindow>
#include <QPixmapCache>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The offscreen platform's one screen is 800 by 600, smaller than the window's minimum size;
// these tests get a desktop-sized one. Set up before the test program makes its QApplication,
// in a file of this process's own (tests run in parallel processes).
struct DesktopSizedScreen {
    QString config = QDir::temp().filePath(QStringLiteral("halyx-offscreen-%1.json").arg(::getpid()));
    DesktopSizedScreen() {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (!platform.isEmpty() && platform != "offscreen") return;
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(R"({"windowFrameMargins": false, "screens": [{"name": "desktop", "x": 0, "y": 0,
            "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
    }
    ~DesktopSizedScreen() { QFile::remove(config); }
};
const DesktopSizedScreen desktopSizedScreen;

// The real start-up, with this test's configuration folder and without ending the process.
class TestStartupEnvironment final : public QtStartupEnvironment {
public:
    TestStartupEnvironment(QMainWindow& window, QString folder)
        : QtStartupEnvironment(window), folder_(std::move(folder)) {
        appOptions.exitProcess = [this] { ++exits; };
    }
    QString applicationSupportFolder() override { return folder_; }
    // The test keeps its own console-only logging.
    void configureLogging() override {}
    void showWindow() override {
        if (showsWindow) QtStartupEnvironment::showWindow();
    }
    int exits = 0;
    bool showsWindow = true;

private:
    QString folder_;
};

class HalyxAppTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        Constants::resetConfigDataFolderPathForTests();
        StartupValues::resetForTests();
    }
    void TearDown() override {
        StartupValues::resetForTests();
        SettingsFolderTest::TearDown();
    }

    // A game folder in the Linux layout: the launcher script and a mods folder with one mod.
    QString makeGameFolder() {
        writeFile(QStringLiteral("Starsector/starsector.sh"), "#!/bin/sh\n");
        copyTree(fixturePath(QStringLiteral("mods/LazyLib")), path(QStringLiteral("Starsector/mods/LazyLib")));
        return path(QStringLiteral("Starsector"));
    }
    Settings storedSettings() const { return SettingsFileManager(configFolder()).loadSync().value_or(Settings()); }
    // The application the root builds, once it is built (after the first theme is applied).
    HalyxApp* builtApp(const RestartableApp& root) {
        EXPECT_TRUE(waitUntil([&] { return root.child() != nullptr; }));
        return qobject_cast<HalyxApp*>(root.child());
    }
    // A game folder set up in the stored settings, and the page a start shows.
    void storeSetUpGame(HalyxTools page, std::optional<QString> locale = std::nullopt) {
        Constants::setConfigDataFolderPath(configFolder());
        const QString game = makeGameFolder();
        SettingsFileManager(configFolder()).writeSync(Settings().copyWith([&](Settings& s) {
            s.gameDir = game;
            s.defaultTool = page;
            s.allowCrashReporting = false;
            s.locale = locale;
        }));
    }

    static OnboardingCarousel* visibleOnboarding() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<OnboardingCarousel*>(widget); dialog && dialog->isVisible()) return dialog;
        }
        return nullptr;
    }
    static HalyxApp* app(const TestStartupEnvironment& env) {
        return env.root() ? qobject_cast<HalyxApp*>(env.root()->child()) : nullptr;
    }
    static QAbstractButton* sidebarButton(HalyxApp* halyx, HalyxTools tool) {
        return halyx->shell()->sidebar()->findChild<QAbstractButton*>(QStringLiteral("tool-") +
                                                                      HalyxToolsMapper::encode(tool));
    }
};

TEST_F(HalyxAppTest, AFirstRunGoesThroughTheSetUpToTheShellAndTheNextStartRestoresFrameAndPage) {
    const QString game = makeGameFolder();
    {
        QMainWindow window;
        TestStartupEnvironment env(window, configFolder());
        ASSERT_TRUE(runStartup({}, env));
        window.show();

        OnboardingCarousel* onboarding = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (onboarding = visibleOnboarding()) != nullptr; }));
        QPointer<OnboardingCarousel> alive(onboarding);
        auto* field = onboarding->findChild<QLineEdit*>(QStringLiteral("gameFolderField"));
        auto* next = onboarding->findChild<QPushButton*>(QStringLiteral("onboardingNext"));
        auto* finish = onboarding->findChild<QPushButton*>(QStringLiteral("onboardingFinish"));
        EXPECT_FALSE(next->isEnabled());
        field->setText(path(QStringLiteral("Starsector/mods")));  // not a game folder
        EXPECT_FALSE(next->isEnabled());
        field->setText(game);
        EXPECT_TRUE(next->isEnabled());
        onboarding->findChild<QRadioButton*>(QStringLiteral("keepAllVersions"))->click();
        auto* count = onboarding->findChild<QComboBox*>(QStringLiteral("versionCount"));
        EXPECT_TRUE(count->isEnabled());
        count->setCurrentIndex(1);
        emit count->activated(1);  // " 3"
        next->click();
        next->click();
        EXPECT_EQ(onboarding->currentPage(), 2);
        ASSERT_TRUE(finish->isVisible());
        finish->click();

        // The whole application is built again on the new settings, in the same window.
        ASSERT_TRUE(waitUntil([&] { return env.root()->generation() == 1 && !alive; }));
        const Settings stored = storedSettings();
        EXPECT_EQ(stored.gameDir, std::optional<QString>(game));
        EXPECT_EQ(stored.modsDir, std::optional<QString>(game + QStringLiteral("/mods")));
        EXPECT_EQ(stored.keepLastNVersions, 3);
        EXPECT_EQ(stored.allowCrashReporting, false);
        EXPECT_EQ(stored.deepLinkProtocolRegistered, true);
        HalyxApp* halyx = app(env);
        ASSERT_NE(halyx, nullptr);
        EXPECT_EQ(halyx->window(), &window);
        EXPECT_TRUE(waitUntil([&] { return halyx->shell()->isVisible(); }));
        EXPECT_EQ(halyx->shell()->currentPage(), HalyxTools::dashboard);
        EXPECT_EQ(env.root()->container().read(appSettings).gameDir, std::optional<QString>(game));

        sidebarButton(halyx, HalyxTools::ships)->click();
        EXPECT_TRUE(waitUntil([&] { return storedSettings().defaultTool == HalyxTools::ships; }));
        ASSERT_TRUE(waitUntil([&] { return halyx->frameSaver().isSavingEnabled(); }));
        window.setGeometry(120, 90, 1100, 750);
        EXPECT_TRUE(waitUntil([&] { return storedSettings().windowXPos == 120.0; }));

        window.close();
        EXPECT_TRUE(waitUntil([&] { return env.exits == 1; }));
        EXPECT_FALSE(window.isVisible());
        const Settings closed = storedSettings();
        EXPECT_EQ(closed.windowYPos, 90.0);
        EXPECT_EQ(closed.windowWidth, 1100.0);
        EXPECT_EQ(closed.windowHeight, 750.0);
    }

    // The next start.
    StartupValues::resetForTests();
    Constants::resetConfigDataFolderPathForTests();
    SettingsFileManager::resetInstanceForTests();
    QMainWindow window;
    TestStartupEnvironment env(window, configFolder());
    ASSERT_TRUE(runStartup({}, env));
    EXPECT_TRUE(onAppLoadedActions().isEmpty());  // everything was answered
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible() && window.geometry() == QRect(120, 90, 1100, 750); }))
        << window.geometry().x() << "," << window.geometry().y() << " " << window.geometry().width() << "x"
        << window.geometry().height();
    // The application is built once the window is on screen; then start-up's plain title gives
    // way to the root's: the displayed name directly followed by "v".
    ASSERT_NE(builtApp(*env.root()), nullptr);
    EXPECT_TRUE(waitUntil([&] { return window.windowTitle() == QStringLiteral("Halyxv1.7.1-preview05"); }))
        << window.windowTitle().toStdString();
    EXPECT_EQ(app(env)->shell()->currentPage(), HalyxTools::ships);
    pump(100ms);
    EXPECT_EQ(visibleOnboarding(), nullptr);
}

TEST_F(HalyxAppTest, TheTitleIsTheDisplayedNameWithTheVersionAndFollowsTheModifiers) {
    Constants::setConfigDataFolderPath(configFolder());
    QMainWindow window;
    auto* root = new RestartableApp([](ProviderContainer& container) -> QWidget* { return new HalyxApp(container); });
    window.setCentralWidget(root);
    window.setWindowTitle(QStringLiteral("Halyx v1.7.1-preview05"));  // start-up's, set before the show
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.windowTitle() == QStringLiteral("Halyxv1.7.1-preview05"); }));

    auto changing = root->container().notifier(appSettings).update([](const Settings& s) {
        return s.copyWith([](Settings& c) {
            c.themeModifiers = toJson(
                ThemeModifiers{}.copyWith([](ThemeModifiers& m) { m.appNameOverride = AppNameOverride::hegemony; }));
        });
    });
    ASSERT_TRUE(waitUntil([&] { return window.windowTitle() == QStringLiteral("Hegemony Halyxv1.7.1-preview05"); }))
        << window.windowTitle().toStdString();
    EXPECT_EQ(appNameWithModifiers(root->container()), QStringLiteral("Hegemony Halyx"));
    // The brand header shows the same name.
    auto* brand = window.findChild<QWidget*>(QStringLiteral("brandHeaderCompact"));
    ASSERT_NE(brand, nullptr);
    EXPECT_EQ(brand->findChild<QLabel*>(QStringLiteral("brandName"))->text(), QStringLiteral("Hegemony Halyx"));
}

TEST_F(HalyxAppTest, ThePagesRequestsReachTheShellsLinkOpenerAndTheFirstRunSetUp) {
    Constants::setConfigDataFolderPath(configFolder());
    FakePlatformScope platform;
    auto recording = std::make_unique<RecordingShellActions>();
    RecordingShellActions* actions = recording.get();
    std::unique_ptr<ShellActions> previous = ShellActions::setInstance(std::move(recording));
    QMainWindow window;
    auto* root = new RestartableApp([](ProviderContainer& container) -> QWidget* { return new HalyxApp(container); });
    window.setCentralWidget(root);
    window.show();
    auto* halyx = builtApp(*root);
    ASSERT_NE(halyx, nullptr);

    ASSERT_TRUE(changelogLinkOpener());
    changelogLinkOpener()(QStringLiteral("https://example.org/changes"));
    EXPECT_EQ(actions->calls, QStringList{QStringLiteral("open:https://example.org/changes")});
    EXPECT_TRUE(platform->opened.isEmpty()) << "the shell's opener, not the viewer's own";

    ASSERT_TRUE(onboardingReopener());
    onboardingReopener()(halyx->shell());
    OnboardingCarousel* onboarding = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (onboarding = visibleOnboarding()) != nullptr; }));
    EXPECT_EQ(onboarding->parentWidget(), &window);
    delete onboarding;
    ShellActions::setInstance(std::move(previous));
}

TEST_F(HalyxAppTest, AFileDroppedOnTheWindowIsParsedAsTheLog) {
    Constants::setConfigDataFolderPath(configFolder());
    QMainWindow window;
    auto* root = new RestartableApp([](ProviderContainer& container) -> QWidget* { return new HalyxApp(container); });
    window.setCentralWidget(root);
    window.show();
    ASSERT_NE(builtApp(*root), nullptr);
    const QString log = writeFile(QStringLiteral("dropped/starsector.log"),
                                  "0    [main] INFO  a  - Starting Starsector 0.97a-RC11 launcher\n"
                                  "1500 [Thread-7] ERROR a  - java.lang.NullPointerException\n");
    // Where the window's drop handler hands a file that is neither a folder nor an archive.
    handOverDroppedGameLog(log);
    ProviderContainer& container = root->container();
    ASSERT_TRUE(waitUntil([&] {
        const auto& state = container.read(BrannixState::logRawContents);
        return state.hasData() && *state.valueOrNull() && (*state.valueOrNull())->filePath == log;
    }));
    EXPECT_EQ((*container.read(BrannixState::logRawContents).valueOrNull())->gameVersion, QStringLiteral("0.97a-RC11"));
}

// Turns the update check on for one scope; every test program has it off.
struct UpdateCheckSwitchedOn {
    UpdateCheckSwitchedOn() { qunsetenv(SelfUpdater::noUpdateCheckVariable); }
    ~UpdateCheckSwitchedOn() { qputenv(SelfUpdater::noUpdateCheckVariable, "1"); }
};

TEST_F(HalyxAppTest, AfterTheFirstFrameANewerReleaseIsOfferedWithTheUpdateToast) {
    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    server.route(QStringLiteral("/releases"), [](const LocalHttpRequest&) {
        return LocalHttpResponse::json(QByteArray::fromStdString(Json::array({releaseListEntry(1, "1.9.0")}).dump()));
    });
    Constants::setConfigDataFolderPath(configFolder());
    QMainWindow window;
    auto* root = new RestartableApp([](ProviderContainer& container) -> QWidget* { return new HalyxApp(container); });
    window.setCentralWidget(root);
    root->container().notifier(AppState::selfUpdate).setReleasesUrl(server.url(QStringLiteral("/releases")));
    const auto updateToast = [&]() -> SelfUpdateToast* {
        for (QWidget* toast : ToastDisplayer::of(&window)->toasts()) {
            if (auto* offered = qobject_cast<SelfUpdateToast*>(toast)) return offered;
        }
        return nullptr;
    };
    {
        UpdateCheckSwitchedOn on;
        window.show();
        ASSERT_TRUE(waitUntil([&] { return updateToast() != nullptr; }));
    }
    EXPECT_EQ(updateToast()->release().tagName, QStringLiteral("1.9.0"));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(HalyxAppTest, ASoftRestartRebuildsTheWholeTreeAndStateInTheSameWindow) {
    Constants::setConfigDataFolderPath(configFolder());
    int actionRuns = 0;
    onAppLoadedActions().append({QStringLiteral("counted"), [&actionRuns](QPointer<QObject>) -> QCoro::Task<> {
                                     ++actionRuns;
                                     co_return;
                                 }});
    QMainWindow window;
    auto* root = new RestartableApp([](ProviderContainer& container) -> QWidget* { return new HalyxApp(container); });
    window.setCentralWidget(root);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return actionRuns == 1; }));

    auto* before = qobject_cast<HalyxApp*>(root->child());
    QPointer<HalyxApp> oldApp(before);
    QPointer<AppShell> oldShell(before->shell());
    sidebarButton(before, HalyxTools::weapons)->click();
    root->container().notifier(AppState::activeHighlightKey).set(QStringLiteral("from the old state"));
    // A settings change still inside its write delay must survive the restart.
    auto collapsing = root->container().notifier(appSettings).update([](const Settings& s) {
        return s.copyWith([](Settings& c) { c.isSidebarCollapsed = false; });
    });

    waitForTask(root->softRestart());

    EXPECT_EQ(root->generation(), 1);
    EXPECT_TRUE(oldApp.isNull());
    EXPECT_TRUE(oldShell.isNull());
    auto* after = qobject_cast<HalyxApp*>(root->child());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->window(), &window);
    EXPECT_TRUE(waitUntil([&] { return after->isVisible(); }));
    EXPECT_EQ(root->container().read(AppState::activeHighlightKey), std::nullopt);
    EXPECT_EQ(after->shell()->currentPage(), HalyxTools::weapons);
    EXPECT_FALSE(after->shell()->sidebar()->isCollapsed());
    // The hooks the root and the shell fill come with the new state.
    EXPECT_EQ(root->container().read(backupPacker), &compressBackupFile);
    EXPECT_TRUE(static_cast<bool>(root->container().read(modListExportHooks).showMessage));
    EXPECT_TRUE(static_cast<bool>(root->container().read(refreshChangelogInvalidator)));
    EXPECT_TRUE(static_cast<bool>(root->container().read(modChangelogView)));
    // The first-frame actions ran once per process, not once per tree.
    pump(100ms);
    EXPECT_EQ(actionRuns, 1);

    // Restarting from anywhere inside the tree finds the root.
    RestartableApp::softRestartApp(after->shell()->sidebar());
    EXPECT_TRUE(waitUntil([&] { return root->generation() == 2; }));
}

TEST_F(HalyxAppTest, AStartAfterACutOffProfileActivationAsksHowToSettleIt) {
    Constants::setConfigDataFolderPath(configFolder());
    // What an activation killed midway leaves beside the profiles store.
    QDir().mkpath(configFolder());
    writeProfileActivationJournal(
        profileActivationJournalFile(configFolder()),
        ProfileActivationJournal{QStringLiteral("5e0d7a52-0000-4000-8000-00000000b002"),
                                 QStringLiteral("Weekend run"),
                                 std::nullopt,
                                 {ProfileActivationStep{QStringLiteral("lw_lazylib"), QStringLiteral("enable"),
                                                        std::nullopt, QStringLiteral("lw_lazylib-2.8")}}});
    QMainWindow window;
    auto* root = new RestartableApp([](ProviderContainer& container) -> QWidget* { return new HalyxApp(container); });
    window.setCentralWidget(root);
    window.show();
    QMessageBox* asked = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        asked = window.findChild<QMessageBox*>(QStringLiteral("interruptedActivationDialog"));
        return asked != nullptr && asked->isVisible();
    }));
    EXPECT_TRUE(asked->text().contains(QStringLiteral("Weekend run"))) << asked->text().toStdString();
    asked->reject();
}

TEST_F(HalyxAppTest, TheCloseQuestionsButtonsFollowTheLanguageChosenAtRunTime) {
    Constants::setConfigDataFolderPath(configFolder());
    QMainWindow window;
    auto* root = new RestartableApp([](ProviderContainer& container) -> QWidget* { return new HalyxApp(container); });
    window.setCentralWidget(root);
    HalyxApp::interceptCloseOf(&window);
    window.show();
    ProviderContainer& container = root->container();
    container.notifier(installationInProgress).set(true);

    auto chooseLanguage = [&container](const QString& locale) {
        auto choosing = container.notifier(appSettings).update([locale](const Settings& s) {
            return s.copyWith([locale](Settings& c) { c.locale = locale; });
        });
        return waitUntil([&] { return AppLocalizationsSync::instance().localeName() == locale; });
    };
    // Closes the window while the installation runs, answers the question "No" and gives the
    // texts of its two buttons.
    auto closeAndRefuse = [&window]() -> std::string {
        QStringList buttons;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&buttons] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !buttons.isEmpty()) return;
            buttons = {box->button(QMessageBox::Yes)->text(), box->button(QMessageBox::No)->text()};
            box->button(QMessageBox::No)->click();
        });
        answer.start(10);
        window.close();
        waitUntil([&] { return !buttons.isEmpty(); });
        return buttons.join(QStringLiteral(" / ")).toStdString();
    };

    ASSERT_TRUE(chooseLanguage(QStringLiteral("zh")));
    EXPECT_EQ(closeAndRefuse(), "是(&Y) / 否(&N)");
    EXPECT_TRUE(window.isVisible());

    ASSERT_TRUE(chooseLanguage(QStringLiteral("en")));
    EXPECT_EQ(closeAndRefuse(), "&Yes / &No");
    EXPECT_TRUE(window.isVisible());

    container.notifier(installationInProgress).set(false);
    AppLocalizationsSync::resetForTests();
}

TEST_F(HalyxAppTest, ClosingWhileABatchInstallsAsksFirstAndOnceItEndedDoesNot) {
    Constants::setConfigDataFolderPath(configFolder());
    const QString game = makeGameFolder();
    SettingsFileManager(configFolder()).writeSync(Settings().copyWith([&game](Settings& s) {
        s.gameDir = game;
        s.allowCrashReporting = false;
    }));
    for (const char* id : {"one", "two"}) {
        const QString name = QString::fromLatin1(id);
        writeFile(QStringLiteral("src/") + name + QStringLiteral("/mod_info.json"),
                  modInfoJson(name, QStringLiteral("1.0")));
        packArchive(path(QStringLiteral("src")), path(name + QStringLiteral(".zip")), {name});
    }
    int exits = 0;
    QMainWindow window;
    auto* root = new RestartableApp([&exits](ProviderContainer& container) -> QWidget* {
        HalyxApp::Options options;
        options.exitProcess = [&exits] { ++exits; };
        return new HalyxApp(container, options);
    });
    window.setCentralWidget(root);
    HalyxApp::interceptCloseOf(&window);
    window.show();
    ProviderContainer& container = root->container();

    // Two sources: the batch waits in its choice dialog.
    auto installing = container.notifier(batchInstallationProvider)
                          .create({path(QStringLiteral("one.zip")), path(QStringLiteral("two.zip"))});
    QPointer<ModInstallSelectionDialog> choice;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<ModInstallSelectionDialog*>(widget); dialog && dialog->isVisible())
                choice = dialog;
        }
        return !choice.isNull();
    }));

    // The question answers "No": the window stays and nothing ends.
    QStringList asked;
    QTimer answering;
    answering.setInterval(20);
    QObject::connect(&answering, &QTimer::timeout, [&asked] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible() || box->button(QMessageBox::No) == nullptr) continue;
            asked << box->text();
            box->button(QMessageBox::No)->click();
        }
    });
    answering.start();
    window.close();
    ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(asked.first(), appText("startup.closeWhileInstalling.text"_msg));
    pump(100ms);
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(window.isVisible());

    // The user cancels the choice: the batch is over, and a close no longer asks.
    choice->reject();
    waitForTask(std::move(installing));
    EXPECT_FALSE(container.read(installationInProgress));
    window.close();
    ASSERT_TRUE(waitUntil([&] { return exits == 1; }));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(window.isVisible());
}

// How far apart two colours are: the largest difference of a channel.
int colourDistance(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

TEST_F(HalyxAppTest, ThePagesLieOnTheThemesSurfaceAndTheVersionIsReadableInEveryTheme) {
    Constants::setConfigDataFolderPath(configFolder());
    SettingsFileManager(configFolder()).writeSync(Settings().copyWith([](Settings& s) {
        s.themeKey = QStringLiteral("Hegemony");
        s.allowCrashReporting = false;
    }));
    // The window as the program makes it.
    QMainWindow window;
    setUpMainWindow(window);
    auto* root = new RestartableApp([](ProviderContainer& container) -> QWidget* { return new HalyxApp(container); });
    window.setCentralWidget(root);
    window.show();
    ProviderContainer& container = root->container();
    auto* halyx = builtApp(*root);

    for (const QString& key : {QStringLiteral("Hegemony"), QStringLiteral("Daybreak")}) {
        SCOPED_TRACE(key.toStdString());
        if (container.read(appSettings).themeKey != key) {
            waitForTask(container.notifier(appSettings).update([key](const Settings& s) {
                return s.copyWith([key](Settings& c) { c.themeKey = key; });
            }));
        }
        ASSERT_TRUE(waitUntil([&] {
            const ThemeState* state = container.read(AppState::themeData).valueOrNull();
            return state && state->currentTheme.id == key;
        }));
        pump(100ms);
        const QColor surface = container.read(AppState::themeData).valueOrNull()->themeData.colorScheme.surface;
        const QImage shown = window.grab().toImage();

        // The page area, near its corners (the page's own text sits in its middle).
        const QWidget* page = halyx->shell()->currentPageWidget();
        ASSERT_NE(page, nullptr);
        const QRect area(page->mapTo(&window, QPoint(0, 0)), page->size());
        for (const QPoint at :
             {area.topLeft() + QPoint(8, 8), area.bottomLeft() + QPoint(8, -8), area.topRight() + QPoint(-8, 8)}) {
            EXPECT_LE(colourDistance(shown.pixelColor(at), surface), 2)
                << "at " << at.x() << "," << at.y() << ": " << shown.pixelColor(at).name().toStdString()
                << " instead of " << surface.name().toStdString();
        }

        // The version beside the name stands out from what lies behind it.
        const auto* version = window.findChild<QLabel*>(QStringLiteral("brandVersion"));
        ASSERT_NE(version, nullptr);
        ASSERT_TRUE(version->isVisible());
        const QRect label(version->mapTo(&window, QPoint(0, 0)), version->size());
        const QColor behind = shown.pixelColor(label.topLeft());
        int inked = 0;
        for (int y = label.top(); y <= label.bottom(); ++y) {
            for (int x = label.left(); x <= label.right(); ++x) {
                if (colourDistance(shown.pixelColor(x, y), behind) > 60) ++inked;
            }
        }
        EXPECT_GT(inked, 20) << "the version text is hardly visible on " << behind.name().toStdString();
    }
}

TEST_F(HalyxAppTest, TheSettingsPagesControlsLookTheSameAfterAColdStartAsAfterASoftRestart) {
    storeSetUpGame(HalyxTools::settings);
    // As in a new process: no theme applied to the application yet.
    const QPalette savedPalette = QApplication::palette();
    const QFont savedFont = QApplication::font();
    qApp->setStyleSheet(QString());
    QApplication::setPalette(QApplication::style()->standardPalette());
    QMainWindow window;
    setUpMainWindow(window);
    auto* root = new RestartableApp([](ProviderContainer& container) -> QWidget* { return new HalyxApp(container); });
    window.setCentralWidget(root);
    window.show();

    // Checked and unchecked boxes with their labels, and the mark beside one, as they are painted.
    const QStringList names{QStringLiteral("enableLaunchPrecheck"), QStringLiteral("skipLinkConfirmation"),
                            QStringLiteral("checkIfGameIsRunning"), QStringLiteral("errorReportingInfo")};
    const auto paintedBoxes = [&]() -> QList<QImage> {
        QList<QImage> painted;
        auto* halyx = builtApp(*root);
        if (!halyx || !halyx->shell()) {
            ADD_FAILURE() << "no application";
            return painted;
        }
        EXPECT_TRUE(waitUntil([&] {
            QWidget* page = halyx->shell()->currentPageWidget();
            auto* box = page ? page->findChild<CheckboxWithLabel*>(names.first()) : nullptr;
            return box && box->isVisible() && root->container().read(AppState::themeData).hasValue();
        }));
        QCoreApplication::processEvents();
        for (const QString& name : names) {
            auto* box = halyx->shell()->currentPageWidget()->findChild<QWidget*>(name);
            if (!box) {
                ADD_FAILURE() << name.toStdString();
                continue;
            }
            painted << box->grab().toImage();
        }
        return painted;
    };
    const QList<QImage> cold = paintedBoxes();
    waitForTask(root->softRestart());
    const QList<QImage> restarted = paintedBoxes();

    ASSERT_EQ(cold.size(), names.size());
    ASSERT_EQ(restarted.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names.at(i).toStdString());
        EXPECT_EQ(cold.at(i).size(), restarted.at(i).size());
        EXPECT_TRUE(cold.at(i) == restarted.at(i)) << "the box is painted otherwise after a cold start";
    }
    window.close();
    qApp->setStyleSheet(QString());
    QApplication::setPalette(savedPalette);
    QApplication::setFont(savedFont);
}

// The texts on screen in the shell's current page and its bars.
QStringList shownTexts(QWidget* within) {
    QStringList texts;
    for (auto* label : within->findChildren<QLabel*>()) {
        if (label->isVisible()) texts << label->text();
    }
    for (auto* button : within->findChildren<QAbstractButton*>()) {
        if (button->isVisible()) texts << button->text() << button->toolTip();
    }
    return texts;
}

TEST_F(HalyxAppTest, PickingAnotherLanguageShowsTheSettingsPageTheBarsAndTheModsPageInIt) {
    storeSetUpGame(HalyxTools::modManager, QStringLiteral("en"));
    QMainWindow window;
    auto* root = new RestartableApp([](ProviderContainer& container) -> QWidget* { return new HalyxApp(container); });
    window.setCentralWidget(root);
    window.show();
    auto* halyx = builtApp(*root);
    const auto page = [&](HalyxTools tool) { return halyx->shell()->pageWidget(tool); };
    const auto groupByTitles = [&] {
        QStringList titles;
        if (QWidget* mods = page(HalyxTools::modManager)) {
            for (auto* selector : mods->findChildren<ToolbarSelector*>()) titles << selector->title();
        }
        return titles;
    };
    // The mods page is built first, in English.
    const QString englishGroupBy = appText("modsToolbar.groupBy"_msg);
    ASSERT_TRUE(waitUntil([&] { return groupByTitles().contains(englishGroupBy); }));
    sidebarButton(halyx, HalyxTools::settings)->click();
    ASSERT_TRUE(waitUntil([&] { return page(HalyxTools::settings) && page(HalyxTools::settings)->isVisible(); }));
    const QString englishLabel = appText("settingsPage.language.label"_msg);
    const QString englishMods = HalyxToolsUI::label(HalyxTools::modManager);
    ASSERT_TRUE(shownTexts(page(HalyxTools::settings)).contains(englishLabel));

    // The last entry is 简体中文.
    QTest::keyClick(page(HalyxTools::settings)->findChild<QComboBox*>("languageDropdown"), Qt::Key_End);
    ASSERT_TRUE(waitUntil([&] { return AppLocalizationsSync::instance().isChinese(); }));
    const QString chineseLabel = appText("settingsPage.language.label"_msg);
    ASSERT_NE(chineseLabel, englishLabel);
    EXPECT_TRUE(waitUntil(
        [&] { return page(HalyxTools::settings) && shownTexts(page(HalyxTools::settings)).contains(chineseLabel); }));
    EXPECT_FALSE(shownTexts(page(HalyxTools::settings)).contains(englishLabel));
    const QStringList bars = shownTexts(halyx->shell()->sidebar());
    EXPECT_TRUE(bars.contains(HalyxToolsUI::label(HalyxTools::modManager)) ||
                bars.contains(HalyxToolsUI::tooltip(HalyxTools::modManager)));
    EXPECT_FALSE(bars.contains(englishMods));

    // The mods page, built before the change, shows its toolbar in the new language.
    sidebarButton(halyx, HalyxTools::modManager)->click();
    const QString chineseGroupBy = appText("modsToolbar.groupBy"_msg);
    EXPECT_TRUE(waitUntil([&] { return groupByTitles().contains(chineseGroupBy); }));
    EXPECT_FALSE(groupByTitles().contains(englishGroupBy));

    waitForTask(root->container().notifier(appSettings).update([](const Settings& s) {
        return s.copyWith([](Settings& c) { c.locale = QStringLiteral("en"); });
    }));
    AppLocalizationsSync::resetForTests();
}

// The window places what it holds at once, shown or resized, without an animation (even one of
// no length, whose timer the start would wait for); what it holds keeps its own look.
TEST(HalyxMainWindow, TheWindowPlacesItsContentWithoutAnAnimation) {
    QMainWindow window;
    setUpMainWindow(window);
    auto* content = new QWidget;
    auto* inside = new QPushButton(QStringLiteral("inside"), content);
    window.setCentralWidget(content);
    window.show();
    window.resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(content->geometry(), window.rect());
    EXPECT_TRUE(window.findChildren<QPropertyAnimation*>().isEmpty());
    EXPECT_EQ(content->style()->styleHint(QStyle::SH_Widget_Animation_Duration, nullptr, content), 0);
    // The rule reaches only what the window holds directly.
    EXPECT_EQ(inside->style()->styleHint(QStyle::SH_Widget_Animation_Duration, nullptr, inside),
              QApplication::style()->styleHint(QStyle::SH_Widget_Animation_Duration, nullptr, nullptr));
}

// The window shows the emblem at every size a desktop draws it, as the desktop entry's icons.
TEST(HalyxMainWindow, TheWindowHasTheEmblemAsItsIconAtEverySize) {
    QMainWindow window;
    setUpMainWindow(window);
    const QIcon icon = window.windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        const QImage drawn = icon.pixmap(QSize(size, size)).toImage();
        ASSERT_EQ(drawn.size(), QSize(size, size));
        // The emblem: the left bar of its H, above the crossbar.
        EXPECT_GT(qAlpha(drawn.pixel(size * 35 / 100, size * 35 / 100)), 128);
    }
}

// As the program starts: the emblem is read on a worker and given to the whole application once
// read; the main window, which has no icon of its own, shows it from then on.
TEST(HalyxMainWindow, TheWindowTakesTheEmblemReadOnAWorkerFromTheApplication) {
    QMainWindow window;
    setUpMainWindow(window, MainWindowIcon::application);
    const QIcon before = QApplication::windowIcon();
    const QList<QImage> images = QtConcurrent::run(&backgroundPool(), &halyxWindowIconImages).result();
    ASSERT_EQ(images.size(), static_cast<qsizetype>(std::size(halyxWindowIconSizes)));
    QApplication::setWindowIcon(halyxWindowIcon(images));
    const QIcon icon = window.windowIcon();
    for (const int size : halyxWindowIconSizes) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        EXPECT_EQ(icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32),
                  halyxWindowIcon().pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32));
    }
    QApplication::setWindowIcon(before);
}

bool imagePluginsMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

// The emblem is read at every start, while the first workers are made: loading a plugin holds
// the loader's lock, which a thread being made waits on.
TEST(HalyxMainWindow, TheEmblemIsReadWithoutLoadingAnImagePlugin) {
    if (imagePluginsMapped()) GTEST_SKIP() << "an earlier test of this process loaded them";
    ASSERT_EQ(halyxWindowIconImages().size(), static_cast<qsizetype>(std::size(halyxWindowIconSizes)));
    EXPECT_FALSE(imagePluginsMapped());
}

}  // namespace

namespace {

// Every top-level widget other than the main window that shows, named with its size.
class TopLevelShowRecorder final : public QObject {
public:
    explicit TopLevelShowRecorder(const QWidget& mainWindow) : mainWindow_(mainWindow) {
        qApp->installEventFilter(this);
    }
    ~TopLevelShowRecorder() override { qApp->removeEventFilter(this); }

    QStringList shownBesideMainWindow;
    bool mainWindowShown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        const auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow()) return false;
        if (widget == &mainWindow_) {
            mainWindowShown = true;
            return false;
        }
        shownBesideMainWindow << QStringLiteral("%1 \"%2\" %3x%4%5")
                                     .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                                     .arg(widget->width())
                                     .arg(widget->height())
                                     .arg(mainWindowShown ? QString() : QStringLiteral(" (before the main window)"));
        return false;
    }

private:
    const QWidget& mainWindow_;
};

}  // namespace

// A control that shows itself before it has a parent is mapped as a small window of its own,
// on the desktop ahead of the main window.
TEST_F(HalyxAppTest, AStartShowsNoWindowOfItsOwnBesideTheMainWindow) {
    storeSetUpGame(HalyxTools::modManager);
    // The window as the program makes and shows it: once the event loop runs.
    QMainWindow window;
    setUpMainWindow(window);
    TopLevelShowRecorder recorder(window);
    TestStartupEnvironment env(window, configFolder());
    ASSERT_TRUE(runStartup({}, env));
    QTimer::singleShot(0, &window, [&window] { window.show(); });

    ASSERT_TRUE(waitUntil([&] { return recorder.mainWindowShown; }));
    HalyxApp* halyx = builtApp(*env.root());
    ASSERT_NE(halyx, nullptr);
    EXPECT_TRUE(waitUntil([&] { return halyx->shell()->isVisible(); }));
    EXPECT_EQ(halyx->shell()->currentPage(), HalyxTools::modManager);
    // The top bar's buttons and the page's toolbar are in place, inside the window.
    const auto* gameFolder = window.findChild<QWidget*>(QStringLiteral("gameFolderButton"));
    ASSERT_NE(gameFolder, nullptr);
    EXPECT_TRUE(waitUntil([&] { return gameFolder->isVisible(); }));
    EXPECT_EQ(gameFolder->window(), &window);
    EXPECT_TRUE(recorder.shownBesideMainWindow.isEmpty()) << recorder.shownBesideMainWindow.join(u", ").toStdString();
}

namespace {

// Whether the application was built when the window first reached the screen.
class FirstExposureRecorder final : public QObject {
public:
    FirstExposureRecorder(QWidget& window, const RestartableApp& root) : window_(window), root_(root) {
        window.installEventFilter(this);
    }

    bool exposed = false;
    bool builtWhenExposed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show && window_.windowHandle()) {
            window_.windowHandle()->installEventFilter(this);
        } else if (!exposed && event->type() == QEvent::Expose && window_.windowHandle() &&
                   watched == window_.windowHandle() && window_.windowHandle()->isExposed()) {
            exposed = true;
            builtWhenExposed = root_.child() != nullptr;
        }
        return false;
    }

private:
    QWidget& window_;
    const RestartableApp& root_;
};

}  // namespace

// The window reaches the screen first, with nothing in it yet; the application is built right
// after, so that the window does not wait for the pages.
TEST_F(HalyxAppTest, AColdStartMapsTheWindowBeforeItBuildsTheApplication) {
    storeSetUpGame(HalyxTools::modManager);
    QMainWindow window;
    setUpMainWindow(window);
    TestStartupEnvironment env(window, configFolder());
    // Shown by hand below, once the theme is in: the case in which the pages used to be built
    // before the window showed.
    env.showsWindow = false;
    ASSERT_TRUE(runStartup({}, env));
    FirstExposureRecorder recorder(window, *env.root());
    ASSERT_TRUE(waitUntil(
        [&] { return isAppThemeApplied() && !env.root()->container().read(AppState::themeData).isLoading(); }));
    EXPECT_EQ(env.root()->child(), nullptr);
    window.show();

    ASSERT_TRUE(waitUntil([&] { return recorder.exposed; }));
    EXPECT_FALSE(recorder.builtWhenExposed);
    HalyxApp* halyx = builtApp(*env.root());
    ASSERT_NE(halyx, nullptr);
    EXPECT_TRUE(waitUntil([&] { return halyx->shell()->isVisible(); }));
    EXPECT_EQ(halyx->shell()->currentPage(), HalyxTools::modManager);
}

// A window that never reaches the screen still gets its application.
TEST_F(HalyxAppTest, AColdStartWhoseWindowIsNeverShownStillBuildsTheApplication) {
    storeSetUpGame(HalyxTools::modManager);
    QMainWindow window;
    setUpMainWindow(window);
    TestStartupEnvironment env(window, configFolder());
    env.showsWindow = false;
    ASSERT_TRUE(runStartup({}, env));
    HalyxApp* halyx = builtApp(*env.root());
    EXPECT_FALSE(window.isVisible());
    ASSERT_NE(halyx, nullptr);
    EXPECT_EQ(halyx->shell()->currentPage(), HalyxTools::modManager);
}

namespace {

// When the main window's icon changed from the application's: whether the application was built
// then, the gate of its first rows still held, and the mods grid had painted.
class WindowIconChangeRecorder final : public QObject {
public:
    WindowIconChangeRecorder(QWidget& window, const RestartableApp& root) : window_(window), root_(root) {
        qApp->installEventFilter(this);
    }
    ~WindowIconChangeRecorder() override { qApp->removeEventFilter(this); }

    int changes = 0;
    bool gridPainted() const { return gridPainted_; }
    bool builtAtChange = false;
    bool holdingAtChange = false;
    bool gridPaintedAtChange = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !gridPainted_) {
            for (QObject* at = watched; at; at = at->parent()) {
                if (at->objectName() == QStringLiteral("modsGrid")) gridPainted_ = true;
            }
        } else if (event->type() == QEvent::ApplicationWindowIconChange && watched == &window_ &&
                   !QApplication::windowIcon().isNull()) {
            ++changes;
            builtAtChange = root_.child() != nullptr;
            holdingAtChange = builtAtChange && root_.container().read(firstRowsGateProvider)->isHolding();
            gridPaintedAtChange = gridPainted_;
        }
        return false;
    }

private:
    QWidget& window_;
    const RestartableApp& root_;
    bool gridPainted_ = false;
};

// The emblem as halyxMain reads it, on a worker, handed over before the application is built.
class WindowIconTest : public HalyxAppTest {
protected:
    void SetUp() override {
        HalyxAppTest::SetUp();
        previousIcon_ = QApplication::windowIcon();
        QApplication::setWindowIcon(QIcon());
        resetWindowIconForTests();
        windowIconImagesRead(QtConcurrent::run(&backgroundPool(), &halyxWindowIconImages).result());
    }
    void TearDown() override {
        env.reset();
        window.reset();
        resetWindowIconForTests();
        QApplication::setWindowIcon(previousIcon_);
        HalyxAppTest::TearDown();
    }
    // A start on `page`, its window shown or never shown; the window has no icon of its own.
    void start(HalyxTools page, bool shown) {
        storeSetUpGame(page);
        window = std::make_unique<QMainWindow>();
        setUpMainWindow(*window, MainWindowIcon::application);
        env = std::make_unique<TestStartupEnvironment>(*window, configFolder());
        env->showsWindow = shown;
        ASSERT_TRUE(runStartup({}, *env));
    }

    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<TestStartupEnvironment> env;

private:
    QIcon previousIcon_;
};

}  // namespace

// The icon's pixmaps and their trip to the window system wait until the mods page painted its
// first rows.
TEST_F(WindowIconTest, TheWindowIconIsSetOnceTheModsPageHasPaintedItsFirstRows) {
    start(HalyxTools::modManager, /*shown=*/true);
    WindowIconChangeRecorder recorder(*window, *env->root());

    ASSERT_TRUE(waitUntil([&] { return !window->windowIcon().isNull(); }));
    EXPECT_EQ(recorder.changes, 1);
    EXPECT_TRUE(recorder.builtAtChange);
    EXPECT_FALSE(recorder.holdingAtChange);
    EXPECT_TRUE(recorder.gridPaintedAtChange);
    EXPECT_TRUE(window->windowIcon().availableSizes().contains(QSize(256, 256)));
}

// A mods page that never paints (its window never shows) holds the icon only for the gate's bound.
TEST_F(WindowIconTest, TheWindowIconIsSetAtTheGatesBoundWhenNoRowsArePainted) {
    start(HalyxTools::modManager, /*shown=*/false);
    WindowIconChangeRecorder recorder(*window, *env->root());
    ASSERT_NE(builtApp(*env->root()), nullptr);
    if (env->root()->container().read(firstRowsGateProvider)->isHolding()) {
        EXPECT_TRUE(window->windowIcon().isNull());
    }

    ASSERT_TRUE(waitUntil([&] { return !window->windowIcon().isNull(); }));
    EXPECT_EQ(recorder.changes, 1);
    EXPECT_FALSE(recorder.holdingAtChange);
    EXPECT_FALSE(recorder.gridPaintedAtChange);
    EXPECT_FALSE(window->isVisible());
}

// A first page without rows holds nothing: the icon is set as the application is built.
TEST_F(WindowIconTest, TheWindowIconIsSetWithTheApplicationWhenTheFirstPageShowsNoRows) {
    start(HalyxTools::settings, /*shown=*/false);
    EXPECT_TRUE(window->windowIcon().isNull());
    ASSERT_NE(builtApp(*env->root()), nullptr);
    EXPECT_FALSE(window->windowIcon().isNull());
}

// The stores read as the application starts end their first builds before the mods page is
// made: on a start on that page, the work they keep for after its first rows waits all the same.
TEST_F(WindowIconTest, AStartOnTheModsPageHoldsTheWorkForAfterItsRowsFromTheApplicationsStart) {
    start(HalyxTools::modManager, /*shown=*/true);
    WindowIconChangeRecorder recorder(*window, *env->root());
    ASSERT_EQ(env->root()->child(), nullptr);
    const std::shared_ptr<FirstRowsGate> gate = env->root()->container().read(firstRowsGateProvider);
    EXPECT_TRUE(gate->isHolding());
    bool ran = false;
    bool painted = false;
    gate->afterFirstRows([&] {
        ran = true;
        painted = recorder.gridPainted();
    });

    ASSERT_TRUE(waitUntil([&] { return ran; }));
    EXPECT_TRUE(painted);
}

// A start on another page holds nothing from the application's start.
TEST_F(WindowIconTest, AStartOnAnotherPageHoldsNothingFromTheApplicationsStart) {
    start(HalyxTools::settings, /*shown=*/true);
    ASSERT_EQ(env->root()->child(), nullptr);
    EXPECT_FALSE(env->root()->container().read(firstRowsGateProvider)->isHolding());
}

// A start remembers the icons it asked for until the mods page painted its first rows; the next
// start has them drawn ahead from its beginning, and its UI thread draws none itself before those
// rows are painted.
TEST_F(WindowIconTest, TheNextStartFindsEveryIconOfItsFirstRowsDrawnAhead) {
    start(HalyxTools::modManager, /*shown=*/true);
    const QString remembered = QDir(Constants::cacheDirPath()).filePath(QStringLiteral("start-icons.txt"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(remembered); }));
    ASSERT_FALSE(readRememberedHalyxIcons(remembered).isEmpty());
    env.reset();
    window.reset();
    Constants::resetConfigDataFolderPathForTests();
    StartupValues::resetForTests();
    // As in a new process: no icon drawn yet, and no theme applied, so the start waits for it.
    QPixmapCache::clear();
    qApp->setStyleSheet(QString());

    const int drawnBefore = halyxIconsDrawnOnTheSpot();
    start(HalyxTools::modManager, /*shown=*/true);
    ASSERT_EQ(env->root()->child(), nullptr);
    int drawnAtRows = -1;
    env->root()->container().read(firstRowsGateProvider)->afterFirstRows([&] {
        drawnAtRows = halyxIconsDrawnOnTheSpot();
    });
    // What the worker does while the window comes up, before the application is built.
    halyxIconsAheadPool().waitForDone();
    ASSERT_TRUE(waitUntil([&] { return drawnAtRows >= 0; }));
    EXPECT_NE(qobject_cast<HalyxApp*>(env->root()->child()), nullptr);
    EXPECT_EQ(drawnAtRows, drawnBefore);
}

namespace {

// Counts the repaint requests that widgets shown earlier still had waiting.
class UpdateLaterCounter final : public QObject {
public:
    UpdateLaterCounter() { qApp->installEventFilter(this); }
    ~UpdateLaterCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::UpdateLater) ++count;
        return false;
    }
};

}  // namespace

// An exposure of the window may paint it before the next turn of the loop: the repaints the new
// widgets asked for must be taken by then, or the whole window is painted a second time.
TEST_F(HalyxAppTest, AnApplicationBuiltInAShownWindowLeavesNoRepaintForALaterTurn) {
    QMainWindow window;
    auto* root = new RestartableApp([](ProviderContainer&) -> QWidget* {
        auto* app = new QWidget;
        auto* column = new QVBoxLayout(app);
        for (int i = 0; i < 5; ++i) column->addWidget(new QLabel(QString::number(i)));
        return app;
    });
    window.setCentralWidget(root);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return root->child() && root->child()->isVisible(); }));

    int waitingAfterBuild = -1;
    bool shownAfterBuild = false;
    QObject::connect(root, &RestartableApp::restarted, root, [&] {
        shownAfterBuild = root->child() && root->child()->isVisible();
        UpdateLaterCounter counter;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
        waitingAfterBuild = counter.count;
    });
    waitForTask(root->softRestart());
    EXPECT_TRUE(shownAfterBuild);
    EXPECT_EQ(waitingAfterBuild, 0);
}
