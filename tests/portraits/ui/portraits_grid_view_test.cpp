/*
 * Checks how the portraits grid reuses its cards and drops thumbnail requests in a list of 600, of
 * which a small window shows a few at a time. Each test fills the view, waits for the first card,
 * then jumps the scroll bar to the end. card(index) gives null where the grid holds no card at the
 * moment, so a walk over all indexes finds just the cards that exist. One test follows the
 * requests of cards left behind, the other a card that moved to a new index.
 */
#include "portraits/ui/portraits_grid_view.h"

#include "portraits/portrait_test_images.h"
#include "portraits/portrait_thumbnails.h"
#include "support/test_support.h"
#include "widgets/layout/adaptive_grid_view.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

class PortraitsGridViewTest : public TempFolderTest {
protected:
    // `count` portraits of the game core, each a file of its own, all shown.
    PortraitsGridView::Inputs portraitsOf(int count, const QString& prefix) {
        // The red value is i % 255, so images 0 and 255 share a colour, but each has its own file,
        // path and hash. The prefix keeps the files of two lists apart, so thumbnails cached for
        // one list cannot answer for the other.
        PortraitsGridView::Inputs inputs;
        for (int i = 0; i < count; ++i) {
            const QString relative = QStringLiteral("graphics/portraits/%1_%2.png").arg(prefix).arg(i);
            const QString file = writeFile(relative, portraitTestPng(200, 200, 0, qRgb(i % 255, 80, 120)));
            inputs.allImages.append(PortraitEntry{
                Portrait{std::nullopt, file, relative, 200, 200, QString::number(i), 20000}, std::nullopt});
            // The shown list holds indexes into allImages, here all of them in order, so a card's
            // index is also the index of its portrait.
            inputs.shown.append(i);
        }
        return inputs;
    }
};

TEST_F(PortraitsGridViewTest, CardsScrolledAwayBeforeTheirThumbnailsWereDecodedNeverDecodeThem) {
    ScopedContainer container;
    PortraitsGridView view(*container);
    view.setInputs(portraitsOf(600, QStringLiteral("before")));
    view.resize(1000, 500);
    view.show();
    // The first list has to be on screen and painted before it is replaced, so the view has its
    // size and its cards by then.
    ASSERT_TRUE(runUntil([&] { return view.card(0) != nullptr && view.card(0)->paintedImages(); }));
    // Another list: its first screen is painted (its files asked for) and scrolled past at
    // once, before the loop turns and hands the requests to the workers.
    PortraitsGridView::Inputs next = portraitsOf(600, QStringLiteral("away"));
    // Copied before the inputs are moved into the view, as the file names are needed afterwards.
    const QList<PortraitEntry> all = next.allImages;
    view.setInputs(std::move(next));
    QList<int> painted;
    for (int index = 0; index < view.cardCount(); ++index) {
        if (PortraitImageWidget* card = view.card(index)) {
            // Only a card in view paints.
            card->repaint();
            if (sharedPortraitThumbnails().isWanted(all.at(index).image.imageFile, 128)) painted.append(index);
        }
    }
    // At least 21 requests must be waiting; with fewer, the scroll below would have little to
    // cancel.
    ASSERT_GE(painted.size(), 7 * 3);
    QScrollBar* bar = view.grid()->verticalScrollBar();
    // No event loop runs between the repaints and this jump, so the requests still wait when their
    // cards leave the view.
    bar->setValue(bar->maximum());
    // The card under the pointer, if any, stays (and still waits for its picture).
    QList<int> released;
    for (int index : painted) {
        if (view.card(index)) continue;
        released.append(index);
        EXPECT_FALSE(sharedPortraitThumbnails().isWanted(all.at(index).image.imageFile, 128)) << index;
    }
    // One card at most may have stayed behind, the one under the pointer.
    ASSERT_GE(released.size(), painted.size() - 1);
    ASSERT_TRUE(runUntil([&] { return view.card(599) != nullptr; }));
    PortraitImageWidget* last = view.card(599);
    // Once the last card has its picture, the workers have served a request made after the
    // cancelled ones. A file still absent from the thumbnails was therefore dropped and is not
    // just late.
    ASSERT_TRUE(runUntil([&] {
        last->repaint();
        return last->paintedImages();
    }));
    for (int index : released)
        EXPECT_FALSE(sharedPortraitThumbnails().contains(all.at(index).image.imageFile, 128)) << index;
    EXPECT_TRUE(sharedPortraitThumbnails().contains(all.at(599).image.imageFile, 128));
}

TEST_F(PortraitsGridViewTest, ACardReboundFarDownShowsItsNewPortraitAtItsPlace) {
    ScopedContainer container;
    PortraitsGridView view(*container);
    PortraitsGridView::Inputs inputs = portraitsOf(600, QStringLiteral("rebound"));
    const QList<PortraitEntry> all = inputs.allImages;
    view.setInputs(std::move(inputs));
    view.resize(1000, 500);
    view.show();
    ASSERT_TRUE(runUntil([&] { return view.card(0) != nullptr; }));
    // Guarded pointers turn null when a card is deleted, so a new card at the same address cannot
    // pass for a reused one.
    QList<QPointer<PortraitImageWidget>> first;
    for (int index = 0; index < view.cardCount(); ++index) {
        if (PortraitImageWidget* card = view.card(index)) first.append(card);
    }
    QScrollBar* bar = view.grid()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(runUntil([&] { return view.card(599) != nullptr; }));
    // The cards of the first screen went down to the end of the list.
    int rebound = -1;
    // Searches from the end for the highest index that is shown by a card of the first screen. It
    // stays -1 when no card was reused, which the check for at least 500 also refuses.
    for (int index = 599; index >= 0 && rebound < 0; --index) {
        if (view.card(index) && first.contains(view.card(index))) rebound = index;
    }
    ASSERT_GE(rebound, 500);
    PortraitImageWidget* card = view.card(rebound);
    EXPECT_EQ(card->index(), rebound);
    EXPECT_EQ(card->portrait().relativePath, all.at(rebound).image.relativePath);
    EXPECT_EQ(card->frontImageFile(), all.at(rebound).image.imageFile);
    EXPECT_TRUE(card->isVisible());
    // Card positions count from the top of the whole list, so the visible part starts at the
    // scroll bar's value and not at 0.
    const QRect viewport(QPoint(0, bar->value()), view.grid()->viewport()->size());
    EXPECT_TRUE(viewport.intersects(card->geometry()));
    ASSERT_TRUE(runUntil([&] {
        card->repaint();
        return card->paintedImages();
    }));
    EXPECT_EQ(view.indexOf(all.at(599).image.relativePath), 599);
}

}  // namespace
