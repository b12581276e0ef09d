/*
 * Drives the catalog's data sources dialog through a real page and a local HTTP server, and
 * compares what each source's card says with the cache files, the loaded data and the request
 * counts. The set-up routes the Fossic addresses before it builds the page, then waits until the
 * catalog and the forum data have settled, so that a test can change the cache directory without a
 * late write undoing it. The Fossic index answer can be held back, which lets a test look at a
 * card in the middle of a load. Tests reach the dialog from the overflow menu or from the page's
 * error view.
 */
#include "catalog/ui/catalog_data_sources_dialog.h"

#include "catalog/catalog_samples_fixture.h"

#include "catalog/data/catalog_manager.h"
#include "catalog/data/forum_data_manager.h"
#include "catalog/ui/catalog_page.h"
#include "support/test_support.h"
#include "utils/constants.h"
#include "utils/number_utils.h"
#include "utils/platform/fake_platform.h"
#include "widgets/context_menu/context_menu_state.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/controls/mode_switcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Points into the directory the application caches to, so a file changed here is the one the
// dialog reports on.
QString cacheFile(const QString& name) { return QDir(Constants::cacheDirPath()).filePath(name); }

// A file that cannot be opened reads as empty, the same as an empty file; tests that care about
// the difference ask QFileInfo::exists.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns nothing because ASSERT_TRUE can only be used in a void function. A failed open ends this
// helper, not the test that called it.
void writeCacheFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// {"cachedAt": …} as the fetcher writes it, `ago` before now.
QByteArray metaWrittenAgo(std::chrono::seconds ago) {
    // The age is subtracted, so 90 seconds gives a time a minute and a half back. The text is
    // local time without a zone.
    const QDateTime at = QDateTime::currentDateTime().addSecs(-ago.count());
    return "{\"cachedAt\": \"" + at.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")).toUtf8() + "\"}";
}

class CatalogDataSourcesDialogTest : public CatalogSamplesFixture {
protected:
    // The page comes last: its first requests must already find their routes.
    void SetUp() override {
        CatalogSamplesFixture::SetUp();
        for (const char* name : {"fossic_mods.json", "fossic_categories.json", "fossic_languages.json"})
            samples.insert(QString::fromLatin1(name), catalogSampleText(QString::fromLatin1(name)).toUtf8());
        const auto serve = [this](const char* path, const char* sample) {
            // Copied into a QString that the handler captures by value, because the handler runs
            // long after this lambda has returned.
            const QString name = QString::fromLatin1(sample);
            server.route(QString::fromLatin1(path), [this, name](const LocalHttpRequest&) {
                LocalHttpResponse response = LocalHttpResponse::json(samples.value(name));
                // The flag is read when a request arrives, not when the route is made, so a test
                // can change it halfway. An answer already held is not affected and still needs
                // releaseAllHeld().
                if (holdFossic && name == QStringLiteral("fossic_mods.json")) response.held();
                return response;
            });
        };
        // Whatever starts the Fossic load first finds its answer held back until a test lets it go.
        serve("/fossic/mods", "fossic_mods.json");
        // Categories and languages are answered at once; the hold applies to the index alone.
        serve("/fossic/meta/mod_categories", "fossic_categories.json");
        serve("/fossic/meta/mod_languages", "fossic_languages.json");
        page = std::make_unique<CatalogPage>(*container);
        page->resize(1200, 800);
        page->show();
        ASSERT_TRUE(runUntil([&] {
            const auto& catalog = container->read(browseModsNotifierProvider);
            const auto& bundle = container->read(forumDataProvider);
            // The cards' forum details fetch the bundle too: once they are in, no late answer
            // writes its cache again after a test has changed it.
            const ForumPostsState& details = container->read(forumDetailsByTopicId);
            // The bundle's file has to be on disk as well. The first test deletes it, and a write
            // that came after that would bring it back.
            return catalog.hasData() && bundle.hasData() && details.posts && !details.loading &&
                   QFileInfo::exists(cacheFile("forum_data_bundle.json"));
        }));
    }
    // The page is destroyed before the base tear-down, while the container it was built on is
    // still there.
    void TearDown() override {
        server.releaseAllHeld();
        page.reset();
        CatalogSamplesFixture::TearDown();
    }

    // Chooses "Data sources…" in the page's overflow menu.
    CatalogDataSourcesDialog* openFromMenu() {
        QTest::mouseClick(page->moreOptions(), Qt::LeftButton);
        // The QPointer turns null if the route is deleted during the wait, so the condition sees
        // that instead of a dangling pointer. The entry is looked up only after the menu has its
        // final position.
        QPointer<ContextMenuRoute> route = page->moreOptions()->openedMenu();
        if (!runUntil(
                [&] { return route && route->menuWidget() && route->menuWidget()->state().isPositionVerified(); }))
            return nullptr;
        ContextMenuState& menu = route->menuWidget()->state();
        // The entry is picked by place, not by label: another entry put above it would be clicked
        // instead.
        QWidget* entry = menu.entryView(menu.menu().entries.at(0).get());
        if (!entry) return nullptr;
        QTest::mouseClick(entry, Qt::LeftButton, Qt::NoModifier, entry->rect().center());
        return shownDialog();
    }
    // Searches the page's children and passes over hidden dialogs. Gives null when none shows up
    // in time, so callers assert on the result.
    CatalogDataSourcesDialog* shownDialog() {
        CatalogDataSourcesDialog* found = nullptr;
        runUntil([&] {
            for (auto* dialog : page->findChildren<CatalogDataSourcesDialog*>())
                if (dialog->isVisible()) found = dialog;
            return found != nullptr;
        });
        return found;
    }
    static QString summary(CatalogDataSourceCard* card) { return card->summaryLine()->text(); }
    // The state is read as the dot's tooltip, for example "Loaded", "Loading…" or "Error".
    static QString status(CatalogDataSourceCard* card) { return card->statusDot()->toolTip(); }

    std::unique_ptr<CatalogPage> page;
    QMap<QString, QByteArray> samples;
    // Starts as true so that the set-up already holds the index. A test that wants the answer sets
    // this to false and then releases what is held, in that order.
    bool holdFossic = true;
};

TEST_F(CatalogDataSourcesDialogTest, TheMenuEntryOpensTheDialogWithEachSourcesStateAsItWasOnOpening) {
    // The bundle's cache is gone (it stays loaded), the catalog file was written 90 seconds ago,
    // the Fossic index was never fetched and its answer is held back.
    QFile::remove(cacheFile("forum_data_bundle.json"));
    QFile::remove(cacheFile("forum_data_bundle.meta"));
    writeCacheFile(cacheFile("mod_repo.meta"), metaWrittenAgo(std::chrono::seconds(90)));
    // Measured on the file itself, so the expected text follows the sample when its content
    // changes.
    const qint64 repoSize = QFileInfo(cacheFile("mod_repo.json")).size();

    // The cards show the cache as it was on opening, so the files must be in their final state
    // before this call.
    CatalogDataSourcesDialog* dialog = openFromMenu();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Catalog Data Sources"));
    const int mods = int(container->read(oxleCatalogDataProvider).valueOrNull()->items.size());
    const int threads = int((*container->read(forumDataProvider).valueOrNull())->index.size());

    CatalogDataSourceCard* repo = dialog->card(CatalogDataSourceKind::modRepo);
    EXPECT_EQ(repo->titleLabel()->text(), QStringLiteral("Oxle's Mod Repo"));
    EXPECT_EQ(status(repo), QStringLiteral("Loaded"));
    // Ninety seconds reads as "1m": minutes are rounded down. That leaves about 30 seconds before
    // the text would turn to "2m".
    EXPECT_EQ(summary(repo),
              QStringLiteral("%1 mods • Cached 1m ago (TTL 6h) • %2").arg(mods).arg(bytesAsReadable(repoSize)));
    EXPECT_EQ(repo->addressText()->toPlainText(), server.url(QStringLiteral("/ModRepo.json")));
    EXPECT_EQ(repo->pathText()->toPlainText(), cacheFile("mod_repo.json"));
    EXPECT_TRUE(repo->refreshButton()->isEnabled());
    EXPECT_TRUE(repo->clearButton()->isEnabled());
    EXPECT_EQ(repo->clearButton()->toolTip(), QStringLiteral("Delete the cached files from disk"));

    CatalogDataSourceCard* forum = dialog->card(CatalogDataSourceKind::forumBundle);
    EXPECT_EQ(status(forum), QStringLiteral("Loaded"));
    // Without the file both the age and the size fall away, while the thread count still comes
    // from the bundle in memory.
    EXPECT_EQ(summary(forum), QStringLiteral("%1 threads • Not cached (TTL 1d) • —").arg(threads));
    EXPECT_FALSE(forum->clearButton()->isEnabled());
    EXPECT_EQ(forum->clearButton()->toolTip(), QStringLiteral("Nothing cached to clear"));

    // The dialog starts the Fossic load although the maker's catalog is in force.
    CatalogDataSourceCard* fossic = dialog->card(CatalogDataSourceKind::fossicMods);
    // One held answer proves that the request has reached the server, so the checks below see a
    // load in progress and not one that has yet to start.
    ASSERT_TRUE(runUntil([&] { return server.heldCount() == 1; }));
    EXPECT_EQ(status(fossic), QStringLiteral("Loading…"));
    EXPECT_EQ(summary(fossic), QStringLiteral("— mods • Not cached (TTL 6h) • —"));
    EXPECT_FALSE(fossic->refreshButton()->isEnabled());
    EXPECT_EQ(fossic->refreshButton()->toolTip(), QStringLiteral("Refresh disabled while loading"));
    EXPECT_FALSE(fossic->clearButton()->isEnabled());

    // Once it arrives the card counts it, and its cache line keeps what was read on opening.
    holdFossic = false;
    server.releaseAllHeld();
    ASSERT_TRUE(runUntil([&] { return status(fossic) == QStringLiteral("Loaded"); }));
    EXPECT_EQ(summary(fossic), QStringLiteral("3 mods • Not cached (TTL 6h) • —"));
    EXPECT_TRUE(fossic->refreshButton()->isEnabled());
    // The file exists by now, so the "Not cached" above is the state from opening and not a new
    // look at the disk.
    EXPECT_TRUE(QFileInfo::exists(cacheFile("fossic_mods.json")));

    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    // findChildren lists hidden dialogs too, so an empty list means that the dialog was deleted
    // and not merely hidden.
    EXPECT_TRUE(runUntil([&] { return page->findChildren<CatalogDataSourcesDialog*>().isEmpty(); }));
}

// One dialog goes through a refresh that works, a refresh that fails and a clear of another
// source. The steps build on each other: request counts are measured from `asked`, and `newer`
// stays the expected cache content to the end.
TEST_F(CatalogDataSourcesDialogTest, RefreshFetchesPastTheCacheAndClearDeletesOnlyThatSourcesFiles) {
    holdFossic = false;
    server.releaseAllHeld();
    CatalogDataSourcesDialog* dialog = openFromMenu();
    ASSERT_NE(dialog, nullptr);
    CatalogDataSourceCard* repo = dialog->card(CatalogDataSourceKind::modRepo);
    CatalogDataSourceCard* fossic = dialog->card(CatalogDataSourceKind::fossicMods);
    ASSERT_TRUE(runUntil([&] { return status(fossic) == QStringLiteral("Loaded"); }));

    // A newer catalog file with one entry more: "Refresh now" asks for it although the cache
    // is fresh, writes it to the cache and the page's catalog follows.
    const int before = int(container->read(oxleCatalogDataProvider).valueOrNull()->items.size());
    QByteArray newer = catalogSampleText(QStringLiteral("ModRepo.json")).toUtf8();
    // The entry is inserted as text, so the pattern has to match the sample's spacing exactly.
    newer.replace("\"items\": [", "\"items\": [{\"name\": \"Fresh Arrival\"}, ");
    // If the pattern matched nothing, `newer` would equal the old file and the checks below would
    // prove nothing.
    ASSERT_NE(newer, catalogSampleText(QStringLiteral("ModRepo.json")).toUtf8());
    server.route(QStringLiteral("/ModRepo.json"),
                 [newer](const LocalHttpRequest&) { return LocalHttpResponse::json(newer); });
    // Ten minutes is well inside the six-hour TTL, so the cache still counts as fresh. It is also
    // an age in minutes, so one in seconds after the refresh shows that the meta file was written
    // anew.
    writeCacheFile(cacheFile("mod_repo.meta"), metaWrittenAgo(std::chrono::seconds(600)));
    const int asked = server.requestCount(QStringLiteral("/ModRepo.json"));
    QTest::mouseClick(repo->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !dialog->isRefreshing(CatalogDataSourceKind::modRepo); }));
    // Exactly one request more: the click went past the fresh cache and did not ask twice.
    EXPECT_EQ(server.requestCount(QStringLiteral("/ModRepo.json")), asked + 1);
    EXPECT_EQ(readFile(cacheFile("mod_repo.json")), newer);
    // The number of seconds depends on how long the run takes, so the text is matched in two parts
    // around it.
    ASSERT_TRUE(runUntil([&] { return summary(repo).startsWith(QStringLiteral("%1 mods • Cached ").arg(before + 1)); }))
        << summary(repo).toStdString();
    EXPECT_TRUE(summary(repo).contains(QStringLiteral("s ago (TTL 6h) • %1").arg(bytesAsReadable(newer.size()))))
        << summary(repo).toStdString();
    // The page's catalog is read from another provider than `before` was, so it gets a wait of its
    // own.
    EXPECT_TRUE(runUntil([&] {
        const ModRepoFile* catalog = container->read(browseModsNotifierProvider).valueOrNull();
        return catalog && catalog->items.size() == before + 1;
    }));

    // A refresh the server refuses keeps the cache as it was.
    server.route(QStringLiteral("/ModRepo.json"),
                 [](const LocalHttpRequest&) { return LocalHttpResponse::withStatus(500); });
    QTest::mouseClick(repo->refreshButton(), Qt::LeftButton);
    // The request count is part of the condition, so the wait cannot end before the refused
    // request has reached the server.
    ASSERT_TRUE(runUntil([&] {
        return !dialog->isRefreshing(CatalogDataSourceKind::modRepo) &&
               server.requestCount(QStringLiteral("/ModRepo.json")) == asked + 2;
    }));
    EXPECT_EQ(readFile(cacheFile("mod_repo.json")), newer);
    // The last good catalog stays loaded after the failure, so the card settles on "Loaded" and
    // not on "Error".
    ASSERT_TRUE(
        runUntil([&] { return status(repo) == QStringLiteral("Loaded") && repo->refreshButton()->isEnabled(); }));

    // Clearing the Fossic cache while the maker's catalog is in force deletes the Fossic files,
    // fetches the index again at once, and leaves the catalog file alone.
    const QByteArray repoMeta = readFile(cacheFile("mod_repo.meta"));
    // Holds the fetch that follows the clear. Otherwise the cache file could be back before the
    // checks have seen it gone.
    holdFossic = true;
    const int fossicAsked = server.requestCount(QStringLiteral("/fossic/mods"));
    QTest::mouseClick(fossic->clearButton(), Qt::LeftButton);
    // Checked without a wait: the files are deleted during the click itself.
    EXPECT_FALSE(QFileInfo::exists(cacheFile("fossic_mods.json")));
    EXPECT_FALSE(QFileInfo::exists(cacheFile("fossic_mods.meta")));
    // The count comes from the index still in memory, so it does not turn into a dash.
    EXPECT_EQ(summary(fossic), QStringLiteral("3 mods • Not cached (TTL 6h) • —"));
    EXPECT_FALSE(fossic->clearButton()->isEnabled());
    ASSERT_TRUE(runUntil([&] { return server.requestCount(QStringLiteral("/fossic/mods")) == fossicAsked + 1; }));
    // The previous index stays shown while the new one loads.
    EXPECT_EQ(status(fossic), QStringLiteral("Loaded"));
    // Disabled although the status says "Loaded", because a load is running behind the index that
    // is shown.
    EXPECT_FALSE(fossic->refreshButton()->isEnabled());
    EXPECT_EQ(readFile(cacheFile("mod_repo.json")), newer);
    EXPECT_EQ(readFile(cacheFile("mod_repo.meta")), repoMeta);
    server.releaseAllHeld();
    EXPECT_TRUE(runUntil([&] { return QFileInfo::exists(cacheFile("fossic_mods.json")); }));
}

TEST_F(CatalogDataSourcesDialogTest, AFailedCatalogOffersTheDialogWhoseCardsOpenCopyAndSwitchTheSource) {
    holdFossic = false;
    server.releaseAllHeld();
    // No cache and a server that fails: the catalog cannot load and the page says so.
    server.route(QStringLiteral("/ModRepo.json"),
                 [](const LocalHttpRequest&) { return LocalHttpResponse::withStatus(500); });
    // The cache is cleared before the provider is invalidated, since a reload could otherwise be
    // served from the file and the error view would not appear.
    container->read(modRepoFetcherProvider).clearCache();
    container->invalidate(oxleCatalogDataProvider);
    ASSERT_TRUE(runUntil([&] { return page->errorView()->isVisible(); }));
    QTest::mouseClick(page->errorDataSourcesButton(), Qt::LeftButton);
    CatalogDataSourcesDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    CatalogDataSourceCard* repo = dialog->card(CatalogDataSourceKind::modRepo);
    EXPECT_EQ(status(repo), QStringLiteral("Error"));
    // With neither a loaded catalog nor a cache file, the count, the age and the size are all
    // blank.
    EXPECT_EQ(summary(repo), QStringLiteral("— mods • Not cached (TTL 6h) • —"));
    EXPECT_TRUE(repo->refreshButton()->isEnabled());

    // Records what gets opened, in order, so it has to exist before the first click on an opening
    // button.
    FakePlatformScope platform;
    CatalogDataSourceCard* forum = dialog->card(CatalogDataSourceKind::forumBundle);
    QTest::mouseClick(forum->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), server.url(QStringLiteral("/forum-data-bundle.json")));
    QTest::mouseClick(forum->openFileButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->openCacheFolderButton(), Qt::LeftButton);
    QTest::mouseClick(forum->websiteButton(), Qt::LeftButton);
    // The repository's missing cache file opens nothing.
    QTest::mouseClick(repo->openFileButton(), Qt::LeftButton);
    // Compared as a whole list: the file, the folder and the web page in the order of the clicks,
    // and no fourth entry.
    EXPECT_EQ(platform->opened, (QStringList{QUrl::fromLocalFile(cacheFile("forum_data_bundle.json")).toString(),
                                             QUrl::fromLocalFile(Constants::cacheDirPath()).toString(),
                                             CatalogAddresses::fromBuild().catalogRepositoryPageUrl}));

    // The source switch writes the setting.
    ModeSwitcher<CatalogDataSourceSetting>* choice = dialog->sourceSwitch();
    EXPECT_EQ(choice->selected(), CatalogDataSourceSetting::oxle);
    // Button 2 is the one that selects Fossic, as the setting read below shows.
    QTest::mouseClick(choice->segmentButton(2), Qt::LeftButton);
    EXPECT_TRUE(
        runUntil([&] { return container->read(appSettings).catalogDataSource == CatalogDataSourceSetting::fossic; }));
    EXPECT_EQ(choice->selected(), CatalogDataSourceSetting::fossic);
}

}  // namespace
