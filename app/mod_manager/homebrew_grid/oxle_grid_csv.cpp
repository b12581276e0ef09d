/*
 * Guards cells against being read as spreadsheet formulas, then hands the lines over for CSV
 * quoting.
 */
#include "mod_manager/homebrew_grid/oxle_grid_csv.h"

#include "utils/files/file_helpers.h"

#include <cmath>

QString neutralizeCsvFormula(const QString& cell) {
    if (cell.isEmpty()) return cell;
    const QChar first = cell.front();
    if (first != u'=' && first != u'+' && first != u'-' && first != u'@') return cell;
    bool isNumber = false;
    const double number = cell.toDouble(&isNumber);
    // A signed number such as "-5" passes unchanged, while "-inf" converts but is not finite, so
    // it gets the apostrophe like "-abc" does.
    if (isNumber && std::isfinite(number)) return cell;
    return QLatin1Char('\'') + cell;
}

QString oxleGridCsvText(const QList<QStringList>& lines) {
    QList<QStringList> safe;
    safe.reserve(lines.size());
    for (const QStringList& line : lines) {
        QStringList cells;
        cells.reserve(line.size());
        for (const QString& cell : line) cells.append(neutralizeCsvFormula(cell));
        safe.append(cells);
    }
    return convertRowsToCsv(safe);
}
