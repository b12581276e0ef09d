#pragma once

// The confirmation that deletes mod folders: one row per offered variant (keyed by its folder,
// so two copies of one version are two rows), the selection starting as
// initialModFolderDeletionSelection says. A yes starts one deletion per selected folder at
// once; each moves its folder to the trash and reloads the installed variants.

#include "models/mod.h"
#include "models/mod_variant.h"
#include "utils/state/provider_container.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

class CheckboxWithLabel;
class QLabel;
class QPushButton;

class DeleteModFoldersDialog final : public QDialog {
    Q_OBJECT

public:
    static constexpr int selectAllThreshold = 5;
    static constexpr const char* companionModId = "oxle_halyx_companion";

    DeleteModFoldersDialog(QList<ModVariant> variants, const QList<Mod>& mods, QWidget* parent = nullptr);

    // The selected folders, in the order of the offered variants.
    QStringList selectedFolders() const;
    void setSelected(const QString& folder, bool selected);
    void selectAll();
    void deselectAll();

    // For tests and screenshots: the controls.
    QLabel* titleLabel() const { return title_; }
    QLabel* warningLabel() const { return warning_; }
    CheckboxWithLabel* row(int index) const { return rows_.value(index); }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    QPushButton* deselectAllButton() const { return deselectAll_; }

private:
    void refresh();

    QList<ModVariant> variants_;
    QStringList selected_;
    QList<CheckboxWithLabel*> rows_;
    QLabel* title_ = nullptr;
    QLabel* warning_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QPushButton* deselectAll_ = nullptr;
};

// Asks which of `variants` to delete (nothing for an empty list) and, on yes, starts the
// deletions without waiting for them; the task ends once they are started. What goes wrong
// shows as a snack bar in the window of `context` while it is there.
QCoro::Task<> showDeleteModFoldersConfirmationDialog(QList<ModVariant> variants, QWidget* context,
                                                     ProviderContainer& container);

// One deletion as the dialog starts it, with its snack bars; for callers that delete a folder
// the user already chose.
QCoro::Task<> deleteModFolderReporting(ProviderContainer& container, QString folder, QPointer<QWidget> context);
