/*
 * Turns the settings' locale field into an optional QLocale and keeps the applied language as
 * separate state, initially empty.
 */
#include "halyx/settings/app_locale_provider.h"

#include "halyx/settings/app_settings_notifier.h"
#include "l10n/app_localizations.h"

const Provider<std::optional<QLocale>> appLocaleProvider(QStringLiteral("appLocaleProvider"), [](Ref& ref) {
    return appLocaleFromSetting(ref.watch(appSettings).locale);
});

const StateProvider<QString> appliedLanguageProvider(QStringLiteral("appliedLanguageProvider"), QString());
