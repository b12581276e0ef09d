/*
 * Shows the update toast against a container whose update state the tests set by hand, and checks
 * the button, the progress text and the error label that result. No archive is downloaded: the
 * toast listens to the notifier, so setting a state is enough to act out a download and its
 * failure. The last test runs the check that follows the first frame, with a local server counting
 * the requests and a window holding the toasts.
 */
#include "halyx/self_update/ui/self_update_toast.h"

#include "halyx/app_state.h"
#include "halyx/self_update/self_updater.h"
#include "halyx/settings/settings_test_support.h"
#include "support/local_http_server.h"
#include "support/test_support.h"
#include "widgets/toast_displayer.h"
#include "widgets/mod_controls/ui/mod_download_button.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

Release releaseWith(QList<Asset> assets) {
    Release release;
    release.tagName = QStringLiteral("1.8.0");
    release.assets = std::move(assets);
    return release;
}

Asset asset(const char* name, qint64 size) {
    Asset made;
    made.name = QLatin1String(name);
    made.size = size;
    // The address is never fetched in these tests; the toast needs an asset with a name and a
    // size.
    made.browserDownloadUrl = QStringLiteral("https://127.0.0.1/") + made.name;
    return made;
}

class SelfUpdateToastTest : public SettingsFolderTest {
protected:
    void TearDown() override {
        // The toasts are local to the test bodies, so they are already gone when the container
        // they refer to is handed away.
        retireDrained(std::move(owned));
        SettingsFolderTest::TearDown();
    }
    QString progressText(SelfUpdateToast& toast) {
        auto* indicator = toast.findChild<HalyxDownloadProgressIndicator*>(QStringLiteral("progress"));
        // The marker keeps a missing indicator apart from one that is present and shows no text.
        return indicator ? indicator->text() : QStringLiteral("<none>");
    }

    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
};

TEST_F(SelfUpdateToastTest, TheBarFollowsTheDownloadAndUpdateWaitsForItsEnd) {
    // The total comes from the Linux asset: 3 * 1048576 bytes read as 3.00 MB. The Windows asset
    // comes first with a size of 1, so a wrong pick would show in the text.
    SelfUpdateToast toast(container, releaseWith({asset("Halyx-windows.zip", 1), asset("Halyx-linux.zip", 3 * 1048576)}));
    toast.show();
    auto* update = toast.findChild<QPushButton*>(QStringLiteral("update"));
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(toast.findChild<QLabel*>(QStringLiteral("available"))->text(), QStringLiteral("1.8.0 is now available!"));
    EXPECT_TRUE(update->isEnabled());
    EXPECT_EQ(progressText(toast), QStringLiteral("0.00 MB / 3.00 MB"));

    SelfUpdater& updater = container.notifier(AppState::selfUpdate);
    SelfUpdateState downloading;
    downloading.phase = SelfUpdateState::Phase::downloading;
    downloading.progress = HalyxDownloadProgress{1048576, 3 * 1048576, false, std::nullopt};
    updater.setState(downloading);
    // The toast takes up the new state while events are processed, so the test waits for the text
    // before it looks at the button.
    ASSERT_TRUE(runUntil([&] { return progressText(toast) == QStringLiteral("1.00 MB / 3.00 MB"); }));
    EXPECT_FALSE(update->isEnabled());

    // A new state carries the error without a running download. The button must become usable
    // again so that the update can be tried once more.
    SelfUpdateState stopped;
    stopped.error = QStringLiteral("The downloaded update does not match its digest.");
    updater.setState(stopped);
    ASSERT_TRUE(runUntil([&] { return update->isEnabled(); }));
    EXPECT_EQ(toast.findChild<QLabel*>(QStringLiteral("error"))->text(), *stopped.error);
}

TEST_F(SelfUpdateToastTest, AReleaseWithoutAnArchiveForThisPlatformShowsNoByteCount) {
    SelfUpdateToast toast(container, releaseWith({asset("Halyx-windows.zip", 5 * 1048576)}));
    toast.show();
    EXPECT_EQ(progressText(toast), QString());
}


TEST_F(SelfUpdateToastTest, TheCheckAfterTheFirstFrameShowsTheToastOnlyWhenSwitchedOn) {
    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    server.route(QStringLiteral("/releases"), [](const LocalHttpRequest&) {
        const Json release{{"url", "https://api.example/r"}, {"assets_url", "https://api.example/a"},
                           {"upload_url", "https://api.example/u"}, {"html_url", "https://example/1.9.0"},
                           {"id", 1}, {"tag_name", "1.9.0"}, {"name", "1.9.0"}, {"draft", false},
                           {"prerelease", false}, {"created_at", "2026-01-01T00:00:00Z"},
                           {"published_at", "2026-01-01T00:00:00Z"}, {"assets", Json::array()}, {"body", "notes"}};
        return LocalHttpResponse::json(QByteArray::fromStdString(Json::array({release}).dump()));
    });
    container.notifier(AppState::selfUpdate).setReleasesUrl(server.url(QStringLiteral("/releases")));
    QWidget window;
    window.resize(900, 700);
    window.show();
    auto updateToasts = [&] {
        int count = 0;
        // The cast gives null for toasts of other kinds, which then add nothing to the count.
        for (QWidget* toast : ToastDisplayer::of(&window)->toasts()) count += qobject_cast<SelfUpdateToast*>(toast) ? 1 : 0;
        return count;
    };

    // As every test program runs: switched off, nothing is asked.
    waitForTask(checkForUpdatesAfterFirstFrame(&container, &window));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(updateToasts(), 0);

    qunsetenv("HALYX_NO_UPDATE_CHECK");
    waitForTask(checkForUpdatesAfterFirstFrame(&container, &window));
    // Put back before the checks, because a failing ASSERT leaves the test early and later tests
    // would run with the check switched on.
    qputenv("HALYX_NO_UPDATE_CHECK", "1");
    // The one request belongs to the second call, as the first one was seen to send none.
    EXPECT_EQ(server.requests().size(), 1);
    ASSERT_EQ(updateToasts(), 1);
    EXPECT_EQ(qobject_cast<SelfUpdateToast*>(ToastDisplayer::of(&window)->toasts().first())->release().tagName,
              QStringLiteral("1.9.0"));
}

}  // namespace
