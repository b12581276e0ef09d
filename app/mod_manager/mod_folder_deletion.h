#pragma once

// Deleting installed mod folders: which of the offered variants start selected, and removing
// one folder (to the trash, and only when it lies inside the mods folder) with the reload of
// the installed variants that follows.

#include "models/mod.h"
#include "models/mod_variant.h"
#include "utils/state/provider_container.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// The folders of the variants that start selected: every variant when all of them are enabled
// or none is, else exactly those that are not enabled. Keyed by folder, so two copies of one
// version are chosen one by one.
QStringList initialModFolderDeletionSelection(const QList<ModVariant>& variants, const QList<Mod>& mods);

enum class ModFolderDeletionOutcome {
    movedToTrash,
    // Nothing was there any more.
    alreadyGone,
    // The folder is the mods folder itself, or resolves to somewhere outside it.
    refused,
    // The trash refused; the folder stays where it was.
    failed,
};

struct ModFolderDeletionResult {
    ModFolderDeletionOutcome outcome = ModFolderDeletionOutcome::alreadyGone;
    QString folder;
    // The reason of a failure.
    QString error;

    bool operator==(const ModFolderDeletionResult&) const = default;
};

// Moves `folder` to the trash when its resolved path lies strictly inside the resolved
// `modsFolder`; never deletes anything for good.
ModFolderDeletionResult deleteModFolder(const QString& folder, const QString& modsFolder);

// deleteModFolder against the configured mods folder, off the UI thread, then a reload of every
// installed variant (also when the folder was gone or the trash refused; not after a refusal,
// which touched nothing). Throws when no mods folder is configured or the reload fails.
QCoro::Task<ModFolderDeletionResult> deleteModFolderAndReload(ProviderContainer& container, QString folder);
