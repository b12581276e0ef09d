/*
 * Turns the list of files behind an item, and the record of which mods changed it, into labels,
 * tooltips and rich text lines, without making any widget. The file list is read by position: its
 * first entry gets the first note, the check mark and the menu entry's own click, so the order the
 * caller passes matters. mergeModSourcesLines decides how many lines an item needs, and
 * mergedSourcesLineHtml turns one such line into escaped markup.
 */
#include "widgets/mod_sources/mod_sources_text.h"

#include "l10n/app_localizations.h"

ModDataFileNotes ModDataFileNotes::oneWins() {
    return {appText("modSources.inUse"_msg), appText("modSources.overridden"_msg)};
}

ModDataFileNotes ModDataFileNotes::merged() {
    return {appText("modSources.usedForMostValues"_msg), appText("modSources.alsoApplied"_msg)};
}

QList<ModDataFileEntry> modDataFileEntries(const QList<ModDataFile>& files, const ModDataFileNotes& notes) {
    QList<ModDataFileEntry> entries;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& note = i == 0 ? notes.firstNote : notes.otherNote;
        // Both places are filled by one arg call, so a source name that itself contains "%2" stays
        // as written. Files from A and B become "A (<first note>)", checked, and "B (<other
        // note>)", unchecked.
        entries.append({QStringLiteral("%1 (%2)").arg(files[i].sourceName, note), files[i].file, i == 0});
    }
    return entries;
}

ModDataFileMenu modDataFileMenu(const QList<ModDataFile>& files, const QString& label, const ModDataFileNotes& notes) {
    // An empty list keeps the label but has no file to open, and neither an empty nor a one-file
    // list gets a submenu. Three files give "<label> (3)", the first file and three submenu
    // entries.
    if (files.isEmpty()) return {label, QString(), {}};
    if (files.size() == 1) return {label, files.first().file, {}};
    return {QStringLiteral("%1 (%2)").arg(label).arg(files.size()), files.first().file,
            modDataFileEntries(files, notes)};
}

QString modDataFileButtonTooltip(const QList<ModDataFile>& files, const QString& label) {
    if (files.size() <= 1) return label;
    return label + appText("modSources.statsAffectedBy"_msg).arg(files.size());
}

QString mergedSourcesFileTooltip(const ItemModSources& sources, const QString& fileLabel) {
    QString text = appText("modSources.whatEachModChanges"_msg).arg(fileLabel);
    for (const auto& change : sources.changes) {
        text += QStringLiteral("\n\n") + change.sourceName;
        if (change.isWinner)
            text += QStringLiteral("  ") + appText("modSources.usedForMost"_msg);
        else if (change.isBase)
            text += QStringLiteral("  ") + appText("modSources.base"_msg);
        if (!change.areas.isEmpty()) {
            // At most five areas are listed: seven give the first five and then an ellipsis,
            // exactly five give no ellipsis.
            text += QStringLiteral("\n  ") + change.areas.mid(0, 5).join(QStringLiteral(" · "));
            if (change.areas.size() > 5) text += QStringLiteral(" · …");
        }
    }
    return text;
}

QList<MergedSourcesLine> mergeModSourcesLines(const ItemModSources* sources, const QString& itemSource,
                                              const QString& fileLabel) {
    const QString modLabel = appText("modSources.mod"_msg);
    if (!sources) return {{modLabel, itemSource, std::nullopt, std::nullopt}};

    // Counts the changes beyond the base and the winner: a base, a winner and two more give 2.
    qsizetype otherMods = 0;
    for (const auto& change : sources->changes)
        if (!change.isWinner && !change.isBase) ++otherMods;
    const auto fileWinner = sources->fileWinner();
    const bool statsDiffer = sources->hasStatsRow && fileWinner && *fileWinner != sources->statsSource;

    if (!sources->ignoredStatsSources.isEmpty() || otherMods > 0 || statsDiffer) {
        QList<MergedSourcesLine> lines;
        if (sources->hasStatsRow) {
            MergedSourcesLine stats{appText("modSources.stats"_msg), sources->statsSource, std::nullopt, std::nullopt};
            if (const auto ignored = sources->ignoredStatsSources.size(); ignored > 0) {
                stats.suffix = appText("modSources.ignored"_msg).arg(ignored);
                stats.suffixTooltip = appText("modSources.onlyStatsUsed"_msg)
                                          .arg(sources->statsSource, sources->ignoredStatsSources.join(QStringLiteral(", ")));
            }
            lines.append(stats);
        }
        if (fileWinner) {
            MergedSourcesLine file{fileLabel, *fileWinner, std::nullopt, std::nullopt};
            if (otherMods > 0) {
                file.suffix = (otherMods == 1 ? appText("modSources.otherMod"_msg) : appText("modSources.otherMods"_msg))
                                  .arg(otherMods);
                file.suffixTooltip = mergedSourcesFileTooltip(*sources, fileLabel);
            }
            lines.append(file);
        }
        return lines;
    }

    // Here a stats row and a winning file, if both exist, name the same source, so one line is
    // enough. Without a stats row the winning file names it, and failing that the item's own
    // source.
    const QString value = sources->hasStatsRow ? sources->statsSource : fileWinner.value_or(itemSource);
    std::optional<QString> label;
    // "Vanilla" stands without a label, and mergedSourcesLineHtml then leaves out the colon too.
    if (value != QLatin1String("Vanilla")) label = modLabel;
    return {{label, value, std::nullopt, std::nullopt}};
}

QString mergedSourcesLineHtml(const MergedSourcesLine& line, const QString& suffixColor) {
    QString html;
    if (line.label) html += line.label->toHtmlEscaped() + QStringLiteral(": ");
    html += QStringLiteral("<b>%1</b>").arg(line.value.isEmpty() ? QStringLiteral("-") : line.value.toHtmlEscaped());
    if (line.suffix) html += QLatin1Char(' ') + mergedSourcesSuffixHtml(*line.suffix, suffixColor);
    return html;
}

QString mergedSourcesSuffixHtml(const QString& suffix, const QString& color) {
    return QStringLiteral("<span style=\"color:%1; text-decoration: underline dotted;\">%2</span>")
        .arg(color.toHtmlEscaped(), suffix.toHtmlEscaped());
}
