#include "ui/app_sidebar.h"

#include "halyx/app_settings_notifier.h"
#include "halyx/navigation.h"
#include "l10n/app_localizations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVariantAnimation>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int expandedWidth = 200;
constexpr int collapsedWidth = 56;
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

AppSidebar::AppSidebar(ProviderContainer& container, std::function<void(HalyxTools)> changeTab,
                       std::function<void()> toggleCollapsed, QWidget* parent)
    : QWidget(parent),
      container_(container),
      changeTab_(std::move(changeTab)),
      toggleCollapsed_(std::move(toggleCollapsed)) {
    setObjectName(QStringLiteral("appSidebar"));
    setFixedWidth(expandedWidth);
    widthAnimation_ = new QVariantAnimation(this);
    widthAnimation_->setDuration(200);
    connect(widthAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFixedWidth(value.toInt()); });

    // The rearrange-mode bar along the left edge, beside the content.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    rearrangeBar_ = new QWidget;
    rearrangeBar_->setObjectName(QStringLiteral("rearrangeModeBar"));
    rearrangeBar_->setFixedWidth(4);
    rearrangeBar_->setToolTip(appText("shell.sidebar.rearrangeModeOn"_msg));
    rearrangeBar_->setAutoFillBackground(true);
    QPalette barPalette = rearrangeBar_->palette();
    barPalette.setColor(QPalette::Window, QColor(0xFF00C853));
    rearrangeBar_->setPalette(barPalette);
    rearrangeBar_->hide();
    row->addWidget(rearrangeBar_);
    auto* content = new QWidget;
    row->addWidget(content, 1);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);

    auto* toggle = new QToolButton;
    toggle->setObjectName(QStringLiteral("sidebarToggle"));
    toggle->setAutoRaise(true);
    toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    toggle->setFixedHeight(itemHeight);
    toggle->setText(QStringLiteral("\u2630"));
    connect(toggle, &QToolButton::clicked, this, [this] {
        if (toggleCollapsed_) toggleCollapsed_();
    });
    toggle->setToolTip(appText("shell.sidebar.collapse"_msg));
    toggleButton_ = toggle;
    layout->addWidget(toggle);
    layout->addSpacing(8);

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

    auto* done = new QToolButton;
    done->setObjectName(QStringLiteral("exitRearrangeMode"));
    done->setFixedSize(32, 32);
    done->setText(QStringLiteral("\u2713"));
    done->setToolTip(appText("shell.sidebar.exitRearrangeMode"_msg));
    connect(done, &QToolButton::clicked, this, [this] { container_.notifier(navOrderProvider).exitDragMode(); });
    doneButton_ = done;
    auto* doneRow = new QHBoxLayout;
    doneRow->setContentsMargins(8, 8, 8, 8);
    doneRow->addWidget(done, 0, Qt::AlignLeft);
    layout->addLayout(doneRow);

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
            applyDragMode();
        },
        /*fireImmediately=*/true);
    container_.listen(
        appSettings, this,
        [this](const Settings& settings) {
            if (settings.isSidebarCollapsed != isCollapsed_) applyCollapsed(settings.isSidebarCollapsed);
            if (settings.debugMode == isDebugMode_) return;
            isDebugMode_ = settings.debugMode;
            rebuildNavigation();
        },
        /*fireImmediately=*/true);
    // The first state is taken as it is, without animation.
    widthAnimation_->stop();
    setFixedWidth(isCollapsed_ ? collapsedWidth : expandedWidth);
}

void AppSidebar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && navState_.isInDragMode) {
        container_.notifier(navOrderProvider).exitDragMode();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AppSidebar::applyCollapsed(bool collapsed) {
    isCollapsed_ = collapsed;
    toggleButton_->setToolTip(appText(collapsed ? "shell.sidebar.expand"_msg : "shell.sidebar.collapse"_msg));
    widthAnimation_->stop();
    widthAnimation_->setStartValue(width());
    widthAnimation_->setEndValue(collapsed ? collapsedWidth : expandedWidth);
    widthAnimation_->start();
    rebuildNavigation();
    // The settings entry is not rebuilt with the list.
    settingsItem_->setText(collapsed ? QString() : HalyxToolsUI::label(HalyxTools::settings));
    settingsItem_->setToolTip(collapsed ? HalyxToolsUI::tooltip(HalyxTools::settings) : QString());
}

void AppSidebar::applyDragMode() {
    rearrangeBar_->setVisible(navState_.isInDragMode);
    doneButton_->setVisible(navState_.isInDragMode);
}

void AppSidebar::setCurrentPage(HalyxTools tool) {
    currentPage_ = tool;
    updateSelection();
}

QAbstractButton* AppSidebar::makeItem(HalyxTools tool) {
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("tool-") + HalyxToolsMapper::encode(tool));
    // Collapsed, the label is hidden and the tooltip stands for it.
    button->setText(isCollapsed_ ? QString() : HalyxToolsUI::label(tool));
    button->setToolTip(isCollapsed_ ? HalyxToolsUI::tooltip(tool) : QString());
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFixedHeight(itemHeight);
    button->setCursor(navState_.isInDragMode && tool != HalyxTools::settings ? Qt::OpenHandCursor
                                                                              : Qt::PointingHandCursor);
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
