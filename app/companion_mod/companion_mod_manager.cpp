#include "companion_mod/companion_mod_manager.h"

#include "utils/logging.h"

bool CompanionModManager::carriesCompanionMod() const { return false; }

QCoro::Task<> CompanionModManager::fullySetUpCompanionMod() {
    // This build carries no copy of the companion mod to put in place yet.
    throw HalyxException(QStringLiteral("This build of Halyx cannot set up the companion mod yet."));
    co_return;
}

const StateProvider<std::shared_ptr<CompanionModManager>> companionModManagerProvider(
    QStringLiteral("companionModManagerProvider"), std::make_shared<CompanionModManager>());
