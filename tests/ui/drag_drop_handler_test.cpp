/*
 * Drives the drag and drop handler with synthetic Qt events and checks what it shows, refuses,
 * installs or passes on. The tests build a handler or a whole shell, push a gesture through
 * DragSimulator, then pump the event loop until the asynchronous outcome appears in the container
 * or in the lists filled by hooks. Game state, ignore state, write access and the clock are
 * injected for the bare handler, so a test changes them directly; the shell tests run on the
 * application's own providers. The time of the last drop is shared between handlers, so it has to
 * be reset, or the clock moved on, between drops that should both count.
 */
#include "ui/drag_drop_handler.h"

#include "halyx/app_state.h"
#include "halyx/shell/navigation.h"
#include "halyx/state/mod_state.h"
#include "mod_manager/install/install_test_support.h"
#include "themes/theme_manager.h"
#include "ui/app_shell.h"
#include "ui/ignore_drop_mouse_region.h"
#include "halyx/downloads/download_manager.h"
#include "widgets/drag_drop_install_mod_overlay.h"

#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>

using namespace std::chrono_literals;

namespace {

// Declines every selection dialog, so a test that unexpectedly needs one does not hang.
class DecliningPresenter final : public InstallDialogPresenter {
public:
    // Counts the call before deciding, so selectionShown also includes declined dialogs. Accepting
    // returns the positions 0 to size - 1, for example 0, 1, 2 for three choices; declining
    // returns nullopt.
    QCoro::Task<std::optional<QList<int>>> showSelectionDialog(QObject*, QList<ModInstallChoice<int>> choices,
                                                               std::optional<QString>,
                                                               QList<InvalidInstallItem>) override {
        ++selectionShown;
        if (!acceptAll) co_return std::nullopt;
        QList<int> all;
        for (int i = 0; i < choices.size(); ++i) all << i;
        co_return all;
    }
    QCoro::Task<void> showErrorDialog(QObject*, QList<ModInstallFailure>) override { co_return; }
    void showActivityStartedPopup(QObject*) override {}
    int selectionShown = 0;
    // Takes every choice instead (a test that drops several mods at once).
    bool acceptAll = false;
};

// Sends a drag's events as the window system would.
class DragSimulator {
public:
    // The target is only borrowed and must outlive the simulator. The mime data is filled once and
    // shared by the events of the gesture, so one simulator can repeat the same drag.
    DragSimulator(QWidget* target, const QList<QUrl>& urls) : target_(target) { mime_.setUrls(urls); }

    // sendEvent delivers synchronously, so the event can live on the stack and its accepted flag
    // is already final when it is read.
    bool enter() {
        QDragEnterEvent event(centre(), Qt::CopyAction | Qt::MoveAction, &mime_, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target_, &event);
        return event.isAccepted();
    }
    bool move() {
        QDragMoveEvent event(centre(), Qt::CopyAction | Qt::MoveAction, &mime_, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target_, &event);
        return event.isAccepted();
    }
    void leave() {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(target_, &event);
    }
    // Does not require an accepted enter first, so a test can send a drop on its own and see
    // whether the drop path itself refuses it.
    bool drop() {
        QDropEvent event(QPointF(centre()), Qt::CopyAction | Qt::MoveAction, &mime_, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target_, &event);
        return event.isAccepted();
    }
    // The whole gesture.
    bool dragAndDrop() {
        // A refused enter ends the gesture, since a window system delivers no drop to a widget
        // that declined the drag. False therefore means that either the enter or the drop was
        // refused; the answer to the move does not count.
        if (!enter()) return false;
        move();
        return drop();
    }

private:
    // Worked out at each event in the target's own coordinates, so it follows a resize between
    // events.
    QPoint centre() const { return target_->rect().center(); }
    QWidget* target_;
    QMimeData mime_;
};

// Supplies the staged files, the recording hooks and the replaceable inputs for the handler tests.
// Local handlers point into this fixture, so they must be gone before it is; a unique_ptr in the
// test body guarantees that.
class DragDropHandlerTest : public InstallFixture {
protected:
    // The base set-up runs first because the later steps use what it provides. The last drop time
    // outlives a single handler, so it is cleared here or a drop from an earlier test could make
    // the first one here look like a repeat.
    void SetUp() override {
        InstallFixture::SetUp();
        DragDropHandler::resetLastDropForTests();
        changeSettings([](Settings& s) { s.checkIfGameIsRunning = false; });
        // Records the path instead of running the normal log handling. The hook that was set
        // before is kept so that TearDown can put it back.
        previousLogHook = setDroppedGameLogHook([this](const QString& path) { droppedLogs << path; });
        previousLinkHook = setDroppedLinkHook([this](const QUrl& link) { droppedLinks << link; });
        log = writeFile(QStringLiteral("logs/starsector.log"), "INFO  com.fs.starfarer.StarfarerLauncher - Starting\n");
        folder = stageMod(QStringLiteral("loose/Folder Mod"), QStringLiteral("folder_mod"), QStringLiteral("1.0"));
        stageMod(QStringLiteral("archive-src/Archived Mod"), QStringLiteral("archived_mod"), QStringLiteral("2.1"));
        archive = path(QStringLiteral("Archived Mod 2.1.7z"));
        // Packs the mod folder as the archive's top-level entry, so the archive holds "Archived
        // Mod" and not the path it was staged under.
        packArchive(path(QStringLiteral("archive-src")), archive, {QStringLiteral("Archived Mod")},
                    QStringLiteral("7z"));
    }
    void TearDown() override {
        // The recording lambdas capture this fixture, so they have to be replaced before it is
        // destroyed.
        setDroppedGameLogHook(previousLogHook);
        setDroppedLinkHook(previousLinkHook);
        // The themes load in the background: that must end before the container goes.
        (void)container.read(AppState::themeData);
        runUntil([&] { return !container.read(AppState::themeData).isLoading(); });
        InstallFixture::TearDown();
    }

    // A handler over plain content, following the test's own game-running and ignore states.
    std::unique_ptr<DragDropHandler> makeHandler() {
        // The handler receives addresses of fixture members and a clock that reads nowMs at each
        // call, so changing the fixture steers a handler that already exists.
        auto handler = std::make_unique<DragDropHandler>(
            container, [this](const QString& path) { shellCallbacks << path; }, nullptr,
            DragDropHandler::Inputs{&gameRunning, &ignoring, &canWrite, [this] { return nowMs; }});
        // An opaque white background gives the tint check a known colour to blend with.
        auto* content = new QWidget;
        content->setAutoFillBackground(true);
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, Qt::white);
        content->setPalette(palette);
        handler->setContent(content);
        handler->resize(1000, 700);
        handler->show();
        return handler;
    }
    // Setting the source state is not enough, because the provider built on it is asynchronous.
    // The event loop runs until the new value has arrived, so callers can assert on the handler
    // straight afterwards.
    void setGameRunning(bool running) {
        container.notifier(runningState).set(running);
        runUntil([&] {
            const auto& value = container.read(gameRunning);
            return value.hasValue() && *value.valueOrNull() == running;
        });
    }

    const QUrl link{QStringLiteral("https://example.com/files/Linked%20Mod.zip")};
    QString log;
    QString folder;
    QString archive;
    QStringList droppedLogs;
    QList<QUrl> droppedLinks;
    QStringList shellCallbacks;
    DroppedGameLogHook previousLogHook;
    DroppedLinkHook previousLinkHook;

    StateProvider<bool> runningState{QStringLiteral("test.gameRunning"), false};
    // Watching runningState makes this provider run again whenever the state is set, which is how
    // a running handler learns of the change.
    AsyncProvider<bool> gameRunning{QStringLiteral("test.isGameRunning"), [this](Ref& ref) -> QCoro::Task<bool> {
                                        const bool running = ref.watch(runningState);
                                        co_return running;
                                    }};
    StateProvider<bool> ignoring{QStringLiteral("test.ignoringDrop"), false};
    StateProvider<bool> writableState{QStringLiteral("test.writable"), true};
    // Built like gameRunning: a test sets writableState and then waits for this provider to report
    // the new answer.
    AsyncProvider<bool> canWrite{QStringLiteral("test.canWrite"), [this](Ref& ref) -> QCoro::Task<bool> {
                                     const bool writable = ref.watch(writableState);
                                     co_return writable;
                                 }};
    // Milliseconds, moved only by the tests, so the limit between two drops can be hit exactly
    // without sleeping.
    qint64 nowMs = 1'000'000;
};

TEST_F(DragDropHandlerTest, ADragShowsTheTintAndTheCardWithTheItemsItCanRead) {
    auto handler = makeHandler();
    EXPECT_FALSE(handler->isShowingDragLayer());
    // Five addresses of different kinds: the three local paths should become entities in the order
    // given, the https link goes to the separate list of links, and the mailto address is left
    // out.
    DragSimulator drag(handler.get(), {QUrl::fromLocalFile(archive), QUrl::fromLocalFile(folder),
                                       QUrl::fromLocalFile(log), link, QUrl(QStringLiteral("mailto:x@example.com"))});
    ASSERT_TRUE(drag.enter());
    EXPECT_TRUE(drag.move());
    ASSERT_TRUE(handler->isShowingDragLayer());

    DragDropInstallModOverlay* overlay = handler->installOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->entities(), (QStringList{archive, folder, log}));
    EXPECT_EQ(overlay->uris(), QList<QUrl>{link});
    // The card and the game-running label exclude each other, so a visible card means there is no
    // label.
    EXPECT_EQ(handler->gameRunningLabel(), nullptr);
    // Sizes are worked out after the card appears, so the label text is read only once they are
    // ready.
    ASSERT_TRUE(runUntil([&] { return overlay->sizesReady(); }));
    EXPECT_TRUE(overlay->entitySizeLabel(0)->text().endsWith(QStringLiteral(" MB")));

    // Centred, at least 400 wide, inside 8 of free space.
    const QRect card = overlay->parentWidget()->geometry();
    EXPECT_GE(card.width(), DragDropInstallModOverlay::minimumWidth);
    // Allows two pixels in total for rounding when an odd and an even size are centred on each
    // other.
    EXPECT_LE((card.center() - handler->rect().center()).manhattanLength(), 2);
    EXPECT_TRUE(handler->rect().adjusted(8, 8, -8, -8).contains(card));

    // The content shows through a blue tint at 40 %.
    const QColor seen = handler->grab().toImage().pixelColor(3, 3);
    const QColor tint = QColor::fromRgba(DragDropHandler::tintColor);
    EXPECT_EQ(tint.alpha(), 102);  // 40 %
    // Over white, a channel becomes 153 + 0.4 × tint: a tint channel of 0 gives 153 and one of 255
    // stays 255. The sampled pixel at (3, 3) lies in the 8-pixel margin, so the card cannot cover
    // it.
    const auto blended = [&](int tintChannel) { return qRound(255 * 0.6 + tintChannel * 0.4); };
    EXPECT_NEAR(seen.red(), blended(tint.red()), 2);
    EXPECT_NEAR(seen.green(), blended(tint.green()), 2);
    EXPECT_NEAR(seen.blue(), blended(tint.blue()), 2);

    // Leaving removes the card as well as the tint, so the overlay pointer taken above must not be
    // used after this.
    drag.leave();
    EXPECT_FALSE(handler->isShowingDragLayer());
    EXPECT_EQ(handler->installOverlay(), nullptr);

    // Nothing readable: no layer, and the drag is not taken.
    DragSimulator unreadable(handler.get(), {QUrl(QStringLiteral("mailto:x@example.com"))});
    EXPECT_FALSE(unreadable.enter());
    EXPECT_FALSE(handler->isShowingDragLayer());
}

TEST_F(DragDropHandlerTest, WhileTheGameRunsTheLayerSaysSoAndTheDropIsRefused) {
    auto handler = makeHandler();
    setGameRunning(true);
    DragSimulator drag(handler.get(), {QUrl::fromLocalFile(archive), link});
    ASSERT_TRUE(drag.enter());
    ASSERT_TRUE(handler->isShowingDragLayer());
    ASSERT_NE(handler->gameRunningLabel(), nullptr);
    EXPECT_EQ(handler->gameRunningLabel()->text(), QStringLiteral("Game is running. Close to install mods."));
    EXPECT_EQ(handler->installOverlay(), nullptr);
    // The layer stays up to explain the refusal while the drag itself is declined.
    EXPECT_FALSE(drag.move());

    // The game closing during the drag brings the card.
    setGameRunning(false);
    // No new enter or move is sent: the open layer follows the provider and swaps the label for
    // the card by itself.
    EXPECT_NE(handler->installOverlay(), nullptr);
    EXPECT_EQ(handler->gameRunningLabel(), nullptr);
    setGameRunning(true);

    // Sends only the drop, because the drag has been over the handler since the enter above. The
    // game is running again, so it must be refused although the card was shown in between.
    EXPECT_FALSE(drag.drop());
    EXPECT_FALSE(handler->isShowingDragLayer());
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives a
    // wrongly started installation time to show up.
    runFor(200ms);
    EXPECT_EQ(container.read(batchInstallationProvider), nullptr);
    EXPECT_TRUE(droppedLinks.isEmpty());
    EXPECT_TRUE(modsFolderEntries().isEmpty());
}

TEST_F(DragDropHandlerTest, IgnoredDropsShowNothingAndAreNotTaken) {
    auto handler = makeHandler();
    container.notifier(ignoring).set(true);
    DragSimulator drag(handler.get(), {QUrl::fromLocalFile(log)});
    EXPECT_FALSE(drag.enter());
    EXPECT_FALSE(handler->isShowingDragLayer());
    // Sent although the enter was refused, so the drop has to check the ignore state itself and
    // not rely on the enter having done so.
    EXPECT_FALSE(drag.drop());
    runFor(100ms);
    EXPECT_TRUE(droppedLogs.isEmpty());
    EXPECT_TRUE(shellCallbacks.isEmpty());

    // Ignoring starting during a drag takes the layer away.
    container.notifier(ignoring).set(false);
    ASSERT_TRUE(drag.enter());
    EXPECT_TRUE(handler->isShowingDragLayer());
    container.notifier(ignoring).set(true);
    // Needs no waiting: the ignore state is a plain value, and the layer reacts as soon as it is
    // set.
    EXPECT_FALSE(handler->isShowingDragLayer());
}

TEST_F(DragDropHandlerTest, ASecondDropWithin400MillisecondsIsIgnoredCompletely) {
    auto handler = makeHandler();
    DragSimulator drop(handler.get(), {QUrl::fromLocalFile(log)});
    ASSERT_TRUE(drop.dragAndDrop());
    ASSERT_TRUE(runUntil([&] { return droppedLogs.size() == 1; }));
    // The first drop counts at 1,000,000, so this one comes at 1,000,399 and is refused, while the
    // next at 1,000,400 is taken. The limit is therefore exclusive. A refused drop does not
    // restart the period either, or the third would be only 1 ms late.
    nowMs += 399;
    EXPECT_FALSE(drop.dragAndDrop());
    nowMs += 1;
    ASSERT_TRUE(drop.dragAndDrop());
    ASSERT_TRUE(runUntil([&] { return droppedLogs.size() == 2; }));
    EXPECT_EQ(shellCallbacks.size(), 2);
}

TEST_F(DragDropHandlerTest, ALinkAloneIsDownloadedAndNoFileIsDropped) {
    auto handler = makeHandler();
    // Only the https address should be handed on; the javascript and ftp ones are dropped without
    // stopping the good link.
    DragSimulator drop(handler.get(), {link, QUrl(QStringLiteral("javascript:alert(1)")),
                                       QUrl(QStringLiteral("ftp://example.com/a.zip"))});
    ASSERT_TRUE(drop.dragAndDrop());
    EXPECT_EQ(droppedLinks, QList<QUrl>{link});
    // The count covers every address in the drop, including the two that are rejected, while the
    // second message says that none of them was a local file.
    EXPECT_EQ(countLogLines(QStringLiteral("Dropped 3 files.")), 1);
    EXPECT_EQ(countLogLines(QStringLiteral("No files dropped.")), 1);
    EXPECT_TRUE(droppedLogs.isEmpty());
}

TEST_F(DragDropHandlerTest, AModsFolderThatCannotBeWrittenStopsTheDropWithADialog) {
    auto handler = makeHandler();
    container.notifier(writableState).set(false);
    // The handler must see the new answer before the drop, so wait until the provider has a value
    // and that value is false.
    ASSERT_TRUE(runUntil([&] {
        const auto& value = container.read(canWrite);
        return value.hasValue() && !*value.valueOrNull();
    }));
    DragSimulator drop(handler.get(), {QUrl::fromLocalFile(archive)});
    EXPECT_FALSE(drop.dragAndDrop());
    QDialog* dialog = nullptr;
    // The handler gives no access to its dialog and may open it later, so the visible top-level
    // widgets are searched until one turns up.
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* candidate = qobject_cast<QDialog*>(widget); candidate && candidate->isVisible())
                dialog = candidate;
        }
        return dialog != nullptr;
    }));
    // Joins the title and the label texts so that one search covers them, wherever the dialog puts
    // the message.
    QStringList texts{dialog->windowTitle()};
    for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("Cannot modify mods folder")))
        << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("write permission"))) << texts.join(u'|').toStdString();
    dialog->close();
    // Lets whatever follows the closed dialog run, so a batch started afterwards would be noticed.
    runFor(100ms);
    EXPECT_EQ(container.read(batchInstallationProvider), nullptr);
}

TEST_F(DragDropHandlerTest, AMissingGameOrModsFolderStopsTheDropWithWhereToPickIt) {
    const QString gone = path(QStringLiteral("Gone/Starsector"));
    const QString bare = path(QStringLiteral("Bare/Starsector"));
    // Only the bare folder is created. The first case fails because the game folder is missing,
    // the second because an existing game folder has no mods folder inside.
    QDir().mkpath(bare);
    struct Case {
        const char* label;
        QString gameFolder;
        QString says;
    };
    const QList<Case> cases = {
        {"the game folder does not exist", gone,
         QStringLiteral("The game folder ") + gone +
             QStringLiteral(" does not exist. Pick the Starsector folder under Game Folder on the Settings page.")},
        {"the game folder has no mods folder", bare,
         QStringLiteral("The mods folder ") + bare + QStringLiteral("/mods does not exist.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        changeSettings([&c](Settings& settings) { settings.gameDir = c.gameFolder; });
        // The application's own write check, over the real folders.
        DragDropHandler handler(
            container, [](const QString&) {}, nullptr,
            DragDropHandler::Inputs{&gameRunning, &ignoring, nullptr, [this] { return nowMs; }});
        handler.setContent(new QWidget);
        handler.resize(800, 600);
        handler.show();
        // Waits for the chain in order: the game folder of this case, the mods folder derived from
        // it, then a negative write check. The isLoading tests matter because a provider may still
        // hold the previous case's value while it reloads.
        ASSERT_TRUE(runUntil([&] {
            const auto& game = container.read(GameFolderChain::gameFolder);
            if (!game.hasValue() || game.isLoading() || *game.valueOrNull() != c.gameFolder) return false;
            const auto& folder = container.read(GameFolderChain::modsFolder);
            const auto& value = container.read(GameFolderChain::canWriteToModsFolder);
            return folder.hasValue() && !folder.isLoading() &&
                   *folder.valueOrNull() == c.gameFolder + QStringLiteral("/mods") && value.hasValue() &&
                   !value.isLoading() && !*value.valueOrNull();
        }));
        // Steps well past the 400 ms period, so a drop from the previous case cannot make this one
        // look like a repeat.
        nowMs += 10'000;
        DragSimulator drop(&handler, {QUrl::fromLocalFile(archive)});
        EXPECT_FALSE(drop.dragAndDrop());
        QDialog* dialog = nullptr;
        ASSERT_TRUE(runUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* candidate = qobject_cast<QDialog*>(widget); candidate && candidate->isVisible())
                    dialog = candidate;
            }
            return dialog != nullptr;
        }));
        QStringList texts{dialog->windowTitle()};
        for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
        const QString shown = texts.join(u'|');
        EXPECT_TRUE(shown.contains(c.says)) << shown.toStdString();
        // The write check is false here too, but the dialog must name the missing folder and not
        // blame permissions.
        EXPECT_FALSE(shown.contains(QStringLiteral("write permission"))) << shown.toStdString();
        // Closed before the next case, whose search would otherwise find this dialog again.
        dialog->close();
        EXPECT_EQ(container.read(batchInstallationProvider), nullptr);
    }
}

// Runs the same drops through a complete shell, so installation, page changes and downloads take
// part. The shell does not receive the fixture's injected inputs, so setGameRunning has no effect
// on it.
class ShellDropTest : public DragDropHandlerTest {
protected:
    void SetUp() override {
        DragDropHandlerTest::SetUp();
        loadMods();
    }
    std::unique_ptr<AppShell> makeShell() {
        auto shell = std::make_unique<AppShell>(container);
        // The presenter has to be in place before the first drop. It is shared with the fixture,
        // so a test can set acceptAll and read selectionShown while the shell uses it.
        container.notifier(batchInstallationProvider).setDialogPresenter(presenter);
        shell->resize(1200, 800);
        shell->show();
        // No game runs here and its check is off: the handler must know that before a drop.
        EXPECT_TRUE(runUntil([&] {
            const auto& running = container.read(ModState::isGameRunning);
            return running.hasValue() && !*running.valueOrNull();
        }));
        return shell;
    }
    // False while there is no batch yet, so it can be polled right after a drop. A finished batch
    // stays readable, so a second drop needs a further check that the batch is a new one.
    bool batchFinished() {
        const auto batch = container.read(batchInstallationProvider);
        return batch && batch->status == BatchStatus::complete && batch->isFinished();
    }

    std::shared_ptr<DecliningPresenter> presenter = std::make_shared<DecliningPresenter>();
};

TEST_F(ShellDropTest, ADroppedArchiveOrFolderIsInstalledWithoutSwitchingPages) {
    auto shell = makeShell();
    ASSERT_EQ(shell->currentPage(), HalyxTools::dashboard);
    DragSimulator dropArchive(shell->dropHandler(), {QUrl::fromLocalFile(archive)});
    ASSERT_TRUE(dropArchive.dragAndDrop());
    ASSERT_TRUE(runUntil([&] { return batchFinished(); }, 60s));

    const auto batch = container.read(batchInstallationProvider);
    ASSERT_EQ(batch->entries.size(), 1);
    EXPECT_EQ(batch->entries.first()->source, archive);
    EXPECT_EQ(batch->entries.first()->status, BatchEntryStatus::done);
    const QStringList installed = modsFolderEntries();
    ASSERT_EQ(installed.size(), 1);
    EXPECT_TRUE(installed.first().startsWith(QStringLiteral("archived_mod"))) << installed.first().toStdString();
    EXPECT_TRUE(hasFile(installed.first() + QStringLiteral("/data/readme.txt")));
    // A single mod without conflicts needs no question, so the declining presenter is not asked.
    EXPECT_EQ(presenter->selectionShown, 0);
    EXPECT_EQ(shell->currentPage(), HalyxTools::dashboard);
    EXPECT_TRUE(droppedLogs.isEmpty());

    // A folder goes the same way.
    DragDropHandler::resetLastDropForTests();
    DragSimulator dropFolder(shell->dropHandler(), {QUrl::fromLocalFile(folder)});
    ASSERT_TRUE(dropFolder.dragAndDrop());
    ASSERT_TRUE(runUntil(
        [&] {
            const auto next = container.read(batchInstallationProvider);
            // The first batch is still finished at this point, so batchFinished alone would be
            // true at once; comparing with the old batch waits for the new one.
            return next != batch && batchFinished();
        },
        60s));
    EXPECT_EQ(container.read(batchInstallationProvider)->entries.first()->source, folder);
    EXPECT_EQ(modsFolderEntries().size(), 2) << modsFolderEntries().join(u',').toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/mod_info.json")));  // the source stays
    EXPECT_EQ(shell->currentPage(), HalyxTools::dashboard);
}

TEST_F(ShellDropTest, ADroppedGameLogOpensTheLogAnalysisAndLinksGoToTheDownloads) {
    auto shell = makeShell();
    DragSimulator dropLog(shell->dropHandler(), {QUrl::fromLocalFile(log), link});
    int handled = 0;
    // The signal marks the end of the asynchronous handling, so the assertions wait for it and not
    // just for the accepted drop.
    QObject::connect(shell->dropHandler(), &DragDropHandler::dropHandled, [&] { ++handled; });
    ASSERT_TRUE(dropLog.dragAndDrop());
    ASSERT_TRUE(runUntil([&] { return handled == 1; }));
    EXPECT_EQ(droppedLogs, QStringList{log});
    EXPECT_EQ(shell->currentPage(), HalyxTools::brannix);
    // Opening the page through a drop also stores it as the default tool, just as the visible page
    // changes.
    EXPECT_EQ(container.read(appSettings).defaultTool, HalyxTools::brannix);
    EXPECT_EQ(droppedLinks, QList<QUrl>{link});
    EXPECT_EQ(container.read(batchInstallationProvider), nullptr);

    // A link alone is only handed to the downloads.
    shell->changeTab(HalyxTools::modManager);
    DragDropHandler::resetLastDropForTests();
    DragSimulator dropLink(shell->dropHandler(), {link});
    ASSERT_TRUE(dropLink.dragAndDrop());
    ASSERT_TRUE(runUntil([&] { return handled == 2; }));
    EXPECT_EQ(droppedLinks, (QList<QUrl>{link, link}));
    EXPECT_EQ(droppedLogs.size(), 1);
    EXPECT_EQ(shell->currentPage(), HalyxTools::modManager);
}

TEST_F(ShellDropTest, TwoArchivesAndAFolderMakeOneBatchAndTheFolderItsOwnEntry) {
    // Several mods in one drop bring up the selection dialog, and declining it would leave nothing
    // to install.
    presenter->acceptAll = true;
    auto shell = makeShell();
    stageMod(QStringLiteral("zip-src/Zipped Mod"), QStringLiteral("zipped_mod"), QStringLiteral("3.0"));
    // The upper-case extension checks that archives are recognised regardless of case.
    const QString zip = path(QStringLiteral("Zipped Mod.ZIP"));
    packArchive(path(QStringLiteral("zip-src")), zip, {QStringLiteral("Zipped Mod")}, QStringLiteral("zip"));
    DragSimulator drop(shell->dropHandler(),
                       {QUrl::fromLocalFile(archive), QUrl::fromLocalFile(zip), QUrl::fromLocalFile(folder)});
    ASSERT_TRUE(drop.dragAndDrop());
    // Both conditions are needed: the batch has to be finished and the three mods have to be in
    // the mods folder. On a timeout the message shows what did arrive.
    ASSERT_TRUE(runUntil([&] { return batchFinished() && modsFolderEntries().size() == 3; }, 60s))
        << modsFolderEntries().join(u',').toStdString() << " selections: " << presenter->selectionShown;
    QStringList sources;
    for (const auto& entry : container.read(batchInstallationProvider)->entries) sources << entry->source;
    EXPECT_TRUE(sources.contains(archive) && sources.contains(zip) && sources.contains(folder))
        << sources.join(u',').toStdString();
    QStringList names;
    for (const Download& download : container.read(downloadManager)) names << download.displayName;
    // Only the folder appears in the download list; the two archives belong to the batch without
    // entries of their own there.
    EXPECT_EQ(names, QStringList{QStringLiteral("Folder Mod")});
    EXPECT_EQ(shell->currentPage(), HalyxTools::dashboard);
}

TEST_F(DragDropHandlerTest, IgnoreRegionIgnoresDropsUntil500MillisecondsAfterTheMouseLeft) {
    auto* browser = new QWidget;
    IgnoreDropMouseRegion region(container, browser, nullptr, &ignoring);
    // Away from the pointer, so only the test's own enter and leave events count.
    region.setGeometry(400, 400, 300, 200);
    region.show();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&region, &enter);
    EXPECT_TRUE(container.read(ignoring));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&region, &leave);
    // Leaving only starts the delay, so the drop is still ignored directly afterwards.
    EXPECT_TRUE(container.read(ignoring));
    EXPECT_TRUE(runUntil([&] { return !container.read(ignoring); }, 5s));

    // A press held inside keeps it through leaving.
    QApplication::sendEvent(&region, &enter);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Sent to the inner widget and not to the region, so the region has to notice mouse buttons
    // pressed on its child.
    QApplication::sendEvent(browser, &press);
    QApplication::sendEvent(&region, &leave);
    // Longer than the 500 ms delay, so the state would have been cleared by now if the held button
    // did not prevent it.
    runFor(700ms);
    EXPECT_TRUE(container.read(ignoring));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(browser, &release);
    // With the button up, a further leave starts the delay again and the ignoring ends.
    QApplication::sendEvent(&region, &leave);
    EXPECT_TRUE(runUntil([&] { return !container.read(ignoring); }, 5s));
}

}  // namespace
