/*
 * Builds group header rows and draggable rows around small fake groupings, sends them synthesized
 * mouse and drop events, and checks what is drawn and what reaches the grouping. The fakes feed
 * known names, colours and overlay sizes into the rows and record the calls that come back, so a
 * test reads both the widget tree and the fake. Header tests take a set of row inputs, build the
 * widget from them and cast it to its concrete header type. Drop tests share one hover label
 * between drop targets, drag sources and the badge that follows the drag. A drop reaches its
 * grouping through the event loop, so those tests wait before reading the record.
 */
#include "mod_manager/homebrew_grid/ui/oxlegrid_group_row.h"

#include "mod_manager/homebrew_grid/ui/grid_rows_test_support.h"
#include "support/test_support.h"
#include "widgets/tooltip/text_halyx.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The id doubles as the key carried in drag payloads, and the category becomes the group name.
struct GrFakeMod {
    QString id;
    QString category;
};

}  // namespace

// What makes it a grid item; the rows under test never ask for it.
[[maybe_unused]] QString gridKey(const GrFakeMod& mod) { return mod.id; }

namespace {

// Groups mods by category; takes drops when asked to, and records them.
class GrCategoryGrouping final : public OxleGridGroup<GrFakeMod> {
public:
    // The label is "Category" whatever the key is, so two instances made with "category" and
    // "author" differ to the rows by key alone.
    GrCategoryGrouping(QString key, bool dragAndDrop) : OxleGridGroup(std::move(key), "Category"), dnd_(dragAndDrop) {}

    bool supportsDragAndDrop() const override { return dnd_; }
    // The padding is deliberate: a header must show "Faction (3)" without it, while the drag hover
    // label must keep "  Faction  " exactly as returned here.
    QString getGroupName(const GrFakeMod& item, const std::optional<SortValue>&) const override {
        return "  " + item.category + "  ";
    }
    SortValue getGroupSortValue(const GrFakeMod& item) const override { return item.category; }
    // A colour without an icon is what makes the header draw its colour square.
    std::optional<QColor> getGroupColor(const GrFakeMod&, const std::optional<SortValue>&) const override {
        return QColor(0xFF2196F3);
    }
    // Stores the dropped keys with the id of the first mod in the receiving group, which is enough
    // to tell which group was hit. An empty group is recorded with an empty id instead of calling
    // first() on an empty list.
    void onItemsDropped(const QStringList& keys, const QList<GrFakeMod>& target, ProviderContainer*) override {
        dropped.append({keys, target.isEmpty() ? QString() : target.first().id});
    }

    QList<std::pair<QStringList, QString>> dropped;

private:
    bool dnd_;
};

// Three mods of one category, so a header built from them counts 3, and a drop on their group is
// recorded against "tahlan", the first of them.
const QList<GrFakeMod> grFactionMods = {{"tahlan", "Faction"}, {"iron-shell", "Faction"}, {"dme", "Faction"}};

// Fills in just the grouping, the items and the grouping setting; a test sets further inputs on
// the returned copy. Passing std::nullopt as the setting stands for a grid that has no grouping
// chosen.
OxleGridGroupRowInputs<GrFakeMod> grInputs(std::shared_ptr<OxleGridGroup<GrFakeMod>> grouping,
                                           std::optional<GroupingSetting> setting) {
    OxleGridGroupRowInputs<GrFakeMod> inputs;
    inputs.grouping = std::move(grouping);
    inputs.items = grFactionMods;
    inputs.gridState.groupingSetting = std::move(setting);
    return inputs;
}

TEST(OxleGridGroupRow, EachStyleHasItsHeightAndSubgroupHeadersAreLines) {
    auto grouping = std::make_shared<GrCategoryGrouping>("category", false);
    struct Case {
        std::optional<GroupHeaderStyle> settingStyle;  // none: no grouping setting
        std::optional<GroupHeaderStyle> styleOverride;
        GroupHeaderStyle drawn;
        int height;
    };
    // The fourth case shows that an override beats the setting: large is set, small is drawn at
    // 28. The last shows the fallback to small when neither is given.
    const Case cases[] = {
        {GroupHeaderStyle::large, std::nullopt, GroupHeaderStyle::large, 44},
        {GroupHeaderStyle::medium, std::nullopt, GroupHeaderStyle::medium, 32},
        {GroupHeaderStyle::small, std::nullopt, GroupHeaderStyle::small, 28},
        {GroupHeaderStyle::large, GroupHeaderStyle::small, GroupHeaderStyle::small, 28},
        {std::nullopt, std::nullopt, GroupHeaderStyle::small, 28},
    };
    for (const Case& c : cases) {
        std::optional<GroupingSetting> setting;
        if (c.settingStyle) setting = gridGroupingBy("category").copyWith({.headerStyle = *c.settingStyle});
        OxleGridGroupRowInputs<GrFakeMod> inputs = grInputs(grouping, setting);
        inputs.headerStyleOverride = c.styleOverride;
        // The caller owns the widget that build() returns, hence the unique_ptr. This grouping
        // adds no wrapper, so the returned widget is the header itself and the cast below
        // succeeds.
        std::unique_ptr<QWidget> shown(OxleGridGroupRowView<GrFakeMod>::build(inputs));
        auto* header = qobject_cast<OxleGridGroupHeaderView*>(shown.get());
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->look().style, c.drawn);
        EXPECT_EQ(header->height(), c.height);
        // The free function has to agree with the real widget, so a height worked out without
        // building a header still matches the one drawn.
        EXPECT_EQ(oxleGridGroupHeaderHeight(c.drawn), c.height);
    }
}

TEST(OxleGridGroupRow, AHeaderShowsOneLineOfItsNameAndAlwaysTheCount) {
    // An author field that holds a line break, as a real mod's does, and a name too long for the room.
    struct Case {
        const char* what;
        QString name;
        int width;
        // Only a prefix is compared for the narrow cases, because where the name is cut depends on
        // the font's metrics.
        QString shownStart;
    };
    const std::vector<Case> cases{
        {"two lines, room for both", "Alpha Author\nand friends", 600, "Alpha Author and friends (7)"},
        {"two lines, little room", "Alpha Author\r\nand friends", 150, "Alpha"},
        {"one long line", QString(60, QLatin1Char('W')), 200, "WWW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OxleGridGroupHeaderView header({GroupHeaderStyle::small, c.name, 7}, [](bool) {});
        header.resize(c.width, header.height());
        // This is the text the label holds after the resize, possibly shortened to fit, unlike
        // shownText(), which is checked further down.
        const QString text = header.findChild<TextHalyx*>("groupName")->text();
        EXPECT_TRUE(text.startsWith(c.shownStart)) << text.toStdString();
        // The count must survive the cut: the name gives up room, never the " (7)" behind it.
        EXPECT_TRUE(text.endsWith(QStringLiteral(" (7)"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) << text.toStdString();
        // shownText() stays whole at any width. simplified() turns each run of whitespace into one
        // space, so "Alpha Author\r\nand friends" becomes "Alpha Author and friends (7)".
        EXPECT_EQ(header.shownText(), header.look().name.simplified() + QStringLiteral(" (7)"));
    }
}

TEST(OxleGridGroupRow, TheNameIsTrimmedWithTheCountAndAClickFlipsTheCollapsedState) {
    auto grouping = std::make_shared<GrCategoryGrouping>("category", false);
    OxleGridGroupRowInputs<GrFakeMod> inputs = grInputs(grouping, gridGroupingBy("category"));
    // Left empty until the callback runs, so a click that is ignored can be told from one that
    // asks for false.
    std::optional<bool> asked;
    inputs.onCollapse = [&](bool collapsed) { asked = collapsed; };
    inputs.isCollapsed = true;
    std::unique_ptr<QWidget> shown(OxleGridGroupRowView<GrFakeMod>::build(inputs));
    // Wide enough that the label need not shorten the name, so both text checks can expect the
    // same string.
    shown->resize(600, shown->height());
    auto* header = qobject_cast<OxleGridGroupHeaderView*>(shown.get());
    EXPECT_EQ(header->shownText(), "Faction (3)");
    EXPECT_EQ(header->findChild<TextHalyx*>("groupName")->text(), "Faction (3)");
    // With a colour and no icon, a colour square stands before the name.
    EXPECT_NE(header->findChild<QWidget*>("groupColorSquare"), nullptr);

    const QPoint at = header->rect().center();
    // A click is a press followed by a release at the same point, so both events are sent to the
    // header directly.
    QMouseEvent press(QEvent::MouseButtonPress, at, header->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, header->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(header, &release);
    // The callback receives the state being asked for, not the current one: the row was built
    // collapsed, so the click asks for false.
    EXPECT_EQ(asked, std::optional<bool>(false));
}

TEST(OxleGridGroupRow, TheMenuOffersGroupingsAndHeaderStylesAndThePinnedHeaderOnlyStyles) {
    auto category = std::make_shared<GrCategoryGrouping>("category", false);
    auto author = std::make_shared<GrCategoryGrouping>("author", false);
    OxleGridState state;
    int updates = 0;
    // Stands in for the grid's state holder: it applies the change to the local state, and a
    // change that yields nothing resets it to the default. The counter also catches updates that
    // leave the state as it was.
    auto update = [&](const GridStateUpdate& change) {
        ++updates;
        state = change(state).value_or(OxleGridState{});
    };

    OxleGridGroupRowInputs<GrFakeMod> inputs = grInputs(category, std::nullopt);
    inputs.groups = {category, author};
    inputs.updateGridState = update;
    inputs.extraMenuEntries = {std::make_shared<MenuItem>("Show updates")};
    // The view is made directly rather than through build(), since the test needs its
    // menuEntries().
    auto* row = new OxleGridGroupRowView<GrFakeMod>(inputs);
    std::unique_ptr<QWidget> owner(row);
    EXPECT_EQ(gridMenuLabels(row->menuEntries()), (QStringList{"Show updates", "Group By", "Then By", "Header Style"}));

    // Without a grouping setting the line is the style in use, and choosing a style changes nothing.
    ContextMenuEntries styles = *row->menuEntries().last()->asItem()->items;
    EXPECT_EQ(gridMenuLabels(styles), (QStringList{"Tall Card", "Short Card", "Line"}));
    // The icon marks the style in use. Index 2 is "Line", the small style, which is also what a
    // header without a setting is drawn in.
    EXPECT_FALSE(dynamic_cast<MenuItem*>(styles[2].get())->icon.isNull());
    styles[0]->asItem()->onSelected();
    EXPECT_EQ(state, OxleGridState{});

    // A subgroup header's menu sets the style of the primary headers.
    state.groupingSetting = gridGroupingBy("category");
    // The inputs hold a copy of the state, so later updates to the local state do not reach rows
    // already built from it.
    inputs.gridState = state;
    // The override makes this a subgroup header drawn as a line, yet the menu below must mark
    // medium, because it reads the setting and not the override.
    inputs.headerStyleOverride = GroupHeaderStyle::small;
    auto* subgroup = new OxleGridGroupRowView<GrFakeMod>(inputs);
    std::unique_ptr<QWidget> subgroupOwner(subgroup);
    styles = *subgroup->menuEntries().last()->asItem()->items;
    EXPECT_FALSE(dynamic_cast<MenuItem*>(styles[1].get())->icon.isNull());  // medium is in use
    styles[0]->asItem()->onSelected();
    EXPECT_EQ(state.groupingSetting->headerStyle, GroupHeaderStyle::large);
    // Both choices went through the update callback, including the first one, which left the state
    // unchanged.
    EXPECT_EQ(updates, 2);

    // The pinned group's header has no groupings to offer.
    auto pinned = std::make_shared<PinnedOxleGridGroup<GrFakeMod>>(PinnedGroupInfo{"Updates Available", std::nullopt});
    OxleGridGroupRowInputs<GrFakeMod> pinnedInputs = grInputs(pinned, gridGroupingBy("category"));
    pinnedInputs.extraMenuEntries = inputs.extraMenuEntries;
    auto* pinnedRow = new OxleGridGroupRowView<GrFakeMod>(pinnedInputs);
    std::unique_ptr<QWidget> pinnedOwner(pinnedRow);
    EXPECT_EQ(gridMenuLabels(pinnedRow->menuEntries()), (QStringList{"Show updates", "Header Style"}));
    // The name comes from the PinnedGroupInfo and not from the mods' category, while the count is
    // still that of the items passed in.
    EXPECT_EQ(pinnedRow->shownText(), "Updates Available (3)");
}

// A grouping with a summary laid over its headers, and (optionally) a wrap of its own.
class GrSummaryGrouping final : public OxleGridGroup<GrFakeMod> {
public:
    explicit GrSummaryGrouping(bool wrapsItself) : OxleGridGroup("summary", "Summary"), wrapsItself_(wrapsItself) {}

    QString getGroupName(const GrFakeMod& item, const std::optional<SortValue>&) const override { return item.category; }
    SortValue getGroupSortValue(const GrFakeMod& item) const override { return item.category; }
    // Records what the row asked for, then returns a summary of fixed size with an offset of 100,
    // so the tests can work out its exact position.
    std::optional<OverlayWidgetData> overlayWidget(const OverlayRequest<GrFakeMod>& request) const override {
        asked.append({request.leftInset, request.isSubgroup});
        auto* summary = new QWidget;
        summary->setObjectName("summary");
        summary->setFixedSize(80, 16);
        return OverlayWidgetData{summary, 100};
    }
    // Returning the header untouched leaves the menu to the row; returning another widget means
    // the grouping has taken over the wrapping. Reparenting the header gives it to the wrapper, so
    // deleting the wrapper deletes both.
    QWidget* wrapGroupWidget(const GroupWidgetRequest<GrFakeMod>& request, QWidget* header) const override {
        entriesSeen = request.menuEntries.size();
        if (!wrapsItself_) return header;
        auto* wrap = new QWidget;
        header->setParent(wrap);
        return wrap;
    }

    // Mutable because the overriding methods that write these records are const.
    mutable QList<std::pair<double, bool>> asked;
    // Starts at -1 so that a call with an empty menu, which would store 0, differs from no call at
    // all.
    mutable qsizetype entriesSeen = -1;

private:
    bool wrapsItself_;
};

TEST(OxleGridGroupRow, TheSummaryLiesAtItsOffsetAndALineKeepsItOffTheLine) {
    auto grouping = std::make_shared<GrSummaryGrouping>(false);
    for (const GroupHeaderStyle style : {GroupHeaderStyle::medium, GroupHeaderStyle::small}) {
        OxleGridGroupRowInputs<GrFakeMod> inputs = grInputs(grouping, gridGroupingBy("summary").copyWith({.headerStyle = style}));
        std::unique_ptr<QWidget> shown(OxleGridGroupRowView<GrFakeMod>::build(inputs));
        shown->resize(600, shown->height());
        auto* summary = shown->findChild<QWidget*>("summary");
        ASSERT_NE(summary, nullptr);
        // Mapped to the outer widget because the summary may sit inside a box of its own, where
        // its own position would be relative to that box.
        const QPoint at = summary->mapTo(shown.get(), QPoint(0, 0));
        if (style == GroupHeaderStyle::medium) {
            // Content starts after the card's margin (8) and padding (4).
            EXPECT_EQ(at.x(), 8 + 4 + 100);
            EXPECT_EQ(grouping->asked.last(), (std::pair<double, bool>{0, false}));
        } else {
            // 16 further left, on a box with 8 of padding that hides the line behind it.
            EXPECT_EQ(at.x(), 8 + 100 - 16 + 8);
            EXPECT_EQ(summary->parentWidget()->geometry().left(), 8 + 100 - 16);
            EXPECT_EQ(grouping->asked.last(), (std::pair<double, bool>{16, false}));
        }
        // The summary is centred vertically in both styles. For the line, 28 high, its top is at 6
        // and its middle at 6 + 8 = 14.
        EXPECT_EQ(at.y() + summary->height() / 2, shown->height() / 2);
    }
    // A subgroup header is asked as one.
    OxleGridGroupRowInputs<GrFakeMod> subgroup = grInputs(grouping, gridGroupingBy("summary"));
    subgroup.headerStyleOverride = GroupHeaderStyle::small;
    std::unique_ptr<QWidget> shown(OxleGridGroupRowView<GrFakeMod>::build(subgroup));
    // The header style override is what marks the request as a subgroup's; the inset of 16 is the
    // same as for a primary header drawn as a line.
    EXPECT_EQ(grouping->asked.last(), (std::pair<double, bool>{16, true}));
}

TEST(OxleGridGroupRow, TheHeaderGetsAMenuRegionUnlessTheGroupingWrapsItItself) {
    for (const bool wrapsItself : {false, true}) {
        auto grouping = std::make_shared<GrSummaryGrouping>(wrapsItself);
        OxleGridGroupRowInputs<GrFakeMod> inputs = grInputs(grouping, gridGroupingBy("summary"));
        std::unique_ptr<QWidget> shown(OxleGridGroupRowView<GrFakeMod>::build(inputs));
        // The grouping is handed the whole menu (here Header Style alone).
        EXPECT_EQ(grouping->entriesSeen, 1);
        // findChild() looks at descendants only. An unwrapped header is the outer widget itself,
        // so the search finds nothing and the cast on the next line picks it up.
        auto* header = shown->findChild<OxleGridGroupHeaderView*>();
        if (header == nullptr) header = qobject_cast<OxleGridGroupHeaderView*>(shown.get());
        ASSERT_NE(header, nullptr);
        // Restricted to direct children, so only a region placed straight on the header counts.
        EXPECT_EQ(header->findChild<ContextMenuRegion*>(QString(), Qt::FindDirectChildrenOnly) != nullptr, !wrapsItself);
    }
}

TEST(OxleGridGroupDrop, AHeaderTakesRowsOfItsOwnGroupingOnlyAndTintsWhileOneIsOverIt) {
    auto grouping = std::make_shared<GrCategoryGrouping>("category", true);
    // Declared before the header that is given its address, so it is destroyed after it.
    DragHoverLabel hoverLabel;
    std::unique_ptr<QWidget> header(wrapOxleGridGroupHeaderAsDropTarget<GrFakeMod>(
        OxleGridGroupRowView<GrFakeMod>::build(grInputs(grouping, gridGroupingBy("category"))), grouping,
        grFactionMods, &hoverLabel, nullptr));
    auto* target = qobject_cast<DragTargetGroupHeader*>(header.get());
    target->resize(500, 32);

    // Rows of another grouping, and column drags, are refused.
    std::unique_ptr<QMimeData> otherGrouping(oxleGridDragMimeData({{"lazylib"}, "author"}));
    EXPECT_FALSE(gridDropOnto(target, *otherGrouping));
    QMimeData column;
    column.setData("application/x-halyx-grid-column", "name");
    EXPECT_FALSE(gridDropOnto(target, column));
    EXPECT_FALSE(target->isTinted());
    EXPECT_EQ(hoverLabel.value(), std::nullopt);

    std::unique_ptr<QMimeData> rows(oxleGridDragMimeData({{"lazylib", "magiclib"}, "category"}));
    // The last argument leaves the drop out, so the drag stays over the header and the tint and
    // label can be checked before it ends.
    ASSERT_TRUE(gridDropOnto(target, *rows, false));
    EXPECT_TRUE(target->isTinted());
    // The hover label is the group's name as the grouping gives it.
    EXPECT_EQ(hoverLabel.value(), std::optional<QString>("  Faction  "));
    // While the hover label has a value the badge shows it in place of its default text; once the
    // drop clears the label, the badge must change back.
    DragFeedbackBadge badge(OxleGridGroup<GrFakeMod>::defaultDragFeedbackLabel({"lazylib", "magiclib"}), &hoverLabel);
    EXPECT_EQ(badge.shownText(), "  Faction  ");

    // Finishes the drag begun above. The tint and hover label must be gone as soon as the event
    // returns, whereas the grouping's record is waited for.
    QDropEvent drop(target->rect().center(), Qt::MoveAction, rows.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(target->isTinted());
    EXPECT_EQ(hoverLabel.value(), std::nullopt);
    EXPECT_NE(badge.shownText(), "  Faction  ");
    ASSERT_TRUE(runUntil([&] { return !grouping->dropped.isEmpty(); }));
    EXPECT_EQ(grouping->dropped.first().first, (QStringList{"lazylib", "magiclib"}));
    EXPECT_EQ(grouping->dropped.first().second, "tahlan");
}

TEST(OxleGridGroupDrop, ARowRefusesDragsThatCarryItAndTakesOthersForItsTopLevelGroup) {
    auto grouping = std::make_shared<GrCategoryGrouping>("category", true);
    DragHoverLabel hoverLabel;
    QWidget row;
    // The row's own key is among these, so dragging it carries the whole list, in this order.
    QStringList checkedAndDisplayed = {"tahlan", "iron-shell", "dme"};
    auto* behaviour = makeOxleGridRowDraggable<GrFakeMod>(&row, grouping, "tahlan", grFactionMods, grFactionMods,
                                                          [&] { return checkedAndDisplayed; }, &hoverLabel, nullptr);
    EXPECT_EQ(behaviour->payload(), (OxleGridDragData{{"tahlan", "iron-shell", "dme"}, "category"}));

    struct Case {
        OxleGridDragData payload;
        bool accepted;
    };
    // The row under test is "tahlan". A payload is refused when it contains that key or names
    // another grouping; the last case shows that coming from the same group is no reason to
    // refuse.
    const Case cases[] = {
        {{{"tahlan"}, "category"}, false},            // itself
        {{{"dme", "tahlan"}, "category"}, false},     // a drag that carries it
        {{{"lazylib"}, "author"}, false},             // another grouping
        {{{"lazylib", "dme"}, "category"}, true},     // another row of its own group
    };
    for (const Case& c : cases) {
        std::unique_ptr<QMimeData> mime(oxleGridDragMimeData(c.payload));
        EXPECT_EQ(gridDropOnto(&row, *mime), c.accepted) << c.payload.itemIds.join(',').toStdString();
    }
    ASSERT_TRUE(runUntil([&] { return !grouping->dropped.isEmpty(); }));
    // Four payloads were tried and just one reached the grouping, so a refused drop leaves no
    // record.
    EXPECT_EQ(grouping->dropped.size(), 1);
    EXPECT_EQ(grouping->dropped.first().first, (QStringList{"lazylib", "dme"}));
    EXPECT_EQ(hoverLabel.value(), std::nullopt);
}

TEST(OxleGridGroupDrop, AHeldPressStartsTheDragAndTheDragEndsClean) {
    auto grouping = std::make_shared<GrCategoryGrouping>("category", true);
    DragHoverLabel hoverLabel;
    QWidget window;
    window.resize(300, 100);
    auto* row = new QWidget(&window);
    row->setGeometry(0, 0, 300, 40);
    window.show();
    // Counts how often the row asks for its keys, which shows when they are read: not on the
    // press, but when the drag starts.
    int asked = 0;
    auto* behaviour = makeOxleGridRowDraggable<GrFakeMod>(row, grouping, "dme", grFactionMods, grFactionMods, [&] {
        ++asked;
        return QStringList{"dme"};
    }, &hoverLabel, nullptr);
    // Set beforehand so that the check after the drag proves the label was cleared, and not merely
    // never filled.
    hoverLabel.set("Faction");

    const QPoint at(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, at, row->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(row, &press);
    EXPECT_EQ(asked, 0);
    // After the hold the drag runs with the keys of that moment; once it ends, dropped or not,
    // the hover label is cleared and the row is drawn as before.
    ASSERT_TRUE(runUntil([&] { return asked > 0 && !behaviour->isDragging(); }));
    EXPECT_EQ(hoverLabel.value(), std::nullopt);
    EXPECT_EQ(row->graphicsEffect(), nullptr);
    // A badge may still exist as a child of the window after the drag, but it must not be left on
    // screen.
    for (const DragFeedbackBadge* badge : window.findChildren<DragFeedbackBadge*>()) EXPECT_FALSE(badge->isVisible());
}

TEST(OxleGridGroupDrop, ThePayloadSurvivesTheMimeRoundTripAndOtherDataIsNoPayload) {
    // The comma and the quotes inside the ids would break a payload that was simply joined and
    // split again, so they must come back unchanged.
    const OxleGridDragData data{{"a", "b,c", "\"d\""}, "category"};
    std::unique_ptr<QMimeData> mime(oxleGridDragMimeData(data));
    EXPECT_EQ(oxleGridDragDataOf(mime.get()), std::optional<OxleGridDragData>(data));
    QMimeData text;
    text.setText("a");
    EXPECT_EQ(oxleGridDragDataOf(&text), std::nullopt);
    // A null pointer is valid input and gives no payload, just like data of another kind.
    EXPECT_EQ(oxleGridDragDataOf(nullptr), std::nullopt);
}

}  // namespace
