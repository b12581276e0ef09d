#pragma once

// What the mods page's profile selector reads from the profiles: their list, the active one
// and the activation dialog over the given context.

#include "utils/state/provider_container.h"
#include "widgets/mod_controls/toolbar_profile_source.h"

#include <QPointer>
#include <QWidget>

ToolbarProfileSource modProfileSelectorSource(ProviderContainer& container, QPointer<QWidget> context);
