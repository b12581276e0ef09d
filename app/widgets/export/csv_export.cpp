/*
 * Turns a kind and a choice into the texts, file names and CSV content of an export. The kind's
 * raw name goes into the file name, while the labels and titles go through the translations.
 */
#include "widgets/export/csv_export.h"

#include "l10n/app_localizations.h"
#include "utils/store/atomic_write.h"
#include "utils/string_utils.h"

namespace {

// Matches the exact lower-case names; nothing for another kind, which leaves the fallback to the
// callers.
std::optional<MessageId> kindMessage(const QString& kind, bool plural) {
    if (kind == QLatin1String("mod")) return plural ? "csvExport.kind.mods"_msg : "csvExport.kind.mod"_msg;
    if (kind == QLatin1String("ship")) return plural ? "csvExport.kind.ships"_msg : "csvExport.kind.ship"_msg;
    if (kind == QLatin1String("weapon")) return plural ? "csvExport.kind.weapons"_msg : "csvExport.kind.weapon"_msg;
    if (kind == QLatin1String("hullmod")) return plural ? "csvExport.kind.hullmods"_msg : "csvExport.kind.hullmod"_msg;
    return std::nullopt;
}

}  // namespace

QString produceCsv(ExportOption option, const CsvProducers& producers) {
    const auto& producer = option == ExportOption::allData ? producers.allCsv : producers.gridCsv;
    // Calling an empty std::function would throw, so a missing producer gives an empty text
    // instead.
    return producer ? producer() : QString();
}

QString exportKindLabel(const QString& kind) {
    const auto id = kindMessage(kind, false);
    return id ? appText(*id) : kind;
}

QString exportKindPluralLabel(const QString& kind) {
    const auto id = kindMessage(kind, true);
    // An unknown kind gets a plain English plural: "faction" becomes "factions".
    return id ? appText(*id) : kind + QLatin1Char('s');
}

QString exportDialogTitle(const QString& kind) {
    return appText("csvExport.title"_msg).arg(capitalize(exportKindLabel(kind)));
}

QString exportSaveTitle(const QString& kind) {
    return appText("csvExport.saveTitle"_msg).arg(capitalize(exportKindPluralLabel(kind)));
}

QString exportProposedFileName(const QString& kind) {
    // File names stay English whatever the language: they are read by other programs too.
    return kind.toLower() + QStringLiteral("s_export.csv");
}

QString withCsvExtension(const QString& path) {
    // "list.CSV" stays as it is; "list.txt" becomes "list.txt.csv".
    if (path.toLower().endsWith(QLatin1String(".csv"))) return path;
    return path + QStringLiteral(".csv");
}

void writeCsvFile(const QString& path, const QString& csv) { writeFileAtomically(path, csv.toUtf8()); }
