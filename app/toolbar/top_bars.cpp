/*
 * Builds the two top bars: the full one with its navigation entries, and the compact one, which is
 * a brand header and a strip of buttons. The full bar caches the navigation order, two settings
 * and the current page, and rebuilds its entries from them whenever one changes or the theme does.
 * A click leaves through changeTab_, and the selection moves once setCurrentPage is called. In
 * rearrange mode each entry sits in a wrapper that carries its index through a drag; the drop goes
 * to the order's notifier, and the new order returns through the listener. The right-hand strips
 * keep their scroll position in a controller that can be passed in from outside.
 */
#include "toolbar/top_bars.h"

#include "launcher/ui/launcher_button.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/shell/navigation.h"
#include "themes/theme_manager.h"
#include "l10n/app_localizations.h"
#include "toolbar/activity_icon_button.h"
#include "toolbar/chatbot_button.h"
#include "toolbar/nav_reorder_menu.h"
#include "toolbar/tab_button.h"
#include "toolbar/toolbar_buttons.h"
#include "widgets/controls/theme_line.h"
#include "widgets/controls/toolbar_style.h"
#include "widgets/tooltip/glitter_background.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/layout/clear_layout.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QDate>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

// A 1-wide line in a colour of the theme in force.
QWidget* verticalLine(ProviderContainer& container, std::function<QColor(const ToolbarColors&)> color, int height,
                      int before, int after, QWidget* parent = nullptr) {
    // The holder carries the margins, so the 1-wide line keeps its fixed size: margins of 4 and 8
    // take 13 pixels in the row.
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(before, 0, after, 0);
    auto* line = new QWidget(holder);
    line->setObjectName(QStringLiteral("verticalLine"));
    line->setFixedSize(1, height);
    followThemeColors(container, line, [&container, line, color = std::move(color)] {
        // HexArgb keeps the alpha of the faded colours; the default name() would drop it and draw
        // the line opaque.
        line->setStyleSheet(
            QStringLiteral("background: %1;").arg(color(toolbarColors(container)).name(QColor::HexArgb)));
    });
    layout->addWidget(line, 0, Qt::AlignVCenter);
    return holder;
}

QColor fadedOnSurface(const ToolbarColors& colors, double opacity) { return withOpacity(colors.onSurface, opacity); }

// The bar's own widget over the animated background.
// The bar's content, made on the animated background it lies on, which is made inside the bar:
// a subtree moved into the window is styled again whole, so nothing of the bar is moved in.
QWidget* contentOnBackground(ProviderContainer& container, QWidget* bar, GlitterBackground*& background) {
    auto* outer = new QVBoxLayout(bar);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Handed back through the reference for the bar to keep, while the bar owns it as its parent.
    // The caller lays its row on the returned content, not on the bar itself.
    background = new GlitterBackground(nullptr, 0.25, GlitterLocation::toolbar, container, bar);
    followGlitterAppearance(container, background);
    outer->addWidget(background);
    auto* content = new QWidget(background);
    background->setContent(content);
    return content;
}

}  // namespace

// The forced setting wins whatever the date is. The other one counts on 1 April 2026 alone: with
// it on, 2 April gives false. An unset value counts as false in both.
bool isChatbotShown(const Settings& settings, const QDate& today) {
    if (settings.forceShowAprilFools2026.value_or(false)) return true;
    return settings.showAprilFools2026.value_or(false) && today == QDate(2026, 4, 1);
}

// The part of the settings the full bar listens to. The date is read at each evaluation and is not
// itself watched.
BarSettings barSettings(const Settings& settings) {
    return {settings.debugMode, isChatbotShown(settings, QDate::currentDate())};
}

// ---- Strip -----------------------------------------------------------------------------------

void StripScrollController::jumpTo(int offsetFromEnd) {
    // Clamped before the comparison, so a negative offset while already at 0 emits nothing.
    offsetFromEnd = std::max(offsetFromEnd, 0);
    // Stops the echo between strip and controller: a scroll sets the offset, the signal makes the
    // strip apply it, and the same offset coming back ends here.
    if (offsetFromEnd == offsetFromEnd_) return;
    offsetFromEnd_ = offsetFromEnd;
    emit offsetChanged(offsetFromEnd_);
}

// Without a controller the strip makes its own, and the scroll position goes when the strip does.
// One passed in keeps the position for a strip built later, which applies it at the end of this
// constructor.
RightAlignedStrip::RightAlignedStrip(StripScrollController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller != nullptr ? controller : new StripScrollController(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Lets the content grow to the viewport's width, which gives the leading stretch room to push
    // the buttons to the right. When they need more than that width, the strip scrolls.
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->horizontalScrollBar()->setFixedHeight(4);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* content = new QWidget(scroll_->viewport());
    content_ = content;
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
    content->setObjectName(QStringLiteral("stripContent"));
    content->setStyleSheet(QStringLiteral("#stripContent { background: transparent; }"));
    row_ = new QHBoxLayout(content);
    row_->setContentsMargins(0, 0, 8, 0);
    row_->setSpacing(2);
    // Comes before any button, so whatever addWidget appends lands to the right of it.
    row_->addStretch(1);
    scroll_->setWidget(content);
    layout->addWidget(scroll_);
    // Scrolled from the right: the position is kept as the distance from the right end, so
    // the right end stays in view as the strip grows or shrinks.
    QScrollBar* bar = scroll_->horizontalScrollBar();
    // With the bar at its maximum of 300 and the range growing to 340, the value alone would stay
    // at 300 and leave the right end out of view; applying offset 0 again moves it to 340.
    connect(bar, &QScrollBar::rangeChanged, this, [this](int, int) { applyOffset(); });
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // Only scrolling that did not come from applyOffset is stored. Otherwise a strip that
        // briefly has too little range would overwrite the remembered offset with the smaller one
        // it could reach.
        if (!applying_ && controller_) controller_->jumpTo(bar->maximum() - value);
    });
    connect(controller_, &StripScrollController::offsetChanged, this, [this](int) { applyOffset(); });
    applyOffset();
}

void RightAlignedStrip::addWidget(QWidget* widget) { row_->addWidget(widget, 0, Qt::AlignVCenter); }

// Turns the distance from the right end into a scroll bar value. With a maximum of 300, offset 50
// gives 250; with a maximum of 30 it gives 0, while the controller still holds 50 for when the
// range grows again.
void RightAlignedStrip::applyOffset() {
    QScrollBar* bar = scroll_->horizontalScrollBar();
    const int offset = controller_ ? controller_->offsetFromEnd() : 0;
    applying_ = true;
    bar->setValue(std::max(bar->minimum(), bar->maximum() - offset));
    applying_ = false;
}

// Puts the position back at the new width. If the range changes later, as the scroll area lays
// itself out, rangeChanged applies it once more.
void RightAlignedStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyOffset();
}

// ---- Dragging --------------------------------------------------------------------------------

QString NavDragWrapper::mimeType() { return QStringLiteral("application/x-halyx-nav-index"); }

// The index is the entry's position in the whole navigation order, hidden tools included, not its
// place on screen. The layout takes the item over as a child of the wrapper.
NavDragWrapper::NavDragWrapper(int index, QWidget* item, std::function<void(int, int)> onDrop, QWidget* parent)
    : QWidget(parent), index_(index), onDrop_(std::move(onDrop)) {
    setObjectName(QStringLiteral("navDrag-") + QString::number(index));
    setAcceptDrops(true);
    setCursor(Qt::OpenHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(item);
    // The item itself takes no clicks: presses reach the wrapper, which drags.
    item->setAttribute(Qt::WA_TransparentForMouseEvents);
    holdTimer_ = new QTimer(this);
    holdTimer_->setSingleShot(true);
    // A press has to be held for 150 ms before the drag starts; releasing earlier stops the timer
    // and nothing moves.
    holdTimer_->setInterval(150);
    connect(holdTimer_, &QTimer::timeout, this, &NavDragWrapper::startDrag);
}

void NavDragWrapper::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) holdTimer_->start();
    QWidget::mousePressEvent(event);
}

void NavDragWrapper::mouseReleaseEvent(QMouseEvent* event) {
    holdTimer_->stop();
    QWidget::mouseReleaseEvent(event);
}

// Runs when the hold timer fires, with the button still down. The index travels as decimal text, 3
// as "3", and dropEvent of the receiving wrapper parses it back.
void NavDragWrapper::startDrag() {
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(mimeType(), QByteArray::number(index_));
    drag->setMimeData(mime);
    // Taken before the opacity effect below is set, or the copy would be faded twice.
    QPixmap copy = grab();
    {
        // The copy under the pointer at 70 %.
        QPixmap faded(copy.size());
        // copy.size() counts device pixels. Without the same ratio here, a copy grabbed at ratio 2
        // would be drawn at half size in one corner.
        faded.setDevicePixelRatio(copy.devicePixelRatio());
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(0.7);
        painter.drawPixmap(0, 0, copy);
        painter.end();
        drag->setPixmap(faded);
    }
    // Keeps the copy at the point where the pointer holds the entry, instead of hanging it from
    // its top left corner.
    drag->setHotSpot(mapFromGlobal(QCursor::pos()));
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.3);
    setGraphicsEffect(effect);
    // Returns when the drag has ended, so the entry left in the bar stays at 30 % for as long as
    // the drag lasts. Events, the drop among them, are handled inside this call.
    drag->exec(Qt::MoveAction);
    // Removes the effect, which Qt deletes along with it.
    setGraphicsEffect(nullptr);
}

// Accepting here is what lets the drop arrive. Drags of other kinds are left alone and light
// nothing up. The dragged entry accepts itself too; dropNavEntry then ignores a drop onto its own
// place.
void NavDragWrapper::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasFormat(mimeType())) return;
    event->acceptProposedAction();
    highlighted_ = true;
    update();
}

void NavDragWrapper::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    highlighted_ = false;
    update();
}

void NavDragWrapper::dropEvent(QDropEvent* event) {
    // A drop comes instead of a leave event, so the highlight has to be cleared here as well, and
    // before the checks that may return early.
    highlighted_ = false;
    update();
    if (!event->mimeData()->hasFormat(mimeType())) return;
    bool ok = false;
    // Data that does not parse as a number is refused without calling onDrop_, so it cannot pass
    // as index 0.
    const int source = event->mimeData()->data(mimeType()).toInt(&ok);
    if (!ok) return;
    event->acceptProposedAction();
    if (onDrop_) onDrop_(source, index_);
}

// A parent paints before its children, so the highlight lies behind the entry.
void NavDragWrapper::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!highlighted_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(QApplication::palette().color(QPalette::Highlight), 0.2));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

// Dropping an entry on one further right puts it after that one, and on one further left before
// it, so the entry takes the target's place either way. Entry 1 dropped on 3 calls reorder(1, 4);
// entry 3 dropped on 1 calls reorder(3, 1).
void dropNavEntry(ProviderContainer& container, int source, int target) {
    if (source == target) return;
    container.notifier(navOrderProvider).reorder(source, source < target ? target + 1 : target);
}

// ---- Full top bar ----------------------------------------------------------------------------

FullTopBar::FullTopBar(ProviderContainer& container, std::function<void(HalyxTools)> changeTab, QWidget* parent,
                       StripScrollController* scrollController)
    : QWidget(parent), container_(container), changeTab_(std::move(changeTab)) {
    setObjectName(QStringLiteral("fullTopBar"));
    setFixedHeight(56);
    // Key events go to the widget with focus, so a click on the bar is what lets keyPressEvent see
    // Escape.
    setFocusPolicy(Qt::ClickFocus);

    QWidget* content = contentOnBackground(container_, this, background_);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new AppBrandHeader(container_, /*compact=*/false, content));
    // Made inside their parent, as the buttons below: a widget moved in is styled again whole.
    row->addWidget(new LauncherButton(container_, LauncherButtonConfig::topBar(), content), 0, Qt::AlignVCenter);
    row->addSpacing(8);

    // The entries have an area and layout of their own, so a rebuild clears them without touching
    // the rest of the row.
    navArea_ = new QWidget(content);
    navArea_->setObjectName(QStringLiteral("navigationArea"));
    navArea_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(navArea_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { openNavReorderContextMenu(navArea_, at, container_); });
    navLayout_ = new QHBoxLayout(navArea_);
    navLayout_->setContentsMargins(0, 0, 0, 0);
    navLayout_->setSpacing(2);
    row->addWidget(navArea_);

    auto* done = new QToolButton(content);
    done->setObjectName(QStringLiteral("exitRearrangeMode"));
    done->setFixedSize(32, 32);
    done->setIconSize(QSize(18, 18));
    done->setToolTip(appText("toolbar.exitRearrangeMode"_msg));
    done->setAccessibleName(done->toolTip());
    MovingTooltip::followToolTip(done);
    connect(done, &QToolButton::clicked, this, [this] { container_.notifier(navOrderProvider).exitDragMode(); });
    // Gets its icon and colours from styleDragParts when rearrange mode first shows it.
    doneButton_ = done;
    row->addWidget(done, 0, Qt::AlignVCenter);

    row->addWidget(verticalLine(
        container_, [](const ToolbarColors& c) { return fadedOnSurface(c, 0.6); }, 24, 4, 8, content));
    // Built inside their parent: a button that shows itself while it has none would first be
    // mapped as a window of its own.
    row->addWidget(new DebugToolbarButton(container_, content));
    row->addWidget(new GameFolderButton(container_, content));
    row->addWidget(new LogFileButton(container_, content));
    row->addWidget(new BugReportButton(container_, content));
    row->addWidget(new ToolbarLayoutToggle(container_, content));
    row->addWidget(new ActivityIconButton(container_, content));
    settingsButton_ = new SettingsNavButton(
        container_,
        [this](HalyxTools tool) {
            if (changeTab_) changeTab_(tool);
        },
        content);
    row->addWidget(settingsButton_);
    row->addWidget(verticalLine(
        container_, [](const ToolbarColors& c) { return fadedOnSurface(c, 0.4); }, 36, 4, 8, content));

    auto* strip = new RightAlignedStrip(scrollController, content);
    strip_ = strip;
    strip->setObjectName(QStringLiteral("fullTopBarStrip"));
    QWidget* inStrip = strip->content();
    strip->addWidget(new FilePermissionShield(container_, inStrip));
    strip->addWidget(new AdminPermissionShield(container_, inStrip));
    strip->addWidget(new ChangelogButton(container_, inStrip));
    strip->addWidget(new AboutButton(container_, inStrip));
    strip->addWidget(new DonateButton(container_, inStrip));
    strip->addWidget(new RulesHotReloadButton(container_, /*inFullTopBar=*/true, inStrip));
    row->addWidget(strip, 1);

    // A child of the bar outside any layout, so that it can lie across the top of everything;
    // resizeEvent gives it its place.
    rearrangeLine_ = new QWidget(this);
    rearrangeLine_->setObjectName(QStringLiteral("rearrangeModeLine"));
    rearrangeLine_->setToolTip(appText("toolbar.tabRearrangeModeOn"_msg));
    MovingTooltip::followToolTip(rearrangeLine_);

    // Fires at once and so builds the entries here. The listeners have to come after the
    // navigation layout, the done button and the line, all of which rebuildNavigation uses.
    container_.listen(
        navOrderProvider, this,
        [this](const NavOrderState& state) {
            navState_ = state;
            rebuildNavigation();
        },
        /*fireImmediately=*/true);
    container_.listen(
        settingsSelector<&barSettings>(), this,
        [this](const BarSettings& shown) {
            // Skips the rebuild when neither value differs from the cached one, which also covers
            // the immediate first call if the defaults already match.
            if (shown.debugMode == isDebugMode_ && shown.chatbotShown == showChatbot_) return;
            isDebugMode_ = shown.debugMode;
            showChatbot_ = shown.chatbotShown;
            rebuildNavigation();
        },
        /*fireImmediately=*/true);
    // Copied into the closure, which keeps its own flag between calls. The first call finds true
    // and skips the rebuild; later ones find false and rebuild, because the entries take their
    // colours when they are made.
    bool firstColors = true;
    followThemeColors(container_, this, [this, firstColors]() mutable {
        if (dragPartsStyled_) styleDragParts();
        // The entries were just built with these colours.
        if (!std::exchange(firstColors, false)) rebuildNavigation();
    });
}

// Sets the flag that makes later theme changes restyle these parts. The done button is 32 x 32, so
// a radius of 16 makes it a circle.
void FullTopBar::styleDragParts() {
    dragPartsStyled_ = true;
    const ToolbarColors colors = toolbarColors(container_);
    // Holds because the constructor assigns a QToolButton to doneButton_.
    auto* done = static_cast<QToolButton*>(doneButton_);
    done->setIcon(glyphIcon(QStringLiteral("check"), colors.onSuccess, 18));
    done->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 16px; }")
                            .arg(colors.success.name(QColor::HexArgb)));
    rearrangeLine_->setStyleSheet(QStringLiteral("background: %1;").arg(colors.success.name(QColor::HexArgb)));
}

void FullTopBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rearrangeLine_->setGeometry(0, 0, width(), 2);
    // Raised so that the background, which fills the bar, does not cover it.
    rearrangeLine_->raise();
}

// The selection is drawn into the entries as they are built, so a new page needs a rebuild and not
// just a changed flag.
void FullTopBar::setCurrentPage(HalyxTools tool) {
    currentPage_ = tool;
    settingsButton_->setCurrentPage(tool);
    rebuildNavigation();
}

// Escape is taken in rearrange mode alone; otherwise it goes the usual way, like other keys.
void FullTopBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && navState_.isInDragMode) {
        container_.notifier(navOrderProvider).exitDragMode();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Builds the entries anew from the cached order, settings and page. Whoever changes one of those
// fields calls this afterwards. Pointers to earlier entries must not be kept across it.
void FullTopBar::rebuildNavigation() {
    // A button may be inside its own click: the old ones are deleted later.
    clearLayout(navLayout_);
    const bool dragging = navState_.isInDragMode;
    // Styled the first time they show (most starts never show them), and with each theme after.
    if (dragging && !dragPartsStyled_) styleDragParts();
    doneButton_->setVisible(dragging);
    rearrangeLine_->setVisible(dragging);

    // Added directly and not through place, so it stays in front and cannot be dragged.
    if (showChatbot_) navLayout_->addWidget(new ChatbotButton(18));

    const ToolbarColors colors = toolbarColors(container_);
    const QList<NavOrderEntry>& entries = navState_.entries;
    // Tools before the divider become labelled tabs, those after it plain icons. For A, B,
    // divider, C the index is 2: A and B are tabs, C is an icon. Without a divider it stays at the
    // size, so all visible tools are tabs. A second divider would be skipped below, as it holds no
    // tool.
    int dividerIndex = static_cast<int>(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        if (std::holds_alternative<NavDividerEntry>(entries[i])) {
            dividerIndex = i;
            break;
        }
    }
    // Takes the index in the full list, since that is what a drop hands to reorder. If entry 1 is
    // hidden, the entry after it is still placed as 2.
    auto place = [this, dragging](int index, QWidget* item) {
        if (dragging) {
            navLayout_->addWidget(new NavDragWrapper(
                index, item, [this](int source, int target) { dropNavEntry(container_, source, target); }));
        } else {
            navLayout_->addWidget(item);
        }
    };
    const std::optional<QColor> selectedColor =
        colors.rainbowAccent ? std::optional<QColor>(QColor(rainbowSelectedColor)) : std::nullopt;
    for (int i = 0; i < entries.size(); ++i) {
        if (i == dividerIndex) {
            auto* divider = verticalLine(
                container_, [](const ToolbarColors& c) { return fadedOnSurface(c, 0.3); }, 24, 4, 4);
            // Names the holder, which is the widget the layout contains; navigationItems
            // recognises the divider by this name.
            divider->setObjectName(QStringLiteral("navDivider"));
            place(i, divider);
            continue;
        }
        const auto* toolEntry = std::get_if<NavToolEntry>(&entries[i]);
        if (!toolEntry || !isNavToolVisible(toolEntry->tool, isDebugMode_)) continue;
        const HalyxTools tool = toolEntry->tool;
        const bool selected = tool == currentPage_;
        QAbstractButton* button = nullptr;
        if (i < dividerIndex) {
            auto* tab = new TabButton(HalyxToolsUI::label(tool), HalyxToolsUI::icon(tool).source, colors.primary,
                                      colors.onSurface, selectedColor, colors.rainbowAccent);
            tab->setSelected(selected);
            button = tab;
        } else {
            auto* icon = new QToolButton;
            icon->setAutoRaise(true);
            icon->setCheckable(true);
            icon->setChecked(selected);
            icon->setIconSize(QSize(24, 24));
            // The colour is painted into the icon, so it does not follow the checked state by
            // itself. Without the rainbow accent, a selected icon takes the primary colour.
            icon->setIcon(toolIcon(tool, selected ? selectedColor.value_or(colors.primary) : colors.icon, 24));
            button = icon;
        }
        button->setObjectName(QStringLiteral("tool-") + HalyxToolsMapper::encode(tool));
        button->setToolTip(HalyxToolsUI::tooltip(tool));
        button->setAccessibleName(HalyxToolsUI::label(tool));
        MovingTooltip::followToolTip(button);
        // Disabled while rearranging, when the wrapper handles the mouse.
        button->setEnabled(!dragging);
        connect(button, &QAbstractButton::clicked, this, [this, tool, button] {
            // A click toggles a checkable button on its own. Both lines set it back to the real
            // page, so the selection does not move unless setCurrentPage follows.
            if (auto* tab = qobject_cast<TabButton*>(button)) tab->setSelected(tool == currentPage_);
            if (button->isCheckable()) button->setChecked(tool == currentPage_);
            if (navState_.isInDragMode) return;
            // Kept last because the call may lead to setCurrentPage and a rebuild, which discards
            // the clicked button.
            if (changeTab_) changeTab_(tool);
        });
        place(i, button);
    }
}

// Reads the entries back from the layout, left to right, so it tells what is shown and not what
// the order holds. Tools appear under their encoded names and the divider as "|".
QStringList FullTopBar::navigationItems() const {
    QStringList items;
    for (int i = 0; i < navLayout_->count(); ++i) {
        QWidget* widget = navLayout_->itemAt(i)->widget();
        if (!widget) continue;
        // In rearrange mode the layout holds wrappers; the entry is the one item in the wrapper's
        // own layout.
        if (auto* wrapper = qobject_cast<NavDragWrapper*>(widget)) widget = wrapper->layout()->itemAt(0)->widget();
        const QString name = widget->objectName();
        // "tool-" is five characters long, so mid(5) leaves the encoded name.
        if (name.startsWith(QStringLiteral("tool-"))) items << name.mid(5);
        if (name == QStringLiteral("navDivider")) items << QStringLiteral("|");
    }
    return items;
}

// ---- Compact top bar ---------------------------------------------------------------------------

CompactTopBar::CompactTopBar(ProviderContainer& container, QWidget* parent, StripScrollController* scrollController)
    : QWidget(parent) {
    // Built once and without listeners of its own: the widgets get the container and keep
    // themselves up to date. The bar has no navigation entries and takes no page callback.
    setObjectName(QStringLiteral("compactTopBar"));
    setFixedHeight(32);
    QWidget* content = contentOnBackground(container, this, background_);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new AppBrandHeader(container, /*compact=*/true, content));
    auto* strip = new RightAlignedStrip(scrollController, content);
    strip_ = strip;
    strip->setObjectName(QStringLiteral("compactTopBarStrip"));
    // Built inside their parent, as in the full bar.
    QWidget* inStrip = strip->content();
    strip->addWidget(new DebugToolbarButton(container, inStrip));
    strip->addWidget(new GameFolderButton(container, inStrip));
    strip->addWidget(new LogFileButton(container, inStrip));
    strip->addWidget(new BugReportButton(container, inStrip));
    strip->addWidget(new ActivityIconButton(container, inStrip));
    strip->addWidget(ThemeLine::vertical(
        container,
        [](const ToolbarColors& colors) {
            QColor dividerColor = colors.divider;
            // Alpha runs from 0 to 255, so 100 draws the line at about 39 %.
            dividerColor.setAlpha(100);
            return dividerColor;
        },
        16, inStrip));
    strip->addWidget(new FilePermissionShield(container, inStrip));
    strip->addWidget(new AdminPermissionShield(container, inStrip));
    strip->addWidget(new DonateButton(container, inStrip));
    strip->addWidget(new ChangelogButton(container, inStrip));
    strip->addWidget(new AboutButton(container, inStrip));
    // As the one stretching item, the strip takes all the width the header leaves, and its buttons
    // gather at the right end.
    row->addWidget(strip, 1);
}

#include "moc_top_bars.cpp"
