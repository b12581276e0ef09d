#pragma once

// The dashboard's game settings card: the frame-rate limit and vsync of the game's settings
// file, written when the slider is released, reset or the box is clicked. A write that fails
// shows its reason in an error snack bar and puts the controls back to the file's values.

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderContainer;
class QCheckBox;
class QLabel;
class QSlider;
class QStackedWidget;
class QToolButton;

class ChangeSettingsWidget final : public QWidget {
    Q_OBJECT

public:
    // The slider runs from 30 to 240 in whole frames, so every value read from the file has
    // its exact place.
    static constexpr int minFps = 30;
    static constexpr int maxFps = 240;
    // The frame rate a slider position stands for.
    static int fpsAtPosition(int position);
    // The position nearest to a frame rate; one outside the range sits at its nearest end.
    static int positionOfFps(qint64 fps);

    explicit ChangeSettingsWidget(ProviderContainer& container, QWidget* parent = nullptr);

    // The slider's current frame rate; none until the first values arrive.
    std::optional<qint64> sliderFps() const { return sliderFps_; }
    QSlider* slider() const { return slider_; }
    QLabel* fpsLabel() const { return fpsValue_; }
    QToolButton* resetButton() const { return reset_; }
    QCheckBox* vsyncBox() const { return vsync_; }
    QToolButton* openFileButton() const { return openFile_; }

private:
    void showState();
    void setFps(qint64 fps);
    // Writes one value (the other is none) and waits for the write.
    QCoro::Task<> writeSetting(std::optional<qint64> fps, std::optional<bool> vsync);

    ProviderContainer& container_;
    std::optional<qint64> sliderFps_;
    // The card's writes still running, and whether one of them failed: once none runs, the
    // controls go back to the values read from the file.
    int writesRunning_ = 0;
    bool writeFailed_ = false;
    QStackedWidget* pages_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* fpsMissing_ = nullptr;
    QWidget* fpsRow_ = nullptr;
    QLabel* fpsValue_ = nullptr;
    QSlider* slider_ = nullptr;
    QToolButton* reset_ = nullptr;
    QLabel* fpsInfo_ = nullptr;
    QLabel* vsyncMissing_ = nullptr;
    QCheckBox* vsync_ = nullptr;
    QToolButton* openFile_ = nullptr;
};
