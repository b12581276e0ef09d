#pragma once

#include "utils/state/provider_container.h"

#include <QLocale>

#include <optional>

// The locale the user chose in the settings' `locale` field; none (follow the system) when
// the field is absent or empty. Recomputed only when that field changes; the application root
// resolves and applies it with applyAppLocale (app_localizations.h).
extern const Provider<std::optional<QLocale>> appLocaleProvider;

// The language of the texts now shown ("en" or "zh"), set by the application root right after
// it applied a new locale; empty before. What holds texts made earlier (filter panels) watches
// it to take the new language's texts.
extern const StateProvider<QString> appliedLanguageProvider;
