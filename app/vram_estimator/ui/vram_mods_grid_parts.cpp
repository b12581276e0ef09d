/*
 * Builds the widgets of the grid's video memory column: the cells, the column header and the
 * summaries on group headers, and lets other code read or watch the estimates. A cell listens to
 * the estimator's state and rebuilds itself when what it shows has changed, whereas a group
 * summary is fixed at the state it was built from. Cells and summaries share one hover flag:
 * pointing at any of them sets it, and each then shows or hides its own part.
 */
#include "vram_estimator/ui/vram_mods_grid_parts.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "l10n/app_localizations.h"
#include "utils/number_utils.h"
#include "vram_estimator/ui/vram_explanation_dialog.h"
#include "vram_estimator/ui/vram_top_files.h"
#include "vram_estimator/ui/vram_ui_support.h"
#include "vram_estimator/vram_page_model.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/controls/plain_polish.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString vramCellMemoryIcon = QStringLiteral("assets/images/icon-vram-impact.svg");

// Sets the page's shared flag while the pointer is over the widget, and follows it.
class HoverLinked : public QWidget {
public:
    // The flag may be null, and the widget then ignores hovering. Derived classes set their first
    // visibility from isColumnHovered() themselves, since their onHoverChanged() cannot be reached
    // while this constructor runs.
    explicit HoverLinked(VramColumnHover hovered, QWidget* parent = nullptr)
        : QWidget(parent), hovered_(std::move(hovered)) {
        if (hovered_) {
            // The callback captures this, so the subscription must not outlast the widget; it is
            // held as a member for that reason.
            subscription_ = hovered_->listen([this](bool on) { onHoverChanged(on); });
        }
    }

protected:
    virtual void onHoverChanged(bool on) { Q_UNUSED(on); }
    bool isColumnHovered() const { return hovered_ && hovered_->value(); }
    void enterEvent(QEnterEvent* event) override {
        // The widget does not call its own onHoverChanged(). It changes the shared flag and hears
        // of it through the subscription, like the other widgets linked to it.
        if (hovered_) hovered_->set(true);
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        // Moving from one cell straight to the next turns the flag off and on again, because Qt
        // sends the leave event before the enter event.
        if (hovered_) hovered_->set(false);
        QWidget::leaveEvent(event);
    }

private:
    VramColumnHover hovered_;
    ObservableValue<bool>::Subscription subscription_;
};

// One mod's cell, in one of two forms: without an estimate, a button that starts one; with an
// estimate, a bar and a figure that appears on hover. showState() decides whether a rebuild is
// needed and build() makes the form.
class VramCell final : public HoverLinked {
public:
    VramCell(ProviderContainer& container, const Mod& mod, VramColumnHover hovered, QWidget* parent)
        : HoverLinked(std::move(hovered), parent), container_(container), mod_(mod) {
        setObjectName(QStringLiteral("vramCell"));
        variant_ = mod.findFirstEnabledOrHighestVersion();
        // A mod without a variant leaves the cell empty and not listening. showState() and build()
        // are therefore reached only with variant_ set, and use it unchecked.
        if (!variant_) return;
        showState(vramState(container));
        // The cell follows the estimates itself, so a run's results need no row built again.
        container.listen(AppState::vramEstimatorProvider, this,
                         [this](const AsyncValue<VramEstimatorManagerState>& value) {
                             // A value without a state is ignored, so the cell keeps what it last
                             // showed.
                             if (const VramEstimatorManagerState* state = value.valueOrNull()) showState(state);
                         });
    }

protected:
    // A holder in a grid row: no style rule names it.
    bool event(QEvent* event) override { return takePlainPolish(this, event) || HoverLinked::event(event); }
    // figure_ is null while the cell shows the button, and hovering then changes nothing.
    void onHoverChanged(bool on) override {
        if (figure_) figure_->setVisible(on);
    }

private:
    // Builds the content again only when what it shows changed: the mod's estimate, the
    // largest estimate its bar is measured against, or, without an estimate, whether a run
    // is going on.
    void showState(const VramEstimatorManagerState* state) {
        // Looked up under the id of the variant chosen in the constructor. A missing state and a
        // missing estimate both end up as null here.
        const VramModPtr estimate = state ? state->modVramInfo.value(variant_->zuliId()) : VramModPtr();
        const bool scanning = state && state->isScanning;
        // The largest estimate is needed only for the bar, so it stays 0 when this cell has no
        // estimate of its own. Null entries in the map are passed over.
        qint64 most = 0;
        if (estimate) {
            for (const VramModPtr& other : state->modVramInfo) {
                if (other) most = std::max(most, other->bytesNotIncludingGraphicsLib());
            }
        }
        // A cell with an estimate ignores the start and end of a run, but a cell with the button
        // must follow them to be disabled and enabled again. If the largest estimate grows from 40
        // MB to 80 MB, the cells with an estimate are built again, as their bars are measured
        // against it.
        if (built_ && estimate == shownEstimate_ && most == shownMost_ && (estimate || scanning == shownScanning_))
            return;
        if (built_) {
            // The layout has to go first, because a widget that still has one does not accept the
            // new one made in build(). Deleting it leaves the widgets alive, so they are deleted
            // next. Direct children are enough: deeper ones go with their parents, and listing
            // them too would delete them twice. The tooltip is removed last, since it describes
            // the old estimate.
            delete layout();
            qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
            delete MovingTooltip::of(this);
        }
        built_ = true;
        shownEstimate_ = estimate;
        shownMost_ = most;
        shownScanning_ = scanning;
        build(estimate, most, scanning);
    }

    // Expects a cell without layout or content, which showState() sees to before calling it.
    void build(const VramModPtr& estimate, qint64 most, bool scanning) {
        if (!estimate) {
            // The button straight in the cell, at its right end: no holder per row.
            auto* row = new QHBoxLayout(this);
            row->setContentsMargins(0, 0, 8, 0);
            // One item beside the stretch: no spacing to ask the style for.
            row->setSpacing(0);
            row->addStretch(1);
            auto* button = new QToolButton(this);
            button->setObjectName(QStringLiteral("vramEstimateButton"));
            button->setAutoRaise(true);
            // Tinted again at a theme change: a row built just before it keeps its cell.
            followAppPalette(button, [button, source = this] {
                button->setIcon(
                    halyxIcon(vramCellMemoryIcon, colorWithOpacity(controlThemeData(source).iconColor, 0.5), 24));
            });
            button->setIconSize(QSize(24, 24));
            // In a grid row, where no style rule names it.
            skipButtonStylePolish(button);
            button->setToolTip(appText("vramPage.estimateOne"_msg));
            // Turned on again by a rebuild: without an estimate, showState() builds the cell anew
            // when the scanning flag changes.
            button->setEnabled(!scanning);
            // Counted in the cell's size before it first shows: the grid places the cell by it then.
            QSizePolicy policy = button->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            button->setSizePolicy(policy);
            ProviderContainer* owner = &container_;
            // The click works on a copy of the variant and on the container, not on the cell, and
            // asks for an estimate of this one variant.
            QObject::connect(button, &QToolButton::clicked, button,
                             [owner, chosen = *variant_] { startVramEstimateOf(*owner, {chosen}); });
            row->addWidget(button);
            return;
        }
        auto* stack = new QStackedLayout(this);
        // StackAll keeps both layers visible, so the figure lies over the bar instead of taking
        // turns with it.
        stack->setStackingMode(QStackedLayout::StackAll);
        // The same measure from which the largest estimate was taken, so it cannot exceed that
        // value.
        const qint64 bytes = estimate->bytesNotIncludingGraphicsLib();
        const HalyxThemeData& theme = controlThemeData(this);
        auto* barHolder = new QWidget;
        auto* barRow = new QVBoxLayout(barHolder);
        barRow->setContentsMargins(8, 0, 8, 0);
        ThemedLinearProgressIndicator::Options options;
        // Some themes may leave surfaceContainer unset, and the bar's track then takes the plain
        // surface colour.
        options.backgroundColor = theme.colorScheme.surfaceContainer.isValid() ? theme.colorScheme.surfaceContainer
                                                                               : theme.colorScheme.surface;
        options.alpha = 250;
        auto* bar = new ThemedLinearProgressIndicator(barFraction(bytes, most), options);
        bar->setObjectName(QStringLiteral("vramBar"));
        bar->setFixedHeight(4);
        barRow->addWidget(bar);
        stack->addWidget(barHolder);
        figure_ =
            vramLabel(bytesAsReadableMB(bytes), {.role = TextStyleRole::labelSmall, .opacity = 0.8, .pointSize = 8});
        figure_->setObjectName(QStringLiteral("vramFigure"));
        figure_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        stack->addWidget(figure_);
        // A cell rebuilt while the column is pointed at has to show its figure at once, because
        // the flag does not change and so sends no notice.
        figure_->setVisible(isColumnHovered());
        // The bar was added first and is the stack's current widget, so the figure has to be
        // lifted above it.
        figure_->raise();

        ProviderContainer* owner = &container_;
        const bool illustrated = mod_.id() == QStringLiteral("illustrated_entities");
        FramedTooltipOptions tooltip;
        tooltip.container = owner;
        if (illustrated) tooltip.warningLevel = TooltipWarningLevel::warning;
        // The content is made by a function that holds its own copies of the estimate and the mod,
        // so it does not reach into the cell.
        MovingTooltip::framed(
            this,
            [owner, estimate, modCopy = mod_]() -> QWidget* {
                auto* content = new QWidget;
                auto* column = new QVBoxLayout(content);
                column->setContentsMargins(0, 0, 0, 0);
                column->addWidget(
                    vramLabel(appText("vramPage.cellTitle"_msg), {.role = TextStyleRole::labelLarge, .pointSize = 14}));
                column->addWidget(vramLabel(vramCellTooltipText(modCopy, *estimate)));
                auto* divider = new QFrame;
                divider->setFixedHeight(1);
                divider->setStyleSheet(QStringLiteral("background: %1")
                                           .arg(colorWithOpacity(controlThemeData(content).colorScheme.onSurface, 0.5)
                                                    .name(QColor::HexArgb)));
                column->addWidget(divider);
                // The settings are read when the content is made and not when the cell is built,
                // so a change to them reaches the tooltip without a rebuild.
                column->addWidget(buildVramTopFilesTableWidget(*estimate, owner->read(graphicsLibConfigProvider)));
                return content;
            },
            tooltip);
    }

    ProviderContainer& container_;
    const Mod mod_;
    // Empty for a mod without variants; fixed once the constructor has run.
    std::optional<ModVariant> variant_;
    bool built_ = false;
    // A QPointer because a rebuild deletes the label: it turns null by itself when the cell goes
    // back to the button.
    QPointer<QLabel> figure_;
    // What the last build was made from; showState() compares against these three values to skip
    // needless rebuilds.
    VramModPtr shownEstimate_;
    qint64 shownMost_ = 0;
    bool shownScanning_ = false;
};

// What a group header's summary acts on: its mods and the estimates it was built from. The lists
// of variants are made when a click needs them.
struct GroupSummarySource {
    QList<Mod> mods;
    // A copy from the time the header was built. Estimates that arrive later are not seen by the
    // buttons and menus made from it.
    VramModsByZuliId estimates;
    std::optional<GraphicsLibConfig> config;

    // Works the lists out anew at each call, from the stored mods and estimates.
    VramGroupSummary listed() const { return vramGroupSummary(mods, estimates, config, false); }
};

// The total for one group of mods, with a button for the mods not yet estimated and a context menu
// to estimate the group again. It does not listen to the estimates: new numbers need a new widget.
class GroupSummary final : public HoverLinked {
public:
    GroupSummary(ProviderContainer& container, const VramGroupSummary& summary, GroupSummarySource source,
                 const QString& groupName, bool isSubgroup, VramColumnHover hovered)
        : HoverLinked(std::move(hovered)), isSubgroup_(isSubgroup) {
        setObjectName(QStringLiteral("vramGroupSummary"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 8, 0);
        row->setSpacing(4);
        QLabel* total = vramLabel(vramGroupSummaryLabel(summary), {.role = TextStyleRole::labelMedium, .opacity = 0.8});
        total->setObjectName(QStringLiteral("vramGroupTotal"));
        total->setAlignment(Qt::AlignCenter);
        row->addWidget(total);
        ProviderContainer* owner = &container;
        // The button exists only if something is left to estimate, and its tooltip says how many.
        if (summary.unscannedCount > 0) {
            auto* button = new QToolButton;
            button->setObjectName(QStringLiteral("vramGroupEstimate"));
            button->setAutoRaise(true);
            followAppPalette(button, [button, source = this] {
                button->setIcon(halyxIcon(vramCellMemoryIcon, controlThemeData(source).iconColor, 20));
            });
            button->setIconSize(QSize(20, 20));
            button->setToolTip(appText("vramPage.groupUnscanned"_msg).arg(summary.unscannedCount));
            // Asks for the unscanned variants alone, while the context menu passes on the group's
            // whole list of variants. Both hold their own copy of the source and compute the lists
            // on the click.
            QObject::connect(button, &QToolButton::clicked, button,
                             [owner, source] { startVramEstimateOf(*owner, source.listed().unscanned); });
            row->addWidget(button);
        }
        // Made when it opens, in the icon colour of the build: a header is built again at every rebuild
        // of the page.
        new ContextMenuRegion(
            this,
            [owner, source, iconColor = controlThemeData(this).iconColor] {
                ContextMenu menu;
                menu.entries.append(std::make_shared<MenuItem>(
                    appText("vramPage.groupReestimate"_msg),
                    [owner, source] { startVramEstimateOf(*owner, source.listed().variants); },
                    halyxIcon(vramCellMemoryIcon, iconColor, 20)));
                return menu;
            },
            owner);
        FramedTooltipOptions options;
        options.container = owner;
        // Attached to the total and not to the whole summary, which leaves the button its own
        // tooltip. The summary and settings are captured by copy, so the texts match the total
        // beside them.
        MovingTooltip::framed(
            total,
            [summary, groupName, config = source.config]() -> QWidget* {
                const VramCohortBreakdown texts = vramGroupSummaryTooltip(summary, groupName, config);
                auto* content = new QWidget;
                auto* column = new QVBoxLayout(content);
                column->setContentsMargins(0, 0, 0, 0);
                column->addWidget(vramLabel(texts.heading, {.role = TextStyleRole::labelLarge, .weight = 700}));
                // Settings and maps are optional: each adds its labels only when it has a text,
                // while the heading and the sums are always there.
                if (texts.settings) {
                    column->addWidget(vramLabel(appText("vramPage.gfxSettingsTitle"_msg),
                                                {.role = TextStyleRole::labelLarge, .weight = 700}));
                    column->addWidget(vramLabel(*texts.settings, {.role = TextStyleRole::labelLarge}));
                }
                if (texts.maps)
                    column->addWidget(vramLabel(QLatin1Char('\n') + *texts.maps, {.role = TextStyleRole::labelLarge}));
                column->addWidget(vramLabel(texts.sums, {.role = TextStyleRole::labelLarge}));
                return content;
            },
            options);
        // Needed for the start, since onHoverChanged() reports only later changes. The summary of
        // a top-level group is never hidden here.
        if (isSubgroup_) setVisible(isColumnHovered());
    }

protected:
    void onHoverChanged(bool on) override {
        // A subgroup's summary shows only while the column (or the summary itself) is pointed at.
        if (isSubgroup_) setVisible(on);
    }
    void enterEvent(QEnterEvent* event) override { HoverLinked::enterEvent(event); }

private:
    bool isSubgroup_ = false;
};

}  // namespace

QWidget* buildVramCell(ProviderContainer& container, const Mod& mod, const VramColumnHover& columnHovered,
                       QWidget* parent) {
    return new VramCell(container, mod, columnHovered, parent);
}

QWidget* buildVramColumnHeader(ProviderContainer& container, const QString& name) {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("vramHeader"));
    header->setToolTip(appText("vramPage.headerTooltip"_msg));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* label = new QLabel(name);
    label->setObjectName(QStringLiteral("headerTitle"));
    row->addWidget(label);
    auto* info = new QToolButton;
    info->setObjectName(QStringLiteral("vramHeaderInfo"));
    info->setAutoRaise(true);
    // Tinted in the theme in force, and again when another theme is applied.
    followAppPalette(info, [info] {
        info->setIcon(halyxIcon(QStringLiteral("info-outline"), controlThemeData(info).iconColor, 20));
    });
    info->setIconSize(QSize(20, 20));
    info->setToolTip(appText("vramPage.about"_msg));
    Q_UNUSED(container);
    // The window is asked for at the click. While the header is being built it has no parent yet,
    // and window() would give the header itself.
    QObject::connect(info, &QToolButton::clicked, info, [info] { showVramExplanationDialog(info->window()); });
    row->addWidget(info);
    return header;
}

// Gives nothing for a group without mods. Otherwise it returns the summary widget together with
// the width it may take, measured up to this column.
std::optional<OverlayWidgetData> buildVramGroupSummary(ProviderContainer& container, const OverlayRequest<Mod>& request,
                                                       const QString& groupName, const VramColumnHover& columnHovered) {
    if (request.items.isEmpty()) return std::nullopt;
    const VramEstimatorManagerState* state = vramState(container);
    const VramModsByZuliId empty;
    // With no state yet, an empty map stands in, so the summary is worked out as for mods without
    // estimates.
    GroupSummarySource source{request.items, state ? state->modVramInfo : empty,
                              container.read(graphicsLibConfigProvider)};
    // Has to come before the widget is made, because source is moved into it there.
    const VramGroupSummary summary =
        vramGroupTotals(source.mods, source.estimates, source.config, request.headerIndex == 0);
    auto* widget =
        new GroupSummary(container, summary, std::move(source), groupName, request.isSubgroup, columnHovered);
    const double upTo =
        container.read(appSettings).modsGridState.getWidthUpToColumn(QStringLiteral("vramImpact"), request.columns);
    // With a width of 500 up to the column and a left inset of 16, the result is 500 - 6 + 8 + 16
    // = 518.
    return OverlayWidgetData{widget, upTo - 6 + 8 + request.leftInset};
}

// Gives the same figure as the cell's bar. No state and no estimate both give nullopt, which keeps
// them apart from a mod estimated at 0 bytes.
std::optional<qint64> vramBytesOf(ProviderContainer& container, const QString& zuliId) {
    const VramEstimatorManagerState* state = vramState(container);
    if (!state) return std::nullopt;
    const VramModPtr estimate = state->modVramInfo.value(zuliId);
    if (!estimate) return std::nullopt;
    return estimate->bytesNotIncludingGraphicsLib();
}

// Calls changed when the estimates differ from those last seen or when a run starts or ends. It is
// not called for the state already there at registration.
void watchVramEstimates(ProviderContainer& container, QObject* owner, std::function<void()> changed) {
    struct Seen {
        VramModsByZuliId info;
        bool scanning = false;
        // Tells "nothing seen so far" apart from "seen, and empty": without it, a first state with
        // no estimates and no run would equal the defaults and go unreported.
        bool loaded = false;
    };
    // Shared because it has to outlive this function and keep its content from one notice to the
    // next.
    auto seen = std::make_shared<Seen>();
    if (const VramEstimatorManagerState* state = vramState(container)) {
        *seen = {state->modVramInfo, state->isScanning, true};
    }
    container.listen(AppState::vramEstimatorProvider, owner,
                     [seen, changed = std::move(changed)](const AsyncValue<VramEstimatorManagerState>& value) {
                         const VramEstimatorManagerState* state = value.valueOrNull();
                         // A value without a state is no change: what was last seen stays, and the
                         // next state is compared with it.
                         if (!state) return;
                         // Progress alone (a file count, a mod's name) changes no cell.
                         if (seen->loaded && seen->scanning == state->isScanning && seen->info == state->modVramInfo)
                             return;
                         *seen = {state->modVramInfo, state->isScanning, true};
                         // Comes after the new state is stored, so if the callback itself sets off
                         // another notice, that one is compared with the newest state and not
                         // reported twice.
                         changed();
                     });
}
