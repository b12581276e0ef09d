/*
 * Builds a ship system's card as a column of widgets and keeps it in step with the system's
 * description. A free function turns a system and an optional description into new content; the
 * card class calls it once on creation and again on each change of the description, then swaps the
 * result in for the content it held. The card keeps its own copy of the system, so between two
 * builds only the description and the theme can differ.
 */
#include "widgets/game_data/ship_system_codex_card.h"

#include "descriptions/descriptions_manager.h"
#include "l10n/app_localizations.h"
#include "utils/number_utils.h"
#include "widgets/game_data/game_data_card_parts.h"
#include "widgets/tooltip/in_game_tooltip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int shipSystemValueColumnWidth = 56;
const QColor shipSystemHighlight{0xAA, 0xDE, 0xFF};

// Missing and empty texts count the same, so neither leaves a bare heading or gap on the card.
bool shipSystemHasText(const std::optional<QString>& text) { return text && !text->isEmpty(); }

QWidget* shipSystemStatsGrid(const HalyxThemeData& theme, const ShipSystem& system) {
    QList<TooltipStatEntry> rows;
    // Tests whether a value is present, not what it is: a cooldown of 0 still gets its row, a
    // missing one gets none.
    const auto add = [&](MessageId label, const std::optional<double>& value) {
        if (value) rows.append(tooltipRow(appText(label), tooltipFmt(*value)));
    };
    add("shipSystems.card.fluxUse"_msg, system.fluxUse);
    add("shipSystems.card.fluxPerSecond"_msg, system.fluxPerSecond);
    add("shipSystems.card.maxUses"_msg, system.maxUses);
    add("shipSystems.card.regen"_msg, system.regen);
    add("shipSystems.card.cooldown"_msg, system.cooldown);
    // An unset flag reads as false, so this row and the next appear only for a flag that is set
    // and true.
    if (system.toggle.value_or(false)) {
        rows.append(tooltipRow(appText("shipSystems.card.type"_msg), appText("shipSystems.card.toggle"_msg)));
    }
    if (system.isPhaseCloak.value_or(false)) {
        rows.append(tooltipRow(appText("shipSystems.card.phaseCloak"_msg), appText("shipSystems.card.yes"_msg)));
    }
    // A value column of its own width: left to the labels, the values would get none.
    return tooltipStatsGrid(theme, rows, shipSystemValueColumnWidth);
}

}  // namespace

// The widget returned has no parent: the caller must place it or delete it. Parts without data are
// left out together with the spacing above them, so the column closes up.
QWidget* buildShipSystemContent(const HalyxThemeData& theme, const ShipSystem& system,
                                const std::optional<DescriptionEntry>& description) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(tooltipTitle(theme, system.name.value_or(system.id)));
    if (description && shipSystemHasText(description->text2)) {
        column->addSpacing(4);
        column->addWidget(gameDataCardItalicLine(theme, *description->text2));
    }
    column->addSpacing(8);
    column->addWidget(tooltipSectionHeader(theme, appText("shipSystems.card.data"_msg)));
    column->addSpacing(4);
    // Built before the branch because both layouts hold it: beside the icon, where the stretch
    // gives it the remaining width, or alone across the column.
    QWidget* grid = shipSystemStatsGrid(theme, system);
    if (shipSystemHasText(system.icon)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(gameDataSpriteImage(*system.icon), 0, Qt::AlignTop);
        row->addWidget(grid, 1);
        column->addLayout(row);
    } else {
        column->addWidget(grid);
    }
    if (const auto& variant = system.modVariant()) {
        column->addSpacing(4);
        // A mod without a name is shown by its id, as the system itself is in the title.
        column->addWidget(gameDataCardLine(
            theme, appText("shipSystems.card.mod"_msg) + variant->modInfo.name.value_or(variant->modInfo.id)));
    }
    if (description && shipSystemHasText(description->text1)) {
        column->addSpacing(8);
        column->addWidget(tooltipSectionHeader(theme, appText("shipSystems.card.description"_msg)));
        column->addSpacing(4);
        column->addWidget(descriptionWithSubstitutions(theme, *description->text1,
                                                       {.font = gameDataCardFont(theme),
                                                        .highlightColor = shipSystemHighlight,
                                                        .doubleNewlines = true,
                                                        .showPlaceholderNote = true}));
    }
    return content;
}

// Leaves the card empty; the content comes from the first rebuild in create.
ShipSystemCodexCard::ShipSystemCodexCard(ProviderContainer& container, ShipSystem system, QWidget* parent)
    : QWidget(parent), container_(container), system_(std::move(system)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

ShipSystemCodexCard* ShipSystemCodexCard::create(ProviderContainer& container, const ShipSystem& system,
                                                 QWidget* parent) {
    auto* card = new ShipSystemCodexCard(container, system, parent);
    // Registered before the first build, so no change can slip in between the read and the
    // listening.
    container.listen(descriptionProvider(DescriptionKey(system.id, QStringLiteral("SHIP_SYSTEM"))), card,
                     [card](const auto&) { card->rebuild(); });
    card->rebuild();
    return card;
}

// Reads the description again instead of taking it from the listener. The key must stay the same
// as the one in create, or the card would watch one description and show another.
void ShipSystemCodexCard::rebuild() {
    // Read at each build, so new content takes the theme of that moment.
    const HalyxThemeData theme = gameDataCardTheme(container_);
    const std::optional<DescriptionEntry> description =
        container_.read(descriptionProvider(DescriptionKey(system_.id, QStringLiteral("SHIP_SYSTEM"))));
    QWidget* next = buildShipSystemContent(theme, system_, description);
    replaceGameDataCardContent(this, content_, next);
}

#include "moc_ship_system_codex_card.cpp"
