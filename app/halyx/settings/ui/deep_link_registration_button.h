#pragma once

// The settings page's switch for "Install with Halyx" links: registers or unregisters Halyx as
// the handler of the link scheme and records the choice in the settings. It shows what the
// system reports, asked when the button is made and after every change; it is disabled until
// the first answer and while a change runs.

#include <QPushButton>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ProviderContainer;
class ThemedCircularProgressIndicator;

class DeepLinkRegistrationButton final : public QPushButton {
    Q_OBJECT

public:
    explicit DeepLinkRegistrationButton(ProviderContainer& container, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(DeepLinkRegistrationButton)

    // None until the system first answered.
    std::optional<bool> registered() const { return registered_; }
    bool isBusy() const { return busy_; }

signals:
    // The system answered a query (the first one, or the one after a change).
    void registrationRead();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> refresh();
    QCoro::Task<> toggle();
    void showState();
    void placeIndicator();

    ProviderContainer& container_;
    std::optional<bool> registered_;
    bool busy_ = false;
    // Stands where the icon is while a change runs.
    ThemedCircularProgressIndicator* indicator_ = nullptr;
};
