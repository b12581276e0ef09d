/*
 * Saves the scanned variants as JSON together with their mods folder, and gives them back only for
 * that same folder. Decoding is separate from the folder check, so a worker can decode before the
 * folder is known: readAhead starts that, and a later read takes the result over if it still
 * holds. Reads, writes and flushes queue on `fileTurns_`, the decoding and writing run on
 * background workers, and failures come back as exceptions to be logged.
 */
#include "halyx/state/mod_list_cache.h"

#include "utils/store/atomic_write.h"
#include "utils/constants.h"
#include "utils/files/file_helpers.h"
#include "utils/files/file_path.h"
#include "utils/files/file_system_exception.h"
#include "utils/json.h"
#include "utils/logging.h"
#include "utils/background_pool.h"
#include "utils/state/run_in_background.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <utility>

namespace {

// Failures are kept in the result instead of thrown, since some of them matter only once
// checkedFor has compared the folder.
ModListCache::DecodedFile decodeCacheFile(const QString& path) {
    ModListCache::DecodedFile decoded;
    try {
        const QByteArray bytes = readAllBytes(path);
        const Json root = Json::parse(bytes.begin(), bytes.end());
        if (!root.is_object()) throw HalyxException(QStringLiteral("The saved mod list is not a JSON object."));
        const auto folder = root.find("modsFolder");
        // A missing or non-text folder leaves `modsFolder` unset, which checkedFor treats like
        // another folder.
        if (folder != root.end() && folder->is_string()) decoded.modsFolder = fromStd(folder->get<std::string>());
        const auto variants = root.find("variants");
        decoded.hasVariants = variants != root.end() && variants->is_array();
        if (!decoded.hasVariants) return decoded;
        try {
            decoded.variants.reserve(static_cast<qsizetype>(variants->size()));
            for (const Json& variant : *variants) decoded.variants.append(ModVariant::fromJson(variant));
            // Every variant's zuliId is memoised here, on the worker: the first lookups of the
            // list shown (its compatibility, its rows) then find them made.
            for (const ModVariant& variant : std::as_const(decoded.variants)) variant.zuliId();
        } catch (...) {
            // One unreadable variant discards the whole list, so a partly read list can't pass for
            // a complete one. Kept apart from `failure` because it counts only if the folder
            // matches.
            decoded.variantsFailure = std::current_exception();
            decoded.variants.clear();
        }
    } catch (...) {
        decoded.failure = std::current_exception();
    }
    return decoded;
}

void writeCacheFile(const QString& path, const QList<ModVariant>& variants, const QString& modsFolder) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) throw FileSystemException(QStringLiteral("Creating the folder failed"), folder);
    Json list = Json::array();
    for (const ModVariant& variant : variants) list.push_back(toJson(variant));
    Json root = Json::object();
    root["modsFolder"] = toStd(QDir(modsFolder).absolutePath());
    root["variants"] = std::move(list);
    writeFileAtomically(path, QByteArray::fromStdString(root.dump()));
}

}  // namespace

std::optional<QList<ModVariant>> ModListCache::DecodedFile::checkedFor(const QString& folder) const {
    if (failure) std::rethrow_exception(failure);
    // The folder is settled before the list is judged: a file of another folder gives none even if
    // its variants are damaged, while the same damage in a file of this folder throws.
    if (!modsFolder || canonicalModsFolder(*modsFolder) != canonicalModsFolder(folder)) return std::nullopt;
    if (!hasVariants) throw HalyxException(QStringLiteral("The saved mod list has no list of variants."));
    if (variantsFailure) std::rethrow_exception(variantsFailure);
    return variants;
}

QString canonicalModsFolder(const QString& folder) {
    QString canonical = normalizePath(QDir(folder).absolutePath());
    // With this, C:/Games/Mods and c:/games/mods compare equal on Windows.
    if (currentPlatform() == OsPlatform::windows) canonical = canonical.toLower();
    return canonical;
}

std::optional<QString> ModListCache::file() const {
    try {
        return QDir(Constants::cacheDirPath()).filePath(QLatin1String(fileName));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<QList<ModVariant>>> ModListCache::read(QString modsFolder) {
    // A read runs beside the scan whose list is then written: taking turns with the writes
    // keeps a late read from deleting the file a write has just put in place.
    auto locking = fileTurns_.lock();
    const AsyncMutex::Guard guard = co_await locking;
    const std::optional<QString> path = file();
    if (!path || !QFileInfo::exists(*path)) co_return std::nullopt;
    std::exception_ptr failure;
    std::optional<QList<ModVariant>> read;
    try {
        // What was read ahead is the file as it still is when no write was asked for since.
        std::optional<QFuture<DecodedFile>> ahead;
        // If readAhead ran when 0 writes had been asked for and one has been since, 0 and 1 differ
        // and the file is read afresh. The reset below drops the early result in either case, so
        // it serves one read at most.
        if (readAhead_ && readAheadWrites_ == writesAsked_ && readAheadPath_ == *path) ahead = std::move(readAhead_);
        readAhead_.reset();
        if (ahead) {
            const DecodedFile decoded = co_await *ahead;
            read = decoded.checkedFor(modsFolder);
        } else {
            auto reading =
                runInBackground([path = *path, modsFolder] { return decodeCacheFile(path).checkedFor(modsFolder); });
            read = co_await reading;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Fimber::w(QStringLiteral("Couldn't read the saved mod list, deleting it."), failure);
        deleteFile();
        co_return std::nullopt;
    }
    if (!read) {
        Fimber::i(QStringLiteral("Saved mod list is for a different mods folder, ignoring it."));
        deleteFile();
        co_return std::nullopt;
    }
    co_return read;
}

void ModListCache::readAhead() {
    if (readAheadAsked_) return;
    // Set before the file is looked for, so a call that finds none also uses up the one attempt.
    readAheadAsked_ = true;
    const std::optional<QString> path = file();
    // A missing file is the first start's case: nothing to read, and nothing thrown for it.
    if (!path || !QFileInfo::exists(*path)) return;
    readAheadPath_ = *path;
    readAheadWrites_ = writesAsked_;
    readAhead_ = QtConcurrent::run(&backgroundPool(), [path = *path] { return decodeCacheFile(path); });
}

QCoro::Task<> ModListCache::write(QList<ModVariant> variants, QString modsFolder) {
    // Counted before waiting for the turn: a QCoro task runs at once up to its first suspension,
    // so the count has risen by the time the caller holds the task, however long the queue is.
    ++writesAsked_;
    auto locking = fileTurns_.lock();
    const AsyncMutex::Guard guard = co_await locking;
    const std::optional<QString> path = file();
    if (!path) co_return;
    std::exception_ptr failure;
    try {
        auto writing = runInBackground([path = *path, variants = std::move(variants), modsFolder] {
            writeCacheFile(path, variants, modsFolder);
        });
        co_await writing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) Fimber::w(QStringLiteral("Couldn't save the mod list."), failure);
}

// Takes a turn and gives it straight back; as turns come in the order asked for, the work queued
// earlier is over by then.
QCoro::Task<> ModListCache::flush() {
    auto locking = fileTurns_.lock();
    const AsyncMutex::Guard guard = co_await locking;
}

// Takes no turn of its own: read calls it while already holding one.
void ModListCache::deleteFile() {
    const std::optional<QString> path = file();
    if (!path || !QFileInfo::exists(*path)) return;
    QFile file(*path);
    if (!file.remove()) {
        Fimber::w(QStringLiteral("Couldn't delete the saved mod list: ") + file.errorString());
    }
}
