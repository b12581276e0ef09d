#pragma once

// The toast that offers a newer Halyx release: its tag, the changelog, the Update button and
// the self-updater's download progress. It stays until the user closes it; Update is disabled
// while the self-updater downloads, and an update that stopped shows its error.

#include "utils/net/releases.h"

#include <QFrame>
#include <QPointer>

#include <qcoro/qcorotask.h>

class ProviderContainer;
class QLabel;
class QPushButton;
class QVBoxLayout;
struct SelfUpdateState;

class SelfUpdateToast final : public QFrame {
    Q_OBJECT

public:
    SelfUpdateToast(ProviderContainer& container, Release release, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SelfUpdateToast)

    // Shows the toast in the toast area of `context`'s window.
    static SelfUpdateToast* showIn(QWidget* context, ProviderContainer& container, const Release& release);

    const Release& release() const { return release_; }

private:
    void showState(const SelfUpdateState& state);

    ProviderContainer& container_;
    Release release_;
    QPushButton* update_ = nullptr;
    QVBoxLayout* progressBox_ = nullptr;
    QLabel* error_ = nullptr;
};

// The check after the shell's first frame: unless HALYX_NO_UPDATE_CHECK is set (every test
// program sets it), asks for the newest release and, when it is newer than this build, shows
// the update toast in `context`'s window.
QCoro::Task<> checkForUpdatesAfterFirstFrame(QPointer<ProviderContainer> container, QPointer<QWidget> context);
