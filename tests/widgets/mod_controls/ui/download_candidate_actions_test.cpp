/*
 * Checks what happens when a download choice is picked: a direct file is downloaded and installed,
 * a page goes to a callback, and an install link goes to its handler. The run() helper feeds a
 * candidate into the real function, with a recording callback in place of a browser, while a local
 * HTTP server supplies the archive. Further tests cover the confirmation dialog, the subtitle
 * text, the menu entry with its pending mark, and the icons.
 */
#include "widgets/mod_controls/ui/download_candidate_actions.h"

#include "halyx/downloads/download_manager.h"
#include "halyx/downloads/pending_download_clicks.h"
#include "halyx/links/deep_link_handler.h"
#include "mod_manager/install/download_hand_off.h"
#include "mod_manager/install/install_test_support.h"
#include "support/local_http_server.h"
#include "widgets/context_menu/context_menu_state.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

namespace {

class DownloadCandidateRunTest : public InstallFixture {
protected:
    // The base fixture comes first because the container and folders used here are its own. A
    // failed assertion in SetUp() makes GoogleTest skip the test body, so no test runs without a
    // listening server.
    void SetUp() override {
        InstallFixture::SetUp();
        ASSERT_TRUE(server.listen());
        // Links finished downloads to the installer. The first test depends on it, since it waits
        // for isInstallComplete and not just for the end of the transfer.
        connectDownloadsToInstaller(container);
        loadMods();
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
    }
    // Dialogs are deleted before the window they may belong to, and both before the base fixture
    // is taken down.
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(widget)) delete widget;
        }
        window.reset();
        InstallFixture::TearDown();
    }
    // Looks in two places, because a dialog may be a window of its own or a plain child embedded
    // in the test window. The second kind does not appear among the top-level widgets.
    QDialog* shownDialog() const {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) return dialog;
        }
        for (QDialog* dialog : window->findChildren<QDialog*>()) {
            if (dialog->isVisible()) return dialog;
        }
        return nullptr;
    }
    // Addresses meant for the browser end up in `opened`, in call order, so a test can tell a page
    // that was opened from one that was dropped.
    void run(const DownloadCandidate& candidate) {
        executeDownloadCandidate(
            window.get(), container, candidate, [this](const QString& address) { opened << address; },
            QStringLiteral("My Mod"), DownloadSourceHint{});
    }

    LocalHttpServer server;
    std::unique_ptr<QWidget> window;
    QStringList opened;
};

TEST_F(DownloadCandidateRunTest, ADirectChoiceDownloadsAndInstallsWithoutAsking) {
    stageMod(QStringLiteral("src/MyMod"), QStringLiteral("my_mod"), QStringLiteral("1.0.0"));
    const QString archive = path(QStringLiteral("my_mod.zip"));
    // The archive holds the MyMod folder at its root, packed from src, as a downloaded mod would.
    packArchive(path(QStringLiteral("src")), archive, {QStringLiteral("MyMod")}, QStringLiteral("zip"));
    QFile in(archive);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // The route owns a copy of the bytes, so it does not depend on the file or on this scope when
    // a request arrives.
    server.route(QStringLiteral("/files/my_mod.zip"), [bytes](const LocalHttpRequest& request) {
        // A HEAD request gets the content type with an empty body, and any other method gets the
        // whole archive.
        return LocalHttpResponse::bytes(request.method == "HEAD" ? QByteArray() : bytes, "application/zip");
    });

    run({server.url(QStringLiteral("/files/my_mod.zip")), QStringLiteral("1.0.0"), DownloadCandidateKind::catalogDirect,
         std::nullopt, QStringLiteral("127.0.0.1"), false});
    // Checked straight after the call: a direct choice must not stop to ask.
    EXPECT_EQ(shownDialog(), nullptr);
    ASSERT_TRUE(runUntil(
        [&] {
            // Exactly one entry may exist, and it must have been installed, so a second download
            // of the same file would keep this wait from succeeding.
            const QList<Download> list = container.read(downloadManager);
            return list.size() == 1 && list.first().isInstallComplete;
        },
        std::chrono::seconds(60)));
    ASSERT_EQ(modsFolderEntries().size(), 1);
    // The installed folder's name is read from disk instead of assumed. The test only requires
    // that mod_info.json sits directly inside it.
    EXPECT_TRUE(QFile::exists(modsFolder + u'/' + modsFolderEntries().first() + QStringLiteral("/mod_info.json")));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(DownloadCandidateRunTest, PagesOpenThroughTheCallbackAndOnlyWebAddresses) {
    run({QStringLiteral("https://forum.example.org/t/1"), QStringLiteral("Website"), DownloadCandidateKind::website,
         std::nullopt, std::nullopt, false});
    // Same kind as a direct download, but the last field says a manual step is needed. That flag
    // wins: the address is opened as a page and no download starts.
    DownloadCandidate manual{QStringLiteral("https://host.example.org/page"),
                             QStringLiteral("Page"),
                             DownloadCandidateKind::catalogDirect,
                             std::nullopt,
                             std::nullopt,
                             true};
    run(manual);
    // Not a web address, so it is dropped without reaching the callback.
    run({QStringLiteral("file:///etc/passwd"), QStringLiteral("Website"), DownloadCandidateKind::website, std::nullopt,
         std::nullopt, false});
    // An install link that is no Quorlink link is opened as a page, without a notice.
    run({QStringLiteral("https://example.org/not-quorlink?mod=x"), QStringLiteral("Install"),
         DownloadCandidateKind::halyxDeepLink, std::nullopt, std::nullopt, false});
    // Four choices were run and three addresses arrived, in order. The missing one is the file:
    // address.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("https://forum.example.org/t/1"),
                                   QStringLiteral("https://host.example.org/page"),
                                   QStringLiteral("https://example.org/not-quorlink?mod=x")}));
    EXPECT_TRUE(container.read(downloadManager).isEmpty());
}

TEST_F(DownloadCandidateRunTest, AnInstallLinkGoesToTheInstallLinkHandler) {
    const QString entry = server.url(QStringLiteral("/files/linked.zip"));
    const QString quorlink =
        QStringLiteral("https://quorlink.net/i?mod=") + QString::fromLatin1(QUrl::toPercentEncoding(entry));
    const std::shared_ptr<DeepLinkHandler> handler = container.read(deepLinkHandlerProvider);
    bool passEnded = false;
    QObject::connect(handler.get(), &DeepLinkHandler::passFinished, [&passEnded] { passEnded = true; });
    run({quorlink, QStringLiteral("Install with Halyx"), DownloadCandidateKind::halyxDeepLink,
         LlmDownloadConfidence::high, QStringLiteral("quorlink.net"), false});
    // Either sign proves that the handler received the link: it is asking for confirmation, or it
    // has already finished its pass. Which comes first is left open.
    EXPECT_TRUE(runUntil([&] { return handler->pendingConfirmation() != nullptr || passEnded; }));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(DownloadCandidateRunTest, TheConfirmationRunsTheDownloadOnlyWhenAccepted) {
    // "Cancel" and "Download" are button texts, while "outside" stands for a click beside the
    // dialog. Only "Download" may run the action.
    const struct {
        const char* press;
        bool expected;
    } cases[] = {{"Cancel", false}, {"outside", false}, {"Download", true}};
    for (const auto& c : cases) {
        std::optional<bool> answer;
        bool ran = false;
        // A coroutine started on the spot, with pointers passed as parameters because captures
        // would die with the temporary lambda. `ran` and `answer` belong to this round of the
        // loop, so the round must not end before the answer has come.
        [](QWidget* context, bool* ranFlag, std::optional<bool>* result) -> QCoro::Task<> {
            auto asking = confirmAndDownloadMod(
                context, QStringLiteral("My Mod"), [ranFlag] { *ranFlag = true; }, false);
            *result = co_await asking;
        }(window.get(), &ran, &answer);
        ASSERT_TRUE(runUntil([&] { return shownDialog() != nullptr; })) << c.press;
        QDialog* dialog = shownDialog();
        if (QString::fromLatin1(c.press) == QStringLiteral("outside")) {
            // A point near the window's corner, away from the middle. If the click leaves the
            // dialog open, reject() dismisses it, and the expected answer is false either way.
            QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 5));
            if (dialog->isVisible()) dialog->reject();
        } else {
            QPushButton* button = nullptr;
            for (QPushButton* candidate : dialog->findChildren<QPushButton*>()) {
                if (candidate->text() == QString::fromLatin1(c.press)) button = candidate;
            }
            ASSERT_NE(button, nullptr) << c.press;
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // An empty optional means still undecided, which keeps a refusal (false) apart from no
        // answer yet.
        ASSERT_TRUE(runUntil([&] { return answer.has_value(); })) << c.press;
        EXPECT_EQ(*answer, c.expected) << c.press;
        // The action and the returned answer must agree: it runs on acceptance and stays untouched
        // otherwise.
        EXPECT_EQ(ran, c.expected) << c.press;
    }
}

TEST(DownloadCandidateText, SubtitlesJoinHostAndManualStep) {
    DownloadCandidate candidate;
    // Neither a host nor a manual step gives an empty text, without a stray separator.
    EXPECT_EQ(downloadCandidateSubtitle(candidate), QString());
    candidate.host = QStringLiteral("example.org");
    EXPECT_EQ(downloadCandidateSubtitle(candidate), QStringLiteral("example.org"));
    candidate.requiresManualStep = true;
    EXPECT_EQ(downloadCandidateSubtitle(candidate), QStringLiteral("example.org · opens in browser"));
}

}  // namespace

namespace {

TEST_F(DownloadCandidateRunTest, AMenuEntryMarksItsTargetOnlyForChoicesThatDownload) {
    DownloadTarget target;
    target.catalogName = QStringLiteral("My Mod");
    int pressed = 0;
    DownloadCandidateMenuItem page(
        container,
        {QStringLiteral("https://forum.example.org/t/1"), QStringLiteral("Website"), DownloadCandidateKind::website,
         std::nullopt, QStringLiteral("forum.example.org"), false},
        target, [&pressed] { ++pressed; });
    // Called directly, without opening a menu. The press action runs for a page too, but the
    // target is not marked as pending, since no download will follow.
    page.onSelected();
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(container.read(pendingDownloadClicks).contains(target));

    DownloadCandidateMenuItem file(container,
                                   {QStringLiteral("https://example.org/f.zip"), QStringLiteral("f.zip"),
                                    DownloadCandidateKind::catalogDirect, std::nullopt, std::nullopt, false},
                                   target, [&pressed] { ++pressed; });
    // An empty menu is enough state for build() to make the row.
    ContextMenuState state(ContextMenu{}, nullptr);
    std::unique_ptr<QWidget> row(file.build(state));
    const QList<QLabel*> labels = row->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(),
                            [](QLabel* label) { return label->text() == QStringLiteral("f.zip"); }));
    // This candidate has no host and needs no manual step, so its subtitle is empty and no label
    // is made for it.
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("downloadCandidateSubtitle")), nullptr);
    file.onSelected();
    EXPECT_EQ(pressed, 2);
    // The same target was unmarked after the page was chosen, so the mark can only come from this
    // choice.
    EXPECT_TRUE(container.read(pendingDownloadClicks).contains(target));
}

}  // namespace

namespace {

TEST_F(DownloadCandidateRunTest, EveryChoiceHasItsIcon) {
    // Goes through the enum's members instead of a written list, so a new kind is tested here as
    // soon as enumMembers reports it. Each kind is tried with and without the manual step.
    for (const DownloadCandidateKind kind : enumMembers<DownloadCandidateKind>()) {
        for (const bool manual : {false, true}) {
            const DownloadCandidate candidate{
                QStringLiteral("https://example.org/x"), QStringLiteral("x"), kind, std::nullopt, std::nullopt, manual};
            std::unique_ptr<QWidget> icon(downloadCandidateIconWidget(container, candidate, nullptr));
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->size(), QSize(16, 16)) << enumName(kind).toStdString();
            // An icon need not be a QLabel. When it is one, an empty pixmap would mean that its
            // picture failed to load, which the size check alone would not reveal.
            if (auto* label = qobject_cast<QLabel*>(icon.get())) {
                EXPECT_FALSE(label->pixmap().isNull()) << enumName(kind).toStdString() << manual;
            }
        }
    }
}

}  // namespace
