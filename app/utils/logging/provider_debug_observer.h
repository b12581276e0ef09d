#pragma once

class ProviderContainer;

// While the logging setting "shouldDebugProviders" is on, logs every provider update of the
// container at debug level. Development builds install it at start-up.
void installProviderDebugObserver(ProviderContainer& container);
