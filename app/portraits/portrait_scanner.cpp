/*
 * Turns a source folder into a list of distinct portraits by narrowing in stages: cheap checks on
 * name and size, then the image header, then a full read of what is left. A full scan lists the
 * folder itself, while a known-path scan starts from given relative paths and first confines them
 * to the folder. Both feed the same grouped processing, which runs file reads in the background
 * and drops repeated hashes. Problems with one file or one listing become warnings, so the rest of
 * the scan goes on. The streaming scan runs the full scan source by source and reports the growing
 * result.
 */
#include "portraits/portrait_scanner.h"

#include "utils/files/file_helpers.h"
#include "utils/files/file_system_exception.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"
#include "vram_estimator/image_reader/image_header.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

#include <algorithm>
#include <vector>

namespace PortraitScanner {

namespace {

// The game core has no variant, so an empty source gives false before anything is dereferenced.
bool isGraphicsLib(const PortraitSource& source) { return source && source->modInfo.id == QLatin1String("shaderLib"); }

// The files worth the image test, in path order, so that of two copies of one image the same
// path wins on every machine.
QStringList listCandidateFiles(const QString& folder, bool isGameCore) {
    const QFileInfo root(folder);
    // Outside Windows the game core is the game folder itself, which holds the mods and the
    // saves: their images are not the core's.
    const QStringList notTheCore = isGameCore
                                       ? QStringList{QDir(folder).filePath(QStringLiteral("mods")) + QLatin1Char('/'),
                                                     QDir(folder).filePath(QStringLiteral("saves")) + QLatin1Char('/')}
                                       : QStringList();
    // Checked up front because QDirIterator reports no error: an unreadable folder would look like
    // an empty one. scanSingleVariant turns the exception into a warning.
    if (!root.isReadable() || !QDir(folder).isReadable())
        throw FileSystemException(QStringLiteral("Cannot list the folder"), folder);
    QStringList files;
    // Without the FollowSymlinks flag, linked folders are not entered; linked files are still
    // delivered and are dropped in the loop.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink()) continue;
        const QString path = info.filePath();
        // The prefixes end in a slash, so with a core folder "/game" the file "/game/mods/x/a.png"
        // is skipped while "/game/mods_old/a.png" stays.
        if (std::any_of(notTheCore.cbegin(), notTheCore.cend(),
                        [&path](const QString& skipped) { return path.startsWith(skipped); }))
            continue;
        if (isSkippedPath(path) || !isValidImageFile(path, info.size())) continue;
        files.append(path);
    }
    files.sort();
    return files;
}

// Runs the image test on the files in groups, each group's files at the same time, and keeps
// the first portrait of each hash.
QCoro::Task<QList<Portrait>> processInGroups(QStringList files, PortraitSource source, QString folder,
                                             QSet<QString> knownFiles, std::function<bool()> cancelled) {
    QList<Portrait> portraits;
    QSet<QString> hashes;
    // Forty-five files make groups of 20, 20 and 5. A group is awaited to its end before the next
    // one starts, which bounds how many images are held at once.
    for (qsizetype first = 0; first < files.size(); first += readsAtOnce) {
        // Asked once per group: a group that has started is finished, and the portraits found up
        // to then are returned. An empty function means the scan cannot be cancelled.
        if (cancelled && cancelled()) break;
        std::vector<QCoro::Task<std::optional<Portrait>>> group;
        const qsizetype end = std::min<qsizetype>(files.size(), first + readsAtOnce);
        for (qsizetype i = first; i < end; ++i) {
            const QString file = files.at(i);
            const bool known = knownFiles.contains(file);
            group.push_back(runInBackground(
                [file, source, folder, known] { return processImageFile(file, source, folder, known); }));
        }
        // Awaits in list order, not in order of completion, so which copy of a repeated image wins
        // does not depend on timing.
        for (auto& task : group) {
            std::optional<Portrait> portrait = co_await task;
            if (!portrait || hashes.contains(portrait->hash)) continue;
            hashes.insert(portrait->hash);
            portraits.append(std::move(*portrait));
        }
    }
    co_return portraits;
}

}  // namespace

// Case does not matter for the ending, and the size limit is inclusive: 15,360 bytes pass, 15,359
// do not.
bool isValidImageFile(const QString& path, qint64 sizeInBytes) {
    const QString lower = path.toLower();
    const bool image = lower.endsWith(QLatin1String("jpg")) || lower.endsWith(QLatin1String("jpeg")) ||
                       lower.endsWith(QLatin1String("png")) || lower.endsWith(QLatin1String(".webp"));
    return image && sizeInBytes >= minimumFileSize;
}

// The separators on both sides restrict the match to a whole folder name: "/m/shaders/a.png" is
// skipped, "/m/shaders.png" is not. The comparison is case-sensitive.
bool isSkippedPath(const QString& path) {
    return path.contains(QLatin1String("/shaders/")) || path.contains(QLatin1String("\\shaders\\")) ||
           path.contains(QLatin1String("/distortions/"));
}

QString sourceFolderOf(const PortraitSource& source, const QString& gameCoreFolder) {
    return source ? source->modFolder : gameCoreFolder;
}

std::optional<Portrait> processImageFile(const QString& file, const PortraitSource& source, const QString& sourceFolder,
                                         bool isKnownPath) {
    try {
        qint64 width = 0;
        qint64 height = 0;
        // PNG sizes come from the project's own header reader, other formats from QImageReader,
        // whose `size` call does not need the pixels decoded.
        if (file.toLower().endsWith(QLatin1String(".png"))) {
            const ImageHeader header = readPngFileHeaders(file);
            width = header.width;
            height = header.height;
        } else {
            QImageReader reader(file);
            const QSize size = reader.size();
            // An invalid size is raised as an exception so that it takes the same path as a failed
            // read: a warning and no portrait.
            if (!size.isValid())
                throw HalyxException(QStringLiteral("Cannot read the image: %1").arg(reader.errorString()));
            width = size.width();
            height = size.height();
        }
        // As the sides must be equal, testing the width covers both: 128x128 and 256x256 pass,
        // 128x256 and 257x257 fail. A known path passes with whatever dimensions its header gives.
        if (!isKnownPath && (width != height || width < minimumSide || width > maximumSide)) return std::nullopt;
        const QByteArray bytes = readAllBytes(file);
        return Portrait::fromBytes(source, file, QDir(sourceFolder).relativeFilePath(file), width, height, bytes);
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Error processing %1: %2").arg(file, QString::fromUtf8(error.what())));
        return std::nullopt;
    }
}

QCoro::Task<QList<Portrait>> scanSingleVariant(PortraitSource source, QString gameCoreFolder) {
    const QString folder = sourceFolderOf(source, gameCoreFolder);
    // Ends before any background work; an absent folder is an ordinary empty result and is not
    // logged.
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || isGraphicsLib(source)) co_return QList<Portrait>();
    QStringList files;
    try {
        auto listing =
            runInBackground([folder, isCore = !source.has_value()] { return listCandidateFiles(folder, isCore); });
        files = co_await listing;
    } catch (const std::exception& error) {
        // One source that cannot be read must not hide the others.
        Fimber::w(QStringLiteral("Error listing portraits in %1: %2").arg(folder, QString::fromUtf8(error.what())));
        co_return QList<Portrait>();
    }
    // The empty set marks no file as known, so the dimension test applies to them all, and the
    // empty function rules out cancelling.
    auto processing = processInGroups(files, source, folder, {}, {});
    QList<Portrait> portraits = co_await processing;
    co_return portraits;
}

QCoro::Task<QList<Portrait>> scanKnownPortraits(PortraitSource source, QString gameCoreFolder,
                                                QStringList relativePaths, std::function<bool()> cancelled) {
    const QString folder = sourceFolderOf(source, gameCoreFolder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || isGraphicsLib(source)) co_return QList<Portrait>();
    // Captures by value because the work runs on another thread. `cancelled` is called there and
    // again between groups in processInGroups, so it must cope with being called from both places.
    auto checking = runInBackground([folder, relativePaths, cancelled] {
        // Links are resolved here so that the prefix test below compares two real paths. The
        // trailing slash keeps a folder "/mods/a" from accepting files in "/mods/ab".
        const QString root = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
        QStringList files;
        for (const QString& written : relativePaths) {
            if (cancelled && cancelled()) break;
            QString relative = written;
            // Removes a single slash: "/graphics/p.png" becomes "graphics/p.png", while "//p.png"
            // is still absolute afterwards and is rejected.
            if (relative.startsWith(QLatin1Char('/'))) relative.remove(0, 1);
            // Paths come from mods' data and the replacements file: none may lead elsewhere.
            if (QDir::isAbsolutePath(relative) || relative.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
                Fimber::w(QStringLiteral("Skipping portrait path outside its source: %1").arg(written));
                continue;
            }
            const QFileInfo info(QDir(folder).filePath(relative));
            // A path that names no file in this source is passed over without a warning, as is one
            // that fails the name or size checks.
            if (!info.isFile() || isSkippedPath(info.filePath()) || !isValidImageFile(info.filePath(), info.size()))
                continue;
            // Catches what the text check cannot see: a link inside the folder that leads out of
            // it.
            if (!info.canonicalFilePath().startsWith(root)) {
                Fimber::w(QStringLiteral("Skipping portrait path outside its source: %1").arg(written));
                continue;
            }
            // Keeps the unresolved path, so the portrait's relative path follows the folder as
            // given. A path listed twice is added twice, and the hash check in processInGroups
            // later drops the repeat.
            files.append(info.filePath());
        }
        return files;
    });
    const QStringList files = co_await checking;
    // Holds the same strings as `files`, which processInGroups relies on when it looks a file up
    // to waive the dimension test.
    const QSet<QString> known(files.cbegin(), files.cend());
    auto processing = processInGroups(files, source, folder, known, cancelled);
    QList<Portrait> portraits = co_await processing;
    co_return portraits;
}

QCoro::Task<> scanVariantsStream(QList<PortraitSource> sources, QString gameCoreFolder,
                                 std::function<bool(const PortraitsBySource&)> scanned) {
    Fimber::i(QStringLiteral("Scanning %1 mod variants for portraits").arg(sources.size()));
    QElapsedTimer timer;
    timer.start();
    PortraitsBySource found;
    for (const PortraitSource& source : sources) {
        auto scanning = scanSingleVariant(source, gameCoreFolder);
        QList<Portrait> portraits = co_await scanning;
        // Added even when the list is empty, so the position in `found` matches the position in
        // `sources`.
        found.append({source, std::move(portraits)});
        // With three sources the callback sees lists of one, two and three entries. It gets a
        // reference to a list that keeps growing, so a receiver that needs one state must copy it.
        // Returning false also skips the completion message.
        if (!scanned(found)) co_return;
    }
    Fimber::i(QStringLiteral("Portrait scan completed in %1ms").arg(timer.elapsed()));
}

}  // namespace PortraitScanner
