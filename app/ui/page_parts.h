#pragma once

// What the shell joins into its pages from other features: a page never includes another
// page, so whatever one page shows of another feature's widgets comes through here. Each
// feature keeps its own source (the categories' menus and cell, the profiles' selector source,
// the mod records' dialog, the mods page's menus, the launcher's button, the RAM card); this
// file only hands them over.

class Dashboard;
class ModProfilePage;
class ModsGridPage;
class ProviderContainer;
class QWidget;
struct ModsPageOutsideParts;

// The mods page's parts from the profiles, the categories and the mod records.
ModsPageOutsideParts modsPageOutsideParts(ProviderContainer& container);

// The pages as the shell shows them.
ModsGridPage* createModsGridPage(ProviderContainer& container, QWidget* parent = nullptr);
Dashboard* createDashboardPage(ProviderContainer& container, QWidget* parent = nullptr);
ModProfilePage* createModProfilePage(ProviderContainer& container, QWidget* parent = nullptr);

// Puts the parts pages open of one another in the container (widgets/feature_parts.h): the
// mods page's menu, Halyx's changelog, the update offer, a download's toast. The shell calls
// it once, before any page is built.
void provideFeatureParts(ProviderContainer& container);
