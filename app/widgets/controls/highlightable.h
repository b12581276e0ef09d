#pragma once

// Draws the eye to one control after a navigation request named it: when the application's
// active highlight key equals this view's key, the view is scrolled into view and a frame in the
// primary colour pulses around it (fading in and out twice), after which the key is cleared so
// the same request can pulse again.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

class ProviderContainer;
class QVariantAnimation;

class Highlightable final : public QWidget {
    Q_OBJECT

public:
    static constexpr int borderRadius = 8;
    static constexpr int borderWidth = 2;
    static constexpr double maxOpacity = 0.6;
    static constexpr int pulses = 2;
    static constexpr std::chrono::milliseconds defaultPulseDuration{700};
    static constexpr std::chrono::milliseconds scrollDuration{400};

    // `padding`: how far the frame lies outside the child.
    Highlightable(ProviderContainer& container, QString highlightKey, QWidget* child, int padding = 0,
                  QWidget* parent = nullptr);
    ~Highlightable() override;
    Q_DISABLE_COPY_MOVE(Highlightable)

    QString highlightKey() const { return key_; }
    bool isHighlighting() const { return running_; }
    // The frame's opacity now (0 while idle).
    double frameOpacity() const;
    // Each way of one pulse.
    void setPulseDuration(std::chrono::milliseconds duration) { pulseDuration_ = duration; }

signals:
    // Pulse `index` (from 0) begins.
    void pulseStarted(int index);
    void highlightFinished();

private:
    class Frame;
    void start();
    void scrollIntoView();
    void playPulse(int index);
    void pulseLegFinished();
    QWidget* frameHost() const;
    void placeFrame();
    bool eventFilter(QObject* watched, QEvent* event) override;

    ProviderContainer& container_;
    QString key_;
    int padding_;
    QPointer<Frame> frame_;
    QVariantAnimation* animation_ = nullptr;
    std::chrono::milliseconds pulseDuration_ = defaultPulseDuration;
    bool running_ = false;
    int pulseIndex_ = 0;
};
