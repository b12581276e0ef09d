#pragma once

// The portrait metadata of every source (each mod's first enabled or highest variant, then the
// game core), merged with the mods first, so a mod's word on a path wins. Read anew on every
// change of the mods or the game core folder; nothing is stored.

#include "halyx/app_state.h"
#include "portraits/portrait_metadata.h"
#include "utils/state/provider_container.h"

#include <qcoro/qcorotask.h>

class PortraitMetadataNotifier final : public AsyncNotifier<PortraitMetadataMap> {
public:
    QCoro::Task<PortraitMetadataMap> build(Ref& ref) override;
    // Reads every source again; ends when that run does.
    QCoro::Task<> rescan();
    bool isScanning() const { return isScanning_; }

private:
    QCoro::Task<PortraitMetadataMap> run();

    bool isScanning_ = false;
    PortraitMetadataMap current_;
    QString lastCoreFolder_;
    int runs_ = 0;
};

// Reached through AppState::portraitMetadata.
