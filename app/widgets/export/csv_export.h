#pragma once

// The rules of exporting a page's list as CSV: which producer a choice calls, the file names
// offered, and writing the file.

#include <QString>

#include <functional>

// Every dialog starts with allData.
enum class ExportOption { allData, gridData };

// The two producers a page hands over: the grid's visible columns and rows, and every loaded
// item with every field. Called each time the user copies or saves.
struct CsvProducers {
    std::function<QString()> gridCsv;
    std::function<QString()> allCsv;
};

QString produceCsv(ExportOption option, const CsvProducers& producers);

// The kind ("mod", "ship", "weapon", "hullmod") as the texts show it: singular in the line
// of the choices, plural in the save dialog's title.
QString exportKindLabel(const QString& kind);
QString exportKindPluralLabel(const QString& kind);

// "Export Weapon Data", "Save Weapons CSV", "weapons_export.csv".
QString exportDialogTitle(const QString& kind);
QString exportSaveTitle(const QString& kind);
QString exportProposedFileName(const QString& kind);

// The path with ".csv" appended unless it ends so already (in any letter case).
QString withCsvExtension(const QString& path);

// Writes the text as UTF-8 without a byte-order mark, replacing a file of that name; throws
// (FileSystemException, DiskFullException) when the write fails, leaving an old file as it was.
void writeCsvFile(const QString& path, const QString& csv);
