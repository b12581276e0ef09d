#pragma once

// The card that follows one download in the toast area, from its queueing to its installation:
// status, download and installation progress, the installed version with its sizes, and Open
// and Enable. It closes itself after a countdown once the mod is installed; the pointer resting
// on the card pauses the countdown. A failed download or installation stays until closed.

#include "halyx/downloads/download.h"
#include "utils/state/provider_container.h"

#include <QFrame>

#include <chrono>
#include <optional>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;
class ThemedLinearProgressIndicator;
class ToastCountdown;

class ModDownloadToast final : public QFrame {
    Q_OBJECT

public:
    ModDownloadToast(ProviderContainer& container, Download download, std::chrono::milliseconds duration,
                     QWidget* parent = nullptr);
    ~ModDownloadToast() override;
    Q_DISABLE_COPY_MOVE(ModDownloadToast)

    // Shows a toast for the download in the toast area of `context`'s window.
    static ModDownloadToast* show(QWidget* context, ProviderContainer& container, const Download& download,
                                  std::chrono::milliseconds duration);

    const Download& download() const { return download_; }
    const ToastCountdown& countdown() const { return *countdown_; }
    // The status text of the leading icon's tooltip.
    QString statusText() const;
    // Closes the toast through the toast area (or by itself outside one).
    void dismiss();

signals:
    void dismissed();
    // The card took the colours of the installed mod's icon.
    void paletteApplied();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void onDownloadChanged(const Download& download);
    void rebuild();
    void checkCountdown();
    void updateInstalledSize();
    void enableInstalledVariant();
    void updatePalette();

    ProviderContainer& container_;
    Download download_;
    std::chrono::milliseconds duration_;
    ToastCountdown* countdown_;
    QHBoxLayout* leadingBox_ = nullptr;
    QLabel* title_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    ThemedLinearProgressIndicator* countdownBar_ = nullptr;
    std::optional<QString> sizedVariant_;
    std::optional<qint64> installedSize_;
    bool dismissing_ = false;
    // The card takes the colours of the installed mod's icon once they are known.
    bool paletteRequested_ = false;
    ObservableValue<DownloadStatus>::Subscription statusSubscription_;
};
