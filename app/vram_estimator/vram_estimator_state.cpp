/*
 * Keeps the VRAM estimates of the installed mods: stores them in one cache file per selector, runs
 * scans and publishes their progress. A run goes through startEstimating, whose callbacks only
 * fill buffer_; a timer turns that buffer into one state change at a time, and the end of the run
 * publishes the final results. A settings change passes through onSelectorOrConfigChanged, which
 * stops a running scan, switches the cache file and rescans if nothing usable is stored. The
 * selector has to be set on the manager before the cache is read, because the file name is derived
 * from it.
 */
#include "vram_estimator/vram_estimator_state.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "utils/constants.h"
#include "utils/json/record_mapping.h"
#include "utils/store/atomic_write.h"
#include "vram_estimator/vram_checker.h"
#include "vram_estimator/vram_usage.h"
#include "utils/background_pool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace {

// A null value counts as absent, but a value of another type throws instead of being dropped, so a
// malformed document is rejected as a whole.
std::optional<QString> optionalStateText(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) throw RecordMappingException(QStringLiteral("VramEstimatorManagerState: expected a text"));
    return fromStd(value.get<std::string>());
}

// Null gives no value. A number stored as floating point, such as 3.0, is refused just like a
// text, since only integer values pass the test.
std::optional<qint64> optionalStateInteger(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_number_integer())
        throw RecordMappingException(QStringLiteral("VramEstimatorManagerState: expected a whole number"));
    return value.get<qint64>();
}

Json stateTextJson(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(nullptr); }
Json stateIntegerJson(const std::optional<qint64>& value) { return value ? Json(*value) : Json(nullptr); }

// A missing key reads the same as a stored null, which lets documents without the newer keys load.
// The result is a reference, either into the given json, which must outlive it, or to the static
// null, which is why that one is static.
const Json& stateMember(const Json& json, const char* key) {
    static const Json none;
    const auto found = json.find(key);
    return found == json.end() ? none : *found;
}

// What a run's end clears, whether it succeeded or not; the run's counts stay.
void endRunProgress(VramEstimatorManagerState& s) {
    s.activeScans.clear();
    s.isScanning = false;
    s.isCancelled = false;
    s.currentlyScanningModName.reset();
    s.currentModFilesScanned = 0;
    s.currentModTotalFiles = 0;
    s.currentlyScanningFilePath.reset();
}

// An empty path is treated like an absent one, so callers have a single case to test.
std::optional<QString> firstOfPaths(const std::optional<QString>& path) {
    return path && !path->isEmpty() ? path : std::nullopt;
}

}  // namespace

// Strictness differs by field: a document that is not a map throws, as does a text or number of
// the wrong type, while a missing or non-map "modVramInfo" leaves the mods empty and a flag that
// is not a boolean reads as false. Counts that are absent become 0.
VramEstimatorManagerState VramEstimatorManagerState::fromJson(const Json& json) {
    if (!json.is_object()) throw RecordMappingException(QStringLiteral("VramEstimatorManagerState: not a map"));
    VramEstimatorManagerState state;
    const Json& mods = stateMember(json, "modVramInfo");
    if (mods.is_object()) {
        for (auto it = mods.begin(); it != mods.end(); ++it) {
            state.modVramInfo.insert(fromStd(it.key()), std::make_shared<const VramMod>(VramMod::fromJson(it.value())));
        }
    }
    if (const std::optional<QString> updated = optionalStateText(stateMember(json, "lastUpdated"))) {
        state.lastUpdated = QDateTime::fromString(*updated, Qt::ISODateWithMs);
    }
    state.lastScanDurationMs = optionalStateInteger(stateMember(json, "lastScanDurationMs"));
    state.isScanning = stateMember(json, "isScanning").is_boolean() && stateMember(json, "isScanning").get<bool>();
    state.isCancelled = stateMember(json, "isCancelled").is_boolean() && stateMember(json, "isCancelled").get<bool>();
    state.currentlyScanningModName = optionalStateText(stateMember(json, "currentlyScanningModName"));
    state.totalModsToScan = optionalStateInteger(stateMember(json, "totalModsToScan")).value_or(0);
    state.modsScannedThisRun = optionalStateInteger(stateMember(json, "modsScannedThisRun")).value_or(0);
    state.currentModFilesScanned = optionalStateInteger(stateMember(json, "currentModFilesScanned")).value_or(0);
    state.currentModTotalFiles = optionalStateInteger(stateMember(json, "currentModTotalFiles")).value_or(0);
    state.currentlyScanningFilePath = optionalStateText(stateMember(json, "currentlyScanningFilePath"));
    const Json& active = stateMember(json, "activeScans");
    if (active.is_object()) {
        for (auto it = active.begin(); it != active.end(); ++it) {
            const Json& scan = it.value();
            const std::optional<QString> name = optionalStateText(stateMember(scan, "modName"));
            // The name is the one required member of an active scan; the counts fall back to 0 and
            // the path to none. An entry that is not a map also ends here, because looking up a
            // key in it finds nothing.
            if (!name) throw MissingParameterException(QStringLiteral("modName"));
            state.activeScans.insert(fromStd(it.key()),
                                     {*name, optionalStateInteger(stateMember(scan, "filesScanned")).value_or(0),
                                      optionalStateInteger(stateMember(scan, "totalFiles")).value_or(0),
                                      optionalStateText(stateMember(scan, "currentFilePath"))});
        }
    }
    state.vanillaVramBytes = optionalStateInteger(stateMember(json, "vanillaVramBytes"));
    return state;
}

namespace {

// Every key but "modVramInfo", in the stored order after it.
Json stateFieldsJson(const VramEstimatorManagerState& state) {
    Json json = Json::object();
    json["lastUpdated"] = state.lastUpdated ? Json(toStd(StoredTimeCodec::text(*state.lastUpdated))) : Json(nullptr);
    json["lastScanDurationMs"] = stateIntegerJson(state.lastScanDurationMs);
    json["isScanning"] = state.isScanning;
    json["isCancelled"] = state.isCancelled;
    json["currentlyScanningModName"] = stateTextJson(state.currentlyScanningModName);
    json["totalModsToScan"] = state.totalModsToScan;
    json["modsScannedThisRun"] = state.modsScannedThisRun;
    json["currentModFilesScanned"] = state.currentModFilesScanned;
    json["currentModTotalFiles"] = state.currentModTotalFiles;
    json["currentlyScanningFilePath"] = stateTextJson(state.currentlyScanningFilePath);
    Json active = Json::object();
    for (auto it = state.activeScans.constBegin(); it != state.activeScans.constEnd(); ++it) {
        active[toStd(it.key())] = {{"modName", toStd(it->modName)},
                                   {"filesScanned", it->filesScanned},
                                   {"totalFiles", it->totalFiles},
                                   {"currentFilePath", stateTextJson(it->currentFilePath)}};
    }
    json["activeScans"] = std::move(active);
    json["vanillaVramBytes"] = stateIntegerJson(state.vanillaVramBytes);
    return json;
}

// Sorting makes the written order depend on the ids alone and not on the order in which the
// container happens to yield them, so equal states list their mods alike.
QStringList sortedModIds(const VramEstimatorManagerState& state) {
    QStringList ids = state.modVramInfo.keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The form this program writes, read without the decoded map; throws on any other.
VramEstimatorManagerState readCacheDirectly(const QByteArray& bytes) {
    // Reads the keys in whatever order they come: "modVramInfo" is turned into mods entry by
    // entry, and the other keys are gathered in a small Json that fromJson then interprets. This
    // spares building a Json for each scanned mod.
    MsgpackReader reader(bytes);
    StoredAttributions attributions;
    const std::size_t keys = reader.mapHeader();
    Json rest = Json::object();
    VramModsByZuliId mods;
    bool modsRead = false;
    for (std::size_t i = 0; i < keys; ++i) {
        const std::string key(reader.string());
        // Two tests are needed because a "modVramInfo" map never enters rest; modsRead stands in
        // for it there.
        if (rest.contains(key) || (modsRead && key == "modVramInfo")) {
            throw MsgpackException(QStringLiteral("A key written twice"));
        }
        // A "modVramInfo" that is not a map goes into rest, where fromJson ignores it and leaves
        // the mods empty, the same outcome as in the general reading.
        if (key != "modVramInfo" || !reader.nextIsMap()) {
            rest[key] = reader.value(1);
            continue;
        }
        modsRead = true;
        const std::size_t count = reader.mapHeader();
        mods.reserve(qsizetype(count));
        for (std::size_t m = 0; m < count; ++m) {
            const std::string_view id = reader.string();
            // The id is copied into a QString before the reader moves on, so nothing depends on
            // how long the view stays valid.
            const QString zuliId = QString::fromUtf8(id.data(), qsizetype(id.size()));
            if (mods.contains(zuliId)) throw MsgpackException(QStringLiteral("A key written twice"));
            mods.insert(zuliId, std::make_shared<const VramMod>(readVramModMsgpack(reader, 2, attributions)));
        }
    }
    reader.expectEnd();
    // rest holds no mods map at this point, so fromJson returns an empty one and the assignment
    // below replaces nothing.
    VramEstimatorManagerState state = VramEstimatorManagerState::fromJson(rest);
    state.modVramInfo = std::move(mods);
    return state;
}

}  // namespace

// Puts "modVramInfo" in first and the remaining fields after it, the same sequence encodeVramCache
// writes.
Json toJson(const VramEstimatorManagerState& state) {
    Json json = Json::object();
    Json mods = Json::object();
    for (const QString& id : sortedModIds(state)) mods[toStd(id)] = toJson(*state.modVramInfo.value(id));
    json["modVramInfo"] = std::move(mods);
    Json fields = stateFieldsJson(state);
    for (auto& [key, value] : fields.items()) json[key] = std::move(value);
    return json;
}

// Writes the document straight into MessagePack, mod by mod, without first building the complete
// Json that toJson makes. The key order has to stay in step with toJson.
QByteArray encodeVramCache(const VramEstimatorManagerState& state) {
    const Json fields = stateFieldsJson(state);
    MsgpackWriter writer;
    // A MessagePack map states its number of pairs up front, so this must equal what is written
    // below: the 12 fields of stateFieldsJson plus "modVramInfo" give 13. Taking the size from
    // fields keeps it right when a field is added.
    writer.mapHeader(1 + fields.size());
    writer.string(std::string_view("modVramInfo"));
    const QStringList ids = sortedModIds(state);
    writer.mapHeader(std::size_t(ids.size()));
    for (const QString& id : ids) {
        writer.string(id);
        writeMsgpack(writer, *state.modVramInfo.value(id));
    }
    for (const auto& [key, value] : fields.items()) {
        writer.string(std::string_view(key));
        writer.value(value);
    }
    return writer.take();
}

// Tries the direct reader first and falls back to the general decoding when that throws, so a file
// in another layout still loads and a damaged one reports the general decoder's error.
VramEstimatorManagerState decodeVramCache(const QByteArray& bytes) {
    try {
        return readCacheDirectly(bytes);
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the file's form, so it is passed on instead of
        // starting a second reading of the same bytes.
        throw;
    } catch (const std::exception&) {
        // Another form, or a damaged file: the general reading gives its value or its error.
    }
    return VramEstimatorManagerState::fromJson(decodeStoreDocument(bytes, FileFormat::msgpack));
}

// Returns a copy without any trace of a run, keeping the scanned mods, the last update, the last
// duration and the vanilla bytes. Unlike endRunProgress it also zeroes totalModsToScan and
// modsScannedThisRun.
VramEstimatorManagerState VramEstimatorManagerState::withProgressReset() const {
    VramEstimatorManagerState state = *this;
    state.isScanning = false;
    state.isCancelled = false;
    state.currentlyScanningModName.reset();
    state.currentlyScanningFilePath.reset();
    state.totalModsToScan = 0;
    state.modsScannedThisRun = 0;
    state.currentModFilesScanned = 0;
    state.currentModTotalFiles = 0;
    state.activeScans.clear();
    return state;
}

// With equal sizes and unique keys, finding each of our ids on the other side is enough; no search
// in the opposite direction is needed.
bool VramEstimatorManagerState::operator==(const VramEstimatorManagerState& other) const {
    if (modVramInfo.size() != other.modVramInfo.size()) return false;
    for (auto it = modVramInfo.constBegin(); it != modVramInfo.constEnd(); ++it) {
        const auto theirs = other.modVramInfo.constFind(it.key());
        if (theirs == other.modVramInfo.constEnd()) return false;
        // Scans are shared between copies of the state, so comparing the pointers first skips the
        // deep comparison for each mod that was not rescanned.
        if (*theirs != *it && !(**theirs == **it)) return false;
    }
    return lastUpdated == other.lastUpdated && lastScanDurationMs == other.lastScanDurationMs &&
           isScanning == other.isScanning && isCancelled == other.isCancelled &&
           currentlyScanningModName == other.currentlyScanningModName && totalModsToScan == other.totalModsToScan &&
           modsScannedThisRun == other.modsScannedThisRun && currentModFilesScanned == other.currentModFilesScanned &&
           currentModTotalFiles == other.currentModTotalFiles &&
           currentlyScanningFilePath == other.currentlyScanningFilePath && activeScans == other.activeScans &&
           vanillaVramBytes == other.vanillaVramBytes;
}

// The selector is part of the name, so results of different selectors never overwrite each other.
// Whatever changes activeSelector_ must also drop the resolved file.
QString VramEstimatorManager::fileName() const {
    return QStringLiteral("Halyx-VRAM_CheckerCache-") + vramSelectorWire(activeSelector_) + QStringLiteral(".mp");
}

// On the first call this also deletes the cache files whose names carry no selector. The flag is
// set before the loop, so a file that cannot be deleted is logged once and not tried again by this
// manager.
QCoro::Task<QString> VramEstimatorManager::getConfigDataFolderPath() {
    const QString folder = Constants::cacheDirPath();
    if (!legacyFilesRemoved_) {
        legacyFilesRemoved_ = true;
        for (const char* name : {"Halyx-VRAM_CheckerCache.json", "Halyx-VRAM_CheckerCache.json_backup.bak",
                                 "Halyx-VRAM_CheckerCache.mp", "Halyx-VRAM_CheckerCache.mp_backup.bak"}) {
            const QString legacy = QDir(folder).filePath(QLatin1String(name));
            if (!QFileInfo::exists(legacy)) continue;
            QFile file(legacy);
            if (file.remove()) {
                Fimber::i(QStringLiteral("Deleted legacy VRAM cache: ") + legacy);
            } else {
                Fimber::w(QStringLiteral("Failed to delete legacy VRAM cache %1: %2").arg(legacy, file.errorString()));
            }
        }
    }
    co_return folder;
}

// The file resolved earlier belongs to the previous selector's name, so it is reset along with the
// change. Setting the same id again keeps it.
void VramEstimatorManager::setActiveSelector(VramSelectorId id) {
    if (id == activeSelector_) return;
    activeSelector_ = id;
    resetResolvedFile();
}

void VramEstimatorManager::exportAsJson(const VramEstimatorManagerState& state, const QString& file) {
    writeFileAtomically(file, QByteArray::fromStdString(toJson(state).dump(2)));
}

// The flush timer's handler captures this, so the timer is stopped first. The cancel flag is
// shared with the run's inputs and outlives the notifier, which lets the scan see the request
// after this object is gone.
VramEstimatorNotifier::~VramEstimatorNotifier() {
    resetScanBuffer();
    if (runCancelled_) runCancelled_->store(true);
}

// Options that cannot be read fall back to the defaults with a warning, while the chosen selector
// itself is kept.
std::pair<VramSelectorId, ReferencedAssetsSelectorConfig> VramEstimatorNotifier::readActiveSelector() const {
    const Settings& settings = container().read(appSettings);
    ReferencedAssetsSelectorConfig config = ReferencedAssetsSelectorConfig::defaults();
    try {
        config = ReferencedAssetsSelectorConfig::fromJson(settings.referencedAssetsSelectorConfig);
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Unreadable reference selector options, using the defaults: ") +
                  QString::fromUtf8(error.what()));
    }
    return {settings.vramEstimatorSelectorId, config};
}

// The options count only for the referenced selector. With any other one the hash stays empty, so
// editing those options gives an equal key and causes no rescan.
VramCacheKey VramEstimatorNotifier::cacheKeyOf(VramSelectorId id, const ReferencedAssetsSelectorConfig& config) {
    return {id == VramSelectorId::referenced ? std::optional(config.cacheHash()) : std::nullopt, id};
}

std::optional<VramEstimatorManagerState> VramEstimatorNotifier::currentState() const {
    const AsyncValue<VramEstimatorManagerState>& value = state();
    return value.optionalValue();
}

// The change is applied to a copy of whatever state is current when its turn comes, which may be
// after the caller has returned. It must therefore own its captures and work relative to the state
// it is given, as the flush does when it adds to modsScannedThisRun.
void VramEstimatorNotifier::publish(std::function<void(VramEstimatorManagerState&)> change) {
    // Not awaited: publications are serialised by the store's lock in the order asked for.
    updateState(
        [change = std::move(change)](const VramEstimatorManagerState& current) {
            VramEstimatorManagerState next = current;
            change(next);
            return next;
        },
        true);
}

// Works like publish but returns only once the change is in the state. It is for callers whose
// next step reads that state, such as a startEstimating that checks isScanning.
QCoro::Task<> VramEstimatorNotifier::publishAndWait(std::function<void(VramEstimatorManagerState&)> change) {
    auto updating = updateState(
        [change = std::move(change)](const VramEstimatorManagerState& current) {
            VramEstimatorManagerState next = current;
            change(next);
            return next;
        },
        true);
    co_await updating;
}

// The selector is set before the base class builds, so the file name already matches the settings.
// Storing cacheKey_ lets a later change notice be compared with what was loaded.
QCoro::Task<VramEstimatorManagerState> VramEstimatorNotifier::build(Ref& ref) {
    const auto [id, config] = readActiveSelector();
    manager().setActiveSelector(id);
    cacheKey_ = cacheKeyOf(id, config);
    auto building = GenericSettingsAsyncNotifier<VramEstimatorManagerState>::build(ref);
    VramEstimatorManagerState state = co_await building;
    co_return state;
}

// Runs one scan from start to end and returns without doing anything if a scan is active or no
// mods folder exists. Results are merged into the known mods, so scanning a few variants leaves
// the others' estimates in place.
QCoro::Task<> VramEstimatorNotifier::startEstimating(std::optional<QList<ModVariant>> variantsToCheck) {
    // Taken before any wait, so two starts in one turn of the event loop run once.
    if (running_) co_return;
    const std::optional<VramEstimatorManagerState> current = currentState();
    if (current && current->isScanning) co_return;
    const std::optional<QString> modsFolder =
        firstOfPaths(container().read(GameFolderChain::modsFolder).optionalValue().value_or(std::nullopt));
    if (!modsFolder || !QFileInfo(*modsFolder).isDir()) {
        Fimber::e(QStringLiteral("Mods folder not set"));
        co_return;
    }
    // Set after the last early return and before the first wait, so none of those returns has to
    // undo it and no second start can slip in between.
    running_ = true;
    // The notifier may be destroyed while the scan is awaited. After the wait this token must be
    // checked before any member is touched.
    const LifetimeToken alive = lifetimeToken();
    const auto [id, config] = readActiveSelector();
    cacheKey_ = cacheKeyOf(id, config);
    manager().setActiveSelector(id);
    // Completed at the end of the run; onSelectorOrConfigChanged waits on its future before it
    // switches files.
    runEnded_ = std::make_unique<QPromise<void>>();
    runEnded_->start();

    QList<ModVariant> variants;
    // An empty list that is given means nothing to scan. Only an absent list selects one variant
    // per mod, the first enabled one or else the highest version.
    if (variantsToCheck) {
        variants = *variantsToCheck;
    } else {
        for (const Mod& mod : container().read(ModState::mods)) {
            if (std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion()) variants.append(*variant);
        }
    }
    const qint64 total = variants.size();
    publish([total](VramEstimatorManagerState& s) {
        s.isScanning = true;
        s.isCancelled = false;
        s.totalModsToScan = total;
        s.modsScannedThisRun = 0;
        s.currentlyScanningModName.reset();
    });
    QElapsedTimer stopwatch;
    stopwatch.start();

    // Each run gets its own flag, so a late cancel of an earlier run cannot stop this one.
    runCancelled_ = std::make_shared<std::atomic_bool>(false);
    // These providers are read as they stand, without waiting: one that is still loading simply
    // gives the run no value. processorCount is left out below and so keeps its 0, which sizes the
    // pool by the machine.
    const AsyncValue<QStringList>& enabledIds = container().read(ModState::enabledModIds);
    const AsyncValue<std::optional<QString>>& core = container().read(GameFolderChain::gameCoreFolder);
    const AsyncValue<std::optional<GPUInfo>>& gpu = container().read(AppState::gpuInfo);
    VramRunInputs inputs{.variantsToCheck = variants,
                         .enabledModIds = enabledIds.optionalValue(),
                         .gameCoreFolder = core.optionalValue().value_or(std::nullopt),
                         .graphicsLibConfig = container().read(graphicsLibConfigProvider).value_or(GraphicsLibConfig{}),
                         .selectorId = id,
                         .selectorConfig = config,
                         .multithreaded = container().read(appSettings).vramEstimatorMultithreaded,
                         .gpuInfo = gpu.optionalValue().value_or(std::nullopt),
                         .cancelled = runCancelled_};
    VramRunCallbacks callbacks;
    callbacks.verboseLog = [](const QString& line) { Fimber::v([line] { return line; }); };
    // The callbacks arrive on the thread that started the run, so buffer_ needs no lock. They
    // publish nothing themselves and only ask for a flush.
    callbacks.onModStart = [this](const VramCheckerMod& mod) {
        const QString name = mod.modInfo.name.value_or(mod.modId());
        buffer_.modName = name;
        buffer_.filesScanned = 0;
        buffer_.totalFiles = 0;
        buffer_.filePath.reset();
        buffer_.fileProgressPending = true;
        buffer_.activeScans.insert(mod.modId(), {name, 0, 0, std::nullopt});
        // A mod that starts again before the flush must leave endedIds, because the flush removes
        // ended ids last and would drop the scan just added.
        buffer_.endedIds.remove(mod.modId());
        buffer_.activeScansChanged = true;
        scheduleChartFlush();
    };
    callbacks.onFileProgress = [this](const VramCheckerMod& mod, qint64 processed, qint64 totalFiles,
                                      const std::optional<QString>& path) {
        buffer_.filesScanned = processed;
        buffer_.totalFiles = totalFiles;
        buffer_.filePath = path;
        buffer_.fileProgressPending = true;
        // A flush empties activeScans while the mod is still being scanned, so its entry may be
        // missing here and is rebuilt from the mod's name.
        ActiveModScan scan =
            buffer_.activeScans.value(mod.modId(), {mod.modInfo.name.value_or(mod.modId()), 0, 0, std::nullopt});
        scan.filesScanned = processed;
        scan.totalFiles = totalFiles;
        scan.currentFilePath = path;
        buffer_.activeScans.insert(mod.modId(), scan);
        buffer_.activeScansChanged = true;
        scheduleChartFlush();
    };
    // Removing the entry from the buffer is not enough: an earlier flush may already have
    // published it, so the id is remembered for removal from the state too.
    callbacks.onModEnd = [this](const VramCheckerMod& mod) {
        buffer_.activeScans.remove(mod.modId());
        buffer_.endedIds.insert(mod.modId());
        buffer_.activeScansChanged = true;
        scheduleChartFlush();
    };
    callbacks.onModScanned = [this](const std::shared_ptr<const VramMod>& mod) {
        buffer_.results.insert(mod->info.zuliId(), mod);
        // Counted apart from results, because a second scan with the same id replaces its entry
        // there but is still a finished scan.
        ++buffer_.finished;
        scheduleChartFlush();
    };
    auto checker = std::make_unique<VramChecker>(std::move(inputs), std::move(callbacks));
    std::exception_ptr failure;
    QList<std::shared_ptr<const VramMod>> results;
    try {
        auto checking = checker->check();
        results = co_await checking;
    } catch (...) {
        failure = std::current_exception();
    }
    // Beyond this point members are used again, so a run that outlived its notifier ends here.
    if (alive.expired()) co_return;
    const qint64 elapsed = stopwatch.elapsed();
    if (!failure) {
        // The results returned by the run include all that was scanned, so the pending buffer is
        // dropped. A flush left running would publish active scans after endRunProgress had
        // cleared them.
        resetScanBuffer();
        const std::optional<qint64> vanilla = checker->vanillaTotal();
        const QDateTime now = QDateTime::currentDateTime();
        publish([results, elapsed, vanilla, now](VramEstimatorManagerState& s) {
            for (const auto& mod : results) s.modVramInfo.insert(mod->info.zuliId(), mod);
            // A run shorter than one publication interval never went through the buffer.
            if (!results.isEmpty()) s.lastUpdated = now;
            s.lastScanDurationMs = elapsed;
            s.vanillaVramBytes = vanilla.value_or(defaultVanillaVramBytes);
            endRunProgress(s);
        });
    } else {
        // A cancelled one-by-one run ends here too, with VramRunCancelled and no returned list.
        // What it scanned is only in the state or the buffer, so the buffer is flushed first;
        // endRunProgress must come second, or the flush would bring the active scans back.
        Fimber::w(QStringLiteral("Error scanning for VRAM usage: ") + LoggedError(failure).text());
        flushPendingToState();
        publish(endRunProgress);
    }
    running_ = false;
    runCancelled_.reset();
    // Moved out before finishing, so that a waiter resumed by the finish finds running_ false and
    // runEnded_ free for a run of its own.
    std::unique_ptr<QPromise<void>> ended = std::move(runEnded_);
    ended->finish();
}

// Only asks the run to stop and returns at once; the scan ends later. Code that needs it to be
// over has to wait on the future of runEnded_.
void VramEstimatorNotifier::cancelEstimation() {
    if (runCancelled_) runCancelled_->store(true);
    publish([](VramEstimatorManagerState& s) { s.isCancelled = true; });
}

// Picks one variant per mod by the same rule as startEstimating and keeps those whose id has no
// stored estimate. A mod whose picked variant changed is therefore listed again. Before the state
// is loaded the list is empty.
QList<ModVariant> VramEstimatorNotifier::unscannedVariants() const {
    const std::optional<VramEstimatorManagerState> current = currentState();
    if (!current) return {};
    QList<ModVariant> variants;
    for (const Mod& mod : container().read(ModState::mods)) {
        const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
        if (variant && !current->modVramInfo.contains(variant->zuliId())) variants.append(*variant);
    }
    return variants;
}

QCoro::Task<> VramEstimatorNotifier::scanUnscanned() {
    if (running_) co_return;
    const QList<ModVariant> variants = unscannedVariants();
    // Without this return an empty list would still start a run and publish its progress.
    if (variants.isEmpty()) co_return;
    auto starting = startEstimating(variants);
    co_await starting;
}

// Brings the estimates in line with the current settings. Another selector loads its own cache
// file and scans only if that holds no mods; the same selector with other options discards its
// estimates and scans anew.
QCoro::Task<> VramEstimatorNotifier::onSelectorOrConfigChanged() {
    const LifetimeToken alive = lifetimeToken();
    const auto [id, config] = readActiveSelector();
    const VramCacheKey key = cacheKeyOf(id, config);
    if (cacheKey_ && *cacheKey_ == key) co_return;
    const bool selectorChanged = !cacheKey_ || cacheKey_->selectorId != key.selectorId;
    if (running_ && runEnded_) {
        // The future is taken before cancelling, since the end of the run moves the promise out of
        // runEnded_.
        QFuture<void> ended = runEnded_->future();
        cancelEstimation();
        co_await ended;
        if (alive.expired()) co_return;
    }
    cacheKey_ = key;
    if (selectorChanged) {
        // Writes still pending belong to the old selector. They have to finish before the switch,
        // which changes the file that the manager resolves.
        auto writing = manager().waitForPendingWrites();
        co_await writing;
        if (alive.expired()) co_return;
        manager().setActiveSelector(id);
        // Stays the initial state if reading fails, so an unreadable cache leads to a fresh scan
        // below.
        VramEstimatorManagerState loaded = VramEstimatorManagerState::initial();
        try {
            auto reading = manager().read(VramEstimatorManagerState::initial(), true);
            loaded = co_await reading;
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Failed to load VRAM cache for %1: %2")
                          .arg(vramSelectorWire(id), QString::fromUtf8(error.what())));
        }
        if (alive.expired()) co_return;
        auto publishing = publishAndWait([loaded](VramEstimatorManagerState& s) {
            s = loaded;
            // The file may have been saved in the middle of a run. A stored isScanning of true
            // would make startEstimating return at once.
            s.isScanning = false;
            s.isCancelled = false;
        });
        co_await publishing;
        if (alive.expired() || !loaded.modVramInfo.isEmpty()) co_return;
    } else {
        // Estimates made with the old options do not fit the new key. The clearing is awaited
        // because startEstimating reads isScanning from the published state.
        auto publishing = publishAndWait([](VramEstimatorManagerState& s) {
            s.modVramInfo.clear();
            s.isScanning = false;
        });
        co_await publishing;
        if (alive.expired()) co_return;
    }
    auto starting = startEstimating();
    co_await starting;
}

// Exports the published state, so progress still waiting in the buffer is not included. Throws if
// no state is loaded.
void VramEstimatorNotifier::exportAsJson(const QString& file) const {
    const std::optional<VramEstimatorManagerState> current = currentState();
    if (!current) throw HalyxException(QStringLiteral("VRAM cache is not loaded yet."));
    VramEstimatorManager::exportAsJson(*current, file);
}

// Limits publications to one per 250 ms: the first event starts the timer and later ones join it
// without restarting it. Events at 0, 100 and 240 ms are published together at 250 ms, and one at
// 260 ms waits until 510 ms.
void VramEstimatorNotifier::scheduleChartFlush() {
    if (flushTimer_) return;
    flushTimer_ = std::make_unique<QTimer>();
    flushTimer_->setSingleShot(true);
    QObject::connect(flushTimer_.get(), &QTimer::timeout, flushTimer_.get(), [this] { flushPendingToState(); });
    flushTimer_->start(250);
}

// Hands the buffered changes over as one publication and empties the buffer. It runs from the
// timer and also directly when a run fails.
void VramEstimatorNotifier::flushPendingToState() {
    if (flushTimer_) {
        flushTimer_->stop();
        // This may be running inside the timer's own timeout signal, so the timer is deleted later
        // and not here. Releasing it also leaves flushTimer_ null, which allows the next event to
        // schedule a flush.
        flushTimer_.release()->deleteLater();
    }
    ScanBuffer& b = buffer_;
    if (b.results.isEmpty() && b.finished == 0 && !b.modName && !b.fileProgressPending && !b.activeScansChanged) return;
    // The publication may run later, so it works on its own copy while the callbacks go on filling
    // the emptied buffer. The file counts and path are not reset, since they are used only while
    // fileProgressPending is set.
    ScanBuffer taken = b;
    b.results.clear();
    b.finished = 0;
    b.modName.reset();
    b.fileProgressPending = false;
    b.activeScans.clear();
    b.endedIds.clear();
    b.activeScansChanged = false;
    const QDateTime now = QDateTime::currentDateTime();
    publish([taken, now](VramEstimatorManagerState& s) {
        if (!taken.results.isEmpty()) {
            for (auto it = taken.results.constBegin(); it != taken.results.constEnd(); ++it)
                s.modVramInfo.insert(it.key(), it.value());
            s.lastUpdated = now;
        }
        if (taken.activeScansChanged) {
            // Scans are merged into the published ones, because the buffer holds only the mods
            // that reported since the last flush. The ended ids are removed afterwards, which also
            // covers mods published as active by an earlier flush.
            for (auto it = taken.activeScans.constBegin(); it != taken.activeScans.constEnd(); ++it)
                s.activeScans.insert(it.key(), it.value());
            for (const QString& ended : taken.endedIds) s.activeScans.remove(ended);
        }
        // The buffer counts only what finished since the last flush: 2 mods in one flush and 3 in
        // the next add up to 5.
        s.modsScannedThisRun += taken.finished;
        if (taken.modName) s.currentlyScanningModName = taken.modName;
        if (taken.fileProgressPending) {
            s.currentModFilesScanned = taken.filesScanned;
            s.currentModTotalFiles = taken.totalFiles;
            s.currentlyScanningFilePath = taken.filePath;
        }
    });
}

// Throws away pending progress without publishing it and stops the timer, so no flush follows.
void VramEstimatorNotifier::resetScanBuffer() {
    if (flushTimer_) {
        flushTimer_->stop();
        flushTimer_.release()->deleteLater();
    }
    buffer_ = ScanBuffer{};
}

// Returns at once and leaves the scan running. The inner coroutine takes the container and the
// list as parameters and captures nothing, because its frame keeps parameters alive while captures
// would vanish with the temporary lambda.
void startVramEstimateOf(ProviderContainer& container, const QList<ModVariant>& variants) {
    // The notifier lives as long as the container and ends the run it started.
    [](ProviderContainer* owner, QList<ModVariant> chosen) -> QCoro::Task<> {
        // The stored state is loaded first, so the run's publications build on the cached
        // estimates.
        auto loading = owner->future(AppState::vramEstimatorProvider);
        co_await loading;
        auto running = owner->notifier(AppState::vramEstimatorProvider).startEstimating(std::move(chosen));
        co_await running;
    }(&container, variants);
}

const AsyncNotifierProvider<VramEstimatorNotifier> AppState::vramEstimatorProvider{
    QStringLiteral("vramEstimatorProvider")};

const AsyncProvider<std::optional<GPUInfo>> AppState::gpuInfo(QStringLiteral("gpuInfo"),
                                                              [](Ref&) -> QCoro::Task<std::optional<GPUInfo>> {
                                                                  // Reading sysfs or asking a tool may take a moment: never on the UI thread.
                                                                  QFuture<std::optional<GPUInfo>> reading =
                                                                      QtConcurrent::run(&backgroundPool(),
                                                                                        [] { return getGPUInfo(); });
                                                                  const std::optional<GPUInfo> info = co_await reading;
                                                                  co_return info;
                                                              });

// Watching both the mods and the game folder has the configuration worked out again when either
// changes. It may be empty, in which case startEstimating uses a default GraphicsLibConfig.
const Provider<std::optional<GraphicsLibConfig>> graphicsLibConfigProvider(
    QStringLiteral("graphicsLibConfigProvider"), [](Ref& ref) {
        // One memo for the whole process: the files are read again only when a variant changes.
        static GraphicsLibConfigReader reader;
        const QList<Mod>& mods = ref.watch(ModState::mods);
        const std::optional<QString> gameFolder =
            ref.watch(GameFolderChain::gameFolder).optionalValue().value_or(std::nullopt);
        return reader.read(mods, gameFolder);
    });
