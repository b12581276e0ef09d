#pragma once

// One estimation run: the game's own images measured once, then each variant scanned on a
// background thread, one after another or on a pool of up to four, so a run over hundreds of
// mods never stalls the window. Progress and results reach the callbacks on the thread that
// started the run, in the order they happened per mod.

#include "models/mod_variant.h"
#include "vram_estimator/gpu_info.h"
#include "vram_estimator/vram_scan.h"

#include <QCoroTask>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <atomic>
#include <memory>

// A run that was told to stop while scanning one mod after another.
class VramRunCancelled : public HalyxException {
public:
    VramRunCancelled() : HalyxException(QStringLiteral("Cancelled")) {}
};

struct VramRunInputs {
    QList<ModVariant> variantsToCheck;
    std::optional<QStringList> enabledModIds = {};
    std::optional<QString> gameCoreFolder = {};
    GraphicsLibConfig graphicsLibConfig = {};
    VramSelectorId selectorId = VramSelectorId::referenced;
    ReferencedAssetsSelectorConfig selectorConfig = ReferencedAssetsSelectorConfig::defaults();
    bool multithreaded = true;
    std::optional<GPUInfo> gpuInfo = {};
    // The processors to size the pool by (the machine's when 0).
    int processorCount = 0;
    // Set from any thread to stop the run.
    std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
};

struct VramRunCallbacks {
    std::function<void(const VramCheckerMod&)> onModStart = [](const VramCheckerMod&) {};
    std::function<void(const VramCheckerMod&, qint64 processed, qint64 total, const std::optional<QString>& recent)>
        onFileProgress = [](const VramCheckerMod&, qint64, qint64, const std::optional<QString>&) {};
    std::function<void(const VramCheckerMod&)> onModEnd = [](const VramCheckerMod&) {};
    std::function<void(const std::shared_ptr<const VramMod>&)> onModScanned =
        [](const std::shared_ptr<const VramMod>&) {};
    std::function<void(const QString&)> verboseLog = [](const QString&) {};
    std::function<void(const QString&)> debugLog = [](const QString& line) { Fimber::d(line); };
    std::function<void(const QString&)> summaryLog = [](const QString& line) { Fimber::i(line); };
};

// The pool's size: one processor left free, between 1 and 4 workers.
int vramPoolSize(int processors);
// The bytes of a list of scans counting each image path once, less what it replaces of the
// game's own images.
qint64 bytesUsedByDedupedImages(const QList<std::shared_ptr<const VramMod>>& mods);

struct VanillaAssets {
    QHash<QString, qint64> assets;
    qint64 total = 0;
};
// The game's own images below "graphics" and "data" of its core folder.
VanillaAssets scanVanillaAssets(const QString& gameCoreFolder, const std::function<void(const QString&)>& log);

// The run's closing summary.
QString vramRunSummary(const QList<std::shared_ptr<const VramMod>>& sorted, const GraphicsLibConfig& graphicsLibConfig,
                       VramSelectorId selectorId, const std::optional<GPUInfo>& gpuInfo,
                       std::optional<qint64> vanillaTotal, qint64 elapsedMs);

class VramChecker final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VramChecker)

public:
    VramChecker(VramRunInputs inputs, VramRunCallbacks callbacks, QObject* parent = nullptr);
    ~VramChecker() override;

    // The scanned variants, largest first. Cancelled while scanning one mod after another, it
    // throws VramRunCancelled (what was scanned reached onModScanned); on the pool it ends
    // with what finished. Call once.
    QCoro::Task<QList<std::shared_ptr<const VramMod>>> check();

    // Whether this run scans on the pool.
    bool usesPool() const;
    // The game's own images' bytes once check() has measured them; none without any.
    std::optional<qint64> vanillaTotal() const { return vanillaTotal_; }

private:
    void startNextScan();
    void scanOnWorker(const ModVariant& variant);
    void modEnded(const VramCheckerMod& mod, const VramScanOutcome& outcome);

    VramRunInputs inputs_;
    VramRunCallbacks callbacks_;
    std::optional<QHash<QString, qint64>> vanillaAssets_;
    std::optional<qint64> vanillaTotal_;
    QThreadPool pool_;
    QList<std::shared_ptr<const VramMod>> results_;
    qsizetype nextToStart_ = 0;
    qsizetype running_ = 0;
    bool cancelledOneByOne_ = false;
    std::unique_ptr<QPromise<void>> allEnded_;
};
