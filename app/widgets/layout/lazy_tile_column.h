#pragma once

// A column of equally tall rows that builds a row's widget only while the row lies in view:
// within a scroll area, the part of its viewport the column covers; elsewhere, the part of its
// window (at most a screen's height). Rows that leave the view are deleted again, so a list of
// thousands of entries costs a screenful of widgets. The column is as tall as all its rows;
// a row is as tall as the tallest row built so far.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class QAbstractScrollArea;

class LazyTileColumn final : public QWidget {
    Q_OBJECT

public:
    // Makes the widget of the row at `index` (taken over by the column).
    using Builder = std::function<QWidget*(int index)>;

    LazyTileColumn(int count, Builder builder, QWidget* parent = nullptr);
    ~LazyTileColumn() override;
    Q_DISABLE_COPY_MOVE(LazyTileColumn)

    int count() const { return count_; }
    int rowHeight() const { return rowHeight_; }
    // The rows whose widgets exist now, in order.
    QList<int> builtRows() const;
    // The row's widget while it is built; null otherwise.
    QWidget* rowWidget(int index) const;
    // Builds the rows in view and drops the others (done on every scroll, resize, move and show).
    void syncToView();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The part of this column in view, in its own coordinates.
    QRect visibleArea() const;
    void followScrollArea();
    void build(int index);
    void placeRows();

    int count_;
    Builder builder_;
    int rowHeight_ = 1;
    std::map<int, QWidget*> rows_;
    QPointer<QAbstractScrollArea> followed_;
    QMetaObject::Connection scrolled_;
    bool syncing_ = false;
};
