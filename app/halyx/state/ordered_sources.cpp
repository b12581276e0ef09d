/*
 * Instantiates the application-wide family, which keeps ModState::mods by reference and reads it
 * only when a list is computed.
 */
#include "halyx/state/ordered_sources.h"

const OrderedSourcesProviderFamily orderedSourcesProvider(ModState::mods);
