/*
 * Builds a hull mod's card content from plain data and places it either in a card widget or in a
 * pointer tooltip. Both ways read the description and the resolved icon from the container and
 * hand them to buildHullmodContent, which reads no provider itself. The card listens to both
 * sources and swaps its whole content when one changes; the tooltip reads them afresh each time
 * its builder runs. Sections whose data is missing are left out together with their spacing and
 * heading.
 */
#include "widgets/game_data/hullmod_codex_card.h"

#include "descriptions/descriptions_manager.h"
#include "l10n/app_localizations.h"
#include "utils/number_utils.h"
#include "viewer_cache/graphics_index.h"
#include "widgets/game_data/game_data_card_parts.h"
#include "widgets/tooltip/in_game_tooltip.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int hullmodCostColumnWidth = 56;
const QColor hullmodHighlight{0xAA, 0xDE, 0xFF};

QWidget* hullmodCostGrid(const HalyxThemeData& theme, const Hullmod& hullmod) {
    QList<TooltipStatEntry> rows;
    // Costs that are missing add no row, while a cost of 0 does. With only a frigate cost of 5 the
    // grid has one row.
    const auto add = [&](MessageId label, const std::optional<qint64>& cost) {
        if (cost) rows.append(tooltipRow(appText(label), tooltipFmt(double(*cost))));
    };
    add("hullmods.card.costFrigate"_msg, hullmod.costFrigate);
    add("hullmods.card.costDest"_msg, hullmod.costDest);
    add("hullmods.card.costCruiser"_msg, hullmod.costCruiser);
    add("hullmods.card.costCapital"_msg, hullmod.costCapital);
    // With no cost at all, one general row with "-" keeps the section from standing empty under
    // its heading.
    if (rows.isEmpty()) rows.append(tooltipRow(appText("hullmods.card.cost"_msg), QStringLiteral("-")));
    // A value column of its own width: left to the labels, the values would get none.
    return tooltipStatsGrid(theme, rows, hullmodCostColumnWidth);
}

// `options` is a copy: callers choose colours and the placeholder note, and the font and paragraph
// spacing are set here, so the three descriptions of a card look alike.
void addHullmodDescription(QVBoxLayout* column, const HalyxThemeData& theme, const QString& text,
                           DescriptionWithSubstitutionsOptions options) {
    options.font = gameDataCardFont(theme);
    options.doubleNewlines = true;
    column->addWidget(descriptionWithSubstitutions(theme, text, options));
}

bool hasText(const std::optional<QString>& text) { return text && !text->isEmpty(); }

}  // namespace

QWidget* buildHullmodContent(const HalyxThemeData& theme, const Hullmod& hullmod,
                             const std::optional<DescriptionEntry>& description,
                             const std::optional<QString>& spritePath) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A hull mod without a name is titled by its id.
    column->addWidget(
        tooltipTitleWithDesignType(theme, hullmod.name.value_or(hullmod.id), hullmod.techManufacturer, true));
    if (hasText(hullmod.shortDescription)) {
        column->addSpacing(4);
        column->addWidget(gameDataCardItalicLine(theme, *hullmod.shortDescription));
    }
    column->addSpacing(8);
    column->addWidget(tooltipSectionHeader(theme, appText("hullmods.card.data"_msg)));
    column->addSpacing(4);
    QWidget* grid = hullmodCostGrid(theme, hullmod);
    // Without a resolved icon path the grid takes the full width. A path whose file does not exist
    // still makes the row, with an icon box of no size.
    if (spritePath) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(gameDataSpriteImage(*spritePath), 0, Qt::AlignTop);
        row->addWidget(grid, 1);
        column->addLayout(row);
    } else {
        column->addWidget(grid);
    }
    if (hasText(hullmod.uiTags)) {
        column->addSpacing(4);
        column->addWidget(gameDataCardLine(theme, appText("hullmods.card.tags"_msg) + *hullmod.uiTags));
    }
    if (const auto& variant = hullmod.modVariant()) {
        column->addSpacing(2);
        column->addWidget(gameDataCardLine(
            theme, appText("hullmods.card.mod"_msg) + variant->modInfo.name.value_or(variant->modInfo.id)));
    }
    // Worked out before the description because that section comes first but depends on the S-mod
    // text: when the S-mod text has a "%s", its own section below asks for the placeholder note
    // and the description does not.
    const bool sModHasPlaceholder = hullmod.sModDesc && hullmod.sModDesc->contains(QStringLiteral("%s"));
    if (hasText(hullmod.desc)) {
        column->addSpacing(8);
        column->addWidget(tooltipSectionHeader(theme, appText("hullmods.card.description"_msg)));
        column->addSpacing(4);
        addHullmodDescription(column, theme, *hullmod.desc,
                              {.highlightColor = hullmodHighlight, .showPlaceholderNote = !sModHasPlaceholder});
    }
    if (description && description->text1) {
        column->addSpacing(8);
        column->addWidget(tooltipHairline(theme));
        column->addSpacing(4);
        addHullmodDescription(column, theme, *description->text1, {.showPlaceholderNote = true});
    }
    if (hasText(hullmod.sModDesc)) {
        column->addSpacing(8);
        column->addWidget(tooltipSectionHeader(theme, appText("hullmods.card.sModBonus"_msg)));
        column->addSpacing(4);
        addHullmodDescription(
            column, theme, *hullmod.sModDesc,
            {.textColor = tooltipValueGold, .highlightColor = hullmodHighlight, .showPlaceholderNote = true});
    }
    return content;
}

// The layout is made here and left empty, because replaceGameDataCardContent() puts the content
// into the card's existing layout. Create() does the first build.
HullmodCodexCard::HullmodCodexCard(ProviderContainer& container, Hullmod hullmod, QWidget* parent)
    : QWidget(parent), container_(container), hullmod_(std::move(hullmod)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

HullmodCodexCard* HullmodCodexCard::create(ProviderContainer& container, const Hullmod& hullmod, QWidget* parent) {
    auto* card = new HullmodCodexCard(container, hullmod, parent);
    const DescriptionKey key(hullmod.id, QStringLiteral("HULL_MOD"));
    // The card is given as the listener's owner. The key must match the one rebuild() reads, or
    // changes to the description shown would go unnoticed.
    container.listen(descriptionProvider(key), card, [card](const auto&) { card->rebuild(); });
    container.listen(gameFileResolverProvider(false), card, [card](const auto&) { card->rebuild(); });
    // Fills the card at once with what is known now; a description or resolver that arrives later
    // replaces this content through the listeners.
    card->rebuild();
    return card;
}

void HullmodCodexCard::tooltip(ProviderContainer& container, QWidget* target, const Hullmod& hullmod) {
    // The builder runs long after this call returns, so it holds its own copy of the hull mod. The
    // container is held by reference and must outlive the target's tooltip.
    MovingTooltip::starsector(
        target,
        [&container, hullmod]() -> QWidget* {
            const std::optional<DescriptionEntry> description =
                container.read(descriptionProvider(DescriptionKey(hullmod.id, QStringLiteral("HULL_MOD"))));
            std::optional<QString> sprite;
            if (const auto& resolver = container.read(gameFileResolverProvider(false)))
                sprite = resolver->resolve(hullmod.sprite);
            QWidget* content = buildHullmodContent(gameDataCardTheme(container), hullmod, description, sprite);
            content->setMaximumWidth(300);
            return content;
        },
        &container);
}

void HullmodCodexCard::rebuild() {
    const HalyxThemeData theme = gameDataCardTheme(container_);
    const std::optional<DescriptionEntry> description =
        container_.read(descriptionProvider(DescriptionKey(hullmod_.id, QStringLiteral("HULL_MOD"))));
    // The icon stays unset while there is no resolver yet, and the card is then built without an
    // icon column.
    std::optional<QString> sprite;
    if (const auto& resolver = container_.read(gameFileResolverProvider(false)))
        sprite = resolver->resolve(hullmod_.sprite);
    // The new content is complete before the old one is taken out, so the card is not left without
    // content in between.
    QWidget* next = buildHullmodContent(theme, hullmod_, description, sprite);
    replaceGameDataCardContent(this, content_, next);
}

#include "moc_hullmod_codex_card.cpp"
