/*
 * Builds the portraits page and keeps it in step with its controller: one grid in viewer mode, the
 * originals beside the draggable pool in replacer mode. Searches, filters, mode and card size go
 * to the controller first; the container then reports a new state, and showState() brings the
 * toolbar and the panes of that mode in line with it. Which of the loading, error and content
 * views is in front is decided separately, in showList(), from the portrait list itself. A hidden
 * page that has shown a state before only marks itself stale and catches up in showEvent(). The
 * last shown state and images are kept for comparison, so they are replaced after the panes are
 * updated.
 */
#include "portraits/ui/portraits_page.h"

#include "companion_mod/companion_mod_manager.h"
#include "halyx/shell/navigation.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mod_manager_notifier.h"
#include "portraits/portrait_replacements.h"
#include "portraits/portraits_notifier.h"
#include "portraits/ui/portrait_import_dialogs.h"
#include "portraits/ui/portrait_view_parts.h"
#include "portraits/ui/portraits_grid_view.h"
#include "portraits/ui/replacements_dialog.h"
#include "utils/logging.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/controls/expansion_tile.h"
#include "widgets/controls/mode_switcher.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/filter_engine/ui/filter_group_renderer.h"
#include "widgets/filter_engine/ui/filters_panel.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/layout/viewer_toolbar.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The suffix that tells the panes' widgets apart by object name, as in "portraitsGrid_left". The
// main case leaves the switch and shares the final return, so the function returns a name for a
// value outside the enum too.
QString pgPaneName(FilterPane pane) {
    switch (pane) {
    case FilterPane::left: return QStringLiteral("left");
    case FilterPane::right: return QStringLiteral("right");
    case FilterPane::main: break;
    }
    return QStringLiteral("main");
}

// Gives one number when nothing is filtered out and both otherwise: 300 of 300 gives the text with
// 300 alone, 300 and 12 give the text with both. The total fills the lower-numbered placeholder,
// so a translation must number them in that order.
QString pgCountText(qsizetype all, qsizetype shown) {
    return all == shown ? appText("portraits.page.count"_msg).arg(all)
                        : appText("portraits.page.countShown"_msg).arg(all).arg(shown);
}

// The divider between the originals and the pool: ten arrows along it, pointing the way
// portraits are dragged, stronger while hovered or dragged.
class PoolDividerHandle final : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor onSurface = controlThemeData(this).colorScheme.onSurface;
        // The pointer can leave the narrow handle during a drag, which makes underMouse() false;
        // the pressed flag keeps the arrows strong until the button is released.
        const bool strong = underMouse() || isDown_;
        QColor color = onSurface;
        color.setAlphaF(strong ? 0.9 : 0.4);
        // Keeps the arrow within a handle narrower than 16; at the page's handle width of 20 it is
        // 16 wide and starts at x = 2.
        const int icon = std::min(width(), 16);
        const QPixmap arrow = halyxIconPixmap(QStringLiteral("double-arrow-left"), color, icon, devicePixelRatioF());
        for (int i = 0; i < 10; ++i) {
            // Each arrow is centred in its own tenth of the height. With a height of 400 and a 16
            // pixel icon the first is centred at 20 and so starts at y = 12, and the last is
            // centred at 380 and starts at 372.
            const double y = (height() * (i + 0.5)) / 10.0 - icon / 2.0;
            painter.drawPixmap(QPointF((width() - icon) / 2.0, y), arrow);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        isDown_ = true;
        update();
        // The base class does the actual dragging, so the event must still reach it after the flag
        // is set.
        QSplitterHandle::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        isDown_ = false;
        update();
        QSplitterHandle::mouseReleaseEvent(event);
    }
    void enterEvent(QEnterEvent* event) override {
        // The arrows' strength is read from underMouse() while painting, so entering and leaving
        // each need a repaint to show the change.
        update();
        QSplitterHandle::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        update();
        QSplitterHandle::leaveEvent(event);
    }

private:
    bool isDown_ = false;
};

class PortraitsSplitter final : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    // QSplitter calls this itself when it needs a handle for an added widget, which is the only
    // way to give it a handle class of its own.
    QSplitterHandle* createHandle() override { return new PoolDividerHandle(orientation(), this); }
};

}  // namespace

// The refresh icons turn once per 800 ms while the list scans.
class PortraitsPage::Spin final : public QObject {
public:
    // The buttons are kept as plain pointers, so they must outlive this object or at least its
    // last drawing step. The page passes buttons that live as long as its own widgets.
    Spin(QList<QToolButton*> buttons, QObject* parent) : QObject(parent), buttons_(std::move(buttons)) {
        animation_.setStartValue(0.0);
        animation_.setEndValue(360.0);
        animation_.setDuration(800);
        animation_.setLoopCount(-1);
        QObject::connect(&animation_, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant& value) { draw(value.toDouble()); });
        // In the theme in force; a turning icon takes it at its next step.
        followAppPalette(this, [this] {
            if (!isRunning()) draw(0);
        });
    }
    void setRunning(bool running) {
        // Asking for the state already in force does nothing. The page calls this on each state it
        // shows, and restarting the animation each time would throw the icon back to its first
        // angle.
        if (running == (animation_.state() == QAbstractAnimation::Running)) return;
        if (running) {
            animation_.start();
        } else {
            animation_.stop();
            // Stopping leaves the icon at whatever angle the last step drew, so it is drawn
            // upright once more.
            draw(0);
        }
    }
    bool isRunning() const { return animation_.state() == QAbstractAnimation::Running; }

private:
    // Draws the icon afresh from the theme's colour at each step, rather than turning the previous
    // result, so neither blur nor an old colour builds up over the turns.
    void draw(double angle) {
        for (QToolButton* button : buttons_) {
            const qreal ratio = button->devicePixelRatioF();
            const QPixmap plain =
                halyxIconPixmap(QStringLiteral("refresh"), controlThemeData(button).colorScheme.onSurface, 20, ratio);
            // Without a source picture there is nothing to turn, and a painter cannot open on an
            // empty pixmap; the button keeps the icon it has.
            if (plain.isNull()) continue;
            QPixmap turned(plain.size());
            // Set before painting so that the painter works in logical units. At a ratio of 2 the
            // pixmap is 40 by 40 device pixels, yet its centre is still at (10, 10).
            turned.setDevicePixelRatio(ratio);
            turned.fill(Qt::transparent);
            QPainter painter(&turned);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // Rotation turns about the origin, so the origin is moved to the icon's centre for the
            // turn and back again before drawing. The 10 is half of the 20 asked for above; the
            // two must change together.
            painter.translate(10, 10);
            painter.rotate(angle);
            painter.translate(-10, -10);
            painter.drawPixmap(0, 0, plain);
            painter.end();
            button->setIcon(QIcon(turned));
        }
    }
    QList<QToolButton*> buttons_;
    QVariantAnimation animation_;
};

// The widgets of one image area and what they last showed. The main pane's search box sits in the
// toolbar and its count line above the splitter, so its `count` stays null and code that uses it
// must check.
struct PortraitsPage::Pane {
    FilterPane which = FilterPane::main;
    QWidget* area = nullptr;
    QWidget* filterColumn = nullptr;
    // The panel and the collapsed button replace each other whenever the filters are hidden or
    // shown, and the replaced one is deleted later by the event loop. The guarded pointers turn
    // null by themselves at that moment.
    QPointer<FiltersPanel> filters;
    QPointer<CollapsedFilterButton> collapsed;
    // Whether the filter column was last built open or collapsed. It holds nothing before the
    // first build, which differs from both true and false and so forces that build.
    std::optional<bool> filtersShownFor;
    ViewerSearchBox* search = nullptr;
    QLabel* count = nullptr;
    PortraitsGridView* grid = nullptr;
    // What the grid shows now.
    // The images it shows, as places in the controller's list of all images.
    QList<qsizetype> shown;
    // False until the grid has been given its first inputs. Without it, a pane whose first list is
    // empty would compare equal to its initial `shown` and could be skipped.
    bool built = false;
};

PortraitsPage::PortraitsPage(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("portraitsPage"));
    // The panes must exist before buildToolbar() and buildArea() run, as both store widgets in
    // them through pane(), which dereferences without a check.
    for (FilterPane which : {FilterPane::main, FilterPane::left, FilterPane::right}) {
        panes_[int(which)] = std::make_unique<Pane>();
        panes_[int(which)]->which = which;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    body_ = new QStackedWidget(this);
    layout->addWidget(body_);

    loading_ = new QWidget(body_);
    loading_->setObjectName(QStringLiteral("portraitsLoading"));
    {
        auto* column = new QVBoxLayout(loading_);
        column->addStretch(1);
        auto* spinner = new ThemedCircularProgressIndicator(std::nullopt, 4, std::nullopt, Qt::SquareCap, loading_);
        spinner->setFixedSize(48, 48);
        column->addWidget(spinner, 0, Qt::AlignCenter);
        auto* text = new QLabel(appText("portraits.page.loading"_msg), loading_);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        column->addStretch(1);
    }
    body_->addWidget(loading_);

    error_ = new QWidget(body_);
    error_->setObjectName(QStringLiteral("portraitsError"));
    {
        auto* column = new QVBoxLayout(error_);
        column->addStretch(1);
        auto* icon = new QLabel(error_);
        icon->setPixmap(halyxIconPixmap(QStringLiteral("error-outline"), controlThemeData(this).colorScheme.error, 48,
                                        devicePixelRatioF()));
        column->addWidget(icon, 0, Qt::AlignCenter);
        errorText_ = new QLabel(error_);
        // The text includes a message from an exception. QLabel's default format would guess, and
        // could take a message with angle brackets for markup.
        errorText_->setTextFormat(Qt::PlainText);
        errorText_->setWordWrap(true);
        errorText_->setAlignment(Qt::AlignCenter);
        column->addWidget(errorText_);
        retry_ = new QToolButton(error_);
        retry_->setObjectName(QStringLiteral("portraitsRetry"));
        retry_->setText(appText("portraits.page.retry"_msg));
        retry_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        connect(retry_, &QToolButton::clicked, this, [this] { controller().refreshPortraits(); });
        column->addWidget(retry_, 0, Qt::AlignCenter);
        column->addStretch(1);
    }
    body_->addWidget(error_);

    content_ = new QWidget(body_);
    content_->setObjectName(QStringLiteral("portraitsContent"));
    {
        auto* column = new QVBoxLayout(content_);
        column->setContentsMargins(8, 4, 8, 8);
        column->setSpacing(4);
        // The toolbar takes content_ as its parent and fills the main pane's search box, so it is
        // built after both exist.
        column->addWidget(buildToolbar());
        count_ = new QLabel(content_);
        count_->setObjectName(QStringLiteral("portraitsCountLine"));
        count_->setTextFormat(Qt::PlainText);
        column->addWidget(count_);
        splitter_ = new PortraitsSplitter(Qt::Horizontal, content_);
        splitter_->setObjectName(QStringLiteral("portraitsSplit"));
        // Keeps a drag of the divider from squeezing the originals or the pool down to nothing.
        splitter_->setChildrenCollapsible(false);
        splitter_->setHandleWidth(20);
        // The order here is the order on screen. showState() hides either the main area or the
        // other two, so the user sees the main area alone or the originals to the left of the
        // pool.
        for (FilterPane which : {FilterPane::main, FilterPane::left, FilterPane::right})
            splitter_->addWidget(buildArea(which));
        column->addWidget(splitter_, 1);
    }
    body_->addWidget(content_);

    // Made once both buttons exist, and before the listeners below are registered, because
    // showState() uses it.
    spin_ = new Spin({refresh_, retry_}, this);
    container_.listen(
        portraitsPageControllerProvider, this,
        [this](const PortraitsPageState& state) {
            // A hidden page skips the work of filling its grids and leaves it to showEvent(). The
            // first state is the exception: `shown_` is still empty then, so it is shown even
            // while the page is hidden.
            if (!isVisible() && shown_) {
                stale_ = true;
                return;
            }
            showState(state);
        },
        true);
    container_.listen(
        AppState::portraits, this, [this](const auto&) { showList(); }, true);
    container_.listen(
        ModState::mods, this, [this](const auto&) { showCompanionWarning(); }, true);
    container_.listen(
        AppState::viewerFilterRequest, this, [this](const auto&) { takeFilterRequestSoon(); }, true);
}

// Defaulted here rather than in the class, because the unique pointers can delete a Pane only
// where its definition is known.
PortraitsPage::~PortraitsPage() = default;

// Asks the container on each use instead of keeping a reference, so the page holds no pointer to a
// notifier.
PortraitsPageController& PortraitsPage::controller() const {
    return container_.notifier(portraitsPageControllerProvider);
}

// The enum's value is the place in `panes_`, so its values must stay usable as indexes into it.
PortraitsPage::Pane& PortraitsPage::pane(FilterPane which) const { return *panes_[int(which)]; }

ViewerSearchBox* PortraitsPage::searchBox(FilterPane which) const { return pane(which).search; }
// Null for the main pane, whose count is shown in the page's own count line.
QLabel* PortraitsPage::paneCountLine(FilterPane which) const { return pane(which).count; }
PortraitsGridView* PortraitsPage::grid(FilterPane which) const { return pane(which).grid; }
QWidget* PortraitsPage::filterSection(FilterPane which) const { return pane(which).filterColumn; }

QWidget* PortraitsPage::buildToolbar() {
    const HalyxThemeData& theme = controlThemeData(this);
    const QColor onSurface = theme.colorScheme.onSurface;
    auto* bar = new QWidget(content_);
    bar->setObjectName(QStringLiteral("portraitsToolbar"));
    bar->setFixedHeight(44);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    companionWarning_ = new QToolButton(bar);
    companionWarning_->setObjectName(QStringLiteral("companionModWarning"));
    companionWarning_->setAutoRaise(true);
    companionWarning_->setIconSize(QSize(22, 22));
    MovingTooltip::followToolTip(companionWarning_, &container_);
    connect(companionWarning_, &QToolButton::clicked, this, [this] { onCompanionWarningClicked(); });
    row->addWidget(companionWarning_);

    modeSwitch_ = new ModeSwitcher<PortraitsMode>(
        PortraitsMode::viewer,
        {{PortraitsMode::viewer, appText("portraits.page.viewer"_msg)},
         {PortraitsMode::replacer, appText("portraits.page.replacer"_msg)}},
        [this](const PortraitsMode& mode) { controller().setMode(mode); },
        {{PortraitsMode::viewer, halyxIcon(QStringLiteral("portrait"), onSurface, 18)},
         {PortraitsMode::replacer, halyxIcon(QStringLiteral("assets/images/icon-swap.svg"), onSurface, 18)}},
        false, bar);
    modeSwitch_->setObjectName(QStringLiteral("portraitsModeSwitch"));
    modeSwitch_->setToolTip(appText("portraits.page.modeTooltip"_msg));
    MovingTooltip::followToolTip(modeSwitch_, &container_);
    row->addWidget(modeSwitch_);

    auto* info = new QLabel(bar);
    info->setObjectName(QStringLiteral("portraitsInfo"));
    info->setToolTip(appText("portraits.page.info"_msg));
    MovingTooltip::followToolTip(info, &container_);
    row->addWidget(info);

    refresh_ = new QToolButton(bar);
    refresh_->setObjectName(QStringLiteral("portraitsRefresh"));
    refresh_->setAutoRaise(true);
    refresh_->setToolTip(appText("portraits.page.refresh"_msg));
    MovingTooltip::followToolTip(refresh_, &container_);
    connect(refresh_, &QToolButton::clicked, this, [this] { controller().refreshPortraits(); });
    row->addWidget(refresh_);

    tutorial_ = new QToolButton(bar);
    tutorial_->setObjectName(QStringLiteral("portraitsTutorial"));
    tutorial_->setAutoRaise(true);
    tutorial_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tutorial_->setText(appText("portraits.page.tutorial"_msg));
    connect(tutorial_, &QToolButton::clicked, this, [this] { showTutorialDialog(); });
    row->addWidget(tutorial_);

    row->addStretch(1);

    auto* mainSearch = new ViewerSearchBox(appText("portraits.page.searchHint"_msg), &container_, bar);
    mainSearch->setObjectName(QStringLiteral("portraitsSearch_main"));
    connect(mainSearch, &ViewerSearchBox::edited, this,
            [this](const QString& text) { controller().updateSearchQuery(FilterPane::main, text); });
    // Clearing the box arrives as a signal of its own, so it needs its own handler to empty the
    // query.
    connect(mainSearch, &ViewerSearchBox::cleared, this,
            [this] { controller().updateSearchQuery(FilterPane::main, QString()); });
    // Registering the toolbar's box with the main pane lets showState() bring all three search
    // boxes in line with their queries in one loop.
    pane(FilterPane::main).search = mainSearch;
    mainSearchSlot_ = mainSearch;
    row->addWidget(mainSearch);

    auto* sizeRow = new QWidget(bar);
    auto* sizeLayout = new QHBoxLayout(sizeRow);
    sizeLayout->setContentsMargins(4, 0, 4, 0);
    sizeLayout->setSpacing(4);
    auto* small = new QLabel(sizeRow);
    small->setObjectName(QStringLiteral("portraitsSizeSmall"));
    sizeLayout->addWidget(small);
    size_ = new QSlider(Qt::Horizontal, sizeRow);
    size_->setObjectName(QStringLiteral("portraitsSize"));
    // The slider can land on a value between the steps while it is dragged; the handler below
    // rounds it.
    size_->setRange(64, 192);
    size_->setSingleStep(8);
    size_->setPageStep(8);
    size_->setTickInterval(8);
    size_->setFixedWidth(120);
    size_->setToolTip(appText("portraits.page.size"_msg));
    connect(size_, &QSlider::valueChanged, this, [this](int value) {
        // Steps of 8 between 64 and 192.
        const int stepped = 64 + ((value - 64 + 4) / 8) * 8;
        if (size_->isSliderDown()) size_->setToolTip(QString::number(stepped));
        // Many slider values round to the same step. Dropping those that match the shown size
        // saves the controller a change, and with it the grids a fresh set of inputs.
        if (shown_ && shown_->portraitSize == stepped) return;
        controller().setPortraitSize(stepped);
    });
    sizeLayout->addWidget(size_);
    auto* large = new QLabel(sizeRow);
    large->setObjectName(QStringLiteral("portraitsSizeLarge"));
    sizeLayout->addWidget(large);
    row->addWidget(sizeRow);

    more_ = new OverflowMenuButton({}, &container_, bar);
    more_->setObjectName(QStringLiteral("portraitsMoreOptions"));
    row->addWidget(more_);

    // The icons in the theme in force, again when it changes while the page shows.
    followAppPalette(bar, [this, info, small, large] {
        const HalyxThemeData& shown = controlThemeData(this);
        const QColor ink = shown.colorScheme.onSurface;
        const qreal ratio = devicePixelRatioF();
        companionWarning_->setIcon(
            halyxIcon(QStringLiteral("assets/images/icon-warning.svg"), shown.colorScheme.error, 22));
        // The segments are counted in the order the modes were given to the switcher: 0 is the
        // viewer, 1 the replacer. Reordering them there means reordering these two lines.
        modeSwitch_->segmentButton(0)->setIcon(halyxIcon(QStringLiteral("portrait"), ink, 18));
        modeSwitch_->segmentButton(1)->setIcon(halyxIcon(QStringLiteral("assets/images/icon-swap.svg"), ink, 18));
        info->setPixmap(halyxIconPixmap(QStringLiteral("info-outline"), ink, 20, ratio));
        tutorial_->setIcon(halyxIcon(QStringLiteral("help-outline"), ink, 18));
        small->setPixmap(halyxIconPixmap(QStringLiteral("grid-small"), ink, 18, ratio));
        large->setPixmap(halyxIconPixmap(QStringLiteral("grid-large"), ink, 18, ratio));
        // The menu entry carries its icon with it, so a new colour means building the entry again.
        ContextMenuEntries items;
        items.append(OverflowMenuItem{
            appText("portraits.page.viewReplacements"_msg),
            halyxIcon(QStringLiteral("assets/images/icon-swap.svg"), ink, 20), [this] {
                showReplacementsDialog();
            }}.toEntry(0));
        more_->setItems(std::move(items));
    });
    return bar;
}

QWidget* PortraitsPage::buildArea(FilterPane which) {
    Pane& area = pane(which);
    // Made without a parent; the splitter takes ownership when the constructor adds the returned
    // widget.
    area.area = new QWidget;
    area.area->setObjectName(QStringLiteral("portraitsArea_") + pgPaneName(which));
    auto* row = new QHBoxLayout(area.area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // An empty column at first. showFilterSection() fills it with either the full panel or the
    // collapsed button, and relies on the vertical layout set here.
    area.filterColumn = new QWidget(area.area);
    area.filterColumn->setObjectName(QStringLiteral("portraitsFilters_") + pgPaneName(which));
    auto* filterLayout = new QVBoxLayout(area.filterColumn);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(area.filterColumn, 0);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    // The originals and the pool each get a search box and count of their own. The pool adds its
    // title and the import button to the same row.
    if (which != FilterPane::main) {
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        if (which == FilterPane::right) {
            auto* title = new QLabel(appText("portraits.page.pool"_msg), area.area);
            QFont bold = title->font();
            bold.setBold(true);
            bold.setPixelSize(16);
            title->setFont(bold);
            top->addWidget(title);
        }
        area.search = new ViewerSearchBox(appText("portraits.page.searchHint"_msg), &container_, area.area);
        area.search->setObjectName(QStringLiteral("portraitsSearch_") + pgPaneName(which));
        // Lifts the maximum width, as the largest widget size means no limit in Qt, so the
        // expanding policy below can let the box fill the row.
        area.search->setMaximumWidth(QWIDGETSIZE_MAX);
        area.search->setMinimumWidth(120);
        area.search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(area.search, &ViewerSearchBox::edited, this,
                [this, which](const QString& text) { controller().updateSearchQuery(which, text); });
        connect(area.search, &ViewerSearchBox::cleared, this,
                [this, which] { controller().updateSearchQuery(which, QString()); });
        top->addWidget(area.search, 1);
        if (which == FilterPane::right) {
            import_ = new QToolButton(area.area);
            import_->setObjectName(QStringLiteral("portraitsImport"));
            import_->setAutoRaise(true);
            import_->setIcon(halyxIcon(QStringLiteral("add-photo"), controlThemeData(this).colorScheme.onSurface, 22));
            import_->setToolTip(appText("portraits.page.importTooltip"_msg));
            MovingTooltip::followToolTip(import_, &container_);
            connect(import_, &QToolButton::clicked, this, [this] { runPortraitImport(this, container_); });
            top->addWidget(import_);
        }
        column->addLayout(top);
        area.count = new QLabel(area.area);
        area.count->setObjectName(QStringLiteral("portraitsCount_") + pgPaneName(which));
        area.count->setTextFormat(Qt::PlainText);
        column->addWidget(area.count);
    }
    area.grid = new PortraitsGridView(container_, area.area);
    area.grid->setObjectName(QStringLiteral("portraitsGrid_") + pgPaneName(which));
    column->addWidget(area.grid, 1);
    row->addLayout(column, 1);
    return area.area;
}

void PortraitsPage::showList() {
    const auto& list = container_.read(AppState::portraits);
    // Checked before the error and loading cases, so a list that still has a value while it
    // reloads, or after a reload failed, stays on screen instead of giving way to a spinner or a
    // message.
    if (list.hasValue()) {
        body_->setCurrentWidget(content_);
        return;
    }
    if (list.hasError()) {
        QString message;
        try {
            // An exception pointer cannot be read directly; throwing it again and catching it is
            // how to reach its text. Something that is not a std::exception has no text to offer,
            // so the message stays empty and the error view is shown all the same.
            std::rethrow_exception(list.errorPointer());
        } catch (const std::exception& failure) {
            message = QString::fromUtf8(failure.what());
        } catch (...) {}
        errorText_->setText(appText("portraits.page.loadError"_msg).arg(message));
        body_->setCurrentWidget(error_);
        return;
    }
    // Neither a value nor an error yet: the first load is still under way.
    body_->setCurrentWidget(loading_);
}

void PortraitsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Catches up on states that arrived while the page was hidden. The flag is cleared before the
    // state is shown, and the state is read from the container now, so several missed changes cost
    // one update.
    if (stale_ || !shown_) {
        stale_ = false;
        showState(container_.read(portraitsPageControllerProvider));
    }
    // A filter request made while the page was hidden was left untouched, so it is looked for
    // again here.
    takeFilterRequestSoon();
}

void PortraitsPage::setSpinning(bool spinning) { spin_->setRunning(spinning); }

bool PortraitsPage::listIsScanning() const {
    // Either a loading list or the separate scanning flag counts as a scan.
    return container_.read(AppState::portraits).isLoading() || container_.read(isScanningPortraits);
}

void PortraitsPage::showState(const PortraitsPageState& state) {
    const bool replacer = state.mode == PortraitsMode::replacer;
    // Both must hold: the page state's flag alone neither turns the icons nor blocks the refresh
    // button.
    const bool loading = state.isLoading && listIsScanning();
    setSpinning(loading);
    refresh_->setEnabled(!loading);
    modeSwitch_->setSelected(state.mode);
    tutorial_->setVisible(replacer);
    mainSearchSlot_->setVisible(!replacer);
    count_->setVisible(!replacer);
    const int edge = int(state.portraitSize);
    if (size_->value() != edge) {
        // Setting the slider would emit valueChanged and send the size back to the controller that
        // it just came from; the blocker stops that loop.
        const QSignalBlocker quiet(size_);
        size_->setValue(edge);
    }
    for (FilterPane which : {FilterPane::main, FilterPane::left, FilterPane::right}) {
        ViewerSearchBox* search = pane(which).search;
        const QString& query = state.pane(which).searchQuery;
        // While the user types, the box already holds the query that comes back, so it is left
        // alone. Only a query set from elsewhere, such as the one for a picked portrait, is
        // written into the field, with its signals blocked so that it does not return as an edit.
        if (search && search->text() != query) {
            const QSignalBlocker quiet(search->field());
            search->field()->setText(query);
        }
    }
    pane(FilterPane::main).area->setVisible(!replacer);
    pane(FilterPane::left).area->setVisible(replacer);
    pane(FilterPane::right).area->setVisible(replacer);
    QList<PortraitEntry> images = controller().getAllImages();
    // Compared once here and handed to the panes, because comparing a long list again for the
    // filters and the grid of each pane would be wasted work.
    const bool sameImages = shown_ && images == shownImages_;
    if (replacer) {
        showPane(FilterPane::left, state, sameImages);
        showPane(FilterPane::right, state, sameImages);
    } else {
        showPane(FilterPane::main, state, sameImages);
        // Reads the positions that showPane() has just stored, so it has to come after that call.
        count_->setText(pgCountText(images.size(), pane(FilterPane::main).shown.size()));
    }
    // Must come last: showPane() and showFilterSection() compare the incoming state with `shown_`,
    // and assigning it earlier would make the two look equal and hide every change.
    shown_ = state;
    shownImages_ = std::move(images);
}

void PortraitsPage::showPane(FilterPane which, const PortraitsPageState& state, bool sameImages) {
    Pane& area = pane(which);
    showFilterSection(which, state, sameImages);
    QList<qsizetype> shown = controller().getFilteredPositions(which);
    if (area.count) area.count->setText(appText("portraits.page.count"_msg).arg(shown.size()));
    // Equal positions alone do not prove that the grid is up to date. Place 5 means another
    // picture in another image list, and a new replacement, tooltip detail or card size can leave
    // the positions as they were.
    const bool sameInputs = area.built && shown_ && shown_->portraitSize == state.portraitSize &&
                            shown_->replacements == state.replacements && shown_->metadata == state.metadata &&
                            sameImages && area.shown == shown;
    if (sameInputs) return;
    area.built = true;
    area.shown = shown;
    PortraitsGridView::Inputs inputs;
    // The pane keeps its own copy above for the next comparison, so this list can be moved into
    // the inputs.
    inputs.shown = std::move(shown);
    // The positions are indexes into this list, so the two must be passed on together.
    inputs.allImages = controller().getAllImages();
    // The pool gets an empty map and so shows each portrait as itself, even one that has a
    // replacement.
    if (which != FilterPane::right) inputs.replacements = state.replacements;
    inputs.metadata = state.metadata;
    inputs.portraitSize = state.portraitSize;
    inputs.isDraggable = which == FilterPane::right;
    inputs.showPickReplacementButton = which == FilterPane::main;
    QPointer<PortraitsPage> self(this);
    // The grid keeps this callback, and the guarded pointer makes a late call do nothing once the
    // page is gone.
    inputs.onSelectedPortraitToReplace = [self](const Portrait& portrait) {
        if (self) self->onSelectedPortraitToReplace(portrait);
    };
    // Only the originals take drops. The callback holds the container rather than the page, as
    // saving needs nothing from the page; the container must outlive the grid.
    if (which == FilterPane::left) {
        ProviderContainer* owner = &container_;
        inputs.onAcceptDrop = [owner](const Portrait& original, const Portrait& dropped) {
            settleReplacementChange(owner->notifier(portraitReplacementsManager).saveReplacement(original, dropped));
        };
    }
    area.grid->setInputs(std::move(inputs));
}

void PortraitsPage::showFilterSection(FilterPane which, const PortraitsPageState& state, bool sameImages) {
    Pane& area = pane(which);
    PortraitsPageController& page = controller();
    const int active = page.activeFilterCountFor(which);
    bool anyActive = false;
    // Asked of the groups themselves and kept apart from the count: the count is shown as a
    // number, while this decides whether the button to clear all filters appears.
    for (const auto& group : page.filterGroupsFor(which)) anyActive = anyActive || group->isActive();
    const bool show = state.pane(which).showFilters;
    const bool rebuild =
        area.filtersShownFor != show || (show && (!shown_ || !sameImages || shown_->metadata != state.metadata));
    if (!rebuild) {
        // Updating just the numbers keeps the existing cards in place, so ticking a filter does
        // not replace the panel under the pointer.
        if (area.filters) area.filters->setActiveCount(active, anyActive);
        if (area.collapsed) area.collapsed->setActiveCount(active);
        return;
    }
    area.filtersShownFor = show;
    QLayout* layout = area.filterColumn->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        // The change may have been started by a button inside the widget being removed, so it is
        // deleted by the event loop and not at once. takeAt() hands over only the layout item,
        // which is deleted here; a stretch is an item without a widget.
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    if (!show) {
        area.collapsed = new CollapsedFilterButton([this, which] { controller().setShowFilters(which, true); }, active,
                                                   area.filterColumn);
        area.collapsed->setObjectName(QStringLiteral("portraitsShowFilters_") + pgPaneName(which));
        area.collapsed->setToolTip(appText("portraits.page.showFilters"_msg));
        layout->addWidget(area.collapsed);
        // The stretch holds the button at the top of the column. The cast is valid because
        // buildArea() gives the column a QVBoxLayout.
        static_cast<QVBoxLayout*>(layout)->addStretch(1);
        return;
    }
    area.filters = new FiltersPanel(FiltersPanel::Options{
                                        .onHide = [this, which] { controller().setShowFilters(which, false); },
                                        .activeCount = active,
                                        .showClearAll = anyActive,
                                        .onClearAll = [this, which] { controller().clearAllFilters(which); },
                                        .width = 260,
                                        .showSearch = false,
                                        .advancedMode = false,
                                    },
                                    area.filterColumn);
    area.filters->setObjectName(QStringLiteral("portraitsFiltersPanel_") + pgPaneName(which));
    // Built once and shared by the cards of all groups in this pane.
    const QList<PortraitFilterItem> items = page.getFilterItems();
    QList<FilterCard*> cards;
    for (const auto& group : page.filterGroupsFor(which)) {
        // The callback keeps the group's id by value and names the group to the controller with
        // it, so it does not hold on to the loop's reference.
        const QString id = group->id();
        FilterCard* card = filterGroupCard<PortraitFilterItem>(
            group, page.filtersFor(which).scope(), items, [this, which, id] { controller().onGroupChanged(which, id); },
            false, &container_);
        // A group may yield no card; it is left out of the panel.
        if (card) cards.append(card);
    }
    area.filters->setCards(cards);
    layout->addWidget(area.filters);
}

void PortraitsPage::showCompanionWarning() {
    const auto& modsFolder = container_.read(GameFolderChain::modsFolder);
    const QList<Mod>& mods = container_.read(ModState::mods);
    // Two things can be absent: the folder setting may have no value yet, or its value may be that
    // no folder is set. The first star reads the optional and the second reaches the path inside.
    // In both cases nothing is searched and the mod counts as missing.
    const std::optional<LoadedCompanionMod> loaded = modsFolder.hasValue() && *modsFolder.valueOrNull()
                                                         ? findLoadedCompanionMod(mods, **modsFolder.valueOrNull())
                                                         : std::nullopt;
    if (loaded && loaded->mod.isEnabled(loaded->variant)) companionState_ = CompanionState::enabled;
    else if (loaded)
        companionState_ = CompanionState::disabled;
    else
        companionState_ = CompanionState::missing;
    // The button stands for a problem, so it goes away once the mod is enabled; its tooltip and
    // its click then depend on which of the other two states holds.
    companionWarning_->setVisible(companionState_ != CompanionState::enabled);
    companionWarning_->setToolTip(companionState_ == CompanionState::missing
                                      ? appText("portraits.page.companionMissing"_msg)
                                      : appText("portraits.page.companionDisabled"_msg));
}

void PortraitsPage::onCompanionWarningClicked() {
    // Setting up can take a while, and the button stays clickable meanwhile; a second click is
    // ignored until the first has finished.
    if (companionBusy_) return;
    QPointer<PortraitsPage> self(this);
    ProviderContainer& container = container_;
    const CompanionState state = companionState_;
    companionBusy_ = true;
    // The lambda captures nothing and takes what it needs as parameters. Parameters are copied
    // into the coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension. The container is passed by reference and must outlive the work; the page may be
    // deleted during it, hence the guarded pointer.
    [](QPointer<PortraitsPage> self, ProviderContainer& container, CompanionState state) -> QCoro::Task<> {
        try {
            if (state == CompanionState::missing) {
                // The shared pointer lives in the coroutine's frame and so keeps the manager alive
                // while the setup is awaited.
                std::shared_ptr<CompanionModManager> manager = container.read(companionModManagerProvider);
                auto setting = manager->fullySetUpCompanionMod(container);
                co_await setting;
            } else if (state == CompanionState::disabled) {
                const auto& modsFolder = container.read(GameFolderChain::modsFolder);
                // Looked up afresh at the click instead of reusing the result behind the warning,
                // as the mod list may have changed since. If the mod is no longer found, nothing
                // happens.
                const std::optional<LoadedCompanionMod> loaded =
                    modsFolder.hasValue() && *modsFolder.valueOrNull()
                        ? findLoadedCompanionMod(container.read(ModState::mods), **modsFolder.valueOrNull())
                        : std::nullopt;
                // Only the copy in "Halyx-Mod" is the companion mod: that one is enabled.
                if (loaded) {
                    auto enabling = container.notifier(modManager).changeActiveModVariant(loaded->mod, loaded->variant);
                    co_await enabling;
                }
            }
        } catch (...) {
            const QString message = LoggedError(std::current_exception()).text();
            Fimber::e(QStringLiteral("Error setting up the companion mod."), std::current_exception());
            if (self)
                showSnackBar(self, appText("portraits.page.companionFailed"_msg).arg(message), SnackBarType::error);
        }
        // Reached after success and failure alike; otherwise one failed attempt would leave the
        // button dead.
        if (self) self->companionBusy_ = false;
    }(self, container, state);
}

void PortraitsPage::onSelectedPortraitToReplace(const Portrait& portrait) {
    controller().setMode(PortraitsMode::replacer);
    // The relative path as a search text narrows the originals to the picked portrait, ready for a
    // drop from the pool. The pool's own search is left as it was.
    controller().updateSearchQuery(FilterPane::left, portrait.relativePath);
}

void PortraitsPage::takeFilterRequestSoon() {
    const auto& request = container_.read(AppState::viewerFilterRequest);
    // Only looks at the request without taking it: one meant for another tool, or one that arrives
    // while this page is hidden, stays where it is.
    if (!request || request->tool != HalyxTools::portraits || !isVisible()) return;
    QPointer<PortraitsPage> self(this);
    // Waits for the next turn of the event loop, because this is called from inside a container
    // notification or a show event, and taking the request changes state. The page may be hidden
    // by then, so that is checked again.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible()) return;
        const std::optional<QString> modName = takeViewerFilterRequest(self->container_, HalyxTools::portraits);
        // The listener and showEvent() can both queue a call for the same request; one that finds
        // nothing left to take changes nothing.
        if (!modName) return;
        ChipSelections selections;
        selections.set(*modName, true);
        self->controller().setChipSelections(selections);
    });
}

QDialog* PortraitsPage::showReplacementsDialog() {
    const PortraitsPageState& state = container_.read(portraitsPageControllerProvider);
    QHash<QString, Portrait> byHash;
    // Without a loaded list the map stays empty, and the dialog is still created.
    if (const PortraitsBySource* list = container_.read(AppState::portraits).valueOrNull())
        byHash = convertToPortraitMap(*list);
    QList<ReplacementDialogEntry> entries;
    if (const PortraitReplacements* stored = container_.read(portraitReplacementsManager).valueOrNull()) {
        for (const QString& hash : stored->keys()) {
            const ReplacedSavedPortrait& replaced = *stored->find(hash);
            const auto resolved = state.replacements.constFind(hash);
            // A stored replacement that the page state has no portrait for cannot be shown, so it
            // is left out of the dialog. It stays in storage.
            if (resolved == state.replacements.cend()) continue;
            // Put together from what was saved with the replacement rather than looked up among
            // the loaded portraits, so an original that is not loaded can still be listed and
            // reverted. Its other fields keep their defaults.
            Portrait original;
            original.hash = hash;
            original.relativePath = replaced.original.relativePath;
            original.imageFile = replaced.original.lastKnownFullPath;
            entries.append(ReplacementDialogEntry{hash, *resolved, original});
        }
    }
    ProviderContainer* owner = &container_;
    QDialog* dialog =
        createReplacementsDialog(this, std::move(entries), std::move(byHash), [owner](const Portrait& original) {
            // Goes to the same manager as a drop on the originals' grid; the cards change when the
            // new replacements reach the page's state.
            settleReplacementChange(owner->notifier(portraitReplacementsManager).removeReplacement(original));
        });
    showDialog(dialog);
    return dialog;
}

void PortraitsPage::showTutorialDialog() {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("portraitsTutorialBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(appText("portraits.tutorial.heading"_msg), body);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    heading->setFont(bold);
    column->addWidget(heading);
    // The pool's title is inserted into the text, so the tutorial names it exactly as the heading
    // above the pool does in the active language.
    auto* text = new QLabel(appText("portraits.tutorial.body"_msg).arg(appText("portraits.page.pool"_msg)), body);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    column->addWidget(text);
    // This label and the icon below are made without a parent and handed to the expansion tile.
    auto* inner = new QLabel(appText("portraits.tutorial.underTheHoodBody"_msg));
    inner->setTextFormat(Qt::PlainText);
    inner->setWordWrap(true);
    auto* book = new QLabel;
    book->setPixmap(halyxIconPixmap(QStringLiteral("open-book"), controlThemeData(this).colorScheme.onSurface, 20,
                                    devicePixelRatioF()));
    column->addWidget(new HalyxExpansionTile(HalyxExpansionTile::Options{
        .leading = book,
        .title = appText("portraits.tutorial.underTheHood"_msg),
        .children = {inner},
        .childrenPadding = QMargins(12, 4, 12, 8),
    }));
    // Labels that wrap accept a very narrow width, so the body sets a least width of its own.
    body->setMinimumWidth(460);
    QDialog* dialog =
        createAlertDialog(this, AlertDialogOptions{.title = appText("portraits.tutorial.title"_msg), .widget = body});
    dialog->setObjectName(QStringLiteral("portraitsTutorialDialog"));
    showDialog(dialog);
}

// Lets callers create the page as a plain widget. A given parent owns it, as usual in Qt; with a
// null parent the caller has to delete it.
QWidget* createPortraitsPage(ProviderContainer& container, QWidget* parent) {
    return new PortraitsPage(container, parent);
}

#include "moc_portraits_page.cpp"
