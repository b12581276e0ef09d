#include "ui/app_shell.h"

#include "halyx/app_settings_notifier.h"
#include "halyx/navigation.h"
#include "halyx/shell_pages.h"
#include "ui/app_sidebar.h"
#include "utils/logging.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QWidget* placeholderPage(HalyxTools tool) {
    auto* label = new QLabel(HalyxToolsUI::tooltip(tool));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The settings notifier's task runs on; its failure is logged rather than lost.
QCoro::Task<> storeDefaultTool(ProviderContainer& container, HalyxTools tool) {
    try {
        auto updating = container.notifier(appSettings).update([tool](const Settings& settings) {
            Settings changed = settings;
            changed.defaultTool = tool;
            return changed;
        });
        co_await updating;
    } catch (...) {
        Fimber::e(QStringLiteral("Error setting default tool: "), std::current_exception());
    }
}

QCoro::Task<> flipSidebarCollapsed(ProviderContainer& container) {
    try {
        auto updating = container.notifier(appSettings).update([](const Settings& settings) {
            Settings changed = settings;
            changed.isSidebarCollapsed = !settings.isSidebarCollapsed;
            return changed;
        });
        co_await updating;
    } catch (...) {
        Fimber::e(QStringLiteral("Couldn't store whether the sidebar is collapsed."), std::current_exception());
    }
}

}  // namespace

AppShell::AppShell(ProviderContainer& container, PageFactory pageFactory, QWidget* parent)
    : QWidget(parent), container_(container), pageFactory_(std::move(pageFactory)) {
    setObjectName(QStringLiteral("appShell"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    sidebar_ = new AppSidebar(
        container_, [this](HalyxTools tool) { changeTab(tool); },
        [this] {
            auto storing = flipSidebarCollapsed(container_);
        });
    layout->addWidget(sidebar_);

    // One slot per page, filled the first time the page is shown and kept from then on.
    pages_ = new QStackedWidget;
    pages_->setObjectName(QStringLiteral("pages"));
    for (std::size_t i = 0; i < shellPageOrder.size(); ++i) {
        auto* slot = new QWidget;
        auto* slotLayout = new QVBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        pages_->addWidget(slot);
    }
    layout->addWidget(pages_, 1);

    HalyxTools first = HalyxTools::dashboard;
    try {
        first = container_.read(appSettings).defaultTool;
    } catch (const std::exception& ex) {
        Fimber::i(QStringLiteral("No default tool found in settings: ") + QString::fromUtf8(ex.what()));
    }
    changeTab(first);

    followNavigationRequests(container_, this, [this](HalyxTools tool) { changeTab(tool); });
}

void AppShell::changeTab(HalyxTools tool) {
    showPage(tool);
    auto storing = storeDefaultTool(container_, currentPage_);
}

void AppShell::showPage(HalyxTools tool) {
    currentPage_ = tool;
    const int index = shellPageIndex(tool);
    QWidget* slot = pages_->widget(index);
    if (slot->layout()->count() == 0) {
        QWidget* page = pageFactory_ ? pageFactory_(tool) : nullptr;
        if (!page) page = placeholderPage(tool);
        page->setObjectName(QStringLiteral("page-") + HalyxToolsMapper::encode(tool));
        slot->layout()->addWidget(page);
    }
    pages_->setCurrentIndex(index);
    sidebar_->setCurrentPage(tool);
}

QWidget* AppShell::pageWidget(HalyxTools tool) const {
    QLayout* slotLayout = pages_->widget(shellPageIndex(tool))->layout();
    return slotLayout->count() > 0 ? slotLayout->itemAt(0)->widget() : nullptr;
}

QWidget* AppShell::currentPageWidget() const {
    return pageWidget(currentPage_);
}
