/*
 * Holds the logic of the weapons page: the search fields, the filter groups and the controller
 * that turns the merged list into the state shown. build() gathers the watched inputs, redoes the
 * per-list work when the list has changed, and filters. User actions copy the current state,
 * change it, filter again where the result depends on the change, and publish. `previous_` carries
 * the query and the page switches from one build to the next, so each path that sets the state
 * must update it as well. The switch for enabled mods mirrors a shared app setting, and changing
 * it goes through that setting and a new build.
 */
#include "weapon_viewer/weapons_page_controller.h"

#include "descriptions/descriptions_manager.h"
#include "halyx/settings/app_locale_provider.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "utils/background_pool.h"
#include "utils/string_utils.h"
#include "widgets/filter_engine/filter_group_persistence.h"
#include "widgets/filter_engine/viewer_filter_pipeline.h"

#include <QSet>
#include <QtConcurrent>

#include <algorithm>

namespace {

// The chip value for weapons without a mod. It stays the same in all languages, since the display
// name and the sort order of the "mod" group compare against it; just the label shown is
// translated.
const QString& vanillaChip() {
    static const QString vanilla = QStringLiteral("Vanilla");
    return vanilla;
}

QString weaponChipMod(const Weapon& weapon) { return weaponModName(weapon).value_or(vanillaChip()); }

std::optional<double> wholeAsNumber(const std::optional<qint64>& value) {
    return value ? std::optional<double>(double(*value)) : std::nullopt;
}

// The entries come in the set's own iteration order, without the empty text. An empty set gives an
// empty list, not none.
std::optional<QStringList> sortedSet(const QSet<QString>& set) {
    QStringList list(set.cbegin(), set.cend());
    list.removeAll(QString());
    return list;
}

bool compareByNumber(double number, DslOperator op, double wanted) {
    switch (op) {
    case DslOperator::equals: return number == wanted;
    case DslOperator::greaterThan: return number > wanted;
    case DslOperator::lessThan: return number < wanted;
    case DslOperator::greaterThanOrEqual: return number >= wanted;
    case DslOperator::lessThanOrEqual: return number <= wanted;
    }
    // Reached just for an operator value outside the cases above; it matches nothing.
    return false;
}

// Built by hand rather than with the numeric helper because "none" has to work as a value beside
// the numbers.
SearchField<Weapon> ammoField() {
    SearchField<Weapon> field;
    field.key = QStringLiteral("ammo");
    field.description = appText("weapons.search.ammo"_msg);
    field.isNumeric = true;
    field.valueSuggestions = [](const QList<Weapon>&) { return QStringList{QStringLiteral("none")}; };
    field.matcher = [](const Weapon& weapon, DslOperator op, const QString& value) {
        if (value.toLower() == QLatin1String("none")) {
            // "none" has a meaning for equality alone, where it finds weapons with no ammunition
            // value and those with 0. With an operator such as "greater than" it matches nothing.
            return op == DslOperator::equals && (!weapon.ammo || *weapon.ammo == 0);
        }
        bool ok = false;
        // Text that is no number leaves `ok` false and matches nothing. A weapon without an
        // ammunition value is compared as 0, so "less than 10" finds it as well.
        const double wanted = value.toDouble(&ok);
        // Unlimited ammunition counts as none at all.
        return ok && compareByNumber(weapon.ammo.value_or(0.0), op, wanted);
    };
    return field;
}

SearchField<Weapon> modField() {
    SearchField<Weapon> field;
    field.key = QStringLiteral("mod");
    field.description = appText("weapons.search.mod"_msg);
    field.valueSuggestions = [](const QList<Weapon>& weapons) {
        QSet<QString> names;
        for (const Weapon& weapon : weapons) {
            // Weapons without a mod add no suggestion. The set removes repeats, and the sort below
            // gives an order that does not depend on hashing.
            if (const auto name = weaponModName(weapon)) names.insert(*name);
        }
        QStringList sorted(names.cbegin(), names.cend());
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    };
    field.matcher = [](const Weapon& weapon, DslOperator op, const QString& value) {
        if (op != DslOperator::equals) return false;
        // Equality here means "contains", without regard to case: "lib" finds a mod named
        // "GraphicsLib". A weapon without a mod has the empty name, which just an empty value
        // matches.
        return weaponModName(weapon).value_or(QString()).toLower().contains(value.toLower());
    };
    return field;
}

// Awaited so that a failed write of the settings file is logged, not lost.
QCoro::Task<> storeWeaponsPageSwitches(ProviderContainer& container, WeaponsPageStatePersisted persisted) {
    // A local of the coroutine, so it lasts across the co_await until the write has ended.
    const ProviderComputationHold hold = container.holdWhileRunning();
    try {
        // The switches are taken and captured by value, because the coroutine can still be running
        // after toggle() has returned. They are merged into the settings passed to the callback,
        // so the result rests on the settings as they are when the update runs.
        auto updating = container.notifier(appSettings).update([persisted](const Settings& settings) {
            Settings next = settings;
            next.weaponsPageState = mergedViewerPageSwitches(settings.weaponsPageState, persisted.toJson());
            return next;
        });
        co_await updating;
    } catch (...) {
        // toggle() drops the returned task, so nobody further up could handle the exception.
        Fimber::w(QStringLiteral("Saving the weapons page switches failed."), std::current_exception());
    }
}

}  // namespace

// Builds the fields in the order in which searchFieldsMeta() lists them. Keys must be unique:
// createFilters() also puts the fields in a map by key, where a second field of the same key would
// take the first one's place. The descriptions are looked up during this call and are therefore in
// the language of that moment.
QList<SearchField<Weapon>> weaponSearchFields() {
    using Field = SearchField<Weapon>;
    using Text = std::function<std::optional<QString>(const Weapon&)>;
    using Number = std::function<std::optional<double>(const Weapon&)>;
    QList<Field> fields;
    const auto text = [&](const char* key, MessageId description, const Text& read) {
        fields.append(Field::string(QString::fromLatin1(key), appText(description), read));
    };
    const auto number = [&](const char* key, MessageId description, const Number& read) {
        fields.append(Field::numeric(QString::fromLatin1(key), appText(description), read));
    };
    // Takes a pointer to one of the Weapon methods that return a set, so that one helper serves
    // both hints and tags.
    const auto set = [&](const char* key, MessageId description, const QSet<QString>& (Weapon::*read)() const) {
        fields.append(Field::multiValue(QString::fromLatin1(key), appText(description),
                                        [read](const Weapon& w) { return sortedSet((w.*read)()); }));
    };
    text("tracking", "weapons.search.tracking"_msg, [](const Weapon& w) { return w.trackingStr; });
    fields.append(ammoField());
    text("type", "weapons.search.type"_msg, [](const Weapon& w) { return w.weaponType; });
    text("size", "weapons.search.size"_msg, [](const Weapon& w) { return w.size; });
    text("damage", "weapons.search.damage"_msg, [](const Weapon& w) { return w.damageType; });
    number("range", "weapons.search.range"_msg, [](const Weapon& w) { return w.range; });
    number("op", "weapons.search.op"_msg, [](const Weapon& w) { return wholeAsNumber(w.ops); });
    number("dps", "weapons.search.dps"_msg, [](const Weapon& w) { return w.damagePerSecond; });
    set("hint", "weapons.search.hint"_msg, &Weapon::hintsAsSet);
    set("tag", "weapons.search.tag"_msg, &Weapon::tagsAsSet);
    fields.append(modField());
    number("dpshot", "weapons.search.dpshot"_msg, [](const Weapon& w) { return w.damagePerShot; });
    number("emp", "weapons.search.emp"_msg, [](const Weapon& w) { return w.emp; });
    number("energy", "weapons.search.energy"_msg, [](const Weapon& w) { return w.energyPerShot; });
    number("eps", "weapons.search.eps"_msg, [](const Weapon& w) { return w.energyPerSecond; });
    number("chargeup", "weapons.search.chargeup"_msg, [](const Weapon& w) { return w.chargeup; });
    number("chargedown", "weapons.search.chargedown"_msg, [](const Weapon& w) { return w.chargedown; });
    number("burst", "weapons.search.burst"_msg, [](const Weapon& w) { return w.burstSize; });
    number("burstdelay", "weapons.search.burstdelay"_msg, [](const Weapon& w) { return w.burstDelay; });
    number("barrels", "weapons.search.barrels"_msg,
           [](const Weapon& w) { return std::optional<double>(w.barrelCount()); });
    number("turnrate", "weapons.search.turnrate"_msg, [](const Weapon& w) { return w.turnRate; });
    number("speed", "weapons.search.speed"_msg, [](const Weapon& w) { return w.projSpeed; });
    number("beamspeed", "weapons.search.beamspeed"_msg, [](const Weapon& w) { return w.beamSpeed; });
    number("launchspeed", "weapons.search.launchspeed"_msg, [](const Weapon& w) { return w.launchSpeed; });
    number("flighttime", "weapons.search.flighttime"_msg, [](const Weapon& w) { return w.flightTime; });
    number("projhp", "weapons.search.projhp"_msg, [](const Weapon& w) { return w.projHitpoints; });
    number("ammosec", "weapons.search.ammosec"_msg, [](const Weapon& w) { return w.ammoPerSec; });
    number("reload", "weapons.search.reload"_msg, [](const Weapon& w) { return w.reloadSize; });
    number("impact", "weapons.search.impact"_msg, [](const Weapon& w) { return w.impact; });
    number("autofire", "weapons.search.autofire"_msg, [](const Weapon& w) { return w.autofireAccBonus; });
    number("spread", "weapons.search.spread"_msg, [](const Weapon& w) { return w.maxSpread; });
    number("minspread", "weapons.search.minspread"_msg, [](const Weapon& w) { return w.minSpread; });
    number("spreadshot", "weapons.search.spreadshot"_msg, [](const Weapon& w) { return w.spreadPerShot; });
    number("effectivedps", "weapons.search.effectivedps"_msg, [](const Weapon& w) { return w.effectiveDps(); });
    number("sustaineddps", "weapons.search.sustaineddps"_msg, [](const Weapon& w) { return w.sustainedDps(); });
    number("burstdamage", "weapons.search.burstdamage"_msg, [](const Weapon& w) { return w.burstDamage(); });
    number("refire", "weapons.search.refire"_msg, [](const Weapon& w) { return w.refireDelay(); });
    number("fluxperdamage", "weapons.search.fluxperdamage"_msg, [](const Weapon& w) { return w.fluxPerDamage(); });
    number("fluxpersec", "weapons.search.fluxpersec"_msg, [](const Weapon& w) { return w.fluxPerSecond(); });
    number("sustainedflux", "weapons.search.sustainedflux"_msg,
           [](const Weapon& w) { return w.sustainedFluxPerSecond(); });
    number("empburst", "weapons.search.empburst"_msg, [](const Weapon& w) { return w.empPerActivation(); });
    text("specclass", "weapons.search.specclass"_msg, [](const Weapon& w) { return w.specClass; });
    // The override wins where there is one. A weapon of type ENERGY with the override HYBRID has
    // the mount HYBRID here, while the "type" field still reads ENERGY.
    text("mount", "weapons.search.mount"_msg,
         [](const Weapon& w) { return w.mountTypeOverride ? w.mountTypeOverride : w.weaponType; });
    text("manufacturer", "weapons.search.manufacturer"_msg, [](const Weapon& w) { return w.techManufacturer; });
    text("role", "weapons.search.role"_msg, [](const Weapon& w) { return w.primaryRoleStr; });
    text("group", "weapons.search.group"_msg, [](const Weapon& w) { return w.groupTag; });
    number("tier", "weapons.search.tier"_msg, [](const Weapon& w) { return wholeAsNumber(w.tier); });
    number("rarity", "weapons.search.rarity"_msg, [](const Weapon& w) { return w.rarity; });
    number("cost", "weapons.search.cost"_msg, [](const Weapon& w) { return w.baseValue; });
    return fields;
}

WeaponsPageStatePersisted WeaponsPageStatePersisted::fromJson(const std::optional<Json>& json) {
    WeaponsPageStatePersisted persisted;
    // Settings without a stored object give the default switches.
    if (!json || !json->is_object()) return persisted;
    const auto flag = [&](const char* key) {
        const auto found = json->find(key);
        // The type is checked before get<bool>(), which throws on a value that is no boolean. An
        // absent key or another type reads as false.
        return found != json->end() && found->is_boolean() && found->get<bool>();
    };
    persisted.splitPane = flag("splitPane");
    persisted.useContainFit = flag("useContainFit");
    persisted.showFilters = flag("showFilters");
    persisted.alwaysShowGlow = flag("alwaysShowGlow");
    persisted.advancedFilters = flag("advancedFilters");
    return persisted;
}

// The keys must stay the same as those read in fromJson(); a switch written under another name
// would not be restored.
Json WeaponsPageStatePersisted::toJson() const {
    Json json = Json::object();
    json["splitPane"] = splitPane;
    json["useContainFit"] = useContainFit;
    json["showFilters"] = showFilters;
    json["alwaysShowGlow"] = alwaysShowGlow;
    json["advancedFilters"] = advancedFilters;
    return json;
}

// Any level other than showAllSpoilers holds back the weapons tagged "codex_unlockable".
bool weaponMatchesSpoilerLevel(const Weapon& weapon, WeaponSpoilerLevel level) {
    return level == WeaponSpoilerLevel::showAllSpoilers ||
           !weapon.tagsAsSet().contains(QStringLiteral("codex_unlockable"));
}

std::optional<QString> weaponModName(const Weapon& weapon) {
    const auto& variant = weapon.modVariant();
    if (!variant) return std::nullopt;
    // A mod without a name goes by its id, so none is returned just for a weapon without a mod
    // variant.
    return variant->modInfo.name ? *variant->modInfo.name : variant->modInfo.id;
}

WeaponsPageInputs watchAppWeaponsPageInputs(Ref& ref) {
    // Only so the page builds again when descriptions arrive.
    ref.watch(descriptionsNotifierProvider);
    WeaponsPageInputs inputs;
    // Read first because it is the key for the list below: when the setting flips, the next run
    // watches the other list.
    inputs.onlyEnabled = ref.watch(onlyEnabledModsProvider);
    // While the list has no value, `inputs.weapons` stays unset, and build() treats that as an
    // empty list.
    if (const WeaponList* list = ref.watch(weaponListNotifierProvider(inputs.onlyEnabled)).valueOrNull()) {
        inputs.weapons = *list;
    }
    inputs.mods = ref.watch(ModState::mods);
    inputs.isLoading = ref.watch(isLoadingWeaponsList);
    return inputs;
}

WeaponsPageController::WeaponsPageController(WeaponsPageInputsWatcher inputs) : inputs_(std::move(inputs)) {}

// Creates the fields, groups and search fields with labels in the current language; build() has
// makeFiltersInLanguage() call it. The order matters: the three page fields go into the "general"
// group, the groups go into `filters_`, and the stored selections can be loaded just after that.
void WeaponsPageController::createFilters(Ref& ref) {
    // The matcher lets all weapons through because the real test needs the mods' state, which a
    // field cannot see; filtered() applies it in its page rule. The pointer is shared between the
    // group and the controller, so the rule reads the value that the user sets in the group.
    showEnabledField_ = std::make_shared<BoolField<Weapon>>(
        QStringLiteral("showEnabled"), appText("weapons.filter.showEnabled"_msg), [](const Weapon&) { return true; },
        BoolField<Weapon>::Options{.tooltip = appText("weapons.filter.showEnabledTooltip"_msg)});
    // The initial value differs from the default: the switch starts off, and the page rule then
    // drops hidden weapons. As above, the matcher itself rejects nothing.
    showHiddenField_ = std::make_shared<BoolField<Weapon>>(
        QStringLiteral("showHidden"), appText("weapons.filter.showHidden"_msg), [](const Weapon&) { return true; },
        BoolField<Weapon>::Options{
            .tooltip = appText("weapons.filter.showHiddenTooltip"_msg), .defaultValue = true, .initialValue = false});
    // The inactive value is the level at which weaponMatchesSpoilerLevel() lets all weapons pass.
    // The matcher here is a pass-through too, with the level applied in filtered().
    spoilerField_ =
        std::make_shared<EnumField<Weapon, WeaponSpoilerLevel>>(EnumField<Weapon, WeaponSpoilerLevel>::Parts{
            .defaultValue = WeaponSpoilerLevel::noSpoilers,
            .inactiveValue = WeaponSpoilerLevel::showAllSpoilers,
            .label = appText("weapons.filter.spoilers"_msg),
            .options = {WeaponSpoilerLevel::noSpoilers, WeaponSpoilerLevel::showAllSpoilers},
            .matcher = [](const Weapon&, WeaponSpoilerLevel) { return true; },
            .optionLabel =
                [](WeaponSpoilerLevel level) {
                    return level == WeaponSpoilerLevel::noSpoilers ? appText("weapons.filter.noSpoilers"_msg)
                                                                   : appText("weapons.filter.showAllSpoilers"_msg);
                },
            .optionTooltip = [](WeaponSpoilerLevel level) -> std::optional<QString> {
                return level == WeaponSpoilerLevel::noSpoilers ? appText("weapons.filter.noSpoilersTooltip"_msg)
                                                               : appText("weapons.filter.showAllSpoilersTooltip"_msg);
            },
            .optionIcon = {}});
    using Chips = ChipFilterGroup<Weapon>;
    using Range = RangeFilterGroup<Weapon>;
    // Ordered by their labels.
    const Chips::Options titled{.displayNameGetter = [](const QString& value) { return toTitleCase(value); }};
    QList<std::shared_ptr<FilterGroup<Weapon>>> groups;
    groups.append(std::make_shared<CompositeFilterGroup<Weapon>>(
        QStringLiteral("general"), appText("weapons.filter.general"_msg),
        QList<std::shared_ptr<FilterField<Weapon>>>{showEnabledField_, showHiddenField_, spoilerField_}));
    groups.append(std::make_shared<Chips>(
        QStringLiteral("weaponType"), appText("weapons.filter.weaponType"_msg),
        [](const Weapon& w) { return w.weaponType.value_or(QString()); }, titled));
    groups.append(std::make_shared<Chips>(
        QStringLiteral("size"), appText("weapons.filter.size"_msg),
        [](const Weapon& w) { return w.size.value_or(QString()); }, titled));
    // A weapon can have several hints, so this group copies the shared options and adds a getter
    // for all of them. The copy keeps that getter out of the other groups that use `titled`.
    Chips::Options hints = titled;
    // Both calls must return the same set object, since the iterators of one range may not come
    // from two containers. hintsAsSet() returns a reference, which makes this hold.
    hints.valuesGetter = [](const Weapon& w) { return QStringList(w.hintsAsSet().cbegin(), w.hintsAsSet().cend()); };
    groups.append(std::make_shared<Chips>(
        QStringLiteral("hint"), appText("weapons.filter.hint"_msg),
        [](const Weapon& w) { return w.hints.value_or(QString()); }, hints));
    // setChipSelections() finds this group by the id "mod", so the two must change together.
    groups.append(std::make_shared<Chips>(QStringLiteral("mod"), appText("weapons.filter.mod"_msg), weaponChipMod,
                                          Chips::Options{.displayNameGetter =
                                                             [](const QString& value) {
                                                                 return value == vanillaChip()
                                                                            ? appText("weapons.filter.vanilla"_msg)
                                                                            : value;
                                                             },
                                                         .sortComparator =
                                                             [](const QString& a, const QString& b) {
                                                                 // The core's chip goes before all mods and the rest
                                                                 // follow by code units: "Beta", "Vanilla", "Alpha"
                                                                 // become "Vanilla", "Alpha", "Beta". Two equal
                                                                 // values give false, as a sort comparator must.
                                                                 if ((a == vanillaChip()) != (b == vanillaChip()))
                                                                     return a == vanillaChip();
                                                                 return a < b;
                                                             },
                                                         .collapsedByDefault = true}));
    // Without the title-case getter of the other groups, so manufacturers keep the spelling of the
    // data.
    groups.append(std::make_shared<Chips>(
        QStringLiteral("techManufacturer"), appText("weapons.filter.techManufacturer"_msg),
        [](const Weapon& w) { return w.techManufacturer.value_or(QString()); },
        Chips::Options{.collapsedByDefault = true}));
    groups.append(std::make_shared<Range>(QStringLiteral("rangeDamage"), appText("weapons.filter.rangeDamage"_msg),
                                          [](const Weapon& w) { return w.damagePerShot; }));
    groups.append(std::make_shared<Range>(QStringLiteral("rangeDps"), appText("weapons.filter.rangeDps"_msg),
                                          [](const Weapon& w) { return w.damagePerSecond; }));
    groups.append(std::make_shared<Range>(QStringLiteral("rangeOps"), appText("weapons.filter.rangeOps"_msg),
                                          [](const Weapon& w) { return wholeAsNumber(w.ops); }));
    groups.append(std::make_shared<Range>(QStringLiteral("rangeRange"), appText("weapons.filter.rangeRange"_msg),
                                          [](const Weapon& w) { return w.range; }));
    groups.append(std::make_shared<Range>(QStringLiteral("rangeFluxPerSecond"),
                                          appText("weapons.filter.rangeFluxPerSecond"_msg),
                                          [](const Weapon& w) { return w.fluxPerSecond(); }));
    groups.append(std::make_shared<Range>(QStringLiteral("rangeTurnRate"), appText("weapons.filter.rangeTurnRate"_msg),
                                          [](const Weapon& w) { return w.turnRate; }));
    groups.append(std::make_shared<Range>(QStringLiteral("rangeAmmo"), appText("weapons.filter.rangeAmmo"_msg),
                                          [](const Weapon& w) { return w.ammo; }));
    filters_ = std::make_unique<FilterScopeController<Weapon>>(
        std::move(groups), FilterScope{QStringLiteral("weapons"), QStringLiteral("main")});
    // This may also set the enabled-mods field from what was stored; build() then overwrites it
    // with the shared setting.
    filters_->loadPersisted(*ref.read(filterGroupPersistenceProvider));
    searchFields_ = weaponSearchFields();
    // insert() replaces an entry of the same key, so a second run in another language leaves no
    // field with an old description in the map.
    for (const SearchField<Weapon>& field : searchFields_) searchFieldsByKey_.insert(field.key, field);
}

WeaponsPageState WeaponsPageController::build(Ref& ref) {
    // Comes first because the lines below use `filters_` and the three page fields, which are null
    // until createFilters() has run.
    makeFiltersInLanguage(
        ref.watch(appliedLanguageProvider), filtersLanguage_, filters_, [&] { createFilters(ref); }, showEnabledField_,
        showHiddenField_, spoilerField_);
    // Read, not watched: the stored switches just seed the first state, and a write by toggle()
    // does not cause a new build through this line.
    const std::optional<Json> stored = ref.read(appSettings).weaponsPageState;
    WeaponsPageInputs inputs = inputs_(ref);
    // The shared setting decides, whatever the field held before. onGroupChanged() relies on the
    // two being equal after a build to notice that the user has flipped the switch.
    showEnabledField_->setValue(inputs.onlyEnabled);
    mods_ = std::move(inputs.mods);
    const QList<Weapon> list = inputs.weapons ? *inputs.weapons : QList<Weapon>();
    filters_->applyPendingChipMerge(list);
    // `hasBuilt_` makes the first build count as a change even when there is no list yet, as
    // `lastList_` is unset then too.
    const bool changed = !hasBuilt_ || inputs.weapons != lastList_;
    hasBuilt_ = true;
    lastList_ = inputs.weapons;
    if (changed) {
        // Its figures and its hint and tag sets first: the ranges, the rules and the grid read
        // them.
        forEachViewerPosition(list.size(), [&list](qsizetype position) {
            const Weapon& w = list.at(position);
            w.derivedStats();
            w.isHidden();
            w.tagsAsSet();
        });
        filters_->updateRanges(list);
        // The texts may come later than this build. The callback in indexList() then takes them
        // over and publishes the state again.
        indexList(list);
    }

    // The previous state keeps the query and the switches across builds. The stored switches are
    // used just when there is none, which is the first build.
    WeaponsPageState state =
        previous_.value_or(WeaponsPageState{.persisted = WeaponsPageStatePersisted::fromJson(stored)});
    state.allWeapons = list;
    state.weaponSearchIndices = search_.texts();
    state.isLoading = inputs.isLoading;
    // Filtering is skipped when three things hold: the list is the same, there is a previous state
    // to take the result from, and the enabled-mods switch is off. With the switch on, the result
    // also depends on which mods are enabled, and that can change while the list stays the same. A
    // build caused just by the loading flag thus reuses the old result when the switch is off.
    if (!(!changed && previous_ && !showEnabledField_->value())) state = filtered(std::move(state));
    previous_ = state;
    return state;
}

// Takes the state by value and returns it with a new filter result; the caller has to publish it.
// Its weapons, query and search texts must be set beforehand, since the pass reads them from the
// state and not from the members.
WeaponsPageState WeaponsPageController::filtered(WeaponsPageState state) {
    // This pass runs the current query too.
    search_.supersede();
    const bool onlyEnabled = showEnabledField_->value();
    const bool showHidden = showHiddenField_->value();
    const WeaponSpoilerLevel spoilers = spoilerField_->value();
    // Looked up once per weapon below, so the mods are put in a hash first instead of being
    // searched each time.
    QHash<QString, bool> enabledMods;
    for (const Mod& mod : mods_) enabledMods.insert(mod.id(), mod.isEnabledOnUi());
    const auto pageRule = [&](const Weapon& weapon) {
        // A weapon without a mod variant passes this test, as there is no mod that could be
        // disabled. A mod that is not in the map counts as disabled.
        if (onlyEnabled && weapon.modVariant() && !enabledMods.value(weapon.modVariant()->modInfo.id, false)) {
            return false;
        }
        if (!showHidden && weapon.isHidden()) return false;
        return weaponMatchesSpoilerLevel(weapon, spoilers);
    };
    const ViewerFilterPositions positions = runViewerFilterPositions<Weapon>(
        state.allWeapons, *filters_, pageRule, state.currentSearchQuery, searchFieldsByKey_, state.weaponSearchIndices,
        [](const Weapon& w) { return w.id; });
    // The positions count into `state.allWeapons`, so they are valid just for the list they were
    // computed from.
    picks_.takeFiltered(state, positions);
    return state;
}

void WeaponsPageController::publish(WeaponsPageState next) {
    // Needs the old state, so it has to run before setState() replaces it.
    picks_.releaseReplaced(state(), next);
    // Copied before the move below. If this were left out, the next build() would start from an
    // older state and bring back an old query or switch.
    previous_ = next;
    setState(std::move(next));
}

void WeaponsPageController::publishFiltered() {
    WeaponsPageState next = filtered(state());
    publish(std::move(next));
}

void WeaponsPageController::indexList(const QList<Weapon>& list) {
    search_.index(container(), lifetimeToken(), list, [this] {
        // Takes the state as it is when the texts are ready, not as it was when indexing began, so
        // a query typed in between is kept.
        WeaponsPageState next = state();
        next.weaponSearchIndices = search_.texts();
        // Only a query reads the texts.
        if (!next.currentSearchQuery.trimmed().isEmpty()) next = filtered(std::move(next));
        publish(std::move(next));
    });
}

void WeaponsPageController::updateSearchQuery(const QString& text) {
    // Without a change there is nothing to filter or publish.
    if (text == state().currentSearchQuery) return;
    WeaponsPageState next = state();
    next.currentSearchQuery = text;
    if (picks_.searchesInBackground(next)) {
        // The current state is passed as a function because it can move on while the search runs.
        // The result comes back through publish(), just as on the direct path below.
        picks_.searchInBackground(
            search_, container(), lifetimeToken(), *filters_, searchFieldsByKey_, std::move(next),
            [this] { return state(); }, [this](WeaponsPageState shown) { publish(std::move(shown)); });
        return;
    }
    next = filtered(std::move(next));
    publish(std::move(next));
}

void WeaponsPageController::submitSearchQuery() {
    const QString query = state().currentSearchQuery;
    // A blank query is not worth a place in the history.
    if (query.trimmed().isEmpty()) return;
    // The query is captured by value, since the update is not awaited and the callback may run
    // after this method has returned. The new history is built from the settings handed to the
    // callback.
    container().notifier(appSettings).updateUnawaited([query](const Settings& settings) {
        Settings next = settings;
        next.weaponsSearchHistory = searchHistoryWith(settings.weaponsSearchHistory, query);
        return next;
    });
}

// Flips one switch, shows it at once and then stores it. No filtering is needed, because
// filtered() does not read these switches.
void WeaponsPageController::toggle(bool WeaponsPageStatePersisted::*member) {
    WeaponsPageState next = state();
    next.persisted.*member = !(next.persisted.*member);
    previous_ = next;
    // Copied out first, as the move below leaves `next` without a value to rely on.
    const WeaponsPageStatePersisted persisted = next.persisted;
    setState(std::move(next));
    storeWeaponsPageSwitches(container(), persisted);
}

void WeaponsPageController::toggleSplitPane() { toggle(&WeaponsPageStatePersisted::splitPane); }
void WeaponsPageController::toggleUseContainFit() { toggle(&WeaponsPageStatePersisted::useContainFit); }
void WeaponsPageController::toggleShowFilters() { toggle(&WeaponsPageStatePersisted::showFilters); }
void WeaponsPageController::toggleAlwaysShowGlow() { toggle(&WeaponsPageStatePersisted::alwaysShowGlow); }

void WeaponsPageController::setAdvancedMode(bool on) {
    // toggle() can just flip, so this check is what turns the flip into setting a given value;
    // asking for the current mode does nothing.
    if (state().persisted.advancedFilters == on) return;
    toggle(&WeaponsPageStatePersisted::advancedFilters);
}

void WeaponsPageController::clearAllFilters() {
    filters_->clearAll();
    // The switch shows the shared setting, which clearing the page's filters leaves alone.
    showEnabledField_->setValue(container().read(appSettings).onlyEnabledMods);
    publishFiltered();
}

// Tells the shared enabled-mods switch from the page's own filters by comparing its field with the
// setting. While the two agree, some other filter has changed, and the page filters and stores
// that group itself. When they differ, the user has flipped the switch, and neither step is done
// here.
void WeaponsPageController::onGroupChanged(const QString& groupId) {
    const bool onlyEnabled = showEnabledField_->value();
    if (onlyEnabled == container().read(appSettings).onlyEnabledMods) {
        publishFiltered();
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

void WeaponsPageController::setChipSelections(const ChipSelections& selections) {
    // The id must match that of the mod group made in createFilters().
    filters_->setChipSelections(QStringLiteral("mod"), selections);
    publishFiltered();
}

// Answers from the setting rather than the field, so it also works before the first build has made
// the fields.
bool WeaponsPageController::showEnabled() const { return container().read(appSettings).onlyEnabledMods; }
// Before the first build there is no field, and hidden weapons count as not shown.
bool WeaponsPageController::showHidden() const { return showHiddenField_ && showHiddenField_->value(); }
WeaponSpoilerLevel WeaponsPageController::weaponSpoilerLevel() const {
    // Before the first build the stricter level is given.
    return spoilerField_ ? spoilerField_->value() : WeaponSpoilerLevel::noSpoilers;
}

QList<SearchFieldMeta> WeaponsPageController::searchFieldsMeta() const {
    QList<SearchFieldMeta> metas;
    // The whole list and not the filtered one, so the suggestions do not shrink as the user
    // narrows the view.
    const QList<Weapon> items = state().allWeapons;
    for (const SearchField<Weapon>& field : searchFields_) metas.append(field.toMeta(items));
    return metas;
}

const NotifierProvider<WeaponsPageController> weaponsPageControllerProvider(
    QStringLiteral("weaponsPageControllerProvider"));
