#pragma once

#include "halyx/halyx_tools.h"
#include "halyx/nav_order.h"

#include <QWidget>

#include <functional>

class ProviderContainer;
class QAbstractButton;
class QVBoxLayout;

// The page navigation along the left edge: one button per visible page in the user's order
// (with the divider as a line), then the settings page's button at the bottom, which no order
// moves. Buttons are named "tool-<page>", dividers "divider-<visible position>".
class AppSidebar final : public QWidget {
    Q_OBJECT

public:
    AppSidebar(ProviderContainer& container, std::function<void(HalyxTools)> changeTab, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(AppSidebar)

    void setCurrentPage(HalyxTools tool);
    HalyxTools currentPage() const { return currentPage_; }

private:
    void rebuildNavigation();
    QAbstractButton* makeItem(HalyxTools tool);
    void updateSelection();

    ProviderContainer& container_;
    std::function<void(HalyxTools)> changeTab_;
    HalyxTools currentPage_ = HalyxTools::dashboard;
    QVBoxLayout* navLayout_ = nullptr;
    QWidget* navList_ = nullptr;
    QAbstractButton* settingsItem_ = nullptr;
    NavOrderState navState_;
    bool isDebugMode_ = false;
};
