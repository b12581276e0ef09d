/*
 * Drives real toast widgets through queued, installing, installed, failed and cancelled downloads,
 * and checks their texts, buttons and countdown. The fixture writes two variants of one mod, 1.0.0
 * enabled and 2.0.0 disabled, and waits until they are loaded. A test then lists a download, opens
 * a toast for it and sends changed copies through the manager, to which the toast responds.
 * Dismissals are counted in the fixture, so a test can see that a toast closed without asking the
 * toast itself.
 */
#include "halyx/downloads/ui/mod_download_toast.h"

#include "halyx/downloads/download_engine.h"
#include "halyx/downloads/download_manager.h"
#include "halyx/downloads/toast_countdown.h"
#include "halyx/state/mod_state.h"
#include "mod_manager/mod_manager_test_support.h"
#include "support/local_http_server.h"
#include "widgets/toast_displayer.h"

#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Both variants carry the id alpha and differ in version alone, which makes them variants of one
// mod rather than two mods.
QByteArray toastModInfo(const char* version) {
    return QByteArray(R"({"id": "alpha", "name": "Alpha", "version": ")") + version + R"(", "gameVersion": "0.98a"})";
}

class ModDownloadToastTest : public ModManagerFixture {
protected:
    void SetUp() override {
        ModManagerFixture::SetUp();
        addVariant(QStringLiteral("Alpha-1"), QStringLiteral("mod_info.json"), toastModInfo("1.0.0"));
        // The .disabled file name keeps 2.0.0 off although alpha is in the enabled list. That
        // gives a card for 2.0.0 something to enable, and 1.0.0 to name as previously enabled.
        addVariant(QStringLiteral("Alpha-2"), QStringLiteral("mod_info.json.disabled"), toastModInfo("2.0.0"));
        // A green icon with a yellow mark: the installed card takes its colours.
        QImage icon(48, 48, QImage::Format_ARGB32);
        icon.fill(QColor(0xFF2E7D32));
        // The temporary painter is destroyed at the end of this statement, so it has let go of the
        // image before the image is saved.
        QPainter(&icon).fillRect(12, 12, 24, 24, QColor(0xFFFDD418));
        // QImage::save creates no folders, so the target folder has to exist first.
        QDir().mkpath(mods + QStringLiteral("/Alpha-2"));
        icon.save(mods + QStringLiteral("/Alpha-2/icon.png"));
        writeEnabledMods({QStringLiteral("alpha")});
        start();
        // The mods arrive some time after start(), and variant() reads them from the container.
        // Without this wait a test could begin with no variant to find.
        ASSERT_TRUE(runUntil([&] { return !container->read(ModState::mods).isEmpty(); }));
        window.resize(900, 700);
        window.show();
    }
    void TearDown() override {
        // The toasts were built with the fixture's container, so the displayer is removed before
        // the base class tears down. The window is a member and would otherwise keep it until the
        // fixture itself is destroyed.
        delete ToastDisplayer::of(&window);
        ModManagerFixture::TearDown();
    }

    // An unknown version records a failure and returns an empty variant, so the test goes on but
    // its report names the version that was not found.
    ModVariant variant(const QString& version) {
        for (const Mod& mod : container->read(ModState::mods))
            for (const ModVariant& candidate : mod.modVariants())
                if (candidate.modInfo.version && candidate.modInfo.version->toString() == version) return candidate;
        ADD_FAILURE() << "no variant " << version.toStdString();
        return {};
    }

    // An entry of the download list, as the engine and the installer would have left it.
    Download listed(DownloadStatus status, qint64 total = 4 * 1048576) {
        Download download;
        // Each call makes a new id, toast-1, then toast-2, so a test can list several downloads
        // with the same display name and update one of them.
        download.id = QStringLiteral("toast-%1").arg(++entries);
        download.displayName = QStringLiteral("Alpha 2.0.0");
        // The task is not given to an engine, so nothing is fetched. Tests set its status and
        // error themselves.
        download.task = std::make_shared<DownloadTask>(DownloadRequest{QStringLiteral("http://127.0.0.1:1/alpha.zip"), {}});
        // The state is held twice, in the task's observable values and in the entry's plain
        // fields. Both are filled alike so that they do not contradict each other.
        download.task->status.set(status);
        // Received equals total, as for a finished transfer. The default of 4 * 1048576 bytes is
        // what the card shows as "4.00 MB"; a total of -1 serves as the undeclared size.
        download.task->downloaded.set(DownloadedAmount{total, total});
        download.url = download.task->request().url;
        download.taskStatus = status;
        download.bytesReceived = total;
        download.bytesTotal = total;
        // The list is read, extended and set as a whole, so downloads listed earlier in the same
        // test remain in it.
        QList<Download> list = container->read(downloadManager);
        list.append(download);
        container->notifier(downloadManager).setState(list);
        return download;
    }
    // Tests alter their own copy of a download, and the toast learns of it when that copy is
    // passed on here.
    void change(Download download) { container->notifier(downloadManager).updateDownload(download); }

    ModDownloadToast* show(const Download& download, std::chrono::milliseconds duration) {
        ModDownloadToast* toast = ModDownloadToast::show(&window, *container, download, duration);
        // The toast is also the context of the connection, so the connection ends with it. It is
        // made after show() returns, so dismissals are counted from then on.
        QObject::connect(toast, &ModDownloadToast::dismissed, toast, [this] { ++dismissals; });
        return toast;
    }
    // Gives null when the card has no label of that name, which the tests also use to check that a
    // part is absent.
    static QLabel* label(ModDownloadToast* toast, const char* name) {
        return toast->findChild<QLabel*>(QLatin1String(name));
    }
    // The events are sent straight to the toast, so the outcome does not depend on where the real
    // pointer is. sendEvent returns after delivery, and the countdown can be read at once.
    static void hover(ModDownloadToast* toast, bool over) {
        if (over) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(toast, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(toast, &leave);
        }
    }

    QWidget window;
    int entries = 0;
    int dismissals = 0;
};

TEST_F(ModDownloadToastTest, TheCountdownStartsWhenTheInstalledVariantArrivesAndClosesTheToast) {
    Download download = listed(DownloadStatus::completed);
    ModDownloadToast* toast = show(download, 400ms);
    // The finished transfer does not start the countdown, however short its duration: the card is
    // still installing until the entry has an installed variant.
    EXPECT_FALSE(toast->countdown().hasStarted());
    EXPECT_EQ(toast->statusText(), QStringLiteral("Installing..."));
    ASSERT_NE(label(toast, "installingText"), nullptr);

    download.installedVariant = variant(QStringLiteral("2.0.0"));
    // The toast is rebuilt within this call. The checks that follow run before the event loop
    // turns.
    change(download);
    EXPECT_TRUE(toast->countdown().hasStarted());
    EXPECT_EQ(label(toast, "title")->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(label(toast, "previouslyEnabled")->text(), QStringLiteral("Previously enabled: 1.0.0"));
    EXPECT_EQ(label(toast, "archiveSize")->text(), QStringLiteral("4.00 MB"));
    EXPECT_NE(toast->findChild<QPushButton*>(QStringLiteral("enableButton")), nullptr);
    EXPECT_NE(toast->findChild<QPushButton*>(QStringLiteral("openButton")), nullptr);
    EXPECT_TRUE(runUntil([&] { return dismissals == 1; }, 5s));
}

TEST_F(ModDownloadToastTest, TheInstalledCardTakesTheColoursOfTheModsIcon) {
    Download download = listed(DownloadStatus::completed);
    // Ten seconds keep the countdown from closing the card while the icon's colours are still
    // being worked out.
    ModDownloadToast* toast = show(download, 10s);
    int applied = 0;
    // Connected before the change that leads to the new colours, so the signal cannot be missed.
    // The old colour is read beforehand for the same reason.
    QObject::connect(toast, &ModDownloadToast::paletteApplied, toast, [&applied] { ++applied; });
    const QColor before = toast->palette().color(QPalette::Window);
    download.installedVariant = variant(QStringLiteral("2.0.0"));
    download.isInstallComplete = true;
    change(download);
    ASSERT_TRUE(runUntil([&] { return applied == 1; }, 10s));
    EXPECT_NE(toast->palette().color(QPalette::Window), before);
    EXPECT_NE(toast->findChild<QWidget*>(QStringLiteral("modIcon")), nullptr);
}

TEST_F(ModDownloadToastTest, RestingOnTheCardPausesItAndLeavingResumesWithTheTimeLeft) {
    Download download = listed(DownloadStatus::completed);
    // The variant is in place before the toast is opened, so the countdown begins as soon as the
    // toast is shown.
    download.installedVariant = variant(QStringLiteral("2.0.0"));
    download.isInstallComplete = true;
    change(download);
    ModDownloadToast* toast = show(download, 3000ms);
    ASSERT_TRUE(toast->countdown().hasStarted());
    ASSERT_TRUE(runUntil([&] { return toast->countdown().elapsedMs() >= 1500; }, 10s));
    hover(toast, true);
    const qint64 pausedAt = toast->countdown().elapsedMs();
    runFor(400ms);
    // Compared for equality: the elapsed time has to stand still during the 400 ms, not just run
    // slower.
    EXPECT_EQ(toast->countdown().elapsedMs(), pausedAt);
    EXPECT_EQ(dismissals, 0);

    // Started before the leave event is sent, so the measured time cannot come out shorter than
    // what the countdown still ran. With a pause at 1500 ms, at least 3000 - 1500 - 100 = 1400 ms
    // must pass.
    QElapsedTimer sinceLeaving;
    sinceLeaving.start();
    hover(toast, false);
    ASSERT_TRUE(runUntil([&] { return dismissals == 1; }, 10s));
    // 3000 less what had run: about 1.5 s, never at once.
    EXPECT_GE(sinceLeaving.elapsed(), 3000 - pausedAt - 100);
}

TEST_F(ModDownloadToastTest, ACountdownRefusedUnderThePointerStartsWhenItLeaves) {
    Download download = listed(DownloadStatus::completed);
    ModDownloadToast* toast = show(download, 300ms);
    // The pointer is on the card before the installation ends. The countdown is therefore held
    // back from starting rather than paused, and leaving has to start it, not resume it.
    hover(toast, true);
    download.installedVariant = variant(QStringLiteral("2.0.0"));
    download.isInstallComplete = true;
    change(download);
    EXPECT_FALSE(toast->countdown().hasStarted());
    hover(toast, false);
    EXPECT_TRUE(toast->countdown().hasStarted());
    EXPECT_TRUE(runUntil([&] { return dismissals == 1; }, 5s));
}

TEST_F(ModDownloadToastTest, FailuresKeepTheirToastAndACancelledInstallationClosesIt) {
    // A failed download: the error, an orange bar, no countdown.
    Download failed = listed(DownloadStatus::failed);
    // The task is shared between this copy and the listed entry, so the error reaches both without
    // an update.
    failed.task->error = std::make_exception_ptr(HalyxException(QStringLiteral("Failed to download file: 404 x")));
    ModDownloadToast* failedToast = show(failed, 100ms);
    EXPECT_EQ(label(failedToast, "errorText")->text(), QStringLiteral("Failed to download file: 404 x"));
    EXPECT_EQ(failedToast->statusText(), QStringLiteral("Failed"));

    // An installation that failed: "Installation failed", the error, no countdown.
    Download broken = listed(DownloadStatus::completed);
    ModDownloadToast* brokenToast = show(broken, 100ms);
    broken.task->error = std::make_exception_ptr(HalyxException(QStringLiteral("Failed to install Alpha.")));
    // The installation is over, but with an error and no installed variant, and the card reads
    // that as a failure rather than a success.
    broken.isInstallComplete = true;
    change(broken);
    EXPECT_EQ(brokenToast->statusText(), QStringLiteral("Installation failed"));
    EXPECT_EQ(label(brokenToast, "errorText")->text(), QStringLiteral("Failed to install Alpha."));

    // Four times the 100 ms both toasts were given, so a countdown that had started would have
    // closed its toast by now.
    runFor(400ms);
    EXPECT_FALSE(failedToast->countdown().hasStarted());
    EXPECT_FALSE(brokenToast->countdown().hasStarted());
    EXPECT_EQ(dismissals, 0);

    // A cancelled installation closes its toast at once.
    Download cancelled = listed(DownloadStatus::completed);
    show(cancelled, 10s);
    // Both failed toasts are still open with no dismissal counted, so the one counted next belongs
    // to this toast. It comes within the call, long before the 10 s.
    container->notifier(downloadManager).cancelInstallation(cancelled);
    EXPECT_EQ(dismissals, 1);
}

TEST_F(ModDownloadToastTest, AnAlreadyEnabledVariantOffersNoEnableAndAnUndeclaredSizeShowsNoArchiveSize) {
    Download download = listed(DownloadStatus::completed, -1);
    // Version 1.0.0 is the enabled one, so there is nothing to enable and no other variant to name
    // as previously enabled.
    download.installedVariant = variant(QStringLiteral("1.0.0"));
    download.isInstallComplete = true;
    change(download);
    ModDownloadToast* toast = show(download, 10s);
    EXPECT_EQ(toast->findChild<QPushButton*>(QStringLiteral("enableButton")), nullptr);
    EXPECT_EQ(label(toast, "previouslyEnabled"), nullptr);
    EXPECT_EQ(label(toast, "archiveSize"), nullptr);
    EXPECT_NE(toast->findChild<QPushButton*>(QStringLiteral("openButton")), nullptr);
}

TEST_F(ModDownloadToastTest, WhileQueuedTheClockShowsItsStatus) {
    Download queued = listed(DownloadStatus::queued, 0);
    ModDownloadToast* toast = show(queued, 10s);
    EXPECT_EQ(toast->findChild<QLabel*>(QStringLiteral("statusIcon"))->toolTip(), QStringLiteral("Queued"));
    EXPECT_EQ(label(toast, "address")->toolTip(), QStringLiteral("http://127.0.0.1:1/alpha.zip"));
    // The task's status alone changes here, without a call to change(): the toast follows the task
    // as well as the list.
    queued.task->status.set(DownloadStatus::downloading);
    EXPECT_EQ(toast->findChild<QLabel*>(QStringLiteral("statusIcon"))->toolTip(), QStringLiteral("Downloading"));
}

}  // namespace

TEST_F(ModDownloadToastTest, AFailedDownloadsCardSaysWhyAsPlainText) {
    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    // The address redirects to itself, so each hop gets the same answer until the client gives up.
    // That yields a real error text with the address in it.
    server.route(QStringLiteral("/alpha.zip"), [](const LocalHttpRequest&) { return LocalHttpResponse::redirect("/alpha.zip"); });
    auto client = HalyxHttpClient::create(HttpClientSettings{20, false}, HttpClientTimings{1000ms, 50ms});
    auto engine = std::make_shared<DownloadManager>([client] { return client; });
    const QString url = server.url(QStringLiteral("/alpha.zip"));
    QDir().mkpath(path(QStringLiteral("download")));
    const auto task = engine->addDownload(url, path(QStringLiteral("download")));
    // The task must have failed before the card is built, because the card is to show the error
    // the engine left on it.
    ASSERT_EQ(waitForTask(whenDownloadComplete(task, 20s), 30s), DownloadStatus::failed);

    // This engine was made apart from the container, so its task is entered in the download list
    // by hand.
    Download failed;
    failed.id = QStringLiteral("toast-loop");
    failed.displayName = QStringLiteral("Alpha 2.0.0");
    failed.task = task;
    failed.url = url;
    failed.taskStatus = DownloadStatus::failed;
    QList<Download> list = container->read(downloadManager);
    list.append(failed);
    container->notifier(downloadManager).setState(list);
    ModDownloadToast* toast = show(failed, 100ms);
    QLabel* error = label(toast, "errorText");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("The address redirects in a loop (stopped after 10 redirects): ") + url);
    // The address came from outside: never read as markup.
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    EXPECT_EQ(toast->statusText(), QStringLiteral("Failed"));
}
