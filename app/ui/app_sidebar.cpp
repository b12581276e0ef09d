#include "ui/app_sidebar.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/shell/navigation.h"
#include "l10n/app_localizations.h"
#include "launcher/ui/launcher_button.h"
#include "rules_autofresh/ui/rules_hot_reload_view.h"
#include "toolbar/chatbot_button.h"
#include "toolbar/nav_reorder_menu.h"
#include "toolbar/toolbar_buttons.h"
#include "widgets/controls/theme_line.h"
#include "widgets/controls/toolbar_style.h"
#include "toolbar/top_bars.h"
#include "widgets/tooltip/glitter_background.h"
#include "widgets/layout/clear_layout.h"
#include "widgets/layout/faded_scrollable.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/controls/theme_applier.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDate>
#include <QDrag>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int expandedWidth = 200;
constexpr int collapsedWidth = 56;
constexpr int itemHeight = 40;
// The rules entry's eye sits where the other entries' icons do (their centre lies 28 from the
// left in both widths). The eye fills its 24 where their glyphs leave a margin, so its label
// starts a little further right than theirs, with the same gap after the glyph.
constexpr int rulesEyeLeft = 8;
constexpr int rulesTextIndent = 30;

// What the sidebar shows of the settings: the bars' part, its width and the rules entry's eye.
struct SidebarSettings {
    BarSettings bars;
    bool collapsed = false;
    bool rulesHotReload = false;
    bool operator==(const SidebarSettings&) const = default;
};

SidebarSettings sidebarSettings(const Settings& settings) {
    return {barSettings(settings), settings.isSidebarCollapsed, settings.isRulesHotReloadEnabled};
}

QWidget* makeDivider(ProviderContainer& container, const QString& name, QWidget* parent) {
    auto* divider = ThemeLine::horizontal(
        container,
        [](const ToolbarColors& colors) {
            QColor lineColor = colors.onSurface;
            lineColor.setAlpha(120);
            return lineColor;
        },
        QMargins(16, 8, 16, 8), parent);
    divider->setObjectName(name);
    return divider;
}

// An entry's text and icon colour.
QColor itemForeground(const ToolbarColors& colors, bool selected) {
    if (!selected) return withOpacity(colors.onSurface, 0.8);
    return colors.rainbowAccent ? QColor(rainbowSelectedColor) : colors.primary;
}

constexpr int itemIconSize = 20;

// The collapse button's icon, as it is drawn (the first request) and drawn ahead.
QList<HalyxIconRequest> toggleIconRequests(bool collapsed, const ToolbarColors& colors) {
    return halyxIconRequests(collapsed ? QStringLiteral("menu") : QStringLiteral("menu-open"),
                             withOpacity(colors.onSurface, 0.8), itemIconSize);
}

// A shown widget given a style sheet is polished again with all it holds, even when the sheet
// is the one it has: the entries are restyled on every page change.
void setStyleSheetIfChanged(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

}  // namespace

QString AppSidebar::mimeType() { return QStringLiteral("application/x-halyx-sidebar-position"); }

AppSidebar::AppSidebar(ProviderContainer& container, std::function<void(HalyxTools)> changeTab,
                       std::function<void()> toggleCollapsed, HalyxTools currentPage, QWidget* parent)
    : QWidget(parent), container_(container), changeTab_(std::move(changeTab)),
      toggleCollapsed_(std::move(toggleCollapsed)), currentPage_(currentPage) {
    setObjectName(QStringLiteral("appSidebar"));
    // The entries are made in the stored width and mode at once, not made and then restyled.
    const SidebarSettings initial = sidebarSettings(container_.read(appSettings));
    isCollapsed_ = initial.collapsed;
    isDebugMode_ = initial.bars.debugMode;
    setFixedWidth(expandedWidth);
    widthAnimation_ = new QVariantAnimation(this);
    widthAnimation_->setDuration(200);
    connect(widthAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFixedWidth(value.toInt()); });

    // The rearrange-mode bar along the left edge, beside the content.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Every part is made inside its parent: a widget moved into another is styled again with all
    // that it holds.
    rearrangeBar_ = new QWidget(this);
    rearrangeBar_->setObjectName(QStringLiteral("rearrangeModeBar"));
    rearrangeBar_->setFixedWidth(4);
    rearrangeBar_->setToolTip(appText("shell.sidebar.rearrangeModeOn"_msg));
    MovingTooltip::followToolTip(rearrangeBar_, &container_);
    rearrangeBar_->hide();
    row->addWidget(rearrangeBar_);
    auto* content = new QWidget;
    background_ = new GlitterBackground(content, 0.15, GlitterLocation::sidebar, container_, this);
    followGlitterAppearance(container_, background_);
    row->addWidget(background_, 1);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);

    auto* toggle = new QToolButton(content);
    toggle->setObjectName(QStringLiteral("sidebarToggle"));
    toggle->setAutoRaise(true);
    toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    toggle->setFixedHeight(itemHeight);
    toggle->setIconSize(QSize(20, 20));
    connect(toggle, &QToolButton::clicked, this, [this] {
        if (toggleCollapsed_) toggleCollapsed_();
    });
    toggle->setToolTip(appText("shell.sidebar.collapse"_msg));
    toggle->setAccessibleName(toggle->toolTip());
    MovingTooltip::followToolTip(toggle, &container_);
    toggleButton_ = toggle;
    layout->addWidget(toggle);
    layout->addSpacing(8);

    launchRow_ = new QWidget(content);
    auto* launchLayout = new QHBoxLayout(launchRow_);
    launchLayout->setContentsMargins(0, 0, 0, 0);
    launchLayout->addWidget(new LauncherButton(container_, LauncherButtonConfig::sidebar(), launchRow_));
    layout->addWidget(launchRow_);
    layout->addSpacing(16);

    chatbotSlot_ = new QVBoxLayout;
    chatbotSlot_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(chatbotSlot_);

    // The list fades towards an edge beyond which more items lie.
    auto* scroll = new FadedScrollable(content);
    scroll->setObjectName(QStringLiteral("sidebarNavScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->verticalScrollBar()->setFixedWidth(4);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
    navList_ = new QWidget(scroll->viewport());
    navList_->setObjectName(QStringLiteral("sidebarNavList"));
    // The list's sheet also holds its entries' look, set with the first entry.
    navList_->setAcceptDrops(true);
    navList_->installEventFilter(this);
    navLayout_ = new QVBoxLayout(navList_);
    navLayout_->setContentsMargins(0, 0, 0, 0);
    navLayout_->setSpacing(0);
    scroll->setWidget(navList_);
    layout->addWidget(scroll, 1);

    doneRow_ = new QWidget(content);
    auto* done = new QToolButton(doneRow_);
    done->setObjectName(QStringLiteral("exitRearrangeMode"));
    done->setFixedSize(32, 32);
    done->setToolTip(appText("shell.sidebar.exitRearrangeMode"_msg));
    done->setAccessibleName(done->toolTip());
    MovingTooltip::followToolTip(done, &container_);
    connect(done, &QToolButton::clicked, this, [this] { container_.notifier(navOrderProvider).exitDragMode(); });
    doneButton_ = done;
    auto* doneLayout = new QHBoxLayout(doneRow_);
    doneLayout->setContentsMargins(8, 8, 8, 8);
    doneLayout->addWidget(done, 0, Qt::AlignLeft);
    layout->addWidget(doneRow_);

    // The rules.csv switch and settings stay at the bottom whatever the order.
    auto* rules = new QPushButton(content);
    rules->setObjectName(QStringLiteral("rulesHotReload"));
    rules->setFixedHeight(itemHeight);
    rules->setCursor(Qt::PointingHandCursor);
    // The eye is the entry's icon, where the other entries have theirs in both widths; it
    // watches while it is shown and on. The entry's own text is its label, as theirs is.
    auto* rulesFace = new QHBoxLayout(rules);
    rulesFace->setContentsMargins(rulesEyeLeft, 0, 0, 0);
    rulesFace->addWidget(
        new RulesHotReload(container_, /*showLabel=*/false, RulesHotReloadWatcher::defaultIntervalMillis, rules), 0,
        Qt::AlignLeft | Qt::AlignVCenter);
    rulesFace->addStretch(1);
    connect(rules, &QPushButton::clicked, this, [this] {
        const bool on = container_.read(appSettings).isRulesHotReloadEnabled;
        changeSettings(container_, [on](Settings& s) { s.isRulesHotReloadEnabled = !on; });
    });
    rulesItem_ = rules;
    layout->addWidget(rules);
    layout->addWidget(makeDivider(container_, QStringLiteral("settingsDivider"), content));
    settingsItem_ = makeItem(HalyxTools::settings, content);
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
        settingsSelector<&sidebarSettings>(), this,
        [this](const SidebarSettings& shown) {
            if (shown.collapsed != isCollapsed_) applyCollapsed(shown.collapsed, /*animated=*/navigationBuilt_);
            // The first style comes with the others below.
            if (navigationBuilt_) styleItem(rulesItem_, false);
            if (shown.bars.chatbotShown != showChatbot_) {
                showChatbot_ = shown.bars.chatbotShown;
                clearLayout(chatbotSlot_);
                if (showChatbot_) chatbotSlot_->addWidget(new ChatbotButton(16), 0, Qt::AlignHCenter);
            }
            if (shown.bars.debugMode == isDebugMode_) return;
            isDebugMode_ = shown.bars.debugMode;
            rebuildNavigation();
        },
        /*fireImmediately=*/true);
    navigationBuilt_ = true;
    // The first state is taken as it is: an animation started now would only run its timer.
    applyCollapsed(isCollapsed_, /*animated=*/false);
    bool firstColors = true;
    followThemeColors(container_, this, [this, firstColors]() mutable {
        if (dragPartsStyled_) styleDragParts();
        // The entries were just built with these colours.
        if (std::exchange(firstColors, false)) return;
        // Restyled in place: a drag under way keeps its items.
        styleToggle();
        updateSelection();
        styleItem(rulesItem_, false);
        update();
    });
}

QList<HalyxIconRequest> AppSidebar::iconsAhead(ProviderContainer& container, HalyxTools currentPage) {
    const ToolbarColors colors = toolbarColors(container);
    const SidebarSettings shown = sidebarSettings(container.read(appSettings));
    QList<HalyxIconRequest> requests = toggleIconRequests(shown.collapsed, colors);
    auto addItem = [&](HalyxTools tool) {
        requests += toolIconRequests(tool, itemForeground(colors, tool == currentPage), itemIconSize);
    };
    for (const VisibleNavEntry& visible :
         visibleNavEntries(container.read(navOrderProvider).entries, shown.bars.debugMode)) {
        if (const auto* toolEntry = std::get_if<NavToolEntry>(&visible.entry)) addItem(toolEntry->tool);
    }
    addItem(HalyxTools::settings);
    return requests;
}

void AppSidebar::styleToggle() {
    const HalyxIconRequest icon = toggleIconRequests(isCollapsed_, toolbarColors(container_)).constFirst();
    toggleButton_->setIcon(glyphIcon(icon.name, icon.color, icon.size));
}

void AppSidebar::setDrawBorder(bool drawBorder) {
    drawBorder_ = drawBorder;
    update();
}

void AppSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ToolbarColors colors = toolbarColors(container_);
    painter.fillRect(rect(), colors.surfaceContainer);
    if (drawBorder_) painter.fillRect(QRect(width() - 1, 0, 1, height()), withOpacity(colors.onSurface, 0.12));
}

void AppSidebar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && navState_.isInDragMode) {
        container_.notifier(navOrderProvider).exitDragMode();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AppSidebar::contextMenuEvent(QContextMenuEvent* event) {
    openNavReorderContextMenu(this, event->pos(), container_);
}

void AppSidebar::applyCollapsed(bool collapsed, bool animated) {
    isCollapsed_ = collapsed;
    toggleButton_->setToolTip(appText(collapsed ? "shell.sidebar.expand"_msg : "shell.sidebar.collapse"_msg));
    toggleButton_->setAccessibleName(toggleButton_->toolTip());
    styleToggle();
    auto* launchLayout = static_cast<QHBoxLayout*>(launchRow_->layout());
    launchLayout->setContentsMargins(collapsed ? 0 : 16, 0, 0, 0);
    launchLayout->setAlignment(collapsed ? Qt::AlignHCenter : Qt::AlignLeft);
    widthAnimation_->stop();
    const int shownWidth = collapsed ? collapsedWidth : expandedWidth;
    if (animated) {
        widthAnimation_->setStartValue(width());
        widthAnimation_->setEndValue(shownWidth);
        widthAnimation_->start();
    } else {
        setFixedWidth(shownWidth);
    }
    rebuildNavigation();
    // The bottom entries are not rebuilt with the list.
    styleItem(settingsItem_, currentPage_ == HalyxTools::settings);
    styleItem(rulesItem_, false);
}

void AppSidebar::styleDragParts() {
    dragPartsStyled_ = true;
    const ToolbarColors colors = toolbarColors(container_);
    rearrangeBar_->setStyleSheet(QStringLiteral("background: %1;").arg(colors.success.name(QColor::HexArgb)));
    doneButton_->setIcon(glyphIcon(QStringLiteral("check"), colors.onSuccess, 16));
    doneButton_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 6px; }")
                                   .arg(colors.success.name(QColor::HexArgb)));
}

void AppSidebar::applyDragMode() {
    // Styled the first time they show (most starts never show them), and with each theme after.
    if (navState_.isInDragMode && !dragPartsStyled_) styleDragParts();
    rearrangeBar_->setVisible(navState_.isInDragMode);
    doneRow_->setVisible(navState_.isInDragMode);
}

void AppSidebar::setCurrentPage(HalyxTools tool) {
    // The entries already show it (a click that unchecks the current entry restores its mark itself).
    if (tool == currentPage_) return;
    currentPage_ = tool;
    updateSelection();
}

void AppSidebar::styleItem(QAbstractButton* item, bool selected) {
    const ToolbarColors colors = toolbarColors(container_);
    const QColor foreground = itemForeground(colors, selected);
    const bool isRules = item == rulesItem_;
    const bool rulesOn = isRules && container_.read(appSettings).isRulesHotReloadEnabled;
    QString label;
    QString tooltip;
    QIcon icon;
    if (isRules) {
        // The eye child stands for the icon; the text starts where the others' text does.
        label = QStringLiteral("rules.csv");
        tooltip = rulesHotReloadTooltip(rulesOn);
    } else {
        const HalyxTools tool = HalyxToolsMapper::decode(item->objectName().mid(5));
        label = HalyxToolsUI::label(tool);
        tooltip = HalyxToolsUI::tooltip(tool);
        icon = toolIcon(tool, foreground, itemIconSize);
    }
    // Collapsed, the label is hidden and the tooltip stands for it; a screen reader always has it.
    item->setText(isCollapsed_ ? QString() : label);
    item->setAccessibleName(isRules ? appText("toolbar.rulesHotReload.name"_msg) : label);
    item->setToolTip(isCollapsed_ ? tooltip : QString());
    if (!MovingTooltip::of(item)) MovingTooltip::followToolTip(item, &container_);
    item->setIcon(icon);
    item->setIconSize(QSize(24, 24));
    if (item->parentWidget() != navList_) {
        setStyleSheetIfChanged(item, itemSheet(colors, selected, isRules));
        return;
    }
    // The list's entries not chosen share one sheet, the list's own, which is read once for
    // them all; the chosen one's own sheet overrides it.
    setStyleSheetIfChanged(navList_, QStringLiteral("#sidebarNavList { background: transparent; } ") +
                                         itemSheet(colors, /*selected=*/false, /*isRules=*/false));
    setStyleSheetIfChanged(item, selected ? itemSheet(colors, /*selected=*/true, /*isRules=*/false) : QString());
}

QString AppSidebar::itemSheet(const ToolbarColors& colors, bool selected, bool isRules) const {
    const bool rainbow = colors.rainbowAccent;
    const QColor foreground = itemForeground(colors, selected);
    const QColor background =
        selected ? (rainbow ? withOpacity(QColor(rainbowSelectedBackground), 0.55) : withOpacity(colors.primary, 0.1))
                 : QColor(Qt::transparent);
    const QColor mark = selected ? (rainbow ? QColor(rainbowSelectedMark) : colors.primary) : QColor(Qt::transparent);
    return QStringLiteral(
               "QPushButton { color: %1; background: %2; border: none;"
               " border-left: 3px solid %3; border-radius: 0px; text-align: %4;"
               " padding-left: %5px; padding-right: %6px; font-size: 13px; }"
               " QPushButton:hover { background: %7; }")
        .arg(foreground.name(QColor::HexArgb), background.name(QColor::HexArgb), mark.name(QColor::HexArgb),
             isCollapsed_ ? QStringLiteral("center") : QStringLiteral("left"))
        .arg(isCollapsed_ ? 0 : 13 + (isRules ? rulesTextIndent : 0))
        .arg(isCollapsed_ ? 0 : 13)
        .arg(selected ? background.name(QColor::HexArgb) : withOpacity(colors.onSurface, 0.06).name(QColor::HexArgb));
}

QAbstractButton* AppSidebar::makeItem(HalyxTools tool, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("tool-") + HalyxToolsMapper::encode(tool));
    button->setCheckable(true);
    button->setFlat(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFixedHeight(itemHeight);
    button->setChecked(tool == currentPage_);
    button->setCursor(navState_.isInDragMode && tool != HalyxTools::settings ? Qt::OpenHandCursor
                                                                             : Qt::PointingHandCursor);
    // The bottom entry made before the list is styled with the others once the list is built.
    if (navigationBuilt_) styleItem(button, tool == currentPage_);
    connect(button, &QPushButton::clicked, this, [this, tool] {
        // Keeps the check mark in step with the page actually shown.
        updateSelection();
        if (navState_.isInDragMode && tool != HalyxTools::settings) return;
        if (changeTab_) changeTab_(tool);
    });
    return button;
}

void AppSidebar::rebuildNavigation() {
    if (!navigationBuilt_) return;
    pressedItem_ = nullptr;
    closeRoom();
    visibleWidgets_.clear();
    // A button may be inside its own click: the old ones are deleted later.
    clearLayout(navLayout_);
    visible_ = visibleNavEntries(navState_.entries, isDebugMode_);
    for (int position = 0; position < visible_.size(); ++position) {
        QWidget* widget = nullptr;
        if (const auto* toolEntry = std::get_if<NavToolEntry>(&visible_[position].entry)) {
            widget = makeItem(toolEntry->tool, navList_);
        } else {
            widget = makeDivider(container_, QStringLiteral("divider-") + QString::number(position), navList_);
        }
        if (navState_.isInDragMode) widget->installEventFilter(this);
        navLayout_->addWidget(widget);
        visibleWidgets_.append(widget);
    }
    navLayout_->addStretch(1);
    // The new items were styled for the current page as they were made; only their check marks
    // are left (the entries below the list keep theirs).
    for (QWidget* widget : std::as_const(visibleWidgets_)) {
        if (auto* item = qobject_cast<QAbstractButton*>(widget)) {
            item->setChecked(item->objectName() == QStringLiteral("tool-") + HalyxToolsMapper::encode(currentPage_));
        }
    }
}

void AppSidebar::updateSelection() {
    const QString selectedName = QStringLiteral("tool-") + HalyxToolsMapper::encode(currentPage_);
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (button->objectName().startsWith(QStringLiteral("tool-"))) {
            const bool selected = button->objectName() == selectedName;
            button->setChecked(selected);
            styleItem(button, selected);
        }
    }
}

void AppSidebar::onVisibleReorder(int oldVisible, int newVisible) {
    const auto indexes =
        fullIndexesForVisibleReorder(visible_, static_cast<int>(navState_.entries.size()), oldVisible, newVisible);
    if (!indexes) return;
    container_.notifier(navOrderProvider).reorder(indexes->first, indexes->second);
}

int AppSidebar::visibleGapAt(const QPoint& position) const {
    for (int i = 0; i < visibleWidgets_.size(); ++i) {
        if (position.y() < visibleWidgets_[i]->geometry().center().y()) return i;
    }
    return static_cast<int>(visibleWidgets_.size());
}

void AppSidebar::makeRoomAt(int gap) {
    if (gap == dragRoomGap_) return;
    if (dragRoom_ == nullptr) {
        dragRoom_ = new QWidget(navList_);
        dragRoom_->setObjectName(QStringLiteral("navDragRoom"));
        dragRoom_->setFixedHeight(0);
    } else {
        navLayout_->removeWidget(dragRoom_);
    }
    // The items below the gap slide down as the room opens.
    navLayout_->insertWidget(gap, dragRoom_);
    dragRoomGap_ = gap;
    dragRoom_->show();
    auto* opening = new QVariantAnimation(dragRoom_);
    opening->setStartValue(0);
    opening->setEndValue(itemHeight);
    opening->setDuration(150);
    opening->setEasingCurve(QEasingCurve::OutCubic);
    QWidget* room = dragRoom_;
    connect(opening, &QVariantAnimation::valueChanged, room,
            [room](const QVariant& height) { room->setFixedHeight(height.toInt()); });
    opening->start(QAbstractAnimation::DeleteWhenStopped);
}

void AppSidebar::closeRoom() {
    if (dragRoom_ == nullptr) return;
    navLayout_->removeWidget(dragRoom_);
    dragRoom_->hide();
    dragRoom_->deleteLater();
    dragRoom_ = nullptr;
    dragRoomGap_ = -1;
}

void AppSidebar::startDrag(QWidget* item, int visiblePosition) {
    auto* drag = new QDrag(item);
    auto* mime = new QMimeData;
    mime->setData(mimeType(), QByteArray::number(visiblePosition));
    drag->setMimeData(mime);
    drag->setPixmap(item->grab());
    drag->setHotSpot(item->mapFromGlobal(QCursor::pos()));
    drag->exec(Qt::MoveAction);
    // A drag given up outside the list ends with no drop event.
    closeRoom();
}

bool AppSidebar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == navList_) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (!navState_.isInDragMode || !drag->mimeData()->hasFormat(mimeType())) return false;
            drag->acceptProposedAction();
            if (event->type() == QEvent::DragMove) makeRoomAt(visibleGapAt(drag->position().toPoint()));
            return true;
        }
        case QEvent::DragLeave: closeRoom(); return false;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!navState_.isInDragMode || !drop->mimeData()->hasFormat(mimeType())) return false;
            bool ok = false;
            const int oldVisible = drop->mimeData()->data(mimeType()).toInt(&ok);
            if (!ok) return false;
            drop->acceptProposedAction();
            const int gap = visibleGapAt(drop->position().toPoint());
            closeRoom();
            // Queued: the drop is delivered inside the drag, and reordering rebuilds the list.
            QMetaObject::invokeMethod(
                this, [this, oldVisible, gap] { onVisibleReorder(oldVisible, gap); }, Qt::QueuedConnection);
            return true;
        }
        default: return false;
        }
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    const int position = static_cast<int>(visibleWidgets_.indexOf(widget));
    if (position < 0 || !navState_.isInDragMode) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        pressedItem_ = widget;
        pressPosition_ = static_cast<QMouseEvent*>(event)->position().toPoint();
    } else if (event->type() == QEvent::MouseMove && pressedItem_ == widget) {
        const QPoint moved = static_cast<QMouseEvent*>(event)->position().toPoint() - pressPosition_;
        if (moved.manhattanLength() >= QApplication::startDragDistance()) {
            pressedItem_ = nullptr;
            startDrag(widget, position);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        pressedItem_ = nullptr;
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_app_sidebar.cpp"
