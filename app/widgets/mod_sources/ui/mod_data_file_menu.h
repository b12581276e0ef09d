#pragma once

// Opening the files an item's data comes from (a menu entry and a button), and the lines
// that name its sources in the detail dialogs.

#include "widgets/context_menu/context_menu.h"
#include "widgets/mod_sources/mod_sources_text.h"

#include <QWidget>

#include <functional>
#include <memory>

// Opens a contributing file: selected in the system's file manager, unless a test installed
// its own opener (empty: back to the file manager).
void setModDataFileOpener(std::function<void(const QString& file)> opener);
void openModDataFile(const QString& file);

// The caller adds the entry only for a non-empty list.
std::shared_ptr<ContextMenuItem> buildOpenModDataFileMenuItem(
    const QList<ModDataFile>& files, const QString& label,
    const ModDataFileNotes& notes = ModDataFileNotes::merged());

// Null for an empty list.
QWidget* buildOpenModDataFileButton(const QList<ModDataFile>& files, const QString& label,
                                    const ModDataFileNotes& notes = ModDataFileNotes::merged(),
                                    QWidget* parent = nullptr);

// A column of lines of rich text; values are escaped.
QWidget* mergeModSourcesView(const ItemModSources* sources, const QString& itemSource, const QString& fileLabel,
                             QWidget* parent = nullptr);
