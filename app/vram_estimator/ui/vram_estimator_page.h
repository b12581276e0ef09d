#pragma once

// The VRAM estimator's page: the toolbar (about, chart kind, the split scan button, the filter
// and the "More options" menu) with the scan progress panel beneath, the debug panel in debug
// mode, the estimate against the graphics card's memory, and the scanned mods as bars or a pie.
// It keeps no estimator data: each rebuild derives what it shows from the published state, and
// every action goes through the estimator's or the settings' notifier.

#include "vram_estimator/vram_page_model.h"
#include "widgets/controls/graph_type_selector.h"

#include <QPointer>
#include <QWidget>

class ContextMenuRoute;
class Disable;
class OverflowMenuButton;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class QToolButton;
class ReferenceScanDebugPanel;
class ScanProgressPanel;
class ViewerSearchBox;
class VramBarChart;
class VramPieChart;

class VramEstimatorPage final : public QWidget {
    Q_OBJECT

public:
    // `adapter`: the graphics adapter to compare with instead of this machine's (tests, shots).
    explicit VramEstimatorPage(ProviderContainer& container, QWidget* parent = nullptr,
                               std::optional<std::optional<GPUInfo>> adapter = std::nullopt);

    // Rebuilds now instead of on the next event-loop turn.
    void rebuildNow();
    // Asks for the export file and writes the cache there.
    void exportCacheAsJson();

    GraphType chartKind() const { return chartKind_; }
    const QList<VramModPtr>& modsToShow() const { return modsToShow_; }
    QToolButton* scanButton() const { return scanMain_; }
    QToolButton* scanOptionsButton() const { return scanArrow_; }
    GraphTypeSelector* chartSelector() const { return selector_; }
    Disable* chartSelectorWrapper() const { return selectorWrap_; }
    ViewerSearchBox* filterBox() const { return filter_; }
    OverflowMenuButton* overflowButton() const { return overflow_; }
    ScanProgressPanel* progressPanel() const { return progress_; }
    ReferenceScanDebugPanel* debugPanel() const { return debug_; }
    QWidget* usageBar() const { return usage_; }
    QLabel* usageText() const { return usageText_; }
    // The chart in view, or null while no mod is shown.
    QWidget* chart() const;
    VramBarChart* barChart() const { return bar_; }
    VramPieChart* pieChart() const { return pie_; }
    // The usage bar's fill and colour as drawn.
    double usageFraction() const;
    QColor usageColor() const;
    // The scan options menu's one entry, as it reads now.
    QString scanAllEntryLabel() const;
    // The scan options menu while it is open.
    ContextMenuRoute* scanOptionsMenu() const;

private:
    void scheduleRebuild();
    QWidget* buildToolbar();
    void rebuildOverflow();
    void openScanOptions();

    ProviderContainer& container_;
    std::optional<std::optional<GPUInfo>> adapter_;
    GraphType chartKind_ = GraphType::bar;
    QString filterText_;
    QList<VramModPtr> modsToShow_;
    bool rebuildScheduled_ = false;
    QStackedWidget* states_ = nullptr;
    QToolButton* scanMain_ = nullptr;
    QToolButton* scanArrow_ = nullptr;
    QWidget* scanSpinner_ = nullptr;
    GraphTypeSelector* selector_ = nullptr;
    Disable* selectorWrap_ = nullptr;
    ViewerSearchBox* filter_ = nullptr;
    OverflowMenuButton* overflow_ = nullptr;
    ScanProgressPanel* progress_ = nullptr;
    ReferenceScanDebugPanel* debug_ = nullptr;
    QWidget* usage_ = nullptr;
    QLabel* usageText_ = nullptr;
    QWidget* usageFill_ = nullptr;
    QStackedWidget* charts_ = nullptr;
    VramBarChart* bar_ = nullptr;
    VramPieChart* pie_ = nullptr;
    QPointer<ContextMenuRoute> scanMenu_;
};
