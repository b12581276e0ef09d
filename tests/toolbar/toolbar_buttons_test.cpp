/*
 * Builds single toolbar widgets on a bare window, acts on them as a user would, and checks what
 * they show and what they ask the application to do. Settings pass through `container`, while
 * dialogs and addresses go to `actions`, which records each call as text. A click's settings write
 * may end after the click returns, so the tests wait for it with `waitUntil`; `changeSettingsNow`
 * returns once its own write is done. The windows are locals of the test bodies, so their buttons
 * are deleted before the fixture's TearDown gives up the container. The debug readout tests need
 * no widget: they check a function that returns text.
 */
#include "halyx/state/game_folder_chain.h"
#include "toolbar/chatbot_button.h"
#include "toolbar/toolbar_buttons.h"
#include "widgets/controls/toolbar_style.h"
#include "toolbar/toolbar_test_support.h"
#include "widgets/icons/halyx_icons.h"
#include "utils/platform/fake_platform.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include "widgets/context_menu/context_menu_widget.h"
#include <QMessageBox>
#include <QDialog>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST_F(ToolbarTest, BugReportButtonFollowsTheCrashReportSettings) {
    struct Case {
        const char* name;
        bool showButton;
        // Three states: an empty value means the user has not been asked yet, and the button must
        // treat it like a refusal.
        std::optional<bool> allowCrashReporting;
        bool visible;
        bool enabled;
        const char* tooltipStart;
    };
    // Visibility follows only `showButton`, and enabling only `allowCrashReporting`. The last row
    // separates the two: with false and true the button is hidden yet enabled.
    const Case cases[] = {
        {"not allowed", true, false, true, false, "You must enable 'Allow Crash Reporting'"},
        {"never asked", true, std::nullopt, true, false, "You must enable 'Allow Crash Reporting'"},
        {"allowed", true, true, true, true, "Report a bug"},
        {"hidden whatever reporting says", false, true, false, true, "Report a bug"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        changeSettingsNow([&](Settings& s) {
            s.showReportBugButton = c.showButton;
            s.allowCrashReporting = c.allowCrashReporting;
        });
        // Made inside the loop, so this row's button is gone before the next row changes the
        // settings.
        QWidget host;
        auto* button = new BugReportButton(container, &host);
        host.show();
        EXPECT_EQ(button->isVisible(), c.visible);
        EXPECT_EQ(button->isEnabled(), c.enabled);
        EXPECT_TRUE(button->toolTip().startsWith(QString::fromUtf8(c.tooltipStart))) << button->toolTip().toStdString();
    }
}

// The recorder's `prepareBugReport` returns "event-1", so finding "form:event-1" at the end proves
// that the id was carried from the preparation through the confirmation to the form.
TEST_F(ToolbarTest, BugReportAsksFirstThenOpensTheFormForTheClientsEvent) {
    changeSettingsNow([](Settings& s) { s.allowCrashReporting = true; });
    QWidget host;
    auto* button = new BugReportButton(container, &host);
    host.show();
    button->click();
    // Found right after the click without a wait, so the box has to open without blocking the
    // caller; a modal `exec()` would hang the test here.
    auto* confirm = host.findChild<QMessageBox*>(QStringLiteral("bugReportConfirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Continuing will send a bug report. You will be able to enter additional "
                                              "details about the issue on the next page."));
    // Comparing the whole list also proves that no form opens before the user confirms.
    EXPECT_EQ(actions->calls, QStringList{QStringLiteral("prepareBugReport")});
    QAbstractButton* go = nullptr;
    for (QAbstractButton* b : confirm->buttons()) {
        if (b->text() == QStringLiteral("I want to report a Halyx bug")) go = b;
    }
    ASSERT_NE(go, nullptr);
    go->click();
    EXPECT_TRUE(waitUntil([&] { return actions->calls.contains(QStringLiteral("form:event-1")); }, 3s));
}

TEST_F(ToolbarTest, GameFolderButtonOpensExactlyTheConfiguredFolder) {
    FakePlatformScope platform;
    QWidget host;
    auto* button = new GameFolderButton(container, &host);
    host.show();
    // The host is already shown, so it is the button itself that hides while no game folder is
    // set.
    EXPECT_FALSE(button->isVisible());
    const QString folder = path(QStringLiteral("Starsector"));
    // The folder must exist for the path comparison at the end: `canonicalPath()` is empty for a
    // missing folder, and two empty paths would compare equal.
    QDir().mkpath(folder);
    changeSettingsNow([&](Settings& s) { s.gameDir = folder; });
    ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }, 3s));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Open Starsector folder"));
    button->click();
    // Stops the test when nothing was opened, because `first()` on an empty list is invalid.
    ASSERT_EQ(platform->opened.size(), 1);
    EXPECT_EQ(QDir(platform->opened.first()).canonicalPath(), QDir(folder).canonicalPath());
}

TEST_F(ToolbarTest, LayoutToggleSwitchesLayoutsAndItsMenuHidesIt) {
    QWidget host;
    auto* toggle = new ToolbarLayoutToggle(container, &host);
    host.show();
    // The tooltip names the layout a click leads to, not the one in use, so "top toolbar" here
    // means the sidebar layout is active.
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Switch to top toolbar layout"));
    toggle->click();
    EXPECT_TRUE(waitUntil([&] { return container.read(appSettings).useTopToolbar; }, 3s));
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Switch to sidebar layout"));

    // Closing the menu without a choice changes nothing; choosing the item hides the toggle.
    const ContextMenu menu = toggle->buildContextMenu();
    ASSERT_EQ(menu.entries.size(), 1);
    // The entries are held by their base type; the cast gives null if the entry is of another
    // kind, which the next check catches.
    auto* item = dynamic_cast<MenuItem*>(menu.entries.first().get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->label, QStringLiteral("Hide layout toggle"));
    ContextMenuRoute* open = openContextMenu(toggle, menu);
    open->pop(std::nullopt);
    // Something that must not happen cannot be waited for, so the event loop runs for a while to
    // let a mistaken settings write show itself.
    pump(50ms);
    EXPECT_TRUE(container.read(appSettings).showLayoutToggle);
    // Runs the item's handler directly, without a menu on screen.
    item->onSelected();
    EXPECT_TRUE(waitUntil([&] { return !container.read(appSettings).showLayoutToggle; }, 3s));
    EXPECT_FALSE(toggle->isVisible());
}

TEST_F(ToolbarTest, DonateButtonMenuHidesItAndTheTilesOpenThePages) {
    QWidget host;
    auto* donate = new DonateButton(container, &host);
    host.show();
    EXPECT_TRUE(donate->isVisible());
    donate->click();
    auto* dialog = host.findChild<QDialog*>(QStringLiteral("donationDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Donations"));
    dialog->findChild<QToolButton*>(QStringLiteral("donate-Ko-Fi"))->click();
    ASSERT_EQ(actions->calls.size(), 1);
    EXPECT_TRUE(actions->calls.first().startsWith(QStringLiteral("open:https://ko-fi.com/")));
    // `findChild` also finds hidden widgets, so this asks for the dialog to be deleted, not just
    // closed. From here on `dialog` must not be used.
    EXPECT_TRUE(waitUntil([&] { return host.findChild<QDialog*>(QStringLiteral("donationDialog")) == nullptr; }, 3s));

    const ContextMenu menu = donate->buildContextMenu();
    auto* item = dynamic_cast<MenuItem*>(menu.entries.first().get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->label, QStringLiteral("Hide donation button"));
    item->onSelected();
    EXPECT_TRUE(waitUntil([&] { return !donate->isVisible(); }, 3s));
    EXPECT_FALSE(container.read(appSettings).showDonationButton);
}

TEST_F(ToolbarTest, SettingsAboutChangelogAndRulesButtons) {
    QWidget host;
    // Collects the pages the settings button asks for; its callback does nothing else, so no page
    // is really switched.
    QList<HalyxTools> switched;
    auto* settings = new SettingsNavButton(
        container, [&](HalyxTools tool) { switched << tool; }, &host);
    auto* about = new AboutButton(container, &host);
    auto* changelog = new ChangelogButton(container, &host);
    auto* rules = new RulesHotReloadButton(container, true, &host);
    host.show();

    settings->click();
    EXPECT_EQ(switched, QList<HalyxTools>{HalyxTools::settings});
    EXPECT_FALSE(settings->isChecked());  // the page shown decides, not the click
    settings->setCurrentPage(HalyxTools::settings);
    EXPECT_TRUE(settings->isChecked());

    about->click();
    changelog->click();
    // The settings click leaves no entry here, because it goes through the callback and not
    // through the shell actions. The order is that of the two clicks.
    EXPECT_EQ(actions->calls,
              (QStringList{QStringLiteral("about:Halyx"), QStringLiteral("changelog:1.7.1-preview05")}));

    // The tooltip gives the present state and then the opposite as the action: "Disabled" with
    // "Enable", and after the click "Enabled" with "Disable".
    EXPECT_TRUE(rules->toolTip().endsWith(QStringLiteral("rules.csv hot reload is Disabled.\n\nClick to Enable.")));
    EXPECT_TRUE(
        rules->toolTip().startsWith(QStringLiteral("When enabled, modifying a mod's rules.csv will\nreload in-game "
                                                   "rules as long as dev mode is enabled.\n\n\n\n")));
    rules->click();
    EXPECT_TRUE(waitUntil([&] { return container.read(appSettings).isRulesHotReloadEnabled; }, 3s));
    EXPECT_TRUE(rules->isChecked());
    EXPECT_TRUE(rules->toolTip().endsWith(QStringLiteral("is Enabled.\n\nClick to Disable.")));
}

TEST_F(ToolbarTest, BrandHeaderShowsTheNameTheModifiersPick) {
    QWidget host;
    auto* header = new AppBrandHeader(container, true, &host);
    EXPECT_EQ(header->displayedName(), QStringLiteral("Halyx"));
    EXPECT_EQ(header->findChild<QLabel*>(QStringLiteral("brandVersion"))->text(), QStringLiteral("v1.7.1-preview05"));
    // The modifiers are kept in the settings as JSON, hence `toJson`. The header has to follow the
    // change while it is alive, as it was built before it.
    changeSettingsNow([](Settings& s) {
        s.themeModifiers =
            toJson(ThemeModifiers{}.copyWith([](ThemeModifiers& m) { m.appNameOverride = AppNameOverride::pirates; }));
    });
    EXPECT_NE(header->displayedName(), QStringLiteral("Halyx"));
    // The inequality above would accept any other text; this ties the header to the function that
    // works out the name.
    EXPECT_EQ(header->displayedName(), appNameWithModifiers(container));
}

// The brand icon drawn ahead on a worker is taken by the header built next and is the one a
// header draws on the spot, in both bars' sizes.
TEST_F(ToolbarTest, TheBrandIconDrawnAheadIsTheOneDrawnOnTheSpot) {
    for (const bool compact : {true, false}) {
        SCOPED_TRACE(compact ? "compact" : "full");
        QWidget host;
        const auto iconOf = [](const AppBrandHeader* header) {
            return header->findChild<QLabel*>(QStringLiteral("brandIcon"))->pixmap().toImage();
        };
        // Built before anything is drawn ahead for this size, so it gives the reference picture.
        const QImage onTheSpot = iconOf(new AppBrandHeader(container, compact, &host));
        ASSERT_FALSE(onTheSpot.isNull());
        AppBrandHeader::drawIconAhead(compact);
        // The drawing runs on a worker pool; without this wait the next check would race with it.
        halyxIconsAheadPool().waitForDone();
        ASSERT_TRUE(isPictureDrawnAhead(AppBrandHeader::iconAheadKey(compact)));
        const QImage ahead = iconOf(new AppBrandHeader(container, compact, &host));
        // Present before the header was built and absent after it: the header took the stored
        // picture. Equal images alone would not show that, since a second drawing on the spot
        // would match too.
        EXPECT_FALSE(isPictureDrawnAhead(AppBrandHeader::iconAheadKey(compact)));
        // Compared separately because QImage's equality looks at size, format and pixels but not
        // at the pixel ratio.
        EXPECT_EQ(ahead.devicePixelRatio(), onTheSpot.devicePixelRatio());
        EXPECT_EQ(ahead, onTheSpot);
    }
}

TEST(DebugReadout, ShowsTheGameDetectionDiagnostics) {
    ProcessDetectionDiagnostics diagnostics;
    diagnostics.detectorsTried = {QStringLiteral("procfs"), QStringLiteral("ps")};
    diagnostics.matchedDetector = QStringLiteral("procfs");
    diagnostics.isRunning = true;
    diagnostics.checkDuration = std::chrono::milliseconds(12);
    // 60000 ms in a minute divided by 1500 ms gives the 40.0 checks a minute expected below.
    diagnostics.interval = std::chrono::milliseconds(1500);
    const QString text = debugReadoutText(true, diagnostics);
    EXPECT_TRUE(text.contains(QStringLiteral("Starsector: Running")));
    EXPECT_TRUE(text.contains(QStringLiteral("Matched by: procfs")));
    EXPECT_TRUE(text.contains(QStringLiteral("Detectors: procfs, ps")));
    EXPECT_TRUE(text.contains(QStringLiteral("Check Duration: 12 ms")));
    EXPECT_TRUE(text.contains(QStringLiteral("Period: 1500 ms (40.0/min)")));
    EXPECT_FALSE(text.contains(QStringLiteral("Errors")));

    // Without an interval there is no rate to work out, so the whole row is left out.
    diagnostics.interval.reset();
    EXPECT_FALSE(debugReadoutText(true, diagnostics).contains(QStringLiteral("Period")));
    // The same filled-in diagnostics are passed, so the disabled flag has to win over a known
    // result.
    EXPECT_TRUE(debugReadoutText(false, diagnostics).endsWith(QStringLiteral("Disabled")));
    EXPECT_TRUE(debugReadoutText(true, std::nullopt).endsWith(QStringLiteral("Not yet detecting")));
}

TEST(DebugReadout, ChineseRowsJoinLabelAndValueWithTheFullWidthColon) {
    // Has to stand before the readout is made, since the labels are put into the text at that
    // moment.
    const ScopedAppLanguage chinese(QLocale::Chinese);
    ProcessDetectionDiagnostics diagnostics;
    diagnostics.isRunning = false;
    diagnostics.interval = std::chrono::milliseconds(1500);
    const QString text = debugReadoutText(true, diagnostics);
    // The line breaks on both sides pin the complete row, so nothing may follow the value.
    EXPECT_TRUE(text.contains(QStringLiteral("\n远行星号：未运行\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\n检测间隔：1500 ms (40.0/min)"))) << text.toStdString();
    // Looks through the whole text, so a single row still joined with the ASCII colon and space
    // fails the test.
    EXPECT_FALSE(text.contains(QStringLiteral(": "))) << text.toStdString();
}

TEST_F(ToolbarTest, FilePermissionShieldNamesTheFilesItCannotWrite) {
    FakePlatformScope platform;  // not elevated
    QWidget host;
    auto* shield = new FilePermissionShield(container, &host);
    host.show();
    EXPECT_FALSE(shield->isVisible());  // nothing checked yet

    const QString writable = path(QStringLiteral("vmparams"));
    const QString readOnly = path(QStringLiteral("other/vmparams"));
    QDir().mkpath(path(QStringLiteral("other")));
    // Both files must exist before their permissions are set; each `QFile` closes its file at the
    // end of its turn.
    for (const QString& file : {writable, readOnly}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    // A trial opening tells whether the permissions have any effect for this user; if it succeeds,
    // the file alone could not stand for an unwritable path.
    if (QFile(readOnly).open(QIODevice::WriteOnly)) {
        // Rights that ignore permissions (root): a folder in the file's place cannot be
        // opened for writing by anyone.
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The folder can only be made once the file is gone. It takes the same path, so the checks
        // below hold in either case.
        QFile::remove(readOnly);
        QDir().mkpath(readOnly);
    }

    shield->check({writable, path(QStringLiteral("missing/vmparams"))});
    // The shield is hidden both before a check and after one that finds nothing; this flag tells
    // the two apart.
    EXPECT_TRUE(shield->hasChecked());
    EXPECT_FALSE(shield->isVisible());  // writable and missing files are fine

    shield->check({writable, readOnly});
    EXPECT_TRUE(shield->isVisible());
    // The writable path was checked too but must not be listed.
    EXPECT_EQ(shield->notWritablePaths(), QStringList{readOnly});
    // Not elevated: the advice is the permissions, not running as administrator.
    EXPECT_EQ(shield->caption(), QStringLiteral("Check Permissions"));
    EXPECT_TRUE(shield->toolTip().contains(readOnly));
    EXPECT_FALSE(shield->toolTip().contains(QStringLiteral("Administrator")));
    // Its icon, drawn only once it shows, is there.
    const QList<QLabel*> labels = shield->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.front()->pixmap().toImage(),
              glyphIcon(QStringLiteral("assets/images/icon-admin-shield.svg"), QColor(warningYellow), 18)
                  .pixmap(18, 18)
                  .toImage());
    // Gives the rights back so that the test's folder can be removed. The execute right matters
    // when the path is a folder, which cannot be entered without it.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(ToolbarTest, ChatbotButtonOpensTheAssistantAndSpeedsUpUnderThePointer) {
    ChatbotButton button(18);
    button.show();
    EXPECT_EQ(button.button()->toolTip(), QStringLiteral("Chat with Dezuz Aded"));
    EXPECT_EQ(button.turnDuration(), 8000);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    // Sent straight to the widget, so the test does not depend on where the real pointer is.
    QApplication::sendEvent(&button, &enter);
    // A shorter turn is a faster one: 3000 ms instead of 8000 ms.
    EXPECT_EQ(button.turnDuration(), 3000);
    // The hover amount needs time to reach its end value, while the turn duration changes as soon
    // as the event is handled.
    EXPECT_TRUE(waitUntil([&] { return button.hoverAmount() == 1.0; }, 2s));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.turnDuration(), 8000);

    button.button()->click();
    EXPECT_EQ(actions->calls, QStringList{QStringLiteral("chatbot")});
}

// Uses no fixture, so no recorder is installed and the click reaches the default shell action.
TEST(ChatbotPlaceholder, TheDefaultActionOpensAPlaceholderDialog) {
    QWidget window;
    window.show();
    ChatbotButton* button = new ChatbotButton(16, &window);
    button->show();
    button->button()->click();
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Dezuz Aded"));
    EXPECT_TRUE(box->isVisible());
    box->close();
}

}  // namespace
