/*
 * Drives a DialogPager with key presses and button clicks and checks which page is current
 * afterwards. The fixture's builder makes a new page for each call and counts the calls, so a test
 * can tell a real step from a key that changed nothing. The name label, the buttons and the text
 * field are looked up by object name in whatever page is current. The cases cover stepping and its
 * ends, keys typed into a text field, a single item and a start index beyond the list.
 */
#include "widgets/layout/dialog_pager.h"

#include "layout_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A pager over the item names, each page a label with the controls and a text field under it.
struct LayoutPagerWindow {
    LayoutPagerWindow(QStringList items, int initialIndex) {
        auto* layout = new QVBoxLayout(&window);
        pager = DialogPager::over(items, initialIndex, [this](const QString& item, QWidget* controls) {
            ++builds;
            auto* page = new QWidget;
            auto* pageLayout = new QVBoxLayout(page);
            auto* name = new QLabel(item);
            name->setObjectName(QStringLiteral("name"));
            pageLayout->addWidget(name);
            // The builder places the controls inside its own page, which is why button() searches
            // the current page.
            pageLayout->addWidget(controls);
            auto* field = new QLineEdit(QStringLiteral("abc"));
            field->setObjectName(QStringLiteral("note"));
            pageLayout->addWidget(field);
            return page;
        });
        layout->addWidget(pager);
        layoutActivate(window);
    }
    // Looked up anew on each call, because a step replaces the page and a stored label would
    // belong to the old one.
    QString shown() const { return pager->currentPage()->findChild<QLabel*>(QStringLiteral("name"))->text(); }
    QToolButton* button(const char* name) const {
        return pager->currentPage()->findChild<QToolButton*>(QLatin1String(name));
    }

    QWidget window;
    // Owned by the window, which becomes its parent through the layout.
    DialogPager* pager = nullptr;
    int builds = 0;
};

TEST(DialogPager, ArrowKeysStepAndAreTakenEvenAtEitherEnd) {
    LayoutPagerWindow window({QStringLiteral("Onslaught"), QStringLiteral("Paragon"), QStringLiteral("Hammerhead")}, 0);
    EXPECT_TRUE(window.pager->hasFocus());  // takes the focus when shown
    EXPECT_EQ(window.shown(), QStringLiteral("Onslaught"));
    EXPECT_FALSE(window.button("previous")->isEnabled());
    EXPECT_TRUE(window.button("next")->isEnabled());

    // At the first item Left is consumed (not passed on) and the page stays.
    EXPECT_TRUE(layoutPressKey(Qt::Key_Left));
    EXPECT_EQ(window.pager->currentIndex(), 0);
    EXPECT_EQ(window.builds, 1);

    // From here Right, Down and Up each move once, while the second Down stays on the last item.
    // With the initial page that makes 1 + 3 = 4 builds.
    EXPECT_TRUE(layoutPressKey(Qt::Key_Right));
    EXPECT_EQ(window.shown(), QStringLiteral("Paragon"));
    EXPECT_TRUE(layoutPressKey(Qt::Key_Down));
    EXPECT_EQ(window.shown(), QStringLiteral("Hammerhead"));
    EXPECT_FALSE(window.button("next")->isEnabled());
    EXPECT_TRUE(layoutPressKey(Qt::Key_Down));
    EXPECT_EQ(window.pager->currentIndex(), 2);
    EXPECT_TRUE(layoutPressKey(Qt::Key_Up));
    EXPECT_EQ(window.shown(), QStringLiteral("Paragon"));
    // Every step built its page afresh.
    EXPECT_EQ(window.builds, 4);

    window.button("previous")->click();
    EXPECT_EQ(window.shown(), QStringLiteral("Onslaught"));
    EXPECT_TRUE(layoutPressKey(Qt::Key_Right));  // the keys still work after a button press
    EXPECT_EQ(window.shown(), QStringLiteral("Paragon"));
}

TEST(DialogPager, LeavesArrowKeysToAFocusedTextField) {
    LayoutPagerWindow window({QStringLiteral("Onslaught"), QStringLiteral("Paragon"), QStringLiteral("Hammerhead")}, 1);
    auto* field = window.pager->currentPage()->findChild<QLineEdit*>(QStringLiteral("note"));
    field->setFocus();
    // The end of "abc", so Left has room to move the caret from 3 to 2.
    field->setCursorPosition(3);
    ASSERT_TRUE(runUntil([&] { return field->hasFocus(); }));
    layoutPressKey(Qt::Key_Left);
    EXPECT_EQ(field->cursorPosition(), 2);  // the caret moved
    // Up and Down have no line to move to in a single-line field, yet they must not turn the page
    // either.
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        layoutPressKey(key);
        EXPECT_EQ(window.pager->currentIndex(), 1) << key;
    }
    EXPECT_EQ(window.builds, 1);
}

TEST(DialogPager, OneItemShowsNoControlsAndTheStartIsClamped) {
    LayoutPagerWindow single({QStringLiteral("Onslaught")}, 0);
    auto* controls = single.pager->currentPage()->findChild<QWidget*>(QStringLiteral("pagerControls"));
    ASSERT_TRUE(controls);
    EXPECT_TRUE(controls->findChildren<QToolButton*>().isEmpty());

    // Index 9 is past the end of two items, so the last one, index 1, is shown.
    LayoutPagerWindow clamped({QStringLiteral("Onslaught"), QStringLiteral("Paragon")}, 9);
    EXPECT_EQ(clamped.shown(), QStringLiteral("Paragon"));
}

}  // namespace
