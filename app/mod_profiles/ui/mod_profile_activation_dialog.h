#pragma once

// What switching to a profile will change, before anything does: the mods being enabled,
// disabled or changing version, the mods and versions the profile names but that are not
// installed, and the choice to activate, to back the profile up first and activate, or to
// cancel. Built once from the state when it opens.

#include "mod_profiles/mod_profile.h"
#include "mod_profiles/mod_profile_manager.h"
#include "utils/state/provider_container.h"

#include <QDialog>
#include <QList>
#include <QString>

class QWidget;

// The row texts of the dialog, kept apart from the widgets.
struct ModProfileChangeTexts {
    // The mod's first enabled, else highest, variant's name, else its id; "Unknown Mod (<id>)"
    // without an installed variant.
    static QString displayName(const ModChange& change);
    // The row of a change in its group ("1.0 Alpha → 2.0" for a swap).
    static QString changeRow(const ModChange& change);
    // "Version 1.2 of "Alpha" is not available[, so 1.3 will be used instead]."
    static QString missingVersionRow(const ModChange& change);
    // One line per missing entry, missing mods first: "<name or id> - <version>" ("???"
    // without a version), joined with line breaks.
    static QString missingClipboardText(const QList<ModChange>& changes);
};

// The dialog over `parent`'s window, computed from the current mods; not shown.
QDialog* createModProfileActivationDialog(ProviderContainer& container, const ModProfile& profile, QWidget* parent);
// Shows it, and returns at once; does nothing without a context.
void showActivateDialog(ProviderContainer& container, const ModProfile& profile, QWidget* context);
