#pragma once

#include "models/mod_variant.h"
#include "utils/state/async_mutex.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

// The installed variants as the last scan found them, kept in "halyx_mod_list_cache.json" in
// the cache folder, so the mods page can show them at once while the first scan of a run
// reads every mod_info.json. The file names the mods folder it belongs to; a list of another
// folder is never shown. Problems with the file are logged and never stop a scan.
class ModListCache {
public:
    static constexpr const char* fileName = "halyx_mod_list_cache.json";

    ModListCache() = default;
    ModListCache(const ModListCache&) = delete;
    ModListCache& operator=(const ModListCache&) = delete;

    // The cache file, or none when the cache folder is not known.
    std::optional<QString> file() const;

    // The saved list when it belongs to this mods folder. A list of another folder, or one
    // that cannot be read, is deleted and none is given. Reads and writes take turns, in the
    // order they were asked for.
    QCoro::Task<std::optional<QList<ModVariant>>> read(QString modsFolder);

    // Starts reading and decoding the file on a worker now, before the mods folder is known,
    // so that the first read finds it done; that read uses it unless a write was asked for
    // since. Only the first call reads.
    void readAhead();

    // Saves the list for the mods folder, after the writes asked for before it; completes when
    // this write is done. A failed write is logged, never raised, and later writes still run.
    QCoro::Task<> write(QList<ModVariant> variants, QString modsFolder);

    // Completes once every read and write asked for so far has finished.
    QCoro::Task<> flush();

    // Deletes the file when it exists; a failure is logged.
    void deleteFile();

    // The file decoded whole, before the mods folder it must belong to is known.
    struct DecodedFile {
        // Reading or parsing failed.
        std::exception_ptr failure;
        std::optional<QString> modsFolder;
        bool hasVariants = false;
        std::exception_ptr variantsFailure;
        QList<ModVariant> variants;

        // The checks that need the folder, in the order a read makes them: the variants, or
        // none when the file belongs to another folder; a file that cannot be used throws.
        std::optional<QList<ModVariant>> checkedFor(const QString& folder) const;
    };

private:
    AsyncMutex fileTurns_;
    bool readAheadAsked_ = false;
    std::optional<QFuture<DecodedFile>> readAhead_;
    QString readAheadPath_;
    int readAheadWrites_ = 0;
    int writesAsked_ = 0;
};

// The form in which two mods folder paths are compared: absolute, cleaned, and in lower case
// where the file system ignores letter case.
QString canonicalModsFolder(const QString& folder);
