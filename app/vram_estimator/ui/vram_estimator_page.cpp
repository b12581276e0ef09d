/*
 * Builds every widget of the page once, in the constructor, and afterwards only refreshes them.
 * Published changes of the estimator state, mods, settings, graphics config or adapter ask for a
 * rebuild, which is merged into one run on the next event-loop turn; rebuildNow then reads all of
 * those again and pushes the result into the widgets. Buttons and menu entries call a notifier,
 * and what they change comes back through the same listeners. Chart kind and filter text live in
 * the page itself, so their handlers rebuild directly. rebuildNow dereferences the widgets without
 * checks, so they must all exist before its first run.
 */
#include "vram_estimator/ui/vram_estimator_page.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "utils/logging.h"
#include "vram_estimator/ui/reference_scan_debug_panel.h"
#include "vram_estimator/ui/scan_progress_panel.h"
#include "vram_estimator/ui/vram_bar_chart.h"
#include "vram_estimator/ui/vram_explanation_dialog.h"
#include "vram_estimator/ui/vram_mod_breakdown_dialog.h"
#include "vram_estimator/ui/vram_pie_chart.h"
#include "vram_estimator/ui/vram_ui_support.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/disable.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/dialogs/file_pickers.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/layout/viewer_toolbar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The toolbar's card and the scan button's outline are painted in the colours of the theme shown.
// A style sheet of their own would do the same, but setting it again at a theme change restores
// the palettes their children had when first styled: the last-scan line and the filter field
// would keep the previous theme's colours.
class VramThemedFrame final : public QFrame {
public:
    // A card is a filled shape with 8-pixel corners and no border; an outline is a 1-pixel border
    // with 16-pixel corners and nothing painted inside.
    enum class Look { card, outline };
    explicit VramThemedFrame(Look look) : look_(look) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // Looked up at every paint and not stored, so a plain update() is enough to recolour the
        // frame after a theme change.
        const HalyxThemeData& shown = controlThemeData(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (look_ == Look::card) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(shown.cardColor);
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        } else {
            painter.setPen(QPen(shown.colorScheme.outline, 1));
            painter.setBrush(Qt::NoBrush);
            // A 1-pixel pen is centred on its path, so the path is moved in by half a pixel;
            // otherwise the outer half of the line would be clipped. In a frame 100 wide the path
            // runs from 0.5 to 99.5 and the stroke covers 0 to 100.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        }
    }

private:
    Look look_;
};

const QString memoryIcon = QStringLiteral("assets/images/icon-vram-impact.svg");

// What the page shows of the settings: it rebuilds when one of these changes, not on any write.
auto vramPageSettings(const Settings& settings) {
    // The tuple holds copies of the fields, not references. A setting that rebuildNow starts to
    // read has to be added here as well, or a change to it alone will not refresh the page.
    return std::tuple(settings.vramEstimatorEnabledModsOnly, settings.vramEstimatorSelectorId, settings.debugMode,
                      settings.vramEstimatorMultithreaded, settings.referencedAssetsSelectorConfig);
}

// The edit is applied to a copy of the settings current when the updater runs, not of those seen
// when a menu was built, so a toggle flips the latest value.
void changeSettings(ProviderContainer& container, std::function<void(Settings&)> change) {
    container.notifier(appSettings).updateUnawaited([change = std::move(change)](const Settings& current) {
        Settings next = current;
        change(next);
        return next;
    });
}

// An 8-high bar with round ends, filled as far as the used share.
class UsageBar final : public QWidget {
public:
    UsageBar() {
        setObjectName(QStringLiteral("vramUsageFill"));
        setFixedHeight(8);
    }
    // The fraction is a share of the width and is stored without clamping; update() only queues
    // the repaint.
    void set(double fraction, QColor color) {
        fraction_ = fraction;
        color_ = std::move(color);
        update();
    }
    double fraction() const { return fraction_; }
    const QColor& color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The track is painted first over the full width, and the used share goes on top of it.
        painter.setBrush(controlThemeData(this).colorScheme.surfaceContainerHighest);
        painter.drawRoundedRect(rect(), 4, 4);
        // At zero or below only the empty track remains.
        if (fraction_ <= 0) return;
        painter.setBrush(color_);
        // With a width of 200 and a fraction of 0.25 the fill is 50 wide.
        painter.drawRoundedRect(QRectF(0, 0, width() * fraction_, height()), 4, 4);
    }

private:
    double fraction_ = 0;
    QColor color_;
};

}  // namespace

// The nested optional tells three cases apart: outer unset reads the adapter from the provider,
// outer set with an empty inner value stands for no adapter and hides the usage bar, and both set
// compares with the given one.
VramEstimatorPage::VramEstimatorPage(ProviderContainer& container, QWidget* parent,
                                     std::optional<std::optional<GPUInfo>> adapter)
    : QWidget(parent), container_(container), adapter_(std::move(adapter)) {
    setObjectName(QStringLiteral("vramEstimatorPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    // Page 0 is the loading spinner and page 1 the content. rebuildNow selects them by number, so
    // the order of the addWidget calls matters.
    states_ = new QStackedWidget;
    outer->addWidget(states_);
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ThemedCircularProgressIndicator, 0, Qt::AlignCenter);
    states_->addWidget(loading);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(buildToolbar());
    debug_ = new ReferenceScanDebugPanel(container_);
    column->addWidget(debug_);
    usage_ = new QWidget;
    usage_->setObjectName(QStringLiteral("vramUsageBar"));
    auto* usageColumn = new QVBoxLayout(usage_);
    usageColumn->setContentsMargins(8, 0, 8, 0);
    usageText_ = vramLabel(QString(), {.role = TextStyleRole::bodyMedium}, this);
    usageText_->setObjectName(QStringLiteral("vramUsageText"));
    usageColumn->addWidget(usageText_);
    auto* fill = new UsageBar;
    // Kept as a plain QWidget pointer because UsageBar is local to this source file; the
    // static_casts further down rely on this being a UsageBar.
    usageFill_ = fill;
    usageColumn->addWidget(fill);
    column->addWidget(usage_);
    charts_ = new QStackedWidget;
    // Index 0 is a blank page for when no mod is shown, 1 the bars and 2 the pie; rebuildNow and
    // chart() depend on this order.
    charts_->addWidget(new QWidget);
    bar_ = new VramBarChart(container_,
                            [this](const VramModPtr& mod) { VramModBreakdownDialog::show(container_, this, mod); });
    charts_->addWidget(bar_);
    pie_ = new VramPieChart(container_);
    charts_->addWidget(pie_);
    column->addWidget(charts_, 1);
    states_->addWidget(content);

    // The listeners ignore the value they are handed, since the rebuild reads everything afresh.
    const auto changed = [this](const auto&) { scheduleRebuild(); };
    container_.listen(AppState::vramEstimatorProvider, this, changed);
    container_.listen(ModState::mods, this, changed);
    container_.listen(ModState::enabledModVariants, this, changed);
    container_.listen(settingsSelector<&vramPageSettings>(), this, changed);
    container_.listen(graphicsLibConfigProvider, this, changed);
    // A given adapter replaces the provider's value for good, so there is nothing to listen to.
    if (!adapter_) container_.listen(AppState::gpuInfo, this, changed);
    // Runs directly instead of being scheduled, so the page has its content as soon as it is
    // constructed. It must stay behind the creation of all the widgets.
    rebuildNow();
}

// Creates the toolbar widgets and stores those that a rebuild updates; texts, icons and enabled
// states that depend on the estimator are left to rebuildNow. The card is returned without a
// parent and gets one from the caller's layout.
QWidget* VramEstimatorPage::buildToolbar() {
    auto* card = new VramThemedFrame(VramThemedFrame::Look::card);
    card->setObjectName(QStringLiteral("vramToolbarCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 12, 8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(vramLabel(appText("vramPage.title"_msg), {.role = TextStyleRole::titleLarge}, this));
    auto* about = new QToolButton;
    about->setObjectName(QStringLiteral("vramAboutButton"));
    about->setAutoRaise(true);
    about->setToolTip(appText("vramPage.about"_msg));
    connect(about, &QToolButton::clicked, this, [this] { showVramExplanationDialog(window()); });
    row->addWidget(about);

    // The chart kind is not a setting, so no listener would report the change and the rebuild is
    // called here.
    selector_ = new GraphTypeSelector([this](GraphType type) {
        chartKind_ = type;
        rebuildNow();
    });
    selectorWrap_ = new Disable(selector_, false);
    row->addWidget(selectorWrap_);

    // The split scan button: the main half scans what is missing, the arrow offers a full run.
    auto* split = new VramThemedFrame(VramThemedFrame::Look::outline);
    split->setObjectName(QStringLiteral("vramScanSplit"));
    auto* halves = new QHBoxLayout(split);
    halves->setContentsMargins(8, 0, 4, 0);
    halves->setSpacing(0);
    scanSpinner_ = new ThemedCircularProgressIndicator(std::nullopt, 2);
    scanSpinner_->setFixedSize(16, 16);
    halves->addWidget(scanSpinner_);
    scanMain_ = new QToolButton;
    scanMain_->setObjectName(QStringLiteral("vramScanButton"));
    scanMain_->setAutoRaise(true);
    scanMain_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The returned handle is not needed: progress and the end of the scan reach the page through
    // the estimator state it listens to.
    connect(scanMain_, &QToolButton::clicked, this, [this] {
        auto scanning = container_.notifier(AppState::vramEstimatorProvider).scanUnscanned();
        Q_UNUSED(scanning);
    });
    halves->addWidget(scanMain_);
    auto* separator = new QFrame;
    separator->setFixedSize(1, 20);
    halves->addWidget(separator);
    scanArrow_ = new QToolButton;
    scanArrow_->setObjectName(QStringLiteral("vramScanOptions"));
    scanArrow_->setAutoRaise(true);
    scanArrow_->setToolTip(appText("vramPage.moreScanOptions"_msg));
    connect(scanArrow_, &QToolButton::clicked, this, [this] { openScanOptions(); });
    halves->addWidget(scanArrow_);
    row->addWidget(split);
    // Colours of the theme shown, again when it changes while the page shows.
    const auto applyTheme = [this, card, about, split, separator] {
        const HalyxThemeData& shown = controlThemeData(this);
        // The two frames read the theme while painting and need only a repaint, whereas the icons
        // and the separator's style sheet have their colours fixed in and must be made again.
        card->update();
        about->setIcon(halyxIcon(QStringLiteral("info-outline"), shown.iconColor, 20));
        split->update();
        separator->setStyleSheet(QStringLiteral("background: %1").arg(shown.colorScheme.outline.name(QColor::HexArgb)));
        scanArrow_->setIcon(halyxIcon(QStringLiteral("arrow-drop-down"), shown.iconColor, 20));
    };
    // The flag is false on the first call, which therefore only colours the toolbar; later calls
    // also schedule a rebuild. The lambda is mutable so that it can keep the flag between calls.
    followAppPalette(card, [this, applyTheme, built = false]() mutable {
        applyTheme();
        // The scan button's icon, the last-scan line and the usage bar take theme colours at
        // each rebuild.
        if (built) scheduleRebuild();
        built = true;
    });

    row->addStretch(1);
    filter_ = new ViewerSearchBox(appText("vramPage.filterHint"_msg), &container_);
    filter_->setObjectName(QStringLiteral("vramFilter"));
    filter_->setMaximumWidth(260);
    filter_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(filter_, &ViewerSearchBox::edited, this, [this](const QString& text) {
        filterText_ = text;
        rebuildNow();
    });
    // Clearing has its own signal, and the stored text must go too, because rebuildNow filters by
    // filterText_ and not by what the box holds.
    connect(filter_, &ViewerSearchBox::cleared, this, [this] {
        filterText_.clear();
        rebuildNow();
    });
    row->addWidget(filter_, 1);
    // Starts without entries; rebuildOverflow fills it on each rebuild that has estimator state.
    overflow_ = new OverflowMenuButton({}, &container_);
    overflow_->setObjectName(QStringLiteral("vramOverflow"));
    overflow_->setToolTip(appText("vramPage.moreOptions"_msg));
    row->addWidget(overflow_);
    column->addLayout(row);
    progress_ = new ScanProgressPanel(container_);
    column->addWidget(progress_);
    return card;
}

// Merges bursts of changes: three providers changing in one turn set the flag once and cause one
// rebuild.
void VramEstimatorPage::scheduleRebuild() {
    if (rebuildScheduled_) return;
    rebuildScheduled_ = true;
    // With the page as context object, the timer call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // A direct rebuildNow in the meantime clears the flag, and the pending timer then has
        // nothing left to do.
        if (rebuildScheduled_) rebuildNow();
    });
}

void VramEstimatorPage::rebuildNow() {
    // Cleared before any work, so a change that arrives during the rebuild can schedule another.
    rebuildScheduled_ = false;
    const VramEstimatorManagerState* state = vramState(container_);
    // Without estimator state only the spinner is shown; the content widgets keep their old values
    // until a later rebuild.
    if (state == nullptr) {
        states_->setCurrentIndex(0);
        return;
    }
    states_->setCurrentIndex(1);
    const Settings& settings = container_.read(appSettings);
    const QList<Mod>& mods = container_.read(ModState::mods);

    // Unset means the setting is off. When it is on the set exists even if it is empty, so "no
    // restriction" and "nothing enabled" reach the filter as different values.
    std::optional<QSet<QString>> enabledIds;
    if (settings.vramEstimatorEnabledModsOnly) {
        enabledIds.emplace();
        for (const ModVariant& variant : container_.read(ModState::enabledModVariants))
            enabledIds->insert(variant.zuliId());
    }
    modsToShow_ = vramModsToShow(state->modVramInfo, enabledIds, filterText_);

    // Counted over all mods, not the filtered ones, so typing in the filter box does not change
    // the scan button.
    const qsizetype unscanned = unscannedModCount(mods, state->modVramInfo);
    const QString label = vramScanButtonLabel(*state, unscanned);
    scanMain_->setText(label);
    scanMain_->setToolTip(label);
    // The icon is dropped during a scan because the spinner takes its place.
    scanMain_->setIcon(state->isScanning ? QIcon() : halyxIcon(memoryIcon, controlThemeData(this).iconColor, 20));
    scanSpinner_->setVisible(state->isScanning);
    // With nothing left to scan the main half is disabled, while the arrow stays usable when idle,
    // because a full run is still possible.
    scanMain_->setEnabled(!state->isScanning && unscanned >= 1);
    scanArrow_->setEnabled(!state->isScanning);
    selectorWrap_->setChildEnabled(!modsToShow_.isEmpty());
    rebuildOverflow();
    progress_->rebuild();

    debug_->setVisible(settings.debugMode);
    if (settings.debugMode) debug_->rebuild();

    // A null pointer means the provider has no value yet, an empty optional that there is no
    // adapter; either way the usage bar is hidden.
    const std::optional<GPUInfo>* info = adapter_ ? &*adapter_ : container_.read(AppState::gpuInfo).valueOrNull();
    const bool hasGpu = info != nullptr && info->has_value();
    usage_->setVisible(hasGpu);
    if (hasGpu) {
        // Takes all mods and the whole state instead of modsToShow_, so the estimate does not
        // follow the filter text.
        const VramUsageBar bar =
            vramUsageBar(mods, *state, container_.read(graphicsLibConfigProvider), qint64((*info)->freeVRAM));
        usageText_->setText(bar.text);
        static_cast<UsageBar*>(usageFill_)
            ->set(bar.fraction, vramUsageBarColor(bar.fraction, controlThemeData(this).colorScheme.primary));
    }

    // Both charts are emptied, so the hidden one does not hold on to mods that are no longer
    // shown.
    if (modsToShow_.isEmpty()) {
        charts_->setCurrentIndex(0);
        bar_->setMods({});
        pie_->setMods({});
    } else if (chartKind_ == GraphType::bar) {
        // Only the chart in view is updated. The other may hold an older list, but switching to it
        // goes through rebuildNow, which fills it before showing it.
        bar_->setMods(modsToShow_);
        charts_->setCurrentIndex(1);
    } else {
        pie_->setMods(modsToShow_);
        charts_->setCurrentIndex(2);
    }
}

ContextMenuRoute* VramEstimatorPage::scanOptionsMenu() const { return scanMenu_; }

QWidget* VramEstimatorPage::chart() const {
    if (charts_->currentIndex() == 0) return nullptr;
    return charts_->currentWidget();
}

double VramEstimatorPage::usageFraction() const { return static_cast<UsageBar*>(usageFill_)->fraction(); }
QColor VramEstimatorPage::usageColor() const { return static_cast<UsageBar*>(usageFill_)->color(); }

QString VramEstimatorPage::scanAllEntryLabel() const {
    const VramEstimatorManagerState* state = vramState(container_);
    return state ? vramScanAllLabel(*state) : QString();
}

void VramEstimatorPage::openScanOptions() {
    const VramEstimatorManagerState* state = vramState(container_);
    // Checked again although the arrow is disabled during a scan: the state may have changed while
    // the rebuild that disables it is still waiting.
    if (state == nullptr || state->isScanning) return;
    ContextMenu menu;
    // The menu opens at the arrow's lower left corner, in window coordinates: an arrow 24 high at
    // (300, 40) gives (300, 64).
    menu.position = QPointF(scanArrow_->mapTo(window(), QPoint(0, scanArrow_->height())));
    // The entry captures the container and not the page, so it does not need the page to be alive,
    // but the container must be.
    ProviderContainer* owner = &container_;
    menu.entries.append(std::make_shared<MenuItem>(
        vramScanAllLabel(*state),
        [owner] {
            auto running = owner->notifier(AppState::vramEstimatorProvider).startEstimating();
            Q_UNUSED(running);
        },
        halyxIcon(QStringLiteral("refresh"), controlThemeData(this).iconColor, 20)));
    scanMenu_ = openContextMenu(scanArrow_, menu, {}, owner);
}

// Made anew at each rebuild because ticks and icon colours are fixed when an entry is created.
// Indexes run on across the dividers, which take none: with two selector options the entries are
// 0, then 1 and 2, then 3 for the export.
void VramEstimatorPage::rebuildOverflow() {
    const Settings& settings = container_.read(appSettings);
    const QColor icon = controlThemeData(this).iconColor;
    ProviderContainer* owner = &container_;
    ContextMenuEntries entries;
    int index = 0;
    OverflowMenuCheckItem enabledOnly{
        appText("vramPage.enabledOnly"_msg), halyxIcon(QStringLiteral("filter"), icon, 20),
        settings.vramEstimatorEnabledModsOnly, [owner] {
            changeSettings(*owner,
                           [](Settings& s) { s.vramEstimatorEnabledModsOnly = !s.vramEstimatorEnabledModsOnly; });
        }};
    entries.append(enabledOnly.toEntry(index++));
    entries.append(std::make_shared<MenuDivider>());
    for (const SelectorOption& option : allSelectorOptions()) {
        const QString iconName =
            option.id == VramSelectorId::folderScan ? QStringLiteral("folder") : QStringLiteral("search");
        OverflowMenuCheckItem item{
            option.label, halyxIcon(iconName, icon, 20), option.id == settings.vramEstimatorSelectorId,
            [owner, id = option.id] {
                // The id is captured by value, as the loop's reference does not outlive its
                // iteration.
                changeVramSelectorSettings(*owner, [id](Settings& s) { s.vramEstimatorSelectorId = id; });
            },
            option.description};
        entries.append(item.toEntry(index++));
    }
    entries.append(std::make_shared<MenuDivider>());
    // Exporting needs the page itself, as parent of the file dialog and the messages, so this
    // entry does nothing once the page is gone.
    QPointer<VramEstimatorPage> guard(this);
    OverflowMenuItem exporting{appText("vramPage.export"_msg), halyxIcon(QStringLiteral("download"), icon, 20),
                               [guard] {
                                   if (guard) guard->exportCacheAsJson();
                               }};
    entries.append(exporting.toEntry(index++));
    overflow_->setItems(std::move(entries));
}

// Choosing a file and writing it have separate try blocks, so each failure is logged and shown
// with its own message. With no state or no scanned mods it returns silently.
void VramEstimatorPage::exportCacheAsJson() {
    const VramEstimatorManagerState* state = vramState(container_);
    if (state == nullptr || state->modVramInfo.isEmpty()) return;
    QString chosen;
    try {
        chosen = filePickers().pickSaveFile(this, appText("vramPage.exportTitle"_msg),
                                            proposedVramExportName(QDateTime::currentDateTime()),
                                            {QStringLiteral("JSON (*.json)")});
    } catch (const std::exception& error) {
        Fimber::e(
            QStringLiteral("Failed to open save-file dialog for VRAM JSON export: ") + QString::fromUtf8(error.what()),
            error);
        showSnackBar(this, appText("vramPage.saveDialogFailed"_msg), SnackBarType::error);
        return;
    }
    // No file was chosen, which is not an error, so no message appears.
    if (chosen.isEmpty()) return;
    // Writing, logging and the success message all use this path, which need not equal the chosen
    // one.
    const QString path = vramExportPath(chosen);
    try {
        // A failed export is expected to throw, so the success message is reached only when the
        // call returns.
        container_.notifier(AppState::vramEstimatorProvider).exportAsJson(path);
        showSnackBar(this, appText("vramPage.exportDone"_msg).arg(path), SnackBarType::info);
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        Fimber::e(QStringLiteral("Failed to write VRAM cache JSON export to ") + path + QStringLiteral(": ") + text,
                  error);
        showSnackBar(this, appText("vramPage.exportFailed"_msg).arg(text), SnackBarType::error);
    }
}

#include "moc_vram_estimator_page.cpp"
