#pragma once

// What the tests of the header and group rows share: reading menus by their labels, dropping a
// payload onto a widget, and a grouping setting by its key.

#include "mod_manager/homebrew_grid/oxle_grid_state.h"
#include "widgets/context_menu/context_menu.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QStringList>
#include <QWidget>

#include <memory>

// The label of an entry; "---" for a divider.
inline QString gridMenuEntryLabel(const std::shared_ptr<ContextMenuEntry>& entry) {
    if (auto* item = dynamic_cast<MenuItem*>(entry.get())) return item->label;
    if (auto* item = dynamic_cast<CheckableMenuItem*>(entry.get())) return item->label;
    if (auto* header = dynamic_cast<MenuHeader*>(entry.get())) return header->text;
    return QStringLiteral("---");
}

inline QStringList gridMenuLabels(const ContextMenuEntries& entries) {
    QStringList labels;
    for (const auto& entry : entries) labels.append(gridMenuEntryLabel(entry));
    return labels;
}

// The item labelled `label`, or null. It lives as long as `entries`.
inline ContextMenuItem* gridMenuItem(const ContextMenuEntries& entries, const QString& label) {
    for (const auto& entry : entries) {
        if (gridMenuEntryLabel(entry) == label) return entry->asItem();
    }
    return nullptr;
}

// Delivers a drag of `mime` onto `target`: enter, then (unless `thenDrop` is false) the drop.
// Whether the last event was accepted.
inline bool gridDropOnto(QWidget* target, const QMimeData& mime, bool thenDrop = true) {
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted() || !thenDrop) return enter.isAccepted();
    QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

inline GroupingSetting gridGroupingBy(const QString& key) {
    GroupingSetting setting;
    setting.currentGroupedByKey = key;
    return setting;
}
