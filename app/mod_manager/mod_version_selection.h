#pragma once

// What the version control of a mods-grid row shows, derived afresh from the mod and the
// compatibility map at every rebuild; the widget only draws it and asks for the switch.

#include "models/dependency_checks.h"
#include "models/mod.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The status tint of a version in the list.
enum class VersionEntryTint { none, warning, error };

struct VersionListEntry {
    ModVariant variant;
    // Its mod_info.json version.
    QString label;
    VersionEntryTint tint = VersionEntryTint::none;
    // The variant enabled when the list was built.
    bool current = false;

    bool operator==(const VersionListEntry&) const = default;
};

struct ModVersionSelection {
    std::optional<ModVariant> displayedVariant;
    bool enabled = false;
    bool multipleEnabled = false;
    // Versions with two or more folders, in first-seen order.
    QStringList duplicateVersions;
    bool conflict = false;
    bool gameCompatible = true;
    // None when the displayed variant has no compatibility entry.
    std::optional<bool> dependenciesMet;
    // An enabled mod is always usable, so that it can be disabled.
    bool usable = false;
    // The conflict, missing dependencies or duplicate folders, the first that applies.
    std::optional<QString> warningText;
    // The border turns orange.
    bool incompatibleOrUnmet = false;

    // Two or more installed variants: a main part and a side part.
    bool splitForm = false;
    // The single button's label, or the main part's: the enabled version, else "Enable".
    QString mainLabel;
    // What pressing the main part (or the single button) switches to; none disables the mod.
    std::optional<ModVariant> mainAction;
    // The tooltip of the main part alone ("Click to disable"); empty for none.
    QString mainTooltip;
    // The tooltip of the whole control, and whether it is a warning.
    QString tooltip;
    bool tooltipIsWarning = false;

    // The upgrade button replaces the list button when set.
    std::optional<ModVariant> upgradeTarget;
    QString upgradeTooltip;
    // The list's "Disable" entry comes first when the mod is enabled.
    bool listOffersDisable = false;
    QList<VersionListEntry> listEntries;

    bool operator==(const ModVersionSelection&) const = default;
};

ModVersionSelection modVersionSelection(const Mod& mod, const QHash<QString, DependencyCheck>& compatibility);
