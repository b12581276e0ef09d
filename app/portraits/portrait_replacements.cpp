/*
 * Keeps the user's image swaps in step across three places: the JSON store, the companion mod's
 * list and the portraits loaded in memory. One field table per record drives both JSON directions,
 * and the storage class turns the whole map into an object keyed by original hash and back. Edits
 * go through updateState first, and the state it yields is then handed to the companion mod, so
 * that list is never written ahead of the store. Lookups go by content hash: getReplacementByPath
 * hashes a file on a background thread, while hydrateToPortraitMap joins stored hashes with loaded
 * portraits.
 */
#include "portraits/portrait_replacements.h"

#include "companion_mod/companion_mod_manager.h"
#include "utils/json/record_mapping.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

const AsyncNotifierProvider<PortraitReplacementsNotifier> portraitReplacementsManager{
    QStringLiteral("portraitReplacementsManager")};

namespace {

// Single list of a SavedPortrait's fields, shared by fromJson, toJson and toString, so a field
// added here shows up in the stored JSON and in the log text at once.
struct SavedPortraitFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using P = SavedPortrait;
        // The quoted names are the keys in the stored JSON; renaming one cuts off entries that
        // were saved under the former name.
        visit("relativePath", &P::relativePath, RequiredTextCodec{});
        visit("lastKnownFullPath", &P::lastKnownFullPath, RequiredTextCodec{});
        visit("hash", &P::hash, RequiredTextCodec{});
    }
};

struct ReplacedSavedPortraitFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using R = ReplacedSavedPortrait;
        // Both halves are nested objects read through SavedPortraitFields, so a change to that
        // table alters the shape of these records too.
        visit("original", &R::original, Required<RecordCodec<SavedPortrait>>{});
        visit("replacement", &R::replacement, Required<RecordCodec<SavedPortrait>>{});
    }
};

}  // namespace

SavedPortrait SavedPortrait::fromJson(const Json& json) {
    SavedPortrait portrait;
    readFields<SavedPortraitFields>(JsonRecordReader(json, "SavedPortrait"), portrait);
    return portrait;
}

Json toJson(const SavedPortrait& portrait) { return writeFields<SavedPortraitFields>(portrait); }

ReplacedSavedPortrait ReplacedSavedPortrait::fromJson(const Json& json) {
    ReplacedSavedPortrait replaced;
    readFields<ReplacedSavedPortraitFields>(JsonRecordReader(json, "ReplacedSavedPortrait"), replaced);
    return replaced;
}

Json toJson(const ReplacedSavedPortrait& replaced) { return writeFields<ReplacedSavedPortraitFields>(replaced); }

Json PortraitReplacementsStorage::toMap(const PortraitReplacements& value) const {
    Json json = Json::object();
    for (const QString& hash : value.keys()) json[toStd(hash)] = toJson(value.at(hash));
    return json;
}

// Nothing is caught here, so an exception from a single malformed entry ends the load of the whole
// map instead of dropping that entry.
PortraitReplacements PortraitReplacementsStorage::fromMap(const Json& map) const {
    if (!map.is_object()) throw RecordMappingException(QStringLiteral("Portrait replacements are no JSON object."));
    PortraitReplacements replacements;
    // The object's key becomes the lookup key; the `hash` inside the entry's `original` is not
    // compared with it. saveReplacement fills both from the same value.
    for (const auto& [hash, value] : map.items())
        replacements.insert(fromStd(hash), ReplacedSavedPortrait::fromJson(value));
    return replacements;
}

// Initialises by position, so the order must match the struct: the portrait's `imageFile` lands in
// `lastKnownFullPath`, which later serves as the placeholder's path in hydrateToPortraitMap.
SavedPortrait SavedPortrait::of(const Portrait& portrait) {
    return SavedPortrait{portrait.relativePath, portrait.imageFile, portrait.hash};
}

QString SavedPortrait::toString() const { return fieldsText<SavedPortraitFields>(*this); }

namespace {

// Reads the file in pieces, so that a large image never sits in memory whole.
std::optional<QString> hashOfFile(const QString& file) {
    // The text returned must equal the `hash` a Portrait carries for the same bytes, because
    // saveReplacement stores under that one and getReplacementByPath searches with this one.
    QFile image(file);
    if (!image.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    quint64 crc = 0;
    // The checksum is carried from piece to piece: a file of 2.5 MiB takes reads of 1, 1 and 0.5
    // MiB, and a fourth read of 0 ends the loop. A negative count is a read error, and the partial
    // checksum is discarded, since it would describe different content.
    for (;;) {
        const qint64 read = image.read(buffer.data(), buffer.size());
        if (read < 0) return std::nullopt;
        if (read == 0) break;
        crc = portraitHashUpdate(crc, buffer.constData(), read);
    }
    return portraitHashText(crc);
}

// The pairs already warned about in this run of the app.
QSet<QString>& warnedPortraitPairs(QMutex*& lock) {
    // The mutex is handed out unlocked along with the set, so a caller has to lock it before
    // touching the set.
    static QMutex mutex;
    static QSet<QString> pairs;
    lock = &mutex;
    return pairs;
}

// Treats both separators alike: "graphics\portraits\a.png" and "graphics/portraits/a.png" both
// give "a.png". A path without a separator comes back whole.
QString fileNameOfRelativePath(const QString& relativePath) {
    QString normalized = relativePath;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return normalized.section(QLatin1Char('/'), -1);
}

}  // namespace

QCoro::Task<std::optional<SavedPortrait>> PortraitReplacementsNotifier::getReplacementByPath(QString file) const {
    const PortraitReplacements* current = state().valueOrNull();
    // With nothing stored no hash can match, so the file is not read at all.
    if (current == nullptr || current->isEmpty()) co_return std::nullopt;
    // Copied before the await: the notifier's state may change while the file is being hashed, and
    // `current` could then point at a value that is gone.
    const PortraitReplacements replacements = *current;
    auto hashing = runInBackground([file] { return hashOfFile(file); });
    const std::optional<QString> hash = co_await hashing;
    if (!hash) co_return std::nullopt;
    const ReplacedSavedPortrait* found = replacements.find(*hash);
    if (found == nullptr) co_return std::nullopt;
    // `found` points into the local copy, so the result is copied out before the coroutine's
    // locals go away.
    co_return found->replacement;
}

void PortraitReplacementsNotifier::afterFirstBuild() {
    // The companion mod's list follows the store from the start, also after edits made while
    // Halyx was not running.
    syncToCompanionModWithPortraits();
}

namespace {

// Failures end here as a warning, which lets callers await this without their own handling for it.
// The map is taken by value so the coroutine owns it across the await, while `container` and the
// text behind `warning` must outlive the task; the callers pass string literals.
QCoro::Task<> syncReplacementsToCompanionMod(ProviderContainer& container, PortraitReplacements replacements,
                                             const char* warning) {
    try {
        const std::shared_ptr<CompanionModManager> manager = container.read(companionModManagerProvider);
        auto writing = manager->updateImageReplacementsConfig(container, replacements);
        co_await writing;
    } catch (...) {
        const LoggedError error(std::current_exception());
        Fimber::w(QLatin1String(warning) + error.text(), error);
    }
}

}  // namespace

QCoro::Task<> PortraitReplacementsNotifier::saveReplacement(Portrait original, Portrait replacement) {
    const SavedPortrait from = SavedPortrait::of(original);
    const SavedPortrait to = SavedPortrait::of(replacement);
    ProviderContainer& owner = container();
    try {
        // The change is made on a copy and returned as the new state. Inserting under an
        // original's hash that is already stored replaces its pair, so an original has one
        // replacement at a time.
        auto updating = updateState([from, to](const PortraitReplacements& current) {
            PortraitReplacements next = current;
            next.insert(from.hash, ReplacedSavedPortrait{from, to});
            return next;
        });
        const PortraitReplacements saved = co_await updating;
        // Uses the state that updateState yielded, not `from` and `to` alone, because the
        // companion list is written from the complete map.
        auto syncing = syncReplacementsToCompanionMod(owner, saved, "Failed to sync replacements to companion mod: ");
        co_await syncing;
        Fimber::i(QStringLiteral("Portrait replacement saved: %1 -> %2").arg(from.toString(), to.toString()));
    } catch (...) {
        Fimber::e(
            QStringLiteral("Error saving portrait replacement: %1").arg(LoggedError(std::current_exception()).text()),
            std::current_exception());
        // Passed on after logging, so the caller learns that the save failed. A failed companion
        // sync does not get here.
        throw;
    }
}

QCoro::Task<> PortraitReplacementsNotifier::removeReplacement(Portrait original) {
    const QString hash = original.hash;
    const QString originalName = fileNameOfRelativePath(original.relativePath);
    ProviderContainer& owner = container();
    try {
        // Carries the dropped entry out of the update function for the log line. Shared ownership
        // keeps it valid however long that function is held; it stays empty when nothing was
        // stored for the hash, and the log then says "null".
        auto removed = std::make_shared<std::optional<SavedPortrait>>();
        auto updating = updateState([hash, removed](const PortraitReplacements& current) {
            PortraitReplacements next = current;
            // Must come before the removal, as `found` points into `next` and its entry disappears
            // with `remove`.
            if (const ReplacedSavedPortrait* found = next.find(hash)) *removed = found->replacement;
            next.remove(hash);
            return next;
        });
        const PortraitReplacements left = co_await updating;
        auto syncing = syncReplacementsToCompanionMod(owner, left, "Failed to sync replacements to companion mod: ");
        co_await syncing;
        Fimber::i(QStringLiteral("Portrait replacement removed. Original: %1. Replacement (removed): %2")
                      .arg(originalName,
                           *removed ? fileNameOfRelativePath((*removed)->relativePath) : QStringLiteral("null")));
    } catch (...) {
        Fimber::e(
            QStringLiteral("Error removing portrait replacement: %1").arg(LoggedError(std::current_exception()).text()),
            std::current_exception());
        throw;
    }
}

QCoro::Task<> PortraitReplacementsNotifier::syncToCompanionModWithPortraits() {
    ProviderContainer& owner = container();
    PortraitReplacements stored;
    try {
        auto reading = owner.future(portraitReplacementsManager);
        stored = co_await reading;
    } catch (...) {
        const LoggedError error(std::current_exception());
        Fimber::w(QStringLiteral("Failed to sync replacements to companion mod with portraits: ") + error.text(),
                  error);
        // Leaving now keeps the companion list as it is; going on would write the still empty
        // `stored` over it.
        co_return;
    }
    auto syncing =
        syncReplacementsToCompanionMod(owner, stored, "Failed to sync replacements to companion mod with portraits: ");
    co_await syncing;
}

// Waits for the store to load, unlike getReplacementByPath, which answers from the state at hand.
QCoro::Task<QSet<QString>> PortraitReplacementsNotifier::getKnownReplacementRelativePaths() {
    QSet<QString> paths;
    try {
        auto reading = container().future(portraitReplacementsManager);
        const PortraitReplacements stored = co_await reading;
        for (const QString& hash : stored.keys()) {
            paths.insert(stored.at(hash).original.relativePath);
            paths.insert(stored.at(hash).replacement.relativePath);
        }
    } catch (...) {
        const LoggedError error(std::current_exception());
        Fimber::w(QStringLiteral("Failed to load replacement portrait paths: ") + error.text(), error);
        // A failure yields an empty set, never a partly filled one.
        paths.clear();
    }
    co_return paths;
}

// The result has an entry for every stored original hash, whether or not its replacement is
// loaded. With A stored as replaced by B, the entry for A is the loaded portrait whose hash is B;
// the stored paths play no part in that match.
QHash<QString, Portrait> hydrateToPortraitMap(const PortraitReplacements& replacements,
                                              const QHash<QString, Portrait>& loaded, bool logWarnings) {
    QHash<QString, Portrait> result;
    for (const QString& originalHash : replacements.keys()) {
        const SavedPortrait& replacement = replacements.at(originalHash).replacement;
        if (const auto found = loaded.constFind(replacement.hash); found != loaded.cend()) {
            result.insert(originalHash, *found);
            continue;
        }
        if (logWarnings) {
            QMutex* lock = nullptr;
            QSet<QString>& warned = warnedPortraitPairs(lock);
            // The key joins both hashes, so choosing another missing replacement for the same
            // original is reported afresh.
            const QString pair = originalHash + QLatin1Char(':') + replacement.hash;
            // Held from the check to the insert, so two threads cannot both find the pair
            // unreported.
            QMutexLocker locker(lock);
            if (!warned.contains(pair)) {
                warned.insert(pair);
                // The original may be missing from `loaded` as well; the message then shows "null"
                // for its path.
                const auto original = loaded.constFind(originalHash);
                Fimber::w(QStringLiteral("Failed to hydrate portrait: ") + originalHash + QStringLiteral(" (") +
                          (original != loaded.cend() ? original->relativePath : QStringLiteral("null")) +
                          QStringLiteral(" to replacement ") + replacement.hash + QStringLiteral(" (") +
                          replacement.relativePath + QStringLiteral(")\n\tUnable to find replacement portrait ") +
                          replacement.hash + QStringLiteral(" in loaded portraits."));
            }
        }
        // Keeps the stored hash and paths, so the entry still identifies the wanted image although
        // no loaded portrait backs it.
        result.insert(originalHash, Portrait{std::nullopt, replacement.lastKnownFullPath, replacement.relativePath, 100,
                                             100, replacement.hash, 0});
    }
    return result;
}
