/*
 * Builds the details dialog for a ship and opens it over the caller's window. The list it is given
 * becomes the pages of a pager, and each page is built on demand as a scrolling body holding an
 * information pane and a row of buttons. The pane goes from the header through the blueprint,
 * codex card, mod sources and key facts to sections of figures. Theme and page state are read from
 * the provider container once per body and handed down, so a built page is a snapshot of both.
 * Closing travels the other way, as a callback that the dialog function supplies and the header
 * icon and the bottom button both call.
 */
#include "widgets/game_data/ship_details_dialog.h"

#include "l10n/app_localizations.h"
#include "ship_viewer/ships_page_controller.h"
#include "themes/theme_conversion.h"
#include "utils/number_utils.h"
#include "utils/platform/desktop_actions.h"
#include "utils/string_utils.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/filter_engine/viewer_filter_pipeline.h"
#include "widgets/game_data/details_dialog_parts.h"
#include "widgets/game_data/game_data_card_parts.h"
#include "widgets/game_data/ship_blueprint_view.h"
#include "widgets/game_data/ship_codex_card.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/layout/dialog_pager.h"
#include "widgets/layout/flow_layout.h"
#include "widgets/mod_sources/ui/mod_data_file_menu.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

using Chips = QList<std::pair<QString, QString>>;

// The application font is read at the time of the call, so labels that exist already keep the font
// they were built with.
QFont shipDialogFont(const HalyxThemeData& theme, TextStyleRole role) {
    return theme.textTheme.style(role).toFont(QApplication::font());
}

// Plain text is forced because QLabel would otherwise guess the format and could render markup in
// a name or id that comes from a mod. The label has no parent yet; the layout it is added to gives
// it one.
QLabel* plainLabel(const QString& text, const QFont& font, const char* name) {
    auto* label = new QLabel;
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setText(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Takes the first value that is present: name, then designation, then id. Only a missing value
// falls through, so a name that is present but empty is returned as it is.
QString shipDialogName(const Ship& ship) {
    if (ship.name) return *ship.name;
    if (ship.designation) return *ship.designation;
    return ship.id;
}

// A missing text stays missing instead of turning into an empty string, so the row that shows it
// can still tell the two apart.
std::optional<QString> titled(const std::optional<QString>& text) {
    return text ? std::optional(toTitleCase(*text)) : std::nullopt;
}

// Only a missing value becomes a dash; a present but empty string stays empty.
QString orDash(const std::optional<QString>& text) { return text ? *text : QStringLiteral("-"); }

// Falls back to the raw id when the system is unknown or has no name. A missing id is looked up as
// an empty one and, if nothing is found, comes back as empty text.
QString systemName(const ShipSystemsById& systems, const std::optional<QString>& id) {
    const auto found = systems.constFind(id.value_or(QString()));
    if (found != systems.cend() && found->name) return *found->name;
    return id.value_or(QString());
}

// Counts go to the formatter as whole numbers, while the ship's own figures go through it as
// optional doubles.
QString countText(qsizetype count) { return detailsFmtNum(std::optional<qint64>(count)); }
// The list may be null, which counts as zero, so it has to be tested before it is dereferenced.
qsizetype listSize(const SharedStringList& list) { return list ? list->size() : 0; }

// The name serves as both the object name and the style sheet's selector. That limits the
// background and border to this one frame; a bare QFrame selector would also match the labels
// inside, since QLabel derives from QFrame. Two cards in the pane therefore use different names.
QFrame* cardFrame(const HalyxThemeData& theme, bool elevated, const char* name) {
    auto* frame = new QFrame;
    frame->setObjectName(QLatin1String(name));
    const QColor background = elevated ? theme.colorScheme.surfaceContainer : QColor(Qt::transparent);
    // The colours are written with their alpha. Without it, Qt::transparent would come out as
    // opaque black. The elevated card keeps a transparent border one pixel wide, so both kinds
    // have the same inner space.
    frame->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
            .arg(QLatin1String(name), background.name(QColor::HexArgb),
                 (elevated ? QColor(Qt::transparent) : theme.colorScheme.outlineVariant).name(QColor::HexArgb)));
    return frame;
}

// Appends the sections to the column in reading order. Figures are passed on even when they are
// missing, so the fixed rows do not depend on the ship; only the shield section and the joined
// lists at the end are conditional.
void addChipSections(QVBoxLayout* column, const HalyxThemeData& theme, const Ship& s) {
    const auto num = [](const std::optional<double>& value) { return detailsFmtNum(value); };
    const qsizetype builtInWeapons = s.builtInWeapons ? s.builtInWeapons->size() : 0;
    addDetailsChipSection(column, theme, appText("shipsPage.dialog.combat"_msg),
                          {{appText("shipsPage.dialog.fleetPts"_msg), num(s.fleetPts)},
                           {appText("shipsPage.dialog.hitpoints"_msg), num(s.hitpoints)},
                           {appText("shipsPage.dialog.armor"_msg), num(s.armorRating)},
                           {appText("shipsPage.dialog.maxFlux"_msg), num(s.maxFlux)},
                           {appText("shipsPage.dialog.fluxDiss"_msg), num(s.fluxDissipation)},
                           {appText("shipsPage.dialog.ordnancePts"_msg), num(s.ordnancePoints)},
                           {appText("shipsPage.dialog.fighterBays"_msg), num(s.fighterBays)},
                           {appText("shipsPage.dialog.weapons"_msg), countText(s.mountableWeaponSlotCount())},
                           {appText("shipsPage.dialog.builtInWpns"_msg), countText(builtInWeapons)},
                           {appText("shipsPage.dialog.builtInMods"_msg), countText(listSize(s.builtInMods))},
                           {appText("shipsPage.dialog.builtInWings"_msg), countText(listSize(s.builtInWings))}});
    // The phase cost and upkeep sit in this section too, so they appear only for a ship whose
    // shield type is set.
    if (s.shieldType) {
        addDetailsChipSection(column, theme, appText("shipsPage.dialog.shieldPhase"_msg),
                              {{appText("shipsPage.dialog.shield"_msg), toTitleCase(*s.shieldType)},
                               {appText("shipsPage.dialog.shieldArc"_msg), num(s.shieldArc)},
                               {appText("shipsPage.dialog.shieldUpkeep"_msg), num(s.shieldUpkeep)},
                               {appText("shipsPage.dialog.shieldEfficiency"_msg), num(s.shieldEfficiency)},
                               {appText("shipsPage.dialog.phaseCost"_msg), num(s.phaseCost)},
                               {appText("shipsPage.dialog.phaseUpkeep"_msg), num(s.phaseUpkeep)}});
    }
    addDetailsChipSection(column, theme, appText("shipsPage.dialog.mobility"_msg),
                          {{appText("shipsPage.dialog.maxSpeed"_msg), num(s.maxSpeed)},
                           {appText("shipsPage.dialog.acceleration"_msg), num(s.acceleration)},
                           {appText("shipsPage.dialog.deceleration"_msg), num(s.deceleration)},
                           {appText("shipsPage.dialog.turnRate"_msg), num(s.maxTurnRate)},
                           {appText("shipsPage.dialog.turnAccel"_msg), num(s.turnAcceleration)},
                           {appText("shipsPage.dialog.mass"_msg), num(s.mass)}});
    addDetailsChipSection(column, theme, appText("shipsPage.dialog.crewLogistics"_msg),
                          {{appText("shipsPage.dialog.minCrew"_msg), num(s.minCrew)},
                           {appText("shipsPage.dialog.maxCrew"_msg), num(s.maxCrew)},
                           {appText("shipsPage.dialog.cargo"_msg), num(s.cargo)},
                           {appText("shipsPage.dialog.fuel"_msg), num(s.fuel)},
                           {appText("shipsPage.dialog.fuelPerLY"_msg), num(s.fuelPerLY)},
                           {appText("shipsPage.dialog.range"_msg), num(s.range)},
                           {appText("shipsPage.dialog.maxBurn"_msg), num(s.maxBurn)},
                           {appText("shipsPage.dialog.sensorProfile"_msg), num(s.sensorProfile())},
                           {appText("shipsPage.dialog.sensorStrength"_msg), num(s.sensorStrength())}});
    addDetailsChipSection(column, theme, appText("shipsPage.dialog.economics"_msg),
                          {{appText("shipsPage.dialog.baseValue"_msg), asCredits(s.baseValue)},
                           {appText("shipsPage.dialog.crPerDay"_msg), num(s.crPercentPerDay)},
                           {appText("shipsPage.dialog.crToDeploy"_msg), num(s.crToDeploy)},
                           {appText("shipsPage.dialog.ppt"_msg), num(s.peakCrSec)},
                           {appText("shipsPage.dialog.crLossPerSec"_msg), num(s.crLossPerSec)},
                           {appText("shipsPage.dialog.suppliesMo"_msg), num(s.suppliesMo)},
                           {appText("shipsPage.dialog.dp"_msg), num(s.suppliesRec)}});
    // Kept in a local list, unlike the sections above, because further rows are appended below
    // before the section is added.
    Chips misc{{appText("shipsPage.dialog.rarity"_msg), orDash(s.rarity)},
               {appText("shipsPage.dialog.breakProb"_msg), orDash(s.breakProb)},
               {appText("shipsPage.dialog.minPieces"_msg), num(s.minPieces)},
               {appText("shipsPage.dialog.maxPieces"_msg), num(s.maxPieces)},
               {appText("shipsPage.dialog.travelDrive"_msg), orDash(s.travelDrive)},
               {appText("shipsPage.dialog.collisionRadius"_msg), num(s.collisionRadius)}};
    // Adds a row only for a list that exists and has entries; two hints A and B become the single
    // value "A, B". It writes into misc by reference, so each call must come before misc is handed
    // over at the end.
    const auto joined = [&](MessageId label, const SharedStringList& list) {
        if (list && !list->isEmpty()) misc.append({appText(label), list->join(QStringLiteral(", "))});
    };
    joined("shipsPage.dialog.hints"_msg, s.hints);
    joined("shipsPage.dialog.tags"_msg, s.tags);
    joined("shipsPage.dialog.builtInMods"_msg, s.builtInMods);
    joined("shipsPage.dialog.builtInWings"_msg, s.builtInWings);
    // The same rule as for the joined lists, but this container is first copied through its
    // iterators into a QStringList, which provides the join.
    if (s.builtInWeapons && !s.builtInWeapons->isEmpty()) {
        misc.append({appText("shipsPage.dialog.builtInWeapons"_msg),
                     QStringList(s.builtInWeapons->cbegin(), s.builtInWeapons->cend()).join(QStringLiteral(", "))});
    }
    addDetailsChipSection(column, theme, appText("shipsPage.dialog.misc"_msg), misc);
}

// Returns a pane without a parent, for the caller to place in a layout. The controls may be null.
// The close callback must hold a callable, because it is copied into the icon's connection and
// invoked on click. The ship and state are needed only during the call by the code here: what its
// own callbacks use later is captured by value.
QWidget* buildShipInfoPane(ProviderContainer& container, const Ship& s, const HalyxThemeData& theme,
                           const ShipsPageState& state, QWidget* controls, const std::function<void()>& close) {
    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    QLabel* title = plainLabel(shipDialogName(s), shipDialogFont(theme, TextStyleRole::titleLarge), "shipDialogTitle");
    // An explicit minimum replaces the label's own, which would be the full width of the unwrapped
    // text. A long ship name can then be clipped instead of forcing the dialog wider.
    title->setMinimumWidth(40);
    titles->addWidget(title);
    // Without a name the designation is already the title, and an equal one would only repeat it,
    // so this line needs both values and a difference between them.
    if (s.name && s.designation && *s.name != *s.designation) {
        QLabel* designation =
            plainLabel(*s.designation, shipDialogFont(theme, TextStyleRole::bodySmall), "shipDialogDesignation");
        QColor faded = theme.colorScheme.onSurface;
        faded.setAlphaF(0.8);
        // The format with alpha keeps the fading: 0.8 becomes CC in the leading pair of digits,
        // which the plain RGB form would drop.
        designation->setStyleSheet(QStringLiteral("color: %1;").arg(faded.name(QColor::HexArgb)));
        titles->addWidget(designation);
    }
    titles->addWidget(plainLabel(s.id, shipDialogFont(theme, TextStyleRole::labelSmall), "shipDialogId"));
    // Both conditions are needed: the row names the base hull, so a skin without a base hull id
    // gets no badge either.
    if (s.isSkin && s.baseHullId) {
        auto* skinRow = new QHBoxLayout;
        skinRow->setSpacing(6);
        QLabel* badge = plainLabel(appText("shipsPage.dialog.skin"_msg),
                                   shipDialogFont(theme, TextStyleRole::labelSmall), "shipDialogSkinBadge");
        badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 4px; padding: 1px 6px;")
                                 .arg(theme.colorScheme.secondary.name(), theme.colorScheme.onSecondary.name()));
        skinRow->addWidget(badge);
        skinRow->addWidget(plainLabel(appText("shipsPage.dialog.skinOf"_msg) + state.hullNameById(*s.baseHullId),
                                      shipDialogFont(theme, TextStyleRole::bodySmall), "shipDialogBaseHull"));
        skinRow->addStretch(1);
        titles->addLayout(skinRow);
    }
    header->addLayout(titles, 1);
    if (controls) header->addWidget(controls, 0, Qt::AlignTop);
    auto* closeIcon = new QToolButton;
    closeIcon->setObjectName(QStringLiteral("shipDialogCloseIcon"));
    closeIcon->setIcon(halyxIcon(QStringLiteral("close"), theme.colorScheme.onSurface, 20));
    closeIcon->setToolTip(appText("shipsPage.dialog.close"_msg));
    closeIcon->setAutoRaise(true);
    // The button is also the connection's context object, so the copied callback goes away with
    // the button.
    QObject::connect(closeIcon, &QToolButton::clicked, closeIcon, close);
    header->addWidget(closeIcon, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addSpacing(8);

    // The blueprint card needs a sprite and at least one weapon slot; otherwise the pane goes
    // straight from the header to the codex card.
    if (s.spriteFile && s.weaponSlots && !s.weaponSlots->isEmpty()) {
        QFrame* card = cardFrame(theme, true, "shipDialogBlueprintCard");
        card->setMinimumHeight(140);
        auto* inside = new QVBoxLayout(card);
        inside->setContentsMargins(8, 8, 8, 8);
        ShipBlueprintViewOptions options;
        // The callback keeps its own copy of the weapons map, because the state belongs to the
        // function that builds the body and is gone once that returns, while the view may still
        // ask for names. An id that is not in the map gives no name.
        options.weaponNameById = [weapons = state.weaponsMap](const QString& id) -> std::optional<QString> {
            const Weapon* weapon = weapons.find(id);
            return weapon ? weapon->name : std::nullopt;
        };
        auto* blueprint = new ShipBlueprintView(container, s, options);
        blueprint->setObjectName(QStringLiteral("shipDialogBlueprint"));
        inside->addWidget(blueprint);
        column->addWidget(card);
    }
    // The pane has its own header, so the card's title is switched off along with its sprite, and
    // the labels are spelled out in full, as there is more room here than in a tooltip.
    ShipCodexCardOptions cardOptions;
    cardOptions.hullmodsMap = state.hullmodsMap;
    cardOptions.showSprite = false;
    cardOptions.showTitle = false;
    cardOptions.useAbbreviations = false;
    ShipCodexCard* card = ShipCodexCard::create(container, s, state.shipSystemsMap, state.weaponsMap, cardOptions);
    card->setObjectName(QStringLiteral("shipDialogCard"));
    // The card's colours are the game's, made for its dark panels: it sits on one in any theme.
    column->addWidget(inGameStyleFrame(card, &container));
    column->addSpacing(16);

    // The source label falls back in steps: the mod's name, then the mod's id, and the vanilla
    // text when the ship has no mod variant.
    const auto& variant = s.modVariant();
    const QString fallback =
        variant ? variant->modInfo.name.value_or(variant->modInfo.id) : appText("shipsPage.vanilla"_msg);
    column->addWidget(mergeModSourcesView(s.modSources.get(), fallback, appText("shipsPage.dialog.shipFile"_msg)));
    column->addSpacing(8);
    column->addWidget(detailsKv(appText("shipsPage.dialog.hullSize"_msg), s.hullSizeForDisplay(), theme));
    column->addWidget(detailsKv(appText("shipsPage.dialog.style"_msg), titled(s.style), theme));
    // Unlike the style row above, this one and the defense row always pass a string, so a missing
    // id arrives as empty text and not as a missing value.
    column->addWidget(
        detailsKv(appText("shipsPage.dialog.system"_msg), systemName(state.shipSystemsMap, s.systemId), theme));
    column->addWidget(
        detailsKv(appText("shipsPage.dialog.defense"_msg), systemName(state.shipSystemsMap, s.defenseId), theme));
    column->addWidget(detailsKv(appText("shipsPage.dialog.techManufacturer"_msg), s.techManufacturer, theme));

    QFrame* figures = cardFrame(theme, false, "shipDialogFigures");
    auto* sections = new QVBoxLayout(figures);
    sections->setContentsMargins(12, 0, 12, 12);
    addChipSections(sections, theme, s);
    column->addSpacing(8);
    column->addWidget(figures);
    return pane;
}

}  // namespace

// Builds one page of the dialog. The width limit of 1050 is on the content, inside the scrolling
// body, so a wider dialog does not stretch the text and figures further.
QWidget* buildShipDetailsDialogBody(ProviderContainer& container, const Ship& ship, QWidget* controls,
                                    const std::function<void()>& close) {
    const HalyxThemeData theme = gameDataCardTheme(container);
    const ShipsPageState state = container.read(shipsPageControllerProvider);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("shipDetailsBody"));
    content->setMaximumWidth(1050);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(buildShipInfoPane(container, ship, theme, state, controls, close));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    const QString fileLabel =
        ship.isSkin ? appText("shipsPage.openSkinFile"_msg) : appText("shipsPage.openShipFile"_msg);
    // The builder can return null, in which case the row simply has no such button. The same holds
    // for the CSV button below.
    if (QWidget* data = buildOpenModDataFileButton(ship.dataFiles, fileLabel)) buttons->addWidget(data);
    if (QWidget* csv = buildOpenModDataFileButton(ship.csvFiles, appText("shipsPage.openShipDataCsv"_msg),
                                                  ModDataFileNotes::oneWins())) {
        buttons->addWidget(csv);
    }
    if (ship.spriteFile) {
        auto* folder = new QToolButton;
        folder->setObjectName(QStringLiteral("shipDialogOpenFolder"));
        folder->setIcon(
            halyxIcon(QStringLiteral("assets/images/icon-folder-open.svg"), theme.colorScheme.onSurface, 20));
        folder->setToolTip(appText("shipsPage.dialog.openFolder"_msg));
        // The path is copied because the click comes long after this function has returned, when
        // the ship reference may no longer be valid.
        const QString sprite = *ship.spriteFile;
        QObject::connect(folder, &QToolButton::clicked, folder, [sprite] {
            // Opens the folder that holds the sprite, not the image: for /mods/a/ship.png that is
            // /mods/a.
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(sprite).absolutePath()));
        });
        buttons->addWidget(folder);
    }
    buttons->addStretch(1);
    auto* closeButton = new QPushButton(appText("shipsPage.dialog.close"_msg));
    closeButton->setObjectName(QStringLiteral("shipDialogClose"));
    closeButton->setFlat(true);
    QObject::connect(closeButton, &QPushButton::clicked, closeButton, close);
    buttons->addWidget(closeButton);
    column->addLayout(buttons);
    return dialogScrollingBody(content);
}

// Opens the dialog and returns at once with it still showing. The page builder holds the container
// by reference and may run again whenever another page is needed, so the container must outlive
// the dialog. The ship itself decides the starting page within the list.
QDialog* showShipDetailsDialog(QWidget* context, ProviderContainer& container, const Ship& ship, QList<Ship> ships) {
    const ViewerDetailsPages<Ship> pages = viewerDetailsPages(ship, ships);
    QDialog* dialog = createEmptyDialog(context, std::nullopt);
    dialog->setObjectName(QStringLiteral("shipDetailsDialog"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // The pointer turns null when the dialog is destroyed. The close callbacks copy it and test it
    // first, so a late call does nothing instead of reaching a dead dialog.
    const QPointer<QDialog> guard(dialog);
    auto* pager = DialogPager::over(
        pages.items, pages.start,
        [&container, guard](const Ship& shown, QWidget* controls) {
            return buildShipDetailsDialogBody(container, shown, controls, [guard] {
                if (guard) guard->reject();
            });
        },
        dialog);
    pager->setObjectName(QStringLiteral("shipDetailsPager"));
    layout->addWidget(pager);
    // Without a context widget there is no window to measure, and the dialog keeps its default
    // size and no limit.
    if (QWidget* window = context ? context->window() : nullptr) {
        // 32 from the window's edges.
        const QSize room = window->size() - QSize(64, 64);
        dialog->setMaximumSize(room);
        // The preferred width is the body's 1050 plus 32. In a window of 1200 by 800 the room is
        // 1136 by 736 and the dialog opens at 1082 by 736; in one of 1000 by 700 it takes the
        // whole room, 936 by 636.
        dialog->resize(std::min(room.width(), 1082), room.height());
    }
    // Shows the dialog as window modal without blocking, which is why nothing above may rely on
    // this function's locals staying alive.
    dialog->open();
    return dialog;
}
