#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QStackedLayout;

// A stack of pages, one shown at a time, that builds each page the first time it is shown and
// keeps it from then on: a page never visited is never built, a visited page keeps its state
// while others are shown. Hidden pages are hidden widgets, so their timers that run only while
// shown (animations) stand still.
class LazyIndexedStack final : public QWidget {
    Q_OBJECT

public:
    // Builds a page inside `slot`, its parent in the stack: a widget moved into another is
    // styled again with all that it holds, so a page built elsewhere costs a second styling.
    using PageBuilder = std::function<QWidget*(QWidget* slot)>;

    // With `buildFirst` false no page is built yet: the first setCurrentIndex builds it. For a
    // caller that places the stack first, since a widget moved into another styles its whole
    // subtree again.
    LazyIndexedStack(QList<PageBuilder> pages, int index, QWidget* parent = nullptr, bool buildFirst = true);
    Q_DISABLE_COPY_MOVE(LazyIndexedStack)

    int count() const { return int(builders_.size()); }
    int currentIndex() const { return index_; }
    // Shows the page, building it when it is shown for the first time.
    void setCurrentIndex(int index);
    // The page, once built; null before (and for an index out of range).
    QWidget* page(int index) const;
    QWidget* currentPage() const { return page(index_); }
    bool isActivated(int index) const { return page(index) != nullptr; }
    // Builds the shown page afresh and forgets the others, which are built again when next
    // shown: for what widgets take only when they are built (the language of their texts).
    void rebuildPages();

signals:
    void currentChanged(int index);

private:
    void activate(int index);

    QList<PageBuilder> builders_;
    // One slot per page: empty until the page is built into it.
    QList<QWidget*> slots_;
    QList<QWidget*> pages_;
    QStackedLayout* stack_ = nullptr;
    int index_ = 0;
};
