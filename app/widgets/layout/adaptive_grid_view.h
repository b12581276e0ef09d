#pragma once

#include "utils/adaptive_grid_layout.h"

#include <QLayout>
#include <QList>
#include <QScrollArea>

#include <functional>

// Lays its widgets out in as many equal columns of at least the minimum item width as fit the
// width (one narrower column when not even one fits), row by row, each row as tall as its
// tallest item with the items aligned to its top.
//
// The box may hold places for items not built yet (`reserve`): a row with such a place is as
// tall as the estimated item height, so a long list is laid out without building its items.
class AdaptiveGridBox final : public QLayout {
public:
    struct Spacing {
        int minItemWidth = 240;
        int horizontal = 8;
        int vertical = 8;
    };

    explicit AdaptiveGridBox(Spacing spacing, QWidget* parent = nullptr);
    ~AdaptiveGridBox() override;
    Q_DISABLE_COPY_MOVE(AdaptiveGridBox)

    // The columns and item width for the layout's current width.
    AdaptiveGridLayout currentLayout() const { return current_; }

    // Makes room for `count` places; places beyond the built items stay empty until `place`.
    void reserve(int count);
    // Puts the widget into the empty place `index` (the box takes it as its child).
    void place(int index, QWidget* widget);
    // Empties the place `index` and gives back its widget (null for an empty place or a place
    // the builder gave nothing for); the place keeps the height it had until it is filled again.
    QWidget* release(int index);
    // The indexes of the places that hold an item, ascending.
    QList<int> filledPlaces() const;
    int placeCount() const { return int(places_.size()); }
    QLayoutItem* placeAt(int index) const;
    // The height of an item whose place is still empty; the first built item's height until set.
    void setEstimatedItemHeight(int height) { estimatedHeight_ = height; }
    int estimatedItemHeight() const;
    // The places of the rows that meet the vertical range [top, bottom] at the current width.
    QList<int> placesBetween(int top, int bottom) const;
    // Starts over with `count` empty places; the items must have been released first.
    void resetPlaces(int count);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    // Places the items within `rect` (when `apply`) and returns the height they take.
    int arrange(const QRect& rect, bool apply) const;
    int rowHeight(qsizetype row, int columns, int itemWidth) const;
    int itemHeight(const QLayoutItem* item, int itemWidth) const;

    Spacing spacing_;
    QList<QLayoutItem*> items_;   // the built items, in the order they were built
    QList<QLayoutItem*> places_;  // one per item of the list, null while not built
    // The height a released item had at `keptWidth_`, by place (-1: none): its row keeps it, so
    // the rows below do not move when an item far from view goes.
    QList<int> keptHeights_;
    int keptWidth_ = -1;
    AdaptiveGridLayout current_;
    int estimatedHeight_ = -1;
    mutable int seenHeight_ = 0;
};

// The responsive grid of cards: the builder makes the view of each item (given its index in the
// whole list) when its row comes near the visible part, and the cards of rows scrolled far out
// of view are deleted again (built anew should they come back), so a grid of thousands of cards
// holds only a few screens of them however far it is scrolled. The grid scrolls on its own
// unless `shrinkWrap`, in which case it takes the height of its content, leaves scrolling to
// whatever holds it, and so builds every item at once.
class AdaptiveGridView final : public QScrollArea {
    Q_OBJECT

public:
    struct Options {
        AdaptiveGridBox::Spacing spacing;
        QMargins padding;
        bool shrinkWrap = false;
        // The height assumed for a card not built yet; 0 takes the first built card's height.
        int estimatedItemHeight = 0;
        // Given, a card released far from view is kept aside and later handed back with the index
        // of another item to show (true when it took it), instead of being deleted and a new one
        // built: scrolling then creates no widgets once a few screens of cards exist.
        std::function<bool(QWidget* card, int index)> rebind;
    };
    using ItemBuilder = std::function<QWidget*(int index)>;

    AdaptiveGridView(int itemCount, ItemBuilder builder, Options options, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(AdaptiveGridView)

    template <class T, class Builder>
    static AdaptiveGridView* over(QList<T> items, Builder builder, Options options, QWidget* parent = nullptr) {
        const auto count = int(items.size());
        return new AdaptiveGridView(
            count, [items = std::move(items), builder = std::move(builder)](int index) {
                return builder(items.at(index), index);
            },
            options, parent);
    }

    AdaptiveGridBox* grid() const { return grid_; }
    // The item's widget, or null while it is not built (or the builder gave none).
    QWidget* item(int index) const;
    int itemCount() const { return itemCount_; }
    // Builds the item now, wherever it lies (to scroll to it, for instance); the last item asked
    // for is kept however far the grid scrolls from it.
    QWidget* ensureItem(int index);
    // Shows a list of `itemCount` other items through the same builder, from the top: the cards
    // built so far are rebound to the new items where the options allow it.
    void reset(int itemCount);
    // The cards kept aside for rebinding.
    int spareCount() const { return int(spares_.size()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Builds the items of the rows near the visible part, until no new one comes into view.
    void fillVisible();
    void scheduleFill();
    bool build(int index);
    // Deletes (or keeps aside) the cards of the rows far above and below the visible part.
    void releaseFar();
    void retire(QWidget* card);

    Options options_;
    ItemBuilder builder_;
    int itemCount_ = 0;
    QList<bool> tried_;
    AdaptiveGridBox* grid_ = nullptr;
    bool fillScheduled_ = false;
    int pinned_ = -1;
    QList<QWidget*> spares_;
};
