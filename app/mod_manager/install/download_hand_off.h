#pragma once

// Finished downloads go to the batch installer: the download list, which lies below the
// installer, is given the installer's late entry as its hand-off.

class ProviderContainer;

void connectDownloadsToInstaller(ProviderContainer& container);
