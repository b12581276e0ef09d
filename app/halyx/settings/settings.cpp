#include "halyx/settings/settings.h"

#include "models/record_hooks.h"
#include "models/record_mapping.h"
#include "starsector_json/game_csv.h"
#include "utils/logging.h"

#include <QByteArray>

#include <set>
#include <string>
#include <string_view>

// ---- Defaults of the nested records ---------------------------------------------------------

namespace settings_defaults {

Json gridState(const std::optional<QString>& sortedColumnKey, const std::optional<QString>& groupedByKey) {
    Json grouping(nullptr);
    if (groupedByKey) {
        grouping = Json::object();
        grouping["currentGroupedByKey"] = toStd(*groupedByKey);
        grouping["secondaryGroupedByKey"] = nullptr;
        grouping["isSortDescending"] = false;
        grouping["headerStyle"] = "medium";
    }
    Json state = Json::object();
    state["sortedColumnKey"] = optionalTextToJson(sortedColumnKey);
    state["isSortDescending"] = false;
    state["columnsState"] = Json::object();
    state["groupingSetting"] = grouping;
    return state;
}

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

const QStringList& referencedAssetsParserIds() {
    static const QStringList ids{
        QStringLiteral("ships"),          QStringLiteral("weapons"),          QStringLiteral("factions"),
        QStringLiteral("portraits"),      QStringLiteral("settings-graphics"), QStringLiteral("data-config-json"),
        QStringLiteral("data-csv"),       QStringLiteral("graphicslib"),      QStringLiteral("jar-strings"),
        QStringLiteral("java-sources"),   QStringLiteral("frame-animations"), QStringLiteral("phase-glows"),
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

const Json& ownerGridStateDefaults() {
    static const Json defaults = settings_defaults::gridState(std::nullopt, std::nullopt);
    return defaults;
}

const Json& ownerGroupingDefaults() {
    static const Json defaults = [] {
        Json grouping = Json::object();
        grouping["currentGroupedByKey"] = nullptr;
        grouping["secondaryGroupedByKey"] = nullptr;
        grouping["isSortDescending"] = false;
        grouping["headerStyle"] = "medium";
        return grouping;
    }();
    return defaults;
}

const Json& ownerFilterGroupDefaults() {
    static const Json defaults = Json{{"schemaVersion", 2}, {"selections", Json::object()}};
    return defaults;
}

[[noreturn]] void failValue(const char* key, const QString& problem) {
    throw RecordMappingException(QStringLiteral("Cannot read field \"") + QString::fromLatin1(key) +
                                 QStringLiteral("\" of Settings: ") + problem);
}

const Json& requireObject(const JsonRecordReader& reader, const char* key) {
    const Json* object = reader.optionalObject(key);
    if (object == nullptr) failValue(key, QStringLiteral("expected an object"));
    return *object;
}

QString jsonText(const Json& value) { return fromStd(value.dump()); }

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

// ---- Field codecs -----------------------------------------------------------------------------
// Each codec converts one kind of field: `read` (called only for a present, non-null value;
// throws when it cannot convert), `write` (null means the key is left out) and `text` (the
// value in the record's text form).

struct BoolCodec {
    static bool read(const JsonRecordReader& reader, const char* key) { return reader.boolean(key); }
    static Json write(bool value) { return Json(value); }
    static QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
};

struct IntCodec {
    static qint64 read(const JsonRecordReader& reader, const char* key) { return reader.requiredInteger(key); }
    static Json write(qint64 value) { return Json(static_cast<std::int64_t>(value)); }
    static QString text(qint64 value) { return QString::number(value); }
};

struct DoubleCodec {
    static double read(const JsonRecordReader& reader, const char* key) {
        const Json& raw = reader.value(key);
        if (raw.is_number()) return raw.get<double>();
        if (raw.is_string()) {
            if (const auto number = parseRealNumber(fromStd(raw.get_ref<const std::string&>()).trimmed())) {
                return *number;
            }
        }
        failValue(key, QStringLiteral("expected a number, found ") + jsonTextForm(raw));
    }
    static Json write(double value) { return Json(value); }
    static QString text(double value) { return doubleTextForm(value); }
};

struct TextCodec {
    static QString read(const JsonRecordReader& reader, const char* key) { return *reader.optionalText(key); }
    static Json write(const QString& value) { return Json(toStd(value)); }
    static QString text(const QString& value) { return value; }
};

// A folder is its path text; a stored value that is no text is no folder (not a failure).
struct FolderCodec {
    static std::optional<QString> read(const JsonRecordReader& reader, const char* key) {
        return DirectoryHook::read(reader.value(key));
    }
    static Json write(const std::optional<QString>& value) { return DirectoryHook::write(value); }
    static QString text(const std::optional<QString>& value) { return value.value_or(QStringLiteral("null")); }
};

struct TextListCodec {
    static QStringList read(const JsonRecordReader& reader, const char* key) {
        const QList<QString> items = reader.list<QString>(key, [](const Json& element) {
            if (element.is_null()) throw RecordMappingException(QStringLiteral("a list element is null"));
            return jsonTextForm(element);
        });
        return QStringList(items);
    }
    static Json write(const QStringList& value) {
        Json list = Json::array();
        for (const QString& item : value) list.push_back(toStd(item));
        return list;
    }
    static QString text(const QStringList& value) {
        return QLatin1Char('[') + value.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
};

template <class E>
struct EnumCodec {
    static E read(const JsonRecordReader& reader, const char* key) {
        const Json& raw = reader.value(key);
        if (const auto member = tryDecodeEnum<E>(raw)) return *member;
        failValue(key, jsonTextForm(raw) + QStringLiteral(" names no member of ") +
                           QString::fromLatin1(EnumTable<E>::typeName));
    }
    static Json write(E value) { return encodeEnum(value); }
    static QString text(E value) { return enumText(value); }
};

struct HalyxToolsCodec {
    static HalyxTools read(const JsonRecordReader& reader, const char* key) {
        const Json& raw = reader.value(key);
        const HalyxTools tool = HalyxToolsMapper::decode(raw);
        // The mapper reads unknown names as its fallback; only a name it gives back is a member.
        if (raw.is_string() && HalyxToolsMapper::encode(tool) == fromStd(raw.get_ref<const std::string&>())) {
            return tool;
        }
        failValue(key, jsonTextForm(raw) + QStringLiteral(" names no member of HalyxTools"));
    }
    static Json write(HalyxTools value) { return Json(toStd(HalyxToolsMapper::encode(value))); }
    static QString text(HalyxTools value) { return toString(value); }
};

// A nested record kept as its JSON object, unchanged.
struct ObjectCodec {
    static Json read(const JsonRecordReader& reader, const char* key) { return requireObject(reader, key); }
    static Json write(const Json& value) { return value; }
    static QString text(const Json& value) { return jsonText(value); }
};

struct GridStateCodec : ObjectCodec {
    static Json read(const JsonRecordReader& reader, const char* key) {
        Json state = withDefaults(requireObject(reader, key), ownerGridStateDefaults());
        Json& grouping = state["groupingSetting"];
        if (grouping.is_null()) return state;
        if (!grouping.is_object()) failValue(key, QStringLiteral("groupingSetting is not an object"));
        const auto groupedBy = grouping.find("currentGroupedByKey");
        if (groupedBy == grouping.end() || groupedBy->is_null()) {
            failValue(key, QStringLiteral("groupingSetting has no currentGroupedByKey"));
        }
        grouping = withDefaults(grouping, ownerGroupingDefaults());
        return state;
    }
};

template <Json (*Defaults)()>
struct DefaultedObjectCodec : ObjectCodec {
    static Json read(const JsonRecordReader& reader, const char* key) {
        return withDefaults(requireObject(reader, key), Defaults());
    }
};

// The reference selector's options: `enabledParserIds` is a set that keeps its order.
struct ReferencedAssetsCodec : ObjectCodec {
    static Json read(const JsonRecordReader& reader, const char* key) {
        const Json& stored = requireObject(reader, key);
        const JsonRecordReader config(stored, "ReferencedAssetsSelectorConfig");
        QStringList ids;
        try {
            for (const QString& id : config.list<QString>("enabledParserIds", [](const Json& element) {
                     if (element.is_null()) throw RecordMappingException(QStringLiteral("a parser id is null"));
                     return jsonTextForm(element);
                 })) {
                if (!ids.contains(id)) ids.append(id);
            }
        } catch (const std::exception& error) {
            failValue(key, QString::fromUtf8(error.what()));
        }
        Json result = Json::object();
        result["enabledParserIds"] = TextListCodec::write(ids);
        result["suppressUnreferenced"] = config.boolean("suppressUnreferenced", false);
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
        for (const auto& [name, entry] : requireObject(reader, key).items()) {
            if (!entry.is_object()) {
                Fimber::w(QStringLiteral("Ignoring the saved filter group \"") + fromStd(name) +
                          QStringLiteral("\": it is not an object."));
                continue;
            }
            groups[name] = withDefaults(entry, ownerFilterGroupDefaults());
        }
        return groups;
    }
};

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
    static QString text(const QList<Json>& value) { return jsonText(write(value)); }
};

// A field that may be absent.
template <class Codec>
struct Optional {
    static auto read(const JsonRecordReader& reader, const char* key) {
        return std::optional(Codec::read(reader, key));
    }
    template <class T>
    static Json write(const std::optional<T>& value) {
        return value ? Codec::write(*value) : Json(nullptr);
    }
    template <class T>
    static QString text(const std::optional<T>& value) {
        return value ? Codec::text(*value) : QStringLiteral("null");
    }
};

// Every field in declaration order, with its key and codec: the one list that the JSON form,
// the text form and the hash follow.
template <class Visit>
void forEachField(Visit&& visit) {
    using S = Settings;
    visit("gameDir", &S::gameDir, FolderCodec{});
    visit("gameCoreDir", &S::gameCoreDir, FolderCodec{});
    visit("modsDir", &S::modsDir, FolderCodec{});
    visit("hasCustomModsDir", &S::hasCustomModsDir, BoolCodec{});
    visit("isRulesHotReloadEnabled", &S::isRulesHotReloadEnabled, BoolCodec{});
    visit("windowXPos", &S::windowXPos, Optional<DoubleCodec>{});
    visit("windowYPos", &S::windowYPos, Optional<DoubleCodec>{});
    visit("windowWidth", &S::windowWidth, Optional<DoubleCodec>{});
    visit("windowHeight", &S::windowHeight, Optional<DoubleCodec>{});
    visit("isMaximized", &S::isMaximized, Optional<BoolCodec>{});
    visit("isMinimized", &S::isMinimized, Optional<BoolCodec>{});
    visit("defaultTool", &S::defaultTool, HalyxToolsCodec{});
    visit("isSidebarCollapsed", &S::isSidebarCollapsed, BoolCodec{});
    visit("useTopToolbar", &S::useTopToolbar, BoolCodec{});
    visit("navIconOrder", &S::navIconOrder, Optional<NavOrderCodec>{});
    visit("vmparamsFilePaths", &S::vmparamsFilePaths, TextListCodec{});
    visit("themeKey", &S::themeKey, Optional<TextCodec>{});
    visit("themeModifiers", &S::themeModifiers, DefaultedObjectCodec<&settings_defaults::themeModifiers>{});
    visit("showChangelogNextLaunch", &S::showChangelogNextLaunch, Optional<BoolCodec>{});
    visit("enableDirectLaunch", &S::enableDirectLaunch, BoolCodec{});
    visit("launchSettings", &S::launchSettings, ObjectCodec{});
    visit("lastStarsectorVersion", &S::lastStarsectorVersion, Optional<TextCodec>{});
    visit("dashboardGridModUpdateVisibility", &S::dashboardGridModUpdateVisibility,
          EnumCodec<DashboardGridModUpdateVisibility>{});
    visit("modsGridUpdateVisibility", &S::modsGridUpdateVisibility, EnumCodec<ModsGridUpdateVisibility>{});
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

}  // namespace

Settings Settings::copyWith(const std::function<void(Settings&)>& change) const {
    Settings copy = *this;
    change(copy);
    return copy;
}

Settings Settings::fromJson(const Json& map) {
    QStringList dropped;
    return fromJsonNotingLosses(map, dropped);
}

Settings Settings::fromJsonNotingLosses(const Json& map, QStringList& dropped) {
    const JsonRecordReader reader(map, "Settings");
    Settings settings;
    std::set<std::string_view> fields;
    forEachField([&](const char* key, auto member, auto codec) {
        fields.insert(key);
        const Json& stored = reader.value(key);
        if (stored.is_null()) return;
        try {
            settings.*member = decltype(codec)::read(reader, key);
        } catch (const std::exception& error) {
            // One bad value costs that setting only, never the user's other settings.
            Fimber::w(QStringLiteral("Settings field \"") + QString::fromLatin1(key) +
                          QStringLiteral("\" could not be read; using its default."),
                      error);
            dropped << QString::fromLatin1(key);
            return;
        }
        if (!keepsEveryMember(stored, decltype(codec)::write(settings.*member))) dropped << QString::fromLatin1(key);
    });
    for (const auto& [key, value] : map.items()) {
        if (!value.is_null() && !fields.contains(key)) dropped << fromStd(key);
    }
    return settings;
}

Json toJson(const Settings& settings) {
    Json map = Json::object();
    forEachField([&](const char* key, auto member, auto codec) {
        Json value = decltype(codec)::write(settings.*member);
        if (!value.is_null()) map[key] = std::move(value);
    });
    return map;
}

QString Settings::toString() const {
    QStringList fields;
    fields.reserve(fieldCount);
    forEachField([&](const char* key, auto member, auto codec) {
        fields << QString::fromLatin1(key) + QStringLiteral(": ") + decltype(codec)::text(this->*member);
    });
    return QStringLiteral("Settings(") + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

size_t qHash(const Settings& settings, size_t seed) {
    // Equal records write the same JSON form.
    return qHash(QByteArray::fromStdString(toJson(settings).dump()), seed);
}
