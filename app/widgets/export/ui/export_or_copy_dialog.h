#pragma once

// The export of a page's list as CSV: all loaded data or what the grid shows, copied to the
// clipboard or saved to a file. The page hands over the two producers of the text.

#include "widgets/export/csv_export.h"

#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QPointer>

class QAbstractButton;
class QRadioButton;

class ExportOrCopyDialog final : public QDialog {
    Q_OBJECT

public:
    ExportOrCopyDialog(QWidget* context, const QString& kind, CsvProducers producers);
    Q_DISABLE_COPY_MOVE(ExportOrCopyDialog)

    ExportOption option() const { return option_; }
    QRadioButton* allDataChoice() const { return allData_; }
    QRadioButton* gridDataChoice() const { return gridData_; }
    QAbstractButton* copyButton() const { return copy_; }
    QAbstractButton* saveButton() const { return save_; }

    void copyToClipboard();
    void saveToFile();

private:
    QPointer<QWidget> context_;
    QString kind_;
    CsvProducers producers_;
    ExportOption option_ = ExportOption::allData;
    QRadioButton* allData_;
    QRadioButton* gridData_;
    QAbstractButton* copy_;
    QAbstractButton* save_;
};

// Completes when the dialog closes.
QCoro::Task<> showExportOrCopyDialog(QWidget* context, QString kind, std::function<QString()> gridCsv,
                                     std::function<QString()> allCsv);
