#pragma once

// What the mods page's profile selector reads from the profiles: their list, the active one
// and the activation dialog over the given context.

#include "mod_manager/ui/mods_toolbar_selectors.h"
#include "utils/state/provider_container.h"

#include <QPointer>
#include <QWidget>

ToolbarProfileSource modProfileSelectorSource(ProviderContainer& container, QPointer<QWidget> context);
