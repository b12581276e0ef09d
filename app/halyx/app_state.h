#pragma once

// The registry of the application's shared providers. Each member is created the first time
// anything reads it and lives for the whole run.

#include "halyx/navigation.h"
#include "utils/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class ThemeManager;  // themes/theme_manager.h

struct AppState {
    AppState() = delete;

    // Pages and navigation requests: each request is set by one side and cleared by the side
    // that acts on it.
    static const StateProvider<bool> isWindowFocused;
    // The shell's root element, for notifiers that must show a dialog or a notice; null when
    // none is stored or it no longer lives.
    static const StateProvider<QPointer<QObject>> appContext;
    static const StateProvider<std::optional<NavigationRequest>> navigationRequest;
    static const StateProvider<std::optional<ViewerFilterRequest>> viewerFilterRequest;
    static const StateProvider<std::optional<QString>> activeHighlightKey;
    static const StateProvider<bool> ignoringDrop;

    // The colour themes and the active one (defined with ThemeManager).
    static const AsyncNotifierProvider<ThemeManager> themeData;
};
