/*
 * Checks the changelog viewer and the dialog around it against a local server. A viewer shows one
 * of three contents, a spinner, the rendered text or an error, and the tests run the event loop
 * until the wanted one is current. The main changelog's answer is a fixture member read at each
 * request, so a test changes what the next refresh gets by assigning to it. The releases list is
 * empty, which leads each fetch to main. The dialog tests follow the dialog through a QPointer
 * that turns null once it is deleted.
 */
#include "halyx/changelog/ui/halyx_changelog_viewer.h"

#include "halyx/changelog/ui/changelog_dialog.h"
#include "halyx/settings/settings_test_support.h"
#include "support/local_http_server.h"
#include "support/test_support.h"
#include "utils/platform/fake_platform.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/controls/controls_test_support.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The middle section holds raw HTML, a web link and a file link, for the test of what is shown as
// text and what opens.
const QByteArray viewerChangelog =
    "# 1.8.0\nnewer\n# 1.7.0\nseven <b>raw</b> [site](https://example.org) [file](file:///etc/passwd)\n"
    "# 1.6.0\nsix\n";

class ChangelogViewerTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        server.route(QStringLiteral("/api/releases"), [](const LocalHttpRequest&) { return LocalHttpResponse::json("[]"); });
        server.route(QStringLiteral("/raw/main/changelog.md"), [this](const LocalHttpRequest&) { return mainAnswer; });
        ASSERT_TRUE(server.listen());
        owned->notifier(changelogSourceProvider).set({server.url(QStringLiteral("/api/releases")), server.url(QStringLiteral("/raw/"))});
    }
    static QString shownText(const HalyxChangelogViewer& viewer) {
        // The plain text of the rendered document has no heading marks, so a section begins with
        // 1.7.0 and not with # 1.7.0.
        return viewer.markdownView()->document()->toPlainText();
    }
    static QStringList chipTexts(const HalyxChangelogViewer& viewer) {
        QStringList texts;
        for (QPushButton* chip : viewer.chips()) texts << chip->text();
        return texts;
    }

    // Declared before the server, so it is destroyed after it; the route's handler reads this
    // member.
    LocalHttpResponse mainAnswer = LocalHttpResponse::text(viewerChangelog);
    LocalHttpServer server;
    ScopedContainer owned;
};

TEST_F(ChangelogViewerTest, StartsAtTheVersionAndAChipSelectsAndClearsItsSection) {
    HalyxChangelogViewer viewer(*owned, Version::parse(QStringLiteral("1.7.0")));
    EXPECT_EQ(viewer.currentContent(), viewer.spinner()->parentWidget());
    ASSERT_TRUE(runUntil([&] { return viewer.currentContent() == viewer.markdownView(); }));
    // 1.8.0 lies above the start version and gets no chip, so index 1 is 1.6.0 below.
    EXPECT_EQ(chipTexts(viewer), (QStringList{QStringLiteral("1.7.0"), QStringLiteral("1.6.0")}));
    EXPECT_FALSE(viewer.chipsRow()->isHidden());
    EXPECT_EQ(viewer.chipsRow()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(shownText(viewer).startsWith(QStringLiteral("1.7.0")));
    EXPECT_FALSE(shownText(viewer).contains(QStringLiteral("newer")));

    viewer.chips()[1]->click();
    EXPECT_EQ(viewer.selectedHeader(), QStringLiteral("1.6.0"));
    EXPECT_TRUE(viewer.chips()[1]->isChecked());
    EXPECT_TRUE(shownText(viewer).startsWith(QStringLiteral("1.6.0\nsix")));
    // A second click on the selected chip clears the selection, and the text starts at 1.7.0 again
    // instead of at the top of the file.
    viewer.chips()[1]->click();
    EXPECT_EQ(viewer.selectedHeader(), std::nullopt);
    EXPECT_FALSE(viewer.chips()[1]->isChecked());
    EXPECT_TRUE(shownText(viewer).startsWith(QStringLiteral("1.7.0")));
}

TEST_F(ChangelogViewerTest, RawHtmlStaysTextAndOnlyWebLinksOpen) {
    FakePlatformScope platform;
    HalyxChangelogViewer viewer(*owned, std::nullopt);
    ASSERT_TRUE(runUntil([&] { return viewer.currentContent() == viewer.markdownView(); }));
    EXPECT_TRUE(shownText(viewer).contains(QStringLiteral("<b>raw</b>")));
    // The signal is emitted by hand, which needs no click on the exact place of a link in the
    // rendered text. Of the three addresses only the https one reaches the platform.
    emit viewer.markdownView()->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    emit viewer.markdownView()->anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
    emit viewer.markdownView()->anchorClicked(QUrl(QStringLiteral("https://example.org")));
    EXPECT_EQ(platform->opened, QStringList{QStringLiteral("https://example.org")});
    // QUrl keeps the scheme in lower case, so HTTP passes like http.
    EXPECT_TRUE(HalyxChangelogViewer::opensLink(QUrl(QStringLiteral("HTTP://example.org"))));
    EXPECT_FALSE(HalyxChangelogViewer::opensLink(QUrl(QStringLiteral("mailto:a@b.c"))));
}

TEST_F(ChangelogViewerTest, MalformedUtf8ShowsTheErrorAndRefreshRecovers) {
    // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte, so decoding fails although
    // the fetch succeeds.
    mainAnswer = LocalHttpResponse::bytes("# 1.0\n\xc3\x28 broken");
    HalyxChangelogViewer viewer(*owned, std::nullopt);
    ASSERT_TRUE(runUntil([&] { return viewer.currentContent() == viewer.errorLabel(); }));
    EXPECT_TRUE(viewer.errorLabel()->text().startsWith(QStringLiteral("Error: "))) << viewer.errorLabel()->text().toStdString();
    EXPECT_TRUE(viewer.chipsRow()->isHidden());
    mainAnswer = LocalHttpResponse::text("no headings here\n");
    viewer.refreshButton()->click();
    ASSERT_TRUE(runUntil([&] { return viewer.currentContent() == viewer.markdownView(); }));
    EXPECT_EQ(shownText(viewer), QStringLiteral("no headings here"));
    EXPECT_TRUE(viewer.chipsRow()->isHidden());
}

TEST_F(ChangelogViewerTest, AFetchThatNeverEndsStopsAtItsTimeLimitWithAMessageAndRefreshTriesAgain) {
    // A connection that answers nothing, as behind a network that drops every packet.
    mainAnswer.hold = true;
    // The limit of 300 ms is set before the viewer is built, because the viewer starts loading
    // without a further call.
    owned->notifier(changelogSourceProvider)
        .set({server.url(QStringLiteral("/api/releases")), server.url(QStringLiteral("/raw/")),
              std::chrono::milliseconds(300)});
    HalyxChangelogViewer viewer(*owned, std::nullopt);
    EXPECT_EQ(viewer.currentContent(), viewer.spinner()->parentWidget());
    ASSERT_TRUE(runUntil([&] { return viewer.currentContent() == viewer.errorLabel(); }));
    EXPECT_EQ(viewer.errorLabel()->text(),
              QStringLiteral(
                  "Error: The changelog could not be fetched in time. Check the network connection, then refresh."));
    EXPECT_TRUE(viewer.refreshButton()->isEnabled());

    // The answer comes now, with the usual time to arrive on a busy machine.
    mainAnswer = LocalHttpResponse::text(viewerChangelog);
    // Left without a third value, the source has its default time limit again, and the button
    // press starts the new fetch.
    owned->notifier(changelogSourceProvider)
        .set({server.url(QStringLiteral("/api/releases")), server.url(QStringLiteral("/raw/"))});
    QTest::mouseClick(viewer.refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return viewer.currentContent() == viewer.markdownView(); }));
    EXPECT_TRUE(shownText(viewer).startsWith(QStringLiteral("1.8.0")));
}

TEST_F(ChangelogViewerTest, TheDialogTakesTheKeysAsItOpensAndEscapeClosesIt) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(runUntil([&] { return window.isActiveWindow(); }));
    QPointer<QDialog> dialog = showHalyxChangelogDialog(*owned, &window, std::nullopt);
    // As on X without a window manager: the focus would stay with the window behind.
    window.activateWindow();
    ASSERT_TRUE(runUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        // isAncestorOf does not count the dialog itself, so focus on the dialog is checked apart.
        return dialog && dialog->isActiveWindow() && focus && (focus == dialog || dialog->isAncestorOf(focus));
    }));
    // The key goes to the focused widget, which has to let it through to the dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(runUntil([&] { return dialog.isNull(); }));
}

TEST_F(ChangelogViewerTest, TheDialogHoldsTheViewerAndClosesWithCloseOrAPressBesideIt) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    QPointer<QDialog> dialog = showHalyxChangelogDialog(*owned, &window, Version::parse(QStringLiteral("1.8.0")));
    ASSERT_NE(dialog, nullptr);
    auto* viewer = dialog->findChild<HalyxChangelogViewer*>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->width(), 600);
    // The viewer's chips are push buttons too, so Close is found by its text.
    QPushButton* close = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Close")) close = button;
    }
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_TRUE(runUntil([&] { return dialog.isNull(); }));

    QPointer<QDialog> again = showHalyxChangelogDialog(*owned, &window, Version::parse(QStringLiteral("1.8.0")));
    // The viewer is 600 wide in a window of 800, so a press near the window's corner lands beside
    // the dialog.
    controlsClick(&window, QPoint(5, 5));
    EXPECT_TRUE(runUntil([&] { return again.isNull(); }));
}

}  // namespace
