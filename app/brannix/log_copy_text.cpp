/*
 * Turns a parsed log into plain text, one function for each section, and joins the three sections
 * into one text.
 */
#include "brannix/log_copy_text.h"

#include <QStringList>

namespace {

QString orNotFound(const std::optional<QString>& value) { return value ? *value : QStringLiteral("Not found in log."); }

}  // namespace

QString modEntryCopyLine(const ModEntry& entry, bool minify) {
    // Either of the two is enough for the full form: name "A" with version "1.2" and no id gives
    // "A  v1.2  []".
    if (!entry.modId && !entry.modVersion) return entry.modName.value_or(QString());
    if (minify) {
        // The name stands in for a missing id. Without a version the line would end in the space
        // between the two, which the loop cuts off.
        const QString id = entry.modId ? *entry.modId : entry.modName.value_or(QString());
        QString line = id + QLatin1Char(' ') + entry.modVersion.value_or(QString());
        while (line.endsWith(QLatin1Char(' '))) line.chop(1);
        return line;
    }
    return entry.modName.value_or(QString()) + QStringLiteral("  v") + entry.modVersion.value_or(QString()) +
           QStringLiteral("  [") + entry.modId.value_or(QString()) + QLatin1Char(']');
}

QString createSystemCopyString(const LogChips& chips) {
    return QStringLiteral("Game: ") + orNotFound(chips.gameVersion) + QStringLiteral("\nJava: ") +
           orNotFound(chips.javaVersion) + QStringLiteral("\nOS: ") + orNotFound(chips.os);
}

QString createModsCopyString(const LogChips& chips, bool minify) {
    QStringList lines;
    lines.reserve(chips.modList.mods.size());
    for (const ModEntry& entry : chips.modList.mods) lines.append(modEntryCopyLine(entry, minify));
    // arg fills the heading before the lines are added, so a "%1" in a mod's name stays as it is.
    // Without mods, the heading and its line break remain.
    return QStringLiteral("Mods (%1)\n").arg(chips.modList.mods.size()) + lines.join(QLatin1Char('\n'));
}

QString createErrorsCopyString(const LogChips& chips) {
    QStringList lines;
    lines.reserve(chips.errorBlock.size());
    for (const LogLine& line : chips.errorBlock) {
        // The number is the one the line carries, not its place in the block, so it can skip.
        lines.append(QString::number(lineNumberOf(line)) + QStringLiteral(": ") + fullErrorOf(line));
    }
    return QStringLiteral("Line: Error message\n") + lines.join(QLatin1Char('\n'));
}

QString createCopyAllString(const LogChips& chips) {
    return createSystemCopyString(chips) + QStringLiteral("\n\n") + createModsCopyString(chips) +
           QStringLiteral("\n\n") + createErrorsCopyString(chips);
}
