#pragma once

// One faction as a compact card: its colour across the top, logo and names, doctrine pips,
// counts of what it knows, how its fleet weight divides between the base game and the mods,
// and which source adds it. Tapping it runs the card's action.

#include "faction_viewer/models/faction.h"
#include "utils/state/provider_container.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QHBoxLayout;
class TextHalyx;

// "Patch only" without an adding source, the adder's name, or the name and " +N mod(s)".
QString factionSourceLineText(const Faction& faction);

class FactionCard final : public QFrame {
    Q_OBJECT

public:
    // `later`: the card shows its frame and colour at once and builds its content in a later turn
    // of the event loop, a few cards a turn, so a gallery built anew on each typed letter never
    // holds the loop for a whole screen of cards.
    enum class Content { now, later };

    FactionCard(ProviderContainer& container, Faction faction, std::optional<QString> gameCoreFolder,
                std::function<void()> onTap, bool onlyEnabledMods, QWidget* parent = nullptr,
                Content content = Content::now);

    const Faction& faction() const { return faction_; }
    bool hasContent() const { return hasContent_; }
    // Builds the content now if it is still waiting for its turn.
    void buildContent();
    // How many of a doctrine stat's five pips are filled.
    static int filledPips(qint64 value);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showFleetWeights();

    ProviderContainer& container_;
    Faction faction_;
    std::optional<QString> gameCoreFolder_;
    bool hasContent_ = false;
    std::function<void()> onTap_;
    bool onlyEnabledMods_;
    QHBoxLayout* weightsRow_ = nullptr;
    QWidget* weightsContent_ = nullptr;
};
