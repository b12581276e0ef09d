/*
 * Lets the user pick which data to export and then copy or save it, as often as wanted while the
 * dialog is open. The radio buttons only set `option_`; `copyToClipboard` and `saveToFile` read it
 * and have `produceCsv` make the text anew on each click. Results are reported in a snack bar on
 * `context_`, the widget that asked for the export, and skipped when that widget is gone.
 * `showExportOrCopyDialog` creates the dialog, shows it and waits until it closes.
 */
#include "widgets/export/ui/export_or_copy_dialog.h"
#include "widgets/controls/scaled_font.h"

#include "l10n/app_localizations.h"
#include "utils/logging.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/dialog_finished.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/dialogs/file_pickers.h"
#include "widgets/icons/halyx_icons.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QRadioButton* exportChoice(const QString& title, const QString& description, QWidget* parent) {
    // The description is part of the button's own text, on a second line, so a click on it selects
    // the choice too.
    auto* choice = new QRadioButton(title + QLatin1Char('\n') + description, parent);
    choice->setFixedWidth(200);
    return choice;
}

QPushButton* bigButton(const QString& icon, const QString& text, const QColor& color) {
    auto* button = new QPushButton(halyxIcon(icon, color, 24), text);
    button->setIconSize(QSize(24, 24));
    button->setMinimumSize(220, 64);
    return button;
}

}  // namespace

// The parent is the whole window around `context`, while the notices still go to `context` itself.
// Without a context the dialog has no parent.
ExportOrCopyDialog::ExportOrCopyDialog(QWidget* context, const QString& kind, CsvProducers producers)
    : QDialog(context ? context->window() : nullptr), context_(context), kind_(kind),
      producers_(std::move(producers)) {
    setWindowTitle(exportDialogTitle(kind));
    const QColor iconColor = controlThemeData(this).iconColor;

    auto* heading = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(halyxIconPixmap(QStringLiteral("assets/images/icon-export-horiz.svg"), iconColor, 24,
                                    devicePixelRatioF()));
    auto* title = new QLabel(exportDialogTitle(kind));
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont = scaledFont(titleFont, 1.6);
    title->setFont(titleFont);
    heading->addWidget(icon);
    heading->addSpacing(8);
    heading->addWidget(title, 1);

    const QString kindLabel = exportKindLabel(kind);
    allData_ = exportChoice(appText("csvExport.allData"_msg), appText("csvExport.allDataDescription"_msg).arg(kindLabel), this);
    gridData_ = exportChoice(appText("csvExport.gridData"_msg), appText("csvExport.gridDataDescription"_msg).arg(kindLabel), this);
    // Agrees with the initial value of `option_`. It is checked before the connection below
    // exists, so the handler doesn't run for it.
    allData_->setChecked(true);
    auto* group = new QButtonGroup(this);
    group->addButton(allData_);
    group->addButton(gridData_);
    // The group is exclusive: choosing one button turns the other off, so watching this one covers
    // both directions.
    connect(allData_, &QRadioButton::toggled, this, [this](bool on) {
        option_ = on ? ExportOption::allData : ExportOption::gridData;
    });
    auto* choices = new QHBoxLayout;
    choices->addStretch();
    choices->addWidget(allData_);
    choices->addWidget(gridData_);
    choices->addStretch();

    auto* copy = bigButton(QStringLiteral("assets/images/icon-copy.svg"), appText("csvExport.copy"_msg), iconColor);
    auto* save = bigButton(QStringLiteral("assets/images/icon-save.svg"), appText("csvExport.save"_msg), iconColor);
    copy_ = copy;
    save_ = save;
    connect(copy, &QPushButton::clicked, this, &ExportOrCopyDialog::copyToClipboard);
    connect(save, &QPushButton::clicked, this, &ExportOrCopyDialog::saveToFile);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(16);
    actions->addStretch();
    actions->addWidget(copy);
    actions->addWidget(save);
    actions->addStretch();

    auto* close = new QPushButton(appText("csvExport.close"_msg));
    close->setFlat(true);
    // Copying and saving leave the dialog open, so closing it is a step of its own.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(close);

    // Installed on the dialog, this layout makes the widgets created without a parent above
    // children of the dialog, which then deletes them.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    column->addLayout(heading);
    column->addSpacing(16);
    column->addLayout(choices);
    column->addSpacing(24);
    column->addLayout(actions);
    column->addSpacing(24);
    column->addLayout(closeRow);
    setMinimumWidth(420);
    setMaximumWidth(560);
}

void ExportOrCopyDialog::copyToClipboard() {
    // Made at the click, so the text follows the page's data as it is now, not as it was when the
    // dialog opened.
    const QString csv = produceCsv(option_, producers_);
    QGuiApplication::clipboard()->setText(csv);
    if (context_) showSnackBar(context_, appText("csvExport.copied"_msg));
}

void ExportOrCopyDialog::saveToFile() {
    const QString proposed = QDir(QDir::homePath()).filePath(exportProposedFileName(kind_));
    QString path;
    bool dialogUnavailable = false;
    try {
        const QString chosen = filePickers().pickSaveFile(this, exportSaveTitle(kind_), proposed,
                                                          {appText("csvExport.csvFiles"_msg)});
        // Cancelled: nothing is written and no notice appears.
        if (chosen.isEmpty()) return;
        path = withCsvExtension(chosen);
    } catch (const SaveDialogUnavailable&) {
        // With kind "weapon" and a temporary folder of /tmp this is /tmp/weapons_export.csv.
        path = QDir::tempPath() + QLatin1Char('/') + exportProposedFileName(kind_);
        dialogUnavailable = true;
    }
    try {
        // Nobody could pick a place: the file goes to the temporary folder, there even when
        // the text cannot be made.
        if (dialogUnavailable) writeCsvFile(path, QString());
        // The text is made inside the try block, so a producer that throws ends in the same log
        // entry and error notice as a failed write.
        writeCsvFile(path, produceCsv(option_, producers_));
    } catch (const std::exception& error) {
        Fimber::e(QStringLiteral("Could not save the CSV export to %1.").arg(path), std::current_exception());
        // The page can go away while the save dialog is open; the log entry above is then the only
        // trace of the failure.
        if (context_)
            showSnackBar(context_, appText("csvExport.saveFailed"_msg).arg(path, QString::fromUtf8(error.what())),
                         SnackBarType::error);
        return;
    }
    // One notice shows at a time: the one that says where the file went without being asked.
    if (context_) {
        // Both texts take the path as their argument, so the user learns the final name, including
        // an extension added above.
        showSnackBar(context_, (dialogUnavailable ? appText("csvExport.saveDialogUnavailable"_msg)
                                                  : appText("csvExport.saved"_msg)).arg(path));
    }
}

// The kind and the producers are taken by value: the coroutine keeps its own copies instead of
// references that could end while it waits.
QCoro::Task<> showExportOrCopyDialog(QWidget* context, QString kind, std::function<QString()> gridCsv,
                                     std::function<QString()> allCsv) {
    auto* dialog = new ExportOrCopyDialog(context, kind, CsvProducers{std::move(gridCsv), std::move(allCsv)});
    // Closing the dialog also deletes it, so `dialog` must not be used after the wait below.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    closeOnClickOutside(dialog);
    showDialog(dialog);
    auto finishing = dialogFinished(dialog);
    co_await finishing;
}

#include "moc_export_or_copy_dialog.cpp"
