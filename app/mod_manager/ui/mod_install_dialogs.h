#pragma once

#include "mod_manager/install/batch_installation.h"
#include "mod_manager/install/mod_install_selection.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QList>
#include <QPushButton>

#include <optional>

// Asks which of the mods found in a batch's sources to install. Mods with the same id and
// version exclude each other; mods installed in that version already start unselected and can
// be chosen to replace the installed copy. The sources that failed are listed below.
class ModInstallSelectionDialog final : public QDialog {
    Q_OBJECT

public:
    ModInstallSelectionDialog(QList<ModInstallChoice<int>> choices, std::optional<QString> gameVersion,
                              QList<InvalidInstallItem> invalidItems, QWidget* parent = nullptr);

    // The values of the selected choices, in the order they were selected.
    QList<int> selectedValues() const;
    const ModInstallSelection& selection() const { return selection_; }

    // For tests and the presenter: the controls.
    QCheckBox* choiceCheckBox(int index) const { return checkBoxes_.value(index); }
    QLabel* choiceStatusLabel(int index) const { return statusLabels_.value(index); }
    QCheckBox* replaceAllCheckBox() const { return replaceAll_; }
    QPushButton* installButton() const { return installButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QLabel* titleLabel() const { return title_; }

private:
    void refresh();

    QList<ModInstallChoice<int>> choices_;
    QList<InvalidInstallItem> invalidItems_;
    ModInstallSelection selection_;
    QList<QCheckBox*> checkBoxes_;
    QList<QLabel*> statusLabels_;
    QList<QWidget*> cards_;
    QCheckBox* replaceAll_ = nullptr;
    QPushButton* installButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QLabel* title_ = nullptr;
    bool refreshing_ = false;
};

// Lists every mod whose installation failed, with buttons to open the source's folder and the
// mods folder.
class ModInstallationErrorDialog final : public QDialog {
    Q_OBJECT

public:
    explicit ModInstallationErrorDialog(QList<ModInstallFailure> failures, QWidget* parent = nullptr);

    QLabel* introLabel() const { return intro_; }
    // "Show mod file" and "Open Starsector mods folder" of each failure, in order.
    const QList<std::pair<QPushButton*, QPushButton*>>& failureButtons() const { return buttons_; }

private:
    QLabel* intro_ = nullptr;
    QList<std::pair<QPushButton*, QPushButton*>> buttons_;
};

// The batch installer's dialogs as windows over the application's main window.
class WidgetInstallDialogPresenter final : public InstallDialogPresenter {
public:
    QCoro::Task<std::optional<QList<int>>> showSelectionDialog(QObject* context, QList<ModInstallChoice<int>> choices,
                                                               std::optional<QString> gameVersion,
                                                               QList<InvalidInstallItem> invalidItems) override;
    QCoro::Task<void> showErrorDialog(QObject* context, QList<ModInstallFailure> failures) override;
    // The activity panel is not built yet; nothing to open.
    void showActivityStartedPopup(QObject*) override {}
};
