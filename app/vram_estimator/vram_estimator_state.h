#pragma once

// The estimator's state: every scanned variant with its images, the progress of a running
// scan and the last run's figures, kept in one MessagePack cache file per selector. The
// notifier starts, throttles, cancels and rescans runs; the mods page, the dashboard and the
// VRAM page read its state.

#include "utils/state/provider_container.h"
#include "utils/store/generic_settings_manager.h"
#include "utils/store/store_notifier.h"
#include "vram_estimator/graphics_lib_config.h"
#include "vram_estimator/gpu_info.h"
#include "vram_estimator/selectors/vram_selector.h"
#include "vram_estimator/vram_mod.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QPromise>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

struct ActiveModScan {
    QString modName;
    qint64 filesScanned = 0;
    qint64 totalFiles = 0;
    std::optional<QString> currentFilePath = {};

    bool operator==(const ActiveModScan&) const = default;
};

using VramModsByZuliId = QHash<QString, std::shared_ptr<const VramMod>>;

struct VramEstimatorManagerState {
    VramModsByZuliId modVramInfo = {};
    std::optional<QDateTime> lastUpdated = {};
    std::optional<qint64> lastScanDurationMs = {};
    bool isScanning = false;
    bool isCancelled = false;
    std::optional<QString> currentlyScanningModName = {};
    qint64 totalModsToScan = 0;
    qint64 modsScannedThisRun = 0;
    qint64 currentModFilesScanned = 0;
    qint64 currentModTotalFiles = 0;
    std::optional<QString> currentlyScanningFilePath = {};
    QHash<QString, ActiveModScan> activeScans = {};
    std::optional<qint64> vanillaVramBytes = {};

    static VramEstimatorManagerState initial() { return {}; }
    // The thirteen keys, each present; absent values as null. Throws RecordMappingException.
    static VramEstimatorManagerState fromJson(const Json& json);
    // The same without a run in progress: what a file written during a run reads as.
    VramEstimatorManagerState withProgressReset() const;
    // Variants compare by content, so a state read back equals the one written.
    bool operator==(const VramEstimatorManagerState& other) const;
};

Json toJson(const VramEstimatorManagerState& state);
// The cache file's bytes straight from the state, without its JSON map: the bytes
// encodeMsgpack(toJson(state)) gives.
QByteArray encodeVramCache(const VramEstimatorManagerState& state);
// The state of a cache file, read straight into the images' columns; the value or error of
// fromJson over the decoded file. Safe on any thread.
VramEstimatorManagerState decodeVramCache(const QByteArray& bytes);

// What the estimator's results depend on besides the mods: the selector, and for the
// referenced one its options.
struct VramCacheKey {
    std::optional<size_t> configHash;
    VramSelectorId selectorId = VramSelectorId::referenced;
    bool operator==(const VramCacheKey&) const = default;
};

// The cache file of the active selector in the cache folder:
// "Halyx-VRAM_CheckerCache-referenced.mp" or "Halyx-VRAM_CheckerCache-folder-scan.mp".
class VramEstimatorManager final : public GenericAsyncSettingsManager<VramEstimatorManagerState> {
public:
    QString fileName() const override;
    FileFormat fileFormat() const override { return FileFormat::msgpack; }
    std::chrono::milliseconds debounceDuration() const override { return std::chrono::seconds(10); }
    // The cache folder, the single cache files of older versions deleted the first time.
    QCoro::Task<QString> getConfigDataFolderPath() override;
    Json toMap(const VramEstimatorManagerState& value) const override { return toJson(value); }
    VramEstimatorManagerState fromMap(const Json& map) const override {
        return VramEstimatorManagerState::fromJson(map).withProgressReset();
    }
    // Hundreds of mods of thousands of images: written and read without the JSON map.
    std::optional<QByteArray> encodeDirectly(const VramEstimatorManagerState& value) const override {
        return encodeVramCache(value);
    }
    DirectDecoder directDecoder() const override {
        return [](const QByteArray& bytes) { return decodeVramCache(bytes).withProgressReset(); };
    }

    VramSelectorId activeSelector() const { return activeSelector_; }
    // Another selector reads and writes its own file from the next read on.
    void setActiveSelector(VramSelectorId id);
    // The state's map as JSON indented by two spaces, through the one atomic write.
    static void exportAsJson(const VramEstimatorManagerState& state, const QString& file);

private:
    VramSelectorId activeSelector_ = VramSelectorId::folderScan;
    bool legacyFilesRemoved_ = false;
};

class VramEstimatorNotifier final : public GenericSettingsAsyncNotifier<VramEstimatorManagerState> {
public:
    ~VramEstimatorNotifier() override;

    QCoro::Task<VramEstimatorManagerState> build(Ref& ref) override;

    // A run over the given variants, else over every mod's standing variant; ends when the run
    // has. Refused while another run is under way, from the moment that one was accepted.
    QCoro::Task<> startEstimating(std::optional<QList<ModVariant>> variantsToCheck = std::nullopt);
    void cancelEstimation();
    // The standing variants without a result yet.
    QList<ModVariant> unscannedVariants() const;
    QCoro::Task<> scanUnscanned();
    // After the selector or its options changed in the settings: each selector keeps its own
    // results; new options of the referenced one empty them and scan again.
    QCoro::Task<> onSelectorOrConfigChanged();
    // Throws HalyxException "VRAM cache is not loaded yet." before the first load.
    void exportAsJson(const QString& file) const;

    bool isRunning() const { return running_; }

protected:
    std::unique_ptr<GenericAsyncSettingsManager<VramEstimatorManagerState>> createSettingsManager() override {
        return std::make_unique<VramEstimatorManager>();
    }
    VramEstimatorManagerState createDefaultState() override { return VramEstimatorManagerState::initial(); }

private:
    struct ScanBuffer {
        VramModsByZuliId results;
        qint64 finished = 0;
        std::optional<QString> modName;
        qint64 filesScanned = 0;
        qint64 totalFiles = 0;
        std::optional<QString> filePath;
        bool fileProgressPending = false;
        QHash<QString, ActiveModScan> activeScans;
        QSet<QString> endedIds;
        bool activeScansChanged = false;
    };

    VramEstimatorManager& manager() { return static_cast<VramEstimatorManager&>(settingsManager()); }
    std::pair<VramSelectorId, ReferencedAssetsSelectorConfig> readActiveSelector() const;
    static VramCacheKey cacheKeyOf(VramSelectorId id, const ReferencedAssetsSelectorConfig& config);
    std::optional<VramEstimatorManagerState> currentState() const;
    void publish(std::function<void(VramEstimatorManagerState&)> change);
    QCoro::Task<> publishAndWait(std::function<void(VramEstimatorManagerState&)> change);
    void scheduleChartFlush();
    void flushPendingToState();
    void resetScanBuffer();

    ScanBuffer buffer_;
    std::unique_ptr<QTimer> flushTimer_;
    std::optional<VramCacheKey> cacheKey_;
    bool running_ = false;
    std::shared_ptr<std::atomic_bool> runCancelled_;
    std::unique_ptr<QPromise<void>> runEnded_;
};

// Starts a run over exactly these variants without waiting for it (a run already under way
// refuses it); the menus of the mods call it.
void startVramEstimateOf(ProviderContainer& container, const QList<ModVariant>& variants);

// The effective GraphicsLib settings of the mod list (none: GraphicsLib not enabled).
extern const Provider<std::optional<GraphicsLibConfig>> graphicsLibConfigProvider;
