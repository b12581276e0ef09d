#include "ui/app_sidebar.h"

#include "halyx/app_settings_notifier.h"
#include "halyx/navigation.h"

#include <QFrame>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int expandedWidth = 200;
constexpr int itemHeight = 40;

QFrame* makeDivider(const QString& name) {
    auto* line = new QFrame;
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setContentsMargins(16, 0, 16, 0);
    return line;
}

}  // namespace

AppSidebar::AppSidebar(ProviderContainer& container, std::function<void(HalyxTools)> changeTab, QWidget* parent)
    : QWidget(parent), container_(container), changeTab_(std::move(changeTab)) {
    setObjectName(QStringLiteral("appSidebar"));
    setFixedWidth(expandedWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    navList_ = new QWidget;
    navLayout_ = new QVBoxLayout(navList_);
    navLayout_->setContentsMargins(0, 0, 0, 0);
    navLayout_->setSpacing(0);
    scroll->setWidget(navList_);
    layout->addWidget(scroll, 1);

    // Settings stays at the bottom whatever the order.
    layout->addSpacing(8);
    layout->addWidget(makeDivider(QStringLiteral("settingsDivider")));
    layout->addSpacing(8);
    settingsItem_ = makeItem(HalyxTools::settings);
    layout->addWidget(settingsItem_);

    container_.listen(
        navOrderProvider, this,
        [this](const NavOrderState& state) {
            navState_ = state;
            rebuildNavigation();
        },
        /*fireImmediately=*/true);
    container_.listen(
        appSettings, this,
        [this](const Settings& settings) {
            if (settings.debugMode == isDebugMode_) return;
            isDebugMode_ = settings.debugMode;
            rebuildNavigation();
        },
        /*fireImmediately=*/true);
}

void AppSidebar::setCurrentPage(HalyxTools tool) {
    currentPage_ = tool;
    updateSelection();
}

QAbstractButton* AppSidebar::makeItem(HalyxTools tool) {
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("tool-") + HalyxToolsMapper::encode(tool));
    button->setText(HalyxToolsUI::label(tool));
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFixedHeight(itemHeight);
    button->setCursor(Qt::PointingHandCursor);
    // The label is shown, so the tooltip would only repeat it.
    connect(button, &QToolButton::clicked, this, [this, tool] {
        // Keeps the check mark in step with the page actually shown.
        updateSelection();
        if (navState_.isInDragMode && tool != HalyxTools::settings) return;
        if (changeTab_) changeTab_(tool);
    });
    return button;
}

void AppSidebar::rebuildNavigation() {
    while (QLayoutItem* item = navLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the tree at once, deleted later: a button may be inside its own click.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    const QList<VisibleNavEntry> visible = visibleNavEntries(navState_.entries, isDebugMode_);
    for (int position = 0; position < visible.size(); ++position) {
        if (const auto* toolEntry = std::get_if<NavToolEntry>(&visible[position].entry)) {
            navLayout_->addWidget(makeItem(toolEntry->tool));
        } else {
            navLayout_->addSpacing(8);
            navLayout_->addWidget(makeDivider(QStringLiteral("divider-") + QString::number(position)));
            navLayout_->addSpacing(8);
        }
    }
    navLayout_->addStretch(1);
    updateSelection();
}

void AppSidebar::updateSelection() {
    const QString selectedName = QStringLiteral("tool-") + HalyxToolsMapper::encode(currentPage_);
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (button->objectName().startsWith(QStringLiteral("tool-"))) {
            button->setChecked(button->objectName() == selectedName);
        }
    }
}
