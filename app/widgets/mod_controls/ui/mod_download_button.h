#pragma once

// The download button that follows the download it started, the status source behind it, and
// the progress bar of a download.

#include "models/download_target.h"
#include "models/halyx_download_progress.h"
#include "widgets/mod_controls/mod_download_status.h"

#include <QIcon>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

class ModDownloadSpinner;
class ProviderContainer;
class QLabel;
class ThemedLinearProgressIndicator;

// Calls `onStatus` with the target's status now and on every change of the download list or
// of the pending clicks, for as long as it lives.
class ModDownloadStatusBuilder final : public QObject {
    Q_OBJECT

public:
    using OnStatus = std::function<void(const ModDownloadStatus&)>;
    ModDownloadStatusBuilder(ProviderContainer& container, DownloadTarget target, OnStatus onStatus,
                             QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ModDownloadStatusBuilder)

    const ModDownloadStatus& status() const { return status_; }

private:
    void recompute();

    ProviderContainer& container_;
    DownloadTarget target_;
    OnStatus onStatus_;
    ModDownloadStatus status_;
    bool built_ = false;
};

enum class ModDownloadButtonVariant { filled, tonal, elevated, outlined };

struct ModDownloadButtonOptions {
    QString label;
    QIcon idleIcon;
    std::function<void()> onPressed;
    ModDownloadButtonVariant variant = ModDownloadButtonVariant::filled;
    std::optional<QString> tooltipText;
    // Shown framed while idle, in place of the text.
    std::function<QWidget*()> tooltipContent;
    double spinnerSize = 20;
    std::optional<QColor> spinnerColor;
    // A press marks the target as clicked, so the button looks busy until its download shows up.
    bool marksPending = true;
};

class ModDownloadButton final : public QPushButton {
    Q_OBJECT

public:
    ModDownloadButton(ProviderContainer& container, DownloadTarget target, ModDownloadButtonOptions options,
                      QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ModDownloadButton)

    const ModDownloadStatus& status() const { return builder_->status(); }
    ModDownloadSpinner* spinner() const { return spinner_; }

private:
    void show(const ModDownloadStatus& status);
    void useFramedTooltip(bool framed);

    ProviderContainer& container_;
    DownloadTarget target_;
    ModDownloadButtonOptions options_;
    ModDownloadSpinner* spinner_ = nullptr;
    ModDownloadStatusBuilder* builder_ = nullptr;
    bool framedTooltip_ = false;
};

// A bar 10 high over a line of small text (megabytes received and total, or the custom status).
class HalyxDownloadProgressIndicator final : public QWidget {
    Q_OBJECT

public:
    explicit HalyxDownloadProgressIndicator(const HalyxDownloadProgress& progress,
                                            std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(HalyxDownloadProgressIndicator)

    QString text() const;
    std::optional<double> barValue() const;

private:
    ThemedLinearProgressIndicator* bar_;
    QLabel* text_;
};
