/*
 * Checks that clearLayout empties a box layout, including a layout nested in it, apart from the
 * items it is told to keep at either end. One table of cases runs against a freshly built column
 * each time. Each case looks at the state right after the call, then runs the deferred deletions
 * and looks again, so leaving the window and being destroyed are tested separately.
 */
#include "widgets/layout/clear_layout.h"

#include "layout_test_support.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A column of a stretch, three labels (the second beside a nested one) and a stretch.
struct ClearLayoutColumn {
    ClearLayoutColumn() {
        column = new QVBoxLayout(&window);
        column->addStretch(1);
        for (const char* name : {"first", "second", "third"}) {
            auto* label = new QLabel(QLatin1String(name));
            labels.append(label);
            column->addWidget(label);
        }
        auto* row = new QHBoxLayout;
        nested = new QLabel(QStringLiteral("nested"));
        row->addWidget(nested);
        // Index 2 lies behind the stretch and "first", so the column holds six items: stretch,
        // "first", this row, "second", "third", stretch.
        column->insertLayout(2, row);
        column->addStretch(1);
        window.show();
    }

    QWidget window;
    QVBoxLayout* column = nullptr;
    // These pointers turn null when a label is destroyed, so they can be tested after the
    // clearing.
    QList<QPointer<QLabel>> labels;
    QPointer<QLabel> nested;
};

}  // namespace

TEST(ClearLayoutTest, TakesEveryItemButTheKeptOnesAndTheirWidgetsLeaveTheWindowAtOnce) {
    struct Case {
        const char* name;
        ClearLayoutOptions options;
        int itemsLeft;
    };
    const QList<Case> cases{
        {"everything", {}, 0},
        {"the leading stretch kept", {.keepFirst = 1}, 1},
        {"the trailing stretch kept", {.keepLast = 1}, 1},
        {"both stretches kept", {.keepFirst = 1, .keepLast = 1}, 2},
        {"deleted at once", {.deleteNow = true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLayoutColumn column;
        clearLayout(column.column, c.options);

        EXPECT_EQ(column.column->count(), c.itemsLeft);
        if (c.options.keepFirst > 0) {
            EXPECT_NE(column.column->itemAt(0)->spacerItem(), nullptr);
        }
        if (c.options.keepLast > 0) {
            EXPECT_NE(column.column->itemAt(c.itemsLeft - 1)->spacerItem(), nullptr);
        }
        // The search is recursive, so it also finds a nested label that is still parented to the
        // window.
        EXPECT_TRUE(column.window.findChildren<QLabel*>().isEmpty());
        for (const QPointer<QLabel>& label : column.labels) {
            EXPECT_EQ(label.isNull(), c.options.deleteNow);
            if (label) {
                EXPECT_FALSE(label->isVisible());
            }
        }
        EXPECT_EQ(column.nested.isNull(), c.options.deleteNow);

        // No event loop runs here, so the pending deletions have to be delivered explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<QLabel>& label : column.labels) EXPECT_TRUE(label.isNull());
        EXPECT_TRUE(column.nested.isNull());
    }
}
