#pragma once

// Small building blocks the VRAM page's views share: labels in the theme's text styles (always
// plain text, for names and paths come from mods) and the estimator's state as the views read it.

#include "halyx/settings/settings.h"
#include "themes/theme_conversion.h"
#include "utils/state/provider_container.h"
#include "vram_estimator/vram_estimator_state.h"

#include <QLabel>

#include <functional>

#include <optional>

struct VramLabelStyle {
    TextStyleRole role = TextStyleRole::bodyMedium;
    int weight = -1;
    double opacity = 1;
    bool italic = false;
    bool monospace = false;
    std::optional<QColor> color = {};
    std::optional<int> pointSize = {};
};

QLabel* vramLabel(const QString& text, const VramLabelStyle& style = {}, QWidget* themeSource = nullptr);
// Applies the style to an existing label.
void styleVramLabel(QLabel* label, const VramLabelStyle& style, QWidget* themeSource = nullptr);
// "Roboto Mono" with its fallbacks, tabular figures.
QFont vramMonospaceFont(const QFont& base, int pointSize);

// Stores a change of the selector or its options, then lets the estimator decide whether its
// results still fit them. Not awaited.
void changeVramSelectorSettings(ProviderContainer& container, std::function<void(Settings&)> change);

// The published state; none while it loads.
const VramEstimatorManagerState* vramState(ProviderContainer& container);
