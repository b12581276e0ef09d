/*
 * Drives the forum post dialog through simulated mouse input and checks what it shows and where it
 * sends addresses. Each test builds its post, thread and mod entry with small helpers, passes them
 * to open(), which waits for rendering and layout, then finds widgets by object name and clicks
 * them. Two records tell the outcomes apart: addresses handed to the platform, and addresses
 * handed to the callback that open() gives the dialog. Since results may arrive through the event
 * loop, effects are waited for with runUntil before they are checked.
 */
#include "catalog/ui/forum_post_dialog.h"

#include "catalog/catalog_samples_fixture.h"

#include "catalog/data/catalog_page_controller.h"
#include "catalog/ui/forum_post_view.h"
#include "halyx/settings/app_settings_notifier.h"
#include "support/test_support.h"
#include "utils/platform/fake_platform.h"
#include "widgets/mod_controls/ui/mod_download_button.h"
#include "widgets/tooltip/text_halyx.h"

#include <QApplication>

#include <algorithm>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The container and server used here come from the base fixture, so its SetUp runs first and its
// TearDown last. GoogleTest builds a new fixture object per test, so both address records start
// out empty.
class ForumPostDialogTest : public CatalogSamplesFixture {
protected:
    void SetUp() override {
        CatalogSamplesFixture::SetUp();
        // Full screen is a static setting that outlives a dialog. Without this reset, a test that
        // left it on would change the width and tooltip that a later test starts from.
        ForumPostDialog::setFullscreen(false);
        window = std::make_unique<QWidget>();
        // The width must stay above 900. The full-screen test expects a normal dialog of 400 to
        // 900 pixels and a full-screen one as wide as this window, so 1200 keeps the two states
        // apart.
        window->resize(1200, 900);
        window->show();
        server.route(QStringLiteral("/files/alpha.zip"), [](const LocalHttpRequest&) {
            LocalHttpResponse response = LocalHttpResponse::bytes("PK\x05\x06", "application/zip");
            return response;
        });
        // Builds the target when the request comes in, from the server's own address. A link to
        // /moved therefore ends at /files/alpha.zip, which lets a test tell the final address from
        // the one written in the post.
        server.route(QStringLiteral("/moved"), [this](const LocalHttpRequest&) {
            return LocalHttpResponse::redirect(server.url(QStringLiteral("/files/alpha.zip")).toUtf8());
        });
        server.route(QStringLiteral("/page"),
                     [](const LocalHttpRequest&) { return LocalHttpResponse::text("<html></html>", "text/html"); });
    }
    void TearDown() override {
        // Dialogs are windows of their own, so they are found through the application's top-level
        // list. They are deleted at once, before the window and the base fixture go, because the
        // dialog was given the container and a callback that captures this fixture.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top)) delete dialog;
        window.reset();
        CatalogSamplesFixture::TearDown();
    }

    // Uses the same topic id as thread(), so details and index describe one topic. Passing a null
    // title leaves the dialog without a thread title to show.
    ForumModDetails post(const QString& html, const QString& title = QStringLiteral("Alpha Thread")) {
        ForumModDetails details;
        details.topicId = 4242;
        details.title = title;
        details.author = QStringLiteral("Someone");
        details.setContentHtml(html);
        return details;
    }
    // Carries no download data; a test that needs a download section fills in llm on the returned
    // copy.
    ForumModIndex thread() {
        ForumModIndex index;
        index.topicId = 4242;
        index.title = QStringLiteral("Alpha Thread");
        index.topicUrl = QStringLiteral("https://fractalsoftworks.com/forum/index.php?topic=4242.0");
        return index;
    }
    ModRepoEntry entry(const QString& name = QStringLiteral("Alpha")) {
        ModRepoEntry repo;
        repo.name = name;
        return repo;
    }

    // Shows the dialog and returns it once its post is rendered and its texts have a real size.
    // The checks are EXPECT because GoogleTest's ASSERT macros need a function returning void; a
    // timeout is thus recorded as a failure and the dialog is still returned.
    ForumPostDialog* open(const ForumModDetails& details, const std::optional<ForumModIndex>& index,
                          const ModRepoEntry& repo, bool builtIn = false) {
        ForumPostDialog* dialog = showForumPostDialog(
            window.get(), *container, builtIn, details, index,
            [this](const QString& address) { opened.append(address); }, repo);
        EXPECT_TRUE(runUntil([&] { return dialog->isVisible() && dialog->postView()->isRendered(); }));
        // Laid out, so that a point in a text lands on its characters.
        EXPECT_TRUE(runUntil([&] {
            // The views are collected again on each poll, since they may be created while waiting.
            // With no text views at all, all_of is true and the wait ends at once.
            const QList<PostTextView*> views = dialog->findChildren<PostTextView*>();
            return std::all_of(views.cbegin(), views.cend(),
                               [](PostTextView* view) { return view->isVisible() && view->height() > 1; });
        }));
        return dialog;
    }
    // Searches all descendants and gives null when nothing matches, which the tests use to check
    // that a widget is absent. The type defaults to QToolButton, so other widgets need it spelled
    // out: a label looked up without it would come back as null.
    template <typename T = QToolButton>
    static T* child(QWidget* parent, const char* name) {
        return parent->findChild<T*>(QString::fromLatin1(name));
    }
    // The centre of the first character of `text` in the first post text that holds it.
    static std::pair<PostTextView*, QPoint> locate(QWidget* dialog, const QString& text) {
        for (PostTextView* view : dialog->findChildren<PostTextView*>()) {
            const qsizetype at = view->document()->toPlainText().indexOf(text);
            if (at < 0) continue;
            QTextCursor cursor(view->document());
            // One past the match puts the caret between the first and second characters, inside
            // the word. In "See the other thread here", "other" starts at 8, so the caret goes to
            // 9. The rectangle is in viewport coordinates, which is why callers aim at
            // view->viewport().
            cursor.setPosition(int(at) + 1);
            return {view, view->cursorRect(cursor).center()};
        }
        // No text holds the words. Callers assert on the view before they use the point.
        return {nullptr, {}};
    }

    FakePlatformScope platform;
    std::unique_ptr<QWidget> window;
    // Filled by the callback from open(), apart from platform->opened, which records what reached
    // the fake platform. Checking both shows which route an address took.
    QStringList opened;
};

}  // namespace

TEST_F(ForumPostDialogTest, HeaderButtonsOpenTheThreadAndToggleTheSummarySetting) {
    ForumPostDialog* dialog = open(post(QStringLiteral("<p>Hello</p>")), thread(), entry());
    EXPECT_EQ(child(dialog, "openInBuiltInBrowser"), nullptr);
    QTest::mouseClick(child(dialog, "openInBrowser"), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !platform->opened.isEmpty(); }));
    EXPECT_EQ(platform->opened, QStringList{thread().topicUrl});

    // The single click below is expected to turn the summary off, so the setting has to start out
    // on.
    ASSERT_TRUE(container->read(appSettings).catalogShowDialogHeaderSummary);
    EXPECT_EQ(child(dialog, "summaryToggle")->toolTip(), QStringLiteral("Hide the mod summary"));
    QTest::mouseClick(child(dialog, "summaryToggle"), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !container->read(appSettings).catalogShowDialogHeaderSummary; }));
    // The setting and the button are waited for separately, as the header may follow the setting
    // later. The button is looked up anew on each poll and may be null, so the test still holds if
    // the header is rebuilt.
    ASSERT_TRUE(runUntil([&] {
        QToolButton* toggle = child(dialog, "summaryToggle");
        return toggle && toggle->toolTip() == QStringLiteral("Show the mod summary");
    }));

    QTest::mouseClick(child(dialog, "closeButton"), Qt::LeftButton);
    // QPointer turns null when its object is destroyed, so this waits for the dialog to be
    // deleted, not merely hidden.
    const QPointer<ForumPostDialog> closing(dialog);
    EXPECT_TRUE(runUntil([&] { return closing.isNull(); }));
}

TEST_F(ForumPostDialogTest, WithoutAThreadTheBrowserButtonDoesNothingAndAnEmptyNameReadsUnknown) {
    // Leaves out everything that could supply a name or address: no thread, a null title and an
    // empty mod name. The last argument turns on the built-in browser button.
    ForumPostDialog* dialog = open(post(QStringLiteral("<p>Hi</p>"), QString()), std::nullopt, entry(QString()), true);
    ASSERT_NE(child(dialog, "openInBuiltInBrowser"), nullptr);
    // The summary names the mod; without it the header's own title does.
    ASSERT_NE(child<TextHalyx>(dialog, "summaryName"), nullptr);
    EXPECT_EQ(child<TextHalyx>(dialog, "summaryName")->text(), QStringLiteral("???"));
    EXPECT_EQ(child<TextHalyx>(dialog, "forumPostTitle"), nullptr);
    QTest::mouseClick(child(dialog, "summaryToggle"), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return child<TextHalyx>(dialog, "forumPostTitle") != nullptr; }));
    EXPECT_EQ(child<TextHalyx>(dialog, "forumPostTitle")->text(), QStringLiteral("???"));
    EXPECT_EQ(child<TextHalyx>(dialog, "summaryName"), nullptr);
    QTest::mouseClick(child(dialog, "openInBrowser"), Qt::LeftButton);
    QTest::mouseClick(child(dialog, "openInBuiltInBrowser"), Qt::LeftButton);
    // There is no condition to wait for when nothing should happen, so pending events get one pass
    // before both records are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(platform->opened.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    // No AI data and no downloadable link: no download section.
    EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("downloadSection")), nullptr);
}

TEST_F(ForumPostDialogTest, FullScreenCarriesOverToTheNextDialog) {
    ForumPostDialog* first = open(post(QStringLiteral("<p>One</p>")), thread(), entry());
    // Read before the toggle, because the same dialog is resized in place. Its upper bound of 900
    // is below the window's 1200, so the later match with the window's width proves a change.
    const int normalWidth = first->width();
    EXPECT_LE(normalWidth, 900);
    EXPECT_GE(normalWidth, 400);
    QTest::mouseClick(child(first, "fullscreenToggle"), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] {
        QToolButton* toggle = child(first, "fullscreenToggle");
        return toggle && toggle->toolTip() == QStringLiteral("Exit full screen");
    }));
    EXPECT_EQ(first->width(), window->width());
    first->close();
    // A new dialog with another post, and its button is not clicked. It can start in full screen
    // only if the state was kept outside the first dialog.
    ForumPostDialog* second = open(post(QStringLiteral("<p>Two</p>")), thread(), entry());
    EXPECT_EQ(child(second, "fullscreenToggle")->toolTip(), QStringLiteral("Exit full screen"));
    EXPECT_EQ(second->width(), window->width());
}

TEST_F(ForumPostDialogTest, HoveringALinkShowsItsAddressInTheBar) {
    // The link has no host and starts with a slash, so it resolves against the root of the forum's
    // host: "/index.php?topic=9" becomes an address without the /forum part that the thread's own
    // address has.
    ForumPostDialog* dialog = open(
        post(QStringLiteral("<p>See <a href=\"/index.php?topic=9\">the other thread</a> here</p>")), thread(), entry());
    QLabel* bar = dialog->findChild<QLabel*>(QStringLiteral("hoveredLinkBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isHidden());
    const auto [view, point] = locate(dialog, QStringLiteral("other"));
    ASSERT_NE(view, nullptr);
    // Through the window, as a real pointer moves (the widget form only moves the cursor).
    // From off the link onto it, so the pointer really moves whatever it did before.
    QTest::mouseMove(dialog->windowHandle(), view->viewport()->mapTo(dialog, QPoint(1, 1)));
    // Events sent to the window handle use the window's coordinates, so the point is mapped from
    // the viewport to the dialog.
    QTest::mouseMove(dialog->windowHandle(), view->viewport()->mapTo(dialog, point));
    ASSERT_TRUE(runUntil([&] { return dialog->hoveredLink().has_value(); }));
    EXPECT_EQ(*dialog->hoveredLink(), QStringLiteral("https://fractalsoftworks.com/index.php?topic=9"));
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->text(), *dialog->hoveredLink());
}

TEST_F(ForumPostDialogTest, ALinkToAnArchiveAsksWithItsFinalAddressAndALinkToAPageOpensIt) {
    const QString archiveLink = server.url(QStringLiteral("/moved"));
    const QString pageLink = server.url(QStringLiteral("/page"));
    // The two-argument form of arg replaces both markers in one pass, so a percent sign inside the
    // first address can't be taken for a marker.
    ForumPostDialog* dialog = open(post(QStringLiteral("<p><a href=\"%1\">Get the archive</a> or "
                                                       "<a href=\"%2\">read the page</a></p>")
                                            .arg(archiveLink, pageLink)),
                                   thread(), entry());
    {
        const auto [view, point] = locate(dialog, QStringLiteral("archive"));
        ASSERT_NE(view, nullptr);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
    }
    QDialog* confirm = nullptr;
    // The confirmation is a separate top-level window that appears after the link has been
    // followed, so it is searched for by object name and must be visible.
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("confirmDownloadDialog") && top->isVisible())
                confirm = qobject_cast<QDialog*>(top);
        return confirm != nullptr;
    }));
    EXPECT_EQ(dialog->probeIndicator(), nullptr);
    // Joins the text of all labels, so the checks don't depend on which label holds the title or
    // the address. The joined text is also printed on failure.
    QStringList texts;
    for (QLabel* label : confirm->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.join(QLatin1Char('\n')).contains(QLatin1String("Alpha Thread")))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.join(QLatin1Char('\n')).contains(server.url(QStringLiteral("/files/alpha.zip"))))
        << texts.join(QLatin1Char('|')).toStdString();
    // Declining must not fall back to opening the link. The record has to stay empty here, also
    // because the page link below is recognised by its first entry.
    confirm->reject();
    EXPECT_TRUE(opened.isEmpty());

    {
        const auto [view, point] = locate(dialog, QStringLiteral("page"));
        ASSERT_NE(view, nullptr);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
    }
    ASSERT_TRUE(runUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{pageLink});
    EXPECT_TRUE(platform->opened.isEmpty());
}

TEST_F(ForumPostDialogTest, AnUnreachableLinkIsOpenedInstead) {
    const QString dead = QStringLiteral("http://127.0.0.1:9/nothing");
    ForumPostDialog* dialog = open(post(QStringLiteral("<a href=\"%1\">dead link</a>").arg(dead)), thread(), entry());
    const auto [view, point] = locate(dialog, QStringLiteral("dead"));
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
    // The callback runs once the attempt to reach the address has failed, which can take a while,
    // hence the explicit limit of 60 seconds.
    ASSERT_TRUE(runUntil([&] { return !opened.isEmpty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(opened, QStringList{dead});
    EXPECT_EQ(dialog->probeIndicator(), nullptr);
}

TEST_F(ForumPostDialogTest, DownloadGroupsInThreadOrderWithTagsAndDependencies) {
    ForumModIndex index = thread();
    ForumLlmData llm;
    ForumLlmMod main;
    main.name = QStringLiteral("Alpha");
    main.role = LlmModRole::main;
    // One dependency is installed in the samples and one is not, so both tooltips of the
    // dependency line are covered.
    main.requires_ = QStringList{QStringLiteral("LazyLib"), QStringLiteral("Missing Lib")};
    // Two choices for one mod: the direct file is expected on the main button and the mirror
    // behind the arrow. The add-on below has a single choice and so gets no arrow.
    main.downloads = {{server.url(QStringLiteral("/files/alpha.zip")), QStringLiteral("Alpha 1.0"),
                       LlmDownloadKind::direct, LlmDownloadConfidence::high},
                      {server.url(QStringLiteral("/page")), QStringLiteral("Mirror"), LlmDownloadKind::mirror,
                       LlmDownloadConfidence::medium}};
    ForumLlmMod addon;
    addon.name = QStringLiteral("Alpha Extras");
    addon.role = LlmModRole::addon;
    addon.downloads = {{server.url(QStringLiteral("/page")), QStringLiteral("Extras page"), LlmDownloadKind::unknown,
                        LlmDownloadConfidence::low, true}};
    llm.mods = {main, addon};
    index.llm = llm;
    // The installed mods are known to the catalog.
    CatalogPageController& controller = container->notifier(catalogPageControllerProvider);
    // Waits before the dialog is opened; otherwise LazyLib could still count as not installed when
    // the dependency line is built.
    ASSERT_TRUE(runUntil([&] {
        container->read(catalogPageControllerProvider);
        return controller.statusForModName(QStringLiteral("LazyLib")).has_value();
    }));
    ForumPostDialog* dialog = open(post(QStringLiteral("<p>Body</p>")), index, entry());

    QWidget* section = dialog->findChild<QWidget*>(QStringLiteral("downloadSection"));
    ASSERT_NE(section, nullptr);
    QStringList captions;
    for (QLabel* label : section->findChildren<QLabel*>()) captions << label->text();
    const QList<QWidget*> rows = section->findChildren<QWidget*>(QStringLiteral("downloadRow"));
    // Stops the test on a mismatch, since rows[0] and rows[1] are indexed below. They follow the
    // order of llm.mods: main mod first, then the add-on.
    ASSERT_EQ(rows.size(), 2);
    // The viewed main mod shows no name of its own; the add-on shows its name and tag.
    EXPECT_EQ(rows[0]->findChild<TextHalyx*>(QStringLiteral("downloadGroupName")), nullptr);
    ASSERT_NE(rows[1]->findChild<TextHalyx*>(QStringLiteral("downloadGroupName")), nullptr);
    EXPECT_EQ(rows[1]->findChild<TextHalyx*>(QStringLiteral("downloadGroupName"))->text(),
              QStringLiteral("Alpha Extras"));
    EXPECT_EQ(rows[1]->findChild<QLabel*>(QStringLiteral("roleTag"))->text(), QStringLiteral("add-on"));
    EXPECT_TRUE(captions.indexOf(QStringLiteral("Downloads")) <
                captions.indexOf(QStringLiteral("Also in this thread")));

    // The main mod's file installs; it has a second choice behind the arrow.
    auto* mainButton = rows[0]->findChild<ModDownloadButton*>(QStringLiteral("downloadMainButton"));
    ASSERT_NE(mainButton, nullptr);
    EXPECT_TRUE(mainButton->text().contains(QLatin1String("Install"))) << mainButton->text().toStdString();
    EXPECT_NE(rows[0]->findChild<QToolButton*>(QStringLiteral("downloadMenuButton")), nullptr);
    QWidget* needs = rows[0]->findChild<QWidget*>(QStringLiteral("dependencyLine"));
    ASSERT_NE(needs, nullptr);
    QStringList needed;
    for (QLabel* label : needs->findChildren<QLabel*>())
        if (!label->text().isEmpty()) needed << label->text() + QLatin1Char('=') + label->toolTip();
    EXPECT_EQ(needed, (QStringList{QStringLiteral("Also needs:="), QStringLiteral("LazyLib=Already installed"),
                                   QStringLiteral("Missing Lib=Not installed")}));

    // A page-only choice opens the download page and has no arrow.
    auto* addonButton = rows[1]->findChild<ModDownloadButton*>(QStringLiteral("downloadMainButton"));
    ASSERT_NE(addonButton, nullptr);
    EXPECT_TRUE(addonButton->text().contains(QLatin1String("Open download page"))) << addonButton->text().toStdString();
    EXPECT_EQ(rows[1]->findChild<QToolButton*>(QStringLiteral("downloadMenuButton")), nullptr);
    // The page address has to arrive through the dialog's callback, the same route a page link in
    // the post takes.
    QTest::mouseClick(addonButton, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{server.url(QStringLiteral("/page"))});
}
