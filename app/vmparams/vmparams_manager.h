#pragma once

// The vmparams files the memory settings manage, and the RAM they assign, as application
// state. Rebuilt when the game folder or the stored selection changes, and after each
// operation; a rebuild keeps the previous state visible until it is done. The scan runs on a
// worker thread.

#include "utils/state/provider_container.h"
#include "vmparams/vmparams_files.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class VmparamsManager final : public AsyncNotifier<VmparamsManagerState> {
public:
    QCoro::Task<VmparamsManagerState> build(Ref& ref) override;

    // Stores the selection (paths relative to the game folder, in order; empty: the default
    // selection), then rebuilds.
    QCoro::Task<> setSelectedFiles(QStringList paths);
    // Rewrites the RAM of every selected file, then rebuilds (which scans again).
    QCoro::Task<> changeRamAmount(double ramInMb);

private:
    QCoro::Task<> rebuild();
};

extern const AsyncNotifierProvider<VmparamsManager> vmparamsManagerProvider;
// The state's currentRamInMb; none while no state was built or building failed.
extern const Provider<std::optional<QString>> currentRamAmountInMb;
