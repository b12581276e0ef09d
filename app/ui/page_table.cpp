/*
 * Maps each shell tool to the function that builds its page. A lookup scans a constant table for
 * the tool and calls the builder found there; a tool with no builder gets a centred label instead.
 * Nothing is cached here, so a caller that wants to keep a page must hold on to the widget.
 */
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

// Each lambda spells out its QWidget* result because the row stores a plain function pointer: a
// lambda returning ModsGridPage* would not convert to it, and neither would one with captures. The
// Brannix and tips rows drop the parent, so their caller has to place the widget itself. The
// array's size is deduced, so adding a row needs no count changed.
const std::array pageRows{
    ShellPageRow{HalyxTools::dashboard,
                 [](ProviderContainer& c, QWidget* p) -> QWidget* { return createDashboardPage(c, p); }},
    ShellPageRow{HalyxTools::modManager,
                 [](ProviderContainer& c, QWidget* p) -> QWidget* { return createModsGridPage(c, p); }},
    ShellPageRow{HalyxTools::modProfiles,
                 [](ProviderContainer& c, QWidget* p) -> QWidget* { return createModProfilePage(c, p); }},
    ShellPageRow{HalyxTools::vramEstimator,
                 [](ProviderContainer& c, QWidget* p) -> QWidget* { return new VramEstimatorPage(c, p); }},
    ShellPageRow{HalyxTools::brannix, [](ProviderContainer& c, QWidget*) -> QWidget* { return createBrannixPage(c); }},
    ShellPageRow{HalyxTools::portraits,
                 [](ProviderContainer& c, QWidget* p) -> QWidget* { return createPortraitsPage(c, p); }},
    ShellPageRow{HalyxTools::weapons,
                 [](ProviderContainer& c, QWidget* p) -> QWidget* { return createWeaponsPage(c, p); }},
    ShellPageRow{HalyxTools::ships, [](ProviderContainer& c, QWidget* p) -> QWidget* { return createShipsPage(c, p); }},
    ShellPageRow{HalyxTools::hullmods,
                 [](ProviderContainer& c, QWidget* p) -> QWidget* { return createHullmodsPage(c, p); }},
    ShellPageRow{HalyxTools::factions,
                 [](ProviderContainer& c, QWidget* p) -> QWidget* { return createFactionViewerPage(c, p); }},
    ShellPageRow{HalyxTools::settings,
                 [](ProviderContainer& c, QWidget* p) -> QWidget* { return new SettingsPage(c, 8, p); }},
    ShellPageRow{HalyxTools::catalog,
                 [](ProviderContainer& c, QWidget* p) -> QWidget* { return createCatalogPage(c, p); }},
    ShellPageRow{HalyxTools::tips, [](ProviderContainer& c, QWidget*) -> QWidget* { return createTipsPage(c); }},
    ShellPageRow{HalyxTools::sectorMap, nullptr},
    ShellPageRow{HalyxTools::codex, nullptr},
};

// With a null parent the label belongs to the caller.
QWidget* placeholderPage(HalyxTools tool, QWidget* parent) {
    auto* label = new QLabel(HalyxToolsUI::tooltip(tool), parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

// The span views static storage, so it stays valid while the program runs.
std::span<const ShellPageRow> shellPageTable() { return pageRows; }

// A row matches only if it also has a builder. For the codex, the row's tool is equal but create
// is null, so the loop runs to its end and the placeholder is returned, as it would be for a tool
// with no row at all.
QWidget* createShellPage(ProviderContainer& container, HalyxTools tool, QWidget* parent) {
    for (const ShellPageRow& row : pageRows) {
        if (row.tool == tool && row.create) return row.create(container, parent);
    }
    return placeholderPage(tool, parent);
}
