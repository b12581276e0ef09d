/*
 * Works the whole portraits page in a window over scanned fixture mods: clicks, typing, hovering,
 * drags, menus and dialogs, checked against the controller's state, the cards and the files in the
 * companion mod's folder. Most tests call startWithMods(), openPage() and waitForPortraits() in
 * that order, since searches and cards need a finished scan. Replacements end up in a file of the
 * companion mod, so tests that save them set that mod up first. The grid reuses its cards, so a
 * card is looked up again by path after a change instead of being kept.
 */
#include "portraits/ui/portraits_page.h"

#include "halyx/shell/navigation.h"
#include "halyx/state/mod_state.h"
#include "portraits/portrait_test_images.h"
#include "portraits/portraits_notifier.h"
#include "portraits/portraits_test_support.h"
#include "portraits/ui/portrait_import_dialogs.h"
#include "portraits/ui/portraits_grid_view.h"
#include "portraits/ui/replacements_dialog.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/context_menu/context_menu_state.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/live_theme_test_support.h"
#include "widgets/controls/mode_switcher.h"
#include "widgets/dialogs/file_pickers.h"
#include "widgets/layout/viewer_toolbar.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The pair used for replacements throughout: the first is the portrait to be replaced, the second
// the one that takes its place.
const QString dudePath = QStringLiteral("graphics/portraits/vic_dude1.jpg");
const QString argentPath = QStringLiteral("graphics/exerelin/portraits/argent_v3.png");

// Sends press and release straight to the widget, so it does not matter whether another widget
// covers it or the window is active. The release names no held button, as Qt does for a real one.
// Events are processed at the end, so reactions that were only queued have run on return.
void pageClick(QWidget* target) {
    const QPointF at = QPointF(target->rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
    QCoreApplication::processEvents();
}

// Moves no real pointer: the widget just gets the event. sendEvent() returns after it was handled,
// so the card's reaction can be checked at once. A widget entered this way stays hovered until the
// matching call with false.
void hover(QWidget* target, bool inside) {
    if (inside) {
        const QPointF at = QPointF(target->rect().center());
        QEnterEvent enter(at, target->mapTo(target->window(), at), target->mapToGlobal(at));
        QCoreApplication::sendEvent(target, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(target, &leave);
    }
}

// Drags `data` over `target` and drops it there, as the window system delivers a drag.
void dropOn(QWidget* target, std::unique_ptr<QMimeData> data) {
    const QPoint at = target->rect().center();
    // The events carry only a plain pointer to the data, so `data` must live until the drop has
    // been delivered. The drop is sent even when the enter was refused, which lets a test offer
    // data the card should not take.
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

// Types into the search box as the user does, one edit at a time.
void typeInto(ViewerSearchBox* box, const QString& text) {
    // Selecting all and pressing Backspace empties the box first, so the new text replaces the old
    // query instead of being added to it.
    box->field()->setFocus();
    box->field()->selectAll();
    QTest::keyClick(box->field(), Qt::Key_Backspace);
    QTest::keyClicks(box->field(), text);
}

// The picker answers with the files it is given.
class ImportAnswers final : public FilePickers {
public:
    // The answer to each request for several files. The other three pickers return an empty
    // string, so a page asking through one of them would get no file.
    QStringList files;
    QString pickFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString pickFile(QWidget*, const QString&, const QString&, const QStringList&) override { return {}; }
    QStringList pickFiles(QWidget*, const QString&, const QString&, const QStringList&) override { return files; }
    QString pickSaveFile(QWidget*, const QString&, const QString&, const QStringList&) override { return {}; }
};

class PortraitsPageTest : public PortraitsFixture {
protected:
    void TearDown() override {
        // Dialogs without the window as parent would outlive window.reset() and stay open into the
        // next test. They go before the base fixture, because page and dialogs work on the
        // container it tears down.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(widget)) delete widget;
        }
        window.reset();
        PortraitsFixture::TearDown();
    }

    // The tests wait for 61 images after this: VIC gives 51 and Nexerelin 10, the counts the
    // notifier's test expects, and the core adds its own on top.
    void startWithMods() {
        writeFile(QStringLiteral("Starsector/graphics/portraits/core.png"), portraitTestPng(200, 200, 20000));
        copyFixtureMod(QStringLiteral("VIC"));
        copyFixtureMod(QStringLiteral("Nexerelin"));
        startGame();
    }

    // The layout makes the window the owner of the page, so window.reset() deletes it and `page`
    // must not be used again until the next call.
    PortraitsPage* openPage() {
        window = std::make_unique<QWidget>();
        window->resize(1400, 900);
        auto* layout = new QVBoxLayout(window.get());
        page = new PortraitsPage(*container);
        layout->addWidget(page);
        window->show();
        EXPECT_TRUE(waitUntil([&] { return page->isVisible(); }));
        return page;
    }

    // Until the scan has published every source and the page shows it.
    void waitForPortraits(int atLeast) {
        EXPECT_TRUE(runUntil(
            [&] {
                const auto& list = container->read(AppState::portraits);
                // A list can already be there while the scan still adds sources, so the scan must
                // have ended as well.
                if (!list.hasValue() || container->notifier(AppState::portraits).isScanning()) return false;
                // The page changes to its content some time after the list is published, and cards
                // can only be looked up once it has.
                return page->contentView()->isVisible() &&
                       container->notifier(portraitsPageControllerProvider).getAllImages().size() >= atLeast;
            },
            60s));
    }

    PortraitsPageController& controller() { return container->notifier(portraitsPageControllerProvider); }

    // The card of `relativePath` in the pane once the grid shows it.
    PortraitImageWidget* cardIn(FilterPane pane, const QString& relativePath) {
        PortraitImageWidget* found = nullptr;
        EXPECT_TRUE(runUntil(
            [&] {
                // A search reaches the grid with some delay. Until then the path may have no index
                // and no card comes back, so grid and index are asked again on each turn.
                // ensureCard() is used because card() gives null for a portrait outside the built
                // range.
                PortraitsGridView* grid = page->grid(pane);
                return (found = grid->ensureCard(grid->indexOf(relativePath))) != nullptr;
            },
            20s))
            << relativePath.toStdString();
        // Null after a timeout, with the failure already recorded; callers check the pointer
        // before they use it.
        return found;
    }

    void chooseMode(PortraitsMode mode) {
        // Segment 0 is the viewer and segment 1 the replacer. A failed assertion here ends only
        // this helper, not the calling test.
        pageClick(page->modeSwitch()->segmentButton(mode == PortraitsMode::viewer ? 0 : 1));
        ASSERT_TRUE(runUntil([&] { return container->read(portraitsPageControllerProvider).mode == mode; }));
    }

    bool waitForReplacementList(const Json& expected) {
        return runUntil(
            [&] {
                // The file may not be written yet, and parsing empty content throws, so its
                // existence is checked first. Comparing parsed values keeps line breaks and spaces
                // out of the result.
                const QString file = CompanionModManager::replacementsFile(companionFolder());
                return QFile::exists(file) && replacementList() == expected;
            },
            20s);
    }

    std::unique_ptr<QWidget> window;
    PortraitsPage* page = nullptr;
};

TEST_F(PortraitsPageTest, TheCompanionWarningInstallsOrEnablesOnlyTheCopyInItsFolder) {
    struct Case {
        const char* name;
        bool installed;
        bool enabled;
        // Another folder holds the id at a higher version, enabled: it is not the companion mod.
        bool copyElsewhere;
        bool warned;
        const char* tooltip;
    };
    // The fork case expects the same text as the missing one: a copy in another folder counts as
    // no companion at all, though it is enabled and has version 9.0.0 against 1.0.4.
    const QList<Case> cases{
        {"missing", false, false, false, true, "Halyx Companion mod not found!"},
        {"installed, disabled", true, false, false, true, "Halyx Companion mod is not enabled."},
        {"only a higher copy elsewhere", false, false, true, true, "Halyx Companion mod not found!"},
        {"enabled", true, true, false, false, ""},
    };
    for (const Case& c : cases) {
        // All cases share one game folder, so each starts by undoing the last. The window goes
        // first, because its page uses the container that is retired further down.
        window.reset();
        QDir(mods).removeRecursively();
        QDir().mkpath(mods);
        QStringList enabled;
        if (c.installed) {
            addVariant(QStringLiteral("Halyx-Mod"), QStringLiteral("mod_info.json"),
                       R"({"id": "oxle_halyx_companion", "name": "Halyx Companion", "version": "1.0.4"})");
        }
        if (c.copyElsewhere) {
            addVariant(QStringLiteral("Companion-Fork"), QStringLiteral("mod_info.json"),
                       R"({"id": "oxle_halyx_companion", "name": "Fork", "version": "9.0.0"})");
            enabled << QStringLiteral("oxle_halyx_companion");
        }
        // The game's list of enabled mods holds ids, not folders or versions. Two copies with one
        // id therefore cannot be told apart by it, which is what the fork case relies on.
        if (c.enabled) enabled << QStringLiteral("oxle_halyx_companion");
        writeEnabledMods(enabled);
        // In the first round nothing has started and the container is still fresh. Later rounds
        // finish the pending writes and take a new container, so no state of the last case stays
        // in memory.
        if (started) {
            waitForTask(replacements().settingsManager().waitForPendingWrites());
            retireDrained(std::move(container));
            container = std::make_unique<ProviderContainer>();
        }
        startGame();
        openPage();
        QToolButton* warning = page->companionWarning();
        // isVisibleTo(page) asks whether the button itself is hidden, whatever the state of the
        // window around it.
        ASSERT_TRUE(runUntil([&] { return warning->isVisibleTo(page) == c.warned; })) << c.name;
        // Without a warning there is nothing to click, so this case ends here.
        if (!c.warned) continue;
        // Only the start is compared, as the tooltip may go on after this sentence.
        EXPECT_TRUE(warning->toolTip().startsWith(QString::fromUtf8(c.tooltip))) << c.name;

        pageClick(warning);
        // Either way the variant in "Halyx-Mod" ends enabled (the other copy's descriptor put
        // aside) and the warning goes.
        const QString forkInfo = mods + QStringLiteral("/Companion-Fork/mod_info.json");
        // Where no fork was made its descriptor does not exist from the start, so only the warning
        // counts. In the fork case both must happen: the companion is installed and the other
        // copy's descriptor is put aside.
        ASSERT_TRUE(runUntil([&] { return !warning->isVisibleTo(page) && !QFile::exists(forkInfo); }, 30s)) << c.name;
        EXPECT_TRUE(QFile::exists(companionFolder() + QStringLiteral("/mod_info.json"))) << c.name;
        EXPECT_TRUE(enabledIds().contains(QStringLiteral("oxle_halyx_companion"))) << c.name;
        // The mods as the page sees them: only the copy in "Halyx-Mod" is enabled.
        EXPECT_TRUE(runUntil([&] {
            // Asked again on each turn, because the mod list reloads after the click and may not
            // hold the companion yet.
            const std::optional<LoadedCompanionMod> loaded =
                findLoadedCompanionMod(container->read(ModState::mods), mods);
            if (!loaded || !loaded->mod.isEnabled(loaded->variant)) return false;
            // Both copies share an id and so are variants of one mod. The check goes through the
            // other variants and accepts none that is enabled.
            return std::none_of(
                loaded->mod.modVariants().begin(), loaded->mod.modVariants().end(), [&](const ModVariant& variant) {
                    return variant.modFolder != loaded->variant.modFolder && loaded->mod.isEnabled(variant);
                });
        })) << c.name;
    }
}

TEST_F(PortraitsPageTest, PickReplacementOpensTheReplacerOnThatPortrait) {
    startWithMods();
    openPage();
    waitForPortraits(61);
    // The scan has ended: refreshing is offered again.
    EXPECT_TRUE(runUntil([&] { return page->refreshButton()->isEnabled(); }));
    // Besides narrowing the list, this gives the main search a text of its own that differs from
    // the path picked later, so the end of the test can tell whether it was kept.
    typeInto(page->searchBox(FilterPane::main), QStringLiteral("vic_dude"));
    ASSERT_TRUE(runUntil([&] { return controller().getFilteredImages(FilterPane::main).size() >= 1; }));
    EXPECT_NE(page->countLine()->text().indexOf(QStringLiteral(" shown)")), -1)
        << page->countLine()->text().toStdString();
    PortraitImageWidget* card = cardIn(FilterPane::main, dudePath);
    ASSERT_NE(card, nullptr);
    // The button does not exist before the pointer first reaches the card, so it may be asked for
    // only after hover().
    EXPECT_EQ(card->pickButton(), nullptr);
    hover(card, true);
    ASSERT_NE(card->pickButton(), nullptr);
    EXPECT_TRUE(card->pickButton()->isVisibleTo(card));
    pageClick(card->pickButton());

    ASSERT_TRUE(runUntil([&] { return page->grid(FilterPane::left)->isVisible(); }));
    const PortraitsPageState& state = container->read(portraitsPageControllerProvider);
    EXPECT_EQ(state.mode, PortraitsMode::replacer);
    // The picked path goes into the left search, not the "vic_dude" that stands in the main one. A
    // full path matches one portrait, hence the single card.
    EXPECT_EQ(state.leftPaneState.searchQuery, dudePath);
    EXPECT_EQ(page->searchBox(FilterPane::left)->text(), dudePath);
    ASSERT_NE(cardIn(FilterPane::left, dudePath), nullptr);
    EXPECT_EQ(page->grid(FilterPane::left)->cardCount(), 1);
    EXPECT_FALSE(page->searchBox(FilterPane::main)->isVisible());
    EXPECT_TRUE(page->tutorialButton()->isVisible());
    // Back in the viewer the main search is as it was.
    chooseMode(PortraitsMode::viewer);
    EXPECT_EQ(page->searchBox(FilterPane::main)->text(), QStringLiteral("vic_dude"));
}

// Every change of a widget's enabled state, so a short switch off and on again is not missed.
class EnabledChanges final : public QObject {
public:
    // Installs itself as the filter, so it has to be created before the action whose changes it
    // should see. Qt drops the filter by itself when this object is destroyed.
    explicit EnabledChanges(QWidget* watched) : watched_(watched) { watched->installEventFilter(this); }
    QList<bool> seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Qt sends this event after the state has changed, so isEnabled() already gives the new
        // value. The filter returns false to let the button handle the event as usual.
        if (event->type() == QEvent::EnabledChange) seen.append(watched_->isEnabled());
        return false;
    }

private:
    QWidget* watched_;
};

TEST_F(PortraitsPageTest, TheRefreshButtonStopsSpinningWhenARescanThatFindsNothingNewEnds) {
    startWithMods();
    openPage();
    waitForPortraits(61);
    ASSERT_TRUE(runUntil([&] { return page->refreshButton()->isEnabled(); }));
    const qsizetype shown = controller().getAllImages().size();
    // Created before the click, otherwise the first switch to disabled could be missed.
    EnabledChanges changes(page->refreshButton());

    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    // Switched off while the scan runs, on again once it has ended, though its list is the same.
    ASSERT_TRUE(runUntil([&] { return changes.seen.contains(false); }, 30s));
    // The button being enabled is not enough, as it was so before the click too. Because a false
    // has been seen above, being enabled now means it came back after the scan.
    EXPECT_TRUE(runUntil(
        [&] { return page->refreshButton()->isEnabled() && !container->notifier(AppState::portraits).isScanning(); },
        60s));
    EXPECT_FALSE(container->read(portraitsPageControllerProvider).isLoading);
    EXPECT_EQ(changes.seen.last(), true);
    // The same number as before confirms that the scan had nothing new to publish, which is the
    // case this test is about.
    EXPECT_EQ(controller().getAllImages().size(), shown);
}

TEST_F(PortraitsPageTest, TheToolbarIconsTakeTheNextThemesColoursAtOnce) {
    startWithMods();
    openPage();
    LiveThemeRoot theme(*container, window.get());
    waitForPortraits(61);
    // An object that is not found gives an invalid colour, so a changed object name shows up as a
    // failed comparison with the icon's name and not as a crash.
    const auto label = [&](const char* name) {
        auto* found = page->findChild<QLabel*>(QLatin1String(name));
        return found != nullptr ? liveIconInk(found) : QColor();
    };
    const auto button = [&](const char* name) {
        auto* found = page->findChild<QToolButton*>(QLatin1String(name));
        return found != nullptr ? liveIconInk(found) : QColor();
    };
    // Each entry is a function and not a colour, so every poll reads what the icon shows at that
    // moment, including after the theme has changed.
    const QList<std::pair<const char*, std::function<QColor()>>> icons{
        {"info", [&] { return label("portraitsInfo"); }},
        {"small", [&] { return label("portraitsSizeSmall"); }},
        {"large", [&] { return label("portraitsSizeLarge"); }},
        {"tutorial", [&] { return button("portraitsTutorial"); }},
        {"refresh", [&] { return liveIconInk(page->refreshButton()); }},
        {"viewer mode", [&] { return liveIconInk(page->modeSwitch()->segmentButton(0)); }},
    };
    // Kept as a value, because it must still be the old colour after the switch.
    const QColor dark = controlThemeData(page).colorScheme.onSurface;
    for (const auto& [name, ink] : icons) {
        EXPECT_TRUE(runUntil([&] { return liveInkIs(ink(), dark); })) << name << " " << ink().name().toStdString();
    }
    theme.switchToLight();
    const auto light = [&] { return controlThemeData(page).colorScheme.onSurface; };
    // Without this wait the theme could still give the dark colour, and icons that had not changed
    // would agree with it.
    ASSERT_TRUE(runUntil([&] { return light() != dark; }));
    for (const auto& [name, ink] : icons) {
        EXPECT_TRUE(runUntil([&] { return liveInkIs(ink(), light()); })) << name << " " << ink().name().toStdString();
    }
}

TEST_F(PortraitsPageTest, ADropOnALeftCardSavesAReplacementShownAsStackedCardsUntilReverted) {
    startWithMods();
    // The replacements file lies in the companion mod's folder, so that mod has to be complete
    // before anything is dropped.
    waitForTask(container->read(companionModManagerProvider)->fullySetUpCompanionMod(*container));
    openPage();
    waitForPortraits(61);
    chooseMode(PortraitsMode::replacer);
    // Both panes are narrowed so that each of the two cards is easy to reach; the searches of the
    // left and the right pane do not affect each other.
    typeInto(page->searchBox(FilterPane::left), QStringLiteral("vic_dude1"));
    typeInto(page->searchBox(FilterPane::right), QStringLiteral("argent_v3"));
    PortraitImageWidget* original = cardIn(FilterPane::left, dudePath);
    PortraitImageWidget* pool = cardIn(FilterPane::right, argentPath);
    ASSERT_TRUE(original && pool);
    EXPECT_FALSE(original->hasReplacement());

    // Data that names a loaded path with other bytes is no portrait of ours: nothing is saved.
    Portrait forged = pool->portrait();
    // Path and file stay those of a loaded portrait and only the hash differs, so a check of the
    // path alone would accept this data.
    forged.hash = QStringLiteral("0000000000000000");
    dropOn(original, std::unique_ptr<QMimeData>(portraitMimeData(forged)));
    // The list is empty already, so the next check would pass at once. The pause gives a save
    // started by mistake the time to reach the file.
    runFor(50ms);
    EXPECT_TRUE(waitForReplacementList(Json::parse(R"({"replacements": []})")));

    // The pool's card carries its portrait; over the original the card darkens, the drop saves.
    std::unique_ptr<QMimeData> data(portraitMimeData(pool->portrait()));
    const QPoint at = original->rect().center();
    // Sent one by one here and not through dropOn(), so the highlight can be checked between
    // entering and dropping.
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(original, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(original->isDropHighlighted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(original, &drop);
    EXPECT_FALSE(original->isDropHighlighted());
    ASSERT_TRUE(waitForReplacementList(Json::parse(
        R"({"replacements": [{"original": "graphics/portraits/vic_dude1.jpg",
                              "replacement": "graphics/exerelin/portraits/argent_v3.png"}]})")));

    // The left card is now two stacked cards: the replacement in front until hovered.
    PortraitImageWidget* stacked = nullptr;
    // The card is looked up again by path, since the grid may have rebuilt or rebound it after the
    // save; `original` is not used from here on.
    ASSERT_TRUE(runUntil([&] {
        PortraitsGridView* left = page->grid(FilterPane::left);
        stacked = left->ensureCard(left->indexOf(dudePath));
        return stacked && stacked->hasReplacement();
    }));
    // The card gives the full file name and the constants are relative to a mod, so only the end
    // is compared.
    EXPECT_TRUE(stacked->frontImageFile().endsWith(argentPath));
    hover(stacked, true);
    EXPECT_TRUE(stacked->frontImageFile().endsWith(dudePath));
    // Even while it was hovered, a card with a replacement offers no pick button; it has a revert
    // button instead.
    EXPECT_EQ(stacked->pickButton(), nullptr);
    hover(stacked, false);
    EXPECT_TRUE(stacked->frontImageFile().endsWith(argentPath));
    // The pool never shows a replaced card.
    EXPECT_FALSE(cardIn(FilterPane::right, argentPath)->hasReplacement());
    // Its tooltip names the replacement first.
    QWidget* tip = page->grid(FilterPane::left)->buildTooltip(page->grid(FilterPane::left)->indexOf(dudePath));
    // The tooltip widget belongs to the caller, so the texts are copied out before it is deleted.
    QStringList texts;
    for (QLabel* label : tip->findChildren<QLabel*>()) texts << label->text();
    delete tip;
    EXPECT_TRUE(texts.contains(QStringLiteral("argent_v3.png"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Replacement Mod: ")));

    ASSERT_NE(stacked->revertButton(), nullptr);
    pageClick(stacked->revertButton());
    // Two things must follow the click: the file is empty again, and the card in the left pane
    // goes back to a single picture.
    ASSERT_TRUE(waitForReplacementList(Json::parse(R"({"replacements": []})")));
    ASSERT_TRUE(runUntil([&] {
        PortraitsGridView* left = page->grid(FilterPane::left);
        PortraitImageWidget* card = left->ensureCard(left->indexOf(dudePath));
        return card && !card->hasReplacement();
    }));
}

TEST_F(PortraitsPageTest, TheReplacementsDialogRemovesRowsAlsoOfOriginalsNoLongerFound) {
    startWithMods();
    waitForTask(container->read(companionModManagerProvider)->fullySetUpCompanionMod(*container));
    openPage();
    waitForPortraits(61);
    // Finds the loaded portrait by path, so the hash used for saving is the one the scan computed.
    // An unknown path records a failure and gives an empty portrait, which lets the test report
    // which path it was.
    const auto portraitOf = [&](const QString& relative) {
        for (const PortraitEntry& entry : controller().getAllImages()) {
            if (entry.image.relativePath == relative) return entry.image;
        }
        ADD_FAILURE() << relative.toStdString();
        return Portrait();
    };
    // One replacement of a loaded original, one whose original is gone.
    waitForTask(replacements().saveReplacement(portraitOf(dudePath), portraitOf(argentPath)));
    // Made by hand with a hash and a file that belong to none of the fixture mods, so the dialog
    // cannot find the original among the loaded images.
    Portrait gone;
    gone.hash = QStringLiteral("00000000deadbeef");
    gone.relativePath = QStringLiteral("graphics/portraits/gone.png");
    gone.imageFile = mods + QStringLiteral("/Gone/graphics/portraits/gone.png");
    waitForTask(replacements().saveReplacement(gone, portraitOf(argentPath)));
    // Both entries must have reached the controller before the dialog opens, as the number of rows
    // is checked without waiting.
    ASSERT_TRUE(runUntil([&] { return container->read(portraitsPageControllerProvider).replacements.size() == 2; }));

    pageClick(page->moreOptions());
    QPointer<ContextMenuRoute> route = page->moreOptions()->openedMenu();
    // A menu is placed only after it has been laid out, so the click waits until its position is
    // settled. The route is held by a guarded pointer, since it may be deleted when the menu
    // closes.
    ASSERT_TRUE(
        runUntil([&] { return route && route->menuWidget() && route->menuWidget()->state().isPositionVerified(); }));
    ContextMenuState& menu = route->menuWidget()->state();
    pageClick(menu.entryView(menu.menu().entries.at(0).get()));
    QDialog* dialog = nullptr;
    // The dialog opens later, from the event loop, so it is searched for by name on each turn, and
    // hidden ones are passed over.
    ASSERT_TRUE(runUntil([&] {
        for (QDialog* open : window->findChildren<QDialog*>(QStringLiteral("replacementsDialog")))
            if (open->isVisible()) dialog = open;
        return dialog != nullptr;
    }));
    auto* list = dialog->findChild<ReplacementsList*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rowCount(), 2);
    // A row without a loaded original is a widget of another kind with its own name, so its remove
    // button is looked for inside it and not in the whole dialog.
    QWidget* notFound = dialog->findChild<QWidget*>(QStringLiteral("replacementOriginalNotFound"));
    ASSERT_NE(notFound, nullptr);
    EXPECT_NE(notFound->findChild<QLabel*>()->text(), QString());
    auto* remove = notFound->findChild<QToolButton*>(QStringLiteral("removeReplacement"));
    ASSERT_NE(remove, nullptr);
    pageClick(remove);
    // The row goes at once, before anything is stored, so no wait is needed here. The stored list
    // and the file follow later and are polled below.
    EXPECT_EQ(list->rowCount(), 1);
    ASSERT_TRUE(runUntil([&] {
        // The value can be null for a while, for instance before it is loaded, so the pointer is
        // checked first. The key left over is the hash of the original that still exists.
        const PortraitReplacements* stored = container->read(portraitReplacementsManager).valueOrNull();
        return stored && stored->keys() == QList<QString>{portraitOf(dudePath).hash};
    }));
    EXPECT_TRUE(waitForReplacementList(Json::parse(
        R"({"replacements": [{"original": "graphics/portraits/vic_dude1.jpg",
                              "replacement": "graphics/exerelin/portraits/argent_v3.png"}]})")));

    // The remaining row is the full one, its remove button the same action.
    ASSERT_TRUE(runUntil([&] { return dialog->findChild<ReplacementListItem*>() != nullptr; }));
    auto* row = dialog->findChild<ReplacementListItem*>();
    EXPECT_NE(row->findChild<QToolButton*>(QStringLiteral("openOriginalImage")), nullptr);
    pageClick(row->removeButton());
    EXPECT_EQ(list->rowCount(), 0);
    // With the last row gone the list shows a text in its place, and the file must be left with an
    // empty list, not with the last entry.
    ASSERT_TRUE(runUntil([&] { return dialog->findChild<QLabel*>(QStringLiteral("noReplacements")) != nullptr; }));
    EXPECT_TRUE(waitForReplacementList(Json::parse(R"({"replacements": []})")));
}

TEST_F(PortraitsPageTest, TheImportButtonAsksEachGenderCopiesAndReportsEveryFile) {
    startWithMods();
    waitForTask(container->read(companionModManagerProvider)->fullySetUpCompanionMod(*container));
    openPage();
    waitForPortraits(61);
    chooseMode(PortraitsMode::replacer);
    // Declared before the scoped picker that refers to it, so it is still alive when that one is
    // taken down.
    ImportAnswers answers;
    const QString vicPortraits = mods + QStringLiteral("/VIC/graphics/portraits/");
    answers.files = {vicPortraits + QStringLiteral("vic_gurl11.png"), vicPortraits + QStringLiteral("vic_dude1.jpg"),
                     vicPortraits + QStringLiteral("characters/full.png")};
    const ScopedFilePickers scoped(answers);
    // A dialog may be a window of its own or a child of the page's window, so both places are
    // searched. A closed dialog can exist for a while longer, which is why only visible ones
    // count.
    const auto shownDialog = [&](const QString& name) -> QDialog* {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == name && widget->isVisible()) return qobject_cast<QDialog*>(widget);
        for (QDialog* dialog : window->findChildren<QDialog*>(name))
            if (dialog->isVisible()) return dialog;
        return nullptr;
    };
    // Gives null when the dialog does not appear in time; the wait itself fails nothing, so
    // callers assert on the pointer.
    const auto openDialog = [&](const QString& name) -> QDialog* {
        QDialog* found = nullptr;
        runUntil([&] { return (found = shownDialog(name)) != nullptr; });
        return found;
    };

    // Cancelling copies nothing.
    pageClick(page->importButton());
    auto* asking = qobject_cast<PortraitGenderDialog*>(openDialog(QStringLiteral("portraitGenderDialog")));
    ASSERT_NE(asking, nullptr);
    // No gender is chosen yet, so import is not offered. It becomes available below once both
    // images have one.
    EXPECT_FALSE(asking->importButton()->isEnabled());
    asking->findChild<QPushButton*>(QStringLiteral("importCancel"))->click();
    ASSERT_TRUE(runUntil([&] { return !shownDialog(QStringLiteral("portraitGenderDialog")); }));
    EXPECT_FALSE(QDir(companionFolder() + QStringLiteral("/graphics/portraits/imported")).exists() &&
                 !QDir(companionFolder() + QStringLiteral("/graphics/portraits/imported")).isEmpty());

    // Both valid images get a gender; the refused one is reported.
    pageClick(page->importButton());
    asking = qobject_cast<PortraitGenderDialog*>(openDialog(QStringLiteral("portraitGenderDialog")));
    ASSERT_NE(asking, nullptr);
    // Three files were picked but only two are asked about; the third is refused before this
    // dialog and appears only in the results.
    ASSERT_EQ(asking->pending().size(), 2);
    pageClick(asking->allButton(PortraitImport::ImportGender::male));
    // Choosing one for all and then changing a single row must leave the other row alone. Row 0 is
    // vic_gurl11.png, so it ends female, while vic_dude1.jpg keeps the male set for all.
    pageClick(asking->genderButton(0, PortraitImport::ImportGender::female));
    EXPECT_TRUE(asking->genderButton(0, PortraitImport::ImportGender::female)->isChecked());
    EXPECT_FALSE(asking->genderButton(0, PortraitImport::ImportGender::male)->isChecked());
    ASSERT_TRUE(asking->importButton()->isEnabled());
    asking->importButton()->click();
    QDialog* results = openDialog(QStringLiteral("importResultsDialog"));
    ASSERT_NE(results, nullptr);
    // The refused file is counted too: two copied and one failed make up the three that were
    // picked.
    EXPECT_EQ(results->findChild<QLabel*>(QStringLiteral("importResultsSummary"))->text(),
              QStringLiteral("2 imported successfully, 1 failed"));
    const Json faction = Json::parse(
        readAllBytes(companionFolder() + QStringLiteral("/data/world/factions/halyx-companion-portraits.faction"))
            .toStdString());
    // Each image must be listed under its own gender only, with a path relative to the companion
    // mod's folder and not to the mod it was copied from.
    EXPECT_EQ(faction["portraits"]["standard_female"],
              Json::parse(R"(["graphics/portraits/imported/vic_gurl11.png"])"));
    EXPECT_EQ(faction["portraits"]["standard_male"], Json::parse(R"(["graphics/portraits/imported/vic_dude1.jpg"])"));
    EXPECT_TRUE(QFile::exists(companionFolder() + QStringLiteral("/graphics/portraits/imported/vic_gurl11.png")));
    for (QPushButton* button : results->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Close")) button->click();
    }
    EXPECT_TRUE(runUntil([&] { return !shownDialog(QStringLiteral("importResultsDialog")); }));
}

TEST_F(PortraitsPageTest, AViewerRequestForAModShowsExactlyThatModsPortraits) {
    startWithMods();
    openPage();
    waitForPortraits(61);
    // The request goes through shared state, so the test does not call the page. It carries
    // "Nexerelin", while the check below compares the mod's id, "nexerelin".
    container->notifier(AppState::viewerFilterRequest)
        .set(ViewerFilterRequest{HalyxTools::portraits, QStringLiteral("Nexerelin")});
    // The page empties the request when it takes it, so an empty one means it was handled. The
    // filtering itself may follow later and is waited for separately.
    ASSERT_TRUE(runUntil([&] { return !container->read(AppState::viewerFilterRequest).has_value(); }));
    ASSERT_TRUE(runUntil([&] {
        const QList<PortraitEntry> shown = controller().getFilteredImages(FilterPane::main);
        // all_of is true for an empty list, so the list must first be shown to hold something.
        return !shown.isEmpty() && std::all_of(shown.begin(), shown.end(), [](const PortraitEntry& entry) {
            return entry.variant && entry.variant->modInfo.id == QStringLiteral("nexerelin");
        });
    }));
    // The grid takes over the filtered list after the controller, so its card count is polled as
    // well.
    ASSERT_TRUE(runUntil([&] {
        return page->grid(FilterPane::main)->cardCount() == controller().getFilteredImages(FilterPane::main).size();
    }));
}

TEST_F(PortraitsPageTest, ACardASearchRebindsShowsTheNewPortraitAndItsMenuActsOnIt) {
    startWithMods();
    openPage();
    waitForPortraits(61);
    PortraitsGridView* grid = page->grid(FilterPane::main);
    // Card 30 is waited for too, so that many cards are built and have been used before the search
    // leaves just one.
    ASSERT_TRUE(runUntil([&] { return grid->card(0) != nullptr && grid->card(30) != nullptr; }));
    // Every card has been reached by the pointer, so each already has its menu and tooltip.
    QList<QPointer<PortraitImageWidget>> before;
    for (int index = 0; index < grid->cardCount(); ++index) {
        if (PortraitImageWidget* card = grid->card(index)) {
            hover(card, true);
            hover(card, false);
            before.append(card);
        }
    }
    // If the first card showed this portrait already, the search would not have to rebind it and
    // the test would prove nothing.
    ASSERT_NE(grid->card(0)->portrait().relativePath, dudePath);

    typeInto(page->searchBox(FilterPane::main), dudePath);
    ASSERT_TRUE(runUntil([&] { return grid->cardCount() == 1 && grid->card(0) != nullptr; }));
    PortraitImageWidget* card = grid->card(0);
    // The card must be one of those hovered above. A new widget would have no earlier menu or
    // tooltip that could still belong to another portrait.
    EXPECT_TRUE(before.contains(card));
    EXPECT_EQ(card->portrait().relativePath, dudePath);
    EXPECT_EQ(card->index(), 0);
    EXPECT_TRUE(card->isVisible());
    // It paints the new picture once decoded.
    ASSERT_TRUE(runUntil([&] {
        card->repaint();
        return card->paintedImages();
    }));
    EXPECT_EQ(card->frontImageFile(), controller().getFilteredImages(FilterPane::main).at(0).image.imageFile);

    QTest::mouseClick(card, Qt::RightButton, {}, card->rect().center());
    auto* region = card->findChild<ContextMenuRegion*>();
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(runUntil([&] { return region->openMenu() != nullptr; }));
    QPointer<ContextMenuRoute> route = region->openMenu();
    // The action is copied out of the menu, so it can run after the menu has been closed and its
    // entries may be gone.
    std::function<void()> pick;
    for (const auto& entry : route->menuWidget()->state().menu().entries) {
        auto* item = dynamic_cast<MenuItem*>(entry.get());
        if (item && item->label == QStringLiteral("Pick Replacement")) pick = item->onSelected;
    }
    route->pop(std::nullopt);
    // An empty function means that no entry had this label; calling it would throw.
    ASSERT_TRUE(pick);
    pick();
    ASSERT_TRUE(
        runUntil([&] { return container->read(portraitsPageControllerProvider).mode == PortraitsMode::replacer; }));
    // The left search shows which portrait the menu acted on. A menu still tied to the portrait
    // the card had when first hovered would put that other path here.
    EXPECT_EQ(container->read(portraitsPageControllerProvider).leftPaneState.searchQuery, dudePath);
}

}  // namespace
