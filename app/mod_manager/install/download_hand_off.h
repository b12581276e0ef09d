#pragma once

// Finished downloads go to the batch installer: the download list, which lies below the
// installer, is given the installer's late entry as its hand-off.

class ProviderContainer;
class QObject;

void connectDownloadsToInstaller(ProviderContainer& container);

// For as long as `owner` lives, the batch's running entries without a download are what the
// activity button and panel show as active batch entries.
void connectBatchToActivity(ProviderContainer& container, QObject* owner);
