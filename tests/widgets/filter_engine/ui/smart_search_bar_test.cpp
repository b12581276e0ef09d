/*
 * Drives a live search bar with simulated keys and clicks, and checks how typed text turns into
 * pills, what the suggestion list offers and which query is reported. Each test first calls
 * build(), which shows the bar in a real window and gives its field the focus that typing needs.
 * The bar's callbacks write into the fixture, so a test can compare the pills, the text left in
 * the field and the last reported query. In that query the pills come first and the free text
 * follows. Effects that may need the event loop are awaited with runUntil.
 */
#include "widgets/filter_engine/ui/smart_search_bar.h"

#include "support/test_support.h"
#include "widgets/filter_engine/ui/filter_pill.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A window holding the bar, as a page would, with what the bar reported.
class SmartSearchBarTest : public ::testing::Test {
protected:
    // bar and field are null until this has run. It returns void because the ASSERT macros need
    // that, and a failed one leaves only this function.
    void build(const QString& query = {}, QStringList history = {}) {
        historyEntries = std::move(history);
        SmartSearchBar::Options options;
        // Two fields with a fixed set of values and one numeric field without any, so that both
        // kinds of completion can be tested.
        options.fields = [] {
            return QList<SearchFieldMeta>{
                {"size", "Hull size", false,
                 [] {
                     return QStringList{"large", "medium", "small"};
                 }},
                {"designation", "Designation", false,
                 [] {
                     return QStringList{"heavy cruiser", "tanker"};
                 }},
                {"range", "Range; supports numeric operators", true, [] { return QStringList(); }},
            };
        };
        // Reads the member on each call, so the bar sees the entries as they stand then, not a
        // copy made here.
        options.history = [this] { return historyEntries; };
        options.onChanged = [this](const QString& text) { changes << text; };
        options.onSubmitted = [this] { ++submits; };
        options.query = query;
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        auto* layout = new QVBoxLayout(window.get());
        // Created without a parent; addWidget hands it to the window, which then owns it. The raw
        // pointers bar and field are therefore good only as long as the window lives.
        bar = new SmartSearchBar(options, nullptr);
        layout->addWidget(bar);
        layout->addStretch(1);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // A widget has the keyboard focus only in the active window, so without this the wait for
        // hasFocus below could run out.
        QApplication::setActiveWindow(window.get());
        field = bar->field();
        field->setFocus();
        ASSERT_TRUE(runUntil([&] { return field->hasFocus(); }));
    }
    // Gives the pills in query form, with quotes and minus sign, unlike a pill's label, which
    // drops the quotes.
    QStringList pillTexts() const {
        QStringList texts;
        for (const FieldToken& pill : bar->pills()) texts << pill.toQueryString();
        return texts;
    }
    // A row without item flags is the divider and is written as "---". A closed dropdown gives an
    // empty list, so a test that must tell closed from empty checks dropdown() itself.
    QStringList shownLabels() const {
        QStringList labels;
        QListWidget* list = bar->dropdownList();
        if (!bar->dropdown() || !list) return labels;
        for (int row = 0; row < list->count(); ++row) {
            const QListWidgetItem* item = list->item(row);
            labels << (item->flags() == Qt::NoItemFlags ? QStringLiteral("---") : item->text());
        }
        return labels;
    }
    // Returns the first row with this text, or null when there is no list or no such row.
    QListWidgetItem* shownItem(const QString& label) const {
        QListWidget* list = bar->dropdownList();
        for (int row = 0; list && row < list->count(); ++row) {
            if (list->item(row)->text() == label) return list->item(row);
        }
        return nullptr;
    }
    // The click goes to the viewport because visualItemRect answers in viewport coordinates and
    // item views take their mouse events there.
    void clickShown(const QString& label) {
        QListWidgetItem* item = shownItem(label);
        ASSERT_NE(item, nullptr) << label.toStdString();
        QListWidget* list = bar->dropdownList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }

    QStringList historyEntries;
    // Every reported query, oldest first. Tests read last(), which needs at least one report to
    // have arrived.
    QStringList changes;
    int submits = 0;
    // Declared after the lists and the counter so that it is destroyed before them: a callback
    // fired while the bar goes down still finds them alive.
    std::unique_ptr<QWidget> window;
    SmartSearchBar* bar = nullptr;
    QLineEdit* field = nullptr;
};

TEST_F(SmartSearchBarTest, ACompleteFieldTokenAndASpaceMakeAPill) {
    build();
    // The closing space is what turns the token into a pill, and it is used up with it: the field
    // ends empty, not holding a blank.
    QTest::keyClicks(field, QStringLiteral("size:large "));
    EXPECT_EQ(pillTexts(), QStringList{"size:large"});
    EXPECT_EQ(bar->text(), QString());
    EXPECT_EQ(changes.last(), QStringLiteral("size:large"));

    // An open quote keeps the token as text until it is closed.
    QTest::keyClicks(field, QStringLiteral("designation:\"heavy "));
    EXPECT_EQ(pillTexts(), QStringList{"size:large"});
    QTest::keyClicks(field, QStringLiteral("cruiser\" "));
    EXPECT_EQ(pillTexts(), (QStringList{"size:large", "designation:\"heavy cruiser\""}));
    EXPECT_EQ(bar->pillViews().last()->label(), QStringLiteral("designation:heavy cruiser"));

    // Free words never become pills; a negated token does, with its minus sign.
    QTest::keyClicks(field, QStringLiteral("iron -size:small "));
    EXPECT_EQ(pillTexts(), (QStringList{"size:large", "designation:\"heavy cruiser\"", "-size:small"}));
    // Only the negated token and its own space leave the field. The blank after "iron" stays in
    // the text but is missing from the query reported below.
    EXPECT_EQ(bar->text(), QStringLiteral("iron "));
    EXPECT_EQ(bar->pillViews().last()->label(), QStringLiteral("-size:small"));
    EXPECT_EQ(changes.last(), QStringLiteral("size:large designation:\"heavy cruiser\" -size:small iron"));
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(SmartSearchBarTest, AQueryFromThePageLoadsAsPillsAndText) {
    build(QStringLiteral("iron size:large"));
    EXPECT_EQ(pillTexts(), QStringList{"size:large"});
    EXPECT_EQ(bar->text(), QStringLiteral("iron"));
    // Puts the caret behind "iron", so the typed letter makes "irons".
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, QStringLiteral("s"));
    // The page wrote the word first, but the report puts the pill first. A query can thus come
    // back in another order than it was loaded.
    EXPECT_EQ(changes.last(), QStringLiteral("size:large irons"));

    // The page's change is followed; the bar's own report is not loaded again.
    bar->setQuery(QStringLiteral("size:large irons"));
    EXPECT_EQ(bar->text(), QStringLiteral("irons"));
    // Replaces the whole state: the old pill and the word "irons" both go.
    bar->setQuery(QStringLiteral("range:>5"));
    EXPECT_EQ(pillTexts(), QStringList{"range:>5"});
    EXPECT_EQ(bar->text(), QString());
}

TEST_F(SmartSearchBarTest, BackspaceLeftRightAndDeleteMoveAmongThePills) {
    // Only pills and no free text, so the caret is at position 0, where Home and Backspace reach
    // over to the pills.
    build(QStringLiteral("size:large range:>5 -size:small"));
    QTest::keyClick(field, Qt::Key_Home);
    ASSERT_EQ(bar->selectedPill(), 0);
    QTest::keyClick(field, Qt::Key_Right);
    EXPECT_EQ(bar->selectedPill(), 1);
    QTest::keyClick(field, Qt::Key_Right);
    // From pill 1 the two steps go to pill 2 and then past the last one, back into the text, which
    // selectedPill reports as -1.
    QTest::keyClick(field, Qt::Key_Right);
    EXPECT_EQ(bar->selectedPill(), -1);
    EXPECT_EQ(field->cursorPosition(), 0);

    // At the start of the text the first Backspace only selects the last pill; the second one
    // removes it and selects its left neighbour, here index 1.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(bar->selectedPill(), 2);
    EXPECT_TRUE(bar->pillViews()[2]->isSelected());
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(pillTexts(), (QStringList{"size:large", "range:>5"}));
    EXPECT_EQ(bar->selectedPill(), 1);
    EXPECT_EQ(changes.last(), QStringLiteral("size:large range:>5"));
    QTest::keyClick(field, Qt::Key_Left);
    // Left has moved from 1 to 0. Delete removes "size:large" and keeps index 0, which is now
    // "range:>5"; Backspace above moved the selection to the left instead.
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(pillTexts(), QStringList{"range:>5"});
    EXPECT_EQ(bar->selectedPill(), 0);

    // A letter leaves the pills and is typed at the start of the text.
    QTest::keyClicks(field, QStringLiteral("x"));
    EXPECT_EQ(bar->selectedPill(), -1);
    EXPECT_EQ(bar->text(), QStringLiteral("x"));
    EXPECT_EQ(changes.last(), QStringLiteral("range:>5 x"));
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(SmartSearchBarTest, HistoryComesFirstWithADividerAndSubmitsWhenChosen) {
    build({}, {"size:small", "iron", "old"});
    // A letter typed and erased again counts as an edit but leaves the text empty, the state in
    // which the whole history and all the fields are offered.
    QTest::keyClick(field, Qt::Key_A);
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_TRUE(runUntil([&] { return bar->dropdown() != nullptr; }));
    // Fields appear by their key, in the order of the options, and not by their description such
    // as "Hull size".
    EXPECT_EQ(shownLabels(), (QStringList{"size:small", "iron", "old", "---", "size", "designation", "range"}));

    clickShown(QStringLiteral("iron"));
    EXPECT_EQ(bar->text(), QStringLiteral("iron"));
    // Picking a history entry runs the search at once, while picking a field or value, as in the
    // next test, does not submit.
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(bar->dropdown(), nullptr);
    // The list never took the focus.
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST_F(SmartSearchBarTest, FieldThenValueSuggestionsBuildAPill) {
    build();
    QTest::keyClicks(field, QStringLiteral("siz"));
    ASSERT_TRUE(runUntil([&] { return bar->dropdown() != nullptr; }));
    ASSERT_FALSE(bar->suggestions().isEmpty());
    // The row reads "size", but what it inserts ends in a colon, so the value can follow directly.
    EXPECT_EQ(bar->suggestions().first().insertText, QStringLiteral("size:"));
    clickShown(QStringLiteral("size"));
    EXPECT_EQ(bar->text(), QStringLiteral("size:"));
    // There is no wait here: the click itself must already have swapped the fields for the values
    // of "size".
    EXPECT_EQ(shownLabels(), (QStringList{"large", "medium", "small"}));
    EXPECT_EQ(QApplication::focusWidget(), field);

    // Down twice and Enter choose the second value.
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(bar->highlightedSuggestion(), 1);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(pillTexts(), QStringList{"size:medium"});
    EXPECT_EQ(bar->text(), QString());
    // Enter was spent on the highlighted row, so it did not submit as well.
    EXPECT_EQ(submits, 0);

    // A numeric field offers nothing after its colon.
    QTest::keyClicks(field, QStringLiteral("range:"));
    EXPECT_TRUE(bar->suggestions().isEmpty());
    EXPECT_EQ(bar->dropdown(), nullptr);
}

TEST_F(SmartSearchBarTest, EnterSubmitsOnceAndLeavingCommitsTheTokens) {
    build();
    // No space follows the token, so it is still plain text when the field loses the focus below.
    QTest::keyClicks(field, QStringLiteral("iron size:large"));
    // Escape comes first so that the Enter after it is meant for the query and not for the
    // suggestion list.
    QTest::keyClick(field, Qt::Key_Escape);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(submits, 1);

    auto* other = new QLineEdit(window.get());
    // A child added to a window already on screen stays hidden until shown, and a hidden widget
    // cannot take the focus.
    other->show();
    other->setFocus();
    ASSERT_TRUE(runUntil([&] { return bar->pills().size() == 1; }));
    EXPECT_EQ(pillTexts(), QStringList{"size:large"});
    EXPECT_EQ(bar->text(), QStringLiteral("iron"));
}

TEST_F(SmartSearchBarTest, ClickingAPillEditsItInPlaceAndItsCloseButtonRemovesIt) {
    build(QStringLiteral("size:large range:>5"));
    ASSERT_EQ(bar->pillViews().size(), 2);
    // A point near the pill's corner, so the click lands on the pill itself and not on its close
    // button.
    QTest::mouseClick(bar->pillViews()[0], Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(pillTexts(), QStringList{"range:>5"});
    EXPECT_EQ(bar->text(), QStringLiteral("size:large"));
    // 10 is the length of "size:large": the caret ends behind the text, and the typing below
    // relies on that.
    ASSERT_TRUE(runUntil([&] { return field->cursorPosition() == 10; }));
    // Five steps erase "large" and leave "size:", which "small " then completes to a new pill.
    for (int i = 0; i < 5; ++i) QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QStringLiteral("small "));
    // Back as a pill at its own place.
    EXPECT_EQ(pillTexts(), (QStringList{"size:small", "range:>5"}));
    EXPECT_EQ(bar->text(), QString());
    // Free text is added so that the removal below can be seen to leave it alone.
    QTest::keyClicks(field, QStringLiteral("iron"));

    QToolButton* close = bar->pillViews()[1]->removeButton();
    EXPECT_EQ(close->toolTip(), QStringLiteral("Remove \"range:>5\""));
    QTest::mouseClick(close, Qt::LeftButton);
    // The removal is awaited, so it need not be finished when the click returns.
    ASSERT_TRUE(runUntil([&] { return bar->pills().size() == 1; }));
    EXPECT_EQ(changes.last(), QStringLiteral("size:small iron"));

    QTest::mouseClick(bar->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(bar->pills().isEmpty());
    EXPECT_EQ(bar->text(), QString());
    // Clearing reports the empty query too, so a page that follows the reports drops its filter.
    EXPECT_EQ(changes.last(), QString());
}

}  // namespace
