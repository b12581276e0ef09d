#pragma once

// What the data file menu and the merged sources view say about where an item's data comes
// from: the entries that open the contributing files, and the lines naming the sources.

#include "starsector_json/merge/item_mod_sources.h"

#include <QList>
#include <QString>

#include <optional>

// How the files of one list are labelled: the first file and every other.
struct ModDataFileNotes {
    QString firstNote;
    QString otherNote;

    // Files of which one wins (rows of weapon_data.csv and ship_data.csv).
    static ModDataFileNotes oneWins();
    // Files that are merged (.wpn, .ship, .faction); the default.
    static ModDataFileNotes merged();

    bool operator==(const ModDataFileNotes&) const = default;
};

struct ModDataFileEntry {
    QString label;
    QString file;
    bool checked = false;

    bool operator==(const ModDataFileEntry&) const = default;
};

// The menu entry of a non-empty list: its label, the file the entry itself opens (the first),
// and, for several files, one submenu entry per file.
struct ModDataFileMenu {
    QString label;
    QString file;
    QList<ModDataFileEntry> submenu;

    bool operator==(const ModDataFileMenu&) const = default;
};

ModDataFileMenu modDataFileMenu(const QList<ModDataFile>& files, const QString& label,
                                const ModDataFileNotes& notes = ModDataFileNotes::merged());
// "<source name> (<note>)" for each file in order.
QList<ModDataFileEntry> modDataFileEntries(const QList<ModDataFile>& files, const ModDataFileNotes& notes);
// The button's hint: the label alone for one file, with the number of files for several.
QString modDataFileButtonTooltip(const QList<ModDataFile>& files, const QString& label);

// One line of the merged sources view: "<label>: <value> <suffix>", the suffix carrying a
// tooltip when it has one.
struct MergedSourcesLine {
    std::optional<QString> label;
    QString value;
    std::optional<QString> suffix;
    std::optional<QString> suffixTooltip;

    bool operator==(const MergedSourcesLine&) const = default;
};

// `itemSource` is the name of the item's mod, else its id, or "Vanilla"; `fileLabel` is
// "Weapon file" or "Ship file".
QList<MergedSourcesLine> mergeModSourcesLines(const ItemModSources* sources, const QString& itemSource,
                                              const QString& fileLabel);
// What each source changes in the item's file, for the file line's tooltip.
QString mergedSourcesFileTooltip(const ItemModSources& sources, const QString& fileLabel);
// The line as rich text: the values escaped, the value bold ("-" when empty), the suffix in
// `suffixColor` with a dotted underline.
QString mergedSourcesLineHtml(const MergedSourcesLine& line, const QString& suffixColor);
QString mergedSourcesSuffixHtml(const QString& suffix, const QString& color);
