#pragma once

#include "utils/state/provider_container.h"

#include <QLocale>

#include <optional>

// The locale the user chose in the settings' `locale` field; none (follow the system) when
// the field is absent or empty. Recomputed only when that field changes; the application root
// resolves and applies it with applyAppLocale (app_localizations.h).
extern const Provider<std::optional<QLocale>> appLocaleProvider;
