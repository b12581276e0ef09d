/*
 * Runs the VRAM estimator page in a fixture window and checks what it shows. Tests add their mods,
 * call open(), then either edit the manager state through feed() or act on the widgets as a user
 * would. Feeding shows scan states without a scan; the arrow menu and the parser chip are the two
 * places where a real run is started. The page catches up through the event loop, so most checks
 * poll with a timeout instead of reading once.
 */
#include "vram_estimator/ui/vram_estimator_page.h"

#include "vram_estimator/ui/reference_scan_debug_panel.h"
#include "vram_estimator/ui/scan_progress_panel.h"
#include "vram_estimator/ui/vram_bar_chart.h"
#include "vram_estimator/ui/vram_pie_chart.h"
#include "vram_estimator/ui/vram_rescan_button.h"
#include "vram_estimator/ui/vram_page_test_support.h"
#include "widgets/controls/live_theme_test_support.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/disable.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/dialogs/file_pickers.h"
#include "widgets/layout/viewer_toolbar.h"

#include "widgets/context_menu/context_menu_state.h"
#include "widgets/context_menu/context_menu_widget.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Sends both events straight to the widget, so it does not matter which widget lies under the
// cursor. The release reports no held buttons, since the left one has just gone up. A null widget
// fails the test but returns only from this helper, so the caller goes on.
void pressAndRelease(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Returns null until the menu has a widget and its position is verified, which lets a test poll
// it. Clicking earlier could hit a menu that is still being placed.
ContextMenuState* menuPlaced(ContextMenuRoute* route) {
    if (route == nullptr || route->menuWidget() == nullptr) return nullptr;
    ContextMenuState& state = route->menuWidget()->state();
    return state.isPositionVerified() ? &state : nullptr;
}

// Replaces the file dialogs so that no window opens and the test decides the outcome. Only the
// save dialog is given an answer; the other pickers return nothing.
class AnsweringPickers final : public FilePickers {
public:
    // Handed back unchanged, so a test can leave out the extension or change its case and see what
    // the page makes of it.
    QString answer;
    bool unavailable = false;
    int asked = 0;
    QString pickFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString pickFile(QWidget*, const QString&, const QString&, const QStringList&) override { return {}; }
    QStringList pickFiles(QWidget*, const QString&, const QString&, const QStringList&) override { return {}; }
    QString pickSaveFile(QWidget*, const QString&, const QString&, const QStringList&) override {
        // Counted before the throw, so a dialog that could not open counts as asked too.
        ++asked;
        if (unavailable) throw SaveDialogUnavailable();
        return answer;
    }
};

class VramEstimatorPageTest : public VramPageFixture {
protected:
    // The page is built on the base fixture's container and window, so it has to go before the
    // base takes those down.
    void TearDown() override {
        page.reset();
        VramPageFixture::TearDown();
    }
    // The default is a filled outer optional around an empty inner one, which stands for "no
    // adapter". Passing a GPUInfo fills both levels. Mods have to be added before this call,
    // because the state is started and loaded here, ahead of the page.
    void open(std::optional<std::optional<GPUInfo>> adapter = std::optional<GPUInfo>()) {
        start();
        loadedState();
        page.reset(new VramEstimatorPage(*container, window.get(), adapter));
        page->resize(900, 600);
        page->show();
        ASSERT_TRUE(runUntil([&] { return page->scanButton()->isVisible(); }));
    }
    // Gives nothing when there is no host, its content is not a label, or no notice is up. The
    // last check keeps the text of a label without a current notice from being taken for a
    // message.
    std::optional<QString> noticeText() const {
        SnackBarHost* host = SnackBarHost::of(page->window());
        auto* label = host ? qobject_cast<QLabel*>(host->content()) : nullptr;
        if (!label || !host->notice()) return std::nullopt;
        return label->text();
    }
    // For checks that something stayed the same, where there is no change to wait for. Gives the
    // event loop 5 ms and returns true in any case.
    bool settle() {
        runFor(std::chrono::milliseconds(5));
        return true;
    }

    std::unique_ptr<VramEstimatorPage> page;
};

TEST_F(VramEstimatorPageTest, ScanButtonCountsTheUnscannedModsAndFollowsARun) {
    for (const char* id : {"alpha", "beta", "gamma"}) addHandMod(QString::fromLatin1(id), QStringLiteral("1.0"));
    open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->scanButton()->text() == QStringLiteral("Scan 3 mods"); }));
    EXPECT_TRUE(page->scanButton()->isEnabled());
    EXPECT_EQ(page->scanAllEntryLabel(), QStringLiteral("Scan all mods"));

    // Two of the three mods now have a result, which leaves 3 - 2 = 1 and the singular "mod". With
    // results present, the menu entry turns from "Scan" to "Re-scan".
    feed([&](VramEstimatorManagerState& s) {
        addScan(s, scanOf(QStringLiteral("alpha"), QStringLiteral("1.0"), 1));
        addScan(s, scanOf(QStringLiteral("beta"), QStringLiteral("1.0"), 1));
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->scanButton()->text() == QStringLiteral("Scan 1 mod"); }));
    EXPECT_EQ(page->scanAllEntryLabel(), QStringLiteral("Re-scan all mods"));
    feed([&](VramEstimatorManagerState& s) { addScan(s, scanOf(QStringLiteral("gamma"), QStringLiteral("1.0"), 1)); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->scanButton()->text() == QStringLiteral("All mods scanned"); }));
    // With nothing left to scan the main button goes off, but the arrow stays on so that a full
    // re-scan can still be started from its menu.
    EXPECT_FALSE(page->scanButton()->isEnabled());
    EXPECT_TRUE(page->scanOptionsButton()->isEnabled());

    // Only the state says that a scan is running. The label takes its numbers from the run's
    // counters, 1 of 4, and not from the three mods added above.
    feed([](VramEstimatorManagerState& s) {
        s.isScanning = true;
        s.currentlyScanningModName = QStringLiteral("VIC");
        s.totalModsToScan = 4;
        s.modsScannedThisRun = 1;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->scanButton()->text() == QStringLiteral("Scanning: VIC (1/4)"); }));
    EXPECT_FALSE(page->scanButton()->isEnabled());
    EXPECT_FALSE(page->scanOptionsButton()->isEnabled());
    // Every row's rescan button is off; the scanned mod's spins.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // Hidden buttons are skipped. The wait ends when no visible rescan button is enabled.
        for (auto* button : page->barChart()->findChildren<VramRescanButton*>()) {
            if (button->isVisible() && button->isEnabled()) return false;
        }
        return true;
    }));
    // Without a mod name and a total there is nothing to count, so the label falls back to the
    // bare word.
    feed([](VramEstimatorManagerState& s) {
        s.currentlyScanningModName.reset();
        s.totalModsToScan = 0;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->scanButton()->text() == QStringLiteral("Scanning"); }));
    // The flag was set by hand, so no run will clear it.
    feed([](VramEstimatorManagerState& s) { s.isScanning = false; });
}

TEST_F(VramEstimatorPageTest, ArrowMenuStartsAFullRun) {
    addHandMod(QStringLiteral("alpha"), QStringLiteral("1.0"));
    open();
    QTest::mouseClick(page->scanOptionsButton(), Qt::LeftButton);
    // The QPointer turns null if the route is deleted while the test waits, and menuPlaced()
    // accepts null.
    QPointer<ContextMenuRoute> route = page->scanOptionsMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menuPlaced(route) != nullptr; }));
    ContextMenuState& state = route->menuWidget()->state();
    // Entries are held by a base type, so the cast gives null if the first one is not a plain
    // item.
    const auto* item = dynamic_cast<const MenuItem*>(state.menu().entries.at(0).get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->label, QStringLiteral("Scan all mods"));
    // The model entry is not a widget; entryView() finds the one that shows it.
    pressAndRelease(state.entryView(item));
    // The run scans the one mod, and its result reaches the page.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->modsToShow().size() == 1; }, 20000));
}

TEST_F(VramEstimatorPageTest, ShownModsKeepOneVersionAndFollowTheFilterWhileTheUsageBarCountsAll) {
    // Two versions share the id alpha. "ABC" is in their name in upper case and inside a word in
    // xabcx, so the filter below has to ignore case and match in the middle.
    addHandMod(QStringLiteral("alpha"), QStringLiteral("1.0"), false, QStringLiteral("My ABC Mod"));
    addHandMod(QStringLiteral("alpha"), QStringLiteral("2.0"), true, QStringLiteral("My ABC Mod"));
    addHandMod(QStringLiteral("xabcx"), QStringLiteral("1.0"));
    addHandMod(QStringLiteral("other"), QStringLiteral("1.0"));
    writeEnabledMods({QStringLiteral("alpha"), QStringLiteral("xabcx"), QStringLiteral("other")});
    // An adapter with 4 GiB free, since the usage bar is hidden without one.
    open(GPUInfo{.freeVRAM = 4.0 * 1024 * 1024 * 1024});
    feed([&](VramEstimatorManagerState& s) {
        addScan(s, scanOf(QStringLiteral("alpha"), QStringLiteral("1.0"), 1));
        addScan(s, scanOf(QStringLiteral("alpha"), QStringLiteral("2.0"), 3));
        addScan(s, scanOf(QStringLiteral("xabcx"), QStringLiteral("1.0"), 2));
        addScan(s, scanOf(QStringLiteral("other"), QStringLiteral("1.0"), 1));
    });
    // Four results are cached but three are shown: version 2.0 stands for both alphas.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->modsToShow().size() == 3; }));
    EXPECT_EQ(page->modsToShow().first()->info.zuliId(),
              variantOf(QStringLiteral("alpha"), QStringLiteral("2.0")).zuliId());
    // Kept to show later that filtering the list leaves the usage text alone.
    const QString usage = page->usageText()->text();
    EXPECT_TRUE(page->usageBar()->isVisible());

    QTest::keyClicks(page->filterBox()->field(), QStringLiteral("abc"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->modsToShow().size() == 2; }));
    // Typed after the first text, so the field now holds "abczzz" and matches no mod. With an
    // empty list there is no chart, and its selector is disabled.
    QTest::keyClicks(page->filterBox()->field(), QStringLiteral("zzz"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->modsToShow().isEmpty(); }));
    EXPECT_EQ(page->chart(), nullptr);
    EXPECT_FALSE(page->chartSelectorWrapper()->isChildEnabled());
    EXPECT_EQ(page->usageText()->text(), usage);
    page->filterBox()->clearAction()->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->modsToShow().size() == 3; }));

    // Only the enabled variant's entry once "Enabled Mods Only" is on.
    waitForTask(container->notifier(appSettings).update([](const Settings& s) {
        Settings next = s;
        next.vramEstimatorEnabledModsOnly = true;
        return next;
    }));
    // The enabled alpha is version 2.0, which was the one shown already, so the count stays at
    // three.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->modsToShow().size() == 3; }));
    // Takes away the result of the enabled version and leaves that of 1.0 in the cache.
    feed([&](VramEstimatorManagerState& s) {
        s.modVramInfo.remove(variantOf(QStringLiteral("alpha"), QStringLiteral("2.0")).zuliId());
    });
    // The older scanned version is not the enabled one: the mod drops out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->modsToShow().size() == 2; }));
}

TEST_F(VramEstimatorPageTest, UsageBarThresholdsAndAbsentAdapter) {
    addHandMod(QStringLiteral("alpha"), QStringLiteral("1.0"));
    // No mod has been scanned, so the whole usage is this base amount.
    const qint64 used = defaultVanillaVramBytes;
    struct Case {
        double available;
        double fraction;
        QColor color;
    };
    // The free memory is worked back from the wanted fraction: used / (used / 0.8) = 0.8. With
    // zero free memory the fraction has to be 0 and not the result of a division by zero. The
    // invalid colour in that case means that no colour is checked.
    for (const Case& c : {Case{used / 0.8, 0.8, QColor::fromRgba(0xFFFDD418)},
                          Case{used / 0.9, 0.9, QColor::fromRgba(0xFFFC6300)}, Case{0, 0, QColor()}}) {
        page.reset();
        // The fixture is started once, by the first case. Later cases only rebuild the page with
        // another adapter.
        if (!started) open(GPUInfo{.freeVRAM = c.available});
        else {
            page.reset(new VramEstimatorPage(*container, window.get(), GPUInfo{.freeVRAM = c.available}));
            page->show();
        }
        // The fraction went through two floating-point divisions, so it is compared with a
        // tolerance.
        EXPECT_NEAR(page->usageFraction(), c.fraction, 1e-6) << c.available;
        if (c.color.isValid()) {
            EXPECT_EQ(page->usageColor(), c.color);
        }
    }
    // An empty inner optional: there is no adapter to measure against, so the bar is hidden.
    page.reset(new VramEstimatorPage(*container, window.get(), std::optional<GPUInfo>()));
    page->show();
    EXPECT_FALSE(page->usageBar()->isVisible());
}

TEST_F(VramEstimatorPageTest, ExportAsksForAFileAndWritesItWhole) {
    addHandMod(QStringLiteral("alpha"), QStringLiteral("1.0"));
    open();
    AnsweringPickers pickers;
    // Declared after the pickers, so it ends before the object it refers to is destroyed.
    ScopedFilePickers scoped(pickers);
    // Nothing cached: no dialog.
    page->exportCacheAsJson();
    EXPECT_EQ(pickers.asked, 0);

    feed([&](VramEstimatorManagerState& s) { addScan(s, scanOf(QStringLiteral("alpha"), QStringLiteral("1.0"), 1)); });
    // An upper-case extension counts as one: the file keeps the name as given, and so does the
    // notice.
    pickers.answer = path(QStringLiteral("cache.JSON"));
    page->exportCacheAsJson();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("cache.JSON"))));
    EXPECT_EQ(noticeText(), QStringLiteral("Exported VRAM cache to ") + path(QStringLiteral("cache.JSON")));
    // Without an extension the page adds ".json" itself.
    pickers.answer = path(QStringLiteral("cache"));
    page->exportCacheAsJson();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("cache.json"))));

    // A name taken by a folder cannot be written: the failure is told and no partial file stays.
    const QString taken = path(QStringLiteral("taken.json"));
    QDir().mkpath(taken);
    // Hidden files are listed too, so that a leftover temporary file would show up in the
    // comparison after the failed export.
    const QStringList before = QDir(path(QString())).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    pickers.answer = taken;
    // Cleared so that only a message from the next export can match.
    logLines.clear();
    page->exportCacheAsJson();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (const QString& line : logLines)
            if (line.contains(QStringLiteral("Failed to write VRAM cache JSON export to "))) return true;
        return false;
    }));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return noticeText().value_or(QString()).startsWith(QStringLiteral("Export failed: ")); }));
    EXPECT_EQ(QDir(path(QString())).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), before);
    // The folder in the way must stay empty as well, in case the partial file was put inside it.
    EXPECT_TRUE(QDir(taken).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());

    // The picker now throws, and the page has to turn the exception into a notice.
    pickers.unavailable = true;
    page->exportCacheAsJson();
    EXPECT_TRUE(QTest::qWaitFor([&] { return noticeText() == QStringLiteral("Could not open save dialog."); }));
}

TEST_F(VramEstimatorPageTest, ProgressPanelDuringARunAndIdle) {
    for (int i = 0; i < 5; ++i) addHandMod(QStringLiteral("m%1").arg(i), QStringLiteral("1.0"));
    open();
    // No scan has been made, so the last-scan line has no time to show.
    EXPECT_TRUE(labelShown(QStringLiteral("never")));
    // A run with no total yet is still collecting folders, so the panel shows the preparing text
    // and zero counts.
    feed([](VramEstimatorManagerState& s) { s.isScanning = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelShown(QStringLiteral("Preparing scan, collecting mod folders…")); }));
    EXPECT_TRUE(labelShown(QStringLiteral("0 mods")));
    EXPECT_TRUE(labelShown(QStringLiteral("Progress  •  0 scans active")));
    feed([](VramEstimatorManagerState& s) {
        s.totalModsToScan = 5;
        // The two numbers are the images' part and the whole: 140 of 350 is 40%, which gives "350
        // / 40% (140)".
        s.activeScans.insert(QStringLiteral("a"), {QStringLiteral("Alpha"), 140, 350});
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelShown(QStringLiteral("350 / 40% (140)")); }));
    EXPECT_TRUE(labelShown(QStringLiteral("Progress  •  1 scan active")));
    // Six more make seven active scans, enough for the list to hit its height limit of 220 and
    // scroll instead of pushing the page down.
    feed([](VramEstimatorManagerState& s) {
        for (int i = 0; i < 6; ++i)
            s.activeScans.insert(QStringLiteral("x%1").arg(i), {QStringLiteral("X%1").arg(i), 1, 10});
    });
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return page->progressPanel()->activeScansArea() != nullptr &&
               page->progressPanel()->activeScansArea()->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    }));
    EXPECT_LE(page->progressPanel()->activeScansArea()->height(), 220);
    // Found by object name, so renaming the button in the page breaks this lookup.
    auto* cancel = page->findChild<QPushButton*>(QStringLiteral("vramCancelButton"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));

    feed([&](VramEstimatorManagerState& s) {
        s.isScanning = false;
        s.activeScans.clear();
        for (int i = 0; i < 3; ++i) addScan(s, scanOf(QStringLiteral("m%1").arg(i), QStringLiteral("1.0"), 1));
        s.lastUpdated = QDateTime::currentDateTimeUtc();
        // 125000 ms is 125 seconds, shown as 2m 5s. Three of the five mods have results, which
        // leaves the two unscanned ones.
        s.lastScanDurationMs = 125000;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return labelShown(QStringLiteral("took 2m 5s")); }));
    EXPECT_TRUE(labelShown(QStringLiteral("(2 unscanned)")));
    EXPECT_TRUE(labelShown(QStringLiteral("3 mods")));
}

TEST_F(VramEstimatorPageTest, ChartsBarsSlicesAndTheChartSelector) {
    addHandMod(QStringLiteral("big"), QStringLiteral("1.0"));
    addHandMod(QStringLiteral("empty"), QStringLiteral("1.0"));
    open();
    feed([&](VramEstimatorManagerState& s) {
        addScan(s, scanOf(QStringLiteral("big"), QStringLiteral("1.0"), 4));
        // Scanned, but with an empty image list, so its usage is zero. This is unlike a mod that
        // has no result at all.
        addScan(s, scanOf(QStringLiteral("empty"), QStringLiteral("1.0"), 0, QList<FixtureImage>{}));
    });
    // Waits for the second card, since the chart can be there before its rows are.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return page->chart() == page->barChart() && page->barChart()->card(1) != nullptr; }));
    EXPECT_TRUE(page->chartSelectorWrapper()->isChildEnabled());
    // The largest fills the width; the empty one keeps its card with no bar.
    EXPECT_TRUE(labelShown(QStringLiteral("+0.00 MB unreferenced")));
    EXPECT_EQ(page->barChart()->mods().size(), 2);

    // value() gives null instead of asserting when there are fewer than two buttons. The second
    // one is the pie.
    auto* pieButton = page->chartSelector()->findChildren<QAbstractButton*>().value(1);
    ASSERT_NE(pieButton, nullptr);
    QTest::mouseClick(pieButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->chart() == page->pieChart(); }));
    EXPECT_EQ(page->chartKind(), GraphType::pie);
    // A mod with zero usage has no slice to draw, so the pie leaves it out while the bar chart
    // lists both.
    EXPECT_EQ(page->pieChart()->visibleMods().size(), 1);
    // The chart kind survives a rebuild.
    feed([](VramEstimatorManagerState& s) { s.lastScanDurationMs = 1; });
    EXPECT_TRUE(settle());
    EXPECT_EQ(page->chart(), page->pieChart());
}

TEST_F(VramEstimatorPageTest, DebugPanelOnlyInDebugModeWritesItsSettings) {
    addHandMod(QStringLiteral("alpha"), QStringLiteral("1.0"));
    open();
    EXPECT_FALSE(page->debugPanel()->isVisible());
    waitForTask(container->notifier(appSettings).update([](const Settings& s) {
        Settings next = s;
        next.debugMode = true;
        next.vramEstimatorSelectorId = VramSelectorId::folderScan;
        return next;
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->debugPanel()->isVisible(); }));
    // The chips and the suppress switch configure the referenced selector, so they are absent
    // while the folder scan is chosen.
    EXPECT_TRUE(page->debugPanel()->parserChips().isEmpty());
    EXPECT_EQ(page->debugPanel()->suppressSwitch(), nullptr);

    waitForTask(container->notifier(appSettings).update([](const Settings& s) {
        Settings next = s;
        next.vramEstimatorSelectorId = VramSelectorId::referenced;
        return next;
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->debugPanel()->parserChips().size() == 12; }));
    QStringList names;
    for (QPushButton* chip : page->debugPanel()->parserChips()) names.append(chip->text());
    QStringList expected;
    // Taken from the registry, so the test checks the order and the names without depending on the
    // language.
    for (const ReferenceParser* parser : registeredReferenceParsers()) expected.append(parser->displayName());
    EXPECT_EQ(names, expected);

    // The switch stores the setting and nothing else.
    const bool before = container->read(appSettings).vramEstimatorMultithreaded;
    page->debugPanel()->multithreadedSwitch()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return container->read(appSettings).vramEstimatorMultithreaded != before; }));
    EXPECT_FALSE(estimator().isRunning());

    // A chip stores the options; the estimator sees new options and scans again.
    QPushButton* first = page->debugPanel()->parserChips().first();
    const QString id = registeredReferenceParsers().first()->id();
    first->click();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const Settings& s = container->read(appSettings);
        return !ReferencedAssetsSelectorConfig::fromJson(s.referencedAssetsSelectorConfig).isEnabled(id);
    }));
    // With a single mod the run may start and end between two polls, so a cached result counts as
    // well as a run in progress.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return estimator().isRunning() || !loadedState().modVramInfo.isEmpty(); }, 20000));
}

}  // namespace

TEST_F(VramEstimatorPageTest, TheToolbarAndTheLastScanLineTakeTheNextThemesColoursAtOnce) {
    // Set up before open(), so that the page is built under the first theme and has to follow the
    // switch.
    LiveThemeRoot theme(*container, window.get());
    open();
    auto* card = page->findChild<QFrame*>(QStringLiteral("vramToolbarCard"));
    ASSERT_NE(card, nullptr);
    // Looks the button up again at each poll, in case the page has rebuilt it. A missing button
    // gives an invalid colour, so the check fails with a message instead of crashing.
    const auto ink = [&](const char* name) {
        auto* button = page->findChild<QToolButton*>(QLatin1String(name));
        return button != nullptr ? liveIconInk(button) : QColor();
    };
    // The card's own colour, where its margin leaves it bare.
    const auto cardShown = [&] { return card->grab().toImage().pixelColor(6, card->height() / 2).rgb(); };
    const QRgb darkCard = controlThemeData(page.get()).cardColor.rgb();
    ASSERT_EQ(cardShown(), darkCard);
    const HalyxThemeData light = theme.switchToLight();
    // Reads the theme as the page sees it at that moment, which may still be the old one just
    // after the switch.
    const auto shown = [&] { return controlThemeData(page.get()); };
    // Both conditions are needed: the card also matches its theme before the switch, so the match
    // proves something only once the theme's colour has moved away from the dark one.
    EXPECT_TRUE(runUntil([&] { return shown().cardColor.rgb() != darkCard && cardShown() == shown().cardColor.rgb(); }))
        << QColor(cardShown()).name().toStdString();
    for (const char* name : {"vramAboutButton", "vramScanOptions", "vramScanButton"}) {
        EXPECT_TRUE(runUntil([&] { return liveInkIs(ink(name), light.iconColor); }))
            << name << " " << ink(name).name().toStdString();
    }
    // The history icon is a label and not a tool button, so it needs its own lookup.
    const auto historyInk = [&] {
        auto* icon = page->findChild<QLabel*>(QStringLiteral("vramLastScanIcon"));
        return icon != nullptr ? liveIconInk(icon) : QColor();
    };
    EXPECT_TRUE(runUntil([&] { return liveInkIs(historyInk(), light.iconColor); }))
        << historyInk().name().toStdString();
    // Labels and the filter field under the card keep the colours set for the new theme.
    const auto never = [&] { return page->findChild<QLabel*>(QStringLiteral("vramLastScanNever")); };
    ASSERT_NE(never(), nullptr);
    EXPECT_TRUE(runUntil([&] {
        return never() != nullptr &&
               never()->palette().color(QPalette::WindowText).rgb() == shown().colorScheme.onSurface.rgb();
    })) << never()->palette().color(QPalette::WindowText).name().toStdString();
    // The field paints its own background, so its base colour has to change along with the card
    // behind it.
    auto* filter = page->findChild<QLineEdit*>(QStringLiteral("search"));
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(runUntil([&] { return filter->palette().color(QPalette::Base) == light.colorScheme.surfaceContainer; }))
        << filter->palette().color(QPalette::Base).name().toStdString();
}
