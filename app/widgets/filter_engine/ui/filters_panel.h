#pragma once

// The side panel in which a page shows its filter groups, and the views around it: one card
// per group (chips, a range, a composite group of small fields), the save toggle that switches
// saving on for one group, the button that shows a hidden panel and the active-filter count.
// The cards change their group in place and call the page back; the page saves the group
// (FilterScopeController::maybePersist) and filters its list again.

#include "widgets/filter_engine/filter_group.h"
#include "widgets/filter_engine/filter_scope.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class ProviderContainer;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// A group's card in the panel; the panel hands every card its search text and advanced switch.
class FilterCard : public QFrame {
public:
    using QFrame::QFrame;
    virtual void applyPanelOptions(const QString& searchQuery, bool advancedMode) = 0;

protected:
    // Cards are built before a panel takes them. Shown while it has no parent, a card would be
    // a window of its own, one that takes activation and so closes the popup holding the panel:
    // until it has a parent, a card only remembers whether it is to be shown.
    void setCardVisible(bool visible);
    bool event(QEvent* event) override;

private:
    std::optional<bool> visibleOnceParented_;
};

// The number of active filters on a small accent-coloured pill; nothing at 0.
class ActiveFilterCountPill final : public QLabel {
public:
    explicit ActiveFilterCountPill(int count = 0, QWidget* parent = nullptr);
    void setCount(int count);
    int count() const { return count_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_ = 0;
};

// In place of a hidden panel: a filter icon with the count pill over its top right corner.
class CollapsedFilterButton final : public QToolButton {
public:
    CollapsedFilterButton(std::function<void()> onPressed, int activeCount, QWidget* parent = nullptr);
    void setActiveCount(int count);
    ActiveFilterCountPill* countPill() const { return pill_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ActiveFilterCountPill* pill_ = nullptr;
};

// Whether one group is saved: the settings hold an entry under its key. Clicking switches it.
class FilterGridPersistButton final : public QToolButton {
public:
    FilterGridPersistButton(FilterScope scope, QString groupId, std::function<Json()> currentSelections,
                            ProviderContainer* container, QWidget* parent = nullptr);
    bool isSaved() const { return saved_; }

private:
    void showState();

    FilterScope scope_;
    QString groupId_;
    std::function<Json()> currentSelections_;
    ProviderContainer* container_ = nullptr;
    bool saved_ = false;
};

class FiltersPanel final : public QFrame {
public:
    static constexpr int searchDelayMs = 150;

    struct Options {
        std::function<void()> onHide;
        int activeCount = 0;
        bool showClearAll = false;
        std::function<void()> onClearAll;
        int width = 300;
        bool showSearch = true;
        bool advancedMode = false;
        // Given: the "Advanced" check box is shown and reports here.
        std::function<void(bool)> onAdvancedModeChanged;
    };

    explicit FiltersPanel(Options options, QWidget* parent = nullptr);

    // The group cards, in order; the panel owns them.
    void setCards(const QList<FilterCard*>& cards);
    void setActiveCount(int count, bool showClearAll);
    void setAdvancedMode(bool advanced);

    bool advancedMode() const { return options_.advancedMode; }
    QString searchQuery() const { return searchQuery_; }
    // How many times the search text was taken over (once per pause in typing).
    int searchUpdates() const { return searchUpdates_; }
    QLineEdit* searchBox() const { return search_; }
    QToolButton* clearAllButton() const { return clearAll_; }
    QWidget* titleArea() const { return title_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QList<FilterCard*> cards() const { return cards_; }

private:
    void takeSearch(const QString& query);

    Options options_;
    QWidget* title_ = nullptr;
    ActiveFilterCountPill* count_ = nullptr;
    QToolButton* clearAll_ = nullptr;
    QAction* searchIcon_ = nullptr;
    QAction* clearSearchAction_ = nullptr;
    QLineEdit* search_ = nullptr;
    QCheckBox* advanced_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QList<FilterCard*> cards_;
    QTimer searchTimer_;
    QString searchQuery_;
    int searchUpdates_ = 0;
};

// ---- The cards ------------------------------------------------------------------------------

// What a chip card needs of its group, whatever the item type.
struct ChipCardModel {
    QString groupId;
    QString name;
    // The values on offer, in chip order, and their counts when shown.
    QStringList values;
    QHash<QString, int> counts;
    bool showCounts = false;
    bool collapsedByDefault = false;
    std::function<QString(const QString&)> displayName;
    std::function<ChipSelections()> selections;
    std::function<ChipLogicMode()> logicMode;
    std::function<void(ChipLogicMode)> setLogicMode;
    std::function<Json()> serialize;
    // Replaces the group's selections and lets the page filter again.
    std::function<void(ChipSelections)> onSelectionsChanged;
};

class ChipFlowView;

// A chip group's card: one chip per value with three states, include only one value with
// Shift, include, exclude or clear all (only what the panel search shows, unless Shift is
// held), the any/all switch, folding and the save toggle.
class GridFilterWidget final : public FilterCard {
public:
    GridFilterWidget(ChipCardModel model, FilterScope scope, ProviderContainer* container, QWidget* parent = nullptr);

    void applyPanelOptions(const QString& searchQuery, bool advancedMode) override;

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    const QStringList& visibleValues() const { return visible_; }
    ChipFlowView* chips() const { return chips_; }
    QToolButton* includeAllButton() const { return includeAll_; }
    QToolButton* excludeAllButton() const { return excludeAll_; }
    QToolButton* clearButton() const { return clear_; }
    QToolButton* logicButton() const { return logic_; }
    QWidget* header() const { return header_; }
    QLabel* summary() const { return summary_; }

    // A click on the chip of `value`, as the chip view reports it.
    void clickChip(const QString& value, bool shift);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void emitSelections(const ChipSelections& next);
    void setAll(std::optional<bool> state);
    void refresh();

    ChipCardModel model_;
    FilterScope scope_;
    ProviderContainer* container_ = nullptr;
    bool expanded_ = true;
    bool advanced_ = false;
    QString query_;
    QStringList visible_;
    QWidget* header_ = nullptr;
    QLabel* title_ = nullptr;
    QToolButton* logic_ = nullptr;
    QToolButton* includeAll_ = nullptr;
    QToolButton* excludeAll_ = nullptr;
    QToolButton* clear_ = nullptr;
    QLabel* summary_ = nullptr;
    ChipFlowView* chips_ = nullptr;
};

// The chips of one card, laid out in lines and painted only where they are in view: a group
// may hold a value for each of a thousand mods.
class ChipFlowView final : public QWidget {
public:
    explicit ChipFlowView(QWidget* parent = nullptr);

    struct Chip {
        QString value;
        QString label;
        std::optional<int> count;
    };
    void setChips(QList<Chip> chips, std::function<ChipState(const QString&)> stateOf);
    void setOnClick(std::function<void(const QString&, bool shift)> onClick) { onClick_ = std::move(onClick); }
    // The chip's place, for tests and clicks; an empty rectangle when it is not shown.
    QRect chipRect(const QString& value) const;
    int chipCount() const { return int(chips_.size()); }
    // How many chips the last paint drew.
    int lastPaintedChips() const { return lastPainted_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void measureChips();
    void layOut(int width) const;
    int chipAt(const QPoint& point) const;

    QList<Chip> chips_;
    QList<int> widths_;
    std::function<ChipState(const QString&)> stateOf_;
    std::function<void(const QString&, bool)> onClick_;
    mutable QList<QRect> rects_;
    mutable int laidOutWidth_ = -1;
    mutable int laidOutHeight_ = 0;
    int lastPainted_ = 0;
};

// What a range card needs of its group.
struct RangeCardModel {
    QString groupId;
    QString name;
    std::function<std::vector<double>()> stops;
    std::function<bool()> hasData;
    std::function<bool()> isActive;
    std::function<double()> currentMin;
    std::function<double()> currentMax;
    std::function<double()> dataMax;
    std::function<int(double)> stopIndexFor;
    std::function<void(double, double)> setRange;
    std::function<void()> clear;
    std::function<Json()> serialize;
    std::function<void()> onChanged;
};

class RangeSlider;

// A range group's card: a two-handle slider over the values the list holds, snapping to them.
class RangeFilterWidget final : public FilterCard {
public:
    RangeFilterWidget(RangeCardModel model, FilterScope scope, ProviderContainer* container, QWidget* parent = nullptr);

    void applyPanelOptions(const QString& searchQuery, bool advancedMode) override;
    // Reads the group again (after the page changed it).
    void refresh();

    QString rangeText() const;
    RangeSlider* slider() const { return slider_; }
    QToolButton* resetButton() const { return reset_; }

private:
    RangeCardModel model_;
    QString query_;
    std::optional<std::pair<int, int>> dragValues_;
    QLabel* rangeLabel_ = nullptr;
    QToolButton* reset_ = nullptr;
    RangeSlider* slider_ = nullptr;
};

// Two handles over whole positions 0..count-1; never takes the focus.
class RangeSlider final : public QWidget {
public:
    explicit RangeSlider(QWidget* parent = nullptr);
    void setPositions(int count, int low, int high);
    int low() const { return low_; }
    int high() const { return high_; }
    std::function<void(int, int)> onDragged;
    std::function<void(int, int)> onReleased;

    QSize sizeHint() const override { return {160, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double xOf(int position) const;
    int positionAt(double x) const;

    int count_ = 0;
    int low_ = 0;
    int high_ = 0;
    int dragging_ = -1;
};

// One row of a composite card.
struct CompositeRowModel {
    enum class Kind { check, choice } kind = Kind::check;
    QString label;
    // A check box row.
    std::function<bool()> value;
    std::function<void(bool)> setValue;
    std::optional<QString> tooltip;
    std::function<int()> badgeCount;
    FilterViewHook labelSuffix;
    // A drop-down row: its entries (the first may select nothing), the current one and
    // whether it is drawn in the accent colour.
    QStringList entries;
    QList<std::optional<QString>> entryTooltips;
    QList<QVariant> entryIcons;
    std::function<int()> currentEntry;
    std::function<void(int)> chooseEntry;
    std::function<bool()> accented;
};

class CompositeFilterCard final : public FilterCard {
public:
    CompositeFilterCard(QString groupId, QString name, QStringList fieldLabels, QList<CompositeRowModel> rows,
                        std::function<Json()> serialize, std::function<void()> onChanged, FilterScope scope,
                        ProviderContainer* container, QWidget* parent = nullptr);

    void applyPanelOptions(const QString& searchQuery, bool advancedMode) override;

private:
    QString name_;
    QStringList fieldLabels_;
};

// Formats a range bound: whole numbers without decimals, others with one.
QString formatRangeNumber(double value);
