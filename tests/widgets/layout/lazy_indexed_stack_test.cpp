/*
 * Checks that a stack of pages calls a page's builder when the page is first visited, keeps the
 * widget it got, and leaves the other builders alone. Counters inside the builders show how often
 * each one ran. The last test watches style change events instead, to show that a page is created
 * under its final parent and not moved there afterwards.
 */
#include "widgets/layout/lazy_indexed_stack.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A stack of `count` labelled pages that counts how often each page is built.
struct LayoutCountingStack {
    explicit LayoutCountingStack(int count, int index) : builds(count, 0) {
        QList<LazyIndexedStack::PageBuilder> pages;
        for (int i = 0; i < count; ++i) {
            // The builder captures `this`, so the struct must stay at its address while the stack
            // lives. The index is captured by value, as the loop variable is gone by the time a
            // page is built.
            pages << [this, i](QWidget* slot) {
                ++builds[i];
                return new QLabel(QString::number(i), slot);
            };
        }
        stack = std::make_unique<LazyIndexedStack>(pages, index);
    }
    // Declared before the stack, so the counters exist before it and are destroyed after it.
    QList<int> builds;
    std::unique_ptr<LazyIndexedStack> stack;
};

TEST(LazyIndexedStack, BuildsAPageOnItsFirstVisitOnlyAndNeverThePagesNotVisited) {
    LayoutCountingStack pages(4, 0);
    pages.stack->show();
    EXPECT_EQ(pages.builds, (QList<int>{1, 0, 0, 0}));

    pages.stack->setCurrentIndex(3);
    // This is the page at index 3, the fourth one; its label shows its index.
    auto* third = qobject_cast<QLabel*>(pages.stack->currentPage());
    ASSERT_TRUE(third);
    EXPECT_EQ(third->text(), QStringLiteral("3"));
    EXPECT_TRUE(third->isVisible());
    EXPECT_FALSE(pages.stack->page(0)->isVisible());

    pages.stack->setCurrentIndex(0);
    pages.stack->setCurrentIndex(3);
    // The page kept its widget (and with it its state); pages 1 and 2 never came to be.
    EXPECT_EQ(pages.stack->currentPage(), third);
    EXPECT_EQ(pages.builds, (QList<int>{1, 0, 0, 1}));
    EXPECT_EQ(pages.stack->page(1), nullptr);
    EXPECT_EQ(pages.stack->page(2), nullptr);
}

TEST(LazyIndexedStack, AWrongStartBuildsNothingAndTheStackCarriesOn) {
    // Index 5 lies outside the two pages, so construction runs no builder, yet a later valid index
    // works as usual.
    LayoutCountingStack pages(2, 5);
    EXPECT_EQ(pages.builds, (QList<int>{0, 0}));
    pages.stack->setCurrentIndex(1);
    EXPECT_EQ(pages.builds, (QList<int>{0, 1}));
    pages.stack->setCurrentIndex(7);  // out of range: stays
    EXPECT_EQ(pages.stack->currentIndex(), 1);
}

// Counts the style changes its watched widgets see.
class StyleChangeCounter final : public QObject {
public:
    int count = 0;

protected:
    // Returning false lets the event go on to the widget, so counting changes nothing for it.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::StyleChange) ++count;
        return false;
    }
};

TEST(LazyIndexedStack, BuildsAPageInsideTheStackSoThatItIsNotStyledASecondTime) {
    // Under an application style sheet, every widget moved into another is styled again, with
    // all that it holds.
    const QString previousSheet = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QLabel { color: #123456; }"));
    StyleChangeCounter counter;
    QWidget* builtParent = nullptr;
    {
        // The inner block destroys the stack before the old sheet is put back and while the
        // counter is still alive. Page 0 has a null builder and is never visited here.
        LazyIndexedStack stack({nullptr,
                                [&](QWidget* slot) {
                                    auto* page = new QWidget(slot);
                                    builtParent = page->parentWidget();
                                    auto* label = new QLabel(QStringLiteral("row"), page);
                                    (new QVBoxLayout(page))->addWidget(label);
                                    // The filters go in while the page is being built, so a later
                                    // move to another parent would show up as a count above 0.
                                    page->installEventFilter(&counter);
                                    label->installEventFilter(&counter);
                                    return page;
                                }},
                               1, nullptr, /*buildFirst=*/false);
        stack.show();
        stack.setCurrentIndex(1);
        ASSERT_TRUE(stack.currentPage());
        EXPECT_TRUE(stack.currentPage()->isVisible());
        EXPECT_TRUE(stack.isAncestorOf(stack.currentPage()));
        EXPECT_EQ(stack.currentPage()->parentWidget(), builtParent);
        EXPECT_EQ(counter.count, 0);
    }
    qApp->setStyleSheet(previousSheet);
}

}  // namespace
