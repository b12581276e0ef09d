#include "halyx/state/mod_list_cache.h"

#include "utils/store/atomic_write.h"
#include "utils/constants.h"
#include "utils/files/file_helpers.h"
#include "utils/files/file_path.h"
#include "utils/files/file_system_exception.h"
#include "utils/json.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

struct CacheRead {
    // None: the file belongs to another mods folder.
    std::optional<QList<ModVariant>> variants;
};

CacheRead readCacheFile(const QString& path, const QString& modsFolder) {
    const QByteArray bytes = readAllBytes(path);
    const Json root = Json::parse(bytes.begin(), bytes.end());
    if (!root.is_object()) throw HalyxException(QStringLiteral("The saved mod list is not a JSON object."));
    const auto folder = root.find("modsFolder");
    if (folder == root.end() || !folder->is_string() ||
        canonicalModsFolder(fromStd(folder->get<std::string>())) != canonicalModsFolder(modsFolder)) {
        return {};
    }
    const auto variants = root.find("variants");
    if (variants == root.end() || !variants->is_array()) {
        throw HalyxException(QStringLiteral("The saved mod list has no list of variants."));
    }
    QList<ModVariant> list;
    list.reserve(static_cast<qsizetype>(variants->size()));
    for (const Json& variant : *variants) list.append(ModVariant::fromJson(variant));
    return {std::move(list)};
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

QString canonicalModsFolder(const QString& folder) {
    QString canonical = normalizePath(QDir(folder).absolutePath());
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
    CacheRead read;
    try {
        auto reading = runInBackground([path = *path, modsFolder] { return readCacheFile(path, modsFolder); });
        read = co_await reading;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Fimber::w(QStringLiteral("Couldn't read the saved mod list, deleting it."), failure);
        deleteFile();
        co_return std::nullopt;
    }
    if (!read.variants) {
        Fimber::i(QStringLiteral("Saved mod list is for a different mods folder, ignoring it."));
        deleteFile();
        co_return std::nullopt;
    }
    co_return std::move(read.variants);
}

QCoro::Task<> ModListCache::write(QList<ModVariant> variants, QString modsFolder) {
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

QCoro::Task<> ModListCache::flush() {
    auto locking = fileTurns_.lock();
    const AsyncMutex::Guard guard = co_await locking;
}

void ModListCache::deleteFile() {
    const std::optional<QString> path = file();
    if (!path || !QFileInfo::exists(*path)) return;
    QFile file(*path);
    if (!file.remove()) {
        Fimber::w(QStringLiteral("Couldn't delete the saved mod list: ") + file.errorString());
    }
}
