/*
 * Scans a list of mods for their image memory on worker threads and returns them sorted with the
 * heaviest first. `check` measures the game's own images first, then starts as many scans as there
 * are workers; each worker posts its progress and result back to this object's thread, where
 * `modEnded` records it and `startNextScan` hands out the next mod. When none is running and none
 * may start, a promise ends the wait in `check`, which then logs a listing and a summary. The
 * counters and results stay on this object's thread and need no lock; progress figures cross
 * threads in a slot with a mutex.
 */
#include "vram_estimator/vram_checker.h"

#include "l10n/app_localizations.h"
#include "utils/number_utils.h"
#include "vram_estimator/image_reader/image_header.h"
#include "vram_estimator/vram_usage.h"
#include "utils/background_pool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFuture>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <unordered_set>

namespace {

// Collects image paths recursively, in name order within a folder. `entered` holds canonical
// paths, so a folder reached twice through links is read once and a link to a parent cannot
// recurse forever. A missing folder has an empty canonical path and adds nothing.
void listVanillaImages(const QString& folder, QSet<QString>& entered, QStringList& images) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || entered.contains(canonical)) return;
    entered.insert(canonical);
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        if (entry.isDir()) {
            listVanillaImages(entry.absoluteFilePath(), entered, images);
        } else if (entry.isFile() && isVramImageFile(entry.absoluteFilePath())) {
            images.append(entry.absoluteFilePath());
        }
    }
}

// The longest label has 35 characters, so a width of 38 lines the figures up in one column with at
// least three spaces before them.
QString paddedSummaryLabel(const char* label) { return QString::fromLatin1(label).leftJustified(38, QLatin1Char(' ')); }

QString selectorDescription(VramSelectorId id) {
    return id == VramSelectorId::referenced ? appText("vram.selector.referenced.description"_msg)
                                            : appText("vram.selector.folderScan.description"_msg);
}

QString selectorLabel(VramSelectorId id) {
    return id == VramSelectorId::referenced ? appText("vram.selector.referenced.label"_msg)
                                            : appText("vram.selector.folderScan.label"_msg);
}

QString flagWord(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// About one frame at 60 Hz.
constexpr qint64 fileProgressEveryMs = 16;
// The images of a run whose summary the UI thread makes itself, in under two milliseconds.
constexpr qsizetype summaryImagesMadeHere = 5000;
constexpr qsizetype summaryModsMadeHere = 20;

// One mod's most recent file progress, between its scanning thread and the UI thread.
struct FileProgressSlot {
    explicit FileProgressSlot(VramCheckerMod scanned) : mod(std::move(scanned)) {}
    const VramCheckerMod mod;
    // Guards the fields below it; `mod` is const and needs no lock. `pending` is true from the
    // posting of a delivery until that delivery has read the figures.
    QMutex mutex;
    qint64 processed = 0;
    qint64 total = 0;
    std::optional<QString> recent;
    bool pending = false;
    QElapsedTimer sincePost;
};

}  // namespace

// Leaves one processor free and stays between 1 and 4 workers: 1 processor gives 1, 4 give 3, and
// 16 give 4.
int vramPoolSize(int processors) { return std::clamp(processors - 1, 1, 4); }

namespace {

// An image's path as its table holds it, a prefix and a suffix, compared and hashed as the
// whole path without putting it together: a run over 1,000 mods made a copy of every path.
struct SplitPath {
    // Both strings are borrowed from a mod's image table, so a key is valid only while that mod
    // lives.
    const QString* prefix;
    const QString* suffix;

    QChar at(qsizetype i) const { return i < prefix->size() ? prefix->at(i) : suffix->at(i - prefix->size()); }
    qsizetype size() const { return prefix->size() + suffix->size(); }
    bool operator==(const SplitPath& other) const {
        if (size() != other.size()) return false;
        // With equal prefixes a comparison of the suffixes is enough. Otherwise the split may
        // differ for the same path, as in "a/b" + "c.png" and "a/" + "bc.png", and the characters
        // are compared across the seam.
        if (*prefix == *other.prefix) return *suffix == *other.suffix;
        for (qsizetype i = 0; i < size(); ++i) {
            if (at(i) != other.at(i)) return false;
        }
        return true;
    }
};

struct SplitPathHash {
    std::size_t operator()(const SplitPath& path) const {
        // FNV-1a over the whole path's UTF-16 units, the same however it is split.
        std::size_t hash = 14695981039346656037ULL;
        for (const QString* part : {path.prefix, path.suffix}) {
            for (const QChar c : *part) {
                hash ^= c.unicode();
                hash *= 1099511628211ULL;
            }
        }
        return hash;
    }
};

}  // namespace

// A path counts once over all mods, with the figures of the first mod in the list that has it, so
// the order of `mods` can change the total. An image that replaces one of the game's adds only the
// difference: 4 MB over 1 MB adds 3 MB, and a smaller replacement adds 0 instead of lowering the
// total.
qint64 bytesUsedByDedupedImages(const QList<std::shared_ptr<const VramMod>>& mods) {
    std::unordered_set<SplitPath, SplitPathHash> counted;
    qint64 total = 0;
    for (const auto& mod : mods) {
        const ModImageTable& images = mod->images;
        for (qsizetype i = 0; i < images.size(); ++i) {
            if (!counted.insert({&images.pathPrefix(), &images.pathSuffixes().at(i)}).second) continue;
            const qint64 bytes = images.bytesUsedAt(i) - images.vanillaReplacementCosts().at(i);
            if (bytes > 0) total += bytes;
        }
    }
    return total;
}

VanillaAssets scanVanillaAssets(const QString& gameCoreFolder, const std::function<void(const QString&)>& log) {
    VanillaAssets vanilla;
    const QDir core(QFileInfo(gameCoreFolder).absoluteFilePath());
    // Shared by both subfolders, so a folder linked from one into the other is not counted twice.
    QSet<QString> entered;
    qsizetype count = 0;
    for (const char* sub : {"graphics", "data"}) {
        QStringList images;
        listVanillaImages(core.filePath(QLatin1String(sub)), entered, images);
        for (const QString& image : images) {
            try {
                // A file that cannot be read throws, and is then left out of the map, the total
                // and the count.
                const ImageHeader header = readImageDeterminingBest(image);
                const qint64 bytes =
                    textureBytesUsed(nextPowerOfTwo(header.width), nextPowerOfTwo(header.height), ImageType::texture);
                // Keys are relative to the core folder and normalized, so they do not depend on
                // where the game is installed.
                vanilla.assets.insert(PathNormalizer::normalize(QDir::cleanPath(core.relativeFilePath(image))), bytes);
                vanilla.total += bytes;
                ++count;
            } catch (const std::exception&) {
                // Not an image the game could load either.
            }
        }
    }
    log(QStringLiteral("Scanned %1 vanilla images, total %2 bytes").arg(count).arg(vanilla.total));
    return vanilla;
}

QString vramRunSummary(const QList<std::shared_ptr<const VramMod>>& sorted, const GraphicsLibConfig& graphicsLibConfig,
                       VramSelectorId selectorId, const std::optional<GPUInfo>& gpuInfo,
                       std::optional<qint64> vanillaTotal, qint64 elapsedMs) {
    QList<std::shared_ptr<const VramMod>> enabled;
    for (const auto& mod : sorted) {
        if (mod->isEnabled) enabled.append(mod);
    }
    const qint64 allTotal = bytesUsedByDedupedImages(sorted);
    const qint64 enabledTotal = bytesUsedByDedupedImages(enabled);
    // Without a measured total the default stands in for the game's own images.
    const qint64 vanilla = vanillaTotal.value_or(defaultVanillaVramBytes);
    QStringList lines{QString(),
                      QStringLiteral("-------------"),
                      QStringLiteral("VRAM Use Estimates"),
                      QStringLiteral("Time taken: %1 ms").arg(elapsedMs),
                      QString(),
                      QStringLiteral("Configuration"),
                      QStringLiteral("  Enabled Mods")};
    QStringList names;
    for (const auto& mod : enabled) names.append(mod->info.formattedName());
    lines.append(QStringLiteral("    ") +
                 (names.isEmpty() ? QStringLiteral("(none)") : names.join(QStringLiteral("\n    "))));
    lines += {QStringLiteral("  GraphicsLib"),
              QStringLiteral("    Normal Maps Enabled: ") + flagWord(graphicsLibConfig.areGfxLibNormalMapsEnabled),
              QStringLiteral("    Material Maps Enabled: ") + flagWord(graphicsLibConfig.areGfxLibMaterialMapsEnabled),
              QStringLiteral("    Surface Maps Enabled: ") + flagWord(graphicsLibConfig.areGfxLibSurfaceMapsEnabled),
              QStringLiteral("    Edit 'config.properties' to choose your GraphicsLib settings.")};
    if (gpuInfo) {
        lines.append(QStringLiteral("  System"));
        for (const QString& line : gpuInfo->gpuString.value_or(QStringList{}))
            lines.append(QStringLiteral("    ") + line);
        // Warns when the enabled mods and the game's images would leave less than 300000 free:
        // with 1,000,000,000 free and 999,800,000 needed, 200,000 remain and the warning appears.
        if (gpuInfo->freeVRAM - double(enabledTotal + vanilla) < 300000) {
            lines +=
                {QString(), QStringLiteral("WARNING: You may not have enough free VRAM to run your current modlist.")};
        }
    }
    lines += {QString(),
              paddedSummaryLabel("Enabled + Disabled Mods w/o Vanilla") + bytesAsReadableMB(allTotal),
              paddedSummaryLabel("Enabled + Disabled Mods w/ Vanilla") + bytesAsReadableMB(allTotal + vanilla),
              QString(),
              paddedSummaryLabel("Enabled Mods w/o Vanilla") + bytesAsReadableMB(enabledTotal),
              paddedSummaryLabel("Enabled Mods w/ Vanilla") + bytesAsReadableMB(enabledTotal + vanilla),
              QString(),
              QStringLiteral("** This is only an estimate of VRAM use and actual use may be higher or lower."),
              QStringLiteral("** Selector: ") + vramSelectorWire(selectorId) + QStringLiteral(". ") +
                  selectorDescription(selectorId)};
    return lines.join(QLatin1Char('\n'));
}

VramChecker::VramChecker(VramRunInputs inputs, VramRunCallbacks callbacks, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), callbacks_(std::move(callbacks)) {}

VramChecker::~VramChecker() {
    // A scan still running posts to this object: stop them and wait before it goes.
    inputs_.cancelled->store(true);
    // The workers use `this` and its members, so they must be done before any member is destroyed.
    // Setting the flag first keeps that wait short.
    pool_.waitForDone();
}

// Scans run on `pool_` either way. False means a single worker, and that a cancelled run ends in
// VramRunCancelled instead of a partial result.
bool VramChecker::usesPool() const { return inputs_.multithreaded && inputs_.variantsToCheck.size() >= 2; }

// Runs on this object's thread. The results and the position in the list are not reset here, so
// one object serves one run.
QCoro::Task<QList<std::shared_ptr<const VramMod>>> VramChecker::check() {
    QElapsedTimer started;
    started.start();
    // The object may be deleted during any co_await. Each one is followed by a test of `self`, and
    // no member may be touched before that test.
    const QPointer<VramChecker> self(this);
    callbacks_.debugLog(QStringLiteral("GraphicsLib Config: ") + inputs_.graphicsLibConfig.toString());
    callbacks_.debugLog(QStringLiteral("Selector: %1 (%2)")
                            .arg(vramSelectorWire(inputs_.selectorId), selectorLabel(inputs_.selectorId)));
    if (inputs_.enabledModIds) {
        callbacks_.verboseLog(QStringLiteral("\nEnabled Mods:\n") + inputs_.enabledModIds->join(QLatin1Char('\n')));
    }

    std::optional<qint64>& vanillaTotal = vanillaTotal_;
    if (inputs_.gameCoreFolder && QFileInfo(*inputs_.gameCoreFolder).isDir()) {
        // Thousands of headers: off the UI thread; the log line comes back with the result.
        const QString core = *inputs_.gameCoreFolder;
        // The worker writes the string and this side reads it only after the future has finished,
        // so no lock is needed.
        auto vanillaLog = std::make_shared<QString>();
        QFuture<VanillaAssets> measuring = QtConcurrent::run(&backgroundPool(), [core, vanillaLog] {
            return scanVanillaAssets(core, [vanillaLog](const QString& line) { *vanillaLog = line; });
        });
        const VanillaAssets vanilla = co_await measuring;
        if (!self) co_return {};
        callbacks_.debugLog(*vanillaLog);
        // If no image could be measured, the total stays unset and the summary uses its default.
        if (!vanilla.assets.isEmpty()) {
            vanillaAssets_ = vanilla.assets;
            vanillaTotal = vanilla.total;
        }
    }

    const int processors = inputs_.processorCount > 0 ? inputs_.processorCount : QThread::idealThreadCount();
    const int workers = usesPool() ? vramPoolSize(processors) : 1;
    pool_.setMaxThreadCount(workers);
    if (!inputs_.variantsToCheck.isEmpty()) {
        allEnded_ = std::make_unique<QPromise<void>>();
        allEnded_->start();
        QFuture<void> ended = allEnded_->future();
        // Each worker takes the next mod once its last one has ended here, so a cancel asked
        // for between two mods starts no further one.
        for (int i = 0; i < workers; ++i) startNextScan();
        co_await ended;
        if (!self) co_return {};
    }
    // Only a run with a single worker throws here. A cancelled run with several workers goes on
    // and returns the mods that were finished.
    if (cancelledOneByOne_) throw VramRunCancelled();

    QList<std::shared_ptr<const VramMod>> sorted = results_;
    // Scans end in varying order; mods of equal size keep the order in which they ended.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a->bytesNotIncludingGraphicsLib() > b->bytesNotIncludingGraphicsLib();
    });
    QStringList listing;
    for (const auto& mod : sorted) {
        const ModInfo& info = mod->info.modInfo;
        listing +=
            {QString(),
             QStringLiteral("%1 %2 (%3) - %4 images - %5")
                 .arg(info.name.value_or(QString()), info.version ? info.version->toString() : QString(), info.id)
                 .arg(mod->images.size())
                 .arg(mod->isEnabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled")),
             bytesAsReadableMB(mod->bytesNotIncludingGraphicsLib())};
    }
    const qint64 elapsed = started.elapsed();
    callbacks_.verboseLog(QStringLiteral("Finished run in %1 ms").arg(elapsed));
    callbacks_.verboseLog(QStringLiteral("[VramChecker] runComplete selector=%1 mods=%2 time=%3ms")
                              .arg(vramSelectorWire(inputs_.selectorId))
                              .arg(sorted.size())
                              .arg(elapsed));
    callbacks_.verboseLog(QStringLiteral("\n"));
    callbacks_.verboseLog(listing.join(QLatin1Char('\n')));
    // The summary goes over every image of every mod: off the UI thread, where a run over
    // 1,000 mods made it the longest stall of the page. On the run's own workers, idle now,
    // whose memory the scans have already made. A run of a few mods makes it here: on a busy
    // machine the trip to a worker and back took longer than the summary itself.
    qsizetype images = 0;
    for (const auto& mod : sorted) images += mod->images.size();
    // Everything is captured by value, so the summary reads no member while it is made on a
    // worker.
    const auto summarise = [sorted, config = inputs_.graphicsLibConfig, id = inputs_.selectorId, gpu = inputs_.gpuInfo,
                            vanilla = vanillaTotal,
                            ms = started.elapsed()] { return vramRunSummary(sorted, config, id, gpu, vanilla, ms); };
    QString summary;
    // Both limits must hold: 10 mods with 6,000 images between them still go to a worker.
    if (images <= summaryImagesMadeHere && sorted.size() <= summaryModsMadeHere) {
        summary = summarise();
    } else {
        QFuture<QString> summarising = QtConcurrent::run(&pool_, summarise);
        summary = co_await summarising;
        if (!self) co_return {};
    }
    callbacks_.summaryLog(summary);
    co_return sorted;
}

// Called from `check` and `modEnded`, both on this object's thread. With 3 mods and 2 workers, two
// scans start at once, the first to end starts the third, and the promise finishes when `running_`
// is back at 0.
void VramChecker::startNextScan() {
    if (inputs_.cancelled->load() || nextToStart_ >= inputs_.variantsToCheck.size()) {
        // A cancel counts here only if mods are still waiting; one that comes after the last mod
        // has ended leaves the result valid.
        if (inputs_.cancelled->load() && !usesPool() && nextToStart_ < inputs_.variantsToCheck.size())
            cancelledOneByOne_ = true;
        if (running_ == 0 && allEnded_) allEnded_->finish();
        return;
    }
    const ModVariant variant = inputs_.variantsToCheck.at(nextToStart_++);
    ++running_;
    pool_.start([this, variant] { scanOnWorker(variant); });
}

// Runs on a pool thread. It reads the inputs and the vanilla assets, which are set before the
// first scan starts, and changes the run's state only through `post`.
void VramChecker::scanOnWorker(const ModVariant& variant) {
    const VramCheckerMod mod{variant.modInfo, variant.modFolder};
    const auto post = [this](auto&& work) {
        // A queued call runs on this object's thread, and calls from one worker arrive in the
        // order they were posted.
        QMetaObject::invokeMethod(this, std::forward<decltype(work)>(work), Qt::QueuedConnection);
    };
    const std::shared_ptr<std::atomic_bool> cancelled = inputs_.cancelled;
    if (cancelled->load()) {
        // `running_` was already raised for this mod, so its end must be posted even though
        // nothing was scanned; otherwise the run would never finish. The mod then gets an end
        // callback without a start callback.
        post([this, mod] { modEnded(mod, VramScanOutcome::cancelledScan({})); });
        return;
    }
    VramCheckScanParams params{.modInfo = mod,
                               .enabledModIds = inputs_.enabledModIds.value_or(QStringList{}),
                               .selectorId = inputs_.selectorId,
                               .selectorConfig = inputs_.selectorConfig,
                               .graphicsLibConfig = inputs_.graphicsLibConfig,
                               .vanillaAssets = vanillaAssets_};
    VramScanCallbacks callbacks{
        .isCancelled = [cancelled] { return cancelled->load(); },
        .onModStart =
            [this, post](const VramCheckerMod& started) { post([this, started] { callbacks_.onModStart(started); }); },
        // The latest report waits in a slot, and a delivery is posted at most once a frame and
        // only when none is on its way, besides the first and the last: one event per file kept
        // the UI thread busier than the header reads themselves, and the notifier shows only
        // the latest figures anyway. A delivery posted before the mod's end runs before it.
        .onFileProgress =
            [this, post, slot = std::make_shared<FileProgressSlot>(mod)](qint64 processed, qint64 total,
                                                                         const std::optional<QString>& recent) {
                {
                    const QMutexLocker locker(&slot->mutex);
                    slot->processed = processed;
                    slot->total = total;
                    slot->recent = recent;
                    // The delivery on its way will read the figures just stored, so a second one
                    // is not needed.
                    if (slot->pending) return;
                    const bool edge = processed == 0 || processed >= total;
                    // A report 10 ms after the last posting is only stored. The first and last
                    // reports skip this wait, so the final figures are not left lying in the slot.
                    if (!edge && slot->sincePost.isValid() && slot->sincePost.elapsed() < fileProgressEveryMs) return;
                    slot->pending = true;
                    slot->sincePost.start();
                }
                post([this, slot] {
                    qint64 processed = 0;
                    qint64 total = 0;
                    std::optional<QString> recent;
                    {
                        // The lock covers only the copy and the reset of `pending`. The callback
                        // runs after it is released, so a slow one does not hold up the worker.
                        const QMutexLocker locker(&slot->mutex);
                        processed = slot->processed;
                        total = slot->total;
                        recent = std::move(slot->recent);
                        slot->pending = false;
                    }
                    callbacks_.onFileProgress(slot->mod, processed, total, recent);
                });
            },
    };
    VramScanOutcome outcome = scanOneMod(params, callbacks);
    post([this, mod, outcome = std::move(outcome)] { modEnded(mod, outcome); });
}

// The end callback runs for every outcome, before the scanned mod is handed on. A failed scan is
// logged and left out of the results, and the run goes on with the next mod.
void VramChecker::modEnded(const VramCheckerMod& mod, const VramScanOutcome& outcome) {
    if (!outcome.logBuffer.isEmpty()) callbacks_.verboseLog(outcome.logBuffer);
    callbacks_.onModEnd(mod);
    if (outcome.cancelled) {
        if (!usesPool()) cancelledOneByOne_ = true;
    } else if (!outcome.mod) {
        Fimber::w(QStringLiteral("VRAM scan failed for mod %1: %2\n%3")
                      .arg(mod.modId(), outcome.errorMessage, outcome.errorStack));
    } else {
        callbacks_.onModScanned(outcome.mod);
        results_.append(outcome.mod);
    }
    // Must come before `startNextScan`, which finishes the promise only when it finds this count
    // at 0.
    --running_;
    startNextScan();
}

#include "moc_vram_checker.cpp"
