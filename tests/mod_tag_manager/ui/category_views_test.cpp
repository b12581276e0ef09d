/*
 * Exercises the grid cell, the category menus, the management popup and the create dialog against
 * the store of the fixture. A typical test changes the store through manager(), calls settled(),
 * acts on a view through its methods or hand-made events, and then reads both the view and the
 * store. Menus are checked as lists of entries whose actions are called directly, so no menu has
 * to be opened. Several numbers rest on the 18 categories a fresh store holds.
 */
#include "category_views_fixture.h"

#include "mod_tag_manager/category_auto_color.h"
#include "mod_tag_manager/ui/category_cell.h"
#include "mod_tag_manager/ui/category_management_popup.h"
#include "mod_tag_manager/ui/create_category_dialog.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The entry of a menu list labelled `label` (plain or checkable), or null.
ContextMenuItem* entryLabelled(const ContextMenuEntries& entries, const QString& label) {
    // Searches the top level and not the submenus, and returns the first match. A category label
    // can appear under both "Set Primary Category" and "Choose Categories", so callers pass the
    // part of the menu they mean. The list owns the entry, so keep the menu alive while using the
    // pointer.
    for (const auto& entry : entries) {
        if (auto* item = dynamic_cast<MenuItem*>(entry.get()); item && item->label == label) return item;
        if (auto* item = dynamic_cast<CheckableMenuItem*>(entry.get()); item && item->label == label) return item;
    }
    return nullptr;
}

QStringList headersOf(const ContextMenuEntries& entries) {
    QStringList headers;
    for (const auto& entry : entries) {
        if (auto* header = dynamic_cast<MenuHeader*>(entry.get())) headers.append(header->text);
    }
    return headers;
}

// Choosing a check entry as the open menu does: the tick flips, then its action runs.
void toggleEntry(ContextMenuItem* item) {
    auto* checkable = dynamic_cast<CheckableMenuItem*>(item);
    // A failed assertion here leaves this helper but not the calling test, which goes on with its
    // own checks.
    ASSERT_TRUE(checkable);
    checkable->isChecked = !checkable->isChecked;
    checkable->onSelected();
}

// Sends the events straight to the widget, so the test needs neither keyboard focus nor an active
// window.
void pressKey(QWidget* target, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Sends a lone double-click event to the middle of the widget, without the press and release a
// real mouse would produce first.
void doubleClick(QWidget* target) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The store as a hand-edited file may leave it: "mod" has categories, none of them primary.
CategoryStore withoutPrimaryAssignment(const CategoryStore& store) {
    CategoryStore changed = store;
    // The store must already hold assignments for "mod" when this runs. The work is done on a
    // copy, which updateState then takes as the new store.
    QList<ModCategoryAssignment> assignments = changed.modAssignments.at("mod");
    for (ModCategoryAssignment& assignment : assignments) assignment.isPrimary = false;
    changed.modAssignments.insert("mod", assignments);
    return changed;
}

QStringList firstIds(const QList<Category>& categories, int count) {
    QStringList ids;
    for (const Category& category : categories.mid(0, count)) ids.append(category.id);
    return ids;
}

}  // namespace

TEST_F(CategoryViewsTest, CellShowsThePrimaryCategoryWithTheCountOfTheOthers) {
    manager().addCategoryToMod("three", "cat-utility");
    // The third argument makes this category the primary one, taking over from cat-utility, which
    // was added first.
    manager().addCategoryToMod("three", "cat-graphics", true);
    manager().addCategoryToMod("three", "cat-audio");
    manager().addCategoryToMod("one", "cat-audio");
    settled();

    CategoryCell three(menuContext(), "three");
    CategoryCell one(menuContext(), "one");
    CategoryCell none(menuContext(), "none");
    // Three categories less the primary one leaves "+2". The tooltip puts the primary first and
    // then Audio before Utility, although Utility was added earlier. With a single category there
    // is nothing more to tell, so the tooltip is empty.
    EXPECT_EQ(three.labelText(), "Graphics +2");
    EXPECT_EQ(three.tooltipText(), "Graphics\nAudio\nUtility");
    EXPECT_EQ(one.labelText(), "Audio");
    EXPECT_EQ(one.tooltipText(), "");
    EXPECT_EQ(none.labelText(), "");
    // Without a primary category a double click does nothing.
    none.startRename();
    EXPECT_FALSE(none.isRenaming());

    // A change anywhere shows at once.
    manager().removeCategoryFromMod("three", "cat-audio");
    settled();
    EXPECT_EQ(three.labelText(), "Graphics +1");
}

// The cell draws its name itself; the other categories' tooltip is there over the name alone,
// and a double click there still renames.
TEST_F(CategoryViewsTest, CellDrawsItsNameAndShowsTheOthersInATooltipOverTheNameOnly) {
    manager().addCategoryToMod("three", "cat-utility");
    manager().addCategoryToMod("three", "cat-graphics", true);
    settled();
    QWidget window;
    window.resize(200, 60);
    // The window owns the cell and deletes it. This local window hides the fixture's member of the
    // same name.
    auto* cell = new CategoryCell(menuContext(), "three", {}, &window);
    cell->setGeometry(10, 10, 150, 32);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(cell->findChildren<QWidget*>().isEmpty()) << "no widget per cell for its name";
    // The label leaves 4 pixels free on both sides: 150 - 2 * 4 = 142.
    EXPECT_EQ(cell->labelRect(), QRect(4, 0, 142, 32));
    EXPECT_EQ(cell->accessibleName(), "Graphics +1");

    QImage drawn(cell->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    // Rendering without the window background flag leaves the image transparent where the cell
    // paints nothing, so any pixel with alpha is the cell's own drawing.
    cell->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    bool inked = false;
    for (int x = 0; x < drawn.width() && !inked; ++x) {
        for (int y = 0; y < drawn.height() && !inked; ++y) inked = qAlpha(drawn.pixel(x, y)) > 0;
    }
    EXPECT_TRUE(inked);

    // Looks the widget up afresh on each call, because it comes into being only while the pointer
    // is over the name.
    const auto standIn = [&] { return cell->findChild<QWidget*>(QStringLiteral("categoryLabel")); };
    // x = 2 lies left of the label, which starts at x = 4; x = 40 further down lies inside it.
    QTest::mouseMove(cell, QPoint(2, 16));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell->underMouse(); }));
    EXPECT_EQ(standIn(), nullptr) << "the margin has no tooltip, as around a label";
    QTest::mouseMove(cell, QPoint(40, 16));
    ASSERT_TRUE(QTest::qWaitFor([&] { return standIn() != nullptr; }));
    EXPECT_EQ(standIn()->geometry(), cell->labelRect());
    ASSERT_NE(MovingTooltip::of(standIn()), nullptr);
    EXPECT_EQ(MovingTooltip::of(standIn())->text(), "Graphics\nUtility");

    doubleClick(standIn());
    EXPECT_TRUE(cell->isRenaming());
    // While the rename field is open the cell no longer draws the name, and its accessible name is
    // emptied too.
    EXPECT_EQ(cell->accessibleName(), "");
}

TEST_F(CategoryViewsTest, CellRenamesItsPrimaryCategoryInPlaceAndABlankNameKeepsIt) {
    // Added without the primary flag, yet the cell can rename it: the first category of a mod
    // becomes its primary one.
    manager().addCategoryToMod("mod", "cat-graphics");
    settled();
    CategoryCell cell(menuContext(), "mod");
    EXPECT_EQ(cell.renameField(), nullptr) << "a grid row's cell makes no rename field until one is asked for";
    doubleClick(&cell);
    ASSERT_TRUE(cell.isRenaming());
    EXPECT_EQ(cell.renameField()->text(), "Graphics");

    // A blank name closes the field like a successful rename but leaves the stored name alone.
    cell.renameField()->setText("   ");
    cell.submitRename();
    EXPECT_FALSE(cell.isRenaming());
    EXPECT_EQ(categoryById("cat-graphics")->name, "Graphics");

    cell.startRename();
    // Blanks at the ends are trimmed and those inside stay: "  Visual  Mods " becomes "Visual
    // Mods", still with two blanks in the middle.
    cell.renameField()->setText("  Visual  Mods ");
    emit cell.renameField()->returnPressed();
    EXPECT_FALSE(cell.isRenaming());
    EXPECT_EQ(categoryById("cat-graphics")->name, "Visual  Mods");
    EXPECT_EQ(cell.labelText(), "Visual  Mods");
}

TEST_F(CategoryViewsTest, CellOpensTheBatchMenuOnlyForOneOfSeveralCheckedRows) {
    const QSet<QString> checked{"a", "b"};
    const struct {
        const char* modId;
        QSet<QString> selected;
        bool batch;
    } cases[] = {
        {"a", checked, true},
        {"c", checked, false},          // an unchecked row among checked ones
        {"a", QSet<QString>{"a"}, false},  // the only checked row
    };
    // The batch menu needs both conditions: the cell's own mod is among the checked ones, and more
    // than one is checked. Otherwise the menu is headed by the single mod, whatever else is
    // checked.
    for (const auto& c : cases) {
        CategoryCell cell(menuContext(), c.modId, c.selected);
        const QStringList headers = headersOf(cell.buildMenu().entries);
        ASSERT_FALSE(headers.isEmpty()) << c.modId;
        EXPECT_EQ(headers.first() == "2 mods selected", c.batch) << c.modId << " " << headers.first().toStdString();
        if (!c.batch) {
            EXPECT_EQ(headers.first(), c.modId);
        }
    }
}

TEST_F(CategoryViewsTest, SingleModMenuTicksAndUnticksInOneOpenMenu) {
    manager().addCategoryToMod("mod", "cat-audio");
    settled();
    const ContextMenuEntries entries = buildCategoryMenuItems(menuContext(), "mod");
    EXPECT_EQ(headersOf(entries),
              (QStringList{"mod", "Set Primary Category", "Manage: Audio", "Choose Categories"}));
    // The last 18 entries are the "Choose Categories" part, one for each category of a fresh
    // store. Searching the whole menu could find the "Graphics" entry under "Set Primary Category"
    // instead.
    ContextMenuItem* graphics = entryLabelled(entries.mid(entries.size() - 18), "Graphics");
    ASSERT_TRUE(graphics);

    toggleEntry(graphics);
    EXPECT_EQ(categoryIdsOf("mod"), (QStringList{"cat-audio", "cat-graphics"}));
    // Uses the same entry object again, as a menu that stays open would: the second choice must
    // undo the first and not repeat it.
    toggleEntry(graphics);
    EXPECT_EQ(categoryIdsOf("mod"), (QStringList{"cat-audio"}));

    // Without a primary assignment the management entries make way for the request to pick one.
    ContextMenuItem* audio = entryLabelled(entries.mid(entries.size() - 18), "Audio");
    toggleEntry(audio);
    // With Audio unticked the mod has no category left, so one is added again before the primary
    // flag is cleared from its assignments.
    manager().addCategoryToMod("mod", "cat-graphics");
    settled();
    waitForTask(manager().updateState(&withoutPrimaryAssignment));
    EXPECT_TRUE(headersOf(buildCategoryMenuItems(menuContext(), "mod")).contains("(please select a primary category)"));
}

TEST_F(CategoryViewsTest, BatchMenuCountsTheGivenModsAndTicksWhatAllOfThemCarry) {
    manager().addCategoryToMod("a", "cat-audio");
    manager().addCategoryToMod("b", "cat-audio");
    manager().addCategoryToMod("a", "cat-graphics");
    settled();
    const ContextMenuEntries entries = buildCategoryBatchMenuEntries(menuContext(), {"a", "b"});
    EXPECT_EQ(headersOf(entries).first(), "2 mods selected");
    // The last argument leaves out the header with the count, so the next header moves to the top.
    EXPECT_EQ(headersOf(buildCategoryBatchMenuEntries(menuContext(), {"a", "b"}, false)).first(), "Set Primary Category");

    const ContextMenuEntries choose = entries.mid(entries.size() - 18);
    // A tick means that all the given mods carry the category. Both have Audio, but only "a" has
    // Graphics, so Graphics starts unticked.
    EXPECT_TRUE(dynamic_cast<CheckableMenuItem*>(entryLabelled(choose, "Audio"))->isChecked);
    ContextMenuItem* graphics = entryLabelled(choose, "Graphics");
    EXPECT_FALSE(dynamic_cast<CheckableMenuItem*>(graphics)->isChecked);
    // Ticking adds the category where it is missing and leaves "a" as it is. Unticking afterwards
    // takes it from both mods, including "a", which had it before the menu was used.
    toggleEntry(graphics);
    EXPECT_TRUE(categoryIdsOf("b").contains("cat-graphics"));
    EXPECT_TRUE(categoryIdsOf("a").contains("cat-graphics"));
    toggleEntry(graphics);
    EXPECT_FALSE(categoryIdsOf("a").contains("cat-graphics"));
    EXPECT_FALSE(categoryIdsOf("b").contains("cat-graphics"));

    // "Set Primary Category": the category becomes every mod's primary one.
    entryLabelled(entries, "Exploration")->onSelected();
    settled();
    EXPECT_EQ(manager().getPrimaryCategory("a")->id, "cat-exploration");
    EXPECT_EQ(manager().getPrimaryCategory("b")->id, "cat-exploration");
}

TEST_F(CategoryViewsTest, IconSubmenuOffersAtMostTenIconsNoOtherCategoryUses) {
    const QList<CategoryIcon> palette = unusedCategoryIcons(nullptr, Category{});
    const QList<Category> categories = manager().getAllCategories();
    // Twelve categories get different icons, so the later checks can tell the category's own icon
    // from those taken by the other eleven.
    for (int i = 0; i < 12; ++i) {
        CategoryChanges changes;
        changes.icon = palette[i];
        // The updates are queued one after another without waiting; the settled() below covers
        // them all.
        manager().updateCategory(categories[i].id, changes);
    }
    settled();
    const Category first = *categoryById(categories[0].id);
    const QList<Category> now = manager().getAllCategories();
    const QList<CategoryIcon> offered = unusedCategoryIcons(&now, first);
    // Its own icon stays; the eleven others' do not.
    EXPECT_EQ(offered.first(), palette[0]);
    for (int i = 1; i < 12; ++i) EXPECT_FALSE(offered.contains(palette[i])) << i;

    const ContextMenuEntries entries = buildCategoryContextMenuEntries(menuContext(), first, Mod("m", false, {}));
    ASSERT_EQ(entries.size(), 3);
    ContextMenuItem* icons = entries[2]->asItem();
    ASSERT_TRUE(icons && icons->items);
    // "None", ten icons, "All icons…".
    EXPECT_EQ(icons->items->size(), 12);
    ContextMenuItem* colours = entries[1]->asItem();
    ASSERT_TRUE(colours && colours->items);
    EXPECT_EQ(colours->items->size(), 13);
}

TEST_F(CategoryViewsTest, PopupReordersByDraggedPositions) {
    CategoryManagementPopup popup(*container);
    const QStringList before = firstIds(manager().getAllCategories(), 5);
    // Moves the third category to the front, and the two before it shift down by one.
    popup.reorderCategories(2, 0);
    settled();
    EXPECT_EQ(firstIds(manager().getAllCategories(), 5),
              (QStringList{before[2], before[0], before[1], before[3], before[4]}));

    CategoryManagementPopup again(*container);
    const QStringList now = firstIds(manager().getAllCategories(), 5);
    // The target is a gap counted before the row is taken out. Moving row 0 to 3 puts it in front
    // of the old row 3, so it ends at index 2: 0 1 2 3 4 becomes 1 2 0 3 4.
    again.reorderCategories(0, 3);
    settled();
    EXPECT_EQ(firstIds(manager().getAllCategories(), 5), (QStringList{now[1], now[2], now[0], now[3], now[4]}));
}

TEST_F(CategoryViewsTest, PopupKeepsOnePickerOpenAndEscapeEndsOnlyTheRename) {
    auto* popup = new CategoryManagementPopup(*container, window.get());
    // The popup deletes itself when closed, which is why it is created with new and not touched
    // after close().
    popup->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    popup->show();
    popup->toggleColorPicker("cat-audio");
    // Opening one picker closes the other, even when it belongs to another category. The picker of
    // the row for new categories takes part in the same rule.
    popup->toggleIconPicker("cat-graphics");
    EXPECT_FALSE(popup->colorPickerCategoryId());
    EXPECT_EQ(popup->iconPickerCategoryId(), "cat-graphics");
    popup->toggleNewColorPicker();
    EXPECT_EQ(popup->openPickers(), 1);
    EXPECT_TRUE(popup->isNewColorPickerOpen());
    popup->toggleNewColorPicker();
    EXPECT_EQ(popup->openPickers(), 0);

    popup->startRename("cat-audio");
    ASSERT_TRUE(popup->renameField());
    popup->renameField()->setText("Sound");
    // Escape has to stop at the rename field: the typed "Sound" is dropped and the popup stays
    // open.
    pressKey(popup->renameField(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(popup->renamingCategoryId());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(categoryById("cat-audio")->name, "Audio");

    popup->startRename("cat-audio");
    popup->renameField()->setText("  Sound ");
    // If Enter closed the popup it could be deleted, and the plain pointer would dangle. The guard
    // turns null in that case and is checked before the popup is used again.
    QPointer<CategoryManagementPopup> guard(popup);
    pressKey(popup->renameField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // Enter confirms the rename and nothing else: the popup stays open.
    ASSERT_TRUE(guard);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_FALSE(popup->renamingCategoryId());
    EXPECT_EQ(categoryById("cat-audio")->name, "Sound");
    popup->close();
}

TEST_F(CategoryViewsTest, PopupAsksBeforeDeletingACategoryModsCarry) {
    for (const char* mod : {"a", "b", "c"}) manager().addCategoryToMod(mod, "cat-audio");
    settled();
    CategoryManagementPopup popup(*container);
    // Returns the open question, or null if the category was deleted without asking. The answer
    // arrives through the dialog, so nothing is deleted yet at this point.
    QDialog* question = popup.handleDelete("cat-audio");
    ASSERT_TRUE(question);
    EXPECT_EQ(question->windowTitle(), "Delete \"Audio\"?");
    EXPECT_EQ(question->findChild<QLabel*>("deleteContent")->text(),
              "This category is assigned to 3 mod(s). They will become uncategorized.");
    question->reject();
    EXPECT_TRUE(categoryById("cat-audio"));
    EXPECT_EQ(categoryIdsOf("a"), (QStringList{"cat-audio"}));

    // Asks afresh, because the rejected question is finished and its pointer should not be used
    // again.
    question = popup.handleDelete("cat-audio");
    question->findChild<QPushButton*>("confirmDelete")->click();
    EXPECT_FALSE(categoryById("cat-audio"));
    // Deleting a category also removes its assignments, so no mod is left pointing to an id that
    // is gone.
    EXPECT_TRUE(categoryIdsOf("a").isEmpty());

    // No mod carries it: gone without a question.
    EXPECT_EQ(popup.handleDelete("cat-graphics"), nullptr);
    EXPECT_FALSE(categoryById("cat-graphics"));
}

TEST_F(CategoryViewsTest, PopupCreatesFromTheLastRowWithADifferentColourEachTime) {
    CategoryManagementPopup popup(*container);
    const std::optional<QColor> suggested = popup.newCategoryColor();
    ASSERT_TRUE(suggested);
    // The suggestion comes from the categories that exist now, the same way the create dialog
    // below gets its own.
    EXPECT_EQ(*suggested, pickAutoColor(manager().getAllCategories()));

    // Blanks create nothing and keep the chosen settings.
    popup.setNewCategoryIcon(CategoryIcon::svg("assets/images/icon-death-star.svg"));
    popup.newCategoryNameField()->setText("   ");
    popup.createInlineCategory();
    // Still the 18 categories of a fresh store. The icon chosen above survives the blank attempt
    // and goes to "One" further down.
    EXPECT_EQ(settled().categories.size(), 18);
    EXPECT_TRUE(popup.newCategoryIcon());

    popup.newCategoryNameField()->setText(" One ");
    popup.createInlineCategory();
    // A successful creation clears the name and the icon, so "Two" does not inherit the icon of
    // "One".
    EXPECT_EQ(popup.newCategoryNameField()->text(), "");
    EXPECT_FALSE(popup.newCategoryIcon());
    popup.newCategoryNameField()->setText("Two");
    // There is no settled() between the two creations, so the colours must differ even when they
    // follow each other at once.
    popup.createInlineCategory();
    const QList<Category> all = settled().categories;
    ASSERT_EQ(all.size(), 20);
    // New categories are placed at the end: 18 existing ones put "One" at index 18 and "Two" at
    // 19. Their names are stored trimmed.
    EXPECT_EQ(all[18].name, "One");
    EXPECT_EQ(all[18].icon, CategoryIcon::svg("assets/images/icon-death-star.svg"));
    EXPECT_EQ(all[19].name, "Two");
    ASSERT_TRUE(all[18].color && all[19].color);
    EXPECT_NE(*all[18].color, *all[19].color);
}

TEST_F(CategoryViewsTest, CreateDialogCreatesOnlyWithANameAndAlwaysWithAColour) {
    QList<Category> created;
    CreateCategoryDialog dialog(*container, Mod("m", false, {}), [&](const Category& category) { created.append(category); });
    EXPECT_EQ(dialog.color(), pickAutoColor(manager().getAllCategories()));
    dialog.nameField()->setText("  ");
    dialog.create();
    EXPECT_TRUE(created.isEmpty());

    // Clears the suggested colour. The stored category must have one all the same, so the dialog
    // cannot leave a category without a colour.
    dialog.setColor(std::nullopt);
    dialog.nameField()->setText("  Mine ");
    emit dialog.nameField()->returnPressed();
    // Checked without settling first: the callback has already run by the time the signal returns.
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].name, "Mine");
    EXPECT_TRUE(created[0].isUserCreated);
    const std::optional<Category> stored = categoryById(created[0].id);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->color);

    // The next dialog suggests the automatic colour for the categories as they are now.
    CreateCategoryDialog next(*container, Mod("m", false, {}), {});
    EXPECT_EQ(next.color(), pickAutoColor(manager().getAllCategories()));
}

TEST_F(CategoryViewsTest, AddCategoryFromTheMenuMakesItTheModsPrimaryCategory) {
    manager().addCategoryToMod("mod", "cat-audio", true);
    settled();
    const ContextMenuEntries entries = buildCategoryMenuItems(menuContext(), "mod");
    // Choosing the entry opens the dialog as a child of the context's window, which is how the
    // next line finds it.
    entryLabelled(entries, "Add Category...")->onSelected();
    auto* dialog = window->findChild<CreateCategoryDialog*>();
    ASSERT_TRUE(dialog);
    dialog->nameField()->setText("Mine");
    dialog->create();
    settled();
    // The new category takes the primary place from Audio, which had been set explicitly. Audio
    // stays assigned, so the mod ends with two categories.
    EXPECT_EQ(manager().getPrimaryCategory("mod")->name, "Mine");
    EXPECT_EQ(manager().getCategoriesForMod("mod").size(), 2);

    // The menu built before the new category existed is used again; its action only calls the
    // callback that the fixture counts.
    entryLabelled(entries, "Manage Categories...")->onSelected();
    EXPECT_EQ(managementOpened, 1);
}

TEST_F(CategoryViewsTest, PopupUnfoldsAPickerOnceAndRaisesTheRowBeingDragged) {
    auto* popup = new CategoryManagementPopup(*container, window.get());
    popup->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    popup->show();

    // A picker just opened starts folded and unfolds to its height; a rebuild while it is open
    // shows it at once.
    popup->toggleColorPicker("cat-audio");
    auto* picker = popup->findChild<QWidget*>(QStringLiteral("inlineColorPicker"));
    ASSERT_NE(picker, nullptr);
    // The maximum height does the folding. It starts below the wanted height, and QWIDGETSIZE_MAX,
    // Qt's value for no limit, marks the end of the animation.
    EXPECT_LT(picker->maximumHeight(), picker->sizeHint().height());
    EXPECT_TRUE(runUntil([&] { return picker->maximumHeight() == QWIDGETSIZE_MAX; }, std::chrono::seconds(5)));
    // Changes a setting of the new-category row, which rebuilds the list while the colour picker
    // is open.
    popup->setNewCategoryColor(QColor(Qt::red));
    // No shown picker is folded again (new widgets show on the next turn of the event loop).
    QCoreApplication::processEvents();
    int shown = 0;
    // Goes through all pickers because one replaced by the rebuild may still be a child of the
    // popup. Hidden ones are skipped, and exactly one must be left showing.
    for (QWidget* candidate : popup->findChildren<QWidget*>(QStringLiteral("inlineColorPicker"))) {
        if (!candidate->isVisibleTo(popup)) continue;
        ++shown;
        EXPECT_EQ(candidate->maximumHeight(), QWIDGETSIZE_MAX);
    }
    EXPECT_EQ(shown, 1);

    // Pressing a row's handle lifts the row; letting go puts it down.
    QWidget* row = popup->rowOf("cat-graphics");
    ASSERT_NE(row, nullptr);
    auto* handle = row->findChild<QWidget*>(QStringLiteral("dragHandle"));
    ASSERT_NE(handle, nullptr);
    // Press and release are sent to the handle at the same point, so the row is lifted and put
    // down without being moved.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), handle->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    // The graphics effect on the row is what shows that it is lifted; it has to be gone after the
    // release.
    EXPECT_NE(row->graphicsEffect(), nullptr);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), handle->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
    EXPECT_EQ(row->graphicsEffect(), nullptr);

    // Closing a picker folds it: it is closed at once, its widget shrinks, then the list drops it.
    QPointer<QWidget> open;
    for (QWidget* candidate : popup->findChildren<QWidget*>(QStringLiteral("inlineColorPicker"))) {
        if (candidate->isVisibleTo(popup)) open = candidate;
    }
    ASSERT_NE(open, nullptr);
    const int openHeight = open->height();
    popup->toggleColorPicker("cat-audio");
    // The popup's state changes at once while the widget lives on for the animation, so both are
    // checked before the event loop runs again.
    EXPECT_EQ(popup->openPickers(), 0);
    ASSERT_NE(open, nullptr);
    // Waits for a height strictly between 0 and the open one, which proves that the picker shrinks
    // gradually and does not just vanish.
    EXPECT_TRUE(runUntil([&] { return open && open->height() > 0 && open->height() < openHeight; },
                         std::chrono::seconds(5)));
    // Either outcome counts as dropped: the widget is deleted, or it is no longer shown in the
    // popup.
    EXPECT_TRUE(runUntil([&] { return !open || !open->isVisibleTo(popup); }, std::chrono::seconds(5)));
    popup->close();
}
