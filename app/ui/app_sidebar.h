#pragma once

#include "halyx/halyx_tools.h"
#include "halyx/shell/nav_order.h"

#include <QWidget>

#include <functional>

class GlitterBackground;
class ProviderContainer;
class QAbstractButton;
class QKeyEvent;
class QVariantAnimation;
class QVBoxLayout;
struct HalyxIconRequest;
struct ToolbarColors;

// The page navigation along the left edge: the collapse button, the launch button, the
// assistant slot, one item per visible page in the user's order (with the divider as a line),
// then the rules.csv switch and the settings page's item at the bottom, which no order moves.
// Items are named "tool-<page>", dividers "divider-<visible position>". In rearrange mode the
// list's items are dragged into a new order.
class AppSidebar final : public QWidget {
    Q_OBJECT

public:
    // `toggleCollapsed` flips the stored collapsed state; the sidebar follows the setting.
    // `drawBorder`: a line along the right edge (the shell leaves it out for rainbow themes).
    // `currentPage`: the page shown, whose item is marked from the start.
    AppSidebar(ProviderContainer& container, std::function<void(HalyxTools)> changeTab,
               std::function<void()> toggleCollapsed, HalyxTools currentPage, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(AppSidebar)

    // The icons a sidebar built now with `currentPage` shown draws first, to be drawn ahead.
    static QList<HalyxIconRequest> iconsAhead(ProviderContainer& container, HalyxTools currentPage);

    void setCurrentPage(HalyxTools tool);
    HalyxTools currentPage() const { return currentPage_; }
    bool isCollapsed() const { return isCollapsed_; }
    void setDrawBorder(bool drawBorder);

    // A finished drag in the list, in visible positions (the gap counted before the item is
    // taken out; the number of visible entries for the end): moves the entry in the full order.
    void onVisibleReorder(int oldVisible, int newVisible);
    // The gap of the list that a drop at `position` (list coordinates) falls into.
    int visibleGapAt(const QPoint& position) const;
    QWidget* navigationList() const { return navList_; }
    // The empty room that opens where a dragged item would land, or null outside a drag.
    QWidget* dragRoom() const { return dragRoom_; }
    GlitterBackground* background() const { return background_; }

    static QString mimeType();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildNavigation();
    // Made inside `parent`: a button with a style sheet of its own that is moved into the window
    // is polished again on the spot.
    QAbstractButton* makeItem(HalyxTools tool, QWidget* parent);
    void styleItem(QAbstractButton* item, bool selected);
    // An entry's style sheet in the colours and the width in force.
    QString itemSheet(const ToolbarColors& colors, bool selected, bool isRules) const;
    void updateSelection();
    void applyCollapsed(bool collapsed, bool animated);
    void styleToggle();
    void applyDragMode();
    // The rearrange mode's bar and done button in the theme in force.
    void styleDragParts();
    void startDrag(QWidget* item, int visiblePosition);
    // Opens the room at a gap of the list (moving it from where it was), or closes it.
    void makeRoomAt(int gap);
    void closeRoom();

    ProviderContainer& container_;
    std::function<void(HalyxTools)> changeTab_;
    std::function<void()> toggleCollapsed_;
    HalyxTools currentPage_ = HalyxTools::dashboard;
    QVBoxLayout* navLayout_ = nullptr;
    QWidget* navList_ = nullptr;
    QAbstractButton* settingsItem_ = nullptr;
    QAbstractButton* rulesItem_ = nullptr;
    QWidget* launchRow_ = nullptr;
    QVBoxLayout* chatbotSlot_ = nullptr;
    NavOrderState navState_;
    QList<VisibleNavEntry> visible_;
    // The list's item widgets, by visible position.
    QList<QWidget*> visibleWidgets_;
    bool isDebugMode_ = false;
    // The listeners' first calls come while the sidebar is built: the list is built once, after them.
    bool navigationBuilt_ = false;
    bool isCollapsed_ = false;
    bool showChatbot_ = false;
    bool drawBorder_ = true;
    QAbstractButton* toggleButton_ = nullptr;
    QWidget* doneRow_ = nullptr;
    QAbstractButton* doneButton_ = nullptr;
    QWidget* rearrangeBar_ = nullptr;
    bool dragPartsStyled_ = false;
    QVariantAnimation* widthAnimation_ = nullptr;
    GlitterBackground* background_ = nullptr;
    QPoint pressPosition_;
    QWidget* pressedItem_ = nullptr;
    QWidget* dragRoom_ = nullptr;
    int dragRoomGap_ = -1;
};
