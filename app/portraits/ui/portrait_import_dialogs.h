#pragma once

// The import of custom portraits as the page runs it: the file picker, the companion mod's
// check, the gender of each valid image asked in a dialog, the copy into the companion mod and
// the results dialog. The checks and the copy themselves are PortraitImport's.

#include "portraits/portrait_import.h"

#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

class ProviderContainer;
class QPushButton;
class QToolButton;
class QWidget;

// Asks a gender for each valid image; "Import" is on once every one has one.
class PortraitGenderDialog final : public QDialog {
    Q_OBJECT

public:
    PortraitGenderDialog(QList<PortraitImport::PendingImport> pending, QList<PortraitImport::ImportResult> failed,
                         QWidget* parent);
    Q_DISABLE_COPY_MOVE(PortraitGenderDialog)

    const QList<PortraitImport::PendingImport>& pending() const { return pending_; }
    QPushButton* importButton() const { return import_; }
    // The Male and Female parts of the image's selector.
    QToolButton* genderButton(int index, PortraitImport::ImportGender gender) const;
    QToolButton* allButton(PortraitImport::ImportGender gender) const;

private:
    void setGender(int index, std::optional<PortraitImport::ImportGender> gender);
    void refresh();

    QList<PortraitImport::PendingImport> pending_;
    QList<std::pair<QToolButton*, QToolButton*>> selectors_;
    QToolButton* allMale_ = nullptr;
    QToolButton* allFemale_ = nullptr;
    QPushButton* import_ = nullptr;
};

// "Import Results": what became of every file; built, not shown.
QDialog* createImportResultsDialog(QWidget* context, const QList<PortraitImport::ImportResult>& results);

// The whole import for `page`; ends when the results dialog has closed (or at once when the
// user cancels). Dialogs and snack bars show only while `page` is still there.
QCoro::Task<> runPortraitImport(QWidget* page, ProviderContainer& container);
