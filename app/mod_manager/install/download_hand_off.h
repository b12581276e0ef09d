#pragma once

// Finished downloads go to the batch installer: the download list, which lies below the
// installer, is given the installer's late entry as its hand-off.

#include "halyx/activity/activity_state.h"
#include "mod_manager/install/batch_entry.h"

#include <QList>

class ProviderContainer;
class QObject;

void connectDownloadsToInstaller(ProviderContainer& container);

// For as long as `owner` lives, the batch's running entries without a download are what the
// activity button and panel show as active batch entries.
void connectBatchToActivity(ProviderContainer& container, QObject* owner);

// The batch's entries still being worked on that have no entry of the download list (that
// entry stands for them): queued, scanning, scanned or extracting. None for no batch.
QList<ActivityEntry> activeBatchEntries(const BatchInstallation* batch);
