#include "vram_estimator/vram_scan.h"

#include "utils/number_utils.h"
#include "vram_estimator/image_reader/image_header.h"
#include "vram_estimator/selectors/references/graphics_lib_references.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The scan's own stop, turned into a cancelled outcome.
class VramScanCancelled : public HalyxException {
public:
    VramScanCancelled() : HalyxException(QStringLiteral("Cancelled")) {}
};

struct FolderEntry {
    QString name;
    bool isFolder = false;
    bool isLink = false;
};

struct FolderCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The folder's files and folders (links followed; anything else, or a broken link, left out),
// sorted by name as QDir::Name sorts them. The listing itself tells a file from a folder, so
// only links cost a look-up; a folder that cannot be read lists nothing, as QDir's does.
QList<FolderEntry> folderEntries(const QString& folder) {
    QList<FolderEntry> entries;
    const std::unique_ptr<DIR, FolderCloser> dir(::opendir(QFile::encodeName(folder).constData()));
    if (!dir) return entries;
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        bool isFolder = entry->d_type == DT_DIR;
        bool isLink = entry->d_type == DT_LNK;
        if (entry->d_type == DT_UNKNOWN || isLink) {
            struct stat target {};
            if (entry->d_type == DT_UNKNOWN) {
                if (::fstatat(::dirfd(dir.get()), name, &target, AT_SYMLINK_NOFOLLOW) != 0) continue;
                isLink = S_ISLNK(target.st_mode);
            }
            if (::fstatat(::dirfd(dir.get()), name, &target, 0) != 0) continue;
            if (!S_ISDIR(target.st_mode) && !S_ISREG(target.st_mode)) continue;
            isFolder = S_ISDIR(target.st_mode);
        } else if (!isFolder && entry->d_type != DT_REG) {
            continue;
        }
        entries.append({QFile::decodeName(name), isFolder, isLink});
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

// `canonical` is the folder's path with every link resolved: a plain sub-folder's is its
// parent's and its name, so only links cost a lookup. `folder` is absolute and clean, and
// `relative` its path below the mod folder with a trailing slash (empty at the top).
void listVramFolder(const QString& folder, const QString& relative, const QString& canonical,
                    const std::function<bool()>& isCancelled, qsizetype limit, QSet<QString>& entered,
                    QList<VramModFile>& files) {
    if (canonical.isEmpty() || entered.contains(canonical)) return;
    entered.insert(canonical);
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (const FolderEntry& entry : folderEntries(folder)) {
        if (limit >= 0 && files.size() >= limit) return;
        if (isCancelled()) throw VramScanCancelled();
        const QString path = prefix + entry.name;
        if (entry.isFolder) {
            const QString inner =
                entry.isLink ? QFileInfo(path).canonicalFilePath() : canonical + QLatin1Char('/') + entry.name;
            listVramFolder(path, relative + entry.name + QLatin1Char('/'), inner, isCancelled, limit, entered, files);
        } else {
            files.append({path, relative + entry.name});
        }
    }
}

struct ScannedRow {
    ModImageRow row;
    QString relativePath;
};

std::optional<ScannedRow> readAssetRow(const SelectedAsset& asset, bool showSkippedFiles,
                                       const std::function<void(const QString&)>& log) {
    try {
        const ImageHeader header = readImageDeterminingBest(asset.file.file);
        const bool background = asset.file.relativePath.contains(QLatin1String("backgrounds")) &&
                                header.width >= 1024 && header.height >= 1024;
        ModImageRow row{.filePath = asset.file.file,
                        .textureHeight = nextPowerOfTwo(header.height),
                        .textureWidth = nextPowerOfTwo(header.width),
                        .bitsInAllChannelsSum = qint64(header.bitDepth) * header.numChannels,
                        .imageType = background ? ImageType::background : ImageType::texture,
                        .graphicsLibType = asset.mapType};
        if (asset.referencedBy && !asset.referencedBy->isEmpty()) row.referencedBy = asset.referencedBy;
        return ScannedRow{std::move(row), asset.file.relativePath};
    } catch (const std::exception& error) {
        if (showSkippedFiles)
            log(QStringLiteral("Skipped non-image %1 (%2)")
                    .arg(asset.file.relativePath, QString::fromUtf8(error.what())));
        return std::nullopt;
    }
}

// Of the backgrounds wider than the game's own, only the heaviest (the first of equals) adds
// memory; when there is one, every other background is dropped.
QList<ScannedRow> filterBackgroundsAgainstVanilla(const QList<ScannedRow>& rows,
                                                  const std::function<void(const QString&)>& log) {
    qsizetype largest = -1;
    qint64 largestBytes = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ModImageRow& row = rows.at(i).row;
        if (row.imageType != ImageType::background || row.textureWidth <= 2048) continue;
        const qint64 bytes = textureBytesUsed(row.textureWidth, row.textureHeight, row.imageType);
        if (bytes > largestBytes) {
            largest = i;
            largestBytes = bytes;
        }
    }
    if (largest < 0) return rows;
    QList<ScannedRow> kept;
    QStringList dropped;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).row.imageType == ImageType::background && i != largest) {
            dropped.append(rows.at(i).relativePath);
        } else {
            kept.append(rows.at(i));
        }
    }
    if (!dropped.isEmpty()) {
        log(QStringLiteral(
            "Skipping backgrounds that are not larger than vanilla and/or not the mod's largest background."));
        for (const QString& path : dropped) log(QStringLiteral("   ") + path);
    }
    return kept;
}

}  // namespace

QList<VramModFile> listVramModFiles(const QString& modFolder, const QString& modId,
                                    const std::function<bool()>& isCancelled) {
    QList<VramModFile> files;
    QSet<QString> entered;
    const QString root = QDir(QFileInfo(modFolder).absoluteFilePath()).absolutePath();
    listVramFolder(root, QString(), QFileInfo(root).canonicalFilePath(), isCancelled,
                   modId == QLatin1String("illustrated_entities") ? 20 : -1, entered, files);
    return files;
}

VramScanOutcome scanOneMod(const VramCheckScanParams& params, const VramScanCallbacks& callbacks) {
    QString logBuffer;
    const auto log = [&](const QString& line) {
        logBuffer += line;
        logBuffer += QLatin1Char('\n');
    };
    const auto checkCancelled = [&] {
        if (callbacks.isCancelled()) throw VramScanCancelled();
    };
    const VramCheckerMod& mod = params.modInfo;
    const QString name = mod.name();
    log(QString());
    log(QStringLiteral("Folder: ") + name);
    callbacks.onModStart(mod);
    try {
        checkCancelled();
        QElapsedTimer started;
        started.start();
        const QList<VramModFile> files = listVramModFiles(mod.modFolder, mod.modId(), callbacks.isCancelled);
        checkCancelled();

        const QList<GraphicsLibInfo> graphicsLibEntries = GraphicsLibReferences::parse(files, log);
        if (params.showPerformance) {
            log(QStringLiteral("Finished getting GraphicsLib images for %1 in %2 ms").arg(name).arg(started.elapsed()));
        }
        checkCancelled();

        QElapsedTimer selecting;
        selecting.start();
        const auto selector = VramAssetSelector::fromId(params.selectorId, params.selectorConfig);
        const VramSelectorContext context{.verboseOut = log,
                                          .isCancelled = callbacks.isCancelled,
                                          .showPerformance = params.showPerformance,
                                          .graphicsLibEntries = graphicsLibEntries};
        const QList<SelectedAsset> assets = selector->select(mod, files, context);
        if (params.showPerformance) {
            const QString id = vramSelectorWire(selector->id());
            const qint64 ms = selecting.elapsed();
            const auto referenced =
                std::count_if(assets.begin(), assets.end(), [](const SelectedAsset& a) { return a.isReferenced; });
            log(QStringLiteral("Selector '%1' returned %2 assets for %3 in %4 ms")
                    .arg(id)
                    .arg(assets.size())
                    .arg(name)
                    .arg(ms));
            log(QStringLiteral("[VramChecker] selector=%1 mod=%2 time=%3ms referenced=%4 unreferenced=%5 total=%6")
                    .arg(id, mod.modId())
                    .arg(ms)
                    .arg(referenced)
                    .arg(assets.size() - referenced)
                    .arg(assets.size()));
        }
        checkCancelled();

        const qint64 total = assets.size();
        callbacks.onFileProgress(0, total, std::nullopt);
        QElapsedTimer reading;
        reading.start();
        // Headers are read one after another on this thread, so at most one file is open:
        // the run scans several mods at once instead.
        QList<ScannedRow> referencedRows;
        QList<ModImageRow> unreferencedRows;
        qint64 done = 0;
        for (const SelectedAsset& asset : assets) {
            if (callbacks.isCancelled()) throw VramScanCancelled();
            if (std::optional<ScannedRow> row = readAssetRow(asset, params.showSkippedFiles, log)) {
                if (asset.isReferenced) {
                    referencedRows.append(std::move(*row));
                } else {
                    unreferencedRows.append(std::move(row->row));
                }
            }
            callbacks.onFileProgress(++done, total, asset.file.relativePath);
        }
        if (params.showPerformance) {
            const qint64 ms = reading.elapsed();
            log(QStringLiteral("Finished getting file data for %1 in %2 ms").arg(mod.formattedName()).arg(ms));
            log(QStringLiteral("[VramChecker] headerRead mod=%1 refRows=%2 unrefRows=%3 time=%4ms")
                    .arg(mod.modId())
                    .arg(referencedRows.size())
                    .arg(unreferencedRows.size())
                    .arg(ms));
        }
        checkCancelled();

        QElapsedTimer calculating;
        calculating.start();
        QList<ModImageRow> finalRows;
        for (ScannedRow& scanned : filterBackgroundsAgainstVanilla(referencedRows, log)) {
            ModImageRow& row = scanned.row;
            if (params.showCountedFiles) {
                const bool mipmaps = row.textureWidth <= 1024 && row.textureHeight <= 1024;
                // One line per image: put together directly, as chained arg() calls scan the
                // text again for each.
                log(scanned.relativePath + QStringLiteral(" - TexHeight: ") + QString::number(row.textureHeight) +
                    QStringLiteral(", TexWidth: ") + QString::number(row.textureWidth) + QStringLiteral(", Mipmaps: ") +
                    (mipmaps ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral("\n   --> ") +
                    QString::number(textureBytesUsed(row.textureWidth, row.textureHeight, row.imageType)) +
                    QStringLiteral(" bytes added over vanilla"));
            }
            if (params.vanillaAssets && row.imageType != ImageType::background) {
                row.vanillaReplacementCost =
                    params.vanillaAssets->value(PathNormalizer::normalize(scanned.relativePath), 0);
            }
            finalRows.append(std::move(row));
        }
        auto scanned = std::make_shared<const VramMod>(
            mod, params.enabledModIds.contains(mod.modId()), ModImageTable::fromRows(finalRows), graphicsLibEntries,
            unreferencedRows.isEmpty() ? std::nullopt : std::optional(ModImageTable::fromRows(unreferencedRows)),
            QDateTime::currentDateTime());
        if (params.showPerformance) {
            log(QStringLiteral("Finished calculating %1 file sizes for %2 in %3 ms")
                    .arg(finalRows.size())
                    .arg(mod.formattedName())
                    .arg(calculating.elapsed()));
        }
        log(bytesAsReadableMB(scanned->bytesNotIncludingGraphicsLib()));
        return VramScanOutcome::success(logBuffer, std::move(scanned));
    } catch (const VramScanCancelled&) {
        return VramScanOutcome::cancelledScan(logBuffer);
    } catch (const HalyxException& error) {
        return VramScanOutcome::failed(logBuffer, error.message(), error.stackTrace().toString());
    } catch (const std::exception& error) {
        return VramScanOutcome::failed(logBuffer, QString::fromUtf8(error.what()), QString());
    }
}
