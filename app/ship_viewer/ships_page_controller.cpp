/*
 * Keeps the state of the ships page: joins the watched ships, hull mods, systems and module maps
 * with the user's filters and search query, and works out which ships to show. A build takes in
 * the inputs, renews the data derived from them and filters again only when something the filters
 * read may have changed. User actions copy the current state, change it, run the full filter pass
 * or the shorter search pass, and hand the result to publish, which keeps previous_ in step with
 * the shown state. Filter and search closures read controller members at match time, so a build
 * must renew those members before it filters.
 */
#include "ship_viewer/ships_page_controller.h"

#include "descriptions/descriptions_manager.h"
#include "halyx/settings/app_locale_provider.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "ship_viewer/ship_module_resolver.h"
#include "utils/string_utils.h"
#include "widgets/filter_engine/filter_group_persistence.h"
#include "widgets/filter_engine/viewer_filter_pipeline.h"

#include <algorithm>

namespace {

// The chip value of ships without a mod variant. The mod group's label and sort both compare
// against this fixed word, so only the label shown for it is translated.
const QString& vanillaChip() {
    static const QString vanilla = QStringLiteral("Vanilla");
    return vanilla;
}

// Tests only whether a value is present, so an empty name is returned as it is and does not fall
// through to the designation.
QString shipDisplayNameOf(const Ship& ship) {
    if (ship.name) return *ship.name;
    if (ship.designation) return *ship.designation;
    return ship.id;
}

// The distinct upper-cased words one member of the mountable slots has, in slot order.
QStringList mountableSlotWords(const Ship& ship, QString (*word)(const ShipWeaponSlot&)) {
    QStringList words;
    if (!ship.weaponSlots) return words;
    for (const ShipWeaponSlot& slot : *ship.weaponSlots) {
        if (!slot.isMountable()) continue;
        const QString value = word(slot);
        // Slots giving SMALL, LARGE, SMALL yield SMALL, LARGE: the first place of a word decides
        // its order, and a slot with an empty word adds nothing.
        if (!value.isEmpty() && !words.contains(value)) words.append(value);
    }
    return words;
}

QString slotType(const ShipWeaponSlot& slot) { return slot.typeUppercase(); }
QString slotSize(const ShipWeaponSlot& slot) { return slot.sizeUppercase(); }
QString slotMount(const ShipWeaponSlot& slot) { return slot.mount.toUpper(); }

// Puts the weapon size chips in order of size, where plain text order would put LARGE first. An
// unknown word ranks 0 and so comes before SMALL.
int sizeRank(const QString& size) {
    if (size == QLatin1String("SMALL")) return 1;
    if (size == QLatin1String("MEDIUM")) return 2;
    if (size == QLatin1String("LARGE")) return 3;
    return 0;
}

// Keeps a missing list apart from an empty one: a null pointer becomes no value, an empty list
// stays an empty list.
std::optional<QStringList> listOf(const SharedStringList& list) {
    return list ? std::optional<QStringList>(*list) : std::nullopt;
}

// Unlike listOf, a missing list is not "no value" here but 0, so a ship without the list still has
// a number to compare.
std::optional<double> countOf(const SharedStringList& list) { return double(list ? list->size() : 0); }

// The "mod" search field. Its suggestions are the distinct mod names of the given ships; a ship
// without a mod variant adds none.
SearchField<Ship> modField() {
    SearchField<Ship> field;
    field.key = QStringLiteral("mod");
    field.description = appText("ships.search.mod"_msg);
    field.valueSuggestions = [](const QList<Ship>& ships) {
        QSet<QString> names;
        for (const Ship& ship : ships) {
            if (const auto name = shipModName(ship)) names.insert(*name);
        }
        // A set has no stable order, so the names are copied to a list and sorted before they are
        // shown.
        QStringList sorted(names.cbegin(), names.cend());
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    };
    field.matcher = [](const Ship& ship, DslOperator op, const QString& value) {
        if (op != DslOperator::equals) return false;
        // A substring test with both sides in lower case: "fleet" finds "Big Fleet Pack". A ship
        // without a mod is tested as an empty string, which only an empty value matches.
        return shipModName(ship).value_or(QString()).toLower().contains(value.toLower());
    };
    return field;
}

// Takes a getter instead of the map, so the map is looked up at each use. The page passes a getter
// for its own member, a background pass one for a snapshot.
SearchField<Ship> hullmodField(const std::function<const HullmodsById&()>& hullmodsById) {
    SearchField<Ship> field;
    field.key = QStringLiteral("hullmod");
    field.description = appText("ships.search.hullmod"_msg);
    const auto nameOf = [hullmodsById](const QString& id) -> std::optional<QString> {
        // No value comes back when there is no getter, when the id is not in the map or when its
        // entry has no name. Callers then fall back on the id.
        if (!hullmodsById) return std::nullopt;
        const HullmodsById& byId = hullmodsById();
        const auto found = byId.constFind(id);
        return found == byId.cend() ? std::nullopt : found->name;
    };
    field.valueSuggestions = [nameOf](const QList<Ship>& ships) {
        QSet<QString> names;
        for (const Ship& ship : ships) {
            if (!ship.builtInMods) continue;
            // A hull mod whose name is not known is suggested by its id, so suggestions work
            // before the hull mods have arrived.
            for (const QString& id : *ship.builtInMods) names.insert(nameOf(id).value_or(id));
        }
        // A null QString equals an empty one, so this drops a blank suggestion of either kind.
        names.remove(QString());
        QStringList sorted(names.cbegin(), names.cend());
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    };
    field.matcher = [nameOf](const Ship& ship, DslOperator op, const QString& value) {
        if (op != DslOperator::equals || !ship.builtInMods) return false;
        const QString wanted = value.toLower();
        // One built-in hull mod that fits is enough. The id is tested before the name, so an id
        // match needs no lookup and works with an empty hull mod map.
        return std::any_of(ship.builtInMods->cbegin(), ship.builtInMods->cend(), [&](const QString& id) {
            if (id.toLower().contains(wanted)) return true;
            const std::optional<QString> name = nameOf(id);
            return name && name->toLower().contains(wanted);
        });
    };
    return field;
}

// Awaited so that a failed write of the settings file is logged, not lost.
QCoro::Task<> storeShipsPageSwitches(ProviderContainer& container, ShipsPageStatePersisted persisted) {
    const ProviderComputationHold hold = container.holdWhileRunning();
    try {
        // Starts from the settings handed to the update, not from a copy taken earlier, so other
        // settings changed meanwhile are kept. The switches are held by value because the caller
        // does not wait for this coroutine and its own copy may be gone.
        auto updating = container.notifier(appSettings).update([persisted](const Settings& settings) {
            Settings next = settings;
            next.shipsPageState = mergedViewerPageSwitches(settings.shipsPageState, persisted.toJson());
            return next;
        });
        co_await updating;
    } catch (...) {
        // The exception ends here because the caller drops the task. The page has already
        // published the new switch and keeps it even when the write failed.
        Fimber::w(QStringLiteral("Failed to persist ships page state"), std::current_exception());
    }
}

}  // namespace

bool tagsMatchShipSpoilerLevel(const QStringList& tags, SpoilerLevel level, bool hidden) {
    if (level == SpoilerLevel::showAllSpoilers) return true;
    if (hidden) return false;
    // Remembered instead of decided on the spot, because a later tag can still rule the item out:
    // "codex_unlockable" followed by "threat" is hidden at slight spoilers.
    bool unlockable = false;
    for (const QString& tag : tags) {
        const QString lower = tag.toLower();
        if (lower == QLatin1String("threat") || lower == QLatin1String("dweller")) return false;
        if (lower == QLatin1String("codex_unlockable")) unlockable = true;
    }
    // Only showNone and showSlightSpoilers get this far. An item with just "codex_unlockable"
    // gives true at slight spoilers and false at none; an item without any of the three tags gives
    // true at both.
    return level == SpoilerLevel::showSlightSpoilers || !unlockable;
}

bool shipMatchesSpoilerLevel(const Ship& ship, SpoilerLevel level) {
    // The tags test would pass at this level anyway, so the scan of the hints is spared.
    if (level == SpoilerLevel::showAllSpoilers) return true;
    const bool hidden = ship.hints && std::any_of(ship.hints->cbegin(), ship.hints->cend(), [](const QString& hint) {
                            return hint.compare(QLatin1String("hide_in_codex"), Qt::CaseInsensitive) == 0;
                        });
    // A ship without tags is tested with an empty list, so below all spoilers only its hints can
    // hide it.
    return tagsMatchShipSpoilerLevel(ship.tags ? *ship.tags : QStringList(), level, hidden);
}

// The mod's name, or its id when it has no name. No value means the ship has no mod variant, which
// the mod chips show as vanilla and the "mod" search field treats as an empty name.
std::optional<QString> shipModName(const Ship& ship) {
    const auto& variant = ship.modVariant();
    if (!variant) return std::nullopt;
    return variant->modInfo.name ? *variant->modInfo.name : variant->modInfo.id;
}

// A station goes into its own group whatever its hull size, since the station test comes first.
QString shipSizeGroupName(const Ship& ship) {
    return ship.isStation() ? QStringLiteral("Station") : ship.hullSizeForDisplay();
}

// Builds the search fields in a fixed order: text, mod and hull mod, lists, numbers, then the slot
// counts. The descriptions are resolved during the call, so a change of language needs a new call.
// The getter is kept inside the "hullmod" field and must stay callable as long as that field is
// used.
QList<SearchField<Ship>> shipSearchFields(std::function<const HullmodsById&()> hullmodsById) {
    using Field = SearchField<Ship>;
    using Text = std::function<std::optional<QString>(const Ship&)>;
    using Number = std::function<std::optional<double>(const Ship&)>;
    QList<Field> fields;
    const auto text = [&](const char* key, MessageId description, const Text& read) {
        fields.append(Field::string(QString::fromLatin1(key), appText(description), read));
    };
    const auto number = [&](const char* key, MessageId description, const Number& read) {
        fields.append(Field::numeric(QString::fromLatin1(key), appText(description), read));
    };
    // Covers the numbers that are plain optional members: a member without a value stays "no
    // value" and does not become 0. The pointer to member is captured by value because the field
    // is used long after this function has returned.
    const auto field = [&](const char* key, MessageId description, std::optional<double> Ship::*member) {
        number(key, description, [member](const Ship& s) { return s.*member; });
    };
    text("size", "ships.search.size"_msg, [](const Ship& s) { return s.hullSize; });
    text("shield", "ships.search.shield"_msg, [](const Ship& s) { return s.shieldType; });
    text("system", "ships.search.system"_msg, [](const Ship& s) { return s.systemId; });
    text("defense", "ships.search.defense"_msg, [](const Ship& s) { return s.defenseId; });
    text("manufacturer", "ships.search.manufacturer"_msg, [](const Ship& s) { return s.techManufacturer; });
    text("designation", "ships.search.designation"_msg, [](const Ship& s) { return s.designation; });
    text("style", "ships.search.style"_msg, [](const Ship& s) { return s.style; });
    fields.append(modField());
    fields.append(hullmodField(hullmodsById));
    fields.append(Field::multiValue(QStringLiteral("hint"), appText("ships.search.hint"_msg),
                                    [](const Ship& s) { return listOf(s.hints); }));
    fields.append(Field::multiValue(QStringLiteral("tag"), appText("ships.search.tag"_msg),
                                    [](const Ship& s) { return listOf(s.tags); }));
    field("hp", "ships.search.hp"_msg, &Ship::hitpoints);
    field("armor", "ships.search.armor"_msg, &Ship::armorRating);
    field("flux", "ships.search.flux"_msg, &Ship::maxFlux);
    field("dissipation", "ships.search.dissipation"_msg, &Ship::fluxDissipation);
    field("op", "ships.search.op"_msg, &Ship::ordnancePoints);
    field("speed", "ships.search.speed"_msg, &Ship::maxSpeed);
    field("accel", "ships.search.accel"_msg, &Ship::acceleration);
    field("decel", "ships.search.decel"_msg, &Ship::deceleration);
    field("turnrate", "ships.search.turnrate"_msg, &Ship::maxTurnRate);
    field("turnaccel", "ships.search.turnaccel"_msg, &Ship::turnAcceleration);
    field("bays", "ships.search.bays"_msg, &Ship::fighterBays);
    field("shieldarc", "ships.search.shieldarc"_msg, &Ship::shieldArc);
    field("shieldeff", "ships.search.shieldeff"_msg, &Ship::shieldEfficiency);
    field("shieldupkeep", "ships.search.shieldupkeep"_msg, &Ship::shieldUpkeep);
    field("phasecost", "ships.search.phasecost"_msg, &Ship::phaseCost);
    field("phaseupkeep", "ships.search.phaseupkeep"_msg, &Ship::phaseUpkeep);
    field("mincrew", "ships.search.mincrew"_msg, &Ship::minCrew);
    field("maxcrew", "ships.search.maxcrew"_msg, &Ship::maxCrew);
    field("cargo", "ships.search.cargo"_msg, &Ship::cargo);
    field("fuel", "ships.search.fuel"_msg, &Ship::fuel);
    field("fuelperly", "ships.search.fuelperly"_msg, &Ship::fuelPerLY);
    field("range", "ships.search.range"_msg, &Ship::range);
    field("burn", "ships.search.burn"_msg, &Ship::maxBurn);
    field("mass", "ships.search.mass"_msg, &Ship::mass);
    // Reads the same member as the deployment points range filter, so the search term and the
    // slider agree on a ship's figure.
    field("dp", "ships.search.dp"_msg, &Ship::suppliesRec);
    field("fleetpts", "ships.search.fleetpts"_msg, &Ship::fleetPts);
    field("cost", "ships.search.cost"_msg, &Ship::baseValue);
    number("slots", "ships.search.slots"_msg, [](const Ship& s) { return double(s.mountableWeaponSlotCount()); });
    field("peak", "ships.search.peak"_msg, &Ship::peakCrSec);
    field("crday", "ships.search.crday"_msg, &Ship::crPercentPerDay);
    field("crdeploy", "ships.search.crdeploy"_msg, &Ship::crToDeploy);
    field("crloss", "ships.search.crloss"_msg, &Ship::crLossPerSec);
    field("supplies", "ships.search.supplies"_msg, &Ship::suppliesMo);
    number("sensorprofile", "ships.search.sensorprofile"_msg, [](const Ship& s) { return s.sensorProfile(); });
    number("sensorstrength", "ships.search.sensorstrength"_msg, [](const Ship& s) { return s.sensorStrength(); });
    field("minpieces", "ships.search.minpieces"_msg, &Ship::minPieces);
    field("maxpieces", "ships.search.maxpieces"_msg, &Ship::maxPieces);
    // A missing set of built-in weapons counts as 0, the same rule countOf applies to the lists
    // below.
    number("builtinweapons", "ships.search.builtinweapons"_msg,
           [](const Ship& s) { return double(s.builtInWeapons ? s.builtInWeapons->size() : 0); });
    number("builtinmods", "ships.search.builtinmods"_msg, [](const Ship& s) { return countOf(s.builtInMods); });
    number("builtinwings", "ships.search.builtinwings"_msg, [](const Ship& s) { return countOf(s.builtInWings); });

    // The upper-case words are what countMountableSlots receives. Keys and labels are derived from
    // them, so one list serves both.
    const QStringList sizes{QStringLiteral("SMALL"), QStringLiteral("MEDIUM"), QStringLiteral("LARGE")};
    const QStringList types{QStringLiteral("BALLISTIC"), QStringLiteral("ENERGY"), QStringLiteral("MISSILE"),
                            QStringLiteral("COMPOSITE"), QStringLiteral("HYBRID"), QStringLiteral("SYNERGY"),
                            QStringLiteral("UNIVERSAL")};
    const QString slotsSuffix = appText("ships.search.slotsSuffix"_msg);
    const QString mountableSuffix = appText("ships.search.mountableSlotsSuffix"_msg);
    // A size or type of nullopt stands for the part the key does not name. Both are captured by
    // value, since the loop variables they come from are gone when a query runs.
    const auto counted = [&](const QString& key, const QString& description, std::optional<QString> type,
                             std::optional<QString> size) {
        fields.append(Field::numeric(key, description, [type, size](const Ship& s) {
            return std::optional<double>(s.countMountableSlots(type, size));
        }));
    };
    for (const QString& size : sizes) {
        // SMALL gives the key "smallSlots", with the type left open. The next loop does the
        // reverse, so BALLISTIC gives "ballisticSlots" with the size left open.
        counted(size.toLower() + QStringLiteral("Slots"), toTitleCase(size) + slotsSuffix, std::nullopt, size);
    }
    for (const QString& type : types) {
        counted(type.toLower() + QStringLiteral("Slots"), toTitleCase(type) + mountableSuffix, type, std::nullopt);
    }
    // Three sizes by seven types give 21 fields, which with the 3 size and 7 type fields above
    // makes 31 slot fields.
    for (const QString& size : sizes) {
        for (const QString& type : types) {
            counted(size.toLower() + toTitleCase(type), toTitleCase(size) + u' ' + type.toLower() + slotsSuffix, type,
                    size);
        }
    }
    return fields;
}

// Reads stored switches without failing on odd input: no value, or JSON that is not an object,
// gives the defaults of the type.
ShipsPageStatePersisted ShipsPageStatePersisted::fromJson(const std::optional<Json>& json) {
    ShipsPageStatePersisted persisted;
    if (!json || !json->is_object()) return persisted;
    const auto flag = [&](const char* key) {
        const auto found = json->find(key);
        // The type is checked before get, which would throw on a value that is not a boolean. A
        // missing key or a value such as 1 therefore reads as false.
        return found != json->end() && found->is_boolean() && found->get<bool>();
    };
    persisted.splitPane = flag("splitPane");
    persisted.showFilters = flag("showFilters");
    persisted.useContainFit = flag("useContainFit");
    persisted.alwaysShowEngineGlow = flag("alwaysShowEngineGlow");
    persisted.advancedFilters = flag("advancedFilters");
    return persisted;
}

// The keys must stay equal to those fromJson looks up; a key renamed on one side only would read
// as false. Switches that are off are written too, so turning one off is stored as well.
Json ShipsPageStatePersisted::toJson() const {
    Json json = Json::object();
    json["splitPane"] = splitPane;
    json["showFilters"] = showFilters;
    json["useContainFit"] = useContainFit;
    json["alwaysShowEngineGlow"] = alwaysShowEngineGlow;
    json["advancedFilters"] = advancedFilters;
    return json;
}

// Walks the list and takes the first ship whose id matches exactly. An unknown id is returned as
// it is, so the caller still has something to show.
QString ShipsPageState::hullNameById(const QString& baseHullId) const {
    for (const Ship& ship : allShips) {
        if (ship.id == baseHullId) return shipDisplayNameOf(ship);
    }
    return baseHullId;
}

ShipsPageInputs watchAppShipsPageInputs(Ref& ref) {
    // Only so the page builds again when descriptions arrive.
    ref.watch(descriptionsNotifierProvider);
    ShipsPageInputs inputs;
    // Watched first because the ship list and the weapons below are chosen by it: when the setting
    // changes, both come from the provider of the other value.
    inputs.onlyEnabled = ref.watch(onlyEnabledModsProvider);
    // While the list has no value yet, inputs.ships stays as it was constructed; build treats a
    // null list as an empty one.
    if (const ShipList* list = ref.watch(shipListNotifierProvider(inputs.onlyEnabled)).valueOrNull()) {
        inputs.ships = *list;
    }
    inputs.shipSystems = ref.watch(shipSystemsByIdProvider);
    inputs.mods = ref.watch(ModState::mods);
    inputs.isLoading = ref.watch(isLoadingShipsList);
    inputs.hullmods = ref.watch(hullmodsByIdProvider);
    inputs.moduleVariants = ref.watch(moduleVariantsProvider);
    inputs.variantHullIds = ref.watch(variantHullIdMapProvider);
    inputs.weapons = ref.watch(weaponsByIdProvider(inputs.onlyEnabled));
    return inputs;
}

ShipsPageController::ShipsPageController(ShipsPageInputsWatcher inputs) : inputs_(std::move(inputs)) {}

// Chips hold the manufacturer in upper case, and this finds the written form to show for it: the
// one most ships use. With "Tri-Tachyon" on five ships and "TRI-TACHYON" on two, the label is
// "Tri-Tachyon".
QString ShipsPageController::techManufacturerLabel(const QString& upperCased) const {
    const ShipList& ships = lastList_;
    // The labels are worked out on first use and kept until lastList_ differs from the list they
    // were made from, so drawing many chips counts the ships just once.
    if (!techLabelsKnown_ || techLabelsList_ != ships) {
        techLabelsKnown_ = true;
        techLabelsList_ = ships;
        // Per upper-cased form, each written form's count and first place.
        QHash<QString, QList<std::pair<QString, int>>> forms;
        if (ships) {
            for (const Ship& ship : *ships) {
                if (!ship.techManufacturer || ship.techManufacturer->isEmpty()) continue;
                auto& counts = forms[ship.techManufacturer->toUpper()];
                // The forms stay in the order they were first seen, which decides ties below. A
                // linear search is enough, as one manufacturer has few spellings.
                auto found = std::find_if(counts.begin(), counts.end(),
                                          [&](const auto& entry) { return entry.first == *ship.techManufacturer; });
                if (found == counts.end()) {
                    counts.append({*ship.techManufacturer, 1});
                } else {
                    ++found->second;
                }
            }
        }
        techLabels_.clear();
        for (auto it = forms.cbegin(); it != forms.cend(); ++it) {
            // max_element returns the first of equal maxima, so on a tie the form seen first wins.
            // The inner list is never empty, because an entry gets a form as soon as it is made,
            // and best can be dereferenced.
            const auto best = std::max_element(it->cbegin(), it->cend(),
                                               [](const auto& a, const auto& b) { return a.second < b.second; });
            techLabels_.insert(it.key(), best->first);
        }
    }
    // A value that no ship in the list has is shown in upper case, as it came in.
    return techLabels_.value(upperCased, upperCased);
}

// Makes the filter groups and the search fields together, as both carry text in the current
// language. Many closures capture this controller and read its members when they run, so they must
// not be used after it is gone.
void ShipsPageController::createFilters(Ref& ref) {
    using Bool = BoolField<Ship>;
    // Ships without a mod variant pass. A mod id missing from modEnabled_ counts as disabled, so
    // that map has to be filled before a filter pass.
    showEnabledField_ = std::make_shared<Bool>(
        QStringLiteral("showEnabled"), appText("ships.filter.showEnabled"_msg),
        [this](const Ship& ship) {
            const auto& variant = ship.modVariant();
            return !variant || modEnabled_.value(variant->modInfo.id, false);
        },
        Bool::Options{.tooltip = appText("ships.filter.showEnabledTooltip"_msg)});
    // The default is the strictest level, while the inactive value is the one at which the matcher
    // lets every ship pass.
    spoilerField_ = std::make_shared<EnumField<Ship, SpoilerLevel>>(EnumField<Ship, SpoilerLevel>::Parts{
        .defaultValue = SpoilerLevel::showNone,
        .inactiveValue = SpoilerLevel::showAllSpoilers,
        .label = appText("ships.filter.spoilers"_msg),
        .options = {SpoilerLevel::showNone, SpoilerLevel::showSlightSpoilers, SpoilerLevel::showAllSpoilers},
        .matcher = shipMatchesSpoilerLevel,
        .optionLabel =
            [](SpoilerLevel level) {
                // The last level leaves the switch and is answered after it, so the function has a
                // return on every path.
                switch (level) {
                case SpoilerLevel::showNone: return appText("ships.filter.noSpoilers"_msg);
                case SpoilerLevel::showSlightSpoilers: return appText("ships.filter.slightSpoilers"_msg);
                case SpoilerLevel::showAllSpoilers: break;
                }
                return appText("ships.filter.allSpoilers"_msg);
            },
        .optionTooltip = [](SpoilerLevel level) -> std::optional<QString> {
            switch (level) {
            case SpoilerLevel::showNone: return appText("ships.filter.noSpoilersTooltip"_msg);
            case SpoilerLevel::showSlightSpoilers: return appText("ships.filter.slightSpoilersTooltip"_msg);
            case SpoilerLevel::showAllSpoilers: break;
            }
            return appText("ships.filter.allSpoilersTooltip"_msg);
        },
        .optionIcon = {}});
    // Looks the ship up in shipsWithModules_, which a build renews from the module maps. When that
    // set changes, the build filters again.
    auto hasModules = std::make_shared<Bool>(
        QStringLiteral("hasModules"), appText("ships.filter.hasModules"_msg),
        [this](const Ship& ship) { return shipsWithModules_.contains(ship.id); },
        Bool::Options{.tooltip = appText("ships.filter.hasModulesTooltip"_msg)});
    // A missing set of built-in weapons and an empty one both count as having none.
    auto hasBuiltInWeapons = std::make_shared<Bool>(
        QStringLiteral("hasBuiltInWeapons"), appText("ships.filter.hasBuiltInWeapons"_msg),
        [](const Ship& ship) { return ship.builtInWeapons && !ship.builtInWeapons->isEmpty(); },
        Bool::Options{.tooltip = appText("ships.filter.hasBuiltInWeaponsTooltip"_msg)});
    // The module-ship rule reads it; the field itself lets every ship pass.
    showModuleShipsField_ = std::make_shared<Bool>(
        QStringLiteral("showModuleShips"), appText("ships.filter.showModuleShips"_msg),
        [](const Ship&) { return true; },
        Bool::Options{.tooltip = appText("ships.filter.showModuleShipsTooltip"_msg),
                      .defaultValue = true,
                      .initialValue = false});
    // Kept in a member besides being the first group, because filtered applies it through its page
    // rule and asks it whether it is active.
    general_ = std::make_shared<CompositeFilterGroup<Ship>>(
        QStringLiteral("general"), appText("ships.filter.general"_msg),
        QList<std::shared_ptr<FilterField<Ship>>>{showEnabledField_, spoilerField_, hasModules, hasBuiltInWeapons,
                                                  showModuleShipsField_});

    using Chips = ChipFilterGroup<Ship>;
    using Range = RangeFilterGroup<Ship>;
    const auto titled = [](const QString& value) { return toTitleCase(value); };
    QList<std::shared_ptr<FilterGroup<Ship>>> groups{general_};
    const QString skin = appText("ships.filter.skin"_msg);
    const QString baseHull = appText("ships.filter.baseHull"_msg);
    groups.append(std::make_shared<Chips>(QStringLiteral("type"), appText("ships.filter.type"_msg),
                                          [skin, baseHull](const Ship& s) { return s.isSkin ? skin : baseHull; }));
    groups.append(std::make_shared<Chips>(QStringLiteral("hullSize"), appText("ships.filter.hullSize"_msg),
                                          shipSizeGroupName, Chips::Options{.useDefaultSort = true}));
    // A ship can have several slot types, so the values come from valuesGetter and the getter for
    // a single value returns an empty string. The size and mount groups work the same way.
    groups.append(std::make_shared<Chips>(
        QStringLiteral("weaponSlotType"), appText("ships.filter.weaponSlotType"_msg),
        [](const Ship&) { return QString(); },
        Chips::Options{.valuesGetter = [](const Ship& s) { return mountableSlotWords(s, slotType); },
                       .displayNameGetter = titled}));
    groups.append(std::make_shared<Chips>(
        QStringLiteral("weaponSize"), appText("ships.filter.weaponSize"_msg), [](const Ship&) { return QString(); },
        Chips::Options{
            .valuesGetter = [](const Ship& s) { return mountableSlotWords(s, slotSize); },
            .displayNameGetter = titled,
            .sortComparator = [](const QString& a, const QString& b) { return sizeRank(a) < sizeRank(b); }}));
    groups.append(std::make_shared<Chips>(
        QStringLiteral("mountType"), appText("ships.filter.mountType"_msg), [](const Ship&) { return QString(); },
        Chips::Options{.valuesGetter = [](const Ship& s) { return mountableSlotWords(s, slotMount); },
                       .displayNameGetter = titled}));
    groups.append(std::make_shared<Chips>(
        QStringLiteral("shieldType"), appText("ships.filter.shieldType"_msg),
        [](const Ship& s) { return s.shieldType.value_or(QString()); }, Chips::Options{.displayNameGetter = titled}));
    const QString vanillaLabel = appText("ships.filter.vanilla"_msg);
    groups.append(std::make_shared<Chips>(
        QStringLiteral("mod"), appText("ships.filter.mod"_msg),
        [](const Ship& s) { return shipModName(s).value_or(vanillaChip()); },
        Chips::Options{
            .displayNameGetter =
                [vanillaLabel](const QString& value) { return value == vanillaChip() ? vanillaLabel : value; },
            .sortComparator =
                [](const QString& a, const QString& b) {
                    // When exactly one side is vanilla, it goes first. Otherwise plain text order
                    // applies, which also gives false for two equal values, as a sort comparator
                    // must.
                    if ((a == vanillaChip()) != (b == vanillaChip())) return a == vanillaChip();
                    return a < b;
                },
            .collapsedByDefault = true}));
    // Reads shipSystems_ at each call, so ids turn into names once the systems have arrived,
    // without new filter groups. Defence ids are looked up in the same map, and an id without a
    // named entry is shown as it is.
    const auto systemName = [this](const QString& id) {
        const auto found = shipSystems_.constFind(id);
        return found != shipSystems_.cend() && found->name ? *found->name : id;
    };
    groups.append(std::make_shared<Chips>(
        QStringLiteral("system"), appText("ships.filter.system"_msg),
        [](const Ship& s) { return s.systemId.value_or(QString()); },
        Chips::Options{.displayNameGetter = systemName, .collapsedByDefault = true}));
    groups.append(std::make_shared<Chips>(
        QStringLiteral("defenseId"), appText("ships.filter.defenseId"_msg),
        [](const Ship& s) { return s.defenseId.value_or(QString()); },
        Chips::Options{.displayNameGetter = systemName, .collapsedByDefault = true}));
    // The upper-cased value puts spellings that differ only in case under one chip;
    // techManufacturerLabel then picks the spelling to show. A ship without a manufacturer gives
    // an empty value.
    groups.append(std::make_shared<Chips>(
        QStringLiteral("techManufacturer"), appText("ships.filter.techManufacturer"_msg),
        [](const Ship& s) { return s.techManufacturer.value_or(QString()).toUpper(); },
        Chips::Options{.displayNameGetter = [this](const QString& value) { return techManufacturerLabel(value); },
                       .collapsedByDefault = true}));
    groups.append(std::make_shared<Chips>(
        QStringLiteral("designation"), appText("ships.filter.designation"_msg),
        [](const Ship& s) { return s.designation.value_or(QString()); }, Chips::Options{.collapsedByDefault = true}));
    const struct {
        const char* id;
        MessageId label;
        std::optional<double> Ship::*member;
    } ranges[] = {
        {"rangeDeploymentPoints", "ships.filter.rangeDeploymentPoints"_msg, &Ship::suppliesRec},
        {"rangeSpeed", "ships.filter.rangeSpeed"_msg, &Ship::maxSpeed},
        {"rangeOrdnancePoints", "ships.filter.rangeOrdnancePoints"_msg, &Ship::ordnancePoints},
        {"rangeArmor", "ships.filter.rangeArmor"_msg, &Ship::armorRating},
        {"rangeHull", "ships.filter.rangeHull"_msg, &Ship::hitpoints},
        {"rangeFluxDissipation", "ships.filter.rangeFluxDissipation"_msg, &Ship::fluxDissipation},
        {"rangeFluxCapacity", "ships.filter.rangeFluxCapacity"_msg, &Ship::maxFlux},
        {"rangeMaxBurn", "ships.filter.rangeMaxBurn"_msg, &Ship::maxBurn},
        {"rangeFuel", "ships.filter.rangeFuel"_msg, &Ship::fuel},
        {"rangeCargo", "ships.filter.rangeCargo"_msg, &Ship::cargo},
        {"rangeCrew", "ships.filter.rangeCrew"_msg, &Ship::maxCrew},
    };
    // The pointer to member is copied out of the table for the closure to keep, since the array
    // ends with this function.
    for (const auto& range : ranges) {
        const auto member = range.member;
        groups.append(std::make_shared<Range>(QString::fromLatin1(range.id), appText(range.label),
                                              [member](const Ship& s) { return s.*member; }));
    }
    // The groups are moved in, but general_ and the field members still share ownership of the
    // same objects. A value set through such a member is therefore what the controller's groups
    // see.
    filters_ = std::make_unique<FilterScopeController<Ship>>(
        std::move(groups), FilterScope{QStringLiteral("ships"), QStringLiteral("main")});
    // The getter returns a reference to the member, so hull mods replaced by a later build reach
    // the field without building it again.
    searchFields_ = shipSearchFields([this]() -> const HullmodsById& { return hullmods_; });
    // Inserting replaces a field with the same key. The keys do not depend on the language, so a
    // second run leaves no field with old texts behind.
    for (const SearchField<Ship>& field : searchFields_) fieldsByKey_.insert(field.key, field);
    // Comes last, because the stored selections need groups to be loaded into.
    filters_->loadPersisted(*ref.read(filterGroupPersistenceProvider));
}

ShipsPageState ShipsPageController::build(Ref& ref) {
    // Has to come first: the code below dereferences the filters and fields that createFilters
    // makes. Watching the language makes a change of it build the page again.
    makeFiltersInLanguage(
        ref.watch(appliedLanguageProvider), filtersLanguage_, filters_, [&] { createFilters(ref); }, general_,
        showEnabledField_, showModuleShipsField_, spoilerField_);
    ShipsPageInputs inputs = inputs_(ref);
    // A list read again with the same records keeps the maps the page already shows: the grid
    // then keeps its rows.
    if (previous_ && previous_->shipSystemsMap == inputs.shipSystems) inputs.shipSystems = previous_->shipSystemsMap;
    if (previous_ && previous_->hullmodsMap == inputs.hullmods) inputs.hullmods = previous_->hullmodsMap;
    // The field only mirrors the shared setting, which can change outside this page, so each build
    // sets it again.
    showEnabledField_->setValue(inputs.onlyEnabled);
    // Cleared and refilled as a whole, so a mod that has gone leaves no entry. It must be done
    // before filtering, as the enabled filter reads it.
    modEnabled_.clear();
    for (const Mod& mod : inputs.mods) modEnabled_.insert(mod.id(), mod.isEnabledOnUi());
    // Sharing the same data settles the question cheaply; only otherwise are the contents
    // compared. This must run before the next line replaces hullmods_, or there would be no change
    // left to see.
    const bool hullmodsChanged = !hullmods_.isSharedWith(inputs.hullmods) && hullmods_ != inputs.hullmods;
    hullmods_ = inputs.hullmods;
    shipSystems_ = inputs.shipSystems;

    const QList<Ship> list = inputs.ships ? *inputs.ships : QList<Ship>();
    // On the first build both lists can be null and so equal. hasBuilt_ makes that build count as
    // a change, so the ranges and the search index are set up even without ships.
    const bool listChanged = !hasBuilt_ || inputs.ships != lastList_;
    if (listChanged) {
        // The slot figures, on our pool: the module rule, the filters and the grid read them.
        forEachViewerPosition(list.size(),
                              [&list](qsizetype position) { list.at(position).mountableWeaponSlotCount(); });
    }
    // isSharedWith asks whether two maps use the same storage, not whether they are equal. An
    // equal map with its own storage is computed again, which costs time but gives the same
    // result. The memo's copies keep the compared storage alive.
    if (!modulesMemo_ || modulesMemo_->ships != inputs.ships ||
        !modulesMemo_->moduleVariants.isSharedWith(inputs.moduleVariants) ||
        !modulesMemo_->hullIds.isSharedWith(inputs.variantHullIds)) {
        modulesMemo_ = ModulesMemo{inputs.ships, inputs.moduleVariants, inputs.variantHullIds,
                                   computeShipsWithModuleIds(list, inputs.moduleVariants, inputs.variantHullIds)};
    }
    // Compared with the old set before the next line overwrites it; the result decides below
    // whether to filter again.
    const bool withModulesChanged = shipsWithModules_ != modulesMemo_->result;
    shipsWithModules_ = modulesMemo_->result;

    filters_->applyPendingChipMerge(list);
    // Read and not watched, because the stored switches matter only on the first build; watching
    // would build the page again each time a switch is saved.
    const std::optional<Json> stored = ref.read(appSettings).shipsPageState;
    hasBuilt_ = true;
    lastList_ = inputs.ships;
    const QSet<QString> moduleShipIds = computeModuleShipIds(inputs.moduleVariants, inputs.variantHullIds);
    const bool moduleIdsChanged = !previous_ || previous_->moduleShipIds != moduleShipIds;
    // Ranges and search texts follow the list alone, so a build with the same list skips them.
    // They come before the filter pass, which reads both.
    if (listChanged) {
        filters_->updateRanges(list);
        indexList(list);
    }

    ShipsPageState state;
    // Starting from the previous state keeps the query and the switches across builds. The stored
    // switches are taken on the first build only; after that those in memory count.
    if (previous_) {
        state = *previous_;
    } else {
        state.persisted = ShipsPageStatePersisted::fromJson(stored);
    }
    state.shipSystemsMap = inputs.shipSystems;
    state.weaponsMap = inputs.weapons;
    state.hullmodsMap = inputs.hullmods;
    state.shipsWithModuleIds = shipsWithModules_;
    state.moduleShipIds = moduleShipIds;
    state.allShips = list;
    if (listChanged || !previous_) state.shipSearchIndices = search_.texts();
    state.isLoading = inputs.isLoading;
    // A "hullmod:" term and "Has Modules" read the hull mods and the module maps, so those
    // filter again too when they arrive after the ships.
    const bool keepFiltered = !listChanged && !moduleIdsChanged && !hullmodsChanged && !withModulesChanged &&
                              !inputs.onlyEnabled && previous_;
    // With onlyEnabled on, this filters on every build: the enabled filter reads modEnabled_,
    // which was refilled above and has no changed flag of its own.
    if (!keepFiltered) state = filtered(std::move(state));
    // The returned state does not pass through publish, so previous_ is set here for the next
    // build to compare with.
    previous_ = state;
    return state;
}

ShipsPageState ShipsPageController::filtered(ShipsPageState state) {
    // This pass runs the current query too.
    search_.supersede();
    // Module ships are dropped by the page rule below and not by the field's own matcher, which
    // passes every ship.
    const bool showModuleShips = showModuleShipsField_->value();
    const QSet<QString>& moduleIds = state.moduleShipIds;
    const bool generalActive = general_->isActive();
    std::function<bool(const Ship&)> pageRule;
    // The rule stays empty when it could not drop a ship, which spares a call per ship. With the
    // general group inactive, the switch off and the ids {"a"}, it drops just ship "a"; with the
    // switch on, no rule is made.
    if (generalActive || (!showModuleShips && !moduleIds.isEmpty())) {
        pageRule = [&](const Ship& ship) {
            return (!generalActive || general_->matches(ship)) && (showModuleShips || !moduleIds.contains(ship.id));
        };
    }
    const ViewerFilterPositions positions =
        runViewerFilterPositions<Ship>(state.allShips, *filters_, pageRule, state.currentSearchQuery, fieldsByKey_,
                                       state.shipSearchIndices, [](const Ship& s) { return s.id; });
    // picks_ takes the positions along with the state, and searched starts from them when only the
    // query changes.
    picks_.takeFiltered(state, positions);
    return state;
}

// The shorter path, for a state that differs from the last one only in its query. A changed filter
// has to go through filtered, because this reuses the positions of the last full pass.
ShipsPageState ShipsPageController::searched(ShipsPageState state) {
    // The positions of the last full pass belong to the list it ran over.
    if (!picks_.heldFor(state)) return filtered(std::move(state));
    const QList<qsizetype> positions = runViewerSearchPositions<Ship>(
        state.allShips, picks_.beforeGridFilterPositions(), *filters_, state.currentSearchQuery, fieldsByKey_,
        state.shipSearchIndices, [](const Ship& s) { return s.id; });
    picks_.takeSearched(state, positions);
    return state;
}

// The way a changed state reaches the page outside a build. The replaced state is still readable
// through state() at first, so it is released before setState, and previous_ gets its copy before
// next is moved away.
void ShipsPageController::publish(ShipsPageState next) {
    picks_.releaseReplaced(state(), next);
    previous_ = next;
    setState(std::move(next));
}

void ShipsPageController::indexList(const QList<Ship>& list) {
    // The callback starts from state() as it is when it runs, not from a copy taken here, so a
    // query or switch changed in the meantime is kept.
    search_.index(container(), lifetimeToken(), list, [this] {
        ShipsPageState next = state();
        next.shipSearchIndices = search_.texts();
        // Only a query reads the texts.
        if (!next.currentSearchQuery.trimmed().isEmpty()) next = filtered(std::move(next));
        // Published even without a query, so that the state holds the texts when the user starts
        // to type.
        publish(std::move(next));
    });
}

QHash<QString, SearchField<Ship>> ShipsPageController::fieldsForBackground() const {
    // "hullmod:" reads the hull mods, which a build may replace while the pass runs.
    QHash<QString, SearchField<Ship>> fields = fieldsByKey_;
    // The snapshot is owned by the closure, so it lives as long as the fields do, whatever happens
    // to hullmods_.
    const auto hullmods = std::make_shared<const HullmodsById>(hullmods_);
    // Replaces the entry that reads the member. The other fields read only the ship passed to them
    // and can be used as they are.
    fields.insert(QStringLiteral("hullmod"), hullmodField([hullmods]() -> const HullmodsById& { return *hullmods; }));
    return fields;
}

void ShipsPageController::updateSearchQuery(const QString& text) {
    // The same text again changes nothing, so no pass is run and no state published.
    if (text == state().currentSearchQuery) return;
    ShipsPageState next = state();
    next.currentSearchQuery = text;
    // On this path the result comes back later through the publish callback, so the method returns
    // without publishing. It must return here, as next has been moved away.
    if (picks_.searchesInBackground(next)) {
        picks_.searchInBackground(
            search_, container(), lifetimeToken(), *filters_, fieldsForBackground(), std::move(next),
            [this] { return state(); }, [this](ShipsPageState shown) { publish(std::move(shown)); });
        return;
    }
    // Only the chips and the query follow the list before the grid's filter, which a new query
    // leaves as it is.
    search_.supersede();
    publish(searched(std::move(next)));
}

void ShipsPageController::submitSearchQuery() {
    // Copied out of the state, because the update may run after the user has typed on.
    const QString query = state().currentSearchQuery;
    // A query of blanks only is not worth a place in the history. Other queries are stored as
    // typed, without trimming.
    if (query.trimmed().isEmpty()) return;
    container().notifier(appSettings).updateUnawaited([query](const Settings& settings) {
        Settings next = settings;
        // Extends the history found in the settings at the time of the update, so an entry added
        // shortly before is not lost.
        next.shipsSearchHistory = searchHistoryWith(settings.shipsSearchHistory, query);
        return next;
    });
}

// Flips one switch, shows it at once and then stores the whole set. The shown ships stay as they
// are, since no filter pass is run.
void ShipsPageController::toggle(bool ShipsPageStatePersisted::*member) {
    ShipsPageState next = state();
    next.persisted.*member = !(next.persisted.*member);
    // Taken before next is moved into publish, after which its contents can no longer be relied
    // on.
    const ShipsPageStatePersisted persisted = next.persisted;
    publish(std::move(next));
    // The task is not waited for; a failed write is handled inside the coroutine.
    storeShipsPageSwitches(container(), persisted);
}

void ShipsPageController::toggleSplitPane() { toggle(&ShipsPageStatePersisted::splitPane); }
void ShipsPageController::toggleShowFilters() { toggle(&ShipsPageStatePersisted::showFilters); }
void ShipsPageController::toggleUseContainFit() { toggle(&ShipsPageStatePersisted::useContainFit); }
void ShipsPageController::toggleAlwaysShowEngineGlow() { toggle(&ShipsPageStatePersisted::alwaysShowEngineGlow); }

void ShipsPageController::setAdvancedMode(bool on) {
    // toggle flips the switch whatever is asked for, so without this test a second call with true
    // would turn the mode off again.
    if (state().persisted.advancedFilters == on) return;
    toggle(&ShipsPageStatePersisted::advancedFilters);
}

void ShipsPageController::clearAllFilters() {
    filters_->clearAll();
    // The switch mirrors the shared setting, which clearing the page's filters leaves alone.
    showEnabledField_->setValue(container().read(appSettings).onlyEnabledMods);
    publish(filtered(state()));
}

void ShipsPageController::onGroupChanged(const QString& groupId) {
    const bool onlyEnabled = showEnabledField_->value();
    // A difference means that the enabled switch itself was changed. With the setting false and
    // the switch just turned on, true and false differ and the update below runs; for other
    // changes they agree and filtering here is enough.
    if (onlyEnabled == container().read(appSettings).onlyEnabledMods) {
        publish(filtered(state()));
        filters_->maybePersist(groupId, *container().read(filterGroupPersistenceProvider));
        return;
    }
    // The shared switch: the setting selects the other list, and the controller builds again.
    container().notifier(appSettings).updateUnawaited([onlyEnabled](const Settings& settings) {
        Settings next = settings;
        next.onlyEnabledMods = onlyEnabled;
        return next;
    });
}

// Sets the chips of the mod group from outside. The id must match the one given in createFilters,
// and a build must have run, since filters_ is made there.
void ShipsPageController::setChipSelections(const ChipSelections& selections) {
    filters_->setChipSelections(QStringLiteral("mod"), selections);
    publish(filtered(state()));
}

QList<SearchFieldMeta> ShipsPageController::searchFieldsMeta() const {
    QList<SearchFieldMeta> metas;
    // Taken from all ships and not the filtered ones, so suggestions do not shrink as the user
    // narrows the list. The copy shares its data and serves every field.
    const QList<Ship> items = state().allShips;
    metas.reserve(searchFields_.size());
    for (const SearchField<Ship>& field : searchFields_) metas.append(field.toMeta(items));
    return metas;
}

// Answers from the shared setting and not from the field, which can be ahead of it until the
// update has gone through.
bool ShipsPageController::showEnabled() const { return container().read(appSettings).onlyEnabledMods; }
// Before the first build the field does not exist yet, and the answer is then false.
bool ShipsPageController::showModuleShips() const { return showModuleShipsField_ && showModuleShipsField_->value(); }
SpoilerLevel ShipsPageController::spoilerLevel() const {
    // Without the field, before the first build, the strictest level is reported, so a caller
    // asking early reveals nothing.
    return spoilerField_ ? spoilerField_->value() : SpoilerLevel::showNone;
}

const NotifierProvider<ShipsPageController> shipsPageControllerProvider(QStringLiteral("shipsPageControllerProvider"));
