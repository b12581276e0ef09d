#pragma once

// Every user setting of Halyx and the persisted state of its pages, as one immutable value.
// The settings notifier (app_settings_notifier.h) holds the current one; a change is a changed
// copy handed to AppSettingNotifier::update. Its JSON form is the settings file
// (settings_file_manager.h).
//
// The grid layouts are records of their own (OxleGridState). Other nested records owned by the
// pages and tools that use them (page options, theme modifiers, launch overrides, filter
// groups, ...) are kept as their JSON objects, in their owners' formats; reading fills in the
// fields those formats give defaults for.

#include "halyx/halyx_tools.h"
#include "halyx/settings/settings_enums.h"
#include "mod_manager/homebrew_grid/oxle_grid_state.h"
#include "utils/json.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Defaults of the nested records, as the settings hold them when nothing is stored.
namespace settings_defaults {
// A grid layout: sorted by `sortedColumnKey` ascending, grouped by `groupedByKey` ascending with
// medium headers (no grouping when none), no column states.
OxleGridState gridState(const std::optional<QString>& sortedColumnKey, const std::optional<QString>& groupedByKey);
Json themeModifiers();
Json launchSettings();
Json shipBlueprintViewState();
// The reference parsers of the VRAM estimator, in their order.
const QStringList& referencedAssetsParserIds();
Json referencedAssetsSelectorConfig();
}  // namespace settings_defaults

struct Settings {
    // Folders are kept as their path texts and compare by path.
    std::optional<QString> gameDir;
    std::optional<QString> gameCoreDir;
    std::optional<QString> modsDir;
    bool hasCustomModsDir = false;
    bool isRulesHotReloadEnabled = false;
    std::optional<double> windowXPos;
    std::optional<double> windowYPos;
    std::optional<double> windowWidth;
    std::optional<double> windowHeight;
    std::optional<bool> isMaximized;
    std::optional<bool> isMinimized;
    HalyxTools defaultTool = HalyxTools::dashboard;
    bool isSidebarCollapsed = true;
    bool useTopToolbar = false;
    // NavOrderEntry objects; none means the default order.
    std::optional<QList<Json>> navIconOrder;
    QStringList vmparamsFilePaths;
    std::optional<QString> themeKey;
    Json themeModifiers = settings_defaults::themeModifiers();
    std::optional<bool> showChangelogNextLaunch;
    bool enableDirectLaunch = false;
    Json launchSettings = settings_defaults::launchSettings();
    std::optional<QString> lastStarsectorVersion;
    DashboardGridModUpdateVisibility dashboardGridModUpdateVisibility = DashboardGridModUpdateVisibility::hideMuted;
    ModsGridUpdateVisibility modsGridUpdateVisibility = ModsGridUpdateVisibility::hide;
    OxleGridState modsGridState = settings_defaults::gridState(QStringLiteral("name"), QStringLiteral("enabledState"));
    OxleGridState weaponsGridState = settings_defaults::gridState(QStringLiteral("name"), QStringLiteral("modId"));
    OxleGridState shipsGridState = settings_defaults::gridState(QStringLiteral("hullName"), QStringLiteral("mod"));
    std::optional<Json> shipsPageState;
    Json shipBlueprintViewState = settings_defaults::shipBlueprintViewState();
    std::optional<Json> weaponsPageState;
    OxleGridState hullmodsGridState =
        settings_defaults::gridState(QStringLiteral("name"), QStringLiteral("modVariant"));
    std::optional<Json> hullmodsPageState;
    std::optional<Json> portraitsPageState;
    std::optional<Json> factionViewerState;
    OxleGridState factionsGridState = settings_defaults::gridState(std::nullopt, std::nullopt);
    std::optional<Json> tipsPageState;
    // Key (page, instance and group) -> PersistedFilterGroup object, in stored order.
    Json persistedFilterGroups = Json::object();
    std::optional<QString> customGameExePath;
    bool useCustomGameExePath = false;
    std::optional<QString> customSavesPath;
    bool useCustomSavesPath = false;
    std::optional<QString> customCoreFolderPath;
    bool useCustomCoreFolderPath = false;
    bool doubleClickForModsPanel = true;
    bool pinFavorites = true;
    bool dashboardModListColorful = false;
    bool modsGridColorful = false;
    bool modsGridHighContrastEnableButton = false;
    bool modsGridUpdatesShowDisabledMods = true;
    bool modsGridShowModInAllCategories = false;
    bool modsGridShowDataWarnings = true;
    bool shouldAutoUpdateOnLaunch = false;
    qint64 secondsBetweenModFolderChecks = 15;
    qint64 toastDurationSeconds = 7;
    qint64 maxHttpRequestsAtOnce = 20;
    FolderNamingSetting folderNamingSetting = FolderNamingSetting::allFoldersVersioned;
    std::optional<qint64> keepLastNVersions;
    std::optional<bool> allowCrashReporting;
    bool updateToPrereleases = false;
    bool autoEnableAndDisableDependencies = false;
    bool enableLauncherPrecheck = true;
    ModUpdateBehavior modUpdateBehavior = ModUpdateBehavior::switchToNewVersionIfWasEnabled;
    DashboardModListSort dashboardModListSort = DashboardModListSort::name;
    bool checkIfGameIsRunning = true;
    CompressionLib compressionLib = CompressionLib::sevenZip;
    double windowScaleFactor = 1.0;
    bool enableAccessibilitySemanticsOnLinux = false;
    std::optional<QString> locale;
    std::optional<bool> hasHiddenForumDarkModeTip;
    bool enableAiFeatures = true;
    bool onlyEnabledMods = false;
    bool catalogBrowserPanelOpen = false;
    CatalogDataSourceSetting catalogDataSource = CatalogDataSourceSetting::auto_;
    std::optional<double> catalogBrowserPanelWidth;
    CatalogCardClickAction catalogCardClickAction = CatalogCardClickAction::forumDialog;
    AiSummaryMode catalogAiSummaryMode = AiSummaryMode::whenNoAuthorText;
    bool catalogShowDialogHeaderSummary = true;
    double catalogMinItemWidth = 390.0;
    double catalogCardSpacing = 4.0;
    std::optional<Json> catalogPageState;
    std::optional<Json> sectorMapPageState;
    std::optional<QString> activeModProfileId;
    bool showForceUpdateWarning = true;
    bool showDonationButton = true;
    bool showReportBugButton = true;
    bool showLayoutToggle = true;
    bool allowInsecureConnections = false;
    bool shouldLoadWebView = false;
    std::optional<bool> deepLinkProtocolRegistered;
    bool deepLinkSkipConfirmation = false;
    std::optional<bool> showAprilFools2026 = false;
    std::optional<bool> forceShowAprilFools2026 = false;
    bool isActivityPanelOpen = false;
    double activityPanelWidth = 320.0;
    ActivityPanelMode activityPanelMode = ActivityPanelMode::pinned;
    qint64 concurrentExtractions = 2;
    bool debugMode = false;
    bool showEngineTrails = false;
    QStringList weaponsSearchHistory;
    QStringList shipsSearchHistory;
    QStringList hullmodsSearchHistory;
    QStringList modsSearchHistory;
    QStringList factionSearchHistory;
    VramSelectorId vramEstimatorSelectorId = VramSelectorId::referenced;
    Json referencedAssetsSelectorConfig = settings_defaults::referencedAssetsSelectorConfig();
    bool vramEstimatorMultithreaded = true;
    bool vramEstimatorEnabledModsOnly = false;
    bool codexEnabledModsOnly = false;

    // The number of fields, each one key of the JSON form.
    static constexpr int fieldCount = 108;

    // A changed copy: `change` sets the fields to change on it. A nullable field is cleared by
    // setting it to std::nullopt; fields it does not touch keep their values.
    Settings copyWith(const std::function<void(Settings&)>& change) const;

    // Reads the JSON object form. A missing key or a null gives the field's default; unknown
    // keys are ignored; values are converted loosely (numbers from numeric texts, texts from
    // any value). A field whose value cannot be converted, or an enumeration value that names
    // no member, keeps its default and is logged as a warning; the other fields are still
    // read. Throws RecordMappingException only when `map` is not an object.
    static Settings fromJson(const Json& map);
    // As fromJson, and adds to `dropped` each key of `map` whose value the record does not
    // keep, so that writing the record back loses it: a field that kept its default because
    // its value could not be read, a field whose read value leaves out a member it held, and
    // a key that is no field (unless its value is null).
    static Settings fromJsonNotingLosses(const Json& map, QStringList& dropped);

    // "Settings(" followed by every field as "name: value", separated by ", ", and ")".
    QString toString() const;

    bool operator==(const Settings&) const = default;
};

// The JSON object form: one key per field, in declaration order; absent fields are left out.
Json toJson(const Settings& settings);

// `onto` with every field that `changed` holds other than `base` set to `changed`'s value; the
// other fields keep `onto`'s. So the changes one writer made since `base` go onto what another
// writer left, field by field.
Settings mergeChangedFields(const Settings& base, const Settings& changed, const Settings& onto);

size_t qHash(const Settings& settings, size_t seed = 0);
