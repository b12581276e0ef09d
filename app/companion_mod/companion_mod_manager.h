#pragma once

// The companion mod: Halyx's own small mod in the game's mods folder that carries the portrait
// replacements into the game. So far only the step the update toast needs is declared here;
// its work (copying the bundled mod in, enabling it, writing the replacements) lands with the
// portraits and factions work, and tests give their own manager.

#include "utils/state/provider_container.h"

#include <qcoro/qcorotask.h>

#include <memory>

class CompanionModManager {
public:
    static constexpr const char* modId = "oxle_halyx_companion";
    // The version this build carries.
    static constexpr const char* bundledVersion = "1.0.4";

    virtual ~CompanionModManager() = default;

    // Whether this build carries a copy of the companion mod to put in place. Until it does,
    // the actions that would copy it in are off.
    virtual bool carriesCompanionMod() const;

    // Copies the companion mod into the mods folder, makes its highest version the enabled
    // one, then writes the portrait replacements into it. Throws when either of the first two
    // steps fails.
    virtual QCoro::Task<> fullySetUpCompanionMod();
};

// The application's companion-mod manager.
extern const StateProvider<std::shared_ptr<CompanionModManager>> companionModManagerProvider;
