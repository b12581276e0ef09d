#pragma once

// The one way the mods grid's controls change a mod's active variant: through the mod
// manager, with the force-game-version dialog first where it is needed. A failure ends here,
// where the user started it: the mod manager has logged it, the user sees an error snack bar
// and the variants are read again, so the row shows what is on disk.

#include "models/mod.h"

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderContainer;
class QWidget;

// Awaitable; never throws. No variant disables the mod. `context` may go meanwhile.
QCoro::Task<> switchModVariantReporting(ProviderContainer& container, QWidget* context, Mod mod,
                                        std::optional<ModVariant> variant);

// The same without waiting for it.
void startModVariantSwitch(ProviderContainer& container, QWidget* context, Mod mod, std::optional<ModVariant> variant);
