#pragma once

#include "utils/net/http_client.h"
#include "utils/state/provider_container.h"

#include <memory>

// The client's two settings, `maxHttpRequestsAtOnce` and `allowInsecureConnections`, selected
// from `appSettings`: a change of any other setting leaves them, and so the client, alone.
extern const Provider<HttpClientSettings> httpClientSettingsProvider;
// The shared client; a new one when either setting changes (the old one finishes its queue).
extern Provider<std::shared_ptr<HalyxHttpClient>> halyxHttpClient;
