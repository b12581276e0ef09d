#pragma once

// The tips page: the mods' loading-screen tips as cards, searched, filtered and grouped, with
// hiding and restoring of the selection. Everything it does goes through TipsPageController.
// The cards are built only while they lie in view, so thousands of tips cost a screenful.

#include "tips/tips_page_controller.h"

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <map>
#include <vector>

class ProviderContainer;
class HalyxToolbarCheckboxButton;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TipCardView;
class ViewerSearchBox;
class ViewerToolbar;

// The scrolling body: section headers and cards placed by a layout worked out from the tips'
// text heights, with widgets only for what is in view.
class TipsGridView final : public QScrollArea {
    Q_OBJECT

public:
    TipsGridView(ProviderContainer& container, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(TipsGridView)

    // Shows the state: laid out again when the tips or the grouping changed, else the built
    // cards take the new selection.
    void showState(const TipsPageState& state, const std::vector<std::pair<Mod, QList<ModTip>>>& groups);
    // The cards built now, in layout order.
    QList<TipCardView*> builtCards() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Item {
        // A section header when `mod` is set, else a card.
        std::optional<Mod> mod;
        QList<ModTip> sectionTips;
        ModTip tip;
        QRect geometry;
    };
    void layoutItems();
    void syncToView();
    QWidget* buildItem(const Item& item);
    static QString cardKey(const ModTip& tip, bool hidden, bool showMod);

    ProviderContainer& container_;
    QWidget* content_ = nullptr;
    std::vector<Item> items_;
    bool grouped_ = false;
    TipsPageState state_;
    int laidOutWidth_ = -1;
    std::map<int, QWidget*> built_;
    // Cards of the previous layout, taken again where the same tip shows the same way.
    QHash<QString, QWidget*> spare_;
    QHash<QString, int> heightCache_;
};

class TipsPage final : public QWidget {
    Q_OBJECT

public:
    explicit TipsPage(ProviderContainer& container, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(TipsPage)

    ViewerToolbar* toolbar() const { return toolbar_; }
    ViewerSearchBox* searchBox() const { return search_; }
    QToolButton* groupingButton() const { return grouping_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    QPushButton* hideButton() const { return hide_; }
    HalyxToolbarCheckboxButton* enabledOnlyToggle() const { return enabledOnly_; }
    HalyxToolbarCheckboxButton* showHiddenToggle() const { return showHidden_; }
    QToolButton* aboutButton() const { return about_; }
    TipsGridView* grid() const { return grid_; }
    // The centred text in place of the grid (an error, no tips); empty while the grid shows.
    QString messageText() const;
    void showAboutDialog();
    void recolourIcons();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showState(const TipsPageState& state);
    void chooseGrouping();

    ProviderContainer& container_;
    ViewerToolbar* toolbar_ = nullptr;
    ViewerSearchBox* search_ = nullptr;
    QToolButton* grouping_ = nullptr;
    QToolButton* about_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QPushButton* hide_ = nullptr;
    bool unhideShown_ = false;
    HalyxToolbarCheckboxButton* enabledOnly_ = nullptr;
    HalyxToolbarCheckboxButton* showHidden_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* spinner_ = nullptr;
    TipsGridView* grid_ = nullptr;
    QStringList shownFailure_;
};

QWidget* createTipsPage(ProviderContainer& container);
