/*
 * Drives the update and deep link widgets of the settings page against a local HTTP server and a
 * temporary desktop, and checks what the user then sees. The three fixtures build on
 * SettingsDebugFixture, which supplies the window, the container, the server and the answer it
 * gives for /releases. A test sets that answer first, then shows or clicks a widget and runs the
 * event loop until the result appears, since the widgets answer asynchronously. Where nothing
 * should happen there is no result to wait for, so the loop runs for a fixed time instead.
 */
#include "halyx/settings/ui/check_for_updates_button.h"
#include "halyx/settings/ui/deep_link_registration_button.h"
#include "halyx/settings/ui/release_picker_row.h"

#include "halyx/links/protocol_registration.h"
#include "halyx/self_update/ui/self_update_toast.h"
#include "halyx/settings/ui/settings_debug_test_support.h"
#include "utils/constants.h"
#include "widgets/toast_displayer.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A higher number means a newer release: releaseDay(5) is noon UTC on 6 January 2026.
QDateTime releaseDay(int day) { return QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC).addDays(day); }

class CheckForUpdatesButtonTest : public SettingsDebugFixture {
protected:
    // Picks the update toasts out of everything the window's displayer holds; qobject_cast gives
    // null for other kinds, which are skipped. The result is a list of its own, so a caller can
    // dismiss toasts while walking it.
    QList<SelfUpdateToast*> updateToasts() const {
        QList<SelfUpdateToast*> toasts;
        for (QWidget* toast : ToastDisplayer::of(window.get())->toasts()) {
            if (auto* update = qobject_cast<SelfUpdateToast*>(toast)) toasts << update;
        }
        return toasts;
    }
};

TEST_F(CheckForUpdatesButtonTest, TheAnswerOfTheReleaseListDecidesWhatTheButtonSays) {
    const QString current = Constants::currentVersionText();
    struct Case {
        const char* what;
        LocalHttpResponse answer;
        bool updateToPrereleases;
        // A notice, or else the toast of this tag.
        std::optional<QString> notice;
        std::optional<QString> toastTag;
    };
    // Builds the body as a JSON array even for no releases, so "no release at all" is a readable
    // empty list, unlike the "no list" case, which answers with an object and counts as a failure.
    const auto list = [](const QList<Json>& releases) {
        Json array = Json::array();
        for (const Json& release : releases) array.push_back(release);
        return LocalHttpResponse::json(QByteArray::fromStdString(array.dump()));
    };
    // One arg() call fills both %1 places. The closing bracket is left off because the cases end
    // the text differently: ")" for a full release, " (prerelease))" for a pre-release.
    const QString latest = QStringLiteral("You are already on the latest version (current: %1, found: %1").arg(current);
    const Case cases[] = {
        {"the running version", list({debugReleaseJson(current, false, releaseDay(2))}), false, latest + u')', {}},
        {"the running version as a pre-release",
         list({debugReleaseJson(current, true, releaseDay(2))}),
         true,
         latest + QStringLiteral(" (prerelease))"),
         {}},
        {"a newer pre-release while they are not wanted",
         list({debugReleaseJson(QStringLiteral("99.0.0-beta"), true, releaseDay(5)),
               debugReleaseJson(current, false, releaseDay(2))}),
         false,
         latest + u')',
         {}},
        {"an older release",
         list({debugReleaseJson(QStringLiteral("0.1.0"), false, releaseDay(2))}),
         false,
         QStringLiteral("You are already on the latest version (current: %1, found: 0.1.0)").arg(current),
         {}},
        {"a newer release",
         list({debugReleaseJson(QStringLiteral("99.0.0"), false, releaseDay(5))}),
         false,
         {},
         QStringLiteral("99.0.0")},
        {"no release at all", list({}), false, QStringLiteral("No new release found"), {}},
        {"a server error",
         LocalHttpResponse::withStatus(500, "down"),
         false,
         QStringLiteral("Couldn't check for updates."),
         {}},
        {"no list",
         LocalHttpResponse::json("{\"message\": \"rate limited\"}"),
         false,
         QStringLiteral("Couldn't check for updates."),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        releaseAnswer = c.answer;
        // The setting has to be stored before the click, because it decides whether a pre-release
        // such as 99.0.0-beta counts as found.
        waitForTask(container->notifier(appSettings).update([&c](const Settings& settings) {
            return settings.copyWith([&c](Settings& s) { s.updateToPrereleases = c.updateToPrereleases; });
        }));
        // The window is shared by all cases. A notice or toast left from the case before could
        // satisfy the waits below before the new answer arrives.
        SnackBarHost::of(window.get())->dismiss();
        for (SelfUpdateToast* toast : updateToasts()) ToastDisplayer::of(window.get())->dismiss(toast);
        auto* button = new CheckForUpdatesButton(*container, window.get());
        button->show();
        // The server keeps counting across the cases, so the test waits for the count to grow
        // rather than for a fixed number.
        const int requestsBefore = server.requestCount(QStringLiteral("/releases"));
        button->click();
        ASSERT_TRUE(runUntil([&] { return server.requestCount(QStringLiteral("/releases")) > requestsBefore; }));
        if (c.notice) {
            // Compares two optionals, so a missing notice simply keeps the wait going. The text
            // printed on failure shows what stood there instead.
            ASSERT_TRUE(runUntil([&] { return noticeText() == c.notice; }))
                << noticeText().value_or("<none>").toStdString();
            EXPECT_TRUE(updateToasts().isEmpty());
        } else {
            ASSERT_TRUE(runUntil([&] { return !updateToasts().isEmpty(); }));
            EXPECT_EQ(updateToasts().first()->release().tagName, *c.toastTag);
            EXPECT_FALSE(noticeText().has_value());
        }
        // The notice leaves with the button.
        delete button;
        EXPECT_FALSE(noticeText().has_value());
    }
}

// The current version normally brings only a notice; its action is the way to reach the toast all
// the same.
TEST_F(CheckForUpdatesButtonTest, TheNoticesActionOffersTheToastOfTheRunningVersion) {
    answerReleases({debugReleaseJson(Constants::currentVersionText(), false, releaseDay(1))});
    CheckForUpdatesButton button(*container, window.get());
    button.show();
    button.click();
    ASSERT_TRUE(runUntil([&] { return noticeText().has_value(); }));
    // The action is found by its object name, so renaming it in the snack bar breaks this lookup
    // even if the text stays.
    auto* action = SnackBarHost::of(window.get())->notice()->findChild<QPushButton*>(QStringLiteral("snackBarAction"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("I don't believe you (show update prompt)"));
    action->click();
    ASSERT_TRUE(runUntil([&] { return !updateToasts().isEmpty(); }));
    EXPECT_EQ(updateToasts().first()->release().tagName, Constants::currentVersionText());
}

class ReleasePickerRowTest : public SettingsDebugFixture {
protected:
    // A list not fetched yet and an empty one both give no tags, so tests that care about the
    // difference check has_value() themselves.
    static QStringList tags(const std::optional<QList<Release>>& releases) {
        QStringList names;
        for (const Release& release : releases.value_or(QList<Release>())) names << release.tagName;
        return names;
    }
    // Waits for the next fetch of the row.
    static void waitForFetch(ReleasePickerRow& row, const std::function<void()>& start) {
        bool fetched = false;
        // Connected before start() runs, so a signal sent from within start() is not missed.
        auto connection = QObject::connect(&row, &ReleasePickerRow::releasesFetched, [&] { fetched = true; });
        start();
        // An EXPECT rather than an ASSERT, so that a timeout still reaches the disconnect below.
        // The connected lambda refers to a local variable and must not outlive this call.
        EXPECT_TRUE(runUntil([&] { return fetched; }));
        QObject::disconnect(connection);
    }
};

TEST_F(ReleasePickerRowTest, PreReleasesOnlyWhenAskedTheFiftyNewestAndTheChoiceStays) {
    // 60 releases, every third a pre-release, listed oldest first.
    QList<Json> releases;
    // Days 0, 3, 6 up to 57 are pre-releases, which makes 20 of them and 40 full releases. Day 59
    // is the newest and a full release.
    for (int day = 0; day < 60; ++day) {
        releases << debugReleaseJson(QStringLiteral("1.%1.0").arg(day), day % 3 == 0, releaseDay(day));
    }
    answerReleases(releases);
    auto* row = new ReleasePickerRow(*container, window.get());
    row->show();
    auto* update = row->findChild<QPushButton*>(QStringLiteral("updateToRelease"));
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->text(), QStringLiteral("← Select a release"));
    EXPECT_FALSE(row->releases().has_value());
    ASSERT_TRUE(runUntil([&] { return row->releases().has_value(); }));

    // The 40 full releases, newest first.
    QStringList fullReleases;
    // Starts 1.59.0, 1.58.0, 1.56.0, because 1.57.0 is a pre-release (57 is divisible by 3).
    for (int day = 59; day >= 0; --day) {
        if (day % 3 != 0) fullReleases << QStringLiteral("1.%1.0").arg(day);
    }
    EXPECT_EQ(tags(row->releases()), fullReleases);

    // Pressing before choosing does nothing.
    update->click();
    // Gives an update that started by mistake time to leave the idle phase before it is checked.
    runFor(std::chrono::milliseconds(100));
    EXPECT_EQ(container->read(AppState::selfUpdate).phase, SelfUpdateState::Phase::idle);

    // Indexes count from zero in the list as shown, so 1 is the second newest full release.
    row->chooseRelease(1);
    EXPECT_EQ(update->text(), QStringLiteral("Update to 1.58.0"));

    // With pre-releases: the 50 newest of all 60.
    waitForFetch(*row, [&] { row->setIncludePrereleases(true); });
    QStringList newestFifty;
    // Days 59 down to 10 are 50 releases; the ten oldest fall off the end.
    for (int day = 59; day >= 10; --day) newestFifty << QStringLiteral("1.%1.0").arg(day);
    EXPECT_EQ(tags(row->releases()), newestFifty);
    EXPECT_EQ(row->selectedRelease()->tagName, QStringLiteral("1.58.0"));

    // A pre-release chosen, then pre-releases left out again: the choice stays on the button.
    row->chooseRelease(2);
    EXPECT_EQ(update->text(), QStringLiteral("Update to 1.57.0"));
    waitForFetch(*row, [&] { row->setIncludePrereleases(false); });
    EXPECT_EQ(tags(row->releases()), fullReleases);
    EXPECT_EQ(update->text(), QStringLiteral("Update to 1.57.0"));
    // The chosen release is no longer in the fetched list, so the row has to hold it apart from
    // that list.
    EXPECT_EQ(row->selectedRelease()->tagName, QStringLiteral("1.57.0"));
    // Every fetch asked for the JSON of the API.
    for (const LocalHttpRequest& request : server.requests()) {
        if (request.path() == QStringLiteral("/releases")) {
            EXPECT_EQ(request.header("Accept"), QByteArray("application/vnd.github+json"));
        }
    }
}

TEST_F(ReleasePickerRowTest, AFailedFetchLeavesThePickerEmptyWithoutANotice) {
    releaseAnswer = LocalHttpResponse::withStatus(500);
    ReleasePickerRow row(*container, window.get());
    row.show();
    ASSERT_TRUE(runUntil([&] { return server.requestCount(QStringLiteral("/releases")) == 1; }));
    // The request is counted when it reaches the server, which can be before the row has handled
    // the answer. The extra time lets the failure arrive, and a wrong notice with it.
    runFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(row.releases().has_value());
    EXPECT_FALSE(noticeText().has_value());
}

// The desktop's folders in a temporary folder; the real xdg-mime runs over them.
class DeepLinkRegistrationButtonTest : public SettingsDebugFixture {
protected:
    // Saves the variables before changing them, then points the desktop's folders into the
    // temporary one, so that registering does not touch the real user's associations.
    void SetUp() override {
        SettingsDebugFixture::SetUp();
        ASSERT_TRUE(desktop.isValid());
        for (const char* name :
             {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP", "DE", "XDG_DATA_DIRS"}) {
            // qgetenv gives an empty value both for an unset variable and for an empty one, so
            // whether it was set is kept separately for TearDown.
            saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        }
        qputenv("HOME", desktop.path().toUtf8());
        qputenv("XDG_DATA_HOME", desktop.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", desktop.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_DIRS", desktop.filePath(QStringLiteral("system")).toUtf8());
        // xdg-mime chooses its way of working by the desktop it detects, and these variables feed
        // that detection. Without them the result depends less on the machine running the test.
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DE");
        // The folder name holds a space, so the registration is tried with a path that needs care
        // when written into a command.
        container->notifier(schemeExecutablePath).set(desktop.filePath(QStringLiteral("Halyx Program/halyx")));
    }
    // The environment belongs to the whole process, so it is put back before the next test; a
    // variable that was not set is removed rather than left empty.
    void TearDown() override {
        for (const auto& saving : saved) {
            if (saving.wasSet) qputenv(saving.name, saving.value);
            else
                qunsetenv(saving.name);
        }
        SettingsDebugFixture::TearDown();
    }

    QTemporaryDir desktop;
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> saved;
};

TEST_F(DeepLinkRegistrationButtonTest, DisabledUntilTheSystemAnswersAndWhileAChangeRuns) {
    DeepLinkRegistrationButton button(*container, window.get());
    button.show();
    // Before the first answer.
    EXPECT_FALSE(button.registered().has_value());
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.text(), QStringLiteral("Enable 'Open with Halyx'"));
    ASSERT_TRUE(runUntil([&] { return button.registered().has_value(); }));
    EXPECT_FALSE(*button.registered());
    EXPECT_TRUE(button.isEnabled());

    // The order matters: the button starts unregistered, so the first press registers and the
    // second one undoes it.
    for (const bool registering : {true, false}) {
        SCOPED_TRACE(registering);
        button.click();
        // While it runs: disabled, the indicator instead of the icon, a second press impossible.
        EXPECT_TRUE(button.isBusy());
        EXPECT_FALSE(button.isEnabled());
        button.click();
        // The long limit leaves room for the external programs that do the work.
        ASSERT_TRUE(runUntil([&] { return !button.isBusy(); }, std::chrono::seconds(60)));
        EXPECT_TRUE(button.isEnabled());
        // What the system reports, and the choice stored.
        EXPECT_EQ(waitForTask(ProtocolRegistration::isRegistered(*container)), registering);
        EXPECT_EQ(button.registered(), registering);
        EXPECT_EQ(button.text(), registering ? QStringLiteral("Disable 'Open with Halyx'")
                                             : QStringLiteral("Enable 'Open with Halyx'"));
        EXPECT_EQ(container->read(appSettings).deepLinkProtocolRegistered, registering);
    }
}

TEST_F(DeepLinkRegistrationButtonTest, ARegistrationThatCannotBeWrittenStoresTheChoiceAndShowsTheAnswer) {
    // The applications folder cannot be made: a file stands where its parent should be.
    const QString blocked = writeFile(QStringLiteral("not-a-folder"), "x");
    // Replaces the value from SetUp. TearDown still restores the original, which was saved before
    // either change.
    qputenv("XDG_DATA_HOME", blocked.toUtf8());
    DeepLinkRegistrationButton button(*container, window.get());
    ASSERT_TRUE(runUntil([&] { return button.registered().has_value(); }, std::chrono::seconds(60)));
    button.click();
    ASSERT_TRUE(runUntil([&] { return !button.isBusy(); }, std::chrono::seconds(60)));
    // The stored setting records what the user asked for, while the button goes by what the system
    // reports. Here they differ, and the button offers enabling again.
    EXPECT_EQ(container->read(appSettings).deepLinkProtocolRegistered, true);
    EXPECT_EQ(button.registered(), false);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.text(), QStringLiteral("Enable 'Open with Halyx'"));
}

}  // namespace
