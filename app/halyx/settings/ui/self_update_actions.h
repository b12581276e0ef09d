#pragma once

// The debug section's self-update actions: the newest release's toast whatever its version,
// the forced update to the newest release with the self-updater's progress bar under it, and
// running an update script left beside the program.

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class ProviderContainer;
class QVBoxLayout;

// Offers the update toast of the newest release, even when it is the running version or an
// older one; without a release only logs "No release found". Nothing shows once `context` went.
QCoro::Task<> checkForUpdateAllowingOlder(ProviderContainer& container, QPointer<QWidget> context);
// Updates to the newest release at once. Without one, the failure is handled as an uncaught
// error and nothing is downloaded.
QCoro::Task<> forceUpdateToNewestRelease(ProviderContainer& container);

// "Force Update" over the self-updater's progress, 200 wide: the bar follows every self-update,
// whoever started it, and shows 0 of 1 bytes while none runs.
class ForceUpdateColumn final : public QWidget {
    Q_OBJECT

public:
    static constexpr int columnWidth = 200;

    explicit ForceUpdateColumn(ProviderContainer& container, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ForceUpdateColumn)

private:
    void showProgress();

    ProviderContainer& container_;
    QVBoxLayout* column_ = nullptr;
    QWidget* bar_ = nullptr;
};
