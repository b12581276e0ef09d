#pragma once

// A ship system's card in the style of the game's tooltips: its name, the game's short text,
// its flux, uses and cooldown beside its icon, its mod and the game's description. The codex
// places it and shows it as a list row's tooltip; every text is plain text.

#include "descriptions/description_entry.h"
#include "ship_systems_manager/ship_system.h"

#include <QWidget>

#include <optional>

class ProviderContainer;
struct HalyxThemeData;

// The card's content for the system and its description (type "SHIP_SYSTEM").
QWidget* buildShipSystemContent(const HalyxThemeData& theme, const ShipSystem& system,
                                const std::optional<DescriptionEntry>& description);

class ShipSystemCodexCard final : public QWidget {
    Q_OBJECT

public:
    // Watches the system's description and builds the content again when it changes, so a
    // card shown before the descriptions arrive fills in later.
    static ShipSystemCodexCard* create(ProviderContainer& container, const ShipSystem& system,
                                       QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ShipSystemCodexCard)

private:
    ShipSystemCodexCard(ProviderContainer& container, ShipSystem system, QWidget* parent);
    void rebuild();

    ProviderContainer& container_;
    ShipSystem system_;
    QWidget* content_ = nullptr;
};
