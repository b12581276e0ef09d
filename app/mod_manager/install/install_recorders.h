#pragma once

#include "mod_manager/install/batch_entry.h"
#include "mod_manager/install/batch_installation.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <memory>

class ProviderContainer;

// What a finished batch leaves behind, as the application's batch installer records it (its
// install and activity recorders, set when the installer is made).

// For each mod installed by each entry: the catalog entry of its download linked to it (a
// download that holds one mod), else its catalog-only record folded into it, then its record's
// installed source (and download history) brought up to date. The first failure ends it.
QCoro::Task<void> recordInstallsInModRecords(ProviderContainer& container, QList<std::shared_ptr<BatchEntry>> entries);

// Each activity into the activity history, one after the other, in order; while the activity
// panel is closed, each also raises the activity button's unseen count.
QCoro::Task<void> recordInstallActivities(ProviderContainer& container, QList<InstallActivity> activities);
