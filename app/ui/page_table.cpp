#include "ui/page_table.h"

#include "brannix/ui/brannix_app.h"
#include "catalog/ui/catalog_page.h"
#include "dashboard/ui/dashboard_page.h"
#include "faction_viewer/ui/faction_viewer_page.h"
#include "halyx/settings/ui/settings_page.h"
#include "halyx/shell/navigation.h"
#include "hullmod_viewer/ui/hullmods_page.h"
#include "mod_manager/ui/mods_grid_page.h"
#include "mod_profiles/ui/mod_profile_page.h"
#include "portraits/ui/portraits_page.h"
#include "ship_viewer/ui/ships_page.h"
#include "tips/ui/tips_page.h"
#include "ui/page_parts.h"
#include "vram_estimator/ui/vram_estimator_page.h"
#include "weapon_viewer/ui/weapons_page.h"

#include <QLabel>

#include <array>

namespace {

const std::array pageRows{
    ShellPageRow{HalyxTools::dashboard, [](ProviderContainer& c) -> QWidget* { return createDashboardPage(c); }},
    ShellPageRow{HalyxTools::modManager, [](ProviderContainer& c) -> QWidget* { return createModsGridPage(c); }},
    ShellPageRow{HalyxTools::modProfiles, [](ProviderContainer& c) -> QWidget* { return createModProfilePage(c); }},
    ShellPageRow{HalyxTools::vramEstimator, [](ProviderContainer& c) -> QWidget* { return new VramEstimatorPage(c); }},
    ShellPageRow{HalyxTools::brannix, [](ProviderContainer& c) -> QWidget* { return createBrannixPage(c); }},
    ShellPageRow{HalyxTools::portraits, [](ProviderContainer& c) -> QWidget* { return createPortraitsPage(c); }},
    ShellPageRow{HalyxTools::weapons, [](ProviderContainer& c) -> QWidget* { return createWeaponsPage(c); }},
    ShellPageRow{HalyxTools::ships, [](ProviderContainer& c) -> QWidget* { return createShipsPage(c); }},
    ShellPageRow{HalyxTools::hullmods, [](ProviderContainer& c) -> QWidget* { return createHullmodsPage(c); }},
    ShellPageRow{HalyxTools::factions, [](ProviderContainer& c) -> QWidget* { return createFactionViewerPage(c); }},
    ShellPageRow{HalyxTools::settings, [](ProviderContainer& c) -> QWidget* { return new SettingsPage(c, 8); }},
    ShellPageRow{HalyxTools::catalog, [](ProviderContainer& c) -> QWidget* { return createCatalogPage(c); }},
    ShellPageRow{HalyxTools::tips, [](ProviderContainer& c) -> QWidget* { return createTipsPage(c); }},
    ShellPageRow{HalyxTools::sectorMap, nullptr},
    ShellPageRow{HalyxTools::codex, nullptr},
};

QWidget* placeholderPage(HalyxTools tool) {
    auto* label = new QLabel(HalyxToolsUI::tooltip(tool));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

std::span<const ShellPageRow> shellPageTable() { return pageRows; }

QWidget* createShellPage(ProviderContainer& container, HalyxTools tool) {
    for (const ShellPageRow& row : pageRows) {
        if (row.tool == tool && row.create) return row.create(container);
    }
    return placeholderPage(tool);
}
