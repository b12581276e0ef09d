#pragma once

// "Check for update" of the settings page's updates group: asks for the newest release on
// demand and says when there is none, when the check failed or when Halyx is already up to
// date; otherwise it offers the update toast. Its notice leaves with the page.

#include <QPointer>
#include <QPushButton>

#include <qcoro/qcorotask.h>

#include <memory>

class ProviderContainer;
class SnackBarHost;
struct Release;

class CheckForUpdatesButton final : public QPushButton {
    Q_OBJECT

public:
    explicit CheckForUpdatesButton(ProviderContainer& container, QWidget* parent = nullptr);
    ~CheckForUpdatesButton() override;
    Q_DISABLE_COPY_MOVE(CheckForUpdatesButton)

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QCoro::Task<> check();
    QCoro::Task<> showUpdateAnyway();
    void showUpdateToast(const Release& release);

    ProviderContainer& container_;
    // The notice area this button showed its notices in, taken at the first check.
    QPointer<SnackBarHost> host_;
};
