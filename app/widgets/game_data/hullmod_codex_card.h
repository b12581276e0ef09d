#pragma once

// A hull mod's card in the style of the game's tooltips: title and design type, short
// description, the ordnance-point costs beside its icon, its display tags and mod, its
// description, the game's own description text and its S-mod bonus. The hull mods page's
// details dialog, the codex and the faction pages place it; every text is plain text.

#include "descriptions/description_entry.h"
#include "hullmod_viewer/models/hullmod.h"

#include <QString>
#include <QWidget>

#include <optional>

class ProviderContainer;
struct HalyxThemeData;

// The card's content for the hull mod, its description (type "HULL_MOD") and its resolved icon.
QWidget* buildHullmodContent(const HalyxThemeData& theme, const Hullmod& hullmod,
                             const std::optional<DescriptionEntry>& description,
                             const std::optional<QString>& spritePath);

class HullmodCodexCard final : public QWidget {
    Q_OBJECT

public:
    // Watches the hull mod's description and the game file resolver over every source, and
    // builds the content again when either changes.
    static HullmodCodexCard* create(ProviderContainer& container, const Hullmod& hullmod, QWidget* parent = nullptr);
    // The same content in the in-game tooltip that follows the pointer over `target`, at most
    // 300 wide; built each time it shows, from the description and icon known then.
    static void tooltip(ProviderContainer& container, QWidget* target, const Hullmod& hullmod);
    Q_DISABLE_COPY_MOVE(HullmodCodexCard)

private:
    HullmodCodexCard(ProviderContainer& container, Hullmod hullmod, QWidget* parent);
    void rebuild();

    ProviderContainer& container_;
    Hullmod hullmod_;
    QWidget* content_ = nullptr;
};
