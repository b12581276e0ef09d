/*
 * Creates the real widgets behind the page's three factory functions and returns them as plain
 * QWidget pointers, so that callers don't depend on the headers of the concrete classes.
 */
#include "halyx/settings/ui/settings_page_parts.h"

#include "halyx/settings/ui/check_for_updates_button.h"
#include "halyx/settings/ui/deep_link_registration_button.h"
#include "halyx/settings/ui/settings_debug_section.h"

QWidget* createSettingsDebugSection(ProviderContainer& container, QWidget* parent) {
    return new SettingsDebugSection(container, parent);
}

QWidget* createCheckForUpdatesButton(ProviderContainer& container, QWidget* parent) {
    return new CheckForUpdatesButton(container, parent);
}

QWidget* createLinkRegistrationButton(ProviderContainer& container, QWidget* parent) {
    return new DeepLinkRegistrationButton(container, parent);
}
