#pragma once

#include "utils/adaptive_grid_layout.h"

#include <QLayout>
#include <QList>
#include <QScrollArea>

#include <functional>

// Lays its widgets out in as many equal columns of at least the minimum item width as fit the
// width (one narrower column when not even one fits), row by row, each row as tall as its
// tallest item with the items aligned to its top.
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

    Spacing spacing_;
    QList<QLayoutItem*> items_;
    AdaptiveGridLayout current_;
};

// The responsive grid of cards: the builder makes the view of each item (given its index in the
// whole list) once; the grid scrolls on its own unless `shrinkWrap`, in which case it takes the
// height of its content and leaves scrolling to whatever holds it.
class AdaptiveGridView final : public QScrollArea {
    Q_OBJECT

public:
    struct Options {
        AdaptiveGridBox::Spacing spacing;
        QMargins padding;
        bool shrinkWrap = false;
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
    QWidget* item(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    Options options_;
    AdaptiveGridBox* grid_ = nullptr;
};
