/*
 * Asks which of a set of mod folders to delete, then deletes the chosen ones. The dialog keeps its
 * choice as folder paths in selected_; checkbox and bulk button handlers change that list and call
 * refresh, which derives the texts, the delete button and the row checks from it. The dialog
 * deletes nothing itself: the coroutine that opens it waits for the answer, then starts one
 * reporting task per chosen folder. Since the page may go away during any wait, it is held in a
 * QPointer and tested before a message is shown.
 */
#include "widgets/mod_controls/ui/delete_mod_folders_dialog.h"
#include "widgets/controls/scaled_font.h"

#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mod_folder_deletion.h"
#include "utils/logging.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/dialog_finished.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace {

QString variantLine(const ModVariant& variant) {
    const QString name =
        variant.modInfo.name.value_or(QString()).isEmpty() ? variant.modInfo.id : *variant.modInfo.name;
    const QString version = variant.modInfo.version ? variant.modInfo.version->toString() : QString();
    return name + QStringLiteral(" v") + version;
}

// The row's text: the name line (" (enabled)" in bold), the folder small and dimmed below.
QWidget* rowLabel(const ModVariant& variant, bool enabled) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(0);
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    auto* name = new QLabel(variantLine(variant));
    name->setObjectName(QStringLiteral("deleteModName"));
    // QLabel would otherwise guess the format, and a mod name containing markup would be rendered
    // instead of shown literally.
    name->setTextFormat(Qt::PlainText);
    line->addWidget(name);
    if (enabled) {
        auto* mark = new QLabel(appText("dialogs.deleteMod.enabled"_msg));
        mark->setObjectName(QStringLiteral("deleteModEnabled"));
        mark->setTextFormat(Qt::PlainText);
        QFont bold = mark->font();
        bold.setBold(true);
        mark->setFont(bold);
        line->addWidget(mark);
    }
    if (variant.modInfo.id == QLatin1String(DeleteModFoldersDialog::companionModId)) {
        auto* warning = new QLabel;
        warning->setObjectName(QStringLiteral("deleteModCompanionWarning"));
        warning->setPixmap(
            halyxIcon(QStringLiteral("assets/images/icon-warning.svg"), QColor(0xFFF9A825), 18).pixmap(18, 18));
        warning->setContentsMargins(6, 0, 0, 0);
        MovingTooltip::text(warning, appText("dialogs.deleteMod.companionWarning"_msg));
        line->addWidget(warning);
    }
    line->addStretch();
    column->addLayout(line);
    auto* folder = new QLabel(variant.modFolder);
    folder->setObjectName(QStringLiteral("deleteModFolder"));
    folder->setTextFormat(Qt::PlainText);
    folder->setFont(scaledFont(folder->font(), 0.85));
    folder->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(folder);
    return box;
}

}  // namespace

DeleteModFoldersDialog::DeleteModFoldersDialog(QList<ModVariant> variants, const QList<Mod>& mods, QWidget* parent)
    : QDialog(parent), variants_(std::move(variants)) {
    setObjectName(QStringLiteral("deleteModFoldersDialog"));
    // Has to precede the rows, which take their first checked state from it.
    selected_ = initialModFolderDeletionSelection(variants_, mods);

    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("deleteModTitle"));
    QFont titleFont = scaledFont(title_->font(), 1.3);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    layout->addWidget(title_);
    auto* prompt = new QLabel(appText("dialogs.deleteMod.prompt"_msg));
    layout->addWidget(prompt);

    auto* list = new QWidget;
    auto* rowsLayout = new QVBoxLayout(list);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(2);
    for (const ModVariant& variant : variants_) {
        const QString folder = variant.modFolder;
        CheckboxWithLabel::Options options;
        options.labelWidget = rowLabel(variant, variant.isEnabled(mods));
        options.value = selected_.contains(folder);
        options.showSplash = true;
        // The folder is captured by value because the handler outlives this loop pass. A checkbox
        // value of none counts as not selected.
        options.onChanged = [this, folder](std::optional<bool> value) { setSelected(folder, value.value_or(false)); };
        auto* row = new CheckboxWithLabel(std::move(options));
        row->setObjectName(QStringLiteral("deleteModRow"));
        rowsLayout->addWidget(row);
        // rows_ stays parallel to variants_: refresh pairs them by index, so each variant needs
        // exactly one row, in the same order.
        rows_ << row;
    }
    rowsLayout->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    // The bulk buttons are created only for lists longer than the threshold; for shorter ones
    // these two pointers are not assigned here.
    if (variants_.size() > selectAllThreshold) {
        auto* bulk = new QHBoxLayout;
        selectAll_ = new QPushButton(appText("dialogs.deleteMod.selectAll"_msg));
        deselectAll_ = new QPushButton(appText("dialogs.deleteMod.deselectAll"_msg));
        connect(selectAll_, &QPushButton::clicked, this, &DeleteModFoldersDialog::selectAll);
        connect(deselectAll_, &QPushButton::clicked, this, &DeleteModFoldersDialog::deselectAll);
        bulk->addWidget(selectAll_);
        bulk->addWidget(deselectAll_);
        bulk->addStretch();
        layout->addLayout(bulk);
    }

    warning_ = new QLabel;
    warning_->setObjectName(QStringLiteral("deleteModWarning"));
    warning_->setWordWrap(true);
    QFont bold = warning_->font();
    bold.setBold(true);
    warning_->setFont(bold);
    layout->addWidget(warning_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = new QPushButton(appText("dialogs.cancel"_msg));
    delete_ = new QPushButton;
    delete_->setObjectName(QStringLiteral("deleteModButton"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(delete_, &QPushButton::clicked, this, &QDialog::accept);
    // Enter never deletes.
    delete_->setAutoDefault(false);
    cancel_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(delete_);
    layout->addLayout(buttons);
    // Fills in the title, warning and delete button, which have no text until now, so it must
    // follow the creation of all of them.
    refresh();
}

// Walks the variants rather than selected_, so the result follows the order of the rows and not of
// the clicks. Variants that share a folder yield it once: selected rows for folders A, A and B
// give two entries.
QStringList DeleteModFoldersDialog::selectedFolders() const {
    QStringList folders;
    for (const ModVariant& variant : variants_) {
        if (selected_.contains(variant.modFolder) && !folders.contains(variant.modFolder)) folders << variant.modFolder;
    }
    return folders;
}

void DeleteModFoldersDialog::setSelected(const QString& folder, bool selected) {
    // Removing first keeps a repeated selection from adding the folder twice, and clears any
    // duplicates selectAll put in for variants sharing a folder.
    selected_.removeAll(folder);
    if (selected) selected_ << folder;
    refresh();
}

void DeleteModFoldersDialog::selectAll() {
    selected_.clear();
    for (const ModVariant& variant : variants_) selected_ << variant.modFolder;
    refresh();
}

void DeleteModFoldersDialog::deselectAll() {
    selected_.clear();
    refresh();
}

void DeleteModFoldersDialog::refresh() {
    // Counts distinct folders, not checked rows, so the wording and the number on the button match
    // what will be deleted.
    const qsizetype count = selectedFolders().size();
    // Zero takes the plural texts, like two or more, but leaves the delete button disabled.
    const bool one = count == 1;
    title_->setText(appText(one ? "dialogs.deleteMod.titleOne"_msg : "dialogs.deleteMod.titleMany"_msg));
    setWindowTitle(title_->text());
    warning_->setText(appText(one ? "dialogs.deleteMod.warningOne"_msg : "dialogs.deleteMod.warningMany"_msg));
    delete_->setText(one ? appText("dialogs.deleteMod.buttonOne"_msg)
                         : appText("dialogs.deleteMod.buttonMany"_msg).arg(count));
    delete_->setEnabled(count > 0);
    for (int i = 0; i < rows_.size(); ++i) {
        const bool value = selected_.contains(variants_.at(i).modFolder);
        // Only rows that differ are written. Toggling one row also brings along other rows with
        // the same folder, since the check is looked up by folder.
        if (rows_.at(i)->value() != value) rows_.at(i)->setValue(value);
    }
}

namespace {

void reportDeletionError(const QPointer<QWidget>& context, std::exception_ptr error) {
    // Logged even when the page is gone; only the snack bar needs a living widget.
    Fimber::w(QStringLiteral("Error deleting mod folder"), error);
    if (context) showSnackBar(context, appText("dialogs.deleteMod.error"_msg), SnackBarType::error);
}

}  // namespace

// Folder and context are taken by value, so the coroutine keeps its own copies across the wait.
// The container is only referenced and must outlive the task.
QCoro::Task<> deleteModFolderReporting(ProviderContainer& container, QString folder, QPointer<QWidget> context) {
    try {
        auto deleting = deleteModFolderAndReload(container, folder);
        const ModFolderDeletionResult result = co_await deleting;
        // The page may have been destroyed during the wait. The deletion has run by then; only the
        // message is dropped.
        if (!context) co_return;
        if (result.outcome == ModFolderDeletionOutcome::refused) {
            showSnackBar(context, appText("dialogs.deleteMod.modsFolderRefused"_msg), SnackBarType::error);
        } else if (result.outcome == ModFolderDeletionOutcome::failed) {
            showSnackBar(context,
                         appText("dialogs.deleteMod.failed"_msg).arg(QFileInfo(folder).fileName(), result.error),
                         SnackBarType::error);
        }
    } catch (...) {
        // The dialog's coroutine starts this task without awaiting it, so an exception has to be
        // dealt with here; no caller would receive it.
        reportDeletionError(context, std::current_exception());
    }
}

// Completes once the dialog is answered and the deletions are started, not when they are finished.
// An empty list returns at once without a dialog.
QCoro::Task<> showDeleteModFoldersConfirmationDialog(QList<ModVariant> variants, QWidget* context,
                                                     ProviderContainer& container) {
    if (variants.isEmpty()) co_return;
    // Taken before the first wait, because the raw pointer could dangle by the time the dialog
    // closes.
    QPointer<QWidget> page(context);
    QStringList folders;
    try {
        const QList<Mod> mods = container.read(ModState::mods);
        auto* dialog = new DeleteModFoldersDialog(std::move(variants), mods, context ? context->window() : nullptr);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setModal(true);
        // Read while the dialog is still there: it is deleted once it closes.
        auto chosen = std::make_shared<QStringList>();
        // The handler and this coroutine share ownership of the list, so the choice outlives the
        // dialog. On a cancel it stays empty.
        QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, chosen] { *chosen = dialog->selectedFolders(); });
        dialog->open();
        auto finished = dialogFinished(dialog);
        const std::optional<int> answer = co_await finished;
        // An answer of none compares unequal to Accepted, so it counts as a cancel.
        if (answer != QDialog::Accepted) co_return;
        folders = *chosen;
    } catch (...) {
        reportDeletionError(page, std::current_exception());
        co_return;
    }
    // Started together; each reports for itself.
    for (const QString& folder : folders) {
        // A QCoro task starts running when called and carries on after its handle is dropped, so a
        // slow or failed folder doesn't hold up the rest.
        auto deleting = deleteModFolderReporting(container, folder, page);
        Q_UNUSED(deleting);
    }
}

#include "moc_delete_mod_folders_dialog.cpp"
