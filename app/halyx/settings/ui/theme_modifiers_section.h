#pragma once

// The settings page's collapsible "Theme Modifiers" section: the app icon, the app name and
// the launch button chosen whatever the theme, and the animated background with its style,
// the places it shows and the theme whose colours it uses. It keeps no state: every control
// shows the stored modifiers and writes one field of them at once.

#include "themes/theme_modifiers.h"

#include <QList>
#include <QWidget>

class ProviderContainer;

// What pressing a location chip of the background passes on: pressing "All" (none) gives the
// empty list when every location is on, else all of them; pressing a location appends it
// when it was off and removes it when it was on, so the list keeps the order they were
// turned on in.
QList<GlitterLocation> glitterLocationsAfterPress(const QList<GlitterLocation>& stored,
                                                  std::optional<GlitterLocation> pressed);

QWidget* createThemeModifiersSection(ProviderContainer& container, QWidget* parent = nullptr);
