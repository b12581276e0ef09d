/*
 * Splits the text into lines, cuts each line's comment and reduces the first cell to a normalised
 * key, gathered in a set so that a faction listed twice counts once.
 */
#include "faction_viewer/factions_csv.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The quote state starts afresh on every line, because the text is split before this is called; a
// "#" between quotes stays part of the cell.
QString withoutComment(const QString& line) {
    bool quoted = false;
    for (qsizetype index = 0; index < line.size(); ++index) {
        const QChar character = line.at(index);
        if (character == QLatin1Char('"')) quoted = !quoted;
        if (character == QLatin1Char('#') && !quoted) return line.left(index);
    }
    return line;
}

}  // namespace

QSet<QString> parseFactionsCsvKeys(const QString& text) {
    static const QRegularExpression lineEnds(QStringLiteral("\r\n|\r|\n"));
    QSet<QString> keys;
    for (const QString& rawLine : text.split(lineEnds)) {
        const QString line = withoutComment(rawLine).trimmed();
        if (line.isEmpty()) continue;
        QString cell = line.section(QLatin1Char(','), 0, 0).trimmed();
        if (cell.size() >= 2 && cell.startsWith(QLatin1Char('"')) && cell.endsWith(QLatin1Char('"'))) {
            cell = cell.mid(1, cell.size() - 2).trimmed();
        }
        if (cell.isEmpty()) continue;
        cell.replace(QLatin1Char('\\'), QLatin1Char('/'));
        cell = cell.toLower();
        // Tested before the extension is cut, so a row naming "faction.faction" still yields the
        // key "faction".
        if (cell == QLatin1String("faction")) continue;
        if (cell.startsWith(QLatin1String("data/world/factions/"))) cell.remove(0, 20);
        if (cell.endsWith(QLatin1String(".faction"))) cell.chop(8);
        keys.insert(cell);
    }
    return keys;
}
