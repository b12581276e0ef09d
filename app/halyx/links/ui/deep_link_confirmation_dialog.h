#pragma once

// The confirmation before an install link downloads anything: every mod of the link (and of
// links that arrive while it is open), with its name, version, addresses and state; the user
// ticks the ones to install. Installable entries start ticked; entries seen before keep the
// user's choice; an entry with an error can never be ticked. "Always install new mods without
// confirming" is stored only on confirm.

#include "halyx/links/deep_link_handler.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QSet>

#include <memory>
#include <optional>

class CheckboxWithLabel;
class ProviderContainer;
class QLabel;
class QPushButton;
class QVBoxLayout;

class DeepLinkConfirmationDialog final : public QDialog {
    Q_OBJECT

public:
    DeepLinkConfirmationDialog(std::shared_ptr<DeepLinkConfirmValue> data, ProviderContainer* container,
                               QWidget* parent = nullptr);

    // The ticked entries: main mods, then dependencies, in data order.
    QList<ResolvedModEntry> chosenEntries() const;
    const QSet<QString>& selectedKeys() const { return selected_; }
    void setSelected(const QString& key, bool selected);
    QLabel* titleLabel() const { return title_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    CheckboxWithLabel* alwaysInstallBox() const { return alwaysInstall_; }

private:
    void applyDefaultSelection();
    void rebuild();
    void refreshButton();
    void confirm();
    QWidget* tile(const ResolvedModEntry& entry, bool isMain);

    std::shared_ptr<DeepLinkConfirmValue> data_;
    ProviderContainer* container_;
    DeepLinkConfirmValue::Subscription subscription_;
    QSet<QString> selected_;
    QSet<QString> seen_;
    bool alwaysInstallChecked_ = false;
    QLabel* title_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QWidget* bodyContent_ = nullptr;
    CheckboxWithLabel* alwaysInstall_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Shows the dialog modally over `context`; the chosen entries, or none when cancelled.
QCoro::Task<std::optional<QList<ResolvedModEntry>>> showDeepLinkConfirmationDialog(
    QWidget* context, std::shared_ptr<DeepLinkConfirmValue> data, ProviderContainer* container);
