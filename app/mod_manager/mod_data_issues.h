#pragma once

// Faults of a mod's author that the mods grid warns about: checks that run over one variant.

#include "models/mod_variant.h"

#include <QList>
#include <QString>

struct ModDataIssue {
    // One line, for the tooltip.
    QString title;
    // The explanation shown in the dialog.
    QString description;

    bool operator==(const ModDataIssue&) const = default;
};

// Every check of the list, in order; the issues of those that found one.
QList<ModDataIssue> checkModDataIssues(const ModVariant& variant);
