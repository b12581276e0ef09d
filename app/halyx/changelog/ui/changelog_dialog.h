#pragma once

#include "models/version.h"
#include "utils/state/provider_container.h"

#include <optional>

class QDialog;
class QWidget;

// Halyx's changelog from `version` on (all of it without one), in a dialog over `context`'s
// window that closes with "Close" or a click outside it. Returns at once with the open dialog.
QDialog* showHalyxChangelogDialog(ProviderContainer& container, QWidget* context, const std::optional<Version>& version);
