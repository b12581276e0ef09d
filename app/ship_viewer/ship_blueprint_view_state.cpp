/*
 * Gives each blueprint background its label, image path or colour from one table, and reads and
 * writes the view settings through one list of fields. The background functions look up the table
 * by the enumerator's value, and availableBackgrounds builds the menu's choices from them with the
 * caller's resolver. Reading, writing and the text form of the settings all go through
 * ShipBlueprintViewStateFields, so a new setting needs an entry there besides its member.
 */
#include "ship_viewer/ship_blueprint_view_state.h"

#include "l10n/app_localizations.h"
#include "utils/json/record_mapping.h"
#include "utils/logging.h"

namespace {

// Plugs the enumeration into the field list beside the flags. Reading is lenient: an unknown name
// becomes the enumeration's fallback instead of an error.
struct BlueprintBackgroundCodec {
    static ShipBlueprintBackground read(const JsonRecordReader& reader, const char* key) {
        return decodeEnum<ShipBlueprintBackground>(reader.value(key));
    }
    static Json write(ShipBlueprintBackground value) { return encodeEnum(value); }
    static QString text(ShipBlueprintBackground value) { return enumText(value); }
};

// At most one of imagePath and color is set in a row; transparent has neither.
struct BlueprintBackgroundInfo {
    ShipBlueprintBackground background;
    MessageId label;
    const char* imagePath;
    QRgb color;
};

// Colour 0 marks an image or transparent: no colour of the list is fully clear.
constexpr BlueprintBackgroundInfo blueprintBackgroundInfos[] = {
    {ShipBlueprintBackground::transparent, "shipBlueprint.background.transparent"_msg, nullptr, 0},
    {ShipBlueprintBackground::black, "shipBlueprint.background.black"_msg, nullptr, 0xFF000000},
    {ShipBlueprintBackground::darkGrey, "shipBlueprint.background.darkGrey"_msg, nullptr, 0xFF2B2B2B},
    {ShipBlueprintBackground::lightGrey, "shipBlueprint.background.lightGrey"_msg, nullptr, 0xFFB0B0B0},
    {ShipBlueprintBackground::white, "shipBlueprint.background.white"_msg, nullptr, 0xFFFFFFFF},
    {ShipBlueprintBackground::darkBlue, "shipBlueprint.background.darkBlue"_msg, nullptr, 0xFF0D2B45},
    {ShipBlueprintBackground::darkRed, "shipBlueprint.background.darkRed"_msg, nullptr, 0xFF3A1214},
    {ShipBlueprintBackground::background1, "shipBlueprint.background.space1"_msg,
     "graphics/backgrounds/background1.jpg", 0},
    {ShipBlueprintBackground::background2, "shipBlueprint.background.space2"_msg,
     "graphics/backgrounds/background2.jpg", 0},
    {ShipBlueprintBackground::background3, "shipBlueprint.background.space3"_msg,
     "graphics/backgrounds/background3.jpg", 0},
    {ShipBlueprintBackground::background4, "shipBlueprint.background.space4"_msg,
     "graphics/backgrounds/background4.jpg", 0},
    {ShipBlueprintBackground::background5, "shipBlueprint.background.space5"_msg,
     "graphics/backgrounds/background5.jpg", 0},
    {ShipBlueprintBackground::background6, "shipBlueprint.background.space6"_msg,
     "graphics/backgrounds/background6.jpg", 0},
    {ShipBlueprintBackground::galatia, "shipBlueprint.background.galatia"_msg,
     "graphics/backgrounds/background_galatia.jpg", 0},
    {ShipBlueprintBackground::hyperspace, "shipBlueprint.background.hyperspace"_msg,
     "graphics/backgrounds/hyperspace1.jpg", 0},
    {ShipBlueprintBackground::hyperspaceCool, "shipBlueprint.background.hyperspaceCool"_msg,
     "graphics/backgrounds/hyperspace_bg_cool.jpg", 0},
};

// The enumerators count up from 0 and the rows stand in the same order, so the value is the index:
// darkBlue is 5 and finds row 5. An enumerator added or moved needs its row at the same place, or
// later backgrounds get their neighbour's data.
const BlueprintBackgroundInfo& blueprintBackgroundInfo(ShipBlueprintBackground background) {
    return blueprintBackgroundInfos[static_cast<int>(background)];
}

}  // namespace

// Each visit names the JSON key, the member and the codec between them. The keys are what stored
// settings use, so renaming one makes existing files fall back to that field's default.
struct ShipBlueprintViewStateFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("showModules", &ShipBlueprintViewState::showModules, StrictBoolCodec{});
        visit("showBounds", &ShipBlueprintViewState::showBounds, StrictBoolCodec{});
        visit("showMounts", &ShipBlueprintViewState::showMounts, StrictBoolCodec{});
        visit("showArcs", &ShipBlueprintViewState::showArcs, StrictBoolCodec{});
        visit("showWeapons", &ShipBlueprintViewState::showWeapons, StrictBoolCodec{});
        visit("showDecorativeWeapons", &ShipBlueprintViewState::showDecorativeWeapons, StrictBoolCodec{});
        visit("showEngineGlow", &ShipBlueprintViewState::showEngineGlow, StrictBoolCodec{});
        visit("showShield", &ShipBlueprintViewState::showShield, StrictBoolCodec{});
        visit("animateShields", &ShipBlueprintViewState::animateShields, StrictBoolCodec{});
        visit("animateEngines", &ShipBlueprintViewState::animateEngines, StrictBoolCodec{});
        visit("background", &ShipBlueprintViewState::background, BlueprintBackgroundCodec{});
    }
};

QString backgroundLabel(ShipBlueprintBackground background) {
    // The table holds only the message id; the text is looked up on each call.
    return appText(blueprintBackgroundInfo(background).label);
}

std::optional<QString> backgroundImagePath(ShipBlueprintBackground background) {
    const char* path = blueprintBackgroundInfo(background).imagePath;
    if (!path) return std::nullopt;
    return QString::fromLatin1(path);
}

std::optional<QColor> backgroundColor(ShipBlueprintBackground background) {
    const QRgb color = blueprintBackgroundInfo(background).color;
    // Black is not mistaken for the marker: its value is 0xFF000000, since the top byte holds the
    // alpha.
    if (color == 0) return std::nullopt;
    // fromRgba takes the alpha from the value, whereas QColor's constructor from a QRgb ignores
    // it.
    return QColor::fromRgba(color);
}

// Colours come before images only because the enumeration lists them so; nothing is sorted here.
QList<BlueprintBackgroundOption> availableBackgrounds(
    const std::function<std::optional<QString>(const QString& gamePath)>& resolve) {
    QList<BlueprintBackgroundOption> options;
    for (const ShipBlueprintBackground background : enumMembers<ShipBlueprintBackground>()) {
        const std::optional<QString> image = backgroundImagePath(background);
        // Without an image there is nothing to find, so the option is offered whatever `resolve`
        // says.
        if (!image) {
            options.append({std::nullopt, background});
            continue;
        }
        // Calling an empty std::function would throw, so a missing resolver counts as finding
        // nothing. That leaves the seven options without an image: transparent and six colours.
        if (std::optional<QString> file = resolve ? resolve(*image) : std::nullopt) options.append({file, background});
    }
    return options;
}

ShipBlueprintViewState ShipBlueprintViewState::fromJson(const Json& json) {
    ShipBlueprintViewState state;
    // Anything but an object, null included, gives all defaults without a warning.
    if (!json.is_object()) return state;
    // Each field is read on its own, and a failure is logged while the member keeps its default.
    // With an unusable "showArcs" and "showBounds" true, showArcs stays true and showBounds still
    // becomes true.
    readFieldsKeepingDefaults<ShipBlueprintViewStateFields>(
        JsonRecordReader(json, "ShipBlueprintViewState"), state, [](const char* key, const std::exception& error) {
            Fimber::w(QStringLiteral("Ignored the blueprint setting %1: %2")
                          .arg(QString::fromLatin1(key), QString::fromUtf8(error.what())));
        });
    return state;
}

QString ShipBlueprintViewState::toString() const {
    return QStringLiteral("ShipBlueprintViewState(") + fieldsText<ShipBlueprintViewStateFields>(*this) +
           QLatin1Char(')');
}

// Writes under the same keys and codecs that fromJson reads, so a saved state comes back equal.
Json toJson(const ShipBlueprintViewState& state) { return writeFields<ShipBlueprintViewStateFields>(state); }
