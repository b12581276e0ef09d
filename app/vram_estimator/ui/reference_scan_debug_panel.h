#pragma once

// For tuning a scan in debug mode: whether mods are scanned on several workers, which reference
// parsers and expanders the referenced selector runs, and whether unreferenced images are left
// out. Holds no state: it reads the settings and writes each change back.

#include <QWidget>

class ProviderContainer;
class QCheckBox;
class QPushButton;

class ReferenceScanDebugPanel final : public QWidget {
public:
    explicit ReferenceScanDebugPanel(ProviderContainer& container, QWidget* parent = nullptr);

    void rebuild();
    QCheckBox* multithreadedSwitch() const { return multithreaded_; }
    QCheckBox* suppressSwitch() const { return suppress_; }
    QList<QPushButton*> parserChips() const { return chips_; }

private:
    ProviderContainer& container_;
    QWidget* content_ = nullptr;
    QCheckBox* multithreaded_ = nullptr;
    QCheckBox* suppress_ = nullptr;
    QList<QPushButton*> chips_;
};
