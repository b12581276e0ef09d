#pragma once

// Sections of the settings page that live in files of their own: the debug section and the
// two buttons of the updates and install-link rows. The page only places what these return.

class ProviderContainer;
class QWidget;

// The collapsible debug section at the bottom of the page.
QWidget* createSettingsDebugSection(ProviderContainer& container, QWidget* parent);
// "Check for updates" beside the update switches.
QWidget* createCheckForUpdatesButton(ProviderContainer& container, QWidget* parent);
// The install-link registration button and its state.
QWidget* createLinkRegistrationButton(ProviderContainer& container, QWidget* parent);
