#pragma once

#include "halyx/halyx_tools.h"

#include <QWidget>

#include <functional>

class AppSidebar;
class ProviderContainer;
class QStackedWidget;

// The one screen of the application: the fifteen pages, one shown at a time, beside the
// sidebar. The page shown is stored as the settings' defaultTool, the page of the next start.
class AppShell final : public QWidget {
    Q_OBJECT

public:
    // Builds the widget of a page the first time it is shown.
    using PageFactory = std::function<QWidget*(HalyxTools)>;

    // No factory: each page is a placeholder with the page's name.
    explicit AppShell(ProviderContainer& container, PageFactory pageFactory = {}, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(AppShell)

    HalyxTools currentPage() const { return currentPage_; }
    // Shows the page and stores it as defaultTool.
    void changeTab(HalyxTools tool);

    // The page's widget, once it has been shown; null before.
    QWidget* pageWidget(HalyxTools tool) const;
    QWidget* currentPageWidget() const;
    AppSidebar* sidebar() const { return sidebar_; }

private:
    void showPage(HalyxTools tool);

    ProviderContainer& container_;
    PageFactory pageFactory_;
    HalyxTools currentPage_ = HalyxTools::dashboard;
    QStackedWidget* pages_ = nullptr;
    AppSidebar* sidebar_ = nullptr;
};
