/*
 * Provides an HTTP client built from two settings; reducing the settings to those two first means
 * that other changes do not replace the client.
 */
#include "halyx/state/http_client_provider.h"

#include "halyx/settings/app_settings_notifier.h"

#include <algorithm>
#include <limits>

const Provider<HttpClientSettings> httpClientSettingsProvider{
    QStringLiteral("httpClientSettings"), [](Ref& ref) {
        const Settings& settings = ref.watch(appSettings);
        // The client itself raises a limit below 1; only the narrowing is guarded here.
        const auto limit = std::clamp<qint64>(settings.maxHttpRequestsAtOnce, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max());
        // The cast loses nothing after the clamp: 3000000000 becomes 2147483647 and does not wrap
        // to a negative number.
        return HttpClientSettings{static_cast<int>(limit), settings.allowInsecureConnections};
    }};

Provider<std::shared_ptr<HalyxHttpClient>> halyxHttpClient{
    QStringLiteral("halyxHttpClient"),
    [](Ref& ref) { return HalyxHttpClient::create(ref.watch(httpClientSettingsProvider)); }};
