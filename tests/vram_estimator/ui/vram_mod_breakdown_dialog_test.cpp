/*
 * Tests the dialog that lists a mod's images with their VRAM cost, first on scans put together in
 * the test and then at the end of a real scan run. Two tests build the dialog directly from such a
 * scan and read its tabs, table model, labels and row tooltip. The last one copies four mod
 * folders, runs the scan from the estimator page, clicks the first bar and looks up the dialog
 * that opens. In these tests the mods are in place before start(), and loadedState() runs before a
 * dialog or page is built.
 */
#include "vram_estimator/ui/vram_mod_breakdown_dialog.h"

#include "utils/number_utils.h"
#include "vram_estimator/ui/vram_bar_chart.h"
#include "vram_estimator/ui/vram_estimator_page.h"
#include "vram_estimator/ui/vram_page_test_support.h"
#include "widgets/layout/viewer_toolbar.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_view.h"

#include "widgets/tooltip/moving_tooltip.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class VramBreakdownTest : public VramPageFixture {
protected:
    QString modFolder() const { return path(QStringLiteral("Starsector/mods/m-1.0")); }
    // Gives 40 referenced images, ship0 to ship2 and x3 to x39, plus five unreferenced ones. The
    // three ship names let a search match a known part of the first list and nothing in the
    // second.
    std::shared_ptr<const VramMod> referencedScan() {
        const ModVariant variant = variantOf(QStringLiteral("m"), QStringLiteral("1.0"));
        QList<FixtureImage> referenced;
        for (int i = 0; i < 40; ++i) {
            referenced.append(
                {QStringLiteral("graphics/%1%2.png").arg(i < 3 ? QStringLiteral("ship") : QStringLiteral("x")).arg(i),
                 64, 64, std::nullopt, ImageType::texture, QStringList{QStringLiteral("data/hulls/h.ship")}});
        }
        return fixtureScan(variant, referenced, fixtureImages(5));
    }
    QLabel* methodChip(VramModBreakdownDialog& dialog) {
        return dialog.findChild<QLabel*>(QStringLiteral("vramMethodChip"));
    }
};

TEST_F(VramBreakdownTest, SearchFiltersBothTabsAndSaysWhenOneIsEmpty) {
    addHandMod(QStringLiteral("m"), QStringLiteral("1.0"));
    start();
    loadedState();
    VramModBreakdownDialog dialog(*container, referencedScan(), window.get());
    // The qualified call picks QWidget's own show(), whatever the dialog class declares under that
    // name.
    dialog.QWidget::show();
    ASSERT_EQ(dialog.tabs()->count(), 2);
    EXPECT_EQ(dialog.tabs()->tabText(0), QStringLiteral("Referenced (40)"));
    EXPECT_EQ(dialog.tabs()->tabText(1), QStringLiteral("Unreferenced (5)"));
    EXPECT_EQ(methodChip(dialog)->text(), QStringLiteral("Method: Selective Scan"));

    // The checks follow without a wait, so the filter has to take effect while the keys are
    // handled. Three of the 40 paths begin with the typed text and none of the five others do,
    // which gives 3 / 40 and 0 / 5.
    QTest::keyClicks(dialog.searchBox()->field(), QStringLiteral("graphics/ship"));
    EXPECT_EQ(dialog.tabs()->tabText(0), QStringLiteral("Referenced (3 / 40)"));
    EXPECT_EQ(dialog.tabs()->tabText(1), QStringLiteral("Unreferenced (0 / 5)"));
    EXPECT_EQ(dialog.table(0)->model()->rowCount(), 3);
    EXPECT_EQ(dialog.emptyMessage(1), QStringLiteral("No unreferenced images."));
    EXPECT_TRUE(dialog.emptyMessage(0).isEmpty());
}

TEST_F(VramBreakdownTest, RowsExplainReplacementsBackgroundsAndStreamedMaps) {
    addHandMod(QStringLiteral("m"), QStringLiteral("1.0"));
    start();
    loadedState();
    const ModVariant variant = variantOf(QStringLiteral("m"), QStringLiteral("1.0"));
    // Passed below as the last value of the replaced image. It equals that image's own size, so
    // the row's net cost comes to 0.00 MB.
    const qint64 texture = textureBytesUsed(256, 256, ImageType::texture);
    // No list of unreferenced images is passed here, which is why a single tab is expected.
    const auto mod = fixtureScan(
        variant,
        {{QStringLiteral("graphics/replaced.png"), 256, 256, std::nullopt, ImageType::texture, std::nullopt, texture},
         {QStringLiteral("graphics/bg.png"), 4096, 4096, std::nullopt, ImageType::background}});
    VramModBreakdownDialog dialog(*container, mod, window.get());
    dialog.QWidget::show();
    EXPECT_EQ(dialog.tabs()->count(), 1);
    EXPECT_EQ(methodChip(dialog)->text(), QStringLiteral("Method: Scan All"));
    QAbstractItemModel* rows = dialog.table(0)->model();
    ASSERT_EQ(rows->rowCount(), 2);
    // Heaviest first: the background, then the replaced image.
    EXPECT_EQ(rows->index(0, 3).data().toString(), QStringLiteral("bg"));
    EXPECT_TRUE(rows->index(0, 1).data().toString().endsWith(QStringLiteral("background")));
    EXPECT_EQ(rows->index(1, 4).data().toString(), QStringLiteral("0.00 MB"));
    EXPECT_EQ(rows->index(1, 1).data().toString(), QStringLiteral("Replaces vanilla, no extra VRAM"));
    // Hovering a row shows its explanation below the pointer.
    QTableView* table = dialog.table(0);
    // The point is in viewport coordinates, five pixels below the top of row 1, the replaced
    // image.
    const QPoint at(10, table->rowViewportPosition(1) + 5);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), table->viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // Qt item views receive mouse moves through their viewport, so the event goes there and not to
    // the table itself.
    QApplication::sendEvent(table->viewport(), &move);
    MovingTooltip* tooltip = MovingTooltip::of(table->viewport());
    ASSERT_NE(tooltip, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tooltip->isShown(); }));
    auto* text = tooltip->overlayEntry()->findChild<QLabel*>(QStringLiteral("vramImageTooltipText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("graphics/replaced.png\nDimensions (POT): 256×256")));
    EXPECT_TRUE(text->text().contains(QStringLiteral("No attribution recorded")));
    tooltip->pointerExited();
    // The totals still count the replaced image fully.
    bool fullTotal = false;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        // Any label with the full sum will do. The expected text adds the whole 256×256 texture to
        // the 4096×4096 background, with nothing taken off for the replaced file.
        fullTotal |= label->text() == bytesAsReadableMB(texture + textureBytesUsed(4096, 4096, ImageType::background));
    }
    EXPECT_TRUE(fullTotal);
}

class VramRealRunTest : public VramPageFixture {
protected:
    // The page was built on the fixture's container and window, so it goes before the base class
    // tears down.
    void TearDown() override {
        page.reset();
        VramPageFixture::TearDown();
    }
    std::unique_ptr<VramEstimatorPage> page;
};

TEST_F(VramRealRunTest, AScanOfTheFourModsEndsWithVicLongestAndOpensItsBreakdown) {
    for (const char* name : {"VIC", "Nexerelin", "MagicLib", "LazyLib"}) {
        copyTree(fixturePath(QStringLiteral("mods/") + QString::fromLatin1(name)),
                 mods + QLatin1Char('/') + QString::fromLatin1(name));
    }
    start();
    // The settings arrive const, so a changed copy is returned. The update is a task and is waited
    // for, so that the page is built with the folder scan already selected.
    waitForTask(container->notifier(appSettings).update([](const Settings& s) {
        Settings next = s;
        next.vramEstimatorSelectorId = VramSelectorId::folderScan;
        return next;
    }));
    loadedState();
    page.reset(new VramEstimatorPage(*container, window.get(), std::optional<GPUInfo>()));
    page->resize(1000, 700);
    page->show();
    // The button's text carries the mod count, so waiting for it delays the click until all four
    // copied mods are known to the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->scanButton()->text() == QStringLiteral("Scan 4 mods"); }));
    QTest::mouseClick(page->scanButton(), Qt::LeftButton);
    // Both conditions matter: the fourth result may be listed while the run is still marked as
    // going. The limit is a minute because real image files are scanned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->modsToShow().size() == 4 && !loadedState().isScanning; }, 60000));
    EXPECT_EQ(page->modsToShow().first()->info.modId(), QStringLiteral("vic"));
    EXPECT_EQ(page->modsToShow().last()->info.modId(), QStringLiteral("lw_lazylib"));
    EXPECT_EQ(page->modsToShow().last()->bytesNotIncludingGraphicsLib(), 0);
    // The idle summary tells when the results arrived, however short the run.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return page->findChild<QLabel*>(QStringLiteral("vramLastScanTime")) != nullptr; }));
    VramBarChart* chart = page->barChart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart->card(0) != nullptr; }));
    QWidget* vicCard = chart->card(0);
    // Clicks at half the width, six pixels above the bottom edge: a card 400 wide and 60 high
    // would be hit at (200, 54).
    QTest::mouseClick(vicCard, Qt::LeftButton, {}, QPoint(vicCard->width() / 2, vicCard->height() - 6));
    VramModBreakdownDialog* dialog = nullptr;
    // The page opens the dialog itself, so the test finds it among the top-level windows. The
    // static cast rests on the object name alone, so no other widget class may use that name.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("vramBreakdownDialog") && widget->isVisible())
                dialog = static_cast<VramModBreakdownDialog*>(widget);
        return dialog != nullptr;
    }));
    EXPECT_EQ(dialog->liveMod()->info.modId(), QStringLiteral("vic"));
    EXPECT_GT(dialog->table(0)->model()->rowCount(), 100);
    // A real image's row shows a preview of the file in its tooltip.
    QTableView* table = dialog->table(0);
    const QPoint at(10, table->rowViewportPosition(0) + 5);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), table->viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &move);
    MovingTooltip* tooltip = MovingTooltip::of(table->viewport());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tooltip->isShown(); }));
    auto* preview = tooltip->overlayEntry()->findChild<QLabel*>(QStringLiteral("vramImagePreview"));
    ASSERT_NE(preview, nullptr);
    // Both sides are upper bounds, so a preview smaller than 150 pixels passes too.
    EXPECT_LE(preview->pixmap().width(), 150);
    EXPECT_LE(preview->pixmap().height(), 150);
    tooltip->pointerExited();
}

}  // namespace
