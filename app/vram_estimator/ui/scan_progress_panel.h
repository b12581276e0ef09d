#pragma once

// Under the VRAM page's title row: during a run the overall progress, each mod scan in flight
// and the cancel button; otherwise when the last scan ended and what the enabled, the disabled
// and all mods are estimated to use. Rebuilt from the estimator's published state alone.

#include <QWidget>

class ProviderContainer;
class QScrollArea;

class ScanProgressPanel final : public QWidget {
public:
    explicit ScanProgressPanel(ProviderContainer& container, QWidget* parent = nullptr);

    void rebuild();
    // The list of active scans while a run shows more than one (tests).
    QScrollArea* activeScansArea() const { return activeScans_; }

private:
    void buildRunning();
    void buildIdle();

    ProviderContainer& container_;
    QWidget* content_ = nullptr;
    QScrollArea* activeScans_ = nullptr;
};
