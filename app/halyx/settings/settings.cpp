/*
 * Reads, writes, merges, prints and hashes the app's settings record, all by walking the one field
 * list in SettingsFields. Each entry there ties a JSON key to a member and a codec, and the codec
 * decides what a bad or partial stored value costs. Reading starts from a default Settings and
 * overwrites what it can, so a failing field keeps its default while the others load. The same
 * pass notes the keys whose stored content would not survive being written back. The
 * settings_defaults functions supply the nested objects that the codecs use to fill gaps.
 */
#include "halyx/settings/settings.h"

#include "models/record_hooks.h"
#include "utils/json/record_mapping.h"
#include "utils/logging.h"
#include "widgets/filter_engine/filter_scope.h"

#include <QByteArray>

#include <set>
#include <string>
#include <string_view>

// ---- Defaults of the nested records ---------------------------------------------------------

namespace settings_defaults {

// Without a group key the grouping setting stays as OxleGridState itself starts out. An absent
// sort key is passed on as absent.
OxleGridState gridState(const std::optional<QString>& sortedColumnKey, const std::optional<QString>& groupedByKey) {
    OxleGridState state;
    state.sortedColumnKey = sortedColumnKey;
    if (groupedByKey) state.groupingSetting = GroupingSetting{.currentGroupedByKey = *groupedByKey};
    return state;
}

// The order of the keys matters, since withDefaults() lists known fields in this order. A null
// here still makes the key a known one: it appears in the filled object as null.
Json themeModifiers() {
    Json modifiers = Json::object();
    modifiers["appIconOverride"] = "defaultIcon";
    modifiers["appNameOverride"] = "defaultName";
    modifiers["launchButtonOverride"] = "defaultStyle";
    modifiers["enableGlitter"] = nullptr;
    modifiers["glitterLocations"] = Json::array({"sidebar", "toolbar", "tooltip"});
    modifiers["glitterThemeKey"] = nullptr;
    modifiers["backgroundStyle"] = "motes";
    modifiers["font"] = "roboto";
    return modifiers;
}

Json launchSettings() { return Json::object(); }

Json shipBlueprintViewState() {
    Json state = Json::object();
    state["showModules"] = true;
    state["showBounds"] = false;
    state["showMounts"] = true;
    state["showArcs"] = true;
    state["showWeapons"] = true;
    state["showDecorativeWeapons"] = true;
    state["showEngineGlow"] = true;
    state["showShield"] = true;
    state["animateShields"] = true;
    state["animateEngines"] = true;
    state["background"] = "background2";
    return state;
}

// The list is built once and returned by reference, which stays valid for the life of the program.
// Its order becomes the order of enabledParserIds in the default configuration.
const QStringList& referencedAssetsParserIds() {
    static const QStringList ids{
        QStringLiteral("ships"),        QStringLiteral("weapons"),           QStringLiteral("factions"),
        QStringLiteral("portraits"),    QStringLiteral("settings-graphics"), QStringLiteral("data-config-json"),
        QStringLiteral("data-csv"),     QStringLiteral("graphicslib"),       QStringLiteral("jar-strings"),
        QStringLiteral("java-sources"), QStringLiteral("frame-animations"),  QStringLiteral("phase-glows"),
    };
    return ids;
}

Json referencedAssetsSelectorConfig() {
    Json ids = Json::array();
    for (const QString& id : referencedAssetsParserIds()) ids.push_back(toStd(id));
    Json config = Json::object();
    config["enabledParserIds"] = ids;
    config["suppressUnreferenced"] = false;
    return config;
}

}  // namespace settings_defaults

namespace {

// ---- Nested records: their owners' defaults for fields a stored object leaves out -----------

// The stored object with every field of `defaults` that it lacks (or holds as null) filled in,
// known fields first in the owner's order, then the stored fields the owner does not list.
Json withDefaults(const Json& stored, const Json& defaults) {
    // Filling works on the top level alone; a nested object that is present is taken whole. With
    // the theme defaults, a stored {"font": null, "x": 1} yields the eight known fields, font
    // being "roboto" again, followed by x. Keeping x means that rewriting the settings does not
    // lose a field this code does not know.
    Json result = Json::object();
    for (const auto& [key, fallback] : defaults.items()) {
        const auto found = stored.find(key);
        result[key] = (found != stored.end() && !found->is_null()) ? *found : fallback;
    }
    for (const auto& [key, value] : stored.items()) {
        if (!defaults.contains(key)) result[key] = value;
    }
    return result;
}

// Taken from a default-constructed group, so the defaults follow that type without a second list
// to maintain. They are built on first use, which avoids depending on the order in which static
// objects are set up.
const Json& ownerFilterGroupDefaults() {
    static const Json defaults = toJson(PersistedFilterGroup{});
    return defaults;
}

// Whether `written` still holds every member that `stored` held, in objects at any level.
bool keepsEveryMember(const Json& stored, const Json& written) {
    if (!stored.is_object()) return true;
    if (!written.is_object()) return false;
    for (const auto& [key, value] : stored.items()) {
        const auto found = written.find(key);
        if (found == written.end() || !keepsEveryMember(value, *found)) return false;
    }
    return true;
}

// ---- The settings' own codecs (the shared ones and their contract: utils/json/record_mapping.h) --
// A value a codec writes as null is left out of the settings file.

// A folder is its path text; a stored value that is no text is no folder (not a failure).
using FolderCodec = HookCodec<DirectoryHook, std::optional<QString>>;

// A name that belongs to no member is a failure and not a silent default. The settings reader then
// keeps the field's default, logs the reason and lists the key among the dropped ones.
template <class E>
struct EnumCodec {
    static E read(const JsonRecordReader& reader, const char* key) {
        const Json& raw = reader.value(key);
        if (const auto member = tryDecodeEnum<E>(raw)) return *member;
        reader.fail(key, jsonTextForm(raw) + QStringLiteral(" names no member of ") +
                             QString::fromLatin1(EnumTable<E>::typeName));
    }
    static Json write(E value) { return encodeEnum(value); }
    static QString text(E value) { return enumText(value); }
};

// A grid layout that cannot be read costs that grid's layout only (the field keeps its default).
using GridStateCodec = RecordCodec<OxleGridState>;

// The defaults come in as a function and are asked for at each read, so no JSON object has to
// exist at program start. A stored value that is no object fails the field; an object with gaps is
// completed.
template <Json (*Defaults)()>
struct DefaultedObjectCodec : ObjectCodec {
    static Json read(const JsonRecordReader& reader, const char* key) {
        return withDefaults(ObjectCodec::requireObject(reader, key), Defaults());
    }
};

// The reference selector's options: `enabledParserIds` is a set that keeps its order.
struct ReferencedAssetsCodec : ObjectCodec {
    static Json read(const JsonRecordReader& reader, const char* key) {
        const Json& stored = ObjectCodec::requireObject(reader, key);
        const JsonRecordReader config(stored, "ReferencedAssetsSelectorConfig");
        QStringList ids;
        // The inner reader knows just the nested record, so its error is reported again under the
        // settings key, which is the one the user's file shows at the top level.
        try {
            for (const QString& id : config.list<QString>("enabledParserIds", [](const Json& element) {
                     // One null id fails the whole field. Another element that is not a text is
                     // taken in its text form.
                     if (element.is_null()) throw RecordMappingException(QStringLiteral("a parser id is null"));
                     return jsonTextForm(element);
                 })) {
                // Repeats are dropped and the first place counts: ["ships", "weapons", "ships"]
                // becomes ["ships", "weapons"].
                if (!ids.contains(id)) ids.append(id);
            }
        } catch (const std::exception& error) {
            reader.fail(key, QString::fromUtf8(error.what()));
        }
        Json result = Json::object();
        result["enabledParserIds"] = TextListCodec::write(ids);
        result["suppressUnreferenced"] = config.boolean("suppressUnreferenced", false);
        // Stored fields that are not known here follow after the two known ones, so they survive a
        // rewrite of the settings.
        for (const auto& [name, value] : stored.items()) {
            if (!result.contains(name)) result[name] = value;
        }
        return result;
    }
};

// The filter groups by key. An entry that is no object cannot be a filter group: it alone is
// left out.
struct FilterGroupsCodec : ObjectCodec {
    static Json read(const JsonRecordReader& reader, const char* key) {
        Json groups = Json::object();
        for (const auto& [name, entry] : ObjectCodec::requireObject(reader, key).items()) {
            if (!entry.is_object()) {
                Fimber::w(QStringLiteral("Ignoring the saved filter group \"") + fromStd(name) +
                          QStringLiteral("\": it is not an object."));
                // The skipped entry is missing from the result, so keepsEveryMember() later finds
                // its name gone and the field is listed as dropped. With {"a": 5, "b": {}}, b
                // loads with its defaults, a is left out and persistedFilterGroups is noted as
                // having lost something.
                continue;
            }
            groups[name] = withDefaults(entry, ownerFilterGroupDefaults());
        }
        return groups;
    }
};

// Entries are carried as they are, with no look at their members, so that what an entry holds
// comes back out unchanged. An entry that is no object throws instead of being skipped, as
// skipping it would quietly change the order the user chose.
struct NavOrderCodec {
    static QList<Json> read(const JsonRecordReader& reader, const char* key) {
        return reader.list<Json>(key, [](const Json& element) {
            if (!element.is_object()) throw RecordMappingException(QStringLiteral("an entry is not an object"));
            return element;
        });
    }
    static Json write(const QList<Json>& value) {
        Json list = Json::array();
        for (const Json& entry : value) list.push_back(entry);
        return list;
    }
    static QString text(const QList<Json>& value) { return fromStd(write(value).dump()); }
};

// Every field in declaration order, with its key and codec: the one list that the JSON form,
// the text form and the hash follow.
struct SettingsFields {
    // A member missing from this list is not read, written, merged, printed or hashed, and a value
    // stored under its key is reported as dropped. Keys must be unique and must be string
    // literals, because the reader keeps views of them in its sets. Changing a key makes the value
    // stored under the old one unreadable, and the field then starts from its default.
    template <class Visit>
    static void forEach(Visit&& visit) {
        using S = Settings;
        visit("gameDir", &S::gameDir, FolderCodec{});
        visit("gameCoreDir", &S::gameCoreDir, FolderCodec{});
        visit("modsDir", &S::modsDir, FolderCodec{});
        visit("hasCustomModsDir", &S::hasCustomModsDir, BoolCodec{});
        visit("isRulesHotReloadEnabled", &S::isRulesHotReloadEnabled, BoolCodec{});
        // An Optional field without a value is left out of the file, so "not set" survives a round
        // trip and stays distinct from a stored 0 or false.
        visit("windowXPos", &S::windowXPos, Optional<DoubleCodec>{});
        visit("windowYPos", &S::windowYPos, Optional<DoubleCodec>{});
        visit("windowWidth", &S::windowWidth, Optional<DoubleCodec>{});
        visit("windowHeight", &S::windowHeight, Optional<DoubleCodec>{});
        visit("isMaximized", &S::isMaximized, Optional<BoolCodec>{});
        visit("isMinimized", &S::isMinimized, Optional<BoolCodec>{});
        visit("defaultTool", &S::defaultTool, EnumCodec<HalyxTools>{});
        visit("isSidebarCollapsed", &S::isSidebarCollapsed, BoolCodec{});
        visit("useTopToolbar", &S::useTopToolbar, BoolCodec{});
        visit("navIconOrder", &S::navIconOrder, Optional<NavOrderCodec>{});
        visit("vmparamsFilePaths", &S::vmparamsFilePaths, TextListCodec{});
        visit("themeKey", &S::themeKey, Optional<TextCodec>{});
        // A stored object may predate some of these fields; the gaps are filled from the defaults
        // at each read, so users of the record find the known keys present.
        visit("themeModifiers", &S::themeModifiers, DefaultedObjectCodec<&settings_defaults::themeModifiers>{});
        visit("showChangelogNextLaunch", &S::showChangelogNextLaunch, Optional<BoolCodec>{});
        visit("enableDirectLaunch", &S::enableDirectLaunch, BoolCodec{});
        // The plain object codec is enough here, since the default is an empty object and there is
        // nothing to fill in.
        visit("launchSettings", &S::launchSettings, ObjectCodec{});
        visit("lastStarsectorVersion", &S::lastStarsectorVersion, Optional<TextCodec>{});
        visit("dashboardGridModUpdateVisibility", &S::dashboardGridModUpdateVisibility,
              EnumCodec<DashboardGridModUpdateVisibility>{});
        visit("modsGridUpdateVisibility", &S::modsGridUpdateVisibility, EnumCodec<ModsGridUpdateVisibility>{});
        // Each grid has its own entry, so a layout that cannot be read in one grid leaves the
        // layouts of the others alone.
        visit("modsGridState", &S::modsGridState, GridStateCodec{});
        visit("weaponsGridState", &S::weaponsGridState, GridStateCodec{});
        visit("shipsGridState", &S::shipsGridState, GridStateCodec{});
        visit("shipsPageState", &S::shipsPageState, Optional<ObjectCodec>{});
        visit("shipBlueprintViewState", &S::shipBlueprintViewState,
              DefaultedObjectCodec<&settings_defaults::shipBlueprintViewState>{});
        visit("weaponsPageState", &S::weaponsPageState, Optional<ObjectCodec>{});
        visit("hullmodsGridState", &S::hullmodsGridState, GridStateCodec{});
        visit("hullmodsPageState", &S::hullmodsPageState, Optional<ObjectCodec>{});
        visit("portraitsPageState", &S::portraitsPageState, Optional<ObjectCodec>{});
        visit("factionViewerState", &S::factionViewerState, Optional<ObjectCodec>{});
        visit("factionsGridState", &S::factionsGridState, GridStateCodec{});
        visit("tipsPageState", &S::tipsPageState, Optional<ObjectCodec>{});
        // This codec drops a bad group by itself instead of failing the field, which would cost
        // the user the good groups as well.
        visit("persistedFilterGroups", &S::persistedFilterGroups, FilterGroupsCodec{});
        visit("customGameExePath", &S::customGameExePath, Optional<TextCodec>{});
        visit("useCustomGameExePath", &S::useCustomGameExePath, BoolCodec{});
        visit("customSavesPath", &S::customSavesPath, FolderCodec{});
        visit("useCustomSavesPath", &S::useCustomSavesPath, BoolCodec{});
        visit("customCoreFolderPath", &S::customCoreFolderPath, FolderCodec{});
        visit("useCustomCoreFolderPath", &S::useCustomCoreFolderPath, BoolCodec{});
        visit("doubleClickForModsPanel", &S::doubleClickForModsPanel, BoolCodec{});
        visit("pinFavorites", &S::pinFavorites, BoolCodec{});
        visit("dashboardModListColorful", &S::dashboardModListColorful, BoolCodec{});
        visit("modsGridColorful", &S::modsGridColorful, BoolCodec{});
        visit("modsGridHighContrastEnableButton", &S::modsGridHighContrastEnableButton, BoolCodec{});
        visit("modsGridUpdatesShowDisabledMods", &S::modsGridUpdatesShowDisabledMods, BoolCodec{});
        visit("modsGridShowModInAllCategories", &S::modsGridShowModInAllCategories, BoolCodec{});
        visit("modsGridShowDataWarnings", &S::modsGridShowDataWarnings, BoolCodec{});
        visit("shouldAutoUpdateOnLaunch", &S::shouldAutoUpdateOnLaunch, BoolCodec{});
        visit("secondsBetweenModFolderChecks", &S::secondsBetweenModFolderChecks, IntCodec{});
        visit("toastDurationSeconds", &S::toastDurationSeconds, IntCodec{});
        visit("maxHttpRequestsAtOnce", &S::maxHttpRequestsAtOnce, IntCodec{});
        visit("folderNamingSetting", &S::folderNamingSetting, EnumCodec<FolderNamingSetting>{});
        visit("keepLastNVersions", &S::keepLastNVersions, Optional<IntCodec>{});
        visit("allowCrashReporting", &S::allowCrashReporting, Optional<BoolCodec>{});
        visit("updateToPrereleases", &S::updateToPrereleases, BoolCodec{});
        visit("autoEnableAndDisableDependencies", &S::autoEnableAndDisableDependencies, BoolCodec{});
        visit("enableLauncherPrecheck", &S::enableLauncherPrecheck, BoolCodec{});
        visit("modUpdateBehavior", &S::modUpdateBehavior, EnumCodec<ModUpdateBehavior>{});
        visit("dashboardModListSort", &S::dashboardModListSort, EnumCodec<DashboardModListSort>{});
        visit("checkIfGameIsRunning", &S::checkIfGameIsRunning, BoolCodec{});
        visit("compressionLib", &S::compressionLib, EnumCodec<CompressionLib>{});
        visit("windowScaleFactor", &S::windowScaleFactor, DoubleCodec{});
        visit("enableAccessibilitySemanticsOnLinux", &S::enableAccessibilitySemanticsOnLinux, BoolCodec{});
        visit("locale", &S::locale, Optional<TextCodec>{});
        visit("hasHiddenForumDarkModeTip", &S::hasHiddenForumDarkModeTip, Optional<BoolCodec>{});
        visit("enableAiFeatures", &S::enableAiFeatures, BoolCodec{});
        visit("onlyEnabledMods", &S::onlyEnabledMods, BoolCodec{});
        visit("catalogBrowserPanelOpen", &S::catalogBrowserPanelOpen, BoolCodec{});
        visit("catalogDataSource", &S::catalogDataSource, EnumCodec<CatalogDataSourceSetting>{});
        visit("catalogBrowserPanelWidth", &S::catalogBrowserPanelWidth, Optional<DoubleCodec>{});
        visit("catalogCardClickAction", &S::catalogCardClickAction, EnumCodec<CatalogCardClickAction>{});
        visit("catalogAiSummaryMode", &S::catalogAiSummaryMode, EnumCodec<AiSummaryMode>{});
        visit("catalogShowDialogHeaderSummary", &S::catalogShowDialogHeaderSummary, BoolCodec{});
        visit("catalogMinItemWidth", &S::catalogMinItemWidth, DoubleCodec{});
        visit("catalogCardSpacing", &S::catalogCardSpacing, DoubleCodec{});
        visit("catalogPageState", &S::catalogPageState, Optional<ObjectCodec>{});
        visit("sectorMapPageState", &S::sectorMapPageState, Optional<ObjectCodec>{});
        visit("activeModProfileId", &S::activeModProfileId, Optional<TextCodec>{});
        visit("showForceUpdateWarning", &S::showForceUpdateWarning, BoolCodec{});
        visit("showDonationButton", &S::showDonationButton, BoolCodec{});
        visit("showReportBugButton", &S::showReportBugButton, BoolCodec{});
        visit("showLayoutToggle", &S::showLayoutToggle, BoolCodec{});
        visit("allowInsecureConnections", &S::allowInsecureConnections, BoolCodec{});
        visit("shouldLoadWebView", &S::shouldLoadWebView, BoolCodec{});
        visit("deepLinkProtocolRegistered", &S::deepLinkProtocolRegistered, Optional<BoolCodec>{});
        visit("deepLinkSkipConfirmation", &S::deepLinkSkipConfirmation, BoolCodec{});
        visit("showAprilFools2026", &S::showAprilFools2026, Optional<BoolCodec>{});
        visit("forceShowAprilFools2026", &S::forceShowAprilFools2026, Optional<BoolCodec>{});
        visit("isActivityPanelOpen", &S::isActivityPanelOpen, BoolCodec{});
        visit("activityPanelWidth", &S::activityPanelWidth, DoubleCodec{});
        visit("activityPanelMode", &S::activityPanelMode, EnumCodec<ActivityPanelMode>{});
        visit("concurrentExtractions", &S::concurrentExtractions, IntCodec{});
        visit("debugMode", &S::debugMode, BoolCodec{});
        visit("showEngineTrails", &S::showEngineTrails, BoolCodec{});
        visit("weaponsSearchHistory", &S::weaponsSearchHistory, TextListCodec{});
        visit("shipsSearchHistory", &S::shipsSearchHistory, TextListCodec{});
        visit("hullmodsSearchHistory", &S::hullmodsSearchHistory, TextListCodec{});
        visit("modsSearchHistory", &S::modsSearchHistory, TextListCodec{});
        visit("factionSearchHistory", &S::factionSearchHistory, TextListCodec{});
        visit("vramEstimatorSelectorId", &S::vramEstimatorSelectorId, EnumCodec<VramSelectorId>{});
        visit("referencedAssetsSelectorConfig", &S::referencedAssetsSelectorConfig, ReferencedAssetsCodec{});
        visit("vramEstimatorMultithreaded", &S::vramEstimatorMultithreaded, BoolCodec{});
        visit("vramEstimatorEnabledModsOnly", &S::vramEstimatorEnabledModsOnly, BoolCodec{});
        visit("codexEnabledModsOnly", &S::codexEnabledModsOnly, BoolCodec{});
    }
};

}  // namespace

// The change edits a copy, so the record it is called on stays as it was and can still be compared
// with the result.
Settings Settings::copyWith(const std::function<void(Settings&)>& change) const {
    Settings copy = *this;
    change(copy);
    return copy;
}

// For callers that do not need to know what was lost; failed fields are still logged.
Settings Settings::fromJson(const Json& map) {
    QStringList dropped;
    return fromJsonNotingLosses(map, dropped);
}

// Works in three passes. The first reads the fields and collects the keys that failed. The second
// writes each field back in memory and compares it with what was stored, which catches losses that
// raised no error. The third looks for stored keys that no field claims. Names are appended to the
// list, which is not cleared first: failed or shortened fields come in declaration order, then the
// unknown keys.
Settings Settings::fromJsonNotingLosses(const Json& map, QStringList& dropped) {
    const JsonRecordReader reader(map, "Settings");
    Settings settings;
    std::set<std::string_view> unread;
    readFieldsKeepingDefaults<SettingsFields>(reader, settings, [&](const char* key, const std::exception& error) {
        // One bad value costs that setting only, never the user's other settings.
        Fimber::w(QStringLiteral("Settings field \"") + QString::fromLatin1(key) +
                      QStringLiteral("\" could not be read; using its default."),
                  error);
        // The set holds a view, not a copy; that works because the keys are the literals of
        // SettingsFields.
        unread.insert(key);
    });
    std::set<std::string_view> fields;
    SettingsFields::forEach([&](const char* key, auto member, auto codec) {
        fields.insert(key);
        const Json& stored = reader.value(key);
        // A stored null carries nothing that could be lost, so it is not reported even if its
        // field could not be read.
        if (stored.is_null()) return;
        // The codecs are stateless, so write() is called on the type. Example: a grid layout
        // stored with a member that its record does not know reads without error but writes back
        // without that member, and so its key is noted here.
        if (unread.contains(key) || !keepsEveryMember(stored, decltype(codec)::write(settings.*member))) {
            dropped << QString::fromLatin1(key);
        }
    });
    // Keys that belong to no field, such as those of a setting that is not in the list, would
    // vanish at the next save. A null under such a key is ignored.
    for (const auto& [key, value] : map.items()) {
        if (!value.is_null() && !fields.contains(key)) dropped << fromStd(key);
    }
    return settings;
}

// Leaving out fields without a value means that a reader finds no key and keeps the default, which
// is how an unset value comes back as unset.
Json toJson(const Settings& settings) { return writeFields<SettingsFields>(settings, FieldsWithoutValue::leftOut); }

// A three-way merge by field: what differs between base and changed is laid over onto, and the
// rest of onto stays. If changed turns debugMode on while onto has a new toastDurationSeconds, the
// result has both. Where both sides altered the same field, changed wins.
Settings mergeChangedFields(const Settings& base, const Settings& changed, const Settings& onto) {
    Settings merged = onto;
    SettingsFields::forEach([&](const char*, auto member, auto) {
        // A field counts as a whole, so a change to one member of a nested object or grid layout
        // replaces the entire object in the result.
        if (changed.*member != base.*member) merged.*member = changed.*member;
    });
    return merged;
}

QString Settings::toString() const {
    return QStringLiteral("Settings(") + fieldsText<SettingsFields>(*this) + QLatin1Char(')');
}

// Writes out the complete record each time, so the cost grows with the size of the settings.
// Fields without a value do not enter the hash, as toJson() leaves them out.
size_t qHash(const Settings& settings, size_t seed) {
    // Equal records write the same JSON form.
    return qHash(QByteArray::fromStdString(toJson(settings).dump()), seed);
}
