#pragma once

#include "utils/enum_table.h"
#include "utils/json.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What the blueprint draws behind the ship: nothing, a solid colour or one of the game's
// background images.
enum class ShipBlueprintBackground {
    transparent,
    black,
    darkGrey,
    lightGrey,
    white,
    darkBlue,
    darkRed,
    background1,
    background2,
    background3,
    background4,
    background5,
    background6,
    galatia,
    hyperspace,
    hyperspaceCool,
};

HALYX_ENUM_TABLE(ShipBlueprintBackground, background2, false,
                 {ShipBlueprintBackground::transparent, "transparent", "transparent"},
                 {ShipBlueprintBackground::black, "black", "black"},
                 {ShipBlueprintBackground::darkGrey, "darkGrey", "darkGrey"},
                 {ShipBlueprintBackground::lightGrey, "lightGrey", "lightGrey"},
                 {ShipBlueprintBackground::white, "white", "white"},
                 {ShipBlueprintBackground::darkBlue, "darkBlue", "darkBlue"},
                 {ShipBlueprintBackground::darkRed, "darkRed", "darkRed"},
                 {ShipBlueprintBackground::background1, "background1", "background1"},
                 {ShipBlueprintBackground::background2, "background2", "background2"},
                 {ShipBlueprintBackground::background3, "background3", "background3"},
                 {ShipBlueprintBackground::background4, "background4", "background4"},
                 {ShipBlueprintBackground::background5, "background5", "background5"},
                 {ShipBlueprintBackground::background6, "background6", "background6"},
                 {ShipBlueprintBackground::galatia, "galatia", "galatia"},
                 {ShipBlueprintBackground::hyperspace, "hyperspace", "hyperspace"},
                 {ShipBlueprintBackground::hyperspaceCool, "hyperspaceCool", "hyperspaceCool"});

// The menu's text for the background, in the interface's language.
QString backgroundLabel(ShipBlueprintBackground background);
// The image's path below the game folder (to go through the game file resolver); none for the
// colours and for transparent.
std::optional<QString> backgroundImagePath(ShipBlueprintBackground background);
// The solid fill; none for the images and for transparent.
std::optional<QColor> backgroundColor(ShipBlueprintBackground background);

// A background the menu offers: its image file as found in the game data (none for the
// colours and transparent).
struct BlueprintBackgroundOption {
    std::optional<QString> file;
    ShipBlueprintBackground option = ShipBlueprintBackground::transparent;

    bool operator==(const BlueprintBackgroundOption&) const = default;
};

// The colours and transparent, then the images that `resolve` finds (a game-relative path to
// its file), in the enumeration's order.
QList<BlueprintBackgroundOption> availableBackgrounds(
    const std::function<std::optional<QString>(const QString& gamePath)>& resolve);

// The blueprint's layer toggles, animation switches and background as the settings keep them
// under "shipBlueprintViewState", so the next interactive blueprint opens as the last was left.
struct ShipBlueprintViewState {
    bool showModules = true;
    bool showBounds = false;
    bool showMounts = true;
    bool showArcs = true;
    bool showWeapons = true;
    bool showDecorativeWeapons = true;
    bool showEngineGlow = true;
    bool showShield = true;
    bool animateShields = true;
    bool animateEngines = true;
    ShipBlueprintBackground background = ShipBlueprintBackground::background2;

    // Every key may be missing (its default); an unknown background name gives background2.
    // A value that is no usable flag keeps the default, as a settings file edited by hand
    // should not lose the whole record.
    static ShipBlueprintViewState fromJson(const Json& json);
    QString toString() const;

    bool operator==(const ShipBlueprintViewState&) const = default;
};

Json toJson(const ShipBlueprintViewState& state);
