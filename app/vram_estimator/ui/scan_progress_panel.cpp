/*
 * Shows one of two views of the estimator's state inside a content widget that rebuild() replaces
 * each time: the running view while isScanning is set, otherwise the idle view, and an empty
 * widget when there is no state. Both builders dereference the state unchecked and fill content_,
 * so they must be reached through rebuild(), which has just checked the one and created the other.
 * Texts, fractions and cohort figures come from helpers such as progressFraction and vramCohorts;
 * the code here lays them out. What is shown stays as it was until the next rebuild().
 */
#include "vram_estimator/ui/scan_progress_panel.h"

#include "halyx/app_state.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "utils/number_utils.h"
#include "vram_estimator/ui/vram_ui_support.h"
#include "vram_estimator/vram_page_model.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// In pixels. A longer list scrolls inside this height instead of pushing the rest of the page
// down.
constexpr int activeScansMaxHeight = 220;

// Stacks the name and count, the current file if there is one, and a thin bar. A totalFiles of 0
// or less puts the count in italics, as happens for the row that buildRunning() makes from a mod
// name alone.
QWidget* activeScanRow(const ActiveModScan& scan, QWidget* source) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("vramActiveScan"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    QLabel* name = vramLabel(scan.modName, {.role = TextStyleRole::bodySmall, .weight = 500}, source);
    // Ignored keeps a long name from setting the row's width: the name takes what space is left,
    // and the count beside it keeps its own size.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(name, 1);
    QLabel* count =
        vramLabel(activeScanProgressText(scan),
                  {.role = TextStyleRole::bodySmall, .opacity = 0.7, .italic = scan.totalFiles <= 0}, source);
    count->setObjectName(QStringLiteral("vramActiveScanCount"));
    line->addWidget(count);
    column->addLayout(line);
    // An absent path and an empty one are treated alike: the row has no path line and is that much
    // shorter.
    if (scan.currentFilePath && !scan.currentFilePath->isEmpty()) {
        QLabel* path = vramLabel(*scan.currentFilePath,
                                 {.role = TextStyleRole::bodySmall, .opacity = 0.6, .monospace = true}, source);
        // The list has no horizontal scroll bar, so a path that widened the row would push the
        // count out of reach.
        path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(path);
    }
    const HalyxThemeData& theme = controlThemeData(source);
    ThemedLinearProgressIndicator::Options options;
    options.color = colorWithOpacity(theme.colorScheme.primary, 0.6);
    options.backgroundColor = theme.colorScheme.surfaceContainerHighest;
    options.minHeight = 2;
    auto* bar = new ThemedLinearProgressIndicator(progressFraction(scan.filesScanned, scan.totalFiles), options);
    bar->setFixedHeight(2);
    column->addWidget(bar);
    return row;
}

}  // namespace

ScanProgressPanel::ScanProgressPanel(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("scanProgressPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void ScanProgressPanel::rebuild() {
    // The scroll area is destroyed along with the old content, so activeScans_ must be reset too.
    // It stays null unless the running view gets as far as its list.
    delete content_;
    activeScans_ = nullptr;
    // Made even when there is no state to show, so content_ points to a live widget when the next
    // rebuild() deletes it.
    content_ = new QWidget(this);
    layout()->addWidget(content_);
    const VramEstimatorManagerState* state = vramState(container_);
    if (state == nullptr) return;
    if (state->isScanning) {
        buildRunning();
    } else {
        buildIdle();
    }
}

void ScanProgressPanel::buildRunning() {
    const VramEstimatorManagerState& state = *vramState(container_);
    const HalyxThemeData& theme = controlThemeData(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);

    QList<ActiveModScan> scans = orderedActiveScans(state);
    auto* first = new QHBoxLayout;
    auto* spinner = new ThemedCircularProgressIndicator(std::nullopt, 2, theme.colorScheme.primary);
    spinner->setFixedSize(20, 20);
    first->addWidget(spinner);
    // Counts the scans before the row for currentlyScanningModName may be added below, so with
    // that row alone the title is still given 0.
    QLabel* title = vramLabel(progressTitle(scans.size()), {.role = TextStyleRole::titleSmall}, this);
    title->setObjectName(QStringLiteral("vramProgressTitle"));
    first->addWidget(title, 1);
    // A cancelled run can still be scanning. Until it ends the button stays visible but disabled
    // with the cancelling text, so the request cannot be repeated.
    auto* cancel =
        new QPushButton(state.isCancelled ? appText("vramPage.cancelling"_msg) : appText("vramPage.cancel"_msg));
    cancel->setObjectName(QStringLiteral("vramCancelButton"));
    cancel->setIcon(halyxIcon(QStringLiteral("stop"), theme.iconColor, 16));
    cancel->setEnabled(!state.isCancelled);
    ProviderContainer* owner = &container_;
    // The click only passes the request on; the button itself changes when the panel is next
    // rebuilt from the state.
    connect(cancel, &QPushButton::clicked, cancel,
            [owner] { owner->notifier(AppState::vramEstimatorProvider).cancelEstimation(); });
    first->addWidget(cancel);
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    second->addWidget(
        vramLabel(appText("vramPage.overall"_msg), {.role = TextStyleRole::bodySmall, .opacity = 0.7}, this));
    QLabel* overall = vramLabel(progressOverallText(state), {.role = TextStyleRole::bodySmall}, this);
    overall->setObjectName(QStringLiteral("vramOverall"));
    second->addWidget(overall, 1);
    column->addLayout(second);

    ThemedLinearProgressIndicator::Options options;
    options.color = theme.colorScheme.primary;
    options.backgroundColor = theme.colorScheme.surfaceContainerHighest;
    options.minHeight = 6;
    // This bar moves by mods, while the bars in the rows below move by files.
    auto* bar =
        new ThemedLinearProgressIndicator(progressFraction(state.modsScannedThisRun, state.totalModsToScan), options);
    bar->setObjectName(QStringLiteral("vramOverallBar"));
    bar->setFixedHeight(6);
    column->addWidget(bar);

    // The state can name a mod while listing no active scan. The name then gets a row of its own
    // with both counts at 0, rather than the preparing text.
    if (scans.isEmpty() && state.currentlyScanningModName && !state.currentlyScanningModName->isEmpty()) {
        scans.append({*state.currentlyScanningModName, 0, 0});
    }
    // Reached with neither a listed scan nor a name. Returning here leaves activeScansArea() null.
    if (scans.isEmpty()) {
        QLabel* preparing = vramLabel(appText("vramPage.preparing"_msg),
                                      {.role = TextStyleRole::bodySmall, .opacity = 0.7, .italic = true}, this);
        preparing->setObjectName(QStringLiteral("vramPreparing"));
        column->addWidget(preparing);
        return;
    }
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    for (const ActiveModScan& scan : scans) rows->addWidget(activeScanRow(scan, this));
    activeScans_ = new QScrollArea;
    activeScans_->setObjectName(QStringLiteral("vramActiveScans"));
    activeScans_->setFrameShape(QFrame::NoFrame);
    activeScans_->setWidgetResizable(true);
    activeScans_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // From five rows on the bar is shown permanently; with four or fewer it appears only if the
    // rows are taller than the area.
    activeScans_->setVerticalScrollBarPolicy(scans.size() > 4 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    activeScans_->setWidget(list);
    activeScans_->setMaximumHeight(activeScansMaxHeight);
    // A scroll area can be squeezed by its layout, so the minimum holds it open as far as the cap
    // allows: rows 90 high give a minimum of 90 and all show, rows 300 high give 220 and scroll.
    // The size hint is only meaningful once the rows have been added.
    activeScans_->setMinimumHeight(std::min(activeScansMaxHeight, list->sizeHint().height()));
    column->addWidget(activeScans_);
}

// Puts the last scan on the first line and, only if there was one, a row for each cohort beneath
// it.
void ScanProgressPanel::buildIdle() {
    const VramEstimatorManagerState& state = *vramState(container_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    auto* history = new QLabel;
    history->setObjectName(QStringLiteral("vramLastScanIcon"));
    history->setPixmap(halyxIcon(QStringLiteral("history"), colorWithOpacity(controlThemeData(this).iconColor, 0.6), 16)
                           .pixmap(16, 16));
    first->addWidget(history);
    const VramLabelStyle dim{.role = TextStyleRole::bodySmall, .opacity = 0.7};
    const VramLabelStyle strong{.role = TextStyleRole::bodySmall, .weight = 600};
    first->addWidget(vramLabel(appText("vramPage.lastScan"_msg), dim, this));
    const std::optional<VramLastScan> last = lastScanSummary(state);
    // With no last scan the view ends after this line, so no estimates are shown, not even empty
    // ones.
    if (!last) {
        QLabel* never = vramLabel(appText("vramPage.never"_msg), strong, this);
        never->setObjectName(QStringLiteral("vramLastScanNever"));
        first->addWidget(never);
        first->addStretch(1);
        column->addLayout(first);
        return;
    }
    QLabel* time = vramLabel(last->time, strong, this);
    time->setObjectName(QStringLiteral("vramLastScanTime"));
    MovingTooltip::text(time, last->relative);
    first->addWidget(time);
    first->addWidget(vramLabel(QStringLiteral("•"), dim, this));
    first->addWidget(vramLabel(last->modCount, strong, this));
    // The duration is optional, and its dot is added together with it so that the line never ends
    // in a separator.
    if (last->took) {
        first->addWidget(vramLabel(QStringLiteral("•"), dim, this));
        QLabel* took = vramLabel(*last->took, strong, this);
        took->setObjectName(QStringLiteral("vramLastScanTook"));
        first->addWidget(took);
    }
    first->addStretch(1);
    column->addLayout(first);

    column->addWidget(vramLabel(appText("vramPage.estimatedUse"_msg),
                                {.role = TextStyleRole::bodySmall, .weight = 600, .opacity = 0.7}, this));
    // Read once and used for both the cohort sums and their tooltip texts, so the two rest on the
    // same GraphicsLib settings.
    const std::optional<GraphicsLibConfig> config = container_.read(graphicsLibConfigProvider);
    const QList<VramCohortSummary> cohorts = vramCohorts(container_.read(ModState::mods), state, config);
    for (qsizetype i = 0; i < cohorts.size(); ++i) {
        const VramCohortSummary& cohort = cohorts[i];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("vramCohort%1").arg(i));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 0, 0, 0);
        line->setSpacing(6);
        QLabel* label = vramLabel(cohort.label, dim, this);
        label->setFixedWidth(64);
        line->addWidget(label);
        // The first cohort is emphasised and the later ones are dimmed, so the order vramCohorts
        // returns matters here.
        const VramLabelStyle figure = i == 0 ? strong : dim;
        // A total appears only for a complete cohort. Otherwise the row says what is unscanned,
        // and its tooltip is the scan hint instead of a breakdown.
        if (cohort.isComplete()) {
            QLabel* total = vramLabel(bytesAsReadableMB(cohort.estimate.totalBytes()), figure, this);
            total->setObjectName(QStringLiteral("vramCohortTotal"));
            line->addWidget(total);
            line->addWidget(vramLabel(cohortModCountText(cohort), dim, this));
            const VramCohortBreakdown texts = cohortBreakdown(cohort, config);
            FramedTooltipOptions options;
            options.container = &container_;
            // The tooltip's content is built later, when this loop's locals are gone, so the
            // lambda holds its own copy of the texts.
            MovingTooltip::framed(
                row,
                [texts]() -> QWidget* {
                    auto* content = new QWidget;
                    auto* texts_ = new QVBoxLayout(content);
                    texts_->setContentsMargins(0, 0, 0, 0);
                    texts_->addWidget(vramLabel(texts.heading, {.role = TextStyleRole::bodyMedium, .weight = 700}));
                    // The settings come with a title of their own and the maps line is optional
                    // too, so the tooltip has between two labels (heading and sums) and five.
                    if (texts.settings) {
                        texts_->addWidget(vramLabel(appText("vramPage.gfxSettingsTitle"_msg), {.weight = 700}));
                        texts_->addWidget(vramLabel(*texts.settings));
                    }
                    if (texts.maps) texts_->addWidget(vramLabel(*texts.maps));
                    texts_->addWidget(vramLabel(texts.sums));
                    return content;
                },
                options);
        } else {
            // Starts from the row's own style, so the first cohort keeps its weight of 600 while
            // the italics and the opacity of 0.6 mark the figure as missing.
            VramLabelStyle unscanned = figure;
            unscanned.italic = true;
            unscanned.opacity = 0.6;
            QLabel* text = vramLabel(cohortUnscannedText(cohort), unscanned, this);
            text->setObjectName(QStringLiteral("vramCohortUnscanned"));
            line->addWidget(text);
            MovingTooltip::text(row, appText("vramPage.scanAllCohort"_msg).arg(cohort.label));
        }
        line->addStretch(1);
        column->addWidget(row);
    }
}
