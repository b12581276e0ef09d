#pragma once

#include "halyx/halyx_tools.h"

#include <QWidget>

#include <functional>

class AppSidebar;
class DragDropHandler;
class LazyIndexedStack;
class CompactTopBar;
class FullTopBar;
class ProviderContainer;
class ToastDisplayer;
class StripScrollController;

// The one screen of the application: the fifteen pages, one shown at a time, framed either by
// the sidebar with the compact top bar (sidebar layout) or by the full top bar (top-toolbar
// layout), as the settings' useTopToolbar says. The page shown is stored as the settings'
// defaultTool, the page of the next start. Pages keep their state across layout switches.
class AppShell final : public QWidget {
    Q_OBJECT

public:
    // Builds the widget of a page the first time it is shown; where it gives none, the page
    // comes from the page table (ui/page_table.h).
    using PageFactory = std::function<QWidget*(HalyxTools)>;

    explicit AppShell(ProviderContainer& container, PageFactory pageFactory = {}, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(AppShell)

    // Starts drawing, on a worker, the icons a shell built now would draw first (the bars' in
    // the theme in force), so that the shell built a little later finds them drawn.
    static void drawIconsAhead(ProviderContainer& container);
    // The page a shell built now opens on: the stored one, else the dashboard.
    static HalyxTools storedDefaultTool(ProviderContainer& container);

    HalyxTools currentPage() const { return currentPage_; }
    // Shows the page and stores it as defaultTool.
    void changeTab(HalyxTools tool);
    // Widgets take their texts when they are built: after a change of language the bars and
    // the shown page are built again, the other pages when next shown.
    void rebuildForNewLanguage();

    // The page's widget, once it has been shown; null before.
    QWidget* pageWidget(HalyxTools tool) const;
    QWidget* currentPageWidget() const;
    bool usesTopToolbar() const { return usesTopToolbar_; }
    // The bars of the layout in use; null for the other layout's.
    AppSidebar* sidebar() const { return sidebar_; }
    CompactTopBar* compactTopBar() const { return compactTopBar_; }
    FullTopBar* fullTopBar() const { return fullTopBar_; }
    // What takes drops onto the pages, and the toast area over them.
    DragDropHandler* dropHandler() const { return dropHandler_; }
    ToastDisplayer* toastDisplayer() const { return toasts_; }
    // The horizontal scroll position of the top bars' strips, handed to either bar.
    StripScrollController* scrollController() const { return scrollController_; }

private:
    void showPage(HalyxTools tool);
    void buildLayout(bool useTopToolbar);

    ProviderContainer& container_;
    PageFactory pageFactory_;
    HalyxTools currentPage_ = HalyxTools::dashboard;
    bool usesTopToolbar_ = false;
    QWidget* body_ = nullptr;
    LazyIndexedStack* pages_ = nullptr;
    QWidget* frame_ = nullptr;
    AppSidebar* sidebar_ = nullptr;
    CompactTopBar* compactTopBar_ = nullptr;
    FullTopBar* fullTopBar_ = nullptr;
    DragDropHandler* dropHandler_ = nullptr;
    ToastDisplayer* toasts_ = nullptr;
    StripScrollController* scrollController_ = nullptr;
};
