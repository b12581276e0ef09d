#include "mod_manager/ui/mods_grid_page.h"

#include "../mod_manager_test_support.h"

#include "halyx/app_state.h"
#include "halyx/state/game_folder_chain.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_view.h"
#include "mod_manager/mods_grid_search_controller.h"
#include "utils/state/first_rows_gate.h"
#include "utils/background_pool.h"

#include "themes/palette_theme.h"
#include "themes/theme_conversion.h"
#include "widgets/controls/control_theme.h"
#include "widgets/tooltip/text_halyx.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class ModsGridPageTest : public ModManagerFixture {
protected:
    void SetUp() override {
        ModManagerFixture::SetUp();
        for (const char* mod : {"LazyLib", "MagicLib", "Nexerelin", "VIC"}) addFixtureMod(QString::fromLatin1(mod));
        addVariant(QStringLiteral("Two-1.0"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("two"), "1.0"));
        addVariant(QStringLiteral("Two-2.0"), QStringLiteral("mod_info.json.disabled"),
                   modInfo(QStringLiteral("two"), "2.0"));
        writeEnabledMods({QStringLiteral("lw_lazylib"), QStringLiteral("two")});
    }

    QStringList displayedIds(const ModsGridPage& page) {
        QStringList ids;
        if (!page.gridController()) return ids;
        for (const Mod& mod : page.gridController()->lastDisplayedItemsReadonly()) ids.append(mod.id());
        return ids;
    }

    // Shows the page at the tests' size; true once it lists the five mods.
    bool showListingTheMods(ModsGridPage& page) {
        page.resize(1200, 700);
        page.show();
        return runUntil([&] { return displayedIds(page).size() == 5; });
    }
};

// No process runs; a listing waits on its worker thread while the gate is closed.
class GatedProcessList final : public ProcessList {
public:
    void open() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = false;
        }
        opened_.notify_all();
    }
    bool waiting() {
        const std::lock_guard lock(mutex_);
        return waiting_;
    }
    QList<qint64> processIds() override {
        std::unique_lock lock(mutex_);
        waiting_ = closed_;
        opened_.wait(lock, [this] { return !closed_; });
        waiting_ = false;
        return {};
    }
    std::optional<QString> executablePath(qint64) override { return std::nullopt; }
    std::optional<QStringList> commandLine(qint64) override { return std::nullopt; }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool closed_ = true;
    bool waiting_ = false;
};

// A game-running check the test answers when it opens the gate.
class ModsGridPageGameCheckTest : public ModsGridPageTest {
protected:
    void TearDown() override {
        processes->open();
        ModsGridPageTest::TearDown();
    }
    // A page whose rows wait for the gated check, `wait` at most.
    ModsGridPageHooks hooksWaiting(std::chrono::milliseconds wait) {
        ModsGridPageHooks hooks;
        hooks.gameRunningChecker = &gameCheck;
        hooks.gameCheckWait = wait;
        return hooks;
    }
    bool gameCheckAnswered() { return container->read(gameCheck).hasValue(); }

    std::shared_ptr<GatedProcessList> processes = std::make_shared<GatedProcessList>();
    StateProvider<std::optional<ProcessDetectionDiagnostics>> diagnostics{QStringLiteral("gatedCheckDiagnostics"),
                                                                          std::nullopt};
    Provider<bool> checkIfGameIsRunning{QStringLiteral("gatedCheckEnabled"), [](Ref&) { return true; }};
    AsyncNotifierProvider<GameRunningChecker> gameCheck{
        QStringLiteral("gatedGameCheck"), [this] {
            return std::make_unique<GameRunningChecker>(
                GameRunningChecker::Inputs{checkIfGameIsRunning, GameFolderChain::gameExecutable,
                                           GameFolderChain::gameFolder, AppState::isWindowFocused, diagnostics},
                processes);
        }};
};

}  // namespace

TEST_F(ModsGridPageTest, ListsEveryModWithLoadNumbersForTheEnabledOnes) {
    start();
    ModsGridPage page(*container);
    ASSERT_TRUE(showListingTheMods(page));
    // Grouped by enabled state, sorted by name: the two enabled mods first.
    const QStringList ids = displayedIds(page);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.begin() + 2), (QSet<QString>{"lw_lazylib", "two"}));
    EXPECT_EQ(page.grid()->props().columns.size(), 15);
    const QHash<QString, int> numbers = page.derivedLists().loadOrder;
    EXPECT_EQ(numbers.keys().size(), 2);
    EXPECT_TRUE(numbers.contains(QStringLiteral("two")));
    EXPECT_FALSE(numbers.contains(QStringLiteral("MagicLib")));
}

TEST_F(ModsGridPageTest, SidePanelFollowsTheSelectionAndTheSearch) {
    start();
    QStringList built;
    std::function<void()> closePanel;
    bool searchKeepsNothing = false;
    ModsGridPageHooks hooks;
    hooks.filterMods = [&](const QList<Mod>& mods) { return searchKeepsNothing ? QList<Mod>() : mods; };
    hooks.buildSidePanel = [&](const Mod& mod, std::function<void()> close) -> QWidget* {
        built.append(mod.id());
        auto* panel = new QLabel(mod.id());
        panel->setObjectName(QStringLiteral("testSidePanel"));
        closePanel = std::move(close);
        return panel;
    };
    ModsGridPage page(*container, hooks);
    ASSERT_TRUE(showListingTheMods(page));

    page.openSidePanelOnFirstMod();
    ASSERT_EQ(built.size(), 1);
    auto* panel = page.findChild<QLabel*>(QStringLiteral("testSidePanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(800, 56, 400, 700 - 56));

    // Hidden and shown again (a page switch), the panel stays on the same mod.
    page.hide();
    page.show();
    page.rebuildNow();
    EXPECT_EQ(built.size(), 1);
    EXPECT_TRUE(page.selectedMod().has_value());

    // The panel's close callback clears the selection.
    closePanel();
    EXPECT_FALSE(page.selectedMod().has_value());

    // With an empty search result, "Open side panel" closes the panel.
    page.selectMod(page.filteredMods().front());
    searchKeepsNothing = true;
    page.rebuildNow();
    page.openSidePanelOnFirstMod();
    EXPECT_FALSE(page.selectedMod().has_value());
    EXPECT_TRUE(page.derivedLists().updates.isEmpty());
}

TEST_F(ModsGridPageTest, AGridStateChangeIsStoredAndAnEmptyOneResets) {
    start();
    ModsGridPage page(*container);
    page.show();
    ASSERT_TRUE(runUntil([&] { return page.gridController().has_value(); }));
    page.grid()->props().updateGridState([](const OxleGridState& state) {
        return std::optional<OxleGridState>(state.copyWith({.sortedColumnKey = QStringLiteral("author")}));
    });
    EXPECT_EQ(container->read(appSettings).modsGridState.sortedColumnKey, QStringLiteral("author"));
    page.grid()->props().updateGridState([](const OxleGridState&) { return std::optional<OxleGridState>(); });
    EXPECT_EQ(container->read(appSettings).modsGridState, Settings().modsGridState);
}

TEST_F(ModsGridPageTest, ASearchKeepsTheRowsOfTheModsItStillShowsAndOtherChangesBuildThemAgain) {
    start();
    QString hidden;
    ModsGridPageHooks hooks;
    hooks.filterMods = [&hidden](const QList<Mod>& mods) {
        QList<Mod> kept;
        for (const Mod& mod : mods) {
            if (mod.id() != hidden) kept.append(mod);
        }
        return kept;
    };
    ModsGridPage page(*container, hooks);
    ASSERT_TRUE(showListingTheMods(page));
    waitForEverythingTheRowsShow();
    page.rebuildNow();
    const QStringList ids = displayedIds(page);
    const QPointer<QWidget> row = page.grid()->rowWidget(ids.at(0));
    ASSERT_NE(row, nullptr);

    hidden = ids.at(1);
    page.rebuildNow();
    EXPECT_EQ(displayedIds(page).size(), 4);
    EXPECT_EQ(page.grid()->rowWidget(ids.at(0)), row) << "only the search changed";

    // The same through the search itself: a typed query rebuilds the list, not the rows.
    hidden = ids.at(2);
    container->notifier(modsGridSearchControllerProvider).updateSearchQuery(QStringLiteral("a"));
    EXPECT_TRUE(runUntil([&] {
        const QStringList shown = displayedIds(page);
        return !shown.contains(ids.at(2)) && shown.contains(ids.at(1));
    }));
    EXPECT_EQ(page.grid()->rowWidget(ids.at(0)), row) << "only the search changed";

    waitForTask(container->notifier(appSettings).update([](const Settings& settings) {
        Settings changed = settings;
        changed.pinFavorites = !settings.pinFavorites;
        return changed;
    }));
    EXPECT_TRUE(runUntil([&] { return page.grid()->rowWidget(ids.at(0)) != row; }));
}

// Calls `onPaint` as each paint of a widget begins.
class PaintProbe final : public QObject {
public:
    PaintProbe(QWidget* widget, std::function<void()> onPaint) : widget_(widget), onPaint_(std::move(onPaint)) {
        widget->installEventFilter(this);
    }
    ~PaintProbe() override {
        if (widget_) widget_->removeEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) onPaint_();
        return false;
    }

private:
    QPointer<QWidget> widget_;
    std::function<void()> onPaint_;
};

// Counts the paints of a widget.
class PaintCounter {
public:
    explicit PaintCounter(QWidget* widget) : probe_(widget, [this] { ++count; }) {}
    int count = 0;

private:
    PaintProbe probe_;
};

// A file that is a pipe: its reader waits until the test writes it, as a read of a slow disk.
// Once written it is gone, or, when asked, an ordinary file with the same content.
class PipedFile {
public:
    PipedFile(QString path, QByteArray content, bool staysAsFile = false)
        : path_(std::move(path)), content_(std::move(content)), staysAsFile_(staysAsFile) {
        QDir().mkpath(QFileInfo(path_).absolutePath());
        created_ = ::mkfifo(QFile::encodeName(path_).constData(), 0600) == 0;
    }
    // A test that stops early lets a waiting read go all the same.
    ~PipedFile() {
        if (writer_ < 0) release();
        QFile::remove(path_);
    }
    PipedFile(const PipedFile&) = delete;
    PipedFile& operator=(const PipedFile&) = delete;
    bool created() const { return created_; }
    // Opens once a reader has the pipe open. The pipe goes before it is written: a later read
    // finds no file.
    bool release() {
        if (writer_ < 0) writer_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK);
        if (writer_ < 0) return false;
        QFile::remove(path_);
        EXPECT_EQ(::write(writer_, content_.constData(), static_cast<size_t>(content_.size())), content_.size());
        ::close(writer_);
        if (staysAsFile_) {
            QFile file(path_);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content_) == content_.size());
        }
        return true;
    }

private:
    QString path_;
    QByteArray content_;
    bool staysAsFile_ = false;
    bool created_ = false;
    int writer_ = -1;
};

// The categories file is a pipe: the store's read waits until the test writes it, as a store
// still reading its file at start when the list arrives.
class PipedCategories final : public PipedFile {
public:
    explicit PipedCategories(const QString& configFolder)
        : PipedFile(configFolder + QStringLiteral("/halyx_categories-v1.json"), QByteArrayLiteral("{}")) {}
};

class ModsGridPageStoresTest : public ModsGridPageTest {
protected:
    void heldWorkWaitsForTheRows(bool listFirst) {
        PipedCategories categories(configFolder());
        ASSERT_TRUE(categories.created());
        const std::shared_ptr<FirstRowsGate> gate = container->read(firstRowsGateProvider);
        // However slow the machine, only the painted rows open it here.
        gate->setBound(std::chrono::hours(1));
        if (listFirst) start();
        ModsGridPage page(*container);
        ASSERT_NE(page.grid(), nullptr);
        PaintCounter paints(page.grid()->scrollView()->viewport());
        page.resize(1200, 700);
        page.show();
        bool ran = false;
        gate->afterFirstRows([&] { ran = true; });
        if (!listFirst) start();
        // The list is in and the grid painted empty while the categories are still read; a turn
        // after that paint the gate would have opened.
        ASSERT_TRUE(runUntil([&] { return paints.count > 0; }));
        bool turned = false;
        QTimer::singleShot(0, [&] { turned = true; });
        ASSERT_TRUE(runUntil([&] { return turned; }));
        EXPECT_TRUE(displayedIds(page).isEmpty());
        EXPECT_FALSE(ran);
        EXPECT_TRUE(gate->isHolding());

        ASSERT_TRUE(runUntil([&] { return categories.release(); }));
        ASSERT_TRUE(runUntil([&] { return ran; }));
        EXPECT_EQ(displayedIds(page).size(), 5) << "held work ran before the rows were built";
    }

    // The page built before the list (a first start) or after it (a second start's saved list,
    // in before the shell is built).
    void rowsWaitForTheCategories(bool listFirst) {
        PipedCategories categories(configFolder());
        ASSERT_TRUE(categories.created());
        if (listFirst) start();
        ModsGridPage page(*container);
        page.resize(1200, 700);
        page.show();
        if (!listFirst) start();
        waitForTask(container->future(ModState::modsMetadata));
        waitForTask(container->future(ModState::isGameRunning));
        ASSERT_FALSE(container->read(categoryManagerProvider).hasValue());
        // A turn queued after the page heard of the list: its rebuild has run by then.
        bool turned = false;
        QTimer::singleShot(0, [&] { turned = true; });
        ASSERT_TRUE(runUntil([&] { return turned; }));
        EXPECT_TRUE(displayedIds(page).isEmpty()) << "rows built before the categories came";

        ASSERT_TRUE(runUntil([&] { return categories.release(); }));
        ASSERT_TRUE(runUntil([&] { return displayedIds(page).size() == 5; }));
        EXPECT_TRUE(container->read(categoryManagerProvider).hasValue());
        const QString first = displayedIds(page).front();
        const QPointer<QWidget> row = page.grid()->rowWidget(first);
        ASSERT_NE(row, nullptr);
        waitForEverythingTheRowsShow();
        EXPECT_EQ(page.grid()->rowWidget(first), row) << "the stores' first values built the rows again";
    }
};

// The page built before the list, and after it: the empty grid it paints first while the
// stores are read opens nothing.
TEST_F(ModsGridPageStoresTest, WorkHeldForTheFirstRowsRunsOnceTheyArePainted) { heldWorkWaitsForTheRows(false); }

TEST_F(ModsGridPageStoresTest, WorkHeldForTheFirstRowsWaitsAlsoWhenTheListIsInBeforeThePage) {
    heldWorkWaitsForTheRows(true);
}

TEST_F(ModsGridPageStoresTest, RowsWaitForTheStoresTheyReadAndAreBuiltOnceAtStart) { rowsWaitForTheCategories(false); }

TEST_F(ModsGridPageStoresTest, AListInBeforeThePageWaitsForTheStoresToo) { rowsWaitForTheCategories(true); }

// A second start: the scan, which finds one mod more than the last run saved, ends on its
// worker while the window is built, before or after the saved list shows. The page built then
// lists the scan's mods in its first build, and the work held for the first rows runs once.
class ModsGridPageSecondStartTest : public ModsGridPageTest, public testing::WithParamInterface<bool> {};

TEST_P(ModsGridPageSecondStartTest, AListEndedOnItsWorkerWhileThePageIsBuiltIsInItsFirstBuild) {
    const bool savedListShown = GetParam();
    start();
    waitForTask(container->notifier(ModState::modVariants).cache().flush());
    retireDrained(std::move(container));
    if (!savedListShown) {
        ASSERT_TRUE(QFile::remove(configFolder() + QStringLiteral("/cache/halyx_mod_list_cache.json")));
    }

    container = std::make_unique<ProviderContainer>();
    PipedFile slowDescriptor(mods + QStringLiteral("/Slow/mod_info.json"), modInfo(QStringLiteral("slow"), "1.0"),
                             /*staysAsFile=*/true);
    ASSERT_TRUE(slowDescriptor.created());
    const std::shared_ptr<FirstRowsGate> gate = container->read(firstRowsGateProvider);
    gate->setBound(std::chrono::hours(1));
    gate->expect();
    int heldRuns = 0;
    gate->afterFirstRows([&] { ++heldRuns; });
    // What the start reads before it builds the window; the scan waits for the slow descriptor.
    container->read(ModState::modVariants);
    container->read(ModState::gameRunningChecker);
    waitForTask(container->future(ModState::modsMetadata));
    waitForTask(container->future(categoryManagerProvider));
    waitForTask(container->future(ModState::gameRunningChecker));
    waitForTask(container->future(ModState::enabledModIds));
    if (savedListShown) {
        ASSERT_TRUE(runUntil([&] { return container->read(ModState::mods).size() == 5; }));
    }

    // From here on the event loop does not turn until the page is built: the scan ends on its
    // worker, and its result waits for the loop.
    while (!slowDescriptor.release()) QThread::yieldCurrentThread();
    ASSERT_TRUE(backgroundPool().waitForDone(60000));
    ASSERT_FALSE(container->notifier(ModState::modVariants).hasLoaded());
    ModsGridPage page(*container);
    EXPECT_EQ(page.filteredMods().size(), 6);
    // The first frame painted holds the scan's rows.
    ASSERT_NE(page.grid(), nullptr);
    std::optional<QStringList> painted;
    PaintProbe probe(page.grid()->scrollView()->viewport(), [&] {
        if (painted) return;
        painted.emplace();
        for (const Mod& mod : page.filteredMods()) {
            if (page.grid()->rowWidget(mod.id()) != nullptr) painted->append(mod.id());
        }
    });
    page.resize(1200, 700);
    page.show();
    ASSERT_TRUE(runUntil([&] { return painted.has_value(); }));
    EXPECT_EQ(painted->size(), 6);
    EXPECT_TRUE(painted->contains(QStringLiteral("slow")));
    ASSERT_TRUE(runUntil([&] { return heldRuns > 0; }));
    waitForEverythingTheRowsShow();
    EXPECT_EQ(heldRuns, 1);
    EXPECT_EQ(displayedIds(page).size(), 6);
}

INSTANTIATE_TEST_SUITE_P(SavedListShownOrNot, ModsGridPageSecondStartTest, testing::Bool());

TEST_F(ModsGridPageTest, ColorfulRowsDrawTheirTextInTheIconsPaletteAndOtherRowsKeepTheTheme) {
    // A strongly coloured icon, so that its palette theme differs from the page's.
    QImage icon(32, 32, QImage::Format_RGB32);
    icon.fill(QColor(0xd0, 0x30, 0x20));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(icon.save(&buffer, "PNG"));
    addVariant(QStringLiteral("Painted"), QStringLiteral("mod_info.json"), modInfo(QStringLiteral("painted_row_mod"), "1.0"));
    const QString iconPath = writeFile(QStringLiteral("Starsector/mods/Painted/icon.png"), png);
    start();
    waitForTask(container->notifier(appSettings).update([](const Settings& settings) {
        Settings changed = settings;
        changed.modsGridColorful = true;
        return changed;
    }));

    ModsGridPage page(*container);
    page.resize(1200, 700);
    page.show();
    ASSERT_TRUE(runUntil([&] { return displayedIds(page).contains(QStringLiteral("painted_row_mod")); }));
    const QColor themeText = page.palette().color(QPalette::WindowText);
    // The row's text cells; the row's own widget may be a frame around them.
    const auto rowTexts = [&page](const QString& id) {
        const QWidget* row = page.grid()->rowWidget(id);
        return row == nullptr ? QList<TextHalyx*>() : row->findChildren<TextHalyx*>();
    };
    ASSERT_TRUE(runUntil([&] {
        const QList<TextHalyx*> texts = rowTexts(QStringLiteral("painted_row_mod"));
        return !texts.isEmpty() && texts.front()->palette().color(QPalette::WindowText) != themeText;
    })) << "the icon's palette never reached its row";

    const std::optional<ColorPalette> palette = ModIconPalettes::cached(QFileInfo(iconPath).absoluteFilePath());
    ASSERT_TRUE(palette.has_value());
    const std::optional<HalyxTheme> iconTheme = toHalyxTheme(*palette, controlThemeData(&page).colorScheme);
    ASSERT_TRUE(iconTheme.has_value());
    const QColor paletteText = convertToThemeData(*iconTheme).colorScheme.onSurface;
    EXPECT_NE(paletteText, themeText);
    for (const TextHalyx* cell : rowTexts(QStringLiteral("painted_row_mod"))) {
        EXPECT_EQ(cell->palette().color(QPalette::WindowText), paletteText);
    }
    // A row without an icon keeps the theme's.
    const QList<TextHalyx*> plainTexts = rowTexts(QStringLiteral("two"));
    ASSERT_FALSE(plainTexts.isEmpty());
    for (const TextHalyx* cell : plainTexts) EXPECT_EQ(cell->palette().color(QPalette::WindowText), themeText);
}

TEST_F(ModsGridPageGameCheckTest, RowsWaitForTheFirstGameCheckAndAreBuiltOnceWhenItAnswers) {
    // Long enough that only the check's answer can let the rows come.
    ModsGridPage page(*container, hooksWaiting(std::chrono::minutes(10)));
    page.resize(1200, 700);
    page.show();
    start();
    waitForEverythingTheRowsShow();
    ASSERT_TRUE(runUntil([&] { return processes->waiting(); }));
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(runUntil([&] { return turned; }));
    EXPECT_TRUE(displayedIds(page).isEmpty()) << "rows built while the game counted as running";

    processes->open();
    ASSERT_TRUE(runUntil([&] { return displayedIds(page).size() == 5; }));
    EXPECT_TRUE(gameCheckAnswered());
    const QString first = displayedIds(page).front();
    const QPointer<QWidget> row = page.grid()->rowWidget(first);
    ASSERT_NE(row, nullptr);
    turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(runUntil([&] { return turned; }));
    EXPECT_EQ(page.grid()->rowWidget(first), row) << "the check's answer built the rows again";
}

TEST_F(ModsGridPageGameCheckTest, RowsComeWithoutACheckThatNeverAnswers) {
    ModsGridPage page(*container, hooksWaiting(std::chrono::milliseconds(50)));
    page.resize(1200, 700);
    page.show();
    start();
    ASSERT_TRUE(runUntil([&] { return displayedIds(page).size() == 5; }));
    EXPECT_TRUE(processes->waiting());
    EXPECT_FALSE(gameCheckAnswered());
}

TEST_F(ModsGridPageTest, GroupHeadersStayThroughARebuildThatChangesNothingAndFollowOutsideInputs) {
    start();
    QList<std::function<void()>> outside;
    ModsGridPageHooks hooks;
    hooks.watchOutsideInputs = [&outside](QObject*, std::function<void()> changed) {
        outside.append(std::move(changed));
    };
    ModsGridPage page(*container, hooks);
    ASSERT_TRUE(showListingTheMods(page));
    waitForEverythingTheRowsShow();
    page.rebuildNow();
    ASSERT_FALSE(outside.isEmpty());
    ASSERT_TRUE(page.grid()->model().entries().at(0).isGroupHeader());
    const auto header = [&page] { return QPointer<QWidget>(page.grid()->scrollView()->entryWidget(0)); };
    ASSERT_TRUE(runUntil([&] { return header() != nullptr; }));
    const QPointer<QWidget> before = header();

    page.rebuildNow();
    EXPECT_EQ(header(), before) << "nothing a header shows changed";

    // An outside input (VRAM results) may change the groups' totals: the headers are built again.
    for (const std::function<void()>& changed : std::as_const(outside)) changed();
    EXPECT_TRUE(runUntil([&] { return header() != nullptr && header() != before; }));
}
