#include "mod_manager/homebrew_grid/oxle_grid_model.h"

#include <algorithm>

size_t qHash(const OxleGridCollapseKey& key, size_t seed) {
    seed = qHash(key.groupKey, seed);
    return key.subgroupKey ? qHash(*key.subgroupKey, seed ^ 0x9e3779b9U) : seed;
}

bool OxleGridRowChecks::onRowCheck(const QString& key, RowCheckModifiers modifiers, bool selectedItemGiven,
                                   const QStringList& displayedKeys) {
    if (modifiers.shift) {
        // Shift before any click has no range to span.
        if (!anchor_) return false;
        const qsizetype from = displayedKeys.indexOf(*anchor_);
        const qsizetype to = displayedKeys.indexOf(key);
        if (from < 0 || to < 0) {
            order_.clear();
            checked_.clear();
            check(key);
        } else {
            const QStringList range = displayedKeys.mid(std::min(from, to), std::abs(to - from) + 1);
            const bool allChecked =
                std::all_of(range.begin(), range.end(), [this](const QString& each) { return isChecked(each); });
            if (allChecked) {
                uncheckAll(QSet<QString>(range.begin(), range.end()));
            } else {
                for (const QString& each : range) check(each);
            }
        }
        anchor_ = key;
        return false;
    }
    if (modifiers.ctrl) {
        if (isChecked(key)) {
            uncheckAll({key});
        } else {
            check(key);
        }
        anchor_ = key;
        return false;
    }
    order_.clear();
    checked_.clear();
    anchor_ = key;
    return selectedItemGiven;
}

QStringList OxleGridRowChecks::draggedKeys(const QString& pressedKey, const QStringList& displayedKeys) const {
    if (!isChecked(pressedKey)) return {pressedKey};
    const QSet<QString> displayed(displayedKeys.begin(), displayedKeys.end());
    QStringList dragged;
    for (const QString& key : order_) {
        if (displayed.contains(key)) dragged.append(key);
    }
    if (dragged.size() < 2) return {pressedKey};
    return dragged;
}

void OxleGridRowChecks::check(const QString& key) {
    if (checked_.contains(key)) return;
    checked_.insert(key);
    order_.append(key);
}

void OxleGridRowChecks::uncheckAll(const QSet<QString>& keys) {
    for (const QString& key : keys) checked_.remove(key);
    order_.removeIf([&keys](const QString& key) { return keys.contains(key); });
}
