#pragma once

#include "halyx/halyx_tools.h"
#include "halyx/nav_order.h"

#include <QWidget>

#include <functional>

class ProviderContainer;
class QAbstractButton;
class QKeyEvent;
class QVariantAnimation;
class QVBoxLayout;

// The page navigation along the left edge: one button per visible page in the user's order
// (with the divider as a line), then the settings page's button at the bottom, which no order
// moves. Buttons are named "tool-<page>", dividers "divider-<visible position>".
class AppSidebar final : public QWidget {
    Q_OBJECT

public:
    // `toggleCollapsed` flips the stored collapsed state; the sidebar follows the setting.
    AppSidebar(ProviderContainer& container, std::function<void(HalyxTools)> changeTab,
               std::function<void()> toggleCollapsed, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(AppSidebar)

    void setCurrentPage(HalyxTools tool);
    HalyxTools currentPage() const { return currentPage_; }
    bool isCollapsed() const { return isCollapsed_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuildNavigation();
    QAbstractButton* makeItem(HalyxTools tool);
    void updateSelection();
    void applyCollapsed(bool collapsed);
    void applyDragMode();

    ProviderContainer& container_;
    std::function<void(HalyxTools)> changeTab_;
    std::function<void()> toggleCollapsed_;
    HalyxTools currentPage_ = HalyxTools::dashboard;
    QVBoxLayout* navLayout_ = nullptr;
    QWidget* navList_ = nullptr;
    QAbstractButton* settingsItem_ = nullptr;
    NavOrderState navState_;
    bool isDebugMode_ = false;
    bool isCollapsed_ = false;
    QAbstractButton* toggleButton_ = nullptr;
    QAbstractButton* doneButton_ = nullptr;
    QWidget* rearrangeBar_ = nullptr;
    QVariantAnimation* widthAnimation_ = nullptr;
};
