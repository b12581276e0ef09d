/*
 * Builds the widgets that present one ship: figures, a small blueprint, armaments, hull mods and
 * description. buildShipContent assembles the parts from helper functions that return new widgets,
 * and leaves out blocks with nothing to show. Two routes lead to it: a ShipCodexCard keeps its own
 * data and rebuilds its whole content when a description changes, while the static tooltip builds
 * a fresh body inside a callback. The grouping and naming rules sit in the shipCodex functions,
 * apart from the widget code. The stats switch between a row and a stack with the width they are
 * given.
 */
#include "widgets/game_data/ship_codex_card.h"

#include "descriptions/descriptions_manager.h"
#include "l10n/app_localizations.h"
#include "utils/number_utils.h"
#include "utils/string_utils.h"
#include "widgets/game_data/game_data_card_parts.h"
#include "widgets/game_data/hullmod_codex_card.h"
#include "widgets/game_data/ship_blueprint_view.h"
#include "widgets/game_data/weapon_codex_card.h"
#include "widgets/layout/flow_layout.h"
#include "widgets/tooltip/in_game_tooltip.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// From this width on the stats stand in one row.
constexpr int shipCardRowWidth = 700;
// Must stay at or above shipCardRowWidth: 780 is past 700, so a tooltip body laid out at this
// width shows its stats in a row.
constexpr int shipCardTooltipWidth = 780;
// Together with shipCardRowGap this sets where the values of the armament rows begin, 70 + 8 = 78
// pixels in; the system description is indented by the same sum.
constexpr int shipCardRowLabelWidth = 70;
constexpr int shipCardRowGap = 8;
// The width, 150, is also the width at which the blueprint's hull sprite is decoded, so enlarging
// the box asks for a larger picture as well.
constexpr QSize shipCardSpriteBox(150, 200);
// Values keep their width while long labels give way: "Frigate", "Omni shield".
constexpr int shipCardLogisticsValueWidth = 64;
constexpr int shipCardCombatValueWidth = 104;

// Rows that belong together share a colour: combat readiness, recovery supplies and maintenance
// use this one, both crew rows use the crew colour.
const QColor shipCardCrColor{0xA4, 0xB6, 0xAB};
const QColor shipCardDeploymentColor{0x4C, 0xA8, 0xBF};
const QColor shipCardCargoColor{0xB2, 0xB0, 0x82};
const QColor shipCardCrewColor{0x40, 0xAB, 0x80};
const QColor shipCardFuelColor{0xF5, 0x86, 0x30};

QString shipCardNumber(const std::optional<double>& value) { return tooltipFmt(value); }

// Ship, weapon and hull mod names come from data, so the text format is fixed to plain text; with
// Qt's default, a name containing tags could be rendered as rich text.
QLabel* shipCardSpanLabel(const HalyxThemeData& theme, const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(gameDataCardFont(theme));
    return label;
}

// The font and palette are copied, changed and set back, because a label hands them out as
// constants. Only weight and text colour differ from a plain span.
QLabel* shipCardAccentLabel(const HalyxThemeData& theme, const QString& text) {
    QLabel* label = shipCardSpanLabel(theme, text);
    QFont bold = label->font();
    bold.setWeight(QFont::Bold);
    label->setFont(bold);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, tooltipValueGold);
    label->setPalette(palette);
    return label;
}

// A row of parts that reads as one span, named for what it says.
QWidget* shipCardSpan(const QList<QLabel*>& parts) {
    // Made without a parent; the layout it is later added to takes it over. Adding the parts to
    // this layout makes them children of the span in turn.
    auto* span = new QWidget;
    auto* layout = new QHBoxLayout(span);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QString text;
    for (QLabel* part : parts) {
        layout->addWidget(part);
        text += part->text();
    }
    // The name is the parts' text joined without separators, so spaces and commas must already be
    // in the parts. shipCardMounts reads it back to name the whole list.
    span->setAccessibleName(text);
    return span;
}

// Items flowing in rows; `text` names the whole for assistive tools and tests.
QWidget* shipCardWrap(const QList<QWidget*>& items, int spacing, const QString& text) {
    auto* wrap = new QWidget;
    auto* flow = new FlowLayout(spacing, 2, wrap);
    flow->setContentsMargins(0, 0, 0, 0);
    // The items become children of `wrap` here, in list order, which is also the reading order.
    for (QWidget* item : items) flow->addWidget(item);
    wrap->setAccessibleName(text);
    return wrap;
}

// A vertical rule one pixel wide that grows to the height of its row. The colour is the Window
// role of its own palette, which is painted only because autoFillBackground is on.
class ShipCardLine final : public QWidget {
public:
    explicit ShipCardLine(QColor color) {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        setAutoFillBackground(true);
        QPalette shade = palette();
        shade.setColor(QPalette::Window, color);
        setPalette(shade);
    }
};

// The logistics, combat and sprite parts: one top-aligned row when there is room, else
// stacked with the sprite on top.
class ShipCardStatsSection final : public QWidget {
public:
    // Takes over the parts as children. `sprite` may be null, but the other two must exist, since
    // arrange adds them without a check.
    ShipCardStatsSection(QWidget* logistics, QWidget* combat, QWidget* sprite)
        : logistics_(logistics), combat_(combat), sprite_(sprite) {
        setObjectName(QStringLiteral("shipCardStats"));
        for (QWidget* part : {logistics_, combat_, sprite_}) {
            if (part) part->setParent(this);
        }
        // Unbounded until a width is given.
        arrange(true);
    }

    bool standsInRow() const { return row_; }

protected:
    // Lays the parts out anew only when the width crosses the limit: going from 699 to 700 changes
    // the stack into a row, 700 to 900 does nothing. Without the comparison each resize would
    // delete and rebuild the layout.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const bool row = event->size().width() >= shipCardRowWidth;
        if (row != row_) arrange(row);
    }

private:
    void arrange(bool row) {
        row_ = row;
        // A widget holds one layout at a time, and Qt refuses a second while the first is there.
        // Deleting the layout leaves the parts alive, as they are children of this widget and not
        // of the layout.
        delete layout();
        if (row) {
            auto* line = new QHBoxLayout(this);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(16);
            // Logistics gets two shares of the width to one for combat because it holds two grids
            // side by side. The sprite has no share and keeps its fixed box.
            line->addWidget(logistics_, 2, Qt::AlignTop);
            line->addWidget(combat_, 1, Qt::AlignTop);
            if (sprite_) line->addWidget(sprite_, 0, Qt::AlignTop);
        } else {
            auto* column = new QVBoxLayout(this);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(8);
            if (sprite_) column->addWidget(sprite_, 0, Qt::AlignHCenter);
            column->addWidget(logistics_);
            column->addWidget(combat_);
        }
        // The row and the stack differ in height, so the parent layout has to ask for the size
        // hints again.
        updateGeometry();
    }

    QWidget* logistics_;
    QWidget* combat_;
    QWidget* sprite_;
    bool row_ = true;
};

// The tooltip's body takes the card's full width, so its stats stand in one row.
class ShipCardTooltipBody final : public QWidget {
public:
    // `content` becomes a child of this body. The maximum width keeps a wide host from stretching
    // it past the width its hint was measured for.
    explicit ShipCardTooltipBody(QWidget* content) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        setMaximumWidth(shipCardTooltipWidth);
    }
    // Wrapped text has a height only for a given width, so the height is measured at 780 instead
    // of being taken from the plain hint. The stats section starts out as a row, so a measurement
    // made before the first resize already fits the final arrangement.
    QSize sizeHint() const override {
        return QSize(shipCardTooltipWidth, layout()->hasHeightForWidth()
                                               ? layout()->heightForWidth(shipCardTooltipWidth)
                                               : layout()->sizeHint().height());
    }
};

// Gathers the rows into two lists first and then lays them out as two grids of equal width, so
// moving a stat to the other side means changing the list it is added to.
QWidget* shipCardLogistics(const HalyxThemeData& theme, const Ship& ship, bool useAbbreviations) {
    QList<TooltipStatEntry> left, right;
    const auto add = [](QList<TooltipStatEntry>& rows, MessageId label, const std::optional<double>& value,
                        std::optional<QColor> color, int indent = 0, const QString& suffix = {}) {
        // A missing value drops its row entirely instead of showing an empty one. The suffix
        // follows the formatted number, so 15 with a percent sign reads "15%".
        if (value) rows.append(tooltipRow(appText(label), shipCardNumber(value) + suffix, color, indent));
    };
    const QString percent = QStringLiteral("%");
    add(left, "shipCard.crPerDeployment"_msg, ship.crToDeploy, shipCardCrColor, 0, percent);
    add(left, "shipCard.recoveryPerDay"_msg, ship.crPercentPerDay, shipCardCrColor, 1, percent);
    add(left, "shipCard.recoverySupplies"_msg, ship.suppliesRec, shipCardCrColor, 1);
    // Recovery supplies and deployment points both read suppliesRec: a ship with 12 shows 12 in
    // both rows, and without the value both rows are gone.
    add(left, "shipCard.deploymentPoints"_msg, ship.suppliesRec, shipCardDeploymentColor, 1);
    add(left, "shipCard.peakPerformance"_msg, ship.peakCrSec, shipCardCrColor);
    left.append(tooltipSpacer());
    // The hull size is text rather than an optional number, so it bypasses `add` and its row is
    // present for every ship.
    left.append(tooltipRow(appText("shipCard.hullSize"_msg), ship.hullSizeForDisplay()));
    add(left, "shipCard.ordnancePoints"_msg, ship.ordnancePoints, std::nullopt);

    // Only the label changes with useAbbreviations; the value and its colour are the same in both
    // forms.
    add(right, useAbbreviations ? "shipCard.maintenanceShort"_msg : "shipCard.maintenanceLong"_msg, ship.suppliesMo,
        shipCardCrColor);
    add(right, "shipCard.cargoCapacity"_msg, ship.cargo, shipCardCargoColor);
    add(right, "shipCard.maximumCrew"_msg, ship.maxCrew, shipCardCrewColor);
    add(right, "shipCard.skeletonCrew"_msg, ship.minCrew, shipCardCrewColor);
    add(right, "shipCard.fuelCapacity"_msg, ship.fuel, shipCardFuelColor);
    add(right, "shipCard.maximumBurn"_msg, ship.maxBurn, std::nullopt);
    add(right, "shipCard.fuelPerLightYear"_msg, ship.fuelPerLY, std::nullopt);
    add(right, "shipCard.sensorProfile"_msg, ship.sensorProfile(), std::nullopt);
    add(right, "shipCard.sensorStrength"_msg, ship.sensorStrength(), std::nullopt);

    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("shipCardLogistics"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(tooltipSectionHeader(theme, appText("shipCard.logisticalData"_msg)));
    auto* grids = new QHBoxLayout;
    grids->setSpacing(8);
    grids->addWidget(tooltipStatsGrid(theme, left, shipCardLogisticsValueWidth), 1, Qt::AlignTop);
    grids->addWidget(tooltipStatsGrid(theme, right, shipCardLogisticsValueWidth), 1, Qt::AlignTop);
    column->addLayout(grids);
    return block;
}

// The defence rows depend on the flags in `defense`, which shipCodexDefense sets so that a shield
// and a phase cloak never occur together. A ship with neither still gets the one row that names
// its defence.
QWidget* shipCardCombat(const HalyxThemeData& theme, const Ship& ship, const ShipCodexDefense& defense) {
    QList<TooltipStatEntry> rows;
    const auto add = [&rows](MessageId label, const std::optional<double>& value, const QString& suffix = {},
                             bool forceDecimal = false) {
        if (value) rows.append(tooltipRow(appText(label), tooltipFmt(value, forceDecimal) + suffix));
    };
    add("shipCard.hullIntegrity"_msg, ship.hitpoints);
    add("shipCard.armorRating"_msg, ship.armorRating);
    rows.append(tooltipRow(defense.label, defense.value));
    if (defense.hasShield) {
        add("shipCard.shieldArc"_msg, ship.shieldArc, QStringLiteral("°"));
        // The stored upkeep is a factor of the flux dissipation: 0.5 with a dissipation of 300
        // shows 150. Without a dissipation the factor is multiplied by 1 and shown as it is.
        if (ship.shieldUpkeep) add("shipCard.shieldUpkeep"_msg, *ship.shieldUpkeep * ship.fluxDissipation.value_or(1));
        // The one row that sets forceDecimal; the other combat figures are formatted with it off.
        add("shipCard.shieldEfficiency"_msg, ship.shieldEfficiency, {}, true);
    }
    if (defense.hasPhaseCloak) {
        add("shipCard.cloakActivationCost"_msg, ship.phaseCost);
        add("shipCard.cloakUpkeep"_msg, ship.phaseUpkeep);
    }
    add("shipCard.fluxCapacity"_msg, ship.maxFlux);
    add("shipCard.fluxDissipation"_msg, ship.fluxDissipation);
    add("shipCard.topSpeed"_msg, ship.maxSpeed);

    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("shipCardCombat"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(tooltipSectionHeader(theme, appText("shipCard.combatPerformance"_msg)));
    column->addWidget(tooltipStatsGrid(theme, rows, shipCardCombatValueWidth));
    return block;
}

// The compact blueprint, shrunk to fit the box and never grown.
QWidget* shipCardSprite(ProviderContainer& container, const Ship& ship) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("shipCardSprite"));
    box->setFixedSize(shipCardSpriteBox);
    // The box is the view's parent and so owns it. The hull is decoded at the box's width, and the
    // engine glow is not forced on.
    ShipBlueprintView* view =
        ShipBlueprintView::minimal(container, ship, shipCardSpriteBox.width(), true, false, {}, box);
    // Sizes the view to its content and centres it. Content of 300×200 is halved to 150×100 and
    // placed at (0, 50); content of 100×80 already fits, keeps its size and stands at (25, 60).
    // Until the content size is known the view fills the box.
    const auto place = [box, view] {
        const std::optional<QSizeF> content = view->contentSize();
        if (!content || content->isEmpty()) {
            view->setGeometry(QRect(QPoint(0, 0), shipCardSpriteBox));
            return;
        }
        QSizeF shown = *content;
        if (shown.width() > shipCardSpriteBox.width() || shown.height() > shipCardSpriteBox.height()) {
            shown.scale(QSizeF(shipCardSpriteBox), Qt::KeepAspectRatio);
        }
        // Very long and thin content can round to zero pixels on its short side after scaling; one
        // pixel is the least the view is given.
        const QSize size = shown.toSize().expandedTo(QSize(1, 1));
        view->setGeometry(QRect(QPoint((box->width() - size.width()) / 2, (box->height() - size.height()) / 2), size));
    };
    // The content size may become known only after this function has returned, so the placing is
    // repeated on each build. With the box as context, the connection ends when the box is
    // destroyed.
    QObject::connect(view, &ShipBlueprintView::rebuilt, box, place);
    place();
    return box;
}

QWidget* shipCardArmamentRow(const HalyxThemeData& theme, MessageId label, QWidget* value) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(shipCardRowGap);
    QLabel* name = shipCardSpanLabel(theme, appText(label));
    // The fixed width makes the values of all armament rows start at the same x, although each row
    // is a separate layout.
    name->setFixedWidth(shipCardRowLabelWidth);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(value, 1);
    return row;
}

// Mounts and fighter bays share one flow, bays last. The caller makes sure there is at least one
// of them; otherwise the result would be an empty wrap.
QWidget* shipCardMounts(const HalyxThemeData& theme, const Ship& ship) {
    QList<QWidget*> items;
    QStringList texts;
    const auto addItem = [&](const QString& count, const QString& text) {
        QWidget* item =
            shipCardSpan({shipCardAccentLabel(theme, count + QStringLiteral("×")), shipCardSpanLabel(theme, text)});
        item->setObjectName(QStringLiteral("shipCardMount"));
        items.append(item);
        texts.append(item->accessibleName());
    };
    // The groups arrive already counted and sorted, so three large ballistic slots give one item,
    // "3× Large Ballistic". The space belongs to the second label because the span adds none
    // between its parts.
    for (const auto& [key, count] : shipCodexMountGroups(ship)) addItem(QString::number(count), QLatin1Char(' ') + key);
    if (ship.fighterBays && *ship.fighterBays > 0)
        addItem(tooltipFmt(ship.fighterBays), appText("shipCard.fighterBay"_msg));
    return shipCardWrap(items, 16, texts.join(QStringLiteral("  ")));
}

QWidget* shipCardArmamentList(ProviderContainer& container, const HalyxThemeData& theme,
                              const QList<ShipCodexArmament>& armaments) {
    QList<QWidget*> items;
    QStringList texts;
    for (qsizetype i = 0; i < armaments.size(); ++i) {
        const ShipCodexArmament& armament = armaments[i];
        QList<QLabel*> parts{shipCardAccentLabel(theme, QString::number(armament.count) + QStringLiteral("×")),
                             shipCardSpanLabel(theme, QLatin1Char(' ') + armament.label)};
        // The comma is part of the item before it, so it stays with that item when the flow breaks
        // the line. The last item has none.
        if (i + 1 < armaments.size()) parts.append(shipCardSpanLabel(theme, QStringLiteral(", ")));
        QWidget* item = shipCardSpan(parts);
        item->setObjectName(QStringLiteral("shipCardArmament"));
        // Wings and weapons that were not found have a null weapon, and their items get no
        // tooltip.
        if (armament.weapon) WeaponCodexCard::tooltip(item, container, *armament.weapon);
        items.append(item);
        // Built from the count and label and not from the item's accessible name, which already
        // ends in a comma for every item but the last; the join would double it.
        texts.append(QString::number(armament.count) + QStringLiteral("× ") + armament.label);
    }
    return shipCardWrap(items, 0, texts.join(QStringLiteral(", ")));
}

// Ids keep the ship's order and are not merged: an id listed twice appears twice. An id that is
// not in `hullmods` is still shown, under a name made from the id, but without a tooltip.
QWidget* shipCardHullmodList(ProviderContainer& container, const HalyxThemeData& theme, const QStringList& ids,
                             const HullmodsById& hullmods) {
    QList<QWidget*> items;
    QStringList names;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const auto found = hullmods.constFind(ids[i]);
        // A hull mod that is found but has no name, or an empty one, falls back to its id as well,
        // so the list has no blank entries.
        const QString name = found != hullmods.cend() && found->name && !found->name->isEmpty()
                                 ? *found->name
                                 : shipCodexDisplayName(ids[i]);
        QList<QLabel*> parts{shipCardSpanLabel(theme, name)};
        if (i + 1 < ids.size()) parts.append(shipCardSpanLabel(theme, QStringLiteral(", ")));
        QWidget* item = shipCardSpan(parts);
        item->setObjectName(QStringLiteral("shipCardHullmod"));
        if (found != hullmods.cend()) HullmodCodexCard::tooltip(container, item, *found);
        items.append(item);
        names.append(name);
    }
    return shipCardWrap(items, 0, names.join(QStringLiteral(", ")));
}

// The system, mounts, armaments and hull mods; null when the ship has none of them.
QWidget* shipCardArmaments(ProviderContainer& container, const HalyxThemeData& theme, const Ship& ship,
                           const ShipSystemsById& systems, const WeaponsById& weapons, const HullmodsById& hullmods,
                           const std::optional<DescriptionEntry>& systemDescription) {
    const QList<std::pair<QString, int>> mounts = shipCodexMountGroups(ship);
    const bool bays = ship.fighterBays && *ship.fighterBays > 0;
    const QList<ShipCodexArmament> armaments = shipCodexArmaments(ship, weapons);
    const bool builtInMods = ship.builtInMods && !ship.builtInMods->isEmpty();
    // Returns before any widget is made, so nothing is left without an owner. buildShipContent
    // relies on the null to leave out the divider line too.
    if (!ship.systemId && mounts.isEmpty() && !bays && armaments.isEmpty() && !builtInMods) return nullptr;

    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("shipCardArmaments"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (ship.systemId) {
        const auto system = systems.constFind(*ship.systemId);
        // A system that is not in the map, or has no name there, is shown by its id.
        const QString name = system != systems.cend() && system->name ? *system->name : *ship.systemId;
        QLabel* value = shipCardAccentLabel(theme, shipCodexDisplayName(name));
        value->setObjectName(QStringLiteral("shipCardSystem"));
        column->addWidget(shipCardArmamentRow(theme, "shipCard.system"_msg, value));
        if (systemDescription) {
            // text3 is preferred and text1 steps in only when text3 is absent; a text3 that is
            // present but empty still wins.
            const QString text =
                systemDescription->text3.value_or(systemDescription->text1.value_or(QString())).trimmed();
            auto* indented = new QHBoxLayout;
            indented->setContentsMargins(shipCardRowLabelWidth + shipCardRowGap, 0, 0, 0);
            QLabel* line = gameDataCardItalicLine(theme, text);
            line->setObjectName(QStringLiteral("shipCardSystemDescription"));
            indented->addWidget(line);
            column->addLayout(indented);
        }
    }
    if (!mounts.isEmpty() || bays)
        column->addWidget(shipCardArmamentRow(theme, "shipCard.mounts"_msg, shipCardMounts(theme, ship)));
    if (!armaments.isEmpty()) {
        QWidget* list = shipCardArmamentList(container, theme, armaments);
        list->setObjectName(QStringLiteral("shipCardArmamentList"));
        column->addWidget(shipCardArmamentRow(theme, "shipCard.armaments"_msg, list));
    }
    if (builtInMods) {
        QWidget* list = shipCardHullmodList(container, theme, *ship.builtInMods, hullmods);
        list->setObjectName(QStringLiteral("shipCardHullmods"));
        column->addWidget(shipCardArmamentRow(theme, "shipCard.hullMods"_msg, list));
    }
    return block;
}

// The text stands between two thin vertical lines. They are the outer items of the row and the
// column in the middle takes the remaining width; the design type heads it when the ship has a
// manufacturer.
QWidget* shipCardDescription(const HalyxThemeData& theme, const Ship& ship, const QString& text) {
    const QColor edge = [&] {
        QColor color = theme.colorScheme.onSurface;
        // One tenth of the text colour's opacity, so the lines follow the theme, light or dark.
        color.setAlphaF(0.1F);
        return color;
    }();
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("shipCardDescription"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new ShipCardLine(edge));
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);
    if (ship.techManufacturer) {
        column->addWidget(tooltipDesignTypeRow(theme, *ship.techManufacturer));
        column->addSpacing(6);
    }
    DescriptionWithSubstitutionsOptions options;
    options.font = gameDataCardFont(theme);
    options.showPlaceholderNote = true;
    column->addWidget(descriptionWithSubstitutions(theme, text, options));
    layout->addLayout(column, 1);
    layout->addWidget(new ShipCardLine(edge));
    return row;
}

// Reads the value the provider holds at this moment and does not follow it. ShipCodexCard::create
// sets up listeners for the same keys, so a later change leads to a new read.
std::optional<DescriptionEntry> shipCardDescriptionOf(ProviderContainer& container, const QString& id,
                                                      const QString& type) {
    return container.read(descriptionProvider(DescriptionKey(id, type)));
}

// Ranks by the first word of a mount key: "Medium Ballistic" gives 1. The words are compared
// exactly, so the key must already be in title case; an unknown size gets 3 and sorts last.
int shipCardSizeRank(const QString& key) {
    const QString first = key.section(QLatin1Char(' '), 0, 0);
    if (first == QLatin1String("Large")) return 0;
    if (first == QLatin1String("Medium")) return 1;
    if (first == QLatin1String("Small")) return 2;
    return 3;
}

}  // namespace

ShipCodexDefense shipCodexDefense(const Ship& ship, const ShipSystemsById& systems) {
    // Upper case makes the comparisons below independent of how the data spells the type. A
    // missing type stays empty and equals neither PHASE nor a shield kind.
    const std::optional<QString> kind = ship.shieldType ? std::optional(ship.shieldType->toUpper()) : std::nullopt;
    ShipCodexDefense defense;
    const bool phase = kind == QStringLiteral("PHASE");
    // Any type that is present and is neither PHASE nor NONE counts as a shield, so a new kind
    // needs no change here.
    defense.hasShield = kind && !phase && *kind != QLatin1String("NONE");
    // A PHASE type alone is not enough: the defence id must be "phasecloak". With another id, or
    // none, the ship is labelled as special and has no cloak rows in the combat block.
    defense.hasPhaseCloak = phase && ship.defenseId == QStringLiteral("phasecloak");
    defense.label = phase && !defense.hasPhaseCloak ? appText("shipCard.special"_msg) : appText("shipCard.defense"_msg);
    if (defense.hasPhaseCloak) {
        defense.value = appText("shipCard.phaseCloak"_msg);
    } else if (phase) {
        const auto system = systems.constFind(ship.defenseId.value_or(QString()));
        // Tries the system's name, then the bare defence id, and falls back to the phase cloak
        // text when the ship has no defence id.
        defense.value = system != systems.cend() && system->name ? *system->name
                        : ship.defenseId                         ? *ship.defenseId
                                                                 : appText("shipCard.phaseCloak"_msg);
    } else if (defense.hasShield) {
        defense.value = appText("shipCard.shieldKind"_msg).arg(toTitleCase(*ship.shieldType));
    } else {
        defense.value = appText("shipCard.noDefense"_msg);
    }
    return defense;
}

// Makes a readable name from an id: "heavy_ammo-feeder" becomes "heavy ammo feeder" before
// title-casing. The copy is needed because replace changes the string it is called on.
QString shipCodexDisplayName(const QString& id) {
    return toTitleCase(
        QString(id).replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' ')));
}

// Counts the mountable slots by size and type. Two small energy slots and one large ballistic slot
// give "Large Ballistic" 1, then "Small Energy" 2. A ship without a slot list gives an empty
// result.
QList<std::pair<QString, int>> shipCodexMountGroups(const Ship& ship) {
    QList<std::pair<QString, int>> groups;
    if (!ship.weaponSlots) return groups;
    for (const ShipWeaponSlot& slot : *ship.weaponSlots) {
        // Slots that take no weapon of the player's choice must not be counted, or the card would
        // promise mounts that cannot be filled.
        if (!slot.isMountable()) continue;
        const QString key = toTitleCase(slot.size) + QLatin1Char(' ') + toTitleCase(slot.type);
        const auto found =
            std::find_if(groups.begin(), groups.end(), [&key](const auto& group) { return group.first == key; });
        if (found != groups.end()) {
            ++found->second;
        } else {
            groups.append({key, 1});
        }
    }
    // Larger mounts come first and equal sizes go by the alphabet. Keys are unique by now, so the
    // result does not depend on the order of the ship's slots.
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        const int rankA = shipCardSizeRank(a.first), rankB = shipCardSizeRank(b.first);
        return rankA != rankB ? rankA < rankB : a.first < b.first;
    });
    return groups;
}

// Lists built-in weapons and then wings, in order of first appearance. The entries carry the
// pointers that weapons.find returned and own nothing, so use them while `weapons` is alive.
QList<ShipCodexArmament> shipCodexArmaments(const Ship& ship, const WeaponsById& weapons) {
    QList<ShipCodexArmament> groups;
    // Groups by the shown label and not by id: labels A, B, A give A twice and B once. Two
    // different ids with the same label merge, and the entry keeps the weapon of the first.
    const auto count = [&groups](const QString& label, const Weapon* weapon, std::optional<QString> wingId) {
        const auto found = std::find_if(groups.begin(), groups.end(),
                                        [&label](const ShipCodexArmament& group) { return group.label == label; });
        if (found != groups.end()) {
            ++found->count;
            return;
        }
        groups.append({label, 1, weapon, std::move(wingId)});
    };
    if (ship.builtInWeapons) {
        for (const QString& weaponId : *ship.builtInWeapons) {
            const Weapon* weapon = weapons.find(weaponId);
            // Drops weapons known to be hidden. An id that is not found cannot be checked and
            // stays in the list under a name made from the id.
            if (weapon && weapon->isHidden()) continue;
            QString label = weapon && weapon->name ? *weapon->name : shipCodexDisplayName(weaponId);
            // The bracket needs a size and at least one of the two types, otherwise the label is
            // the bare name. The mount type override wins over the weapon type when both are set.
            if (weapon && weapon->size && (weapon->mountTypeOverride || weapon->weaponType)) {
                label += QStringLiteral(" (") + toTitleCase(*weapon->size) + QLatin1Char(' ') +
                         toTitleCase(weapon->mountTypeOverride ? *weapon->mountTypeOverride : *weapon->weaponType) +
                         QLatin1Char(')');
            }
            count(label, weapon, std::nullopt);
        }
    }
    if (ship.builtInWings) {
        for (const QString& wingId : *ship.builtInWings) count(shipCodexDisplayName(wingId), nullptr, wingId);
    }
    return groups;
}

// Returns a widget without a parent, which the caller must place or delete. Reads no descriptions
// itself: both are passed in, and an empty one leaves out its text.
QWidget* buildShipContent(ProviderContainer& container, const HalyxThemeData& theme, const Ship& ship,
                          const ShipSystemsById& systems, const WeaponsById& weapons,
                          const std::optional<DescriptionEntry>& description, const ShipCodexCardOptions& options,
                          const std::optional<DescriptionEntry>& systemDescription) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (options.showTitle) {
        // Falls back from name to designation to id, so there is a title for every ship. The
        // designation is added as a second part only beside a different name; it is not repeated
        // when it equals the name or already serves as the title.
        const QString title = ship.name ? *ship.name : ship.designation ? *ship.designation : ship.id;
        const std::optional<QString> second =
            ship.name && ship.designation && *ship.name != *ship.designation ? ship.designation : std::nullopt;
        column->addWidget(tooltipTitleWithDesignType(theme, title, second, false));
        column->addSpacing(8);
    }
    // Null when the sprite is turned off or the ship has no sprite file; the stats section accepts
    // that and gives the space to the figures.
    QWidget* sprite = options.showSprite && ship.spriteFile ? shipCardSprite(container, ship) : nullptr;
    column->addWidget(new ShipCardStatsSection(shipCardLogistics(theme, ship, options.useAbbreviations),
                                               shipCardCombat(theme, ship, shipCodexDefense(ship, systems)), sprite));
    if (QWidget* armaments =
            shipCardArmaments(container, theme, ship, systems, weapons, options.hullmodsMap, systemDescription)) {
        column->addSpacing(8);
        column->addWidget(tooltipHairline(theme));
        column->addSpacing(6);
        column->addWidget(armaments);
    }
    if (description && description->text1) {
        column->addSpacing(8);
        column->addWidget(tooltipHairline(theme));
        column->addWidget(shipCardDescription(theme, ship, *description->text1));
        column->addWidget(tooltipHairline(theme));
    }
    // Takes up spare height at the bottom, so the parts above keep together at the top of a tall
    // card.
    column->addStretch(1);
    return content;
}

// Sets up an empty layout and no content. Use create, which adds the listeners and the first
// build; a card made by the constructor alone stays blank until rebuild runs.
ShipCodexCard::ShipCodexCard(ProviderContainer& container, Ship ship, ShipSystemsById systems, WeaponsById weapons,
                             ShipCodexCardOptions options, QWidget* parent)
    : QWidget(parent), container_(container), ship_(std::move(ship)), systems_(std::move(systems)),
      weapons_(std::move(weapons)), options_(std::move(options)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

ShipCodexCard* ShipCodexCard::create(ProviderContainer& container, const Ship& ship, const ShipSystemsById& systems,
                                     const WeaponsById& weapons, ShipCodexCardOptions options, QWidget* parent) {
    auto* card = new ShipCodexCard(container, ship, systems, weapons, std::move(options), parent);
    // The callbacks hold a bare pointer to the card and must not run once it is gone, so the card
    // itself is the context they are registered with.
    QObject* context = card;
    container.listen(descriptionProvider(DescriptionKey(ship.id, QStringLiteral("SHIP"))), context,
                     [card](const auto&) { card->rebuild(); });
    if (ship.systemId) {
        container.listen(descriptionProvider(DescriptionKey(*ship.systemId, QStringLiteral("SHIP_SYSTEM"))), context,
                         [card](const auto&) { card->rebuild(); });
    }
    // Shows the card at once with the descriptions held so far, without waiting for a listener to
    // fire.
    card->rebuild();
    return card;
}

void ShipCodexCard::tooltip(QWidget* target, ProviderContainer& container, const Ship& ship,
                            const ShipSystemsById& systems, const WeaponsById& weapons,
                            const HullmodsById& hullmodsMap) {
    // The callback keeps its own copies of the ship and the maps, so the caller's may go away. The
    // container is held by reference and has to outlive the target. Descriptions and theme are
    // read when the callback runs, not when the tooltip is attached.
    MovingTooltip::starsector(
        target,
        [&container, ship, systems, weapons, hullmodsMap]() -> QWidget* {
            const std::optional<DescriptionEntry> description =
                shipCardDescriptionOf(container, ship.id, QStringLiteral("SHIP"));
            const std::optional<DescriptionEntry> systemDescription =
                ship.systemId ? shipCardDescriptionOf(container, *ship.systemId, QStringLiteral("SHIP_SYSTEM"))
                              : std::nullopt;
            // Everything but the hull mod map stays at its default, so the options of an open card
            // do not carry over to the tooltip.
            ShipCodexCardOptions options;
            options.hullmodsMap = hullmodsMap;
            return new ShipCardTooltipBody(buildShipContent(container, gameDataCardTheme(container), ship, systems,
                                                            weapons, description, options, systemDescription));
        },
        &container);
}

// Reads both descriptions again and replaces the content as a whole, so pointers to widgets inside
// the old content must not be kept across a call.
void ShipCodexCard::rebuild() {
    const std::optional<DescriptionEntry> description =
        shipCardDescriptionOf(container_, ship_.id, QStringLiteral("SHIP"));
    const std::optional<DescriptionEntry> systemDescription =
        ship_.systemId ? shipCardDescriptionOf(container_, *ship_.systemId, QStringLiteral("SHIP_SYSTEM"))
                       : std::nullopt;
    replaceGameDataCardContent(this, content_,
                               buildShipContent(container_, gameDataCardTheme(container_), ship_, systems_, weapons_,
                                                description, options_, systemDescription));
}

#include "moc_ship_codex_card.cpp"
