/*
 * Builds the settings page on a provider container, works its controls and compares what the
 * container then holds with what is expected. Input reaches a control as synthetic mouse and key
 * events, as a click, or by emitting a dropdown's signal with an index. A test that needs other
 * settings than the defaults writes them to the settings file first, because the container is to
 * read them from there; only then does it open the page. Controls are found by object name, often
 * again after a change, since a change can rebuild a row and leave an old pointer behind. Effects
 * that arrive through the event loop are waited for, and the smaller fixtures further down add
 * helpers for theme files and theme modifiers.
 */
#include "halyx/settings/ui/settings_page.h"

#include "companion_mod/companion_mod_manager.h"
#include "halyx/changelog/changelog_notifier.h"
#include "halyx/changelog/ui/halyx_changelog_viewer.h"
#include "halyx/settings/ui/companion_and_misc_sections.h"
#include "halyx/settings/ui/mod_organization_section.h"
#include "halyx/settings/ui/settings_page_controls.h"
#include "halyx/settings/ui/theme_modifiers_section.h"
#include "halyx/settings/ui/theme_rows.h"
#include "halyx/state/mod_state.h"
#include "mod_manager/mod_manager_test_support.h"
#include "widgets/mod_controls/ui/delete_mod_folders_dialog.h"
#include "themes/theme_conversion.h"
#include "themes/theme_manager.h"
#include "themes/user_themes.h"
#include "utils/state/completer.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/controls_test_support.h"
#include "widgets/controls/disable.h"
#include "widgets/controls/dropdowns.h"
#include "widgets/controls/labelled_rows.h"
#include "widgets/controls/snack_bar.h"
#include "support/local_http_server.h"
#include "ui/page_parts.h"

#include <QTextBrowser>
#include <QTextDocument>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A press and release on the widget itself, as a click on it; it need not be scrolled into view.
void settingsTap(QWidget* target) {
    // The events go straight to the target without a hit test, so the target has to be the widget
    // that handles the click itself, not a container around it.
    const QPointF at = QPointF(target->rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    // For a release Qt expects the button that went up and, apart from it, the buttons still held;
    // after a single left click none is held, hence NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
    // Runs what the click has queued, so that a caller can check direct effects at once. Effects
    // that need timers or several rounds of the loop still have to be waited for.
    QCoreApplication::processEvents();
}

// Replaces the field's text as typing does, so that it counts as an edit.
void settingsType(QLineEdit* field, const QString& text) {
    // Selecting and deleting empties the field first. With an empty `text` the key press then
    // inserts nothing, which is how a test leaves the field blank.
    field->selectAll();
    field->del();
    // The whole text travels in one key event with no key code, as QLineEdit inserts the event's
    // text. setText would not do here, because it does not emit textEdited.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &press);
}

// Stands in for the companion mod's set-up: records the call and fails or succeeds as told.
class RecordingCompanionManager final : public CompanionModManager {
public:
    // Goes up when a set-up starts, not when it ends, so a test can count a set-up that is still
    // waiting.
    int calls = 0;
    // The message of the exception to throw; without a value the set-up succeeds.
    std::optional<QString> failWith;
    // Set: the set-up waits until the test completes it.
    std::optional<Completer<>> hold;
    // The order is count, wait, fail. With both `hold` and `failWith` set, the failure comes only
    // after the test has completed `hold`, so the busy state can be looked at before it.
    QCoro::Task<> fullySetUpCompanionMod(ProviderContainer&) override {
        ++calls;
        if (hold) {
            auto waiting = hold->future();
            co_await waiting;
        }
        // The exception leaves through the task, so it reaches whoever awaits the set-up and not
        // the code that merely started it.
        if (failWith) throw HalyxException(*failWith);
    }
};

// Holds the window and the page of one test and replaces the application restart with a recorder.
// `openPage` has to run before `find`, `box`, `checked` and `snackText`, since these look into the
// page or the window.
class SettingsPageTest : public ModManagerFixture {
protected:
    // The restart hook is global and is replaced by one that takes a copy of the settings in
    // memory and of the settings file at the moment of the call. That lets a test tell a write
    // before the restart from one that comes after it.
    void SetUp() override {
        ModManagerFixture::SetUp();
        restartCalls = 0;
        errorReportingRestart() = [this] {
            ++restartCalls;
            settingsAtRestart = container->read(appSettings);
            settingsFileAtRestart = readSettingsFile();
        };
    }
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(widget)) delete widget;
        }
        // The page was built on the container, so the window and the page in it go before the base
        // fixture clears up.
        window.reset();
        // The hook has captured this fixture; left in place, a restart asked for in a later test
        // would call into a destroyed object.
        errorReportingRestart() = nullptr;
        ModManagerFixture::TearDown();
    }

    // Stores the settings `change` makes of the defaults before anything reads them.
    void storeSettings(const std::function<void(Settings&)>& change) {
        // Each call starts from default settings and not from the stored ones, so a second call
        // does not keep the changes of the first.
        Settings settings;
        change(settings);
        SettingsFileManager(configFolder()).writeSync(settings);
    }

    // In an application root, the page draws in the container's theme.
    SettingsPage* openPage(bool inAppRoot = false) {
        // Assigning here destroys a window from an earlier call together with its page. Tests that
        // also replace the container reset the window themselves beforehand.
        window = inAppRoot ? std::make_unique<ControlsTestRoot>(*container) : std::make_unique<QWidget>();
        window->resize(1200, 900);
        auto* layout = new QVBoxLayout(window.get());
        // The changelog comes from its feature, as the shell provides it.
        provideFeatureParts(*container);
        page = new SettingsPage(*container, 8);
        layout->addWidget(page);
        window->show();
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand
        // in a function that returns one. The same holds for `find` and `dialogButton`.
        EXPECT_TRUE(waitUntil([&] { return page->isVisible(); }));
        return page;
    }

    // Searches the page anew on each call, so it gives the present widget even after a row was
    // rebuilt. A name that is missing, or belongs to a widget of another type, is reported as a
    // failure and gives null.
    template <class T = QWidget>
    T* find(const QString& name) {
        T* found = page->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    CheckboxWithLabel* box(const QString& name) { return find<CheckboxWithLabel>(name); }
    // A box without a value counts as unchecked, so a false result does not tell "off" from "no
    // value".
    bool checked(const QString& name) { return box(name)->value().value_or(false); }
    Settings settings() { return container->read(appSettings); }
    // Gives a null value when the file cannot be opened and a discarded one when its text is not
    // JSON; the `false` passed to the parser keeps it from throwing.
    Json readSettingsFile() {
        QFile file(settingsFile());
        if (!file.open(QIODevice::ReadOnly)) return Json();
        return Json::parse(file.readAll().toStdString(), nullptr, false);
    }
    // Empty when there is no host, no notice or no label in it, so it can be polled before the
    // notice appears.
    QString snackText() {
        SnackBarHost* host = SnackBarHost::of(window.get());
        auto* label = host && host->notice() ? host->notice()->findChild<QLabel*>() : nullptr;
        return label ? label->text() : QString();
    }
    // Only visible dialogs count, because a closed one can live on until it is deleted. Top-level
    // widgets are searched first, then the window's own children.
    QDialog* openDialog(const QString& objectName) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == objectName && widget->isVisible()) return qobject_cast<QDialog*>(widget);
        }
        for (QDialog* dialog : window->findChildren<QDialog*>(objectName)) {
            if (dialog->isVisible()) return dialog;
        }
        return nullptr;
    }
    // Finds the button by its exact label, so a changed wording in the dialog fails here with the
    // text that was looked for.
    QPushButton* dialogButton(QDialog* dialog, const QString& text) {
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == text) return button;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    std::unique_ptr<QWidget> window;
    // Owned by the window through its layout: it dangles after `window.reset()` until `openPage`
    // sets it again.
    SettingsPage* page = nullptr;
    int restartCalls = 0;
    // Copies made inside the restart hook; until the hook has run they hold nothing of the test's
    // settings.
    Settings settingsAtRestart;
    Json settingsFileAtRestart;
};

TEST_F(SettingsPageTest, SectionsStandInTheirOrderWithTheDebuggingTileLast) {
    openPage();
    auto* column = find(QStringLiteral("settingsColumn"));
    QStringList names;
    // A layout can also hold spacers, for which `widget()` is null, and widgets without a name.
    // Both are passed over, so the comparison covers just the named sections.
    for (int i = 0; i < column->layout()->count(); ++i) {
        QWidget* widget = column->layout()->itemAt(i)->widget();
        if (widget && !widget->objectName().isEmpty()) names << widget->objectName();
    }
    EXPECT_EQ(names, (QStringList{"starsectorSection", "updatesSection", "interfaceSection", "modOrganizationSection",
                                  "companionModSection", "miscSection", "aiSection", "debuggingTile"}));
    QStringList titles;
    // The first seven names are groups with a title label. The eighth, the debugging tile, is left
    // out because it is not looked up as a group.
    for (const QString& name : names.mid(0, 7)) titles << find<SettingsGroup>(name)->titleLabel()->text();
    EXPECT_EQ(titles, (QStringList{"Starsector", "Halyx Updates", "Interface", "Mod Organization", "Companion Mod",
                                   "Misc", "AI Features"}));
    EXPECT_EQ(page->scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(SettingsPageTest, DefaultsShowAsTheSettingsHoldThem) {
    openPage();
    // This box shows the opposite of the stored field: AI features are on by default, so "disable"
    // is unchecked.
    EXPECT_FALSE(checked(QStringLiteral("disableAiFeatures")));
    for (const char* name :
         {"showForceUpdateWarning", "showDonationButton", "showReportBugButton", "showLayoutToggle"}) {
        EXPECT_TRUE(checked(QLatin1String(name))) << name;
    }
    EXPECT_FALSE(checked(QStringLiteral("useTopToolbar")));
    // Mod organisation with its defaults.
    EXPECT_TRUE(checked(QStringLiteral("renameAllModFolders")));
    EXPECT_FALSE(checked(QStringLiteral("manualFolderNaming")));
    EXPECT_TRUE(checked(QStringLiteral("autoSwapOnUpdate")));
    EXPECT_TRUE(find<QRadioButton>(QStringLiteral("keepAllVersions"))->isChecked());
    EXPECT_FALSE(find<QRadioButton>(QStringLiteral("keepOneVersion"))->isChecked());
    // No limit is stored by default, which the list shows as the infinity sign with a leading
    // space. The list itself stays usable, while cleaning up is off because without a limit no
    // version is too many.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("keepVersionsDropdown"))->currentText(), QStringLiteral(" ∞"));
    EXPECT_TRUE(find<Disable>(QStringLiteral("keepVersionsUpTo"))->isChildEnabled());
    EXPECT_FALSE(find<Disable>(QStringLiteral("cleanUpDisable"))->isChildEnabled());
    // Slider positions count from 0 while the setting counts from 1, so position 1 stands for 2
    // extractions.
    EXPECT_EQ(find<QSlider>(QStringLiteral("concurrentExtractions"))->value(), 1);  // the stop of 2
    EXPECT_EQ(find<QLabel>(QStringLiteral("concurrentExtractionsValue"))->text(), QStringLiteral("2"));
}

TEST_F(SettingsPageTest, EachCheckboxChangesOnlyItsOwnField) {
    struct Case {
        const char* box;
        std::function<void(Settings&)> expectedChange;
    };
    // Each entry gives the change that one tap makes from the default. Boxes that start checked
    // are turned off, and "disableAiFeatures" turns `enableAiFeatures` to false when it is
    // checked.
    const QList<Case> cases{
        {"updateToPrereleases", [](Settings& s) { s.updateToPrereleases = true; }},
        {"showForceUpdateWarning", [](Settings& s) { s.showForceUpdateWarning = false; }},
        {"showDonationButton", [](Settings& s) { s.showDonationButton = false; }},
        {"showReportBugButton", [](Settings& s) { s.showReportBugButton = false; }},
        {"showLayoutToggle", [](Settings& s) { s.showLayoutToggle = false; }},
        {"useTopToolbar", [](Settings& s) { s.useTopToolbar = true; }},
        {"disableAiFeatures", [](Settings& s) { s.enableAiFeatures = false; }},
        {"renameAllModFolders",
         [](Settings& s) { s.folderNamingSetting = FolderNamingSetting::doNotChangeNameForHighestVersion; }},
        {"autoSwapOnUpdate", [](Settings& s) { s.modUpdateBehavior = ModUpdateBehavior::doNotChange; }},
        {"enableLaunchPrecheck", [](Settings& s) { s.enableLauncherPrecheck = false; }},
        {"checkIfGameIsRunning", [](Settings& s) { s.checkIfGameIsRunning = false; }},
        {"skipLinkConfirmation", [](Settings& s) { s.deepLinkSkipConfirmation = true; }},
    };
    openPage();
    for (const Case& c : cases) {
        // Read anew for each case, since the taps of the earlier cases stay in force.
        const Settings before = settings();
        Settings expected = before;
        c.expectedChange(expected);
        settingsTap(box(QLatin1String(c.box)));
        // Compares the whole settings object, so a box that also touched another field would fail
        // here, not only one that missed its own.
        EXPECT_EQ(settings(), expected) << c.box;
    }
}

TEST_F(SettingsPageTest, ScaleFieldStartsFromTheStoredFactorAndAppliesOnlyFromHalfToThreeTimes) {
    storeSettings([](Settings& s) { s.windowScaleFactor = 1.25; });
    openPage();
    // The field shows percent with one decimal: the factor 1.25 becomes "125.0".
    EXPECT_EQ(page->scaleField()->text(), QStringLiteral("125.0"));
    struct Case {
        QString typed;
        double expectedFactor;
    };
    // The cases build on each other: a rejected entry is expected to leave the factor of the case
    // before. So "300.5" still gives 3.0 from "300", and "abc" and the empty text still give 0.8
    // from "80".
    const QList<Case> cases{
        {"40", 1.25},                  // below half: nothing
        {"50", 0.5},                   // the lower bound
        {"300", 3.0},                  // the upper bound
        {"300.5", 3.0},                // above: nothing
        {"80", 0.8},    {"abc", 0.8},  // letters keep the last number
        {"", 0.8},
    };
    auto* apply = find<QPushButton>(QStringLiteral("applyScale"));
    for (const Case& c : cases) {
        settingsType(page->scaleField(), c.typed);
        apply->click();
        EXPECT_DOUBLE_EQ(settings().windowScaleFactor, c.expectedFactor) << c.typed.toStdString();
    }
    // Of the entries above only "50" leads to the factor 0.5, so its line may stand in the log
    // just once.
    EXPECT_EQ(countLogLines(QStringLiteral("Setting window scale to 0.5")), 1);
    // A change made elsewhere leaves the typed text alone.
    updateSettings(*container, [](Settings& s) { s.windowScaleFactor = 2.0; });
    // The last case left the field empty. Had the field followed the new factor of 2.0, it would
    // no longer be empty.
    EXPECT_EQ(page->scaleField()->text(), QString());
}

TEST_F(SettingsPageTest, ChangelogStartsAtTheRunningVersionUnlessPreviewsAreOn) {
    LocalHttpServer server;
    server.route(QStringLiteral("/api/releases"),
                 [](const LocalHttpRequest&) { return LocalHttpResponse::json("[]"); });
    server.route(QStringLiteral("/raw/main/changelog.md"), [](const LocalHttpRequest&) {
        return LocalHttpResponse::text("# 9.9.9\nfrom the future\n# 1.7.1\nthe running one\n# 1.7.0\nolder\n");
    });
    ASSERT_TRUE(server.listen());
    // Points the changelog at the local server before the page is opened, so that the viewer's
    // requests go there.
    container->notifier(changelogSourceProvider)
        .set({server.url(QStringLiteral("/api/releases")), server.url(QStringLiteral("/raw/"))});
    openPage();
    // Gives the text only once a visible viewer has the markdown view as its current content.
    // Until then, or with no viewer open, the result is empty, so it serves to wait for both
    // opening and closing.
    const auto shownChangelog = [&]() -> QString {
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* viewer = qobject_cast<HalyxChangelogViewer*>(widget);
            if (viewer && viewer->isVisible() && viewer->currentContent() == viewer->markdownView()) {
                return viewer->markdownView()->document()->toPlainText();
            }
        }
        return QString();
    };
    const auto closeChangelog = [&] {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (qobject_cast<HalyxChangelogViewer*>(widget) && widget->isVisible()) widget->window()->close();
        }
        // An ASSERT inside a lambda leaves only the lambda; a failure here is recorded, but the
        // test goes on with its next case.
        ASSERT_TRUE(waitUntil([&] { return shownChangelog().isEmpty(); }));
    };
    struct Case {
        bool previews;
        QString startsWith;
    };
    // The page stays open while the setting changes, so the starting version has to be settled at
    // each click. Without previews the 9.9.9 entry is skipped and the text starts at 1.7.1; with
    // previews it starts at 9.9.9.
    for (const Case& c : {Case{false, QStringLiteral("1.7.1")}, Case{true, QStringLiteral("9.9.9")}}) {
        updateSettings(*container, [&](Settings& s) { s.updateToPrereleases = c.previews; });
        find<QPushButton>(QStringLiteral("showChangelog"))->click();
        ASSERT_TRUE(waitUntil([&] { return !shownChangelog().isEmpty(); }));
        EXPECT_TRUE(shownChangelog().startsWith(c.startsWith)) << shownChangelog().toStdString();
        closeChangelog();
    }
}

TEST_F(SettingsPageTest, FolderNamingBoxesShareOneField) {
    openPage();
    // Two boxes show one field of three values. Checking this one stores "never change names",
    // which also unchecks the renaming box that was on by default.
    settingsTap(box(QStringLiteral("manualFolderNaming")));
    EXPECT_EQ(settings().folderNamingSetting, FolderNamingSetting::doNotChangeNamesEver);
    EXPECT_TRUE(checked(QStringLiteral("manualFolderNaming")));
    EXPECT_FALSE(checked(QStringLiteral("renameAllModFolders")));
    settingsTap(box(QStringLiteral("manualFolderNaming")));
    // Unchecking does not bring back the default but goes to the middle value, for which neither
    // box is checked.
    EXPECT_EQ(settings().folderNamingSetting, FolderNamingSetting::doNotChangeNameForHighestVersion);
    EXPECT_FALSE(checked(QStringLiteral("manualFolderNaming")));
    EXPECT_FALSE(checked(QStringLiteral("renameAllModFolders")));
}

TEST_F(SettingsPageTest, ChoosingOneVersionDisablesTheListAndKeepAllStoresNoLimit) {
    openPage();
    auto* dropdown = find<QComboBox>(QStringLiteral("keepVersionsDropdown"));
    // Emits the signal that a choice by the user would send; the list's own current index is not
    // moved by it. Index 0 stands for a limit of 1, so the index is one below the limit.
    dropdown->activated(0);  // " 1"
    EXPECT_EQ(settings().keepLastNVersions, std::optional<qint64>(1));
    EXPECT_TRUE(find<QRadioButton>(QStringLiteral("keepOneVersion"))->isChecked());
    EXPECT_FALSE(find<QRadioButton>(QStringLiteral("keepAllVersions"))->isChecked());
    // With a single version kept, the list of limits has nothing to offer and is disabled;
    // cleaning up becomes possible because there is now a limit.
    EXPECT_FALSE(find<Disable>(QStringLiteral("keepVersionsUpTo"))->isChildEnabled());
    EXPECT_TRUE(find<Disable>(QStringLiteral("cleanUpDisable"))->isChildEnabled());

    find<QRadioButton>(QStringLiteral("keepAllVersions"))->click();
    // "Keep all" is stored as no value at all, not as a large number.
    EXPECT_EQ(settings().keepLastNVersions, std::nullopt);
    EXPECT_EQ(find<QComboBox>(QStringLiteral("keepVersionsDropdown"))->currentText(), QStringLiteral(" ∞"));
    EXPECT_TRUE(find<QRadioButton>(QStringLiteral("keepAllVersions"))->isChecked());

    // A second click on the chosen radio keeps it chosen.
    find<QRadioButton>(QStringLiteral("keepAllVersions"))->click();
    EXPECT_TRUE(find<QRadioButton>(QStringLiteral("keepAllVersions"))->isChecked());
    // The list is looked up again instead of using `dropdown` from above, since the changes in
    // between can have rebuilt it.
    find<QComboBox>(QStringLiteral("keepVersionsDropdown"))->activated(2);  // " 3"
    EXPECT_EQ(settings().keepLastNVersions, std::optional<qint64>(3));
    EXPECT_EQ(
        find<QPushButton>(QStringLiteral("cleanUpOldVersions"))->toolTip(),
        QStringLiteral(
            "Remove all but the newest 3 versions of each mod.\nPrompts for confirmation before deleting anything."));
}

TEST_F(SettingsPageTest, StoredLimitsShowAsTheSectionReadsThem) {
    struct Case {
        std::optional<qint64> stored;
        bool keepOne;
        QString shown;
        QString cleanUpFirstLine;
    };
    // Limits below 1 are shown as 1: both 0 and -4 select the "one version" radio. A limit of 12
    // is shown as it is.
    const QList<Case> cases{
        {0, true, " 1", "Remove all but the newest version of each mod."},
        {-4, true, " 1", "Remove all but the newest version of each mod."},
        {12, false, " 12", "Remove all but the newest 12 versions of each mod."},
    };
    for (const Case& c : cases) {
        // A container keeps the settings it has read, so each case needs a new one. The old
        // container is retired and the shared settings manager reset before the file is written,
        // and the new container is made only after that.
        retireDrained(std::move(container));
        SettingsFileManager::resetInstanceForTests();
        storeSettings([&](Settings& s) { s.keepLastNVersions = c.stored; });
        container = std::make_unique<ProviderContainer>();
        openPage();
        EXPECT_EQ(find<QRadioButton>(QStringLiteral("keepOneVersion"))->isChecked(), c.keepOne);
        EXPECT_EQ(find<QComboBox>(QStringLiteral("keepVersionsDropdown"))->currentText(), c.shown);
        EXPECT_EQ(find<Disable>(QStringLiteral("keepVersionsUpTo"))->isChildEnabled(), !c.keepOne);
        // Only the start is compared, as a second line about the confirmation follows in the
        // tooltip.
        EXPECT_TRUE(find<QPushButton>(QStringLiteral("cleanUpOldVersions"))->toolTip().startsWith(c.cleanUpFirstLine));
        EXPECT_EQ(settings().keepLastNVersions, c.stored);  // showing changes nothing
        // The page goes here because the next round retires the container on which it was built.
        window.reset();
    }
}

TEST_F(SettingsPageTest, CleanUpAsksOnlyWhenAModHasMoreVersionsThanTheLimit) {
    // Looks through all widgets, not just top-level ones, so the dialog is found wherever it is
    // placed.
    const auto deleteDialog = [] {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (qobject_cast<DeleteModFoldersDialog*>(widget) && widget->isVisible()) return true;
        }
        return false;
    };
    addVariant(QStringLiteral("Alpha-1.0"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("alpha"), QStringLiteral("1.0")));
    addVariant(QStringLiteral("Beta-1.0"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("beta"), QStringLiteral("1.0")));
    start();
    // With a limit of 1 and one version each of Alpha and Beta, there is nothing to remove yet.
    updateSettings(*container, [](Settings& s) { s.keepLastNVersions = 1; });
    openPage();
    find<QPushButton>(QStringLiteral("cleanUpOldVersions"))->click();
    ASSERT_TRUE(
        waitUntil([&] { return countLogLines(QStringLiteral("No old mod versions need to be removed.")) == 1; }));
    // That no dialog opens cannot be waited for, so the loop runs a little longer after the log
    // line to give a wrong one time to appear.
    runFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(deleteDialog());
    EXPECT_TRUE(QDir(mods + QStringLiteral("/Alpha-1.0")).exists());

    addVariant(QStringLiteral("Alpha-2.0"), QStringLiteral("mod_info.json"),
               modInfo(QStringLiteral("alpha"), QStringLiteral("2.0")));
    // The new folder has to be in the mod state before the click. After the reload Alpha has
    // versions 1.0 and 2.0, one more than the limit allows.
    waitForTask(container->notifier(ModState::modVariants).reloadModVariants());
    find<QPushButton>(QStringLiteral("cleanUpOldVersions"))->click();
    ASSERT_TRUE(waitUntil(deleteDialog));
    EXPECT_TRUE(QDir(mods + QStringLiteral("/Alpha-1.0")).exists());  // nothing goes before the user confirms
}

TEST_F(SettingsPageTest, SlidersShowLimitedStopsAndStoreTheWholePartOfAStop) {
    storeSettings([](Settings& s) {
        s.concurrentExtractions = 9;
        s.toastDurationSeconds = 60;
    });
    openPage();
    auto* extractions = find<QSlider>(QStringLiteral("concurrentExtractions"));
    // The slider stands at its last position, whatever that is, while the label beside it gives
    // the stored 9.
    EXPECT_EQ(extractions->value(), extractions->maximum());
    EXPECT_EQ(find<QLabel>(QStringLiteral("concurrentExtractionsValue"))->text(), QStringLiteral("9"));
    auto* toast = find<QSlider>(QStringLiteral("toastDurationSlider"));
    EXPECT_EQ(toast->value(), toast->maximum());
    EXPECT_EQ(find<QLabel>(QStringLiteral("toastDurationSliderLabel"))->text(),
              QStringLiteral("Notification duration: 60 seconds"));
    // Opening the page with the slider at its end must not write the slider's value back over the
    // stored one.
    EXPECT_EQ(settings().toastDurationSeconds, 60);

    struct Case {
        const char* slider;
        int stop;
        std::function<void(Settings&)> expectedChange;
    };
    // A position means something different for each slider: requests are ten times the position (3
    // gives 30), the toast duration is the position itself, and rescans and extractions are one
    // more than it (29 gives 30, 2 gives 3).
    const QList<Case> cases{
        {"maxHttpRequestsSlider", 1, [](Settings& s) { s.maxHttpRequestsAtOnce = 10; }},
        {"maxHttpRequestsSlider", 3, [](Settings& s) { s.maxHttpRequestsAtOnce = 30; }},
        {"maxHttpRequestsSlider", 10, [](Settings& s) { s.maxHttpRequestsAtOnce = 100; }},
        {"toastDurationSlider", 1, [](Settings& s) { s.toastDurationSeconds = 1; }},
        {"toastDurationSlider", 2, [](Settings& s) { s.toastDurationSeconds = 2; }},
        {"toastDurationSlider", 45, [](Settings& s) { s.toastDurationSeconds = 45; }},
        {"modFolderRescanSlider", 29, [](Settings& s) { s.secondsBetweenModFolderChecks = 30; }},
        {"concurrentExtractions", 2, [](Settings& s) { s.concurrentExtractions = 3; }},
    };
    for (const Case& c : cases) {
        Settings expected = settings();
        c.expectedChange(expected);
        // setValue signals only a real change, so a case has to name another position than the one
        // the slider already has.
        find<QSlider>(QLatin1String(c.slider))->setValue(c.stop);
        EXPECT_EQ(settings(), expected) << c.slider << " stop " << c.stop;
    }
    // The last request case left position 10, so the label has to have followed it to 100.
    EXPECT_EQ(find<QLabel>(QStringLiteral("maxHttpRequestsSliderLabel"))->text(),
              QStringLiteral("Max HTTP requests at once: 100"));
}

TEST_F(SettingsPageTest, ErrorReportingAsksFirstAndWritesBeforeTheRestart) {
    // Stored as allowed, so that the box starts checked and the taps below ask to turn reporting
    // off.
    storeSettings([](Settings& s) { s.allowCrashReporting = true; });
    openPage();
    // "Nevermind": box and setting stay.
    settingsTap(box(QStringLiteral("allowErrorReporting")));
    QDialog* dialog = nullptr;
    // The condition also assigns `dialog`, so the pointer used next is the very dialog that ended
    // the wait.
    ASSERT_TRUE(
        waitUntil([&] { return (dialog = openDialog(QStringLiteral("errorReportingRestartDialog"))) != nullptr; }));
    dialogButton(dialog, QStringLiteral("Nevermind"))->click();
    ASSERT_TRUE(waitUntil([&] { return !openDialog(QStringLiteral("errorReportingRestartDialog")); }));
    // The tap alone changes neither the box nor the setting; both wait for the answer in the
    // dialog.
    EXPECT_TRUE(checked(QStringLiteral("allowErrorReporting")));
    EXPECT_EQ(settings().allowCrashReporting, std::optional<bool>(true));
    EXPECT_EQ(restartCalls, 0);

    // "Restart Now": the file holds the new choice before the restart runs.
    settingsTap(box(QStringLiteral("allowErrorReporting")));
    ASSERT_TRUE(
        waitUntil([&] { return (dialog = openDialog(QStringLiteral("errorReportingRestartDialog"))) != nullptr; }));
    dialogButton(dialog, QStringLiteral("Restart Now"))->click();
    ASSERT_TRUE(waitUntil([&] { return restartCalls == 1; }));
    // Taken from the copies made inside the hook. Checking the settings now would also pass if
    // they were written only after the restart call.
    EXPECT_EQ(settingsAtRestart.allowCrashReporting, std::optional<bool>(false));
    // The fallback of true makes a missing key fail too, not just a key with the wrong value.
    EXPECT_EQ(settingsFileAtRestart.value("allowCrashReporting", Json(true)), Json(false));
}

TEST_F(SettingsPageTest, CompanionModStateFollowsTheModsFolder) {
    struct Case {
        const char* name;
        bool installed;
        bool enabled;
        QString state;
        QString button;
        bool canOpen;
        // Another folder holds the id, at a higher version and enabled: it is not the companion mod.
        bool copyElsewhere = false;
    };
    // The second case lists the id as enabled and has a mod with that id, yet counts as not
    // installed, because only the folder "Halyx-Mod" is taken for the companion mod. The folder
    // can be opened, and the button says "Reinstall", exactly in the cases where that folder
    // exists.
    const QList<Case> cases{
        {"missing", false, false, "The Companion Mod is not installed.", "Install Companion Mod", false},
        {"only a copy elsewhere", false, true, "The Companion Mod is not installed.", "Install Companion Mod", false,
         true},
        {"disabled, a copy elsewhere", true, false, "The Companion Mod is installed but not enabled.",
         "Reinstall Companion Mod", true, true},
        {"disabled", true, false, "The Companion Mod is installed but not enabled.", "Reinstall Companion Mod", true},
        {"enabled", true, true, "The Companion Mod is set up correctly.", "Reinstall Companion Mod", true},
    };
    for (const Case& c : cases) {
        // Starts each case from an empty mods folder, so that no companion folder of the case
        // before is still found.
        QDir(mods).removeRecursively();
        QDir().mkpath(mods);
        addFixtureMod(QStringLiteral("LazyLib"));
        QStringList enabled{QStringLiteral("lw_lazylib")};
        // With an enabled copy elsewhere, the game's way leaves "Halyx-Mod" with a renamed descriptor.
        if (c.installed)
            addVariant(QStringLiteral("Halyx-Mod"),
                       c.copyElsewhere ? QStringLiteral("mod_info.json.disabled") : QStringLiteral("mod_info.json"),
                       modInfo(QStringLiteral("oxle_halyx_companion"), QStringLiteral("1.0.4")));
        if (c.copyElsewhere)
            addVariant(QStringLiteral("Companion-Fork"), QStringLiteral("mod_info.json"),
                       modInfo(QStringLiteral("oxle_halyx_companion"), QStringLiteral("9.0.0")));
        if (c.enabled) enabled << QStringLiteral("oxle_halyx_companion");
        // The folders and the list of enabled mods are written before the new container starts, so
        // that it meets the state of this case from the beginning.
        writeEnabledMods(enabled);
        retireDrained(std::move(container));
        container = std::make_unique<ProviderContainer>();
        start();
        openPage();
        EXPECT_EQ(find<QLabel>(QStringLiteral("companionModState"))->text(), c.state) << c.name;
        EXPECT_EQ(find<QPushButton>(QStringLiteral("installCompanionMod"))->text(), c.button) << c.name;
        EXPECT_EQ(find<Disable>(QStringLiteral("openCompanionModFolderDisable"))->isChildEnabled(), c.canOpen)
            << c.name;
        window.reset();
    }
}

TEST_F(SettingsPageTest, CompanionInstallIsBusyAndOffUntilItEndsAndReportsAFailure) {
    auto manager = std::make_shared<RecordingCompanionManager>();
    manager->failWith = QStringLiteral("Game mods folder not configured");
    // An uncompleted completer keeps the set-up running until the test completes it below.
    manager->hold = Completer<>();
    container->notifier(companionModManagerProvider).set(manager);
    openPage();
    // The notice is later looked for in this window, so the window is made the application's
    // context before the set-up can fail.
    container->notifier(AppState::appContext).set(QPointer<QObject>(window.get()));
    auto* install = find<QPushButton>(QStringLiteral("installCompanionMod"));
    install->click();
    // Checked without waiting: the set-up has to start within the click itself and is then held.
    EXPECT_EQ(manager->calls, 1);
    EXPECT_TRUE(find<QWidget>(QStringLiteral("companionModBusy"))->isVisible());
    EXPECT_FALSE(install->isEnabled());
    // A click on a disabled button does nothing, so the count stays at 1 and no second set-up runs
    // beside the first.
    install->click();
    EXPECT_EQ(manager->calls, 1);

    manager->hold->complete();
    ASSERT_TRUE(waitUntil([&] { return snackText() == QStringLiteral("Game mods folder not configured"); }));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("companionModBusy"))->isVisible());
    EXPECT_TRUE(install->isEnabled());
}

TEST_F(SettingsPageTest, TheExperimentalMarkTakesTheNextThemesIconColourAtOnce) {
    start();
    openPage(/*inAppRoot=*/true);
    // The same label is used after the switch as well, so it has to be painted anew in place.
    auto* flask = find<QLabel>(QStringLiteral("experimentalIcon"));
    const ThemeState dark = waitForTask(container->future(AppState::themeData));
    // The mark is tilted: its most opaque pixel is the icon colour at 80 %, on nothing.
    const auto ink = [&] { return controlsIconInk(flask->pixmap().toImage()); };
    // Adds up the distances of the three channels and accepts less than 24: differences of 10, 8
    // and 5 make 23 and pass, while 10, 8 and 6 do not.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
    };
    EXPECT_TRUE(runUntil([&] { return near(ink(), dark.themeData.iconColor); })) << ink().name().toStdString();

    const HalyxTheme daybreak = *dark.availableThemes.find(QStringLiteral("Daybreak"));
    waitForTask(container->notifier(AppState::themeData).switchThemes(daybreak));
    const QColor light = convertToThemeData(daybreak).iconColor;
    // Makes sure that the two icon colours can be told apart; otherwise the check below would pass
    // with the old colour still shown.
    ASSERT_FALSE(near(light, dark.themeData.iconColor));
    EXPECT_TRUE(runUntil([&] { return near(ink(), light); })) << ink().name().toStdString();
}

TEST_F(SettingsPageTest, LanguageSystemStoresNoValue) {
    storeSettings([](Settings& s) { s.locale = QStringLiteral("zh"); });
    openPage();
    auto* dropdown = find<QComboBox>(QStringLiteral("languageDropdown"));
    EXPECT_EQ(dropdown->currentText(), QStringLiteral("简体中文"));
    // Index 0 is the system's language. It is stored as no value, so the earlier "zh" has to
    // vanish and not be replaced by another code.
    dropdown->activated(0);
    EXPECT_EQ(settings().locale, std::nullopt);
    // The choice can rebuild the dropdown, so it is looked up at each try and once more for the
    // next choice, where index 1 stores "en".
    ASSERT_TRUE(waitUntil([&] { return find<QComboBox>(QStringLiteral("languageDropdown"))->currentIndex() == 0; }));
    find<QComboBox>(QStringLiteral("languageDropdown"))->activated(1);
    EXPECT_EQ(settings().locale, std::optional<QString>(QStringLiteral("en")));
}

TEST_F(SettingsPageTest, FontChoiceReplacesOnlyTheFontOfTheModifiers) {
    storeSettings([](Settings& s) {
        s.themeModifiers =
            toJson(ThemeModifiers{}.copyWith([](ThemeModifiers& m) { m.backgroundStyle = BackgroundStyle::rain; }));
    });
    openPage();
    find<QComboBox>(QStringLiteral("fontDropdown"))->activated(4);
    // The modifiers lie in the settings as one JSON value, so each choice writes all of them
    // again. The rain background stored above would be lost if the choice started from defaults.
    const ThemeModifiers stored = themeModifiersFromJson(settings().themeModifiers);
    EXPECT_EQ(stored.font, AppFont::comicSans);
    EXPECT_EQ(stored.backgroundStyle, BackgroundStyle::rain);
    ASSERT_TRUE(waitUntil([&] {
        return find<QComboBox>(QStringLiteral("fontDropdown"))->currentText() == QStringLiteral("Comic Sans");
    }));
}

// The themes files of these tests lie in the test's configuration folder.
class SettingsThemeRowsTest : public SettingsPageTest {
protected:
    void writeUserThemes(const QByteArray& text) { writeFile(QStringLiteral("config/") + UserThemes::fileName, text); }
    // Waits for the themes to load before the page is built, so that the list has its entries from
    // the start.
    ThemeDropdownRow* openRow() {
        waitForTask(container->future(AppState::themeData));
        openPage();
        return find<ThemeDropdownRow>(QStringLiteral("themeRow"));
    }
    // The entries' labels, with "!" before those that cannot be chosen.
    QStringList entries(ThemeDropdownRow* row) {
        // Headers show up here as disabled entries, which sets them apart from themes without
        // knowing their texts.
        QStringList labels;
        auto* dropdown = row->dropdown();
        for (int i = 0; i < dropdown->count(); ++i) {
            labels << (dropdown->isItemEnabled(i) ? QString() : QStringLiteral("!")) + dropdown->itemText(i);
        }
        return labels;
    }
};

TEST_F(SettingsThemeRowsTest, ThemeListHasHeadersOnlyWithUserThemes) {
    writeUserThemes(UserThemes::starterText().toUtf8());
    ThemeDropdownRow* row = openRow();
    // The starter text gives no themes of the user's own, so this list is just the built-in themes
    // and serves as the measure for the one after the reload.
    const QStringList withoutUser = entries(row);
    ASSERT_FALSE(withoutUser.isEmpty());
    for (const QString& label : withoutUser) EXPECT_FALSE(label.startsWith(QLatin1Char('!'))) << label.toStdString();

    writeUserThemes(
        R"({"themes": {"mine": {"displayName": "Mine", "isDark": true, "primary": "#112233", "surfaceContainer": "#000000"}}})");
    auto* reload = find<QWidget>(QStringLiteral("reloadThemes"));
    qobject_cast<QAbstractButton*>(reload)->click();
    // One user theme adds three entries: its own and the two headers that are then needed to
    // separate the groups.
    ASSERT_TRUE(waitUntil([&] { return entries(row).size() == withoutUser.size() + 3; }))
        << entries(row).join(QLatin1Char('|')).toStdString();
    const QStringList withUser = entries(row);
    EXPECT_EQ(withUser.mid(0, 3), (QStringList{"!Your themes", "Mine", "!Built-in"}));
    // Behind the headers the built-in themes have to follow unchanged and in the same order.
    EXPECT_EQ(withUser.mid(3), withoutUser);
    EXPECT_EQ(snackText(), QStringLiteral("Loaded 1 of your themes."));
}

TEST_F(SettingsThemeRowsTest, TheBoxNamesThePickedThemeOnceTheSwitchHasBuiltTheRowAgain) {
    ThemeDropdownRow* row = openRow();
    // A QPointer turns null when the old box is deleted, so the comparison below notices the new
    // box even if it is given the same address.
    QPointer<QWidget> before = row->dropdown();
    ASSERT_NE(row->dropdown()->currentText(), QStringLiteral("Daybreak"));
    // End picks the last entry of the list, which has to be Daybreak for the waits below to
    // succeed.
    QTest::keyClick(row->dropdown(), Qt::Key_End);
    // First the stored key, then the rebuilt box: the name is checked on the new box, not on the
    // old one, which shows the pick anyway.
    ASSERT_TRUE(waitUntil([&] { return settings().themeKey == std::optional<QString>(QStringLiteral("Daybreak")); }));
    ASSERT_TRUE(waitUntil([&] { return row->dropdown() != before; }));
    EXPECT_EQ(row->dropdown()->currentText(), QStringLiteral("Daybreak"));
}

TEST_F(SettingsThemeRowsTest, TheBoxFollowsAThemeSwitchedElsewhere) {
    ThemeDropdownRow* row = openRow();
    ThemeManager& themes = container->notifier(AppState::themeData);
    // A copy: a switch may load the themes again.
    const HalyxTheme* found = themes.allThemes().find(QStringLiteral("Daybreak"));
    ASSERT_NE(found, nullptr);
    const HalyxTheme daybreak = *found;
    // Daybreak must not be shown already, or the wait after the switch would prove nothing.
    ASSERT_NE(row->dropdown()->currentText(), QStringLiteral("Daybreak"));
    waitForTask(themes.switchThemes(daybreak));
    ASSERT_TRUE(waitUntil([&] { return row->dropdown()->currentText() == QStringLiteral("Daybreak"); }));

    // After a pick in the box, a switch elsewhere is shown too.
    QTest::keyClick(row->dropdown(), Qt::Key_Home);
    const QString picked = row->dropdown()->currentText();
    ASSERT_NE(picked, QStringLiteral("Daybreak"));
    // Waits until the pick has been stored and is shown before switching again, so that the two
    // switches do not overlap and the last wait cannot be met by the earlier Daybreak.
    ASSERT_TRUE(waitUntil([&] { return settings().themeKey != std::optional<QString>(QStringLiteral("Daybreak")); }));
    ASSERT_TRUE(waitUntil([&] { return row->dropdown()->currentText() == picked; }));
    waitForTask(themes.switchThemes(daybreak));
    EXPECT_TRUE(waitUntil([&] { return row->dropdown()->currentText() == QStringLiteral("Daybreak"); }));
}

TEST_F(SettingsThemeRowsTest, ReloadOfAFileWithOnlyErrorsWarnsWithTheProblems) {
    ThemeDropdownRow* row = openRow();
    // The theme has a name but neither of the two colours it needs, so the file can be read and
    // yet gives no theme.
    writeUserThemes(R"({"themes": {"broken": {"displayName": "Broken"}}})");
    qobject_cast<QAbstractButton*>(find<QWidget>(QStringLiteral("reloadThemes")))->click();
    ASSERT_TRUE(waitUntil([&] { return snackText().startsWith(QStringLiteral("Loaded 0 of your themes.")); }));
    // The first line gives the count, and each further line one problem.
    const QStringList lines = snackText().split(QLatin1Char('\n'));
    EXPECT_GE(lines.size(), 2);
    EXPECT_EQ(lines.mid(1),
              QStringList{QStringLiteral("Couldn't load \"broken\": primary and surfaceContainer are missing.")});
    // The headers depend on themes that were really loaded, not on there being entries in the
    // file.
    EXPECT_FALSE(entries(row).contains(QStringLiteral("!Your themes")));
}

// Adds access to the theme modifiers, which lie as JSON inside the settings. Reading goes through
// the container, storing through the settings file, so `storeModifiers` belongs before the page is
// opened.
class SettingsThemeModifiersTest : public SettingsPageTest {
protected:
    ThemeModifiers modifiers() { return themeModifiersFromJson(settings().themeModifiers); }
    QPushButton* chipNamed(const char* name) {
        return find<QPushButton>(QStringLiteral("glitterChip-") + QLatin1String(name));
    }
    // Starts from default modifiers and default settings, so it replaces what an earlier call
    // stored.
    void storeModifiers(const std::function<void(ThemeModifiers&)>& change) {
        storeSettings([&](Settings& s) { s.themeModifiers = toJson(ThemeModifiers{}.copyWith(change)); });
    }
};

TEST_F(SettingsThemeModifiersTest, LocationChipsKeepTheOrderTheyWereTurnedOnIn) {
    struct Case {
        QList<GlitterLocation> stored;
        std::optional<GlitterLocation> pressed;
        QList<GlitterLocation> expected;
    };
    using G = GlitterLocation;
    // No pressed location stands for the "all" chip. If some are missing it turns all on in a
    // fixed order, and if all are on, in whatever order, it empties the list. A single chip is
    // added at the end or taken out: toolbar, then sidebar gives toolbar, sidebar.
    const QList<Case> cases{
        {{G::toolbar}, std::nullopt, {G::sidebar, G::toolbar, G::tooltip}},
        {{G::sidebar, G::toolbar, G::tooltip}, std::nullopt, {}},
        {{G::tooltip, G::sidebar, G::toolbar}, std::nullopt, {}},
        {{}, G::toolbar, {G::toolbar}},
        {{G::toolbar}, G::sidebar, {G::toolbar, G::sidebar}},
        {{G::toolbar, G::sidebar}, G::toolbar, {G::sidebar}},
    };
    for (const Case& c : cases) EXPECT_EQ(glitterLocationsAfterPress(c.stored, c.pressed), c.expected);

    // Through the chips: from an empty list, "Toolbar" then "Sidebar".
    storeModifiers([](ThemeModifiers& m) {
        m.enableGlitter = true;
        m.glitterLocations = {};
    });
    openPage();
    chipNamed("toolbar")->click();
    // The chips can be rebuilt after a press. The plain search comes first because `chipNamed`
    // would record a failure for a chip that is missing only for a moment.
    ASSERT_TRUE(waitUntil([&] {
        return page->findChild<QPushButton*>(QStringLiteral("glitterChip-toolbar")) &&
               chipNamed("toolbar")->property("chipOn").toBool();
    }));
    chipNamed("sidebar")->click();
    EXPECT_EQ(modifiers().glitterLocations, (QList<G>{G::toolbar, G::sidebar}));
    ASSERT_TRUE(waitUntil([&] { return chipNamed("sidebar")->property("chipOn").toBool(); }));
    // Two of the three locations are on, so the "all" chip stays off and its press fills the list
    // instead of emptying it.
    EXPECT_FALSE(chipNamed("all")->property("chipOn").toBool());
    chipNamed("all")->click();
    // The order of the single presses, toolbar before sidebar, is replaced by the fixed order.
    EXPECT_EQ(modifiers().glitterLocations, (QList<G>{G::sidebar, G::toolbar, G::tooltip}));
}

TEST_F(SettingsThemeModifiersTest, MotesFollowThePrideThemeUntilTheBoxIsWritten) {
    waitForTask(container->future(AppState::themeData));
    ThemeManager& themes = container->notifier(AppState::themeData);
    const HalyxTheme* pride = themes.allThemes().find(QStringLiteral("Pride"));
    ASSERT_NE(pride, nullptr);
    waitForTask(themes.switchThemes(*pride));
    openPage();
    const auto motesShown = [&] { return page->findChild<QWidget*>(QStringLiteral("motesPickers")) != nullptr; };
    // Nothing has been stored for the motes yet, so the box shows what the Pride theme brings with
    // it.
    EXPECT_TRUE(checked(QStringLiteral("animatedBackgrounds")));
    EXPECT_TRUE(motesShown());

    const HalyxTheme other = themes.allThemes().themes().first();
    // Makes sure that the first theme in the list really is a change away from Pride.
    ASSERT_NE(other.id, QStringLiteral("Pride"));
    waitForTask(themes.switchThemes(other));
    ASSERT_TRUE(waitUntil([&] { return !motesShown(); }));
    EXPECT_FALSE(checked(QStringLiteral("animatedBackgrounds")));

    settingsTap(box(QStringLiteral("animatedBackgrounds")));
    // The tap stores a definite true. Before it there was no value, which means that the theme
    // decides.
    EXPECT_EQ(modifiers().enableGlitter, std::optional<bool>(true));
    ASSERT_TRUE(waitUntil(motesShown));
    waitForTask(themes.switchThemes(*themes.allThemes().find(QStringLiteral("Pride"))));
    settingsTap(box(QStringLiteral("animatedBackgrounds")));
    // The definite false has to outweigh the theme: the pickers go although Pride, which shows
    // motes of its own accord, is active again.
    EXPECT_EQ(modifiers().enableGlitter, std::optional<bool>(false));
    ASSERT_TRUE(waitUntil([&] { return !motesShown(); }));
}

TEST_F(SettingsThemeModifiersTest, EachDropdownWritesOnlyItsOwnModifier) {
    storeModifiers([](ThemeModifiers& m) {
        m.enableGlitter = true;
        // A key that no theme has, to see that opening the page and using the other dropdowns do
        // not clear it.
        m.glitterThemeKey = QStringLiteral("gone-theme");
    });
    waitForTask(container->future(AppState::themeData));
    openPage();
    const ThemeModifiers before = modifiers();
    struct Case {
        const char* dropdown;
        int index;
        std::function<void(ThemeModifiers&)> expected;
    };
    const QList<Case> cases{
        {"appIconDropdown", 1, [](ThemeModifiers& m) { m.appIconOverride = AppIconOverride::halyx; }},
        {"appNameDropdown", 3, [](ThemeModifiers& m) { m.appNameOverride = AppNameOverride::bi; }},
        {"launchButtonDropdown", 1, [](ThemeModifiers& m) { m.launchButtonOverride = LaunchButtonOverride::pride; }},
        {"backgroundStyleDropdown", 6, [](ThemeModifiers& m) { m.backgroundStyle = BackgroundStyle::rain; }},
        {"glitterColorDropdown", 0, [](ThemeModifiers& m) { m.glitterThemeKey = std::nullopt; }},
    };
    // Gathers the changes from case to case, so each comparison also shows that the earlier
    // choices are still stored.
    ThemeModifiers expected = before;
    for (const Case& c : cases) {
        // A choice can rebuild the section, so the dropdown may be missing for a moment; this
        // search waits without recording a failure.
        ASSERT_TRUE(waitUntil([&] { return page->findChild<QComboBox*>(QLatin1String(c.dropdown)) != nullptr; }));
        // The stored theme key that no theme has any more stays until another entry is chosen.
        if (QLatin1String(c.dropdown) == QLatin1String("glitterColorDropdown")) {
            EXPECT_EQ(modifiers().glitterThemeKey, std::optional<QString>(QStringLiteral("gone-theme")));
        }
        find<QComboBox>(QLatin1String(c.dropdown))->activated(c.index);
        c.expected(expected);
        EXPECT_EQ(modifiers(), expected) << c.dropdown;
        // Lets the loop run briefly, so that work queued by this choice can happen before the next
        // dropdown is looked up.
        runFor(std::chrono::milliseconds(1));
    }
}

}  // namespace
